// The standard streams: closed at start, a pipe closed early, a failing
// standard output. The WAD is compared byte for byte after every run.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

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
const std::string ASKED_ONCE = BANNER + "\nExtracting raw data from a directory entry..." +
                               "\nEnter the name of the raw file to create: " +
                               "\nError - Unexpected end of input. Exiting.";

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
    run_options options{dir.path()};
    options.stdout_limit = 1000;
    result r = run({"BIG.WAD", "-l"}, options);
    if (windows_build()) {
        EXPECT_EQ(r.status, 255);
    } else {
        EXPECT_EQ(r.signal, SIGPIPE);
    }
    EXPECT_EQ(r.err, "");
}

TEST(StandardStreams, FailedWriteToStandardOutputIsNeverSuccess)
{
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", numbered_lumps(3)));
    for (const auto &args : std::vector<std::vector<std::string>>{{}, {"GAME.WAD", "-l"}, {"GAME.WAD", "-x"}}) {
        run_options options{dir.path()};
        options.stdout_path = "/dev/full";
        result r = run(args, options);
        EXPECT_EQ(r.status, 255) << args.size() << " arguments";
        // The system's own words: Wine's for ERROR_DISK_FULL (Windows says
        // "There is not enough space on the disk").
        EXPECT_EQ(r.err, std::string("lumpjack: error writing to standard output: ") +
                             (windows_build() ? "Disk full" : "No space left on device") + "\n");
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
        EXPECT_EQ(r.err, "lumpjack: " + c.refused + ": input file is standard output\n") << c.what;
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
    run_options options{dir.path()};
    options.redirections = ">out.txt 2>&1";
    EXPECT_EQ(run({"cut.wad", "-l"}, options).status, 0);
    EXPECT_EQ(as_read(dir.read("out.txt")), listed + "\n" + unread_warning("CUT.WAD", 2, 3)) << "one file";
}

}  // namespace
