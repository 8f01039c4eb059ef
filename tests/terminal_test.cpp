// The program on a terminal: the page key, the terminal's mode, and what
// reaches the screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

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

    // The listing run in the fixture's folder with its standard output on
    // another terminal, `screen`: the keys are typed on the first.
    terminal_options shown_on(const output_terminal &screen) const
    {
        terminal_options options;
        options.cwd = dir.path();
        options.stdout_path = screen.path();
        return options;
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
bool wait_for_key_mode(terminal_run &t, int timeout_ms = step_timeout_ms())
{
    return t.wait_for_key_mode(timeout_ms) && in_key_mode(t.mode());
}

// Whether the terminal keeps line mode all through the next `ms` milliseconds.
bool stays_in_line_mode(terminal_run &t, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!in_line_mode(t.mode()))
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return in_line_mode(t.mode());
}

// Sends SIGCONT to the run, as fast as a thread can, until it is destroyed.
// It must go before the run is waited for: a process that has been reaped
// gives its number away.
class continue_flood {
public:
    explicit continue_flood(terminal_run &t)
        : thread_([this, &t] {
              while (!stop_)
                  t.send_signal(SIGCONT);
          })
    {
    }
    ~continue_flood()
    {
        stop_ = true;
        thread_.join();
    }
    continue_flood(const continue_flood &) = delete;
    continue_flood &operator=(const continue_flood &) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// In front of the program: started with SIGHUP ignored, as nohup starts it.
std::vector<std::string> as_nohup_starts_it()
{
    return {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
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
        bool posix_only = false;  // bytes that only a terminal delivers as they are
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
        {"a three-byte character", "\xe2\x82\xac"},
        {"a four-byte character", "\xf0\x9f\x98\x80"},
        {"a space", " "},
        {"Alt-[ and 1, the start of a sequence that never ends", "\x1b[1", true},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;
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

// Typed together, each key takes its own bytes and no more: the "q" behind
// them answers the prompt after theirs.
TEST(PageKey, KeysTypedTogetherAnswerOnePromptEach)
{
    const struct {
        const char *what;
        std::string keys;
        bool posix_only;        // bytes that only a terminal delivers as they are
        int keys_before_q = 1;  // the prompts answered before the q's
    } cases[] = {
        {"cursor up", "\x1b[Aq", false},
        {"F1 in application mode", "\x1bOPq", false},
        {"Alt-q", "\x1bqq", false},
        {"a two-byte character", "\xc3\xa9q", false},
        {"a three-byte character", "\xe2\x82\xacq", false},
        {"a four-byte character", "\xf0\x9f\x98\x80q", false},
        // The first and the last lead byte of each length in use.
        {"the two-byte character U+00A9", "\xc2\xa9q", false},
        {"the two-byte character U+07FF", "\xdf\xbfq", false},
        {"the three-byte character U+0905", "\xe0\xa4\x85q", false},
        {"the three-byte character U+FFFD", "\xef\xbf\xbdq", false},
        {"the four-byte character U+10FFFF", "\xf4\x8f\xbf\xbfq", true},
        {"Ctrl-Right, a sequence with parameters", "\x1b[1;5Cq", false},
        {"Delete, a sequence that ends in ~", "\x1b[3~q", false},
        {"a lead byte of UTF-8 followed by no continuation byte", "\xc3q", true},
        // rxvt ends the sequences of Ctrl-Shift with Home, End and the like in "@".
        {"Ctrl-Shift-Home as rxvt sends it", "\x1b[7@q", true},
        // A byte that no sequence holds, typed right after Alt-[, is a key of its own.
        {"Alt-[ and Ctrl-_, the highest control byte", "\x1b[\x1fq", true, 2},
        {"Alt-[ and Ctrl-Space, which sends a zero byte", std::string("\x1b[\0q", 4), true, 2},
        {"Alt-[ and Backspace", "\x1b[\x7fq", true, 2},
        // A sequence's parameters may hold "?", as a terminal's reports do,
        // and its intermediates a blank: neither ends it.
        {"a report with a private parameter", "\x1b[?1;2cq", true},
        {"a sequence with a blank as its intermediate", "\x1b[ @q", true},
        // An SS3 sequence ends in a byte from "@" on: in none before it,
        // so Alt-O and "?" are two keys.
        {"SS3 with the lowest final byte", "\x1bO@q", true},
        {"SS3 with the highest final byte", "\x1bO~q", true},
        {"Alt-O and ?", "\x1bO?q", true, 2},
        {"Alt-O and Backspace", "\x1bO\x7fq", true, 2},
        // Each character takes the bytes its lead byte and RFC 3629 allow,
        // and no more: a byte beyond them, or one they do not allow, is a
        // key of its own.
        {"U+07FF and a continuation byte more", "\xdf\xbf\xbfq", true, 2},
        {"U+10FFFF and a continuation byte more", "\xf4\x8f\xbf\xbf\xbfq", true, 2},
        {"C1 and a continuation byte, an overlong form", "\xc1\xbfq", true, 2},
        {"E0 and 9F, an overlong form", "\xe0\x9fq", true, 2},
        {"ED and A0, a surrogate", "\xed\xa0q", true, 2},
        {"F4 and 90, beyond U+10FFFF", "\xf4\x90q", true, 2},
        {"F5, which begins no character", "\xf5\x80q", true, 2},
        // On a Latin-1 terminal "\xf8" is a letter, and no lead byte of UTF-8.
        {"\u00f8 and \u00a1 on a Latin-1 terminal", "\xf8\xa1q", true, 2},
        {"\u00bf twice on a Latin-1 terminal", "\xbf\xbfq", true, 2},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;
        listing_fixture f(21 + 23 * c.keys_before_q);
        terminal_run t({"T.WAD", "-l"}, f.dir.path());
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT)) << c.what;
        ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
        t.type(c.keys);
        EXPECT_EQ(t.wait_exit(), 255) << c.what << ": the q was taken as part of a key, or a byte was left over";
        EXPECT_EQ(t.output(), on_screen(f.up_to(20 + 23 * c.keys_before_q) + PAGE_PROMPT + "\n")) << c.what;
        EXPECT_TRUE(in_line_mode(t.mode())) << c.what;
    }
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
        EXPECT_EQ(t.wait_exit(), 0) << (to_pipe ? "a pipe" : "a file") << ": the listing waited";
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
    const std::string asked = EXTRACT_QUESTIONS;
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string answers, shown;
    } cases[] = {
        {"a listing", {"E.WAD", "-l"}, "", listing_head("E.WAD", "PWAD", 1) + entry_line("DATA", 5, 12) + "\n"},
        {"an extraction", {"E.WAD", "-e"}, "found",
         asked + searching("E.WAD", "DATA") + FOUND + test::extracted("out.raw") + "\n"},
        {"an error", {"E.WAD", "-e"}, "missing",
         asked + searching("E.WAD", "NONE") + not_found("NONE") + "\n"},
        {"a bad option", {"E.WAD", "-x"}, "", OPTION_LETTER + "\n"},
        {"the usage screen, which ends with one of its own", {}, "", USAGE},
    };
    for (const auto &c : cases) {
        terminal_run t(c.args, dir.path(), "", c.answers.empty() ? "" : dir.at(c.answers));
        EXPECT_GE(t.wait_exit(), 0) << c.what;
        EXPECT_EQ(t.output(), on_screen(c.shown)) << c.what;
    }
}

