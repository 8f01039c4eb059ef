// What each Tab does, called in this process: as a POSIX shell's editor
// has it (complete, ring, list on a second Tab, ask before a screenful,
// the layout of the list) and as cmd has it on the Windows console (the
// next whole choice in place of the line). The backends only draw this.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/offered.h"
#include "platform.h"

namespace {

using test::each_name;
using test::LUMPS;
using test::names;

// As a folder's names are offered: those in the folder of what is typed
// (up to its last "/"), a folder's own with "/" behind.
bool each_name_in_folder(const std::string &typed, const take_choice &take)
{
    const std::size_t folder = typed.rfind('/') == std::string::npos ? 0 : typed.rfind('/') + 1;
    for (const std::string &name : names) {
        const std::string rest = name.size() > folder ? name.substr(folder) : "";
        const std::size_t slash = rest.find('/');
        if (name.compare(0, typed.size(), typed) == 0 && !rest.empty() &&
            (slash == std::string::npos || slash + 1 == rest.size()))
            take(name);
    }
    return true;
}

const answer_help FOLDERS{answer_kind::lump_to_extract, each_name_in_folder};

const char *step_name(tab_step step)
{
    switch (step) {
    case tab_step::ring:
        return "ring";
    case tab_step::complete:
        return "complete";
    case tab_step::list:
        return "list";
    }
    return "?";
}

// One answer's Tabs, each on the line as it then stands (a Tab that
// completes puts its text in at the cursor, here the line's end unless
// told otherwise).
TEST(Tab, AShellCompletesThenRingsThenListsOnTheSameLine)
{
    names = {"mapinfo", "map01", "things"};
    struct press {
        std::string line;  // the line at this Tab; empty: as the Tab before left it
        tab_step step;
        std::string added = "";
    };
    const struct {
        const char *what;
        std::vector<press> presses;
    } cases[] = {
        {"completes as far as the choices agree, then lists",
         {{"ma", tab_step::complete, "p"}, {"", tab_step::list}, {"", tab_step::list}}},
        {"nothing to add: the bell, then the list", {{"map", tab_step::ring}, {"", tab_step::list}}},
        {"the line changed in between: the bell again",
         {{"map", tab_step::ring}, {"mapx", tab_step::ring}, {"map", tab_step::ring}, {"", tab_step::list}}},
        {"the one choice: completed, then nothing more to list",
         {{"t", tab_step::complete, "hings"}, {"", tab_step::ring}, {"", tab_step::ring}}},
        {"no choice: the bell, and none listed", {{"z", tab_step::ring}, {"", tab_step::ring}}},
        {"a Tab with no choice in between forgets the earlier one",
         {{"map", tab_step::ring}, {"z", tab_step::ring}, {"map", tab_step::ring}, {"", tab_step::list}}},
    };
    for (const auto &c : cases) {
        shell_tab state;
        std::string line;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const press &p = c.presses[i];
            if (!p.line.empty())
                line = p.line;
            tab_press got = press_tab(state, LUMPS, line, line.size());
            EXPECT_STREQ(step_name(got.step), step_name(p.step)) << c.what << ", Tab " << i + 1;
            EXPECT_EQ(got.added, p.added) << c.what << ", Tab " << i + 1;
            line += got.added;
        }
    }
    // The cursor inside the line: the choices are those of the text before
    // it, and what follows it stays behind what is put in.
    shell_tab state;
    tab_press got = press_tab(state, LUMPS, "thX", 2);
    EXPECT_STREQ(step_name(got.step), "complete");
    EXPECT_EQ(got.added, "ings");
    EXPECT_STREQ(step_name(press_tab(state, LUMPS, "thingsX", 6).step), "ring");
    EXPECT_EQ(state.line, "thingsX");
}

TEST(Tab, TheQuestionBeforeAScreenfulAndItsKeys)
{
    const screen_size usual = screen_of(0, 0);
    EXPECT_EQ(usual.columns, 80u);
    EXPECT_EQ(usual.lines, 24u);
    const screen_size told = screen_of(132, 50);
    EXPECT_EQ(told.columns, 132u);
    EXPECT_EQ(told.lines, 50u);
    tab_choices found;
    found.count = 24;
    EXPECT_FALSE(asks_before_listing(found, usual)) << "as many choices as there are lines";
    found.count = 25;
    EXPECT_TRUE(asks_before_listing(found, usual)) << "one more";
    EXPECT_EQ(choices_question(found), "Display all 25 possibilities? (y or n)");
    found.count = 3;
    found.all = false;
    EXPECT_TRUE(asks_before_listing(found, usual)) << "some left out";
    EXPECT_EQ(choices_question(found),
              "Display all 3 possibilities found in the first 1048576 matching entries? (y or n)");

    const struct {
        char32_t key;
        reply answer;
    } keys[] = {{'y', reply::yes}, {'Y', reply::yes}, {' ', reply::yes}, {'n', reply::no}, {'N', reply::no},
                {0x7f, reply::no}, {'x', reply::neither}, {'\r', reply::neither}, {0x1b, reply::neither},
                {0x79 + 0x100, reply::neither}};
    for (const auto &k : keys)
        EXPECT_EQ(static_cast<int>(reply_to_question(k.key)), static_cast<int>(k.answer)) << std::hex << k.key;
}

