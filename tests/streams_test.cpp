// The standard streams: closed at start, a pipe closed early, writes to
// standard output that fail or fall short, warnings; the answers read from
// standard input; and the dialogue's own calls in a process of their own.
// The WAD is compared byte for byte after every run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "answers.h"
#include "messages.h"
#include "output.h"
#include "support.h"

using namespace test;

namespace {

// A WAD whose bytes from 4096 on read as two answers, "made.raw" and
// "LUMP", and whose lump LUMP is there to be found: were the WAD to take the
// place of standard input, it would answer its own questions.
std::string self_answering_wad()
{
    std::string data(5000, 'x');
    const std::string answers = "made.raw\nLUMP\n";
    data.replace(4096 - 12, answers.size(), answers);
    return wad("PWAD", {{"LUMP", data}});
}

struct closed_case {
    const char *what;
    std::string option, redirections, answers;
    int status;
    std::string out;
};

void expect_wad_untouched(const std::vector<closed_case> &cases)
{
    const std::string bytes = self_answering_wad();
    for (const auto &c : cases) {
        scratch dir;
        dir.write("G.WAD", bytes);
        run_options options{dir.path(), c.answers};
        options.redirections = c.redirections;
        result r = run({"G.WAD", c.option}, options);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(dir.read("G.WAD"), bytes) << c.what << ": the WAD changed";
        if (c.answers.empty()) {
            EXPECT_FALSE(dir.exists("made.raw")) << c.what << ": the WAD answered its own questions";
        } else {
            EXPECT_EQ(dir.read("made.raw"), std::string(5000, 'x').replace(4096 - 12, 14, "made.raw\nLUMP\n"))
                << c.what;
        }
    }
}

const std::string LISTED = listing_head("G.WAD", "PWAD", 1) + entry_line("LUMP", 5000, 12);
const std::string ASKED_ONCE = EXTRACT_FIRST_QUESTION + END_OF_INPUT;

TEST(StandardStreams, ClosedAtStartTheyNeverLeadToTheWad)
{
    expect_wad_untouched({
        {"-l, standard output closed", "-l", ">&-", "", 0, ""},
        {"-l, standard input closed", "-l", "<&-", "", 0, LISTED},
        {"-l, standard error closed", "-l", "2>&-", "", 0, LISTED},
        {"-e, standard output closed", "-e", ">&-", "made.raw\nLUMP\n", 0, ""},
        {"-e, standard input closed", "-e", "<&-", "", 255, ASKED_ONCE},
        {"-e, standard error closed", "-e", "2>&-", "", 255, ASKED_ONCE},
    });
}

TEST(StandardStreams, SeveralClosedAtStartNeverLeadToTheWad)
{
    POSIX_ONLY("several descriptors closed by the shell: under Wine, Wine's own take their places");
    expect_wad_untouched({
        {"-l, all three closed", "-l", "<&- >&- 2>&-", "", 0, ""},
        {"-l, output failing, standard error closed", "-l", ">/dev/full 2>&-", "", 255, ""},
        {"-e, standard input and output closed", "-e", "<&- >&-", "", 255, ""},
    });
}

TEST(StandardStreams, ClosedAtStartForTheCreationToo)
{
    POSIX_ONLY("several descriptors closed by the shell: under Wine, Wine's own take their places");
    scratch dir;
    dir.write("raw.bin", "raw bytes");
    run_options options{dir.path(), "new.wad\nlump\n"};
    options.redirections = ">&- 2>&-";
    result r = run({"raw.bin", "-n"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("raw.bin"), "raw bytes");
    EXPECT_EQ(dir.read("new.wad"), header("PWAD", 1, 21) + "raw bytes" + entry(12, 9, "LUMP"));
}

// As `cat` ends: by SIGPIPE and without a word, even when started with
// SIGPIPE ignored, as this harness starts it. Windows has no such signal:
// there the run ends with 255, just as quietly.
TEST(StandardStreams, AClosedPipeEndsTheRunQuietly)
{
    scratch dir;
    dir.write("BIG.WAD", wad("PWAD", numbered_lumps(3000)));
    // A pipe closed once some of the listing came, and one whose reader
    // had gone before the program wrote anything.
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    for (bool before_any : {false, true}) {
        run_options options{dir.path()};
        if (before_any)
            options.redirections = ">&" + std::to_string(gone[1]);
        else
            options.stdout_limit = 1000;
        result r = run({"BIG.WAD", "-l"}, options);
        if (windows_build()) {
            EXPECT_EQ(r.status, 255) << before_any;
        } else {
            EXPECT_EQ(r.signal, SIGPIPE) << before_any;
        }
        EXPECT_EQ(r.err, "") << before_any;
    }
    close(gone[1]);
}

// A standard output that cannot be written ends the run with 255 and the
// system's reason, at the first prompt that cannot be shown: nothing is made
// from answers to questions that nobody saw.
TEST(StandardStreams, FailedWriteToStandardOutputIsNeverSuccess)
{
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string answers;
    } cases[] = {
        {"the usage screen", {}, ""},
        {"a listing", {"GAME.WAD", "-l"}, ""},
        {"a bad option", {"GAME.WAD", "-x"}, ""},
        {"an extraction", {"GAME.WAD", "-e"}, "out.raw\nl1\n"},
        {"a creation", {"raw.bin", "-n"}, "new.wad\nlump\n"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("GAME.WAD", wad("PWAD", numbered_lumps(3)));
        dir.write("raw.bin", "raw bytes");
        run_options options{dir.path(), c.answers};
        options.stdout_path = "/dev/full";
        result r = run(c.args, options);
        EXPECT_EQ(r.status, 255) << c.what;
        // The system's own words: Wine's for ERROR_DISK_FULL (Windows says
        // "There is not enough space on the disk").
        EXPECT_EQ(r.err, test::standard_output_failed(windows_build() ? "Disk full" : "No space left on device")) << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"GAME.WAD", "raw.bin"})) << c.what << ": an answer was acted on";
    }
    // A WAD from a pipe whose directory cannot be reached: the reason given
    // is standard output's own, not that of a read of the pipe after it.
    if (!windows_build()) {
        run_options options{"", header("PWAD", 5000, 1000)};
        options.stdout_path = "/dev/full";
        result r = run({"/dev/stdin", "-l"}, options);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, test::standard_output_failed("No space left on device"));
    }
}

