// What only the Windows build does: names through the file system's own
// case-insensitivity, other spellings of a path, names beyond ASCII, long
// paths, code pages and Ctrl-C on the console. Run in the Windows leg,
// under Wine.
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

std::string upper(std::string name)
{
    for (char &c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

// A relative name `length` bytes long that ends in `leaf`, in folders of
// at most 200 bytes each (the folders are made in `dir`).
std::string deep_name(const scratch &dir, std::size_t length, const std::string &leaf)
{
    std::string name;
    char letter = 'a';
    while (length - name.size() > leaf.size()) {
        std::size_t left = length - name.size() - leaf.size() - 1;
        std::string folder(left > 200 ? 200 : left, letter++);
        if (left > 200 && left - 200 < 2)
            folder.pop_back();  // room for one more folder of a byte at least
        name += folder + "/";
        mkdir(dir.at(name).c_str(), 0755);
    }
    return name + leaf;
}

TEST(Windows, NamesAreFoundInAnyLetterCase)
{
    WINDOWS_ONLY();
    scratch dir;
    mkdir(dir.at("Sub").c_str(), 0755);
    dir.write("Sub/Game.Wad", wad("IWAD", {{"THINGS", "things"}}));
    for (const std::string name : {"sub/game.wad", "SUB\\GAME.WAD", "Sub/Game.Wad"}) {
        result r = run({name, "-l"}, {dir.path()});
        EXPECT_EQ(r.out, listing_head(upper(name), "IWAD", 1) + entry_line("THINGS", 6, 12)) << name;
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
    const std::string refused = CANNOT_OVERWRITE;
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
// Names are the file system's own, whatever characters they hold: given on
// the command line, typed as answers, created and opened. Redirected, the
// messages name them in the code page of the console's own commands: here
// Wine's OEM code page, 437, as there is no console; it has "é" but no CJK.
TEST(Windows, NamesBeyondAsciiWork)
{
    WINDOWS_ONLY();
    scratch dir;
    const std::string raw = "\xc3\xa9p\xc3\xa9" "e.raw";  // "épée.raw"
    const std::string pwad = "\xe6\x97\xa5\xe6\x9c\xac.wad";  // two CJK characters
    dir.write(raw, "blade");
    result r = run({raw, "-n"}, {dir.path(), pwad + "\nsword\n"});
    EXPECT_EQ(r.out, CREATE_QUESTIONS + inserting("\x82P\x82" "E.RAW", "SWORD", "??.wad") + created("??.wad"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read(pwad), header("PWAD", 1, 17) + "blade" + entry(12, 5, "SWORD"));

    r = run({pwad, "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("??.WAD", "PWAD", 1) + entry_line("SWORD", 5, 12));
    EXPECT_EQ(r.status, 0);
}

// The console shows a name as it is, all but the C1 controls (U+0080 to
// U+009F), which could control a terminal as the C0 ones do: each of
// their bytes shows as "?". U+00A0, the first character after them, shows
// as itself.
TEST(Windows, TheConsoleShowsNamesWithoutTheirC1Controls)
{
    WINDOWS_ONLY();
    scratch dir;
    terminal_run t({"a\xc2\x80" "b\xc2\x9f" "c\xc2\xa0" "d.wad", "-l"}, dir.path());
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_NE(t.output().find(on_screen(unable_to_open_wad("A??B??C\xc2\xa0" "D.WAD"))), std::string::npos)
        << t.output();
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
    EXPECT_NE(t.output().find(created("\xc3\xa9p\xc3\xa9" "e.wad")), std::string::npos) << t.output();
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

// Started from cmd (or a batch file, or any console program) the program
// shares their console, which stays when it ends: it never waits for a key
// to close the window, whatever way the run ends. Run directly on a
// terminal, as every other test runs it, the console is its own, but
// Wine's console there has a window that is never shown, so it does not
// wait either. (Started from Explorer, with a window of its own on the
// screen, it waits; Wine without a display cannot show that.)
TEST(Windows, FromCmdTheRunNeverWaitsForAKeyToClose)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string shown;
        int status;
    } cases[] = {
        {"the usage screen", {}, USAGE, 0},
        {"a listing", {"E.WAD", "-l"}, listing_head("E.WAD", "PWAD", 1) + entry_line("DATA", 5, 12) + "\n", 0},
        {"an error", {"none.wad", "-l"}, unable_to_open_wad("NONE.WAD"), 255},
    };
    for (const auto &c : cases) {
        std::string command = "exec";
        for (const std::string &word : launcher())
            command += " '" + word + "'";
        command += " cmd /c '" + windows_path(program()) + "'";
        for (const std::string &arg : c.args)
            command += " '" + arg + "'";
        terminal_options options;
        options.cwd = dir.path();
        // The program and its launcher come from `command`, through cmd.
        options.wrapper = {"sh", "-c", command, "sh"};
        terminal_run t({}, options);
        EXPECT_EQ(t.wait_exit(), c.status) << c.what << ": still waiting?\n" << t.output();
        const std::string screen = t.output();
        EXPECT_EQ(screen.find(on_screen(CLOSE_WINDOW_PROMPT.substr(1))), std::string::npos) << c.what << "\n" << screen;
        EXPECT_NE(screen.find(on_screen(c.shown)), std::string::npos) << c.what << "\n" << screen;
    }
}

// A message longer than the output's buffer of 64 KiB reaches the console
// in whole characters: where the buffer fills inside a character of two
// or three bytes, after any of its bytes, that character waits for the
// next write. (Four-byte ones too, but Wine's console on a terminal shows
// every character beyond U+FFFF as two U+FFFD.) The names are of
// three-byte characters (the euro sign) and two-byte ones (e acute) up to
// that character, so that it begins the given number of bytes before the
// buffer's end.
TEST(Windows, AMessageLongerThanTheBufferShowsEveryCharacterWhole)
{
    WINDOWS_ONLY();
    const std::string EURO = "\xe2\x82\xac", E_ACUTE = "\xc3\xa9";
    const std::size_t BUFFER = 65536, OPENING = unable_to_open_wad("").find('!');
    const struct {
        std::string cut;  // the character the buffer's end falls in
        std::size_t before_end;
    } cases[] = {
        {"\xc2\xa9", 1},
        {"\xe2\x84\xa2", 1},
        {"\xe2\x84\xa2", 2},
    };
    for (const auto &c : cases) {
        // OPENING + 3 euros + 2 acutes = BUFFER - before_end.
        const std::size_t room = BUFFER - c.before_end - OPENING;
        std::size_t acutes = 0;
        while ((room - 2 * acutes) % 3 != 0)
            ++acutes;
        const std::size_t euros = (room - 2 * acutes) / 3;
        std::string name;
        for (std::size_t i = 0; i < euros; ++i)
            name += EURO;
        for (std::size_t i = 0; i < acutes; ++i)
            name += E_ACUTE;
        name += c.cut + EURO + EURO;
        scratch dir;
        terminal_run t({name, "-l"}, dir.path());
        const std::string what = std::to_string(c.cut.size()) + " bytes, " + std::to_string(c.before_end) + " before";
        EXPECT_EQ(t.wait_exit(60000), 255) << what;
        const std::string screen = t.output();
        // Once in the message, once in the line with the system's reason.
        EXPECT_EQ(occurrences(screen, c.cut), 2) << what;
        EXPECT_EQ(occurrences(screen, EURO), static_cast<int>(2 * (euros + 2))) << what;
        EXPECT_EQ(occurrences(screen, "\xef\xbf\xbd"), 0) << what << ": a character cut in two shows as U+FFFD";
    }
}

// A name whose full path is longer than MAX_PATH is opened through the
// "\\?\" form of its full path; a name longer than the program holds is
// refused before anything is created.
TEST(Windows, LongNamesListExtractAndCreate)
{
    WINDOWS_ONLY();
    for (std::size_t length : {std::size_t{250}, std::size_t{300}, std::size_t{1000}}) {
        scratch dir;
        const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
        const std::string input = deep_name(dir, length, "in.wad");
        dir.write(input, bytes);
        const std::string raw = deep_name(dir, length, "out.raw");
        const std::string pwad = deep_name(dir, length, "out.wad");
        dir.write("short.wad", bytes);
        dir.write("short.raw", "payload");
        ASSERT_EQ(input.size(), length);
        ASSERT_GT(dir.path().size() + 3 + length, 260u) << "the full path must be beyond MAX_PATH";
        const bool fits = length <= longest_name();

        result listed = run({input, "-l"}, {dir.path()});
        result extracted = run({"short.wad", "-e"}, {dir.path(), raw + "\ndata\n"});
        result created = run({"short.raw", "-n"}, {dir.path(), pwad + "\ndata\n"});
        if (fits) {
            EXPECT_EQ(listed.out, listing_head(upper(input), "PWAD", 1) + entry_line("DATA", 7, 12)) << length;
            EXPECT_EQ(listed.status, 0) << length;
            EXPECT_EQ(extracted.status, 0) << length << extracted.out;
            EXPECT_EQ(dir.read(raw), "payload") << length;
            EXPECT_EQ(created.status, 0) << length << created.out;
            EXPECT_EQ(dir.read(pwad), bytes) << length;
        } else {
            EXPECT_EQ(listed.out, INPUT_NAME_TOO_LONG) << length;
            EXPECT_EQ(listed.status, 255) << length;
            for (const result *r : {&extracted, &created}) {
                EXPECT_NE(r->out.find(ANSWER_TOO_LONG), std::string::npos) << length << r->out;
                EXPECT_EQ(r->status, 255) << length;
            }
            EXPECT_EQ(dir.read(raw), "") << length;
            EXPECT_EQ(dir.read(pwad), "") << length;
        }
    }
}

// Runs `command` in Wine's cmd, with a console (the terminal), after chcp
// has set the console's code page to `page`; its exit status, and what the
// console showed in `screen`.
int run_in_cmd(const scratch &dir, const std::string &page, const std::string &command, std::string *screen = nullptr)
{
    std::string wine;
    for (const std::string &word : launcher())
        wine += word + " ";
    terminal_options options;
    options.cwd = dir.path();
    options.wrapper = {"/bin/sh", "-c", "exec " + wine + "cmd /c 'chcp " + page + " >NUL & " + command + "'", "sh"};
    terminal_run t({}, options);
    int status = t.wait_exit(20000);
    if (screen != nullptr)
        *screen = t.output();
    return status;
}

// An answer read from a file names a file in the console's input code
// page when it is not UTF-8, as cmd's echo writes it; without a console
// in the OEM code page (437 in Wine's set-up here). A lump name stays
// bytes, compared as stored.
TEST(Windows, AnswerFilesInTheConsoleCodePageOrInUtf8NameTheSameFile)
{
    WINDOWS_ONLY();
    const struct {
        const char *page;  // null: no console
        std::string typed, file;  // the answer's bytes, the name made of them
    } cases[] = {
        {nullptr, "\x82t\x82.lmp\r\n", "\xc3\xa9t\xc3\xa9.lmp"},
        {nullptr, "\xc3\xa9t\xc3\xa9.lmp\n", "\xc3\xa9t\xc3\xa9.lmp"},
        {nullptr, "\x9dre.lmp\r\n", "\xc2\xa5re.lmp"},  // 0x9d is the yen sign in 437
        {"437", "\x9dre.lmp\r\n", "\xc2\xa5re.lmp"},
        {"850", "\x9dre.lmp\r\n", "\xc3\x98re.lmp"},
        {"850", "\xc3\x98re.lmp\n", "\xc3\x98re.lmp"},
        {"65001", "\xc3\x98re.lmp\n", "\xc3\x98re.lmp"},
    };
    for (const auto &c : cases) {
        const std::string what = (c.page != nullptr ? c.page : "no console") + std::string(": ") + c.file;
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}}));
        dir.write("answers.txt", c.typed + "mapinfo\r\n");
        int status;
        if (c.page == nullptr)
            status = run({"E.WAD", "-e"}, {dir.path(), dir.read("answers.txt")}).status;
        else
            status = run_in_cmd(dir, c.page, windows_path(program()) + " E.WAD -e <answers.txt >NUL");
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "answers.txt", c.file})) << what;
        EXPECT_EQ(dir.read(c.file), "map MAP01") << what;
    }
    // The same byte as a lump name finds the lump of that byte.
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}, {"\x82", "bytes"}}));
    result r = run({"E.WAD", "-e"}, {dir.path(), "out.raw\r\n\x82\r\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("out.raw"), "bytes");
}

// Redirected output is in the console's output code page, as chcp sets
// it, or the OEM code page without a console; a letter that the code page
// lacks shows as "?". Lump names are written as stored.
TEST(Windows, MessagesToAFileAreInTheOutputCodePage)
{
    WINDOWS_ONLY();
    const struct {
        const char *page;  // null: no console
        std::string name, shown;
    } cases[] = {
        {nullptr, "caf\xc3\xa9.wad", "CAF\x82.WAD"},
        {nullptr, "\xc3\x98re.wad", "?RE.WAD"},
        {"437", "\xc3\x98re.wad", "?RE.WAD"},
        {"850", "\xc3\x98re.wad", "\x9dRE.WAD"},
        {"866", "\xd0\xb4\xd1\x83\xd0\xbc.wad", "\xa4\xe3\xac.WAD"},
        {"65001", "\xc3\x98re.wad", "\xc3\x98RE.WAD"},
    };
    for (const auto &c : cases) {
        const std::string what = c.page != nullptr ? c.page : "no console";
        scratch dir;
        dir.write(c.name, header("PWAD", 1, 12) + entry(0, 0, "\xc3\xa9\x82"));
        std::string out, err;
        int status;
        if (c.page == nullptr) {
            result r = run({c.name, "-l"}, {dir.path()});
            status = r.status;
            out = r.out;
            err = r.err;
        } else {
            status = run_in_cmd(dir, c.page, windows_path(program()) + " " + c.name + " -l >out.txt 2>err.txt");
            out = as_read(dir.read("out.txt"));
            err = as_read(dir.read("err.txt"));
        }
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(out, listing_head(c.shown, "PWAD", 1) + entry_line("\xc3\xa9\x82", 0, 0)) << what;
        EXPECT_EQ(err, "") << what;
    }
}

// A name read from an answer file in the console's code page, as cmd's
// echo writes it, shows on the console as the characters it holds.
TEST(Windows, NamesFromAnAnswerFileShowOnTheConsoleAsTheyAre)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}}));
    dir.write("answers.txt", "\x82t\x82.lmp\r\nmapinfo\r\n");  // "été.lmp" in code page 437
    std::string screen;
    EXPECT_EQ(run_in_cmd(dir, "437", windows_path(program()) + " E.WAD -e <answers.txt", &screen), 0);
    EXPECT_EQ(dir.read("\xc3\xa9t\xc3\xa9.lmp"), "map MAP01");
    EXPECT_NE(screen.find("\n" + created("\xc3\xa9t\xc3\xa9.lmp")), std::string::npos) << screen;
}

