// Option -l without a terminal: the header, the entry lines and the paging.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#include "support.h"

using namespace test;

namespace {

// The whole output of listing `lumps` when every page prompt is answered.
std::string expected_listing(const std::string &name, const std::string &type, const std::vector<lump> &lumps)
{
    std::string out = listing_head(name, type, static_cast<long long>(lumps.size()));
    long long offset = 12;
    for (std::size_t i = 0; i < lumps.size(); ++i) {
        if (prompt_before(static_cast<std::uint64_t>(i)))
            out += PAGE_PROMPT;
        out += entry_line(lumps[i].name, static_cast<long long>(lumps[i].data.size()), offset);
        offset += static_cast<long long>(lumps[i].data.size());
    }
    return out;
}

TEST(Listing, ShowsHeaderAndEveryEntryInOrder)
{
    scratch dir;
    std::vector<lump> lumps = {{"MAP01", ""},     {"THINGS", "0123456789"}, {"LINEDEFS", "abc"},
                               {"", "xy"},        {"THINGS", "z"},          {"E", std::string(70000, 'e')}};
    dir.write("GAME.WAD", wad("IWAD", lumps));
    result r = run({"game.wad", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, BANNER +
                         "\nListing directory of: GAME.WAD"
                         "\nWad File Type: IWAD"
                         "\nNumber of Directory entries: 6"
                         "\n\tEntry: MAP01\t - Size:      0\t - Offset:       12"
                         "\n\tEntry: THINGS\t - Size:     10\t - Offset:       12"
                         "\n\tEntry: LINEDEFS\t - Size:      3\t - Offset:       22"
                         "\n\tEntry: \t - Size:      2\t - Offset:       25"
                         "\n\tEntry: THINGS\t - Size:      1\t - Offset:       27"
                         "\n\tEntry: E\t - Size:  70000\t - Offset:       28");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Listing, NumbersTakeTheirWidthAndLargeValuesShowSigned)
{
    const struct {
        std::uint32_t length, startaddr;
        std::string sizes, offsets;
    } cases[] = {
        {999999, 99999999, "999999", "99999999"},
        {1000000, 100000000, "1000000", "100000000"},
        {1234567, 123456789, "1234567", "123456789"},
        {0x7fffffffu, 0x7fffffffu, "2147483647", "2147483647"},
        {0x80000000u, 0x80000000u, "-2147483648", "-2147483648"},
        {0xffffffffu, 0xfffffffeu, "-1", "-2"},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("A.WAD", header("PWAD", 1, 12) + entry(c.startaddr, c.length, "BIG"));
        result r = run({"A.WAD", "-l"}, {dir.path()});
        EXPECT_EQ(r.out, listing_head("A.WAD", "PWAD", 1) + "\n\tEntry: BIG\t - Size: " +
                             std::string(c.sizes.size() < 6 ? 6 - c.sizes.size() : 0, ' ') + c.sizes +
                             "\t - Offset: " + std::string(c.offsets.size() < 8 ? 8 - c.offsets.size() : 0, ' ') +
                             c.offsets);
    }
    scratch dir;
    dir.write("C.WAD", header("PWAD", 0x80000001u, 0x7fffffffu));
    EXPECT_EQ(run({"C.WAD", "-l"}, {dir.path()}).out.substr(0, listing_head("C.WAD", "PWAD", -2147483647).size()),
              listing_head("C.WAD", "PWAD", -2147483647));
}

// Every count of digits that a field holds, with each digit in each
// column, a zero inside a number and a field filled to its last column:
// the lines are printf's.
TEST(Listing, NumbersOfEveryLengthAreRightAlignedInTheirFields)
{
    const std::vector<std::uint32_t> sizes = {0,    1,    9,     10,     42,     99,     100,    101,    999, 1000,
                                              1009, 9999, 10000, 10203, 99999, 100000, 123456, 908070, 999999};
    const std::vector<std::uint32_t> offsets = {0,       7,        10,       99,       100,      4321,    10000,
                                                56789,   100000,   607080,   999999,   1000000,  2345678, 9999999,
                                                10000000, 12345678, 90000001, 98765432, 99999999};
    std::string directory, out;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        directory += entry(offsets[i], sizes[i], "N" + std::to_string(i));
        out += entry_line("N" + std::to_string(i), sizes[i], offsets[i]);
    }
    scratch dir;
    dir.write("N.WAD", header("PWAD", static_cast<std::uint32_t>(sizes.size()), 12) + directory);
    result r = run({"N.WAD", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("N.WAD", "PWAD", static_cast<long long>(sizes.size())) + out);
    EXPECT_EQ(r.status, 0);
}

// Output to a file goes out a whole buffer of 64 KiB at a time, so that
// each write covers whole pages of the file; only the last is shorter.
TEST(Listing, OutputToAFileIsWrittenInWholeBuffers)
{
    NEEDS_STRACE();
    scratch dir;
    std::vector<lump> lumps = numbered_lumps(3000);
    dir.write("P.WAD", wad("PWAD", lumps));
    run_options options{dir.path()};
    options.stdout_path = dir.at("list.txt");
    result r;
    const std::vector<std::string> calls = traced_calls("write", {"P.WAD", "-l"}, options, &r);
    const std::string out = expected_listing("P.WAD", "PWAD", lumps);
    EXPECT_EQ(dir.read("list.txt"), out);
    std::vector<long long> writes;
    for (const std::string &line : calls) {
        const traced_call call = parse_call(line);
        if (call.name == "write" && call.fd() == 1)
            writes.push_back(call.result);
    }
    const std::size_t whole = out.size() / 65536;
    std::vector<long long> expected(whole, 65536);
    expected.push_back(static_cast<long long>(out.size() % 65536));
    EXPECT_EQ(writes, expected);
}

TEST(Listing, NamesAreShownAsStoredWhenOutputIsNotATerminal)
{
    scratch dir;
    const std::string name("A\x1b[2J\x7f\xe9", 7);
    dir.write("N.WAD", header("PWAD", 2, 12) + entry(0, 0, name) + entry(0, 0, std::string("AB\0CD", 5)));
    result r = run({"N.WAD", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("N.WAD", "PWAD", 2) + entry_line(name, 0, 0) + entry_line("AB", 0, 0));
}

TEST(Listing, PromptComesOnlyBeforeAFurtherEntry)
{
    const struct {
        int entries, prompts;
    } cases[] = {{0, 0}, {1, 0}, {20, 0}, {21, 1}, {43, 1}, {44, 2}, {66, 2}, {67, 3}};
    for (const auto &c : cases) {
        scratch dir;
        std::vector<lump> lumps = numbered_lumps(c.entries);
        dir.write("P.WAD", wad("PWAD", lumps));
        result r = run({"P.WAD", "-l"}, {dir.path()});
        EXPECT_EQ(r.out, expected_listing("P.WAD", "PWAD", lumps)) << c.entries << " entries";
        EXPECT_EQ(occurrences(r.out, PAGE_PROMPT), c.prompts) << c.entries << " entries";
        EXPECT_EQ(r.status, 0);
    }
}

// Redirected output goes out 64 KiB at a time: a page prompt that the
// buffer's end falls in is written whole and once, its start at the end of
// one write and the rest at the start of the next. The listing's whole
// pages end `room` bytes short of the buffer's end, 1 or 7 bytes into the
// prompt that follows: its entry lines are of 51 to 59 bytes (names of 0
// to 8 letters, numbers of ten digits), the last one before the prompt of
// 59, so that the buffer still takes it.
TEST(Listing, APagePromptAcrossTheOutputBuffersEndIsWrittenWhole)
{
    const std::size_t BUFFER = 65536, LONGEST_LINE = entry_line("ABCDEFGH", 2000000000, 2000000000).size();
    const std::uint32_t BIG = 2000000000;
    for (std::size_t room : {std::size_t{46}, std::size_t{40}}) {
        // Whole pages, all their lines the longest, until they reach the
        // point; the first page holds 20 entries, each later one 23.
        std::uint32_t pages = 1, entries = 20;
        std::size_t full = 0;
        for (;; ++pages, entries += 23) {
            full = listing_head("L.WAD", "PWAD", entries + 1).size() + (pages - 1) * PAGE_PROMPT.size() +
                   entries * LONGEST_LINE;
            if (full >= BUFFER - room)
                break;
        }
        // Shorter names in front take off what goes beyond it.
        std::size_t excess = full - (BUFFER - room);
        std::string bytes = header("PWAD", entries + 1, 12);
        std::string out = listing_head("L.WAD", "PWAD", entries + 1);
        for (std::uint32_t i = 0; i <= entries; ++i) {
            std::size_t cut = i + 1 < entries ? std::min<std::size_t>(excess, 8) : 0;
            excess -= cut;
            const std::string name(8 - cut, 'N');
            bytes += entry(BIG, BIG, name);
            if (prompt_before(i)) {
                if (i == entries) {
                    ASSERT_EQ(out.size(), BUFFER - room) << "the pages do not end where they should";
                }
                out += PAGE_PROMPT;
            }
            out += entry_line(name, BIG, BIG);
        }
        scratch dir;
        dir.write("L.WAD", bytes);
        result r = run({"L.WAD", "-l"}, {dir.path()});
        EXPECT_EQ(r.out, out) << room << " bytes of room";
        EXPECT_EQ(r.status, 0) << room << " bytes of room";
    }
}

TEST(Listing, UnreadableEntriesShowAsZero)
{
    scratch dir;
    // Two whole entries, then 9 bytes of a third; the count claims five.
    std::string bytes = header("PWAD", 5, 12) + entry(1, 2, "ONE") + entry(3, 4, "TWO") + entry(5, 6, "THREE").substr(0, 9);
    dir.write("S.WAD", bytes);
    result r = run({"S.WAD", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("S.WAD", "PWAD", 5) + entry_line("ONE", 2, 1) + entry_line("TWO", 4, 3) +
                         entry_line("", 0, 0) + entry_line("", 0, 0) + entry_line("", 0, 0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "lumpjack: warning: S.WAD: 3 of 5 directory entries could not be read\n");

    dir.write("F.WAD", header("PWAD", 3, 1u << 30));
    r = run({"F.WAD", "-l"}, {dir.path()});
    EXPECT_EQ(r.out, listing_head("F.WAD", "PWAD", 3) + entry_line("", 0, 0) + entry_line("", 0, 0) +
                         entry_line("", 0, 0));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "lumpjack: warning: F.WAD: 3 of 3 directory entries could not be read\n");
}

// A header cut short reads as zero where its bytes are missing: the count
// and the directory's place are made of the bytes that are there. Where
// memcheck is at hand the runs go through it as well, so that the zero is
// known to be the program's own and not what a build left in memory.
TEST(Listing, ACutHeaderReadsAsZeroWhereItsBytesAreMissing)
{
    const std::string whole = "PWAD" + le32(0x00000203u) + le32(0x00000405u);
    const struct {
        std::size_t bytes;
        std::uint32_t count;
    } cases[] = {{4, 0}, {5, 3}, {6, 0x203}, {8, 0x203}, {9, 0x203}, {11, 0x203}};
    bool memcheck = !windows_build() && std::system("valgrind --version >/dev/null 2>&1") == 0;
#ifdef LUMPJACK_SANITIZED
    memcheck = false;  // memcheck cannot run a program built with AddressSanitizer
#endif
    for (const auto &c : cases) {
        scratch dir;
        dir.write("CUT.WAD", whole.substr(0, c.bytes));
        std::string out = listing_head("CUT.WAD", "PWAD", c.count);
        for (std::uint32_t i = 0; i < c.count; ++i)
            out += (prompt_before(i) ? PAGE_PROMPT : "") + entry_line("", 0, 0);
        const std::string err =
            cut_header_warning("CUT.WAD", c.bytes) + (c.count > 0 ? unread_warning("CUT.WAD", c.count, c.count) : "");
        for (bool checked : {false, true}) {
            if (checked && !memcheck)
                continue;
            run_options options{dir.path()};
            if (checked) {
                options.wrapper = {"valgrind", "-q", "--error-exitcode=99"};
                options.timeout_ms = 120000;
            }
            result r = run({"CUT.WAD", "-l"}, options);
            const std::string what = std::to_string(c.bytes) + " bytes" + (checked ? ", under memcheck" : "");
            EXPECT_EQ(r.out, out) << what;
            EXPECT_EQ(r.err, err) << what;
            EXPECT_EQ(r.status, 0) << what;
        }
    }
}

// A WAD cut short, as a download that broke off: whatever could not be read
// is said so on standard error, and standard output stays as it would be.
TEST(Listing, ACutWadIsReportedOnStandardError)
{
    scratch dir;
    std::string whole = wad("IWAD", numbered_lumps(400));
    std::size_t directory = whole.size() - 400 * 16;
    dir.write("CUT.WAD", whole.substr(0, directory + 10 * 16 + 7));
    run_options options{dir.path()};
    options.stdout_path = dir.at("out.txt");
    result r = run({"cut.wad", "-l"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "lumpjack: warning: CUT.WAD: 390 of 400 directory entries could not be read\n");
    std::string out = as_read(dir.read("out.txt"));
    EXPECT_EQ(occurrences(out, "\n\tEntry: "), 400);
    EXPECT_EQ(occurrences(out, entry_line("", 0, 0)), 390);
}

// Every entry is read from its own place: a read that fails spoils only
// the entries it was to deliver (made to fail here with strace, as on a
// failing disk), and never shifts the ones after it. The header is the
// first read of the WAD, the directory's first block the second; the
// entries of a block that failed are read again one by one.
TEST(Listing, AFailedReadSpoilsOnlyItsOwnEntries)
{
    NEEDS_STRACE();
    std::vector<lump> lumps = numbered_lumps(30);
    std::string whole = expected_listing("D.WAD", "PWAD", lumps);
    std::string spoiled = listing_head("D.WAD", "PWAD", 30) + entry_line("", 0, 0) + entry_line("", 0, 0);
    std::string rest = expected_listing("D.WAD", "PWAD", lumps);
    rest.erase(0, (listing_head("D.WAD", "PWAD", 30) + entry_line("L1", 1, 12) + entry_line("L2", 2, 13)).size());
    std::string none = listing_head("D.WAD", "PWAD", 30);
    for (int i = 0; i < 30; ++i)
        none += (prompt_before(static_cast<std::uint64_t>(i)) ? PAGE_PROMPT : "") + entry_line("", 0, 0);
    const struct {
        const char *what, *when;
        std::string out, err;
    } cases[] = {
        {"once, on the block", "2", whole, ""},
        {"on the block and the first two entries on their own", "2..4", spoiled + rest,
         unread_warning("D.WAD", 2, 30)},
        {"on every read of the directory", "2+", none, unread_warning("D.WAD", 30, 30)},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::string bytes = wad("PWAD", lumps);
        dir.write("D.WAD", bytes);
        run_options options{dir.path()};
        options.wrapper = failing_call("pread64", "EIO", c.when, dir.at("D.WAD"));
        result r = run({"D.WAD", "-l"}, options);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(dir.read("D.WAD"), bytes) << c.what;
    }
}

// A pipe or a FIFO is read on from its start: a directory that follows the
// header is listed, one behind the lumps cannot be reached. A FIFO is
// opened as cat opens one: the open waits for a writer (here one that comes
// 300 ms later: had the open not waited, the FIFO would have read empty).
// A pipe that ends early has ended, whatever a read of it delivered last.
TEST(Listing, APipeOrAFifoIsReadOnFromItsStart)
{
    POSIX_ONLY("/dev/stdin and FIFOs");
    const std::string behind = wad("PWAD", numbered_lumps(2));
    const std::string following = header("PWAD", 2, 12) + entry(44, 3, "ONE") + entry(47, 2, "TWO") + "abcde";
    const struct {
        const char *what;
        bool fifo;
        std::string bytes, out, err;
        int status;
    } cases[] = {
        {"a pipe, the directory behind the lumps", false, behind,
         listing_head("/DEV/STDIN", "PWAD", 2) + entry_line("", 0, 0) + entry_line("", 0, 0),
         unread_warning("/DEV/STDIN", 2, 2), 0},
        {"a pipe, the directory after the header", false, following,
         listing_head("/DEV/STDIN", "PWAD", 2) + entry_line("ONE", 3, 44) + entry_line("TWO", 2, 47), "", 0},
        {"a FIFO whose writer comes later", true, following,
         listing_head("FIFO", "PWAD", 2) + entry_line("ONE", 3, 44) + entry_line("TWO", 2, 47), "", 0},
        {"a pipe of one byte", false, "P", NOT_A_WAD, "", 255},
        {"a pipe that ends one byte into the directory", false, following.substr(0, 13),
         listing_head("/DEV/STDIN", "PWAD", 2) + entry_line("", 0, 0) + entry_line("", 0, 0),
         unread_warning("/DEV/STDIN", 2, 2), 0},
    };
    for (const auto &c : cases) {
        scratch dir;
        ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
        std::unique_ptr<writer_after> writer;
        if (c.fifo)
            writer = std::make_unique<writer_after>(dir.at("fifo"), c.bytes, 300);
        run_options options{dir.path(), c.fifo ? "" : c.bytes};
        result r = run({c.fifo ? "fifo" : "/dev/stdin", "-l"}, options);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// A read of a pipe that a signal interrupts is made again, and a pipe
// still cannot be read ahead of where it is: the first or the second read
// of the input is interrupted here (with strace). The second directory is
// cut inside its second block of entries while its count reaches a third.
TEST(Listing, AnInterruptedReadOfAPipeIsMadeAgain)
{
    NEEDS_STRACE();
    const std::string following = header("PWAD", 2, 12) + entry(44, 3, "ONE") + entry(47, 2, "TWO") + "abcde";
    // The directory is read 4096 entries at a time.
    const std::uint32_t count = 2 * 4096 + 76, readable = 4096 + 18;
    std::string cut = header("PWAD", count, 12);
    std::string cut_listing = listing_head("/DEV/STDIN", "PWAD", count);
    for (std::uint32_t i = 0; i < count; ++i) {
        cut += entry(12, i, "E" + std::to_string(i));
        cut_listing += (prompt_before(i) ? PAGE_PROMPT : "") +
                       (i < readable ? entry_line("E" + std::to_string(i), i, 12) : entry_line("", 0, 0));
    }
    cut.resize(12 + readable * 16 + 9);
    const struct {
        const char *what;
        std::string bytes;
        int nth;  // the read of the input that is interrupted
        std::string out, err;
    } cases[] = {
        {"the header's read", following, 1,
         listing_head("/DEV/STDIN", "PWAD", 2) + entry_line("ONE", 3, 44) + entry_line("TWO", 2, 47), ""},
        {"the directory's first read", cut, 2, cut_listing, unread_warning("/DEV/STDIN", count - readable, count)},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::vector<std::string> args = {"/dev/stdin", "-l"};
        run_options options{dir.path(), c.bytes};
        // The loader reads its libraries first: the count of the input's
        // reads starts with its open.
        int reads = 0, interrupted = 0, of_input = 0;
        std::string input;
        for (const std::string &line : traced_calls("openat,read", args, options)) {
            const traced_call call = parse_call(line);
            if (call.name == "openat" && call.args.size() > 1 && call.args[1] == "\"/dev/stdin\"")
                input = std::to_string(call.result);
            if (call.name != "read")
                continue;
            ++reads;
            if (!input.empty() && call.args[0] == input && ++of_input == c.nth) {
                interrupted = reads;
                break;
            }
        }
        ASSERT_GT(interrupted, 0) << c.what << ": the input is not read that often";

        options.wrapper = failing_call("read", "EINTR", interrupted);
        result r = run(args, options);
        ASSERT_FALSE(r.timed_out) << c.what << ": the run did not end";
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

// A listing piped into a reader that stops early ends as cat ends, by
// SIGPIPE and without a word, also when it was started with SIGPIPE
// blocked, which a process inherits as it inherits an ignored signal.
TEST(Listing, AReaderThatStopsEarlyEndsItBySigpipeEvenWhenBlocked)
{
    POSIX_ONLY("signals");
    if (std::system("env --block-signal=PIPE --ignore-signal=PIPE true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no env here that starts a program with a signal blocked";
    const struct {
        const char *what;
        std::vector<std::string> wrapper;
    } cases[] = {
        {"blocked", {"env", "--block-signal=PIPE"}},
        {"blocked and ignored", {"env", "--block-signal=PIPE", "--ignore-signal=PIPE"}},
    };
    scratch dir;
    const std::string bytes = wad("PWAD", numbered_lumps(3000));
    dir.write("BIG.WAD", bytes);
    for (const auto &c : cases) {
        run_options options{dir.path()};
        options.wrapper = c.wrapper;
        options.stdout_limit = 1000;
        result r = run({"BIG.WAD", "-l"}, options);
        EXPECT_EQ(r.signal, SIGPIPE) << c.what << ", status " << r.status;
        EXPECT_EQ(r.err, "") << c.what;
    }
    EXPECT_EQ(dir.read("BIG.WAD"), bytes);
}

// No page prompt is waited at that could not be shown: on a terminal that
// takes no more output (every write fails, with strace), the listing ends
// with status 255 at its first prompt instead of waiting for a key there.
TEST(Listing, ATerminalThatTakesNoOutputIsNotWaitedAt)
{
    NEEDS_STRACE();
    scratch dir;
    const std::string bytes = wad("PWAD", numbered_lumps(30));
    dir.write("P.WAD", bytes);
    terminal_options options;
    options.cwd = dir.path();
    options.wrapper = failing_call("write", "EIO", "1+");
    terminal_run t({"P.WAD", "-l"}, options);
    EXPECT_EQ(t.wait_exit(), 255) << "the listing waits for a key at a prompt nobody can see";
    EXPECT_EQ(dir.read("P.WAD"), bytes);
}

TEST(Listing, RedirectedOutputAndInputStillListWithoutATerminal)
{
    scratch dir;
    std::vector<lump> lumps = numbered_lumps(50);
    dir.write("R.WAD", wad("PWAD", lumps));
    run_options options{dir.path(), "q\nq\nq\n"};
    options.stdout_path = dir.at("out.txt");
    result r = run({"R.WAD", "-l"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(as_read(dir.read("out.txt")), expected_listing("R.WAD", "PWAD", lumps));
}

}  // namespace