// strace's injection of a result: the calls that `when` picks are not made
// and hand back `value`, as failing_call's hand back an error.
std::vector<std::string> returning_call(const std::string &name, const std::string &value, const std::string &when,
                                        const std::string &path)
{
    std::vector<std::string> wrapper = failing_call(name, "EIO", when, path);
    const std::string failing = "inject=" + name + ":error=EIO";
    for (std::string &word : wrapper) {
        if (word.compare(0, failing.size(), failing) == 0) {
            word.replace(0, failing.size(), "inject=" + name + ":retval=" + value);
            return wrapper;
        }
    }
    throw std::logic_error("failing_call gave no injection of an error to turn into a result");
}

// Failures of the write to standard output beyond the fault sweep's: a
// write that writes nothing and gives no reason is an I/O error, one refused
// for want of permission says so as any other failure says why, and a
// closed pipe whose SIGPIPE did not end the run ends it just as quietly, with
// the status of a failure. Nothing is written after any of them.
TEST(StandardStreams, EveryFailedWriteToStandardOutputEndsAsItsFailureSays)
{
    NEEDS_STRACE();
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", numbered_lumps(3)));
    const std::string out = dir.at("out.txt");
    const struct {
        const char *what;
        std::vector<std::string> wrapper;
        std::string err;
    } cases[] = {
        // The system took no byte and gave no reason: none is made up.
        {"nothing written", returning_call("write", "0", "1", out), test::standard_output_failed("")},
        {"a write not permitted", failing_call("write", "EPERM", "1", out),
         test::standard_output_failed(std::strerror(EPERM))},
        {"a closed pipe without its signal", failing_call("write", "EPIPE", "1", out), ""},
    };
    for (const auto &c : cases) {
        run_options options{dir.path()};
        options.stdout_path = out;
        options.wrapper = c.wrapper;
        result r = run({"GAME.WAD", "-l"}, options);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(dir.read("out.txt"), "") << c.what;
    }
}

