// The command line, the usage screen, the option checks and the input check.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "platform_file.h"
#include "support.h"

using namespace test;

namespace {

// The count of arguments is judged before anything else: unless there are exactly two, the usage
// screen is the whole output and the status is 0, not the 255 of a refused option or file.
TEST(CommandLine, WrongArgumentCountShowsUsageWithStatusZero)
{
    // The lists hold zero, one, three and four arguments. "GAME.WAD" alone and "-l" alone get the
    // same screen, so what the one argument says plays no part.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"GAME.WAD"},
        {"-l"},
        {"GAME.WAD", "-l", "extra"},
        {"a", "b", "c", "d"},
    };
    for (const auto &args : cases) {
        // A fresh folder for each case, so the empty listing at the end proves that this run
        // created nothing.
        scratch dir;
        result r = run(args, {dir.path()});
        EXPECT_EQ(r.out, USAGE) << args.size() << " arguments";
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.names().empty());
    }
}

// The checks run in a fixed order, length, then dash, then letter, and the first that fails gives
// the only message. So "l" is refused for its length though it also lacks the dash, and "--"
// passes length and dash and fails on its second character. Letters are case-sensitive: "-L" is
// refused.
TEST(CommandLine, BadOptionsGetTheirMessageAlone)
{
    const std::string length = OPTION_LENGTH;
    const std::string dash = OPTION_DASH;
    const std::string letter = OPTION_LETTER;
    const struct {
        std::string option, message;
    } cases[] = {
        {"l", length},   {"-ll", length},  {"", length},     {"-", length},
        {"/l", dash},    {"ll", dash},     {"--", letter},   {"-L", letter},
        {"-N", letter},  {"-E", letter},   {"-x", letter},
    };
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", {}));
    for (const auto &c : cases) {
        // One name exists and the other does not, yet the output must be the same: the option is
        // judged before the file is looked for.
        for (const std::string file : {"GAME.WAD", "missing.wad"}) {
            result r = run({file, c.option}, {dir.path()});
            EXPECT_EQ(r.out, c.message) << "option '" << c.option << "' with " << file;
            EXPECT_EQ(r.status, 255);
        }
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GAME.WAD"});
}

// Any two bytes make an option of the right length; a byte above 127 is
// no letter.
TEST(CommandLine, AnOptionOfTwoBytesIsJudgedByItsSecond)
{
    POSIX_ONLY("arguments of any bytes: Windows passes them as text, in UTF-8 here");
    scratch dir;
    // "\xc3" is a single byte, so the option is two bytes long and starts with a dash; only the
    // letter check is left to refuse it. Where char is signed this byte is a negative value, which
    // a letter test must cope with.
    result r = run({"GAME.WAD", "-\xc3"}, {dir.path()});
    EXPECT_EQ(r.out, OPTION_LETTER);
    EXPECT_EQ(r.status, 255);
}

TEST(CommandLine, OverlongFileNameIsRefusedAfterTheOptionCheck)
{
    const std::string too_long = INPUT_NAME_TOO_LONG;
    // Both arguments are bad here, the name by its length and the option by its letter. The
    // option's message must win, which fixes the order of the two checks. It stands ahead of
    // POSIX_ONLY because only the limit itself is tied to the platform.
    result r = run({std::string(5000, 'a'), "-q"});
    EXPECT_EQ(r.out, OPTION_LETTER);
    EXPECT_EQ(r.status, 255);

    POSIX_ONLY("the limit: a Windows command line cannot hold a name as long as the longest path");
    // The first two rows sit on either side of the limit. A name of exactly longest_name() bytes
    // passes the length check and fails only on opening, with the name shown in upper case ('a'
    // becomes 'A'); one byte more gets the length message instead.
    const struct {
        std::size_t length;
        std::string out;
    } cases[] = {
        {longest_name(), unable_to_open_wad(std::string(longest_name(), 'A'))},
        {longest_name() + 1, too_long},
        {5000, too_long},
    };
    for (const auto &c : cases) {
        r = run({std::string(c.length, 'a'), "-l"});
        EXPECT_EQ(r.out, c.out) << c.length;
        EXPECT_EQ(r.status, 255) << c.length;
    }
}

// ---- The input check ------------------------------------------------------


// A file whose first read fails (the memory file of the process that reads
// it, whose first page is never mapped) is no file of the wrong kind: the
// read message, and the system's reason; the Windows build too, which
// strace cannot reach (see AHeaderThatCannotBeReadIsAReadError).
TEST(InputCheck, AReadErrorOnTheHeaderIsTheReadMessage)
{
    const std::string given = windows_build() ? "Z:\\proc\\self\\mem" : "/proc/self/mem";
    std::string shown = given;
    for (char &c : shown)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const std::string option : {"-l", "-e"}) {
        result r = run({given, option});
        EXPECT_EQ(r.out, reading_error(shown)) << option;
        EXPECT_TRUE(is_reason_line(r.err, given, EIO)) << option << ": " << r.err;
        EXPECT_EQ(r.status, 255) << option;
    }
}