// In rows of as many columns as fit, each two wider than the widest
// choice, one at the least; nothing blank at a line's end.
TEST(Tab, TheListIsInColumnsAndGoesOutInLargePieces)
{
    const struct {
        const char *what;
        std::vector<std::string> names;
        std::size_t columns;
        std::string list;
    } cases[] = {
        {"two rows", {"a1", "a22", "a333", "a4"}, 13, "a1    a22\na333  a4\n"},
        {"a row not full", {"a1", "a22", "a333"}, 13, "a1    a22\na333\n"},
        {"one short of two columns", {"a1", "a22"}, 9, "a1\na22\n"},
        {"two columns just fit", {"a1", "a22"}, 10, "a1   a22\n"},
        {"narrower than a choice", {"a1", "a22"}, 1, "a1\na22\n"},
        {"all on one row", {"a1", "a22", "a333"}, 80, "a1    a22   a333\n"},
    };
    for (const auto &c : cases) {
        names = c.names;
        tab_choices found = find_choices(LUMPS, "a");
        std::string written;
        write_choice_list(LUMPS, "a", found, screen_of(c.columns, 24),
                          [&](const char *bytes, std::size_t size) { written.append(bytes, size); });
        EXPECT_EQ(written, c.list) << c.what;
    }

    // Many choices: a few large pieces, not a write a line, and the same
    // bytes as in one.
    names.clear();
    for (int n = 0; n < 100000; ++n)
        names.push_back("l" + std::to_string(1000000 + n));
    tab_choices found = find_choices(LUMPS, "l");
    std::vector<std::size_t> pieces;
    std::string written;
    write_choice_list(LUMPS, "l", found, screen_of(80, 24), [&](const char *bytes, std::size_t size) {
        pieces.push_back(size);
        written.append(bytes, size);
    });
    ASSERT_EQ(written.size(), 100000u * 10 - 100000u / 8);
    EXPECT_EQ(written.substr(0, 20), "l1000000  l1000001  ");
    EXPECT_LE(pieces.size(), written.size() / 65536 + 1);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_GE(pieces[i], 65536u) << "piece " << i;
}

// The line each Tab makes at the Windows console: the next whole choice in
// the order of cmd, Shift-Tab the one before, round at either end; inside
// the one choice when it comes round again; from the first again once the
// word has changed; without a choice the line as it was.
TEST(Tab, CmdPutsTheNextWholeChoiceInPlaceOfTheLine)
{
    names = {"map01", "mapinfo", "maps/", "maps/e1.txt", "maps/e2.txt", "things", "empty/"};
    struct press {
        std::string before, after;  // the line on either side of the cursor; "=": as the last Tab left it
        bool forward;
        std::string line;
    };
    const struct {
        const char *what;
        std::vector<press> presses;
    } cases[] = {
        {"forward and round", {{"map", "", true, "map01"}, {"=", "", true, "mapinfo"}, {"=", "", true, "maps/"},
                               {"=", "", true, "map01"}}},
        {"back from the start: the last", {{"map", "", false, "maps/"}, {"=", "", false, "mapinfo"}}},
        {"forward, then back", {{"map", "", true, "map01"}, {"=", "", true, "mapinfo"}, {"=", "", false, "map01"}}},
        {"the one folder, then the names in it",
         {{"maps", "", true, "maps/"}, {"=", "", true, "maps/e1.txt"}, {"=", "", true, "maps/e2.txt"},
          {"=", "", true, "maps/e1.txt"}}},
        {"the word changed: from its first choice again",
         {{"ma", "", true, "map01"}, {"=", "", true, "mapinfo"}, {"m", "", true, "map01"}}},
        {"no choice: the line as it was", {{"zz", " x", true, "zz x"}, {"zz", "", false, "zz"}}},
        {"the text after the cursor goes with a choice", {{"th", "e.raw", true, "things"}}},
        {"an empty folder, the one choice: what followed goes, and it stays",
         {{"em", "x", true, "empty/"}, {"=", "", true, "empty/"}, {"=", "y", true, "empty/"}}},
    };
    for (const auto &c : cases) {
        cmd_tab state;
        std::string line;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const press &p = c.presses[i];
            line = press_cmd_tab(state, FOLDERS, p.before == "=" ? line : p.before, p.after, p.forward);
            EXPECT_EQ(line, p.line) << c.what << ", Tab " << i + 1;
        }
    }
    // Where nothing is completed, Tab leaves the line as it is.
    cmd_tab state;
    const answer_help NONE{answer_kind::new_lump_name};
    EXPECT_EQ(press_cmd_tab(state, NONE, "ab", "cd", true), "abcd");
}

}  // namespace