// A write to standard output that takes only part of its bytes is
// continued with the bytes after them. Here strace has the first write hand
// back 5 without writing anything, so the file holds all but the first 5
// bytes, and nothing twice.
TEST(StandardStreams, AShortWriteToStandardOutputIsContinuedWhereItStopped)
{
    NEEDS_STRACE();
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", numbered_lumps(3)));
    const std::string listed = listing_head("GAME.WAD", "PWAD", 3) + entry_line("L1", 1, 12) +
                               entry_line("L2", 2, 13) + entry_line("L3", 3, 15);
    run_options options{dir.path()};
    options.stdout_path = dir.at("out.txt");
    options.wrapper = returning_call("write", "5", "1", dir.at("out.txt"));
    result r = run({"GAME.WAD", "-l"}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("out.txt"), listed.substr(5));
}

// On a terminal every print is written at once, so the run goes on after a
// write that failed until it next waits or ends; what it then reports is
// that write's failure, in its own words, whatever else failed in between
// (with the answers in a file, the check whether they come from a terminal).
TEST(StandardStreams, AFailedWriteToATerminalIsReportedWithItsOwnReason)
{
    NEEDS_STRACE();
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    dir.write("answers", "out.raw\ndata\n");
    terminal_options options;
    options.cwd = dir.path();
    options.stdin_path = dir.at("answers");
    // The run's first write is the banner's, to the terminal.
    options.wrapper = failing_call("write", "EIO", 1);
    terminal_run t({"E.WAD", "-e"}, options);
    EXPECT_EQ(t.wait_exit(), 255);
    const std::string said = test::standard_output_failed(std::strerror(EIO));
    const std::string shown = t.output();
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), said.size())), said) << shown;
    EXPECT_EQ(occurrences(shown, "lumpjack: "), 1) << shown;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "answers"}));
}

// A warning on standard error that is no terminal names the input as it was
// typed (upper-cased), control bytes and all, as redirected standard output
// shows it; only a terminal gets printable ASCII.
TEST(StandardStreams, AWarningElsewhereThanOnATerminalNamesTheInputAsTyped)
{
    POSIX_ONLY("file names with control characters");
    scratch dir;
    const std::string name = "c\x1b[2J\xe9.wad";
    dir.write(name, wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16));
    const std::string warning = unread_warning("C\x1b[2J\xe9.WAD", 2, 3);
    result r = run({name, "-l"}, {dir.path()});
    EXPECT_EQ(r.err, warning) << "a pipe";
    run_options options{dir.path()};
    options.redirections = "2>err.txt";
    EXPECT_EQ(run({name, "-l"}, options).status, 0);
    EXPECT_EQ(dir.read("err.txt"), warning) << "a file";
}

// A message fits a buffer of 256 bytes or is formatted again in one of its
// own; at the edge, messages of 255, 256 and 257 bytes arrive whole, on
// standard output as on standard error.
TEST(StandardStreams, MessagesAtTheEdgeOfTheFirstBufferArriveWhole)
{
    // The message's words without the name, and the warning's, without its
    // "lumpjack: " and line end.
    const std::size_t opening = unable_to_open_wad("").size();
    const std::size_t unread = unread_warning("", 2, 3).size() - std::string("lumpjack: \n").size();
    for (std::size_t length : {255u, 256u, 257u}) {
        scratch dir;
        const std::string missing(length - opening, 'M');
        result r = run({missing, "-l"}, {dir.path()});
        EXPECT_EQ(r.out, unable_to_open_wad(missing)) << length << " bytes on standard output";

        const std::string cut = std::string(length - unread - 4, 'C') + ".WAD";
        dir.write(cut, wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16));
        r = run({cut, "-l"}, {dir.path()});
        EXPECT_EQ(r.err, unread_warning(cut, 2, 3)) << length << " bytes on standard error";
    }
}

// The input is never written through a standard stream: standard output
// that leads to it ends the run before anything is written, as cat refuses
// "input file is output file"; standard error that leads to it gets nothing.
TEST(StandardStreams, OutputThatLeadsToTheInputIsRefused)
{
    const std::string game = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string redirections, answers, refused;
    } cases[] = {
        {"-e, read and written", {"v.wad", "-e"}, "1<>v.wad", "m.txt\nmapinfo\n", "V.WAD"},
        {"-e, appended to", {"v.wad", "-e"}, ">>v.wad", "m.txt\nmapinfo\n", "V.WAD"},
        {"-l, appended to", {"v.wad", "-l"}, ">>v.wad", "", "V.WAD"},
        {"-l, another name", {"./V.wad", "-l"}, ">>v.wad", "", "./V.WAD"},
        {"-n, the raw input", {"raw.bin", "-n"}, ">>raw.bin", "m.txt\nmapinfo\n", "RAW.BIN"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("v.wad", game);
        dir.write("raw.bin", "raw bytes");
        run_options options{dir.path(), c.answers};
        options.redirections = c.redirections;
        result r = run(c.args, options);
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.err, input_is_standard_output(c.refused)) << c.what;
        EXPECT_EQ(dir.read("v.wad"), game) << c.what;
        EXPECT_EQ(dir.read("raw.bin"), "raw bytes") << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"raw.bin", "v.wad"})) << c.what;
    }
}

