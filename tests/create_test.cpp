// Option -n: the dialogue, the PWAD written byte for byte, and its failures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>

#include "support.h"

using namespace test;

namespace {


// Runs the program's -n option in scratch folders, feeding it answers on standard input, and
// compares its output, exit status and the files left behind with what they must be. Two helpers
// give the expected results of a successful run: this one builds the dialogue, and pwad_of builds
// the file byte for byte. Failures are checked as closely, because the point at which a run stops
// decides whether the PWAD named is missing, empty, cut after its header or still the old file.
// The closing parts cover special inputs such as devices and FIFOs, then a round trip through -n,
// -l and -e. The helper hides the one-argument created of namespace test, so calls to that one
// must be qualified.
std::string created(const std::string &file, const std::string &name, const std::string &out, int name_prompts = 1)
{
    std::string text = CREATE_FIRST_QUESTION;
    // The lump name is asked for once per answer read, so three empty answers before a good one
    // make name_prompts 4.
    for (int i = 0; i < name_prompts; ++i)
        text += NEW_LUMP_QUESTION;
    return text + inserting(file, name, out) + test::created(out);
}

// The one-lump PWAD that wraps `data` under the 8-byte name field `field`.
std::string pwad_of(const std::string &data, const std::string &field)
{
    // The directory follows the data, so its offset is the 12 header bytes plus the data: 13 for
    // one byte. With the 16-byte entry behind it, the file is the data's size plus 28.
    return header("PWAD", 1, static_cast<std::uint32_t>(data.size() + 12)) + data +
           entry(12, static_cast<std::uint32_t>(data.size()), field);
}

// The expected bytes are spelled out here instead of coming from pwad_of, so a mistake in that
// helper cannot hide one in the program.
TEST(Create, OneByteGivesTheExactTwentyNineBytes)
{
    scratch dir;
    dir.write("a.raw", "X");
    result r = run({"a.raw", "-n"}, {dir.path(), "a.wad\na\n"});
    EXPECT_EQ(r.out, created("A.RAW", "A", "a.wad"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The length 29 must be given because the literal holds zero bytes, at which a plain
    // conversion to a string would stop. It is 12 header bytes, 1 of data and 16 of entry; the
    // directory is at 0x0d, and the lump starts at 0x0c with length 1.
    EXPECT_EQ(dir.read("a.wad"), std::string("PWAD\x01\0\0\0\x0d\0\0\0X\x0c\0\0\0\x01\0\0\0A\0\0\0\0\0\0\0", 29));
    EXPECT_EQ(dir.read("a.raw"), "X");
}

TEST(Create, WrapsTheWholeInputAndPutsTheDirectoryLast)
{
    // The sizes step across 32768 by one byte either way, and 100000 is more than three times
    // that, so a copy made in blocks of that size meets a short, an exact and a repeated block.
    for (std::size_t size : {1u, 32767u, 32768u, 32769u, 100000u}) {
        scratch dir;
        std::string data = pattern(size);
        dir.write("in.raw", data);
        result r = run({"in.raw", "-n"}, {dir.path(), "out.wad\nlump\n"});
        EXPECT_EQ(r.out, created("IN.RAW", "LUMP", "out.wad")) << size;
        EXPECT_EQ(r.status, 0);
        std::string written = dir.read("out.wad");
        EXPECT_EQ(written.size(), size + 28) << size;
        EXPECT_EQ(written, pwad_of(data, "LUMP")) << size;
    }
}

TEST(Create, LumpNameIsCutToEightAndUpperCasedFromAToZOnly)
{
    // `shown` is the name as the dialogue prints it, `field` the eight bytes stored, filled up
    // with zeros. The fourth name has nine bytes: the cut drops \xff, while \xe9 stays as it is
    // because bytes outside a to z are not changed.
    const struct {
        std::string typed, shown, field;
    } cases[] = {
        {"abcdefghijk", "ABCDEFGH", "ABCDEFGH"},
        {"EXACTLY8", "EXACTLY8", "EXACTLY8"},
        {"abcd", "ABCD", std::string("ABCD\0\0\0\0", 8)},
        {"a1-!. z\xe9\xff", "A1-!. Z\xe9", "A1-!. Z\xe9"},
        {"\xe0\xb4qz", "\xe0\xb4QZ", std::string("\xe0\xb4QZ\0\0\0\0", 8)},
        {" ", " ", std::string(" \0\0\0\0\0\0\0", 8)},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("r", "data");
        result r = run({"r", "-n"}, {dir.path(), "o.wad\n" + c.typed + "\n"});
        EXPECT_EQ(r.out, created("R", c.shown, "o.wad")) << c.typed;
        EXPECT_EQ(dir.read("o.wad"), pwad_of("data", c.field)) << c.typed;
    }
}

TEST(Create, EmptyLumpNamesAskAgainUntilAnAnswerOrEndOfInput)
{
    scratch dir;
    dir.write("r", "data");
    // After the file name come an empty line, a line with just a carriage return and another empty
    // line. All three count as empty, so "name" answers the fourth question.
    result r = run({"r", "-n"}, {dir.path(), "o.wad\n\n\r\n\nname\n"});
    EXPECT_EQ(r.out, created("R", "NAME", "o.wad", 4));
    EXPECT_EQ(r.status, 0);

    // Two empty answers and then the end of input: the question is printed three times, the last
    // one without an answer. A new file name is used so that the file checked below can only come
    // from this run.
    r = run({"r", "-n"}, {dir.path(), "new.wad\n\n\n"});
    EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + NEW_LUMP_QUESTION + NEW_LUMP_QUESTION + NEW_LUMP_QUESTION +
                         END_OF_INPUT);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("new.wad"), "") << "the PWAD was created before the question";

    r = run({"r", "-n"}, {dir.path(), ""});
    EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + END_OF_INPUT);
    EXPECT_EQ(r.status, 255);
}

