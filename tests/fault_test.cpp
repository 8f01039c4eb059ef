// Every system call of an extraction and a creation made to fail in turn.
//
// For each of read, write, lseek, close, openat, newfstatat and fcntl, each
// call the program makes once it has started is made to fail, one run at a
// time, with EIO, ENOSPC and EINTR (strace's fault injection), for a lump
// and a raw file of 100 KB and of 1 MiB. No run may end with status 0 and
// anything but the right bytes, and none may change its input: a failure is
// reported and ends the run with 255, or is overcome (EINTR on the copy's
// own reads and writes is simply retried).
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "support.h"

using namespace test;

namespace {

const char *const CALLS[] = {"read", "write", "lseek", "close", "openat", "newfstatat", "fcntl"};
const char *const ERRORS[] = {"EIO", "ENOSPC", "EINTR"};

struct scenario {
    std::string what;
    std::vector<std::string> args;
    std::string answers;
    std::string input_name, input;
    std::string output_name, output;  // the file created, and its bytes when all goes well
    std::string done;                 // how standard output ends when all goes well
};

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    return bytes;
}

// The lump to extract starts inside stdio's first buffer and has more than
// a buffer's worth of bytes behind it, so that a copy starting where stdio
// had read ahead to would find enough bytes to end "successfully".
std::vector<scenario> scenarios()
{
    std::vector<scenario> all;
    for (std::size_t size : {100u * 1000u, 1024u * 1024u}) {
        std::string data = pattern(size);
        std::string label = size < 1024 * 1024 ? "100 KB" : "1 MiB";
        all.push_back({"-e, a lump of " + label, {"GAME.WAD", "-e"}, "out.raw\nbig\n", "GAME.WAD",
                       wad("PWAD", {{"SMALL", "abc"}, {"BIG", data}, {"AFTER", std::string(10000, 'a')}}), "out.raw", data,
                       "Done.\nout.raw created and written."});
        std::uint32_t length = static_cast<std::uint32_t>(size);
        all.push_back({"-n, a raw file of " + label, {"raw.bin", "-n"}, "out.wad\nbig\n", "raw.bin", data, "out.wad",
                       header("PWAD", 1, length + 12) + data + entry(12, length, "BIG"),
                       "out.wad created and written."});
    }
    return all;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The position of the first call of `name` that the program itself makes:
// those before its first own call (fcntl on descriptor 0, as it checks the
// standard descriptors, or else the opening of its input) belong to the
// loader and the runtimes.
int first_own_call(const std::vector<std::string> &calls, const std::string &name, const std::string &input)
{
    int before = 0;
    for (const std::string &line : calls) {
        if (line.rfind("fcntl(0, F_GETFD)", 0) == 0 || line.find("\"" + input + "\"") != std::string::npos)
            return before + 1;
        if (line.compare(0, name.size() + 1, name + "(") == 0)
            ++before;
    }
    return 0;
}

int count_of(const std::vector<std::string> &calls, const std::string &name)
{
    int count = 0;
    for (const std::string &line : calls)
        count += line.compare(0, name.size() + 1, name + "(") == 0;
    return count;
}

class FaultSweep : public ::testing::TestWithParam<const char *> {};

TEST_P(FaultSweep, NoFailureEndsAsSuccessOrTouchesTheInput)
{
    POSIX_ONLY("strace's fault injection");
    if (!strace_works())
        GTEST_SKIP() << "strace cannot trace here";
    const std::string call = GetParam();
    int runs = 0, succeeded = 0;
    for (const scenario &s : scenarios()) {
        SCOPED_TRACE(s.what);
        scratch dir;
        dir.write(s.input_name, s.input);
        run_options clean{dir.path(), s.answers};
        std::vector<std::string> calls = traced_calls("read,write,lseek,close,openat,newfstatat,fcntl", s.args, clean);
        ASSERT_EQ(dir.read(s.output_name), s.output) << "the run without failures";
        int first = first_own_call(calls, call, s.input_name);
        int last = count_of(calls, call);
        ASSERT_GT(first, 0) << "the program's own calls were not found";

        for (int nth = first; nth <= last; ++nth) {
            for (const char *error : ERRORS) {
                std::remove(dir.at(s.output_name).c_str());
                run_options options = clean;
                options.wrapper = failing_call(call, error, nth);
                options.timeout_ms = 20000;
                result r = run(s.args, options);
                ++runs;
                std::string where = call + " #" + std::to_string(nth) + " fails with " + error;
                ASSERT_FALSE(r.timed_out) << where;
                EXPECT_EQ(r.signal, 0) << where;
                EXPECT_TRUE(r.status == 0 || r.status == 255) << where << ": status " << r.status << "\n" << r.err;
                EXPECT_EQ(dir.read(s.input_name), s.input) << where << ": the input changed";
                if (r.status == 0) {
                    ++succeeded;
                    EXPECT_EQ(dir.read(s.output_name), s.output) << where << ": success with the wrong bytes";
                    EXPECT_TRUE(ends_with(r.out, s.done)) << where << "\n" << r.out;
                } else {
                    EXPECT_FALSE(ends_with(r.out, s.done)) << where << ": a failure reported as done";
                }
            }
        }
    }
    std::cout << call << ": " << runs << " runs, " << succeeded << " of them overcame the failure\n";
    RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Call, FaultSweep, ::testing::ValuesIn(CALLS),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