TEST(StandardStreams, ErrorThatLeadsToTheInputIsNeverWritten)
{
    const std::string cut = wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16);
    const std::string game = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    scratch dir;
    dir.write("cut.wad", cut);
    dir.write("v.wad", game);
    run_options options{dir.path()};
    options.redirections = "2>>cut.wad";
    result r = run({"cut.wad", "-l"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing_head("CUT.WAD", "PWAD", 3) + entry_line("L1", 1, 12) + entry_line("", 0, 0) +
                         entry_line("", 0, 0));
    EXPECT_EQ(dir.read("cut.wad"), cut) << "the warning went into the WAD";

    options = run_options{dir.path(), "nowhere/m.txt\nmapinfo\n"};
    options.redirections = "2>>v.wad >/dev/full";
    r = run({"v.wad", "-e"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("v.wad"), game) << "the failure of standard output went into the WAD";
}

// A standard stream whose file begins with the input's bytes (a copy of
// it, or the input itself seen by a way that hides its identity) counts as
// the input: standard output ends the run before anything is written,
// standard error gets nothing. A file with the input's size and time but
// other bytes is another file. The shell's redirections under Wine are
// handles that cannot be opened again for reading: the Windows build is
// tested from cmd (Windows.StandardOutputOntoACopyOfTheInputIsRefused).
TEST(StandardStreams, StreamsOntoACopyOfTheInputAreTheInput)
{
    POSIX_ONLY("files of standard streams opened again for reading");
    const std::string game = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    const std::string cut = wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16);
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string redirections, answers;
        bool same_bytes;
        int status;
        std::string err, appended;
    } cases[] = {
        {"-l, standard output", {"v.wad", "-l"}, ">>copy", "", true, 255, standard_output_holds_input("V.WAD"), ""},
        {"-n, standard output", {"v.wad", "-n"}, ">>copy", "m.wad\nmapinfo\n", true, 255,
         standard_output_holds_input("V.WAD"), ""},
        {"-l, standard output with other bytes", {"v.wad", "-l"}, ">>copy", "", false, 0, "",
         listing_head("V.WAD", "PWAD", 1) + entry_line("MAPINFO", 9, 12)},
        {"-l, standard error", {"cut.wad", "-l"}, "2>>copy", "", true, 0, "", ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::string input = c.args[0] == "cut.wad" ? cut : game;
        const std::string copy = dir.write_with_copy(c.args[0], input, "copy", c.same_bytes);
        run_options options{dir.path(), c.answers};
        options.redirections = c.redirections;
        result r = run(c.args, options);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(dir.read("copy"), copy + c.appended) << c.what;
        EXPECT_EQ(dir.read(c.args[0]), input) << c.what;
        EXPECT_FALSE(dir.exists("m.wad")) << c.what;
    }
}