TEST(Create, RawInputThatCannotBeOpenedShowsNoPrompt)
{
    scratch dir;
    mkdir(dir.at("folder").c_str(), 0755);
    // The two names fail for different reasons, ENOENT and EISDIR. The dialogue shows the name in
    // upper case, while the reason line on standard error keeps it as typed.
    for (const std::string name : {"missing.raw", "folder"}) {
        std::string shown = name == "folder" ? "FOLDER" : "MISSING.RAW";
        result r = run({name, "-n"}, {dir.path(), "o.wad\nx\n"});
        EXPECT_EQ(r.out, BANNER + CREATING + unable_to_open_raw_file(shown)) << name;
        EXPECT_TRUE(is_reason_line(r.err, name, name == "folder" ? EISDIR : ENOENT)) << name << ": " << r.err;
        EXPECT_EQ(r.status, 255);
    }
    // The input is opened before the PWAD is asked for, so o.wad must not have appeared.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});
}

TEST(Create, RawInputIsFoundInOtherCaseAndMayBeReadOnly)
{
    scratch dir;
    dir.write("Raw.Bin", "bytes");
    // Without write permission, an input opened for anything more than reading would fail for an
    // ordinary user.
    chmod(dir.at("Raw.Bin").c_str(), 0444);
    result r = run({"raw.bin", "-n"}, {dir.path(), "o.wad\nx\n"});
    EXPECT_EQ(r.out, created("RAW.BIN", "X", "o.wad"));
    EXPECT_EQ(dir.read("o.wad"), pwad_of("bytes", "X"));
}

// Every name in `same` leads to raw.bin, the input; none may be created.
void expect_input_refused(const scratch &dir, const std::vector<std::string> &same)
{
    // Taken before the runs and compared after them, so that a file created under any of the
    // refused names shows up.
    const std::vector<std::string> names = dir.names();
    for (const std::string &out : same) {
        result r = run({"raw.bin", "-n"}, {dir.path(), out + "\nx\n"});
        EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + CANNOT_OVERWRITE) << out;
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(dir.read("raw.bin"), "precious");
    EXPECT_EQ(dir.names(), names);
}