// A name the program shows reaches a terminal as printable ASCII only,
// whether it comes from a WAD, the command line or an answer; the same run
// with standard output in a file shows it as it is, although the program
// still has a terminal. The name in use is never changed.
TEST(Terminal, OnlyPrintableAsciiOfNamesReachesIt)
{
    const std::string escaped_wad("x\x1b[2J\x1b]0;HIJACK\x07.wad");
    const std::string raw_name("r\x1b[31m\x9b\x7f.raw");
    const std::string pwad_name("p\x1b]0;X\x07.wad");
    scratch dir;
    dir.write("N.WAD", header("PWAD", 4, 12) + entry(0, 0, std::string("A\x1b[2J\x7f\x01Z", 8)) +
                           entry(0, 0, std::string("\xe9\x1f", 2)) + entry(0, 0, "\x9b" "31m") +
                           entry(0, 0, "\xc2\x9b" "2J~ \x80\xff"));
    dir.write(escaped_wad, wad("PWAD", {{"DATA", "bytes"}}));
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    dir.write("blade.raw", "blade");
    dir.write("extract answers", raw_name + "\ndata\n");
    dir.write("create answers", pwad_name + "\ns\x07w\n");
    auto extracted = [](const std::string &raw) {
        return EXTRACT_QUESTIONS + searching("E.WAD", "DATA") + FOUND + test::extracted(raw);
    };
    auto created = [](const std::string &lump, const std::string &pwad) {
        return CREATE_QUESTIONS + inserting("BLADE.RAW", lump, pwad) + test::created(pwad);
    };
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string answers;  // a file in the folder, for standard input
        std::string on_terminal, redirected;
        std::string creates;
        bool posix_only;  // Windows file names hold no control characters
    } cases[] = {
        {"lump names", {"N.WAD", "-l"}, "",
         listing_head("N.WAD", "PWAD", 4) + entry_line("A?[2J??Z", 0, 0) + entry_line("??", 0, 0) +
             entry_line("?31m", 0, 0) + entry_line("??2J~ ??", 0, 0) + "\n",
         listing_head("N.WAD", "PWAD", 4) + entry_line(std::string("A\x1b[2J\x7f\x01Z", 8), 0, 0) +
             entry_line("\xe9\x1f", 0, 0) + entry_line("\x9b" "31m", 0, 0) +
             entry_line("\xc2\x9b" "2J~ \x80\xff", 0, 0),
         "", false},
        {"the input's name on the command line", {escaped_wad, "-l"}, "",
         listing_head("X?[2J?]0;HIJACK?.WAD", "PWAD", 1) + entry_line("DATA", 5, 12) + "\n",
         listing_head("X\x1b[2J\x1b]0;HIJACK\x07.WAD", "PWAD", 1) + entry_line("DATA", 5, 12), "", true},
        {"the raw file's name typed for -e", {"E.WAD", "-e"}, "extract answers", extracted("r?[31m??.raw") + "\n",
         extracted(raw_name), raw_name, true},
        {"the PWAD's and the lump's names typed for -n", {"blade.raw", "-n"}, "create answers",
         created("S?W", "p?]0;X?.wad") + "\n", created("S\x07W", pwad_name), pwad_name, true},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;
        std::string answers = c.answers.empty() ? "" : dir.at(c.answers);
        terminal_run t(c.args, dir.path(), "", answers);
        EXPECT_EQ(t.wait_exit(), 0) << c.what;
        EXPECT_EQ(t.output(), on_screen(c.on_terminal)) << c.what;
        if (!c.creates.empty()) {
            EXPECT_TRUE(dir.exists(c.creates)) << c.what << ": the file was not created by the name typed";
        }

        terminal_run redirected(c.args, dir.path(), dir.at("out.txt"), answers);
        EXPECT_EQ(redirected.wait_exit(), 0) << c.what;
        EXPECT_EQ(as_read(dir.read("out.txt")), c.redirected) << c.what;
        EXPECT_EQ(redirected.output(), on_screen("")) << c.what;
    }
}

