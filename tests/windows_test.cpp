// What only the Windows build does: names through the file system's own
// case-insensitivity, other spellings of a path, names beyond ASCII and
// Ctrl-C on the console. Run in the Windows leg, under Wine.
#include <sys/stat.h>
#include <unistd.h>

#include <termios.h>

#include <gtest/gtest.h>

#include "support.h"

using namespace test;

namespace {

#define WINDOWS_ONLY()            \
    if (!::test::windows_build()) \
    GTEST_SKIP() << "Windows only"

// The Windows path of a folder of this machine, as Wine's drive Z: shows it.
std::string windows_path(const std::string &path)
{
    std::string windows = "Z:" + path;
    for (char &c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

TEST(Windows, NamesAreFoundInAnyLetterCase)
{
    WINDOWS_ONLY();
    scratch dir;
    mkdir(dir.at("Sub").c_str(), 0755);
    dir.write("Sub/Game.Wad", wad("IWAD", {{"THINGS", "things"}}));
    for (const std::string name : {"sub/game.wad", "SUB\\GAME.WAD", "Sub/Game.Wad"}) {
        result r = run({name, "-l"}, {dir.path()});
        std::string shown = name;
        for (char &c : shown)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(r.out, listing_head(shown, "IWAD", 1) + entry_line("THINGS", 6, 12)) << name;
        EXPECT_EQ(r.status, 0) << name;
    }
}

TEST(Windows, EverySpellingOfTheInputIsRefusedAsTheFileToCreate)
{
    WINDOWS_ONLY();
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
    dir.write("GAME.WAD", bytes);
    ASSERT_EQ(link(dir.at("GAME.WAD").c_str(), dir.at("HARD.WAD").c_str()), 0);
    const std::string refused = "\nError - Cannot overwrite the input file! Exiting.";
    for (const std::string &name : {std::string(".\\GAME.WAD"), std::string(".\\game.wad"),
                                    windows_path(dir.at("GAME.WAD")), windows_path(dir.at("game.wad")),
                                    std::string("hard.wad"), std::string("..\\") + dir.path().substr(dir.path().rfind('/') + 1) + "\\Game.wad"}) {
        result r = run({"GAME.WAD", "-e"}, {dir.path(), name + "\ndata\n"});
        EXPECT_EQ(r.out.substr(r.out.size() < refused.size() ? 0 : r.out.size() - refused.size()), refused) << name;
        EXPECT_EQ(r.status, 255) << name;
        r = run({"GAME.WAD", "-n"}, {dir.path(), name + "\ndata\n"});
        EXPECT_EQ(r.out.substr(r.out.size() < refused.size() ? 0 : r.out.size() - refused.size()), refused) << name;
        EXPECT_EQ(r.status, 255) << name;
    }
    EXPECT_EQ(dir.read("GAME.WAD"), bytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"GAME.WAD", "HARD.WAD"}));
}

// Names are the file system's own, whatever characters they hold: given on
// the command line, typed as answers, shown in messages.
TEST(Windows, NamesBeyondAsciiWork)
{
    WINDOWS_ONLY();
    scratch dir;
    const std::string raw = "\xc3\xa9p\xc3\xa9" "e.raw";  // "épée.raw"
    const std::string pwad = "\xe6\x97\xa5\xe6\x9c\xac.wad";  // two CJK characters
    dir.write(raw, "blade");
    result r = run({raw, "-n"}, {dir.path(), pwad + "\nsword\n"});
    EXPECT_EQ(r.out, BANNER + "\nCreating new wad file from raw data..." + "\nEnter the name of the pwad to create: " +
                         "Enter the name of the directory entry for this data: " + "\nInserting \xc3\xa9P\xc3\xa9" +
                         "E.RAW as SWORD entry in " + pwad + "...\n" + pwad + " created and written.");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read(pwad), header("PWAD", 1, 17) + "blade" + entry(12, 5, "SWORD"));

    r = run({pwad, "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("\xe6\x97\xa5\xe6\x9c\xac.WAD", "PWAD", 1) + entry_line("SWORD", 5, 12));
}

// Typed on the console, not read from a file: the console's own input.
TEST(Windows, NamesBeyondAsciiTypedAtThePrompt)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("blade.raw", "blade");
    terminal_run t({"blade.raw", "-n"}, dir.path());
    // Each answer is typed once the console reads: typed earlier, it would
    // be the terminal's line that Wine's console gets, with its line end.
    ASSERT_TRUE(t.wait_for("create: "));
    ASSERT_TRUE(t.wait_for_key_mode());
    t.type("\xc3\xa9p\xc3\xa9" "e.wad\r");
    ASSERT_TRUE(t.wait_for("this data: "));
    ASSERT_TRUE(t.wait_for_key_mode());
    t.type("sword\r");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(dir.read("\xc3\xa9p\xc3\xa9" "e.wad"), header("PWAD", 1, 17) + "blade" + entry(12, 5, "SWORD"));
    EXPECT_NE(t.output().find("\xc3\xa9p\xc3\xa9" "e.wad created and written."), std::string::npos) << t.output();
}

// As Ctrl-C ends a console program: at once, and never as a success.
TEST(Windows, CtrlCAtThePromptEndsTheRun)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("T.WAD", wad("PWAD", numbered_lumps(21)));
    terminal_run t({"T.WAD", "-l"}, dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(t.wait_for_key_mode());
    t.type("\x03");
    int status = t.wait_exit();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "still waiting after Ctrl-C";
    EXPECT_EQ(t.output().find(on_screen(entry_line("L21", 21, 222))), std::string::npos);
    EXPECT_NE(t.mode().c_lflag & ECHO, 0u) << "the terminal was left without echo";
}

}  // namespace