TEST(Create, RefusesToOverwriteTheInputBeforeCreatingAnything)
{
    scratch dir;
    // These are 8 bytes, fewer than the 12 needed to recognise the input by its contents. The
    // refusals must therefore come from finding that both names lead to the same file.
    dir.write("raw.bin", "precious");
    ASSERT_EQ(link(dir.at("raw.bin").c_str(), dir.at("hard").c_str()), 0);
    // The names differ in case, in path form and, for the hard link, altogether, so comparing the
    // text of the names would not be enough.
    expect_input_refused(dir, {"RAW.BIN", "raw.bin", "./raw.bin", dir.at("raw.bin"), "hard"});
}

TEST(Create, RefusesToOverwriteTheInputThroughASymbolicLink)
{
    POSIX_ONLY("symbolic links");
    scratch dir;
    dir.write("raw.bin", "precious");
    // The link's target is relative and is resolved from the folder that holds the link, so it
    // leads to the input there.
    ASSERT_EQ(symlink("raw.bin", dir.at("link").c_str()), 0);
    expect_input_refused(dir, {"link"});
}

TEST(Create, ReplacesAnExistingFileAndWrapsAWadWhole)
{
    scratch dir;
    std::string game = wad("IWAD", {{"MAP01", ""}, {"THINGS", "things"}});
    dir.write("GAME.WAD", game);
    // The old file is longer than the new PWAD, so bytes left over from it would show at the end
    // if it were not cut.
    dir.write("out.wad", std::string(5000, 'o'));
    result r = run({"GAME.WAD", "-n"}, {dir.path(), "out.wad\ngame\n"});
    EXPECT_EQ(r.out, created("GAME.WAD", "GAME", "out.wad"));
    // The input is itself a WAD but is treated as plain bytes: its header and directory end up
    // inside the single lump.
    EXPECT_EQ(dir.read("out.wad"), pwad_of(game, "GAME"));
    EXPECT_EQ(dir.read("GAME.WAD"), game);
}

// An existing file that begins with the input's bytes is the input, by
// whatever name: compared over as many of the first 64 KiB as the shorter
// of the two holds, at least 12. It is refused and kept as it was; any
// other is replaced. A file that may be written but not read cannot be
// compared, and is another file.
TEST(Create, AFileThatBeginsWithTheInputsBytesIsTheInput)
{
    // The length must exceed 65536, so that the last two long cases can change a byte on either
    // side of that limit.
    const std::string raw = pattern(70000, 9);
    // Flipping the lowest bit makes the byte differ whatever its value was.
    auto changed_at = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
        return bytes;
    };
    // The cases sit on both limits of the comparison: 11 bytes are too few and 12 are enough;
    // offset 65535 is the last byte compared and 65536 the first one ignored. `unreadable`
    // defaults to false, so just the last row sets it.
    const struct {
        const char *what;
        std::string raw, existing;
        bool refused;
        bool unreadable = false;
    } cases[] = {
        {"the same 12 bytes", raw.substr(0, 12), raw.substr(0, 12), true},
        {"the same 11 bytes, too few to tell", raw.substr(0, 11), raw.substr(0, 11), false},
        {"a longer file that begins with the input", raw.substr(0, 12), raw.substr(0, 40), true},
        {"a shorter file that the input begins with", raw.substr(0, 100), raw.substr(0, 12), true},
        {"a shorter file of 11 bytes", raw.substr(0, 100), raw.substr(0, 11), false},
        {"another first byte", raw.substr(0, 100), changed_at(raw.substr(0, 100), 0), false},
        {"another last byte", raw.substr(0, 100), changed_at(raw.substr(0, 100), 99), false},
        {"another byte at the end of the first 64 KiB", raw, changed_at(raw, 65535), false},
        {"other bytes only beyond the first 64 KiB", raw, changed_at(raw, 65536), true},
        {"the same bytes, but not to be read", raw.substr(0, 100), raw.substr(0, 100), false, true},
    };
    for (const auto &c : cases) {
        if (c.unreadable && windows_build())
            continue;  // permission bits
        scratch dir;
        dir.write("in.raw", c.raw);
        dir.write("o.wad", c.existing);
        run_options options{dir.path(), "o.wad\nlump\n"};
        // Mode 0222 allows writing but not reading. The superuser is not held back by permission
        // bits, so this case has to run as an ordinary user to mean anything.
        if (c.unreadable) {
            chmod(dir.at("o.wad").c_str(), 0222);
            options.wrapper = as_unprivileged_user(dir.path());
        }
        result r = run({"in.raw", "-n"}, options);
        if (c.refused) {
            EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + CANNOT_OVERWRITE) << c.what;
            EXPECT_EQ(r.err, holds_input_bytes("o.wad")) << c.what;
            EXPECT_EQ(r.status, 255) << c.what;
            EXPECT_EQ(dir.read("o.wad"), c.existing) << c.what;
        } else {
            EXPECT_EQ(r.out, created("IN.RAW", "LUMP", "o.wad")) << c.what;
            EXPECT_EQ(r.err, "") << c.what;
            EXPECT_EQ(r.status, 0) << c.what;
            EXPECT_EQ(dir.read("o.wad"), pwad_of(c.raw, "LUMP")) << c.what;
        }
        // Checked on both paths: neither a refusal nor a completed run may alter the input.
        EXPECT_EQ(dir.read("in.raw"), c.raw) << c.what;
    }
}