// Standard output that writes to the file to create would mix the run's
// messages into its bytes: that file is refused once it is open, before
// anything is written to it or it is emptied, with the reason on standard
// error; where standard error writes to it, the refusal says nothing
// there. A device that holds no file's bytes is no such file.
TEST(StandardStreams, AFileToCreateThatAStandardStreamWritesToIsRefused)
{
    const std::string game = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    const std::string extract_refused = EXTRACT_QUESTIONS + searching("V.WAD", "MAPINFO") + FOUND;
    const struct {
        const char *what;
        std::string option, redirections, answer;
        std::string log;  // where standard output goes: the log's name, or "" for the pipe
        std::string out, err;
        bool posix_only = false;
    } cases[] = {
        {"-e, standard output's file", "-e", ">log", "log", "log", extract_refused + cannot_create("log"),
         is_standard_output("log")},
        {"-n, standard output's file", "-n", ">log", "log", "log", CREATE_FIRST_QUESTION + cannot_create("log"),
         is_standard_output("log")},
        {"-e, appended to, by another name", "-e", ">>log", "./log", "log",
         "earlier lines\n" + extract_refused + cannot_create("./log"), is_standard_output("./log")},
        {"-e, standard error's file", "-e", "2>log", "log", "", extract_refused + cannot_create("log"), ""},
        {"-n, standard output's and error's file", "-n", ">log 2>&1", "log", "log",
         CREATE_FIRST_QUESTION + cannot_create("log"), ""},
        {"-e, standard output's pipe", "-e", "", "/dev/stdout", "", extract_refused + cannot_create("/dev/stdout"),
         is_standard_output("/dev/stdout"), true},
        {"-e, the null device", "-e", ">/dev/null", "/dev/null", "", "", "", true},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;  // /dev/stdout and /dev/null
        scratch dir;
        dir.write("v.wad", game);
        if (c.redirections == ">>log")
            dir.write("log", "earlier lines" + line_end());
        run_options options{dir.path(), c.answer + "\nmapinfo\n"};
        options.redirections = c.redirections;
        result r = run({"v.wad", c.option}, options);
        const bool completes = c.answer == "/dev/null";
        EXPECT_EQ(r.status, completes ? 0 : 255) << c.what;
        EXPECT_EQ(c.log.empty() ? r.out : as_read(dir.read("log")), c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        if (c.redirections == "2>log") {
            EXPECT_EQ(dir.read("log"), "") << c.what;
        }
        EXPECT_EQ(dir.read("v.wad"), game) << c.what;
    }
}

// A warning starts on a line of its own, also where standard error and
// standard output are one pipe or file and the last line has no line break.
TEST(StandardStreams, AWarningSharingStandardOutputStartsItsOwnLine)
{
    scratch dir;
    const std::string cut = wad("PWAD", numbered_lumps(3)).substr(0, 12 + 6 + 16);
    dir.write("cut.wad", cut);
    dir.write("magic.wad", "PWAD");
    const std::string listed = listing_head("CUT.WAD", "PWAD", 3) + entry_line("L1", 1, 12) + entry_line("", 0, 0) +
                               entry_line("", 0, 0);
    const struct {
        const char *what;
        std::string file, redirections, out;
    } cases[] = {
        {"one pipe", "cut.wad", "2>&1", listed + "\n" + unread_warning("CUT.WAD", 2, 3)},
        {"a cut header, one pipe", "magic.wad", "2>&1",
         listing_head("MAGIC.WAD", "PWAD", 0) + "\n" + cut_header_warning("MAGIC.WAD", 4)},
    };
    for (const auto &c : cases) {
        run_options options{dir.path()};
        options.redirections = c.redirections;
        result r = run({c.file, "-l"}, options);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
    // So does the system's reason after a message.
    {
        run_options options{dir.path()};
        options.redirections = "2>&1";
        result r = run({"nothing.wad", "-l"}, options);
        const std::string said = unable_to_open_wad("NOTHING.WAD") + "\n";
        ASSERT_EQ(r.out.substr(0, said.size()), said) << "the system's reason";
        EXPECT_TRUE(is_reason_line(r.out.substr(said.size()), "nothing.wad", ENOENT)) << r.out;
        EXPECT_EQ(r.status, 255);
    }
    run_options options{dir.path()};
    options.redirections = ">out.txt 2>&1";
    EXPECT_EQ(run({"cut.wad", "-l"}, options).status, 0);
    EXPECT_EQ(as_read(dir.read("out.txt")), listed + "\n" + unread_warning("CUT.WAD", 2, 3)) << "one file";
    // On one terminal the warning's own line break ends the output: the
    // shell's prompt follows it, with no empty line between.
    terminal_run t({"cut.wad", "-l"}, dir.path());
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output(), on_screen(listed + "\n" + unread_warning("CUT.WAD", 2, 3))) << "one terminal";
}

// ---- Answers ------------------------------------------------------------------


// The longest answer the host takes may end as a line of a DOS file does:
// its "\r\n" is taken off before its length is judged, at the first prompt
// as at the second. One byte more is too long. The lump is found by the
// answer's first 8 characters; the longest file name is out.raw behind "."
// and a run of slashes.
TEST(Answers, TheLongestAnswerMayEndWithADosLineEnd)
{
    const std::string longest = "longname" + std::string(longest_name() - 8, 'x');
    std::string shown = longest;
    for (char &c : shown)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const std::string path = "." + std::string(longest_name() - 8, '/') + "out.raw";
    const std::string asked = EXTRACT_FIRST_QUESTION + LUMP_QUESTION;
    const struct {
        const char *what;
        std::string answers, out;
        bool extracted, posix_only;
    } cases[] = {
        {"the longest lump name", "out.raw\n" + longest + "\r\n",
         asked + searching("E.WAD", shown) + FOUND + extracted("out.raw"), true, false},
        {"one byte more", "out.raw\n" + longest + "x\r\n", asked + ANSWER_TOO_LONG, false, false},
        {"the longest file name", path + "\r\nlongname\n",
         asked + searching("E.WAD", "LONGNAME") + FOUND + extracted(path), true, true},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;  // a Windows path cannot be as long as the longest answer
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"LONGNAME", "bytes"}}));
        result r = run({"E.WAD", "-e"}, {dir.path(), c.answers});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.extracted ? 0 : 255) << c.what;
        if (c.extracted) {
            EXPECT_EQ(dir.read("out.raw"), "bytes") << c.what;
        } else {
            EXPECT_FALSE(dir.exists("out.raw")) << c.what;
        }
    }
}

