// Option -l with a controlling terminal: the page key and the terminal's mode.
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "support.h"

using namespace test;

namespace {

struct listing_fixture {
    scratch dir;
    std::vector<lump> lumps;

    explicit listing_fixture(int count) : lumps(numbered_lumps(count)) { dir.write("T.WAD", wad("PWAD", lumps)); }

    // The listing's text up to and including entry `last` (counting from 1),
    // with the prompts in their places.
    std::string up_to(int last) const
    {
        std::string out = listing_head("T.WAD", "PWAD", static_cast<long long>(lumps.size()));
        long long offset = 12;
        for (int i = 0; i < last; ++i) {
            if (prompt_before(static_cast<std::uint64_t>(i)))
                out += PAGE_PROMPT;
            out += entry_line(lumps[static_cast<std::size_t>(i)].name, i + 1, offset);
            offset += i + 1;
        }
        return out;
    }
};

bool in_key_mode(const termios &mode)
{
    return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

bool in_line_mode(const termios &mode)
{
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

// The prompt is written just before the terminal is switched, so a test
// types only once the switch has been made; a key typed earlier would be
// echoed, as on any terminal.
bool wait_for_key_mode(terminal_run &t)
{
    return t.wait_for_key_mode() && in_key_mode(t.mode());
}

TEST(PageKey, QuitKeysEndTheRunRightAfterThePrompt)
{
    for (const std::string key : {"q", "Q"}) {
        listing_fixture f(21);
        terminal_run t({"T.WAD", "-l"}, f.dir.path());
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
        ASSERT_TRUE(wait_for_key_mode(t));
        t.type(key);
        EXPECT_EQ(t.wait_exit(), 255) << key;
        EXPECT_EQ(t.output(), on_screen(f.up_to(20) + PAGE_PROMPT + "\n"))
            << "the key is not echoed, entry 21 never shown, and the shell's prompt gets a line of its own";
        EXPECT_TRUE(in_line_mode(t.mode()));
    }
}

TEST(PageKey, AnyOtherKeyCountsOnceHoweverManyBytesItSends)
{
    const struct {
        const char *what;
        std::string key;
    } cases[] = {
        {"Enter", "\r"},
        {"Escape alone", "\x1b"},
        {"cursor up", "\x1b[A"},
        {"F5", "\x1b[15~"},
        {"F1 in application mode", "\x1bOP"},
        {"Home", "\x1b[H"},
        {"Delete", "\x1b[3~"},
        {"Alt-q", "\x1bq"},
        {"a two-byte character", "\xc3\xa9"},
        {"a space", " "},
    };
    for (const auto &c : cases) {
        listing_fixture f(44);
        terminal_run t({"T.WAD", "-l"}, f.dir.path());
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT)) << c.what;
        ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
        t.type(c.key);
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT, 2)) << c.what;
        EXPECT_TRUE(t.still_running_after(200)) << c.what << ": a leftover byte answered the second prompt";
        ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
        t.type("q");
        EXPECT_EQ(t.wait_exit(), 255) << c.what;
        EXPECT_EQ(t.output(), on_screen(f.up_to(43) + PAGE_PROMPT + "\n")) << c.what;
        EXPECT_TRUE(in_line_mode(t.mode())) << c.what;
    }
}

TEST(PageKey, KeyTypedBeforeThePromptAnswersIt)
{
    listing_fixture f(21);
    terminal_run t({"T.WAD", "-l"}, f.dir.path());
    t.type("x");
    EXPECT_EQ(t.wait_exit(), 0);
    std::string out = t.output();
    EXPECT_NE(out.find(on_screen(entry_line("L21", 21, 12 + 210))), std::string::npos);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

TEST(PageKey, ComesFromTheTerminalEvenWhenStandardInputIsRedirected)
{
    if (windows_build())
        GTEST_SKIP() << "Wine's console delivers no key when standard input is not the terminal";
    listing_fixture f(30);
    f.dir.write("answers", "q\nq\n");
    terminal_run t({"T.WAD", "-l"}, f.dir.path(), "", f.dir.at("answers"));
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t)) << "the key is not read from the terminal";
    EXPECT_TRUE(t.still_running_after(300)) << "standard input answered the prompt";
    t.type(" ");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output(), on_screen(f.up_to(30) + "\n"));
}

// Nobody sees a prompt that goes to a file or a pipe, so nobody is waited
// for: the listing runs to its end with the prompts in their places, and
// the terminal's keys are left alone (for a pager reading them, say).
TEST(PageKey, RedirectedOutputIsNeverWaitedFor)
{
    for (bool to_pipe : {false, true}) {
        listing_fixture f(50);
        terminal_options options;
        options.cwd = f.dir.path();
        if (to_pipe)
            options.stdout_pipe = true;
        else
            options.stdout_path = f.dir.at("out.txt");
        terminal_run t({"T.WAD", "-l"}, options);
        EXPECT_EQ(t.wait_exit(3000), 0) << (to_pipe ? "a pipe" : "a file") << ": the listing waited";
        EXPECT_EQ(as_read(to_pipe ? t.piped() : f.dir.read("out.txt")), f.up_to(50)) << (to_pipe ? "a pipe" : "a file");
        EXPECT_EQ(t.output(), on_screen(""));
        EXPECT_TRUE(in_line_mode(t.mode()));
    }
}