// An existing file named as the PWAD keeps its bytes until the new header
// is written: a run that ends before that leaves it as it was.
TEST(Create, AnExistingFileIsKeptUntilTheHeaderIsWritten)
{
    // The first three runs stop at successively later points, but before the header is written, so
    // "precious" must survive. The last one goes through, which shows that the same file is
    // replaced once nothing stops the run.
    const struct {
        const char *what;
        std::string raw, answers, last_words;
        bool replaced;
    } cases[] = {
        {"an empty raw input", "", "keep.wad\nfoo\n", NO_DATA, false},
        {"end of input at the lump name", "data", "keep.wad\n", END_OF_INPUT, false},
        {"a lump name too long", "data", "keep.wad\n" + std::string(longest_name() + 1, 'n') + "\n",
         ANSWER_TOO_LONG, false},
        {"a completed run", "data", "keep.wad\nfoo\n", test::created("keep.wad"), true},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("raw.lmp", c.raw);
        dir.write("keep.wad", "precious");
        result r = run({"raw.lmp", "-n"}, {dir.path(), c.answers});
        // Compares just the end of the output. The min keeps the subtraction from wrapping below
        // zero when the output is shorter than expected; substr would then throw instead of
        // letting the comparison fail.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.last_words.size())), c.last_words) << c.what;
        EXPECT_EQ(r.status, c.replaced ? 0 : 255) << c.what;
        EXPECT_EQ(dir.read("keep.wad"), c.replaced ? pwad_of("data", "FOO") : "precious") << c.what;
    }
}