// Standard output or error redirected by cmd onto a copy of the input is
// opened again for reading and compared: it counts as the input. Standard
// output ends the run before anything is written to it; standard error
// gets nothing. Another file is written to.
TEST(Windows, StandardOutputOntoACopyOfTheInputIsRefused)
{
    WINDOWS_ONLY();
    const std::string game = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    const std::string cut = wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16);
    const struct {
        const char *what;
        std::string input, redirections;
        int status;
        std::string err;
    } cases[] = {
        {"standard output", "V.WAD", ">>copy 2>err.txt", 255, standard_output_holds_input("V.WAD")},
        {"standard error", "CUT.WAD", ">NUL 2>>copy", 0, ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::string bytes = c.input == "CUT.WAD" ? cut : game;
        dir.write(c.input, bytes);
        dir.write("copy", bytes);
        EXPECT_EQ(run_in_cmd(dir, "437", windows_path(program()) + " " + c.input + " -l " + c.redirections), c.status)
            << c.what;
        EXPECT_EQ(dir.read("copy"), bytes) << c.what;
        EXPECT_EQ(as_read(dir.read("err.txt")), c.err) << c.what;
        EXPECT_EQ(dir.read(c.input), bytes) << c.what;
    }
    scratch dir;
    dir.write("V.WAD", game);
    dir.write("other", "earlier lines\r\n");
    EXPECT_EQ(run_in_cmd(dir, "437", windows_path(program()) + " V.WAD -l >>other"), 0);
    EXPECT_EQ(as_read(dir.read("other")), "earlier lines\n" + listing_head("V.WAD", "PWAD", 1) + entry_line("MAPINFO", 9, 12));
}

