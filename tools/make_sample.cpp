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

    const std::vector<test::lump> lumps = {
        {"MAPINFO", "map MAP01 \"Sample Hall\"\n{\n    music = \"D_RUNNIN\"\n    sky1 = \"SKY1\"\n}\n"},
        {"DEHACKED", "Patch File for DeHackEd v3.0\nDoom version = 21\nPatch format = 6\n"},
        {"MAP01", ""},
        {"THINGS", test::pattern(120, 1)},
        {"LINEDEFS", test::pattern(392, 2)},
        {"SIDEDEFS", test::pattern(1020, 3)},
        {"VERTEXES", test::pattern(96, 4)},
        {"SEGS", test::pattern(456, 5)},
        {"SSECTORS", test::pattern(48, 6)},
        {"NODES", test::pattern(308, 7)},
        {"SECTORS", test::pattern(130, 8)},
        {"REJECT", test::pattern(2, 9)},
        {"BLOCKMAP", test::pattern(412, 10)},
        {"S_START", ""},
        {"BARLA0", test::pattern(812, 11)},
        {"BARLB0", test::pattern(812, 12)},
        {"LAMPA0", test::pattern(640, 13)},
        {"S_END", ""},
        {"F_START", ""},
        {"FLOOR7_1", test::pattern(4096, 14)},
        {"CEIL3_5", test::pattern(4096, 15)},
        {"NUKAGE1", test::pattern(4096, 16)},
        {"F_END", ""},
        {"PNAMES", test::pattern(36, 17)},
        {"TEXTURE2", test::pattern(212, 18)},
        {"WALLPIC1", test::pattern(1868, 19)},
        {"D_RUNNIN", test::pattern(3260, 20)},
        {"DSPISTOL", test::pattern(2008, 21)},
        {"ENDOOM", test::pattern(4000, 22)},
        {"CREDITS", "Sample Hall\nMade for trying out LumpJack.\n"},
    };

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