// Created files get the permissions the user's umask leaves of 0666, as
// files that any other tool creates; a replaced file keeps its own.
TEST(Create, CreatedFilesTakeTheUmask)
{
    POSIX_ONLY("permission bits");
    // The modes are 0666 without the umask's bits: 022 leaves 0644, 077 leaves 0600 and 002 leaves
    // 0664. The last row expects 0640, the old file's own mode; created anew under umask 022 it
    // would be 0644.
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string answers, created, umask;
        mode_t mode;
    } cases[] = {
        {"-n, umask 022", {"raw.lmp", "-n"}, "new.wad\nfoo\n", "new.wad", "022", 0644},
        {"-n, umask 077", {"raw.lmp", "-n"}, "new.wad\nfoo\n", "new.wad", "077", 0600},
        {"-e, umask 002", {"GAME.WAD", "-e"}, "new.raw\nfoo\n", "new.raw", "002", 0664},
        {"-e, a file there already", {"GAME.WAD", "-e"}, "old.raw\nfoo\n", "old.raw", "022", 0640},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("raw.lmp", "data");
        dir.write("GAME.WAD", wad("PWAD", {{"FOO", "data"}}));
        dir.write("old.raw", "old");
        // Set with chmod because the mode of a file just written depends on the umask of the test
        // process.
        chmod(dir.at("old.raw").c_str(), 0640);
        run_options options{dir.path(), c.answers};
        // The shell sets the umask and then replaces itself with the program. The final "sh" fills
        // $0, so that "$@" holds the complete command; without it the first word would be lost.
        options.wrapper = {"/bin/sh", "-c", "umask " + c.umask + "; exec \"$@\"", "sh"};
        result r = run(c.args, options);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.out;
        struct stat info {};
        ASSERT_EQ(stat(dir.at(c.created).c_str(), &info), 0) << c.what;
        // The mask removes the file type bits, which st_mode holds as well.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.what;
    }
}

TEST(Create, FailuresLeaveWhatTheyLeaveAndNeverReportSuccess)
{
    // In `left`, nullopt means that no file may exist, while an empty string means that one must
    // exist and hold nothing. An `error` of 0 stands for an empty standard error.
    const struct {
        const char *what;
        std::size_t raw_size;
        std::string outname, out;
        std::optional<std::string> left;  // what the PWAD holds afterwards, if it is there
        int error;                        // the system's reason for it, if there is one
    } cases[] = {
        {"an empty raw input", 0, "o.wad", CREATE_FIRST_QUESTION + NO_DATA, "", 0},
        {"a folder that does not exist", 10, "no/o.wad", CREATE_FIRST_QUESTION + cannot_create("no/o.wad"),
         std::nullopt, ENOENT},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("r", std::string(c.raw_size, 'r'));
        result r = run({"r", "-n"}, {dir.path(), c.outname + "\nx\n"});
        EXPECT_EQ(r.out, c.out) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(r.err, "") << c.what;
        } else {
            EXPECT_TRUE(is_reason_line(r.err, c.outname, c.error)) << c.what << ": " << r.err;
        }
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(dir.exists(c.outname), c.left.has_value()) << c.what;
        if (c.left) {
            EXPECT_EQ(dir.read(c.outname), *c.left) << c.what;
        }
    }
}

TEST(Create, AFullDiskIsAWriteError)
{
    // Writes to /dev/full fail with ENOSPC. If output is buffered, a small file may not fail until
    // it is flushed, a larger one already during the copy; both must end in the same message.
    for (std::size_t size : {10u, 40000u}) {
        scratch dir;
        dir.write("r", std::string(size, 'r'));
        result r = run({"r", "-n"}, {dir.path(), "/dev/full\nx\n"});
        EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + NEW_LUMP_QUESTION + inserting("R", "X", "/dev/full") +
                             writing_error("/dev/full"))
            << size;
        EXPECT_TRUE(is_reason_line(r.err, "/dev/full", ENOSPC)) << size << ": " << r.err;
        EXPECT_EQ(r.status, 255) << size;
    }
}