TEST(PageKey, SignalsAtThePromptRestoreTheTerminal)
{
    POSIX_ONLY("signals; Ctrl-C on the Windows console has a test of its own");
    struct signal_case {
        std::string what;
        int signal_number;  // sent from outside; 0: typed on the terminal
        std::string typed;
        int expected;
    };
    std::vector<signal_case> cases = {{"Ctrl-C", 0, "\x03", SIGINT}, {"Ctrl-\\", 0, "\x1c", SIGQUIT}};
    // Every other signal whose default action ends the process, sent.
    std::vector<int> sent = {SIGTERM, SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                             SIGPIPE, SIGSYS,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,   SIGRTMIN,
                             (SIGRTMIN + SIGRTMAX) / 2, SIGRTMAX};
#ifdef SIGPWR
    sent.push_back(SIGPWR);
#endif
#ifdef SIGIO
    sent.push_back(SIGIO);
#endif
#ifdef SIGSTKFLT
    sent.push_back(SIGSTKFLT);
#endif
    for (int signal_number : sent)
        cases.push_back({"signal " + std::to_string(signal_number), signal_number, "", signal_number});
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
    options.wrapper = as_nohup_starts_it();
    terminal_run t({"T.WAD", "-l"}, options);
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.send_signal(SIGHUP);
    EXPECT_TRUE(t.still_running_after(200));
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_TRUE(in_line_mode(t.mode()));
}