// An answer too long is refused once its bytes show it, before its line
// ends: from a writer that waits with the FIFO held open, the longest
// answer and two bytes more are enough (a carriage return after the longest
// answer may still begin its line end).
TEST(Answers, AnAnswerTooLongIsRefusedBeforeItsLineEnds)
{
    POSIX_ONLY("a FIFO held open as standard input");
    const std::string longest(longest_name(), 'x');
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"two bytes more", longest + "xx"},
        {"a carriage return and a byte more", longest + "\rx"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
        ASSERT_EQ(mkfifo(dir.at("answers").c_str(), 0600), 0);
        // Opened for reading and writing, the FIFO opens at once (Linux) and
        // stays open for writing all through the run.
        int writer = open(dir.at("answers").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        EXPECT_EQ(write(writer, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size())) << c.what;
        run_options options{dir.path()};
        options.redirections = "<answers";
        result r = run({"E.WAD", "-e"}, options);
        close(writer);
        EXPECT_FALSE(r.timed_out) << c.what << ": the run waited for the rest of the line";
        EXPECT_EQ(r.out, EXTRACT_FIRST_QUESTION + ANSWER_TOO_LONG) << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "answers"})) << c.what;
    }
}

// A UTF-8 byte-order mark at the very start of the answers, as Notepad and
// PowerShell write one, is no part of the first answer; anywhere else it is
// bytes of an answer like any other.
TEST(Answers, AByteOrderMarkAtTheStartIsNoPartOfTheFirstAnswer)
{
    const std::string MARK = "\xef\xbb\xbf";
    const std::string asked = EXTRACT_FIRST_QUESTION + LUMP_QUESTION;
    const std::string longest_path = "." + std::string(longest_name() - 8, '/') + "out.raw";
    const struct {
        const char *what;
        std::string answers, out, created;
        bool posix_only;
    } cases[] = {
        {"before the first answer", MARK + "bom.raw\r\nmapinfo\r\n",
         asked + searching("E.WAD", "MAPINFO") + FOUND + extracted("bom.raw"), "bom.raw",
         false},
        {"before the longest first answer", MARK + longest_path + "\nmapinfo\n",
         asked + searching("E.WAD", "MAPINFO") + FOUND + extracted(longest_path),
         "out.raw", true},
        // Read to its limit, the answer is short of its last byte and line
        // end by the mark's three bytes: all three are read on.
        {"before the longest first answer, with a DOS line end", MARK + longest_path + "\r\nmapinfo\n",
         asked + searching("E.WAD", "MAPINFO") + FOUND + extracted(longest_path), "out.raw", true},
        {"before the longest first answer and a byte more", MARK + longest_path + "x\nmapinfo\n", EXTRACT_FIRST_QUESTION + ANSWER_TOO_LONG,
         "", true},
        {"alone", MARK, EXTRACT_FIRST_QUESTION + END_OF_INPUT, "", false},
        {"before an answer that the input ends", MARK + "bom.raw",
         asked + END_OF_INPUT, "", false},
        {"before the second answer", "out.raw\n" + MARK + "mapinfo\n",
         asked + searching("E.WAD", MARK + "MAPINFO") + not_found(MARK + "MAPINFO"),
         "", false},
    };
    for (const auto &c : cases) {
        if (c.posix_only && windows_build())
            continue;  // a Windows path cannot be as long as the longest answer
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}}));
        result r = run({"E.WAD", "-e"}, {dir.path(), c.answers});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.created.empty() ? 255 : 0) << c.what;
        std::vector<std::string> names = {"E.WAD"};
        if (!c.created.empty())
            names.push_back(c.created);
        EXPECT_EQ(dir.names(), names) << c.what;
    }
    scratch dir;
    dir.write("raw.lmp", "data");
    result r = run({"raw.lmp", "-n"}, {dir.path(), MARK + "bom.wad\ndata\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("bom.wad"), header("PWAD", 1, 16) + "data" + entry(12, 4, "DATA"));
}

// A zero byte cannot be part of a name: one anywhere in an answer, its first
// byte and its last included, is refused before anything is created.
TEST(Answers, AZeroByteAnywhereInAnAnswerIsRefused)
{
    const struct {
        const char *what;
        std::string answers;
    } cases[] = {
        {"first", std::string("\0out.raw\ndata\n", 14)},
        {"last", std::string("out.raw\0\ndata\n", 14)},
        {"last, before a DOS line end", std::string("out.raw\0\r\ndata\n", 15)},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
        result r = run({"E.WAD", "-e"}, {dir.path(), c.answers});
        EXPECT_EQ(r.out, EXTRACT_FIRST_QUESTION + ZERO_BYTE_IN_ANSWER) << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"E.WAD"}) << c.what;
    }
}

