// The block copy in-process: how it cuts a count into reads and writes, and
// where it leaves both streams.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "copy.h"
#include "lumpjack.h"

namespace {

// The copy's calls of fread and fwrite, seen by putting these two in front
// of the C library's while a test records them.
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

extern "C" std::size_t fread(void *buffer, std::size_t size, std::size_t count, std::FILE *stream)
{
    static auto real = next_definition<std::size_t (*)(void *, std::size_t, std::size_t, std::FILE *)>("fread");
    if (recorded_calls != nullptr)
        recorded_calls->push_back({'r', size * count});
    return real(buffer, size, count, stream);
}

extern "C" std::size_t fwrite(const void *buffer, std::size_t size, std::size_t count, std::FILE *stream)
{
    static auto real =
        next_definition<std::size_t (*)(const void *, std::size_t, std::size_t, std::FILE *)>("fwrite");
    if (recorded_calls != nullptr)
        recorded_calls->push_back({'w', size * count});
    return real(buffer, size, count, stream);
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
        recorded_calls = &calls;
        block_copy(input, output, c.count, "output");
        recorded_calls = nullptr;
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

}  // namespace
