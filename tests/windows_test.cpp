// What only the Windows build does: names through the file system's own
// case-insensitivity, other spellings of a path, names beyond ASCII, long
// paths, code pages and Ctrl-C on the console. Run in the Windows leg,
// under Wine.
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
// wait either. (With a window of its own on a screen, see
// InAConsoleWindowOfItsOwnTheRunWaitsForAKey.)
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

// An X display of its own (Xvfb), where Wine shows a console in a window,
// as the desktop shows a program that Explorer starts.
class virtual_display : no_copies {
public:
    virtual_display()
    {
        int ready[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ready[1], 3);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The number of the display, once it takes connections.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        for (char c; poll(&wait, 1, step_timeout_ms()) == 1 && read(ready[0], &c, 1) == 1 && c != '\n';)
            number += c;
        close(ready[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~virtual_display()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Empty when there is no display.
    const std::string &name() const { return name_; }

    // The number of the first window whose title holds `title`, once there
    // is one (in two minutes at most: a Wine of its own, started on a loaded
    // machine, may take more than half of one to show it); empty when there
    // is none.
    std::string window(const std::string &title) const
    {
        std::string found;
        std::FILE *search =
            popen(("DISPLAY=" + name_ + " timeout 120 xdotool search --sync --name '" + title + "' 2>/dev/null").c_str(),
                  "r");
        if (search == nullptr)
            return found;
        for (int c; (c = std::fgetc(search)) != EOF && c != '\n';)
            found += static_cast<char>(c);
        pclose(search);
        return found;
    }
    // Presses a key in the window, as a user at the keyboard does. (Where
    // the key closes the window, xdotool fails as it looks at the window
    // again: what the key did is what counts.)
    void press(const std::string &window, const std::string &key) const
    {
        const std::string command = "DISPLAY=" + name_ + " xdotool key --window " + window + " " + key + " 2>/dev/null";
        if (std::system(command.c_str()) == -1)
            ADD_FAILURE() << "xdotool could not be run";
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Started in a console of its own, with a window on the screen (as from
// Explorer, here by start), the program ends by asking for a key, so that
// the window does not close before its last lines can be read; whatever
// way the run ends, with its own status. Started from cmd in a window,
// the console is cmd's, and the run ends at once.
TEST(Windows, InAConsoleWindowOfItsOwnTheRunWaitsForAKey)
{
    WINDOWS_ONLY();
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool to press a key in a window";
    virtual_display screen;
    if (screen.name().empty())
        GTEST_SKIP() << "no X display to be had (Xvfb)";
    const char *prefix = std::getenv("WINEPREFIX");
    const char *server = std::getenv("LUMPJACK_WINESERVER");
    if (prefix == nullptr || server == nullptr)
        GTEST_SKIP() << "run by the Windows leg, which names Wine's prefix and server";
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    // A Wine of its own, a copy of the leg's prefix with a server of its
    // own: the leg's desktop was made without a display, and windows can
    // be shown only on a desktop made with one.
    const std::string own_prefix = dir.at("prefix");
    ASSERT_EQ(std::system(("cp -a '" + std::string(prefix) + "' '" + own_prefix + "'").c_str()), 0);
    struct server_stop {
        std::string command;
        ~server_stop() { std::system(command.c_str()); }
    } stop{"WINEPREFIX='" + own_prefix + "' '" + server + "' -k 2>/dev/null"};
    const struct {
        const char *what;
        std::string started;  // what start runs, in a window of its own
        std::string title;    // of that window
        bool waits;
        int status;
    } cases[] = {
        {"a listing", "'" + windows_path(program()) + "' E.WAD -l", "lumpjack.exe", true, 0},
        {"an error", "'" + windows_path(program()) + "' none.wad -l", "lumpjack.exe", true, 255},
        {"from cmd in its window", "cmd /c '" + windows_path(program()) + "' E.WAD -l", "cmd", false, 0},
    };
    for (const auto &c : cases) {
        std::string command = "exec";
        for (const std::string &word : launcher())
            command += " '" + word + "'";
        command += " start /wait " + c.started;
        run_options options{dir.path()};
        options.env = {"DISPLAY=" + screen.name(), "WINEPREFIX=" + own_prefix};
        options.wrapper = {"sh", "-c", command, "sh"};
        // For a run that hangs: on a loaded machine, the Wine of its own
        // takes more than a minute from its start to the run's end.
        options.timeout_ms = 300000;
        std::atomic<bool> ended{false};
        result r;
        std::thread started([&] {
            r = run({}, options);
            ended = true;
        });
        const std::string window = c.waits ? screen.window(c.title) : "";
        if (c.waits) {
            EXPECT_FALSE(window.empty()) << c.what << ": no window";
            // Long enough for the run to end, had it not waited.
            for (int i = 0; i < 30 && !ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(ended) << c.what << ": the window closed without waiting for a key";
            screen.press(window, "x");
        }
        started.join();
        EXPECT_EQ(r.status, c.status) << c.what << (r.timed_out ? ": still waiting" : "");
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
        EXPECT_EQ(t.wait_exit(), 255) << what;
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
        // The same file by its full path in the system's "\\.\" form, which
        // is taken as it is.
        result listed_whole = run({"\\\\.\\" + windows_path(dir.at(input)), "-l"}, {dir.path()});
        result extracted = run({"short.wad", "-e"}, {dir.path(), raw + "\ndata\n"});
        result created = run({"short.raw", "-n"}, {dir.path(), pwad + "\ndata\n"});
        if (fits) {
            EXPECT_EQ(listed.out, listing_head(upper(input), "PWAD", 1) + entry_line("DATA", 7, 12)) << length;
            EXPECT_EQ(listed.status, 0) << length;
            EXPECT_EQ(listed_whole.out, listing_head(upper("\\\\.\\" + windows_path(dir.at(input))), "PWAD", 1) +
                                            entry_line("DATA", 7, 12))
                << length;
            EXPECT_EQ(listed_whole.status, 0) << length;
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

// A terminal run's wrapper that runs `line` in Wine's cmd, with the
// terminal as its console.
std::vector<std::string> in_cmd(const std::string &line)
{
    std::string wine;
    for (const std::string &word : launcher())
        wine += word + " ";
    return {"/bin/sh", "-c", "exec " + wine + "cmd /c '" + line + "'", "sh"};
}

// The line for cmd that puts the console input `events` in (the helper,
// tests/windows_helper.cpp), then runs the program with `args`.
std::string after_events(const std::string &events, const std::string &args)
{
    const std::string folder = program().substr(0, program().rfind('/'));
    return windows_path(folder + "/windows_helper.exe") + " events " + events + " && " + windows_path(program()) + " " +
           args;
}

// Runs `command` in Wine's cmd, with a console (the terminal), after chcp
// has set the console's code page to `page`; its exit status, and what the
// console showed in `screen`.
int run_in_cmd(const scratch &dir, const std::string &page, const std::string &command, std::string *screen = nullptr)
{
    terminal_options options;
    options.cwd = dir.path();
    options.wrapper = in_cmd("chcp " + page + " >NUL & " + command);
    terminal_run t({}, options);
    int status = t.wait_exit();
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

// Under code page 65001 an answer that is no UTF-8 is taken as the bytes
// it is, not as an empty name: no file can have such a name, and the
// system's own reason says why.
TEST(Windows, AnAnswerThatIsNoUtf8UnderCodePage65001KeepsItsBytes)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}}));
    dir.write("answers.txt", "\xffx.raw\nmapinfo\n");
    EXPECT_EQ(run_in_cmd(dir, "65001", windows_path(program()) + " E.WAD -e <answers.txt >out.txt 2>err.txt"), 255);
    EXPECT_EQ(as_read(dir.read("out.txt")), EXTRACT_QUESTIONS + searching("E.WAD", "MAPINFO") + FOUND +
                                                 cannot_create("\xffx.raw"));
    // Wine's words for ERROR_INVALID_NAME.
    EXPECT_EQ(as_read(dir.read("err.txt")), "lumpjack: \xffx.raw: Invalid name\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "answers.txt", "err.txt", "out.txt"}));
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
    const std::string TAB = "\t", SHIFT_TAB = "\x1b[Z", BACKSPACE = "\x7f", LEFT = "\x1b[D";
    auto repeated = [](const std::string &keys, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += keys;
        return all;
    };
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
        {"the word changed: its first choice again", "out.raw", "ma" + TAB + repeated(BACKSPACE, 5) + "m" + TAB,
         "out.raw", "map01", "out.raw", ""},
        // The cursor moved back to the start, "m" typed there: the choice
        // takes the place of what followed it too.
        {"a choice in place of the text after the cursor", "x.raw" + repeated(LEFT, 5) + "m" + TAB + "two.raw",
         "th" + TAB, "maps\\two.raw", "things", "maps/two.raw", "things"},
        {"no choice: Tab leaves the line", "zz" + TAB + ".raw", "mapinfo" + TAB + TAB, "zz.raw", "mapinfo", "zz.raw",
         "map MAP01"},
        // What stood on the screen beyond the shorter line drawn in its
        // place is blanked.
        {"a shorter line in place of a longer one", "x.raw.raw.raw" + repeated(LEFT, 13) + "m" + TAB +
         "one.raw", "th" + TAB, "maps\\one.raw", "things", "maps/one.raw", "things"},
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
        EXPECT_NE(t.output().find(RAW_QUESTION + c.raw_line + "\n"), std::string::npos) << c.what << "\n"
                                                                                         << t.output();
        EXPECT_NE(t.output().find(created(c.raw_line)), std::string::npos) << c.what << "\n"
                                                                                           << t.output();
    }
}

// A folder's name takes its separator no part in the order, as cmd has it:
// the folder Maps comes before Maps.txt.
TEST(Windows, TabOrdersAFolderBeforeTheNamesItBegins)
{
    WINDOWS_ONLY();
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", {{"THINGS", "things"}}));
    ASSERT_EQ(mkdir(dir.at("Maps").c_str(), 0755), 0);
    dir.write("Maps.txt", "old");
    terminal_run t({"GAME.WAD", "-e"}, dir.path());
    ASSERT_TRUE(t.wait_for(RAW_QUESTION));
    ASSERT_TRUE(t.wait_for_key_mode());
    t.type("maps\t");
    ASSERT_TRUE(t.wait_for(RAW_QUESTION + "Maps\\")) << t.output();
    t.type("\t");
    ASSERT_TRUE(t.wait_for(RAW_QUESTION + "Maps.txt")) << t.output();
    t.type("\r");
    ASSERT_TRUE(t.wait_for(LUMP_QUESTION));
    ASSERT_TRUE(t.wait_for_key_mode());
    t.type("things\r");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    EXPECT_EQ(dir.read("Maps.txt"), "things");
}

// Where a question completes nothing (-n's lump name), Tab does nothing,
// and no key puts a control byte into an answer.
TEST(Windows, TabAndControlKeysPutNothingIntoAnAnswer)
{
    WINDOWS_ONLY();
    const struct {
        const char *what;
        std::string keys;
        std::string lump = "AB";
    } cases[] = {
        {"two Tabs", "ab\t\t"},
        {"a Tab between", "a\tb"},
        {"Ctrl-G", "a\x07" "b"},
        {"Ctrl-K and Ctrl-]", "a\x0b" "b\x1d"},
        // The first and the last printable characters are no control key's.
        {"a blank", "a b", "A B"},
        {"a tilde", "a~b", "A~B"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("mapinfo.txt", "map MAP01");
        terminal_run t({"mapinfo.txt", "-n"}, dir.path());
        ASSERT_TRUE(t.wait_for(PWAD_QUESTION)) << c.what;
        ASSERT_TRUE(t.wait_for_key_mode()) << c.what;
        t.type("new.wad\r");
        ASSERT_TRUE(t.wait_for(NEW_LUMP_QUESTION)) << c.what;
        ASSERT_TRUE(t.wait_for_key_mode()) << c.what;
        t.type(c.keys + "\r");
        EXPECT_EQ(t.wait_exit(), 0) << c.what << "\n" << t.output();
        EXPECT_EQ(dir.read("new.wad"), header("PWAD", 1, 21) + "map MAP01" + entry(12, 9, c.lump)) << c.what;
        EXPECT_NE(t.output().find(on_screen(inserting("MAPINFO.TXT", c.lump, "new.wad"))), std::string::npos)
            << c.what << "\n" << t.output();
    }
}

// The longest name is the system's: the whole path as the program opens
// it, "\\?\" prefix included, in 32767 UTF-16 units. One unit more is
// refused before anything is created, whatever Wine would make of it (it
// wraps a longer path's length, and would open another file).
TEST(Windows, ANameIsJudgedByThePathAsItIsOpened)
{
    WINDOWS_ONLY();
    scratch dir;
    const std::string bytes = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    dir.write("E.WAD", bytes);
    dir.write("victim.wad", "victim");
    // The full path of a name in the folder: the folder's, a "\", the name.
    const std::size_t room = 32767 - 4 - windows_path(dir.path()).size() - 1;
    const struct {
        const char *what;
        std::string name;
        bool too_long;
    } cases[] = {
        {"a path of 32767 units", std::string(room, 'c'), false},
        {"a path of 32767 units, each two bytes of UTF-8", std::string(2 * room, '\xc3'), false},
        {"one unit more", std::string(room + 1, 'c'), true},
        {"behind another file's name, beyond the limit", "victim.wad\\" + std::string(32767, 'c'), true},
        {"forty thousand letters", std::string(40000, 'c'), true},
    };
    for (auto c : cases) {
        if (c.name[0] == '\xc3') {
            for (std::size_t i = 1; i < c.name.size(); i += 2)
                c.name[i] = '\xa9';  // "é"
        }
        result extracted = run({"E.WAD", "-e"}, {dir.path(), c.name + "\nmapinfo\n"});
        result created = run({"E.WAD", "-n"}, {dir.path(), c.name + "\nmapinfo\n"});
        if (c.too_long) {
            EXPECT_EQ(extracted.out, EXTRACT_FIRST_QUESTION + ANSWER_TOO_LONG) << c.what;
            EXPECT_EQ(created.out, CREATE_FIRST_QUESTION + ANSWER_TOO_LONG) << c.what;
        } else {
            // Wine's files are Linux's, whose paths are shorter: the name
            // is tried, and cannot be made.
            const std::string tried = FOUND + cannot_create("").substr(0, cannot_create("").find(':') + 1);
            EXPECT_EQ(extracted.out.compare(0, EXTRACT_QUESTIONS.size(), EXTRACT_QUESTIONS), 0) << c.what;
            EXPECT_NE(extracted.out.find(tried), std::string::npos) << c.what;
            EXPECT_NE(created.out.find(CREATE_FIRST_QUESTION + tried.substr(FOUND.size())), std::string::npos)
                << c.what;
        }
        EXPECT_EQ(extracted.status, 255) << c.what;
        EXPECT_EQ(created.status, 255) << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "victim.wad"})) << c.what;
        EXPECT_EQ(dir.read("victim.wad"), "victim") << c.what;
    }
}

// The helper beside the program under test (tests/windows_helper.cpp),
// another Windows program: started at once, in `cwd`, and ready once it
// says so; its standard input stays open until finish().
class helper_run : no_copies {
public:
    helper_run(const std::vector<std::string> &args, const std::string &cwd)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            std::vector<std::string> words = launcher();
            words.push_back(program().substr(0, program().rfind('/') + 1) + "windows_helper.exe");
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char *> argv;
            for (std::string &word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        std::string said;
        pollfd wait{out[0], POLLIN, 0};
        for (char c; said.size() < 5 && poll(&wait, 1, 20000) == 1 && read(out[0], &c, 1) == 1;)
            said += c;
        close(out[0]);
        ready_ = said == "ready";
    }
    ~helper_run() { finish(); }
    bool ready() const { return ready_; }
    // Ends its input and waits for it to end; its exit status.
    int finish()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        if (pid_ > 0) {
            int raw = 0;
            waitpid(pid_, &raw, 0);
            pid_ = -1;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = -1;
    bool ready_ = false;
};

// A pipe named as the input is read on from its start, as on POSIX: a
// directory right behind the header is read, one behind the lumps cannot
// be reached. Its entries then show blank, with the warning; the search
// of -e ends with the read error and the system's reason.
TEST(Windows, APipeNamedAsTheInputIsReadOnFromItsStart)
{
    WINDOWS_ONLY();
    const std::string behind = wad("PWAD", numbered_lumps(2));
    const std::string following = header("PWAD", 2, 12) + entry(44, 3, "ONE") + entry(47, 2, "TWO") + "abcde";
    const std::string name = "\\\\.\\pipe\\lumpjack-test-" + std::to_string(getpid());
    const std::string shown = upper(name);
    const struct {
        const char *what;
        std::string bytes, option, answers, out;
        bool warned, reason, raw;
    } cases[] = {
        {"a listing, the directory behind the lumps", behind, "-l", "",
         listing_head(shown, "PWAD", 2) + entry_line("", 0, 0) + entry_line("", 0, 0), true, false, false},
        {"a listing, the directory after the header", following, "-l", "",
         listing_head(shown, "PWAD", 2) + entry_line("ONE", 3, 44) + entry_line("TWO", 2, 47), false, false, false},
        {"the lump right behind the directory", following, "-e", "out.raw\none\n",
         EXTRACT_QUESTIONS + searching(shown, "ONE") + FOUND + extracted("out.raw"), false, false, true},
        {"a lump further on", following, "-e", "out.raw\ntwo\n",
         EXTRACT_QUESTIONS + searching(shown, "TWO") + FOUND + reading_error(shown), false, true, true},
        {"a search of the directory behind the lumps", behind, "-e", "out.raw\nl1\n",
         EXTRACT_QUESTIONS + searching(shown, "L1") + reading_error(shown), false, true, false},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("bytes", c.bytes);
        helper_run writer({"pipe", name.substr(name.rfind('\\') + 1), "bytes"}, dir.path());
        ASSERT_TRUE(writer.ready()) << c.what;
        result r = run({name, c.option}, {dir.path(), c.answers});
        EXPECT_EQ(writer.finish(), 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.option == "-l" || c.out.find("Done.") != std::string::npos ? 0 : 255) << c.what;
        if (c.warned) {
            EXPECT_EQ(r.err, unread_warning(shown, 2, 2)) << c.what;
        } else if (c.reason) {
            EXPECT_TRUE(is_reason_line(r.err, name, 0)) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.what;
        }
        EXPECT_EQ(dir.exists("out.raw"), c.raw) << c.what;
    }
}

// Held open by another program that lets others only read it, the input
// is still opened, and still known by another of its names as the file
// to create: the run refuses it, and does not fail on the sharing.
TEST(Windows, TheInputHeldOpenByAnotherProgramIsRefusedAsTheFileToCreate)
{
    WINDOWS_ONLY();
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
    dir.write("GAME.WAD", bytes);
    helper_run holder({"hold", "GAME.WAD"}, dir.path());
    ASSERT_TRUE(holder.ready());
    for (const std::string option : {"-e", "-n"}) {
        result r = run({"GAME.WAD", option}, {dir.path(), ".\\game.wad\ndata\n"});
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), CANNOT_OVERWRITE.size())), CANNOT_OVERWRITE)
            << option << "\n" << r.out;
        EXPECT_EQ(r.err, "") << option;
        EXPECT_EQ(r.status, 255) << option;
    }
    EXPECT_EQ(holder.finish(), 0);
    EXPECT_EQ(dir.read("GAME.WAD"), bytes);
}

// At the page prompt only a key answers: the mouse's wheel, or a key event
// with neither a key's code nor a character, is passed over. The events
// wait in the console before the program starts, as keys typed ahead do.
TEST(Windows, OnlyAKeyAnswersThePagePrompt)
{
    WINDOWS_ONLY();
    const struct {
        const char *what;
        std::string events;
    } cases[] = {
        {"the wheel, then q", "wheel q"},
        {"a key event without a key, then q", "no-character q"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("T.WAD", wad("PWAD", numbered_lumps(44)));
        terminal_options options;
        options.cwd = dir.path();
        options.wrapper = in_cmd(after_events(c.events, "T.WAD -l"));
        terminal_run t({}, options);
        EXPECT_EQ(t.wait_exit(), 255) << c.what << "\n" << t.output();
        const std::string screen = t.output();
        EXPECT_NE(screen.find(on_screen(entry_line("L20", 20, 202))), std::string::npos) << c.what << "\n" << screen;
        EXPECT_EQ(screen.find("L21"), std::string::npos) << c.what << ": the first prompt was answered\n" << screen;
    }
}

// Where a file cannot be opened or read, the system's reason follows on
// standard error: a folder that is not there, and a device as the raw file
// of -n, whose length nothing can tell.
TEST(Windows, TheSystemsReasonFollowsAFailure)
{
    WINDOWS_ONLY();
    scratch dir;
    result r = run({"nowhere\\x.wad", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, unable_to_open_wad("NOWHERE\\X.WAD"));
    EXPECT_TRUE(is_reason_line(r.err, "nowhere\\x.wad", 0)) << r.err;
    EXPECT_EQ(r.status, 255);
    r = run({"NUL", "-n"}, {dir.path(), "new.wad\nlump\n"});
    EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + reading_error("NUL"));
    EXPECT_TRUE(is_reason_line(r.err, "NUL", 0)) << r.err;
    EXPECT_EQ(r.status, 255);
}

// Ctrl-Z, as the console reads it, is the end of what is typed, as it is
// in a file: at the first question, the end of input; behind an answer,
// that answer, and the end of input at the next question.
TEST(Windows, CtrlZEndsTheTypedInput)
{
    WINDOWS_ONLY();
    const struct {
        const char *what;
        std::string events;
        bool second_question;
    } cases[] = {
        {"at the first question", "ctrl-z enter", false},
        {"behind an answer", "o u t ctrl-z enter", true},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("GAME.WAD", wad("PWAD", {{"THINGS", "things"}}));
        terminal_options options;
        options.cwd = dir.path();
        options.wrapper = in_cmd(after_events(c.events, "GAME.WAD -e"));
        terminal_run t({}, options);
        EXPECT_EQ(t.wait_exit(), 255) << c.what << "\n" << t.output();
        const std::string screen = t.output();
        EXPECT_NE(screen.find(on_screen(END_OF_INPUT)), std::string::npos) << c.what << "\n" << screen;
        // The screen keeps no blank at a line's end.
        const std::string asked = LUMP_QUESTION.substr(0, LUMP_QUESTION.size() - 1);
        EXPECT_EQ(screen.find(asked) != std::string::npos, c.second_question) << c.what << "\n" << screen;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"GAME.WAD"})) << c.what;
    }
}

}  // namespace