// The shell's prompt after a run starts on a line of its own.
TEST(PageKey, OutputOnATerminalEndsWithALineBreak)
{
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    dir.write("found", "out.raw\ndata\n");
    dir.write("missing", "out.raw\nnone\n");
    const std::string asked = BANNER + "\nExtracting raw data from a directory entry..." +
                              "\nEnter the name of the raw file to create: " +
                              "Enter the name of the directory entry to extract: ";
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string answers, shown;
    } cases[] = {
        {"a listing", {"E.WAD", "-l"}, "", listing_head("E.WAD", "PWAD", 1) + entry_line("DATA", 5, 12) + "\n"},
        {"an extraction", {"E.WAD", "-e"}, "found",
         asked + "\nSearching E.WAD for DATA...Found! Extracting...Done.\nout.raw created and written.\n"},
        {"an error", {"E.WAD", "-e"}, "missing",
         asked + "\nSearching E.WAD for NONE...Directory entry: NONE was not found! Exiting.\n"},
        {"a bad option", {"E.WAD", "-x"}, "", "Error - Option must be either -l, -n or -e. Exiting.\n"},
    };
    for (const auto &c : cases) {
        terminal_run t(c.args, dir.path(), "", c.answers.empty() ? "" : dir.at(c.answers));
        EXPECT_GE(t.wait_exit(), 0) << c.what;
        EXPECT_EQ(t.output(), on_screen(c.shown)) << c.what;
    }
}

TEST(PageKey, OnlyPrintableAsciiOfNamesReachesATerminal)
{
    scratch dir;
    dir.write("N.WAD", header("PWAD", 4, 12) + entry(0, 0, std::string("A\x1b[2J\x7f\x01Z", 8)) +
                           entry(0, 0, std::string("\xe9\x1f", 2)) + entry(0, 0, "\x9b" "31m") +
                           entry(0, 0, "\xc2\x9b" "2J~ \x80\xff"));
    terminal_run t({"N.WAD", "-l"}, dir.path());
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output(), on_screen(listing_head("N.WAD", "PWAD", 4) + entry_line("A?[2J??Z", 0, 0) +
                                    entry_line("??", 0, 0) + entry_line("?31m", 0, 0) + entry_line("??2J~ ??", 0, 0) +
                                    "\n"));
}

TEST(PageKey, SignalsAtThePromptRestoreTheTerminal)
{
    POSIX_ONLY("signals; Ctrl-C on the Windows console has a test of its own");
    const struct {
        const char *what;
        int signal_number;  // sent from outside; 0: typed on the terminal
        std::string typed;
        int expected;
    } cases[] = {
        {"Ctrl-C", 0, "\x03", SIGINT},
        {"Ctrl-\\", 0, "\x1c", SIGQUIT},
        {"SIGTERM", SIGTERM, "", SIGTERM},
        {"SIGHUP", SIGHUP, "", SIGHUP},
        {"SIGALRM", SIGALRM, "", SIGALRM},
        {"SIGUSR1", SIGUSR1, "", SIGUSR1},
        {"SIGUSR2", SIGUSR2, "", SIGUSR2},
        {"SIGXCPU", SIGXCPU, "", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ, "", SIGXFSZ},
        {"SIGVTALRM", SIGVTALRM, "", SIGVTALRM},
        {"SIGPROF", SIGPROF, "", SIGPROF},
    };
    for (const auto &c : cases) {
        listing_fixture f(21);
        terminal_run t({"T.WAD", "-l"}, f.dir.path());
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT)) << c.what;
        ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
        if (c.signal_number != 0)
            t.send_signal(c.signal_number);
        else
            t.type(c.typed);
        EXPECT_EQ(t.wait_exit(), -1) << c.what;
        EXPECT_EQ(t.signal(), c.expected) << c.what;
        EXPECT_TRUE(in_line_mode(t.mode())) << c.what;
        EXPECT_EQ(t.output().substr(0, f.up_to(20).size() + PAGE_PROMPT.size()), f.up_to(20) + PAGE_PROMPT) << c.what;
        EXPECT_EQ(t.output().find('\n', f.up_to(20).size() + PAGE_PROMPT.size()), std::string::npos)
            << c.what << ": a run ended by a signal is left as it is";
    }
}

// Started with SIGHUP ignored, as nohup starts it, the prompt is not ended by one.
TEST(PageKey, AnIgnoredSignalStaysIgnored)
{
    POSIX_ONLY("signals ignored at start (nohup)");
    listing_fixture f(21);
    terminal_options options;
    options.cwd = f.dir.path();
    options.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
    terminal_run t({"T.WAD", "-l"}, options);
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.send_signal(SIGHUP);
    EXPECT_TRUE(t.still_running_after(200));
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_TRUE(in_line_mode(t.mode()));
}


TEST(PageKey, CtrlZSuspendsWithTheTerminalRestoredAndResumesInKeyMode)
{
    POSIX_ONLY("job control");
    listing_fixture f(21);
    terminal_run t(terminal_run::as_job{}, {"T.WAD", "-l"}, f.dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.type("\x1a");
    ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED));
    EXPECT_TRUE(in_line_mode(t.mode())) << "stopped with the terminal in key mode";
    t.type("\n");
    ASSERT_TRUE(wait_for_key_mode(t)) << "the prompt does not wait in key mode again";
    EXPECT_TRUE(t.still_running_after(200));
    t.type("z");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.output().find(on_screen(entry_line("L21", 21, 12 + 210))), std::string::npos);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

}  // namespace