// Every byte of the header's and the entry's numbers is written: a raw
// input of more than 2^24 bytes has all four in use.
TEST(Create, LargeSizesAreWrittenInAllFourBytes)
{
    scratch dir;
    // This is 0x01010203, and the directory offset, 12 more, is 0x0101020f. No byte of either is
    // zero, and a lost or swapped high byte changes the result or its neighbours.
    const std::uint32_t size = (1u << 24) + 0x010203;
    int fd = open(dir.at("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Writing three bytes at size - 3 sets the file's length to exactly `size`; the gap before
    // them reads as zeros and need not take up disk space.
    ASSERT_EQ(pwrite(fd, "end", 3, size - 3), 3);
    close(fd);
    result r = run({"big", "-n"}, {dir.path(), "o.wad\nbig\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string written = dir.read("o.wad");
    // An ASSERT, because substr below would throw if the file were shorter than its start
    // position.
    ASSERT_EQ(written.size(), size + 28u);
    EXPECT_EQ(written.substr(0, 12), header("PWAD", 1, size + 12));
    // The data begins at 12, so its last three bytes are at size + 9; with the 16 bytes of the
    // entry that makes 19.
    EXPECT_EQ(written.substr(size + 9, 19), "end" + entry(12, size, "BIG"));
}

// A block device has no length in its file system entry: it is measured
// at its end, and wrapped whole. The device is a loop device over an image.
TEST(Create, ABlockDeviceIsWrappedWhole)
{
    POSIX_ONLY("block devices");
    scratch dir;
    // 65536 is a multiple of the 512-byte sector, so the device has the same length as its image
    // and no tail is lost.
    const std::string data = pattern(65536, 5);
    dir.write("disk.img", data);
    // Declared after `dir` and so destroyed before it, while the image file still exists.
    loop_device device(dir.at("disk.img"));
    if (device.path().empty())
        GTEST_SKIP() << "no loop device can be made here";
    result r = run({device.path(), "-n"}, {dir.path(), "o.wad\ndisk\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("o.wad"), pwad_of(data, "DISK"));
}

// A device is measured at its end too: the null device ends at once, so it
// holds no data to wrap, and the PWAD named is left created and empty. A
// device holds no file's bytes, so standard output on the same device is
// no way into the input.
TEST(Create, TheNullDeviceAsTheRawInputHoldsNoData)
{
    POSIX_ONLY("character devices");
    for (bool onto_it : {false, true}) {
        const char *what = onto_it ? "standard output on the null device" : "standard output a pipe";
        scratch dir;
        run_options options{dir.path(), "o.wad\nx\n"};
        // Output sent to the device cannot be read back, which is why the dialogue is compared in
        // the other round alone.
        if (onto_it)
            options.stdout_path = "/dev/null";
        result r = run({"/dev/null", "-n"}, options);
        if (!onto_it) {
            EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + NO_DATA);
        }
        EXPECT_EQ(r.status, 255) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"o.wad"}) << what;
        EXPECT_EQ(dir.read("o.wad"), "") << what;
    }
}

TEST(Create, RawInputsTooLargeForAWadAreRefused)
{
    // The limit follows from the directory offset: 2147483635 + 12 is 2147483647, the largest
    // signed 32-bit number, and one byte more goes past it. The sizes from 2^32 up must be judged
    // before they are narrowed to 32 bits.
    const struct {
        long long size;
        bool accepted;
    } cases[] = {
        // The directory at 12 + the size: 2147483647 at the most.
        {2147483635LL, true},
        {2147483636LL, false},
        {2147483647LL, false},
        {2147483648LL, false},
        {4294967296LL, false},  // would read as 0 in 32 bits
        {4294967297LL, false},  // would read as 1
    };
    for (const auto &c : cases) {
        scratch dir;
        int fd = open(dir.at("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, so the huge inputs are made at once.
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        close(fd);
        // The accepted case goes to the null device: 2 GiB of holes need no disk.
        std::string out = c.accepted ? null_device() : "o.wad";
        run_options options{dir.path(), out + "\nbig\n"};
        // The accepted input is copied in full, about 2 GiB, so the run is given a time limit
        // meant for large copies.
        options.timeout_ms = LARGE_COPY_TIMEOUT_MS;
        result r = run({"big", "-n"}, options);
        if (c.accepted) {
            EXPECT_EQ(r.out, created("BIG", "BIG", null_device())) << c.size;
            EXPECT_EQ(r.status, 0) << c.size;
        } else {
            // The refusal comes before the lump name is asked for, though the PWAD has by then
            // been created and stays empty.
            EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + TOO_LARGE) << c.size;
            EXPECT_EQ(r.err, "") << c.size;
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(dir.read("o.wad"), "");
        }
    }
}

// A FIFO's open waits for its writer; a FIFO has no length to wrap.
TEST(Create, AFifoAsTheRawInputIsAReadError)
{
    POSIX_ONLY("FIFOs");
    scratch dir;
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    // Must be set up before the run: opening a FIFO for reading blocks until something opens it
    // for writing.
    writer_after later(dir.at("fifo"), "raw bytes", 200);
    result r = run({"fifo", "-n"}, {dir.path(), "o.wad\nx\n"});
    EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + reading_error("FIFO"));
    // Its length cannot be known without reading it.
    EXPECT_EQ(r.err, "lumpjack: fifo: " + std::string(std::strerror(ESPIPE)) + "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("o.wad"), "");
}

TEST(Create, ATerminalAsTheRawInputIsAReadError)
{
    POSIX_ONLY("/dev/tty");
    scratch dir;
    // The answers come from a file because the terminal itself is the raw input here.
    dir.write("answers", "t.wad\nx\n");
    terminal_run t({"/dev/tty", "-n"}, dir.path(), "", dir.at("answers"));
    EXPECT_EQ(t.wait_exit(), 255);
    // Standard output and standard error both go to the terminal, so the message and the reason
    // line are expected in one text.
    EXPECT_EQ(t.output(), CREATE_FIRST_QUESTION + reading_error("/DEV/TTY") + "\nlumpjack: /dev/tty: " +
                              std::strerror(ESPIPE) + "\n");
    EXPECT_EQ(dir.read("t.wad"), "");
}

TEST(Create, AllocationFailureLeavesTheHeaderOnly)
{
    POSIX_ONLY("a preload that makes malloc fail");
#ifdef LUMPJACK_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime supplies malloc, so it cannot be made to fail from outside";
#endif
    scratch dir;
    dir.write("r", "data");
    run_options options{dir.path(), "o.wad\nx\n"};
    // LD_PRELOAD loads the library ahead of the others, so that its malloc is the one the program
    // finds.
    options.env = {std::string("LD_PRELOAD=") + fail_malloc_library()};
    result r = run({"r", "-n"}, options);
    EXPECT_EQ(r.out, CREATE_FIRST_QUESTION + NEW_LUMP_QUESTION + inserting("R", "X", "o.wad") + NO_MEMORY);
    EXPECT_EQ(r.status, 255);
    // The header is written before the memory is asked for, so it already gives the directory
    // offset 16, 12 plus the 4 bytes of "data", although neither the data nor the entry follows.
    EXPECT_EQ(dir.read("o.wad"), header("PWAD", 1, 16));
}

TEST(RoundTrip, WrapListAndExtractGiveBackTheSameBytes)
{
    scratch dir;
    std::string data = pattern(70001, 7);
    dir.write("orig.bin", data);

    result r = run({"orig.bin", "-n"}, {dir.path(), "wrapped.wad\nsprite\n"});
    // An ASSERT, because the listing and the extraction both need the file that this run makes.
    ASSERT_EQ(r.status, 0) << r.out;
    r = run({"wrapped.wad", "-l"}, {dir.path()});
    // The listing must repeat what -n stored: the name in upper case, the full length and a start
    // right behind the 12-byte header.
    EXPECT_EQ(r.out, listing_head("WRAPPED.WAD", "PWAD", 1) + entry_line("SPRITE", 70001, 12));
    EXPECT_EQ(r.status, 0);
    // The name is typed in lower case but stored as SPRITE, so the search has to convert it in the
    // same way as -n did.
    r = run({"wrapped.wad", "-e"}, {dir.path(), "back.bin\nsprite\n"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("back.bin"), data);
}

}  // namespace