// Twice at the same prompt: the second Ctrl-Z finds the program's handler
// back in place, as the first did.
TEST(PageKey, CtrlZSuspendsWithTheTerminalRestoredAndResumesInKeyMode)
{
    POSIX_ONLY("job control");
    listing_fixture f(21);
    terminal_run t(terminal_run::as_job{}, {"T.WAD", "-l"}, f.dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    for (int suspension = 1; suspension <= 2; ++suspension) {
        t.type("\x1a");
        ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED, suspension)) << "suspension " << suspension;
        EXPECT_TRUE(in_line_mode(t.mode())) << "suspension " << suspension << ": stopped with the terminal in key mode";
        t.type("\n");
        ASSERT_TRUE(wait_for_key_mode(t))
            << "suspension " << suspension << ": the prompt does not wait in key mode again";
        EXPECT_TRUE(t.still_running_after(200)) << "suspension " << suspension;
    }
    t.type("z");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.output().find(on_screen(entry_line("L21", 21, 12 + 210))), std::string::npos);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// Stopped by a signal that it cannot catch (SIGSTOP, as `kill -STOP` or a
// debugger stops it), the program leaves the terminal as it is; the shell
// puts its own mode back, as shells do when a job stops, so on `fg` the
// prompt has to set key mode again: a key is then neither echoed nor
// waits for Enter.
TEST(PageKey, ContinuedAfterAStopItCannotCatchThePromptWaitsInKeyModeAgain)
{
    POSIX_ONLY("job control");
    listing_fixture f(21);
    terminal_run::as_job job;
    job.shell_restores_its_mode = true;
    terminal_run t(job, {"T.WAD", "-l"}, f.dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.signal_foreground(SIGSTOP);
    ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED));
    ASSERT_TRUE(in_line_mode(t.mode())) << "the shell did not put its own mode back";
    t.type("\n");
    ASSERT_TRUE(wait_for_key_mode(t)) << "continued, the prompt does not wait in key mode";
    t.type("z");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    std::string after_prompt = f.up_to(21).substr(f.up_to(20).size() + PAGE_PROMPT.size());
    EXPECT_EQ(t.output(), on_screen(f.up_to(20) + PAGE_PROMPT + terminal_run::JOB_STOPPED + "\n" + after_prompt + "\n"))
        << "the key was echoed, or did not answer the prompt";
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// A signal that continues the program (SIGCONT, as fg and bg send it) may
// come while it waits to tell Escape from the start of a sequence: Escape
// typed alone still answers the prompt once that short wait is over.
TEST(PageKey, EscapeAloneAnswersThePromptWhenSignalsInterruptTheWaitAfterIt)
{
    POSIX_ONLY("signals");
    listing_fixture f(44);
    terminal_run t({"T.WAD", "-l"}, f.dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    {
        continue_flood flood(t);
        t.type("\x1b");
        // The signals go on for a while after the key, through the wait for
        // a byte that would follow it.
        EXPECT_TRUE(t.still_running_after(300));
    }
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT, 2)) << "Escape did not answer the prompt";
    EXPECT_TRUE(t.still_running_after(200)) << "a leftover byte answered the second prompt";
    ASSERT_TRUE(wait_for_key_mode(t));
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.output(), on_screen(f.up_to(43) + PAGE_PROMPT + "\n"));
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// A hang-up in the wait after Escape, or for the rest of a sequence,
// while signals cut that wait short: the key ends there, the read that
// finds the terminal gone is not made again, and a listing that ignores
// the hang-up runs to its end.
TEST(PageKey, AHangUpInTheWaitAfterEscapeEndsTheKey)
{
    POSIX_ONLY("signals and the hang-up of a terminal");
    const struct {
        const char *what;
        std::string keys;
    } cases[] = {
        {"Escape", "\x1b"},
        {"Alt-[ and 1, the start of a sequence", "\x1b[1"},
    };
    for (const auto &c : cases) {
        listing_fixture f(67);
        output_terminal screen;
        terminal_options options = f.shown_on(screen);
        options.wrapper = as_nohup_starts_it();
#ifdef LUMPJACK_SANITIZED
        // The leak check at the end stops the program's threads, which
        // signals still arriving would set going again.
        options.wrapper.insert(options.wrapper.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
        terminal_run t({"T.WAD", "-l"}, options);
        ASSERT_TRUE(screen.wait_for(PAGE_PROMPT)) << c.what;
        ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
        {
            continue_flood flood(t);
            t.type(c.keys);
            EXPECT_TRUE(t.still_running_after(100)) << c.what;
            t.hang_up();
        }
        EXPECT_EQ(t.wait_exit(), 0) << c.what << ": -1: still running after the hang-up";
        EXPECT_TRUE(screen.wait_for(f.up_to(67) + "\n")) << c.what;
        EXPECT_EQ(screen.text(), f.up_to(67) + "\n") << c.what;
    }
}

// Two signals that end the run, pending at the prompt together (sent while
// the program was stopped): the first delivered ends it, with the terminal
// restored, and the other never breaks into its handler.
TEST(PageKey, TwoSignalsAtOnceEndTheRunByTheFirst)
{
    POSIX_ONLY("signals");
    listing_fixture f(21);
    terminal_run t({"T.WAD", "-l"}, f.dir.path());
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.send_signal(SIGSTOP);
    ASSERT_TRUE(t.wait_for_stop());
    t.send_signal(SIGTERM);
    t.send_signal(SIGINT);
    t.send_signal(SIGCONT);
    EXPECT_EQ(t.wait_exit(), -1);
    // Linux delivers the lower-numbered of two pending signals first.
    EXPECT_EQ(t.signal(), SIGINT);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// Ctrl-Z at the prompt, then two signals that end the run sent while it is
// stopped: once it goes on, the lower-numbered of them ends it, as two
// pending signals do at the prompt, with the terminal as it was.
TEST(PageKey, TwoSignalsSentWhileCtrlZHoldsItEndTheRunByTheLowerOnce)
{
    POSIX_ONLY("job control");
    listing_fixture f(21);
    terminal_options options;
    options.cwd = f.dir.path();
    // The job's own number, for the signals: the shell above it is the run's.
    options.wrapper = {"/bin/sh", "-c", "echo $$ >job.pid; exec \"$@\"", "sh"};
    terminal_run t(terminal_run::as_job{}, {"T.WAD", "-l"}, options);
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.type("\x1a");
    ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED));
    const pid_t job = static_cast<pid_t>(std::stol(f.dir.read("job.pid")));
    kill(job, SIGTERM);
    kill(job, SIGINT);
    t.type("\n");
    EXPECT_EQ(t.wait_exit(), -1);
    EXPECT_EQ(t.signal(), SIGINT);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// Started with SIGCONT ignored, the program has no handler to set its key
// mode again when it goes on after Ctrl-Z: its handler of the stop does,
// with its own mode, whatever mode another program left on the terminal
// at the prompt. So q still quits at once, without Enter.
TEST(PageKey, WithSigcontIgnoredCtrlZAndFgPutTheKeyModeBack)
{
    POSIX_ONLY("job control");
    listing_fixture f(21);
    terminal_options options;
    options.cwd = f.dir.path();
    options.wrapper = {"/bin/sh", "-c", "trap '' CONT; exec \"$@\"", "sh"};
    terminal_run t(terminal_run::as_job{}, {"T.WAD", "-l"}, options);
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    termios changed = t.mode();
    changed.c_lflag |= ICANON | ECHO;
    t.set_mode(changed);
    t.type("\x1a");
    ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED));
    t.type("\n");
    ASSERT_TRUE(wait_for_key_mode(t)) << "the prompt goes on in another mode than its own";
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// A sequence left unfinished (Alt-[ alone) answers one prompt and leaves
// nothing behind: Escape alone answers the next, and q quits at the third.
TEST(PageKey, AnUnfinishedSequenceLeavesNothingForTheNextPrompt)
{
    POSIX_ONLY("bytes that only a terminal delivers as they are");
    listing_fixture f(67);
    terminal_run t({"T.WAD", "-l"}, f.dir.path());
    const std::string keys[] = {"\x1b[", "\x1b"};
    for (int prompt = 1; prompt <= 2; ++prompt) {
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT, prompt));
        ASSERT_TRUE(wait_for_key_mode(t));
        t.type(keys[prompt - 1]);
    }
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT, 3));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.output(), on_screen(f.up_to(66) + PAGE_PROMPT + "\n"));
}