// A read of the answers that a signal interrupts is tried again; where the
// end of input is what it then finds, that ends the run as the end of input
// does. Here the second answer's read is interrupted, and the input has one.
TEST(Answers, AnInterruptedReadThatFindsTheEndOfInputEndsTheRun)
{
    NEEDS_STRACE();
    scratch dir;
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    dir.write("answers", "out.raw\n");
    run_options options{dir.path()};
    options.redirections = "<answers";
    options.wrapper = failing_call("read", "EINTR", "2", dir.at("answers"));
    result r = run({"E.WAD", "-e"}, options);
    EXPECT_FALSE(r.timed_out) << "the end of input was never taken for one";
    EXPECT_EQ(r.out, EXTRACT_FIRST_QUESTION + LUMP_QUESTION +
                         END_OF_INPUT);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"E.WAD", "answers"}));
}

// A program run by another user on the user's terminal may not open it by
// its name, so it has no line editor there: the answer is still read from
// the terminal, as the plain line the terminal's own editing gives.
TEST(Answers, OnATerminalWithoutTheLineEditorAnAnswerIsThePlainLine)
{
    POSIX_ONLY("another user and the line editor");
    scratch dir;
    const std::vector<std::string> other_user = as_unprivileged_user(dir.path());
    if (other_user.empty())
        GTEST_SKIP() << "only root can run the program as another user here";
    dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
    ASSERT_EQ(mkdir(dir.at("out").c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.at("out").c_str(), 0777), 0);
    terminal_options options;
    options.cwd = dir.path();
    options.wrapper = other_user;
    terminal_run t({"E.WAD", "-e"}, options);
    ASSERT_TRUE(t.wait_for(RAW_QUESTION)) << t.output();
    t.type("out/data.raw\r");
    ASSERT_TRUE(t.wait_for(LUMP_QUESTION)) << t.output();
    t.type("data\r");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    EXPECT_EQ(dir.read("out/data.raw"), "bytes");
}

// Answers typed on the terminal end their lines there; a last line longer
// than most (it names a long PWAD name) still gets the line break that
// gives the shell's prompt a line of its own.
TEST(Answers, ALongLastLineAfterTypedAnswersEndsWithALineBreak)
{
    scratch dir;
    dir.write("blade.raw", "blade");
    const std::string pwad = std::string(240, 'p') + ".wad";
    terminal_run t({"blade.raw", "-n"}, dir.path());
    ASSERT_TRUE(t.wait_for(PWAD_QUESTION)) << t.output();
    ASSERT_TRUE(t.wait_for_key_mode()) << "the answer is not being read";
    t.type(pwad + "\r");
    ASSERT_TRUE(t.wait_for(NEW_LUMP_QUESTION)) << t.output();
    ASSERT_TRUE(t.wait_for_key_mode()) << "the answer is not being read";
    t.type("blade\r");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    // Its end only: Wine's console breaks a line that long at the screen's edge.
    const std::string last = created("") + "\n";
    const std::string shown = t.output();
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), last.size())), on_screen(last)) << shown;
    EXPECT_EQ(dir.read(pwad), header("PWAD", 1, 17) + "blade" + entry(12, 5, "BLADE"));
}

