// What Tab offers, called in this process with a directory of its own: what
// the choices share, how many there are, and the order in which the
// Windows console steps through them.
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "harness/offered.h"
#include "harness/scratch.h"
#include "platform.h"

namespace {

using test::each_name;
using test::LUMPS;
using test::names;
using test::scratch;

TEST(Choices, WhatTheyShareAndHowManyThereAre)
{
    const struct {
        const char *what;
        std::vector<std::string> names;
        std::string typed, common;
        std::size_t count, widest;
    } cases[] = {
        {"none", {"things"}, "x", "", 0, 0},
        {"one", {"things", "map01"}, "t", "things", 1, 6},
        {"two that agree beyond what is typed", {"map01", "mapinfo"}, "m", "map", 2, 7},
        {"one the start of another", {"e1m1", "e1m10"}, "e", "e1m1", 2, 5},
        {"two that agree no further than typed", {"abc", "axy"}, "a", "a", 2, 3},
        // A UTF-8 character that the choices begin alike is not cut in two.
        {"half of a character alike", {"\xc3\xa9" "1", "\xc3\xa8" "2"}, "", "", 2, 3},
        {"a whole character alike", {"\xc3\xa9" "1", "\xc3\xa9" "2"}, "", "\xc3\xa9", 2, 3},
        // Nothing that would control the terminal goes into the line.
        {"a line feed alike", {"nl\nfake1", "nl\nfake2"}, "n", "nl", 2, 8},
        {"a delete byte alike", {"d\x7f" "1", "d\x7f" "2"}, "", "d", 2, 3},
        {"the last control byte alike", {"u\x1f" "1", "u\x1f" "2"}, "", "u", 2, 3},
        {"a blank alike", {"b 1", "b 2"}, "", "b ", 2, 3},
        {"an escape in the one choice", {"e\x1b[31m"}, "", "e", 1, 6},
    };
    for (const auto &c : cases) {
        names = c.names;
        tab_choices found = find_choices(LUMPS, c.typed);
        EXPECT_EQ(found.count, c.count) << c.what;
        EXPECT_EQ(found.common, c.common) << c.what;
        EXPECT_EQ(found.widest, c.widest) << c.what;
    }
}

// Forward by name, letter case aside, then round to the first; backward the
// other way; from nothing, the first or the last. A name that begins
// another, in any letter case, comes before it.
TEST(Choices, StepInTheOrderOfTheirNames)
{
    names = {"map01", "MAPINFO", "map1", "Map01", "E1M10", "e1m1"};
    const struct {
        std::string current;
        bool forward;
        std::string next;
    } cases[] = {
        {"", true, "e1m1"},        {"e1m1", true, "E1M10"},   {"E1M10", true, "Map01"}, {"Map01", true, "map01"},
        {"map01", true, "map1"},   {"map1", true, "MAPINFO"}, {"MAPINFO", true, "e1m1"},
        {"", false, "MAPINFO"},    {"MAPINFO", false, "map1"}, {"map1", false, "map01"},
        {"map01", false, "Map01"}, {"Map01", false, "E1M10"}, {"E1M10", false, "e1m1"},
        {"e1m1", false, "MAPINFO"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adjacent_choice(LUMPS, "", c.current, c.forward), c.next) << c.current << (c.forward ? " +" : " -");
    // Letter case aside at both ends of the alphabet: the shorter first; and
    // from the first letter on.
    const struct {
        std::vector<std::string> names;
        std::string first;
    } first_cases[] = {{{"AB", "a"}, "a"},
                       {{"ZEDA", "zed"}, "zed"},
                       {{"zeda", "ZED"}, "ZED"},
                       {{"B0", "a1"}, "a1"},
                       // A folder's separator takes no part in the order.
                       {{"Maps.txt", "Maps/"}, "Maps/"},
                       {{"/Program Files (x86)/", "/Program Files/"}, "/Program Files/"}};
    for (const auto &c : first_cases) {
        names = c.names;
        EXPECT_EQ(adjacent_choice(LUMPS, "", "", true), c.first) << c.names[0] << " " << c.names[1];
    }
    // Names that differ in their last byte only, a folder's or not.
    names = {"ab2", "ab1", "ab/"};
    EXPECT_EQ(adjacent_choice(LUMPS, "", "", true), "ab/");
    EXPECT_EQ(adjacent_choice(LUMPS, "", "ab/", true), "ab1");
    EXPECT_EQ(adjacent_choice(LUMPS, "", "ab1", true), "ab2");
    names = {};
    EXPECT_EQ(adjacent_choice(LUMPS, "", "", true), "");
}

// File names in a folder of this machine: each as a whole answer, the
// folder as typed in front, a folder's own name with the separator behind.
TEST(Choices, FileNamesAreWholeAnswers)
{
    const answer_help FILES{answer_kind::file_to_create};
    tab_choices found = find_choices(FILES, LUMPJACK_SOURCE_DIR "/tests/harn");
    EXPECT_EQ(found.count, 1u);
    EXPECT_EQ(found.common, LUMPJACK_SOURCE_DIR "/tests/harness/");
    EXPECT_EQ(adjacent_choice(FILES, LUMPJACK_SOURCE_DIR "/tests/harness/wad_b", "", true),
              LUMPJACK_SOURCE_DIR "/tests/harness/wad_bytes.cpp");
    EXPECT_EQ(adjacent_choice(FILES, LUMPJACK_SOURCE_DIR "/tests/harness/wad_b",
                              LUMPJACK_SOURCE_DIR "/tests/harness/wad_bytes.cpp", true),
              LUMPJACK_SOURCE_DIR "/tests/harness/wad_bytes.h");
    EXPECT_EQ(find_choices(FILES, LUMPJACK_SOURCE_DIR "/tests/harness/no such name").count, 0u);
    // In the order of their bytes, a folder's separator left out.
    scratch dir;
    dir.write("maps.txt", "");
    dir.write("maps-old", "");
    ASSERT_EQ(mkdir(dir.at("maps").c_str(), 0755), 0);
    std::vector<std::string> shown;
    show_choices(FILES, dir.path() + "/ma", [&](const std::string &choice) { shown.push_back(choice); });
    EXPECT_EQ(shown, (std::vector<std::string>{"maps/", "maps-old", "maps.txt"}));
    // A name right after the root's separator is looked for in the root.
    const std::string source = LUMPJACK_SOURCE_DIR;
    const std::string top = source.substr(0, source.find('/', 1));
    tab_choices in_root = find_choices(FILES, top);
    EXPECT_GE(in_root.count, 1u) << top;
    EXPECT_EQ(in_root.common.compare(0, top.size(), top), 0) << in_root.common;
}

}  // namespace