// The prompt waits for its key whatever the terminal's mode says of reads
// (stty min 0: a read returns at once, with or without a byte).
TEST(PageKey, ThePromptWaitsForAKeyOnATerminalSetToReadWithoutWaiting)
{
    POSIX_ONLY("terminal modes");
    listing_fixture f(21);
    terminal_options options;
    options.cwd = f.dir.path();
    options.wrapper = {"/bin/sh", "-c", "stty min 0 time 0 && exec \"$@\"", "sh"};
    terminal_run t({"T.WAD", "-l"}, options);
    ASSERT_TRUE(t.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    EXPECT_TRUE(t.still_running_after(300)) << "the prompt did not wait";
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.output(), on_screen(f.up_to(20) + PAGE_PROMPT + "\n"));
}

// Ctrl-Z between two prompts, while the listing writes (its output held
// here, as Ctrl-S holds it): no key is being read, so the program stops in
// the user's mode and goes on in it.
TEST(PageKey, CtrlZBetweenPromptsStopsAndGoesOnInTheUsersMode)
{
    POSIX_ONLY("job control");
    listing_fixture f(44);
    output_terminal screen;
    terminal_options options = f.shown_on(screen);
    terminal_run t(terminal_run::as_job{}, {"T.WAD", "-l"}, options);
    ASSERT_TRUE(screen.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    screen.hold();
    t.type(" ");
    ASSERT_TRUE(t.wait_for_line_mode());
    t.type("\x1a");
    ASSERT_TRUE(t.wait_for(terminal_run::JOB_STOPPED));
    EXPECT_TRUE(in_line_mode(t.mode())) << "stopped in key mode";
    t.type("\n");
    EXPECT_TRUE(stays_in_line_mode(t, 200)) << "key mode came back with no key to read";
    screen.release();
    ASSERT_TRUE(screen.wait_for(PAGE_PROMPT, 2));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_TRUE(screen.wait_for(f.up_to(43) + PAGE_PROMPT + "\n"));
    EXPECT_EQ(screen.text(), f.up_to(43) + PAGE_PROMPT + "\n");
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// However long the listing, every prompt waits for its key: the terminal
// is opened once, not once a prompt. With few descriptors allowed, one
// taken at every prompt would run out within a few pages.
TEST(PageKey, EveryPromptOfALongListingWaitsForItsKey)
{
    POSIX_ONLY("descriptor limits");
    constexpr int PROMPTS = 12;
    listing_fixture f(21 + 23 * PROMPTS);
    terminal_options options;
    options.cwd = f.dir.path();
    options.wrapper = {"/bin/sh", "-c", "ulimit -n 10 && exec \"$@\"", "sh"};
    terminal_run t({"T.WAD", "-l"}, options);
    for (int prompt = 1; prompt <= PROMPTS; ++prompt) {
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT, prompt)) << "prompt " << prompt;
        ASSERT_TRUE(wait_for_key_mode(t)) << "prompt " << prompt << " did not wait for a key";
        t.type(prompt < PROMPTS ? " " : "q");
    }
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.output(), on_screen(f.up_to(20 + 23 * (PROMPTS - 1)) + PAGE_PROMPT + "\n"));
}