// ---- The dialogue's calls, in a process of their own ------------------------

// Runs `body` in a child process whose standard input holds `input` and
// whose standard output and error are one pipe, and gives back what came
// through that pipe. `body` ends the child itself.
std::string in_child(const std::string &input, void (*body)())
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    // Nothing of this process's own buffered output may reach the pipe.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        // A body that never ends is ended, so that its test fails instead
        // of leaving it behind.
        alarm(60);
        body();
        std::_Exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The input is small enough for the pipe to take all of it at once.
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "the input did not fit in the pipe";
    close(in[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    return got;
}

// An answer comes back alone, ended by its zero byte, whatever its buffer
// held before: here one full of "x", as a caller's own buffer may be.
void answer_into_a_used_buffer()
{
    char answer[32];
    std::memset(answer, 'x', sizeof answer - 1);
    answer[sizeof answer - 1] = '\0';
    read_line(answer, sizeof answer, {});
    print("[%s]", answer);
    show_output();
    std::_Exit(0);
}

// The platform's line comes back alone too, into a string that held an
// earlier one, and says whether a line end ended it.
void line_into_a_used_string()
{
    std::string line = "an earlier answer";
    bool terminated = true;
    bool answered = read_input_line(line, terminated, 100, {});
    print("%s [%s] %s", answered ? "answered" : "unanswered", line.c_str(), terminated ? "ended" : "not ended");
    show_output();
    std::_Exit(0);
}

TEST(Dialogue, AnAnswerReplacesWhatItsBufferHeld)
{
    const struct {
        const char *what;
        void (*body)();
        std::string input, shown;
    } cases[] = {
        {"a line", answer_into_a_used_buffer, "answer\nnext\n", "[answer]"},
        {"a line of a DOS file", answer_into_a_used_buffer, "dos\r\n", "[dos]"},
        {"the last line, without its end", answer_into_a_used_buffer, "end", "[end]"},
        {"an empty line", answer_into_a_used_buffer, "\n", "[]"},
        {"the platform's line", line_into_a_used_string, "new\nnext\n", "answered [new] ended"},
        {"the platform's last line, without its end", line_into_a_used_string, "last", "answered [last] not ended"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(in_child(c.input, c.body), c.shown) << c.what;
}

// Printing nothing changes nothing, and every byte printed counts: a
// warning after a line that ended starts right there, with no empty line
// before it, and one after a line still open starts a line of its own.
void nothing_formatted_after_a_line()
{
    print("a line\n");
    print("%s", "");
    warn("a warning");
    std::_Exit(0);
}

void no_bytes_after_a_line()
{
    const char line[] = "a line\n";
    print_text(line, sizeof line - 1);
    print_text(line + 3, 0);
    warn("a warning");
    std::_Exit(0);
}

void a_line_ended_by_its_bytes()
{
    print("a");
    print_text(" line\n", 6);
    warn("a warning");
    std::_Exit(0);
}

void a_line_ended_by_one_byte()
{
    print("a line");
    print_text("\n", 1);
    show_output();
    std::_Exit(0);
}

void a_line_left_open()
{
    print_text("a line", 6);
    warn("a warning");
    std::_Exit(0);
}

TEST(Dialogue, TheLineIsAsThePrintedBytesLeaveIt)
{
    const struct {
        const char *what;
        void (*body)();
        std::string shown;
    } cases[] = {
        {"nothing formatted", nothing_formatted_after_a_line, "a line\nlumpjack: a warning\n"},
        {"no bytes", no_bytes_after_a_line, "a line\nlumpjack: a warning\n"},
        {"a line ended by bytes", a_line_ended_by_its_bytes, "a line\nlumpjack: a warning\n"},
        {"a line ended by one byte", a_line_ended_by_one_byte, "a line\n"},
        {"a line left open", a_line_left_open, "a line\nlumpjack: a warning\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(in_child("", c.body), c.shown) << c.what;
}

}  // namespace