TEST(InputCheck, IdentificationDecidesByTheFirstFourBytes)
{
    // The count matters only in accepted rows; refused ones carry a 0 that is not compared. Bytes
    // absent from a short header read as zero, and the count is little-endian: "PWAD\x05" gives 05
    // 00 00 00, which is 5, and a bare "IWAD" gives 0.
    const struct {
        const char *what;
        std::string bytes;
        bool accepted;
        long long count;
    } cases[] = {
        {"a PWAD", header("PWAD", 0, 12), true, 0},
        {"an IWAD", header("IWAD", 0, 12), true, 0},
        {"lower case", header("pwad", 0, 12), false, 0},
        {"mixed case", header("IwAd", 0, 12), false, 0},
        {"a zero byte among the four", header(std::string("PWA\0", 4), 0, 12), false, 0},
        {"empty", "", false, 0},
        {"three bytes", "PWA", false, 0},
        {"exactly IWAD", "IWAD", true, 0},
        {"five bytes", "PWAD\x05", true, 5},
        {"eleven bytes", "PWAD\x02\x00\x00\x00\x10\x00\x00", true, 2},
        {"a count beyond the file", header("PWAD", 1000000, 12), true, 1000000},
        {"another magic", header("ZWAD", 0, 12), false, 0},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("x.wad", c.bytes);
        result r = run({"x.wad", "-l"}, {dir.path()});
        if (c.accepted) {
            // Only the start of the output is compared, because a count above zero makes entry
            // lines follow the head, and this test is not about those. substr from 0 is valid even
            // if the output is shorter than the head; the comparison then just fails.
            EXPECT_EQ(r.out.substr(0, listing_head("X.WAD", c.bytes.substr(0, 4), c.count).size()),
                      listing_head("X.WAD", c.bytes.substr(0, 4), c.count))
                << c.what;
            EXPECT_EQ(r.status, 0) << c.what;
        } else {
            EXPECT_EQ(r.out, NOT_A_WAD) << c.what;
            EXPECT_EQ(r.status, 255) << c.what;
        }
        // Accepted or refused, the input must come out of the run byte for byte as it went in.
        EXPECT_EQ(dir.read("x.wad"), c.bytes) << c.what;
    }
}