// A read of the terminal or a wait for a key's next byte that the system
// interrupts (EINTR) is made again; a read that fails otherwise means that
// nobody can answer, and the listing goes on. strace makes the calls fail.
TEST(PageKey, InterruptedCallsAreMadeAgainAndAFailedReadLetsTheListingGoOn)
{
    NEEDS_STRACE();
    const struct {
        const char *what;
        std::string call, error, when;  // the calls of the terminal that fail
        std::string keys;               // typed at the first prompt
        int status;
        int shown;  // the entries shown
    } cases[] = {
        {"the read of a key interrupted", "read", "EINTR", "1", "q", 255, 20},
        {"the wait for a sequence's next byte interrupted", "poll", "EINTR", "1", "\x1b[Aq", 255, 43},
        {"every read failing", "read", "EIO", "1+", "", 0, 67},
    };
    for (const auto &c : cases) {
        listing_fixture f(67);
        terminal_options options;
        options.cwd = f.dir.path();
        options.wrapper = failing_call(c.call, c.error, c.when, "/dev/tty");
        terminal_run t({"T.WAD", "-l"}, options);
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT)) << c.what;
        if (!c.keys.empty()) {
            ASSERT_TRUE(wait_for_key_mode(t)) << c.what;
            EXPECT_TRUE(t.still_running_after(300)) << c.what << ": the prompt did not wait";
            t.type(c.keys);
        }
        EXPECT_EQ(t.wait_exit(), c.status) << c.what;
        EXPECT_EQ(t.output(), f.up_to(c.shown) + (c.shown < 67 ? PAGE_PROMPT : "") + "\n") << c.what;
        EXPECT_TRUE(in_line_mode(t.mode())) << c.what;
    }
}

