// Writes sample.wad: a small PWAD with one map, a few sprites and flats
// between zero-length markers, and some text lumps.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "wad_bytes.h"

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT\n");
        return 2;
    }

    // The map's lumps, the sprites, the flats and the rest: each one's size,
    // its bytes a pattern of its own; a size of 0 is a marker.
    const struct {
        const char *name;
        std::size_t size;
    } sized[] = {
        {"MAP01", 0},     {"THINGS", 120},    {"LINEDEFS", 392},  {"SIDEDEFS", 1020}, {"VERTEXES", 96},
        {"SEGS", 456},    {"SSECTORS", 48},   {"NODES", 308},     {"SECTORS", 130},   {"REJECT", 2},
        {"BLOCKMAP", 412}, {"S_START", 0},    {"BARLA0", 812},    {"BARLB0", 812},    {"LAMPA0", 640},
        {"S_END", 0},     {"F_START", 0},     {"FLOOR7_1", 4096}, {"CEIL3_5", 4096},  {"NUKAGE1", 4096},
        {"F_END", 0},     {"PNAMES", 36},     {"TEXTURE2", 212},  {"WALLPIC1", 1868}, {"D_RUNNIN", 3260},
        {"DSPISTOL", 2008}, {"ENDOOM", 4000},
    };
    std::vector<test::lump> lumps = {
        {"MAPINFO", "map MAP01 \"Sample Hall\"\n{\n    music = \"D_RUNNIN\"\n    sky1 = \"SKY1\"\n}\n"},
        {"DEHACKED", "Patch File for DeHackEd v3.0\nDoom version = 21\nPatch format = 6\n"},
    };
    unsigned seed = 1;
    for (const auto &each : sized)
        lumps.push_back({each.name, each.size == 0 ? "" : test::pattern(each.size, seed++)});
    lumps.push_back({"CREDITS", "Sample Hall\nMade for trying out LumpJack.\n"});

    const std::string wad = test::wad("PWAD", lumps);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(wad.data(), static_cast<std::streamsize>(wad.size()));
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