// A header cut short lists as a WAD of what its bytes say, the missing
// bytes read as zero, and says so on standard error.
TEST(InputCheck, AHeaderCutShortIsSaidSo)
{
    // The second row has 5 bytes, so the count is 2 with no directory behind it: two empty entries
    // are listed and a second warning follows the one about the header. The third row passes its
    // length, 11, because the literal contains zero bytes; its count is 0, so no entries follow.
    // The last row is a whole header of 12 bytes, the shortest that gives no warning.
    const struct {
        std::string bytes, out, err;
    } cases[] = {
        {"PWAD", listing_head("X.WAD", "PWAD", 0), cut_header_warning("X.WAD", 4)},
        {"IWAD\x02", listing_head("X.WAD", "IWAD", 2) + entry_line("", 0, 0) + entry_line("", 0, 0),
         cut_header_warning("X.WAD", 5) + unread_warning("X.WAD", 2, 2)},
        {std::string("PWAD\0\0\0\0\x04\0\0", 11), listing_head("X.WAD", "PWAD", 0), cut_header_warning("X.WAD", 11)},
        {header("PWAD", 0, 12), listing_head("X.WAD", "PWAD", 0), ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("x.wad", c.bytes);
        result r = run({"x.wad", "-l"}, {dir.path()});
        EXPECT_EQ(r.out, c.out) << c.bytes.size() << " bytes";
        EXPECT_EQ(r.err, c.err) << c.bytes.size() << " bytes";
        // A cut header is a warning only, so the status stays 0.
        EXPECT_EQ(r.status, 0) << c.bytes.size() << " bytes";
    }
}

// A WAD on a failing disk is not "not a valid wad file" (its header's read
// made to fail here with strace), and a read that is interrupted is tried again.
TEST(InputCheck, AHeaderThatCannotBeReadIsAReadError)
{
    NEEDS_STRACE();
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", "bytes"}});
    dir.write("X.WAD", bytes);
    for (const std::string option : {"-l", "-e"}) {
        run_options options{dir.path(), "out.raw\ndata\n"};
        // The first pread64 on the WAD fails with EIO, and that must end the run with the reading
        // error instead of the message for a file that is no WAD.
        options.wrapper = failing_call("pread64", "EIO", "1", dir.at("X.WAD"));
        result r = run({"X.WAD", option}, options);
        EXPECT_EQ(r.out, reading_error("X.WAD")) << option;
        EXPECT_EQ(r.status, 255) << option;
        // The same read fails with EINTR this time. The program has to repeat it and finish
        // normally, so the status is 0 where EIO gave 255.
        options.wrapper = failing_call("pread64", "EINTR", "1", dir.at("X.WAD"));
        r = run({"X.WAD", option}, options);
        EXPECT_EQ(r.status, 0) << option << ": " << r.out;
    }
    // Checked after the loop, since only the "-e" run whose read was repeated gets as far as
    // writing out.raw. The lump DATA was found by the typed name "data".
    EXPECT_EQ(dir.read("out.raw"), "bytes");
    EXPECT_EQ(dir.read("X.WAD"), bytes);
}

// The design's message on standard output, and the system's reason, with
// the name as typed, on standard error.
void expect_open_message(const std::string &name, const std::string &shown, int error, const run_options &options)
{
    // Both options must report a failed open alike. The answers in options are there for "-e",
    // which would otherwise ask for them.
    for (const std::string option : {"-l", "-e"}) {
        result r = run({name, option}, options);
        EXPECT_EQ(r.out, unable_to_open_wad(shown)) << name << " " << option;
        EXPECT_TRUE(is_reason_line(r.err, name, error)) << name << " " << option << ": " << r.err;
        EXPECT_EQ(r.status, 255) << name << " " << option;
    }
}

TEST(InputCheck, FilesThatCannotBeOpenedGetTheOpenMessage)
{
    scratch dir;
    // A folder under a WAD's name: typed in lower case it must give EISDIR, not ENOENT, so the
    // name is matched first and the folder refused afterwards.
    mkdir(dir.at("FOLDER.WAD").c_str(), 0755);
    expect_open_message("nothing.wad", "NOTHING.WAD", ENOENT, {dir.path(), "out.raw\nL1\n"});
    expect_open_message("folder.wad", "FOLDER.WAD", EISDIR, {dir.path(), "out.raw\nL1\n"});
    expect_open_message("no/such.wad", "NO/SUCH.WAD", ENOENT, {dir.path(), "out.raw\nL1\n"});
    // The answers named out.raw, yet it must not exist: the input is opened before the output is
    // created.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"FOLDER.WAD"});
}

TEST(InputCheck, AFileThatMayNotBeReadGetsTheOpenMessage)
{
    POSIX_ONLY("permission bits and other users");
    scratch dir;
    dir.write("SECRET.WAD", wad("PWAD", numbered_lumps(2)));
    chmod(dir.at("SECRET.WAD").c_str(), 0);
    run_options options{dir.path(), "out.raw\nL1\n"};
    // Root may read a file whatever its mode bits say, so mode 0 is a real barrier only when the
    // program runs as another user.
    options.wrapper = as_unprivileged_user(dir.path());
    expect_open_message("secret.wad", "SECRET.WAD", EACCES, options);
    EXPECT_FALSE(dir.exists("out.raw"));
}

// The record the program keeps for an open file is allocated as the file
// is opened: when it cannot be, the file counts as not opened, with the
// system's reason, and whatever was printed before is still there. The
// file to create is left as it was.
TEST(InputCheck, ARecordOfAnOpenFileThatCannotBeAllocatedIsAFailureToOpen)
{
    POSIX_ONLY("a preload that makes an allocation fail");
#ifdef LUMPJACK_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime supplies new, so it cannot be made to fail from outside";
#endif
    const struct {
        const char *what;
        std::vector<std::string> args;
        int failing;  // which record's allocation fails: 1, the input's; 2, the created file's
        std::string out, given;
    } cases[] = {
        {"the input of -l", {"g.wad", "-l"}, 1, unable_to_open_wad("G.WAD"), "g.wad"},
        {"the input of -e", {"g.wad", "-e"}, 1, unable_to_open_wad("G.WAD"), "g.wad"},
        {"the raw file of -e", {"g.wad", "-e"}, 2,
         EXTRACT_QUESTIONS + searching("G.WAD", "DATA") + FOUND + cannot_create("out.raw"), "out.raw"},
        {"the raw input of -n", {"r", "-n"}, 1, BANNER + CREATING + unable_to_open_raw_file("R"), "r"},
        {"the PWAD of -n", {"r", "-n"}, 2, CREATE_FIRST_QUESTION + cannot_create("out.raw"), "out.raw"},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::string bytes = wad("PWAD", {{"DATA", "bytes"}});
        dir.write("g.wad", bytes);
        dir.write("r", "raw");
        dir.write("out.raw", "old bytes");
        run_options options{dir.path(), "out.raw\ndata\n"};
        options.env = {std::string("LD_PRELOAD=") + fail_malloc_library(),
                       "FAIL_MALLOC_SIZE=" + std::to_string(sizeof(platform_file)),
                       "FAIL_MALLOC_NTH=" + std::to_string(c.failing)};
        result r = run(c.args, options);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_TRUE(is_reason_line(r.err, c.given, ENOMEM)) << c.what << ": " << r.err;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(dir.read("out.raw"), "old bytes") << c.what;
        EXPECT_EQ(dir.read("g.wad"), bytes) << c.what;
    }
}

// A WAD that may only be read is only ever read, so it lists and extracts
// like any other, and stays as it was.
void expect_listed_and_extracted(const scratch &dir, const std::string &name, const std::string &shown,
                                 const std::vector<std::string> &wrapper = {})
{
    // The folder "out" must exist already. The name in shown serves twice, as the upper-case name
    // on the screen and as the file's real name on disk, so callers have to pass a WAD stored in
    // upper case.
    run_options options{dir.path(), "out/mapinfo.txt\nmapinfo\n"};
    options.wrapper = wrapper;
    const std::string bytes = dir.read(shown);
    result r = run({name, "-l"}, options);
    // The data starts right behind the 12-byte header: MAPINFO has 9 bytes at 12, so THINGS has
    // its 6 bytes at 12 + 9 = 21.
    EXPECT_EQ(r.out, listing_head(shown, "IWAD", 2) + entry_line("MAPINFO", 9, 12) + entry_line("THINGS", 6, 21))
        << name;
    EXPECT_EQ(r.status, 0) << name;
    r = run({name, "-e"}, options);
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    EXPECT_EQ(dir.read("out/mapinfo.txt"), "map MAP01") << name;
    // Removed so that a later call in the same folder cannot pass on the file this one extracted.
    unlink(dir.at("out/mapinfo.txt").c_str());
    EXPECT_EQ(dir.read(shown), bytes) << name;
}

void write_readable_wads(const scratch &dir)
{
    const std::string bytes = wad("IWAD", {{"MAPINFO", "map MAP01"}, {"THINGS", "things"}});
    dir.write("SYSTEM.WAD", bytes);
    dir.write("RO.WAD", bytes);
    chmod(dir.at("RO.WAD").c_str(), 0444);  // on Windows: the read-only attribute
    mkdir(dir.at("out").c_str(), 0755);
    // mkdir's mode is cut down by the umask, chmod's is not. The folder has to be writable for
    // everyone, because the unprivileged user creates the extracted file in it.
    chmod(dir.at("out").c_str(), 0777);
}

TEST(InputCheck, ReadOnlyWadsListAndExtract)
{
    scratch dir;
    write_readable_wads(dir);
    expect_listed_and_extracted(dir, "ro.wad", "RO.WAD");
}

// As the WADs a system installs are: root's, mode 0644.
TEST(InputCheck, WadsOfAnotherUserListAndExtract)
{
    POSIX_ONLY("permission bits and other users");
    scratch dir;
    write_readable_wads(dir);
    expect_listed_and_extracted(dir, "system.wad", "SYSTEM.WAD", as_unprivileged_user(dir.path()));
    expect_listed_and_extracted(dir, "ro.wad", "RO.WAD", as_unprivileged_user(dir.path()));
}

TEST(InputCheck, NameIsFoundInOtherLetterCaseOnlyWhenUnambiguous)
{
    POSIX_ONLY("a case-sensitive file system; on Windows its own case-insensitivity decides");
    scratch dir;
    // The folder holds one name without a rival and two pairs that differ only in case. An exact
    // name wins; failing that, a match in other case counts only if it is the only one. Screen
    // names are in upper case and look the same for both files of a pair, so each pair mixes IWAD
    // and PWAD: the type in the listing tells which file was opened.
    mkdir(dir.at("sub").c_str(), 0755);
    dir.write("sub/Game.Wad", wad("IWAD", {}));
    dir.write("sub/TWO.WAD", wad("PWAD", {}));
    dir.write("sub/two.wad", wad("IWAD", {}));
    dir.write("sub/Exact.wad", wad("PWAD", {}));
    dir.write("sub/EXACT.WAD", wad("IWAD", {}));
    const struct {
        std::string name, shown, type;  // empty type: not found
    } cases[] = {
        {"sub/game.wad", "SUB/GAME.WAD", "IWAD"},
        {"sub/GAME.WAD", "SUB/GAME.WAD", "IWAD"},
        {"Sub/game.wad", "SUB/GAME.WAD", ""},  // only the last part is matched
        {"sub/Two.wad", "SUB/TWO.WAD", ""},    // two candidates, none exact
        {"sub/two.wad", "SUB/TWO.WAD", "IWAD"},
        {"sub/Exact.wad", "SUB/EXACT.WAD", "PWAD"},
        {"sub/EXACT.WAD", "SUB/EXACT.WAD", "IWAD"},
    };
    for (const auto &c : cases) {
        result r = run({c.name, "-l"}, {dir.path()});
        if (c.type.empty())
            EXPECT_EQ(r.out, unable_to_open_wad(c.shown)) << c.name;
        else
            EXPECT_EQ(r.out, listing_head(c.shown, c.type, 0)) << c.name;
    }
    // No working folder is given here, and the file is stored as Game.Wad, so the match in other
    // case must work on a full path too.
    result r = run({dir.at("sub/GAME.wad"), "-l"});
    EXPECT_EQ(r.status, 0) << "an absolute path";
}

// In the root folder the name's only slash is its first character.
TEST(InputCheck, NameIsFoundInOtherLetterCaseInTheRootFolder)
{
    POSIX_ONLY("a case-sensitive file system");
    // The process id keeps test runs going on at the same time from sharing a file. The name mixes
    // cases so that its lower-case form, typed below, differs from the one on disk.
    const std::string name = "/LumpJack-Test-" + std::to_string(getpid()) + ".Wad";
    std::string shown = name;
    for (char &c : shown)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    {
        std::FILE *file = std::fopen(name.c_str(), "wb");
        if (file == nullptr)
            GTEST_SKIP() << "the root folder cannot be written here";
        // Four bytes are enough to be accepted as a WAD, and the missing count reads as zero,
        // hence the head with 0 entries expected below.
        std::fputs("IWAD", file);
        std::fclose(file);
    }
    std::string lower = name;
    for (char &c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    result r = run({lower, "-l"});
    // Deleted straight after the run and before the checks, since this file lies outside any
    // scratch folder and nothing else here removes it.
    std::remove(name.c_str());
    EXPECT_EQ(r.out, listing_head(shown, "IWAD", 0));
    EXPECT_EQ(r.status, 0);
}

}  // namespace