// SIGCONT coming all the time, at the prompts and between them: key mode is
// only ever there while a key is read. With its output held after each
// key, the program waits at its next write, between two prompts, and the
// terminal must be in line mode there.
TEST(PageKey, AFloodOfSigcontLeavesNoKeyModeBehind)
{
    POSIX_ONLY("signals");
    constexpr int PROMPTS = 30;
    constexpr int ENTRIES = 20 + 23 * PROMPTS;  // the last page has no prompt after it
    listing_fixture f(ENTRIES);
    output_terminal screen;
    terminal_options options = f.shown_on(screen);
    terminal_run t({"T.WAD", "-l"}, options);
    auto flood = std::make_unique<continue_flood>(t);
    for (int prompt = 1; prompt <= PROMPTS; ++prompt) {
        ASSERT_TRUE(screen.wait_for(PAGE_PROMPT, prompt)) << "prompt " << prompt;
        ASSERT_TRUE(wait_for_key_mode(t)) << "prompt " << prompt;
        screen.hold();
        t.type(" ");
        ASSERT_TRUE(t.wait_for_line_mode())
            << "prompt " << prompt << ": the terminal did not come back to line mode after the key";
        ASSERT_TRUE(stays_in_line_mode(t, 50)) << "prompt " << prompt << ": key mode came back between prompts";
        // The flood ends before the run does: a sanitizer's leak check stops
        // the program at its exit, and a SIGCONT would cancel that stop.
        if (prompt == PROMPTS)
            flood.reset();
        screen.release();
    }
    EXPECT_TRUE(screen.wait_for(f.up_to(ENTRIES) + "\n"));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(screen.text(), f.up_to(ENTRIES) + "\n");
    EXPECT_TRUE(in_line_mode(t.mode())) << "the run ended with the terminal in key mode";
}

// Ctrl-C at the prompt while SIGCONT keeps coming: the terminal is put back
// and stays so until the run has ended, since no other handler (such as
// SIGCONT's, which sets key mode again) may run in between. A SIGCONT
// lands there in many runs, so a handler let in would show within ten.
TEST(PageKey, CtrlCAtThePromptAmidAFloodOfSigcontEndsWithTheTerminalRestored)
{
    POSIX_ONLY("signals");
    for (int run = 1; run <= 10; ++run) {
        listing_fixture f(21);
        terminal_run t({"T.WAD", "-l"}, f.dir.path());
        ASSERT_TRUE(t.wait_for(PAGE_PROMPT)) << "run " << run;
        ASSERT_TRUE(wait_for_key_mode(t)) << "run " << run;
        {
            continue_flood flood(t);
            t.type("\x03");
            ASSERT_TRUE(t.wait_for_end()) << "run " << run;
        }
        EXPECT_EQ(t.wait_exit(), -1) << "run " << run;
        EXPECT_EQ(t.signal(), SIGINT) << "run " << run;
        EXPECT_TRUE(in_line_mode(t.mode())) << "run " << run << ": the run ended with the terminal in key mode";
    }
}