// Tab at the console's questions completes as cmd does: each Tab puts the
// next whole choice in place of what is typed, in the order of their names,
// Shift-Tab the one before; a folder's name ends with "\", and the next Tab
// goes on inside it.
TEST(Windows, TabCompletesAtTheConsoleAsCmdDoes)
{
    WINDOWS_ONLY();
    const std::string TAB = "\t", SHIFT_TAB = "\x1b[Z";
    const struct {
        const char *what;
        std::string raw_keys, lump_keys, raw_line, lump_line, created, bytes;
    } cases[] = {
        {"a lump name", "out.raw", "mapi" + TAB, "out.raw", "mapinfo", "out.raw", "map MAP01"},
        {"the next lump name, and the one before", "out.raw", "ma" + TAB + TAB + SHIFT_TAB, "out.raw", "map01",
         "out.raw", ""},
        {"round from the last to the first", "out.raw", "ma" + TAB + TAB + TAB, "out.raw", "map01", "out.raw", ""},
        {"a folder, then the files in it", "m" + TAB + TAB + TAB, "th" + TAB, "maps\\two.raw", "things",
         "maps/two.raw", "things"},
        {"a file name typed in another letter case", "MAPS\\O" + TAB, "th" + TAB, "MAPS\\one.raw", "things",
         "maps/one.raw", "things"},
        // The folder a drive's colon names: the current one of that drive.
        {"a name right after a drive's colon", "Z:m" + TAB + "o" + TAB, "th" + TAB, "Z:maps\\one.raw", "things",
         "maps/one.raw", "things"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("GAME.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}, {"MAP01", ""}, {"THINGS", "things"}}));
        ASSERT_EQ(mkdir(dir.at("maps").c_str(), 0755), 0);
        dir.write("maps/one.raw", "old");
        dir.write("maps/two.raw", "old");
        terminal_run t({"GAME.WAD", "-e"}, dir.path());
        ASSERT_TRUE(t.wait_for(RAW_QUESTION)) << c.what;
        ASSERT_TRUE(t.wait_for_key_mode()) << c.what;
        t.type(c.raw_keys);
        ASSERT_TRUE(t.wait_for(RAW_QUESTION + c.raw_line)) << c.what << "\n" << t.output();
        t.type("\r");
        ASSERT_TRUE(t.wait_for(LUMP_QUESTION)) << c.what;
        ASSERT_TRUE(t.wait_for_key_mode()) << c.what;
        t.type(c.lump_keys);
        ASSERT_TRUE(t.wait_for(LUMP_QUESTION + c.lump_line)) << c.what << "\n" << t.output();
        t.type("\r");
        EXPECT_EQ(t.wait_exit(), 0) << c.what << "\n" << t.output();
        EXPECT_EQ(dir.read(c.created), c.bytes) << c.what;
        EXPECT_NE(t.output().find(created(c.raw_line)), std::string::npos) << c.what << "\n"
                                                                                           << t.output();
    }
}

}  // namespace
