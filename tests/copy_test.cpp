// The block copy in-process: how it cuts a count into reads and writes, and
// where the bytes go; and the writes that the program's copies make.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "copy.h"
#include "lumpjack.h"
#include "platform.h"
#include "support.h"

namespace {

// The copy's system calls on the two files, seen by putting pread and
// write in front of the C library's while a test records them.
struct call {
    char kind;  // 'r' or 'w'
    std::size_t size;
    bool operator==(const call &other) const { return kind == other.kind && size == other.size; }
};
std::vector<call> *recorded_calls;

template <typename Function>
Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// With 64-bit offsets, the C library's pread is pread64.
extern "C" ssize_t pread(int fd, void *buffer, std::size_t size, off_t offset)
{
    static auto real = next_definition<ssize_t (*)(int, void *, std::size_t, off_t)>("pread64");
    if (recorded_calls != nullptr)
        recorded_calls->push_back({'r', size});
    return real(fd, buffer, size, offset);
}

extern "C" ssize_t write(int fd, const void *buffer, std::size_t size)
{
    static auto real = next_definition<ssize_t (*)(int, const void *, std::size_t)>("write");
    if (recorded_calls != nullptr && fd > 2)
        recorded_calls->push_back({'w', size});
    return real(fd, buffer, size);
}

namespace {

void PrintTo(const call &c, std::ostream *out)
{
    *out << c.kind << c.size;
}

// An input holding `bytes` and an output that already holds `head`, both
// open as the operations open them.
struct copy_files {
    test::scratch dir;
    platform_file *input = nullptr;
    platform_file *output = nullptr;

    copy_files(const std::string &bytes, const std::string &head)
    {
        dir.write("input", bytes);
        standard_streams streams;
        input = open_input(dir.at("input").c_str(), streams);
        EXPECT_NE(input, nullptr);
        output = open_output(dir.at("output").c_str());
        EXPECT_NE(output, nullptr);
        EXPECT_EQ(write_all(output, head.data(), head.size()), head.size());
    }
    std::string output_bytes()
    {
        EXPECT_TRUE(close_file(output));
        EXPECT_TRUE(close_file(input));
        return dir.read("output");
    }
};

// The blocks end where the output's blocks of 32768 bytes do: behind the
// 12 bytes of a header, the first block is 32756 bytes, and every later
// write begins at a multiple of 32768.
TEST(BlockCopy, CutsTheCountIntoBlocksThatEndOnTheOutputsBlocks)
{
    const call block{'r', 32768}, block_out{'w', 32768};
    const call first{'r', 32756}, first_out{'w', 32756};
    const struct {
        std::uint32_t count;
        std::uint64_t written;
        std::vector<call> calls;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {{'r', 1}, {'w', 1}}},
        {32768, 0, {block, block_out}},
        {32769, 0, {block, block_out, {'r', 1}, {'w', 1}}},
        {65536, 0, {block, block_out, block, block_out}},
        {100000, 0, {block, block_out, block, block_out, block, block_out, {'r', 1696}, {'w', 1696}}},
        {1, 12, {{'r', 1}, {'w', 1}}},
        {32756, 12, {first, first_out}},
        {32757, 12, {first, first_out, {'r', 1}, {'w', 1}}},
        {100000, 12, {first, first_out, block, block_out, block, block_out, {'r', 1708}, {'w', 1708}}},
        {40000, 32768 + 32767, {{'r', 1}, {'w', 1}, block, block_out, {'r', 7231}, {'w', 7231}}},
        {40000, 65536, {block, block_out, {'r', 7232}, {'w', 7232}}},
    };
    for (const auto &c : cases) {
        copy_files files(test::pattern(c.count + 100), "");
        std::vector<call> calls;
        recorded_calls = &calls;
        block_copy({files.input, "INPUT", "input"}, 0, {files.output, "output", "output"}, c.written, c.count);
        recorded_calls = nullptr;
        EXPECT_EQ(calls, c.calls) << c.count << " bytes behind " << c.written;
        files.output_bytes();
    }
}

TEST(BlockCopy, CopiesTheRangeBehindWhatTheOutputHolds)
{
    for (std::uint32_t count : {0u, 1u, 32762u, 32763u, 65536u, 100000u}) {
        std::string bytes = test::pattern(count + 5000);
        copy_files files(bytes, "HEADER");
        block_copy({files.input, "INPUT", "input"}, 777, {files.output, "output", "output"}, 6, count);
        EXPECT_EQ(files.output_bytes(), "HEADER" + bytes.substr(777, count)) << count;
    }
}

// A pipe is read on from where it is: the copy takes over behind the
// bytes read before it.
TEST(BlockCopy, APipeIsCopiedOnFromWhereItIs)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string bytes = test::pattern(40000);  // fits in the pipe, so no writer thread is needed
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    test::scratch dir;
    standard_streams streams;
    platform_file *input = open_input(("/dev/fd/" + std::to_string(ends[0])).c_str(), streams);
    close(ends[0]);
    ASSERT_NE(input, nullptr);
    platform_file *output = open_output(dir.at("output").c_str());
    ASSERT_NE(output, nullptr);

    char head[10];
    ASSERT_EQ(read_at(input, 0, head, sizeof head).got, sizeof head);
    block_copy({input, "INPUT", "input"}, sizeof head, {output, "output", "output"}, 0, 33000);
    EXPECT_TRUE(close_file(output));
    EXPECT_TRUE(close_file(input));
    EXPECT_EQ(dir.read("output"), bytes.substr(10, 33000));
}

// The file that -e and -n create is written in blocks that end on its own
// 32768-byte boundaries: -n's lump follows the 12 bytes of the header, so
// its first block is 32756 bytes, and then the directory's 16.
TEST(BlockCopy, TheFileCreatedIsWrittenInBlocksOnItsOwnBoundaries)
{
    NEEDS_STRACE();
    const std::string data = test::pattern(100000, 3);
    const struct {
        std::string option, input, bytes, created;
        std::vector<long long> writes;
    } cases[] = {
        {"-e", "G.WAD", test::wad("PWAD", {{"BIG", data}}), "out.raw", {32768, 32768, 32768, 1696}},
        {"-n", "raw.bin", data, "out.wad", {12, 32756, 32768, 32768, 1708, 16}},
    };
    for (const auto &c : cases) {
        test::scratch dir;
        dir.write(c.input, c.bytes);
        test::run_options options{dir.path(), c.created + "\nbig\n"};
        test::result r;
        const std::vector<std::string> calls = test::traced_calls("openat,write", {c.input, c.option}, options, &r);
        ASSERT_EQ(r.status, 0) << c.option << "\n" << r.out << r.err;
        int created = -1;
        std::vector<long long> writes;
        for (const std::string &line : calls) {
            const test::traced_call call = test::parse_call(line);
            if (call.name == "openat" && call.args.size() > 1 && call.args[1] == "\"" + c.created + "\"")
                created = static_cast<int>(call.result);
            else if (call.name == "write" && created >= 0 && call.fd() == created)
                writes.push_back(call.result);
        }
        EXPECT_EQ(writes, c.writes) << c.option;
    }
}

}  // namespace