// A terminal that hangs up answers no key: a listing that ignores the
// hang-up, its output going to another terminal, runs to its end instead
// of waiting, reading without end or quitting.
TEST(PageKey, AHangUpAtThePromptLetsAListingThatIgnoresItRunToItsEnd)
{
    POSIX_ONLY("hang-up of a terminal; signals ignored at start (nohup)");
    listing_fixture f(67);
    output_terminal screen;
    terminal_options options = f.shown_on(screen);
    options.wrapper = as_nohup_starts_it();
    terminal_run t({"T.WAD", "-l"}, options);
    ASSERT_TRUE(screen.wait_for(PAGE_PROMPT));
    ASSERT_TRUE(wait_for_key_mode(t));
    t.hang_up();
    EXPECT_EQ(t.wait_exit(), 0) << "-1: still running; 255: quit as if Q had been pressed";
    EXPECT_TRUE(screen.wait_for(f.up_to(67) + "\n"));
    EXPECT_EQ(screen.text(), f.up_to(67) + "\n");
}

// An existing file named as the PWAD to create is kept as it is when the
// run is interrupted before the new header is written.
TEST(Terminal, CtrlCAtTheLumpNameKeepsAnExistingPwad)
{
    POSIX_ONLY("Ctrl-C as SIGINT; the Windows console's Ctrl-C has a test of its own");
    scratch dir;
    dir.write("blade.raw", "blade");
    dir.write("keep.wad", "precious");
    terminal_run t({"blade.raw", "-n"}, dir.path());
    ASSERT_TRUE(t.wait_for(PWAD_QUESTION));
    t.type("keep.wad\r");
    ASSERT_TRUE(t.wait_for(NEW_LUMP_QUESTION));
    t.type("\x03");
    EXPECT_EQ(t.wait_exit(), -1);
    EXPECT_EQ(t.signal(), SIGINT);
    EXPECT_EQ(dir.read("keep.wad"), "precious");
    EXPECT_TRUE(in_line_mode(t.mode()));
}

// Standard error on a terminal gets the same care as standard output: a
// warning names the input only in printable ASCII.
TEST(Terminal, AWarningOnATerminalNamesTheInputInPrintableAscii)
{
    POSIX_ONLY("file names with control characters");
    scratch dir;
    dir.write("c\x1b[2J.wad", wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16));
    terminal_run t({"c\x1b[2J.wad", "-l"}, dir.path(), dir.at("out.txt"));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output(), unread_warning("C?[2J.WAD", 2, 3));
}

// On a terminal, what is printed is shown at once, not when a buffer
// fills: FOUND is there while the raw file, a FIFO here,
// waits for its reader.
TEST(Terminal, OutputIsShownAsItIsPrinted)
{
    POSIX_ONLY("FIFOs");
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    dir.write("answers", "fifo\ndata\n");
    terminal_run t({"E.WAD", "-e"}, dir.path(), "", dir.at("answers"));
    EXPECT_TRUE(t.wait_for(FOUND)) << t.output();
    int fifo = open(dir.at("fifo").c_str(), O_RDONLY);
    ASSERT_GE(fifo, 0);
    std::string copied;
    char buffer[64];
    for (ssize_t got; (got = read(fifo, buffer, sizeof buffer)) > 0;)
        copied.append(buffer, static_cast<std::size_t>(got));
    close(fifo);
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(copied, "bytes");
}

// A listing's lines reach the terminal as they are printed, not at the
// next prompt or the end of the run: ended by a signal right after its last
// entry (SIGTERM as the WAD is closed), the run has shown them all.
TEST(Terminal, AListingsEntriesAreShownAsTheyArePrinted)
{
    NEEDS_STRACE();
    listing_fixture f(3);
    terminal_options options;
    options.cwd = f.dir.path();
    options.wrapper = injecting_calls({{"close", "signal=SIGTERM", "1"}}, f.dir.at("T.WAD"));
    terminal_run t({"T.WAD", "-l"}, options);
    EXPECT_EQ(t.wait_exit(), -1);
    EXPECT_EQ(t.signal(), SIGTERM);
    EXPECT_EQ(t.output(), f.up_to(3));
}

}  // namespace
