// Writes sample.wad: a small PWAD with one map, a few sprites and flats
// between zero-length markers, and some text lumps.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lumpjack.h"

namespace {

struct lump {
    const char *name;
    std::string data;
};

std::string bytes(std::size_t count, unsigned seed)
{
    std::string data(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<char>(seed >> 16);
    }
    return data;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT\n");
        return 2;
    }

    const std::vector<lump> lumps = {
        {"MAPINFO", "map MAP01 \"Sample Hall\"\n{\n    music = \"D_RUNNIN\"\n    sky1 = \"SKY1\"\n}\n"},
        {"DEHACKED", "Patch File for DeHackEd v3.0\nDoom version = 21\nPatch format = 6\n"},
        {"MAP01", ""},
        {"THINGS", bytes(120, 1)},
        {"LINEDEFS", bytes(392, 2)},
        {"SIDEDEFS", bytes(1020, 3)},
        {"VERTEXES", bytes(96, 4)},
        {"SEGS", bytes(456, 5)},
        {"SSECTORS", bytes(48, 6)},
        {"NODES", bytes(308, 7)},
        {"SECTORS", bytes(130, 8)},
        {"REJECT", bytes(2, 9)},
        {"BLOCKMAP", bytes(412, 10)},
        {"S_START", ""},
        {"BARLA0", bytes(812, 11)},
        {"BARLB0", bytes(812, 12)},
        {"LAMPA0", bytes(640, 13)},
        {"S_END", ""},
        {"F_START", ""},
        {"FLOOR7_1", bytes(4096, 14)},
        {"CEIL3_5", bytes(4096, 15)},
        {"NUKAGE1", bytes(4096, 16)},
        {"F_END", ""},
        {"PNAMES", bytes(36, 17)},
        {"TEXTURE2", bytes(212, 18)},
        {"WALLPIC1", bytes(1868, 19)},
        {"D_RUNNIN", bytes(3260, 20)},
        {"DSPISTOL", bytes(2008, 21)},
        {"ENDOOM", bytes(4000, 22)},
        {"CREDITS", "Sample Hall\nMade for trying out LumpJack.\n"},
    };

    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }

    std::uint32_t offset = WADHEADER_SIZE;
    for (const lump &each : lumps)
        offset += static_cast<std::uint32_t>(each.data.size());

    WADHEADER header{};
    std::memcpy(header.type, "PWAD", 4);
    header.num_dir_entries = static_cast<std::uint32_t>(lumps.size());
    header.dirpointer = offset;
    bool written = write_record(out, header);

    offset = WADHEADER_SIZE;
    for (const lump &each : lumps)
        written = written && std::fwrite(each.data.data(), 1, each.data.size(), out) == each.data.size();
    for (const lump &each : lumps) {
        DIRENTRY entry{};
        entry.startaddr = offset;
        entry.length = static_cast<std::uint32_t>(each.data.size());
        std::memcpy(entry.name, each.name, strnlen(each.name, LUMP_NAME_SIZE));
        written = written && write_record(out, entry);
        offset += entry.length;
    }
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
