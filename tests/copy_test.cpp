// The block copy in-process: how it cuts a count into reads and writes, and
// where it leaves both streams.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "copy.h"
#include "lumpjack.h"

namespace {

// The copy's system calls on the two files, seen by putting read and write
// in front of the C library's while a test records them.
struct call {
    char kind;  // 'r' or 'w'
    std::size_t size;
    bool operator==(const call &other) const { return kind == other.kind && size == other.size; }
};
std::vector<call> *recorded_calls;
int recorded_input = -1, recorded_output = -1;

template <typename Function>
Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void *buffer, std::size_t size)
{
    static auto real = next_definition<ssize_t (*)(int, void *, std::size_t)>("read");
    if (recorded_calls != nullptr && fd == recorded_input)
        recorded_calls->push_back({'r', size});
    return real(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void *buffer, std::size_t size)
{
    static auto real = next_definition<ssize_t (*)(int, const void *, std::size_t)>("write");
    if (recorded_calls != nullptr && fd == recorded_output)
        recorded_calls->push_back({'w', size});
    return real(fd, buffer, size);
}

namespace {

void PrintTo(const call &c, std::ostream *out)
{
    *out << c.kind << c.size;
}

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
    return bytes;
}

TEST(BlockCopy, CutsTheCountIntoWholeBlocksAndOneRest)
{
    const call block{'r', 32768}, block_out{'w', 32768};
    const struct {
        std::uint32_t count;
        std::vector<call> calls;
    } cases[] = {
        {0, {}},
        {1, {{'r', 1}, {'w', 1}}},
        {32768, {block, block_out}},
        {32769, {block, block_out, {'r', 1}, {'w', 1}}},
        {65536, {block, block_out, block, block_out}},
        {100000, {block, block_out, block, block_out, block, block_out, {'r', 1696}, {'w', 1696}}},
    };
    for (const auto &c : cases) {
        std::FILE *input = std::tmpfile();
        std::FILE *output = std::tmpfile();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);
        std::string bytes = pattern(c.count + 100);
        std::fwrite(bytes.data(), 1, bytes.size(), input);
        std::rewind(input);

        std::vector<call> calls;
        recorded_input = fileno(input);
        recorded_output = fileno(output);
        recorded_calls = &calls;
        block_copy(input, output, c.count, "output");
        recorded_calls = nullptr;
        // Handing the input back to stdio may read up to the stream's next
        // buffer boundary; that read is the stream's, after the copy's last write.
        if (!calls.empty() && calls.back().kind == 'r' && calls.back().size < 4096 &&
            std::count_if(calls.begin(), calls.end(), [](const call &x) { return x.kind == 'w'; }) > 0)
            calls.pop_back();
        EXPECT_EQ(calls, c.calls) << c.count << " bytes";
        std::fclose(input);
        std::fclose(output);
    }
}

TEST(BlockCopy, LeavesBothFilesRightBehindTheBytesMoved)
{
    for (std::uint32_t count : {0u, 1u, 32768u, 32769u, 65536u, 100000u}) {
        std::FILE *input = std::tmpfile();
        std::FILE *output = std::tmpfile();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);
        std::string bytes = pattern(count + 5000);
        std::fwrite(bytes.data(), 1, bytes.size(), input);
        std::fputs("HEADER", output);
        std::fseek(input, 777, SEEK_SET);

        block_copy(input, output, count, "output");
        EXPECT_EQ(std::ftell(input), 777 + static_cast<long>(count)) << count;
        EXPECT_EQ(std::ftell(output), 6 + static_cast<long>(count)) << count;

        std::string copied(count + 6, '\0');
        std::rewind(output);
        EXPECT_EQ(std::fread(&copied[0], 1, copied.size(), output), copied.size());
        EXPECT_EQ(copied, "HEADER" + bytes.substr(777, count)) << count;
        std::fclose(input);
        std::fclose(output);
    }
}

TEST(BlockCopy, InputThatCannotSeekKeepsWhatStdioReadAhead)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string bytes = pattern(40000);  // fits in the pipe, so no writer thread is needed
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    std::FILE *input = fdopen(ends[0], "rb");
    std::FILE *output = std::tmpfile();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    char head[10];
    ASSERT_EQ(std::fread(head, 1, sizeof head, input), sizeof head);  // stdio now holds bytes read ahead
    block_copy(input, output, 33000, "output");

    std::string copied(33000, '\0');
    std::rewind(output);
    EXPECT_EQ(std::fread(&copied[0], 1, copied.size(), output), copied.size());
    EXPECT_EQ(copied, bytes.substr(10, 33000));
    std::fclose(input);
    std::fclose(output);
}

}  // namespace
