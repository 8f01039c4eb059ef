// Damaged WAD files made from a fixed seed, run through all three options.
//
// Each file is a small WAD damaged the ways real files are: cut short
// anywhere, counts and offsets that do not fit, lumps past the end or over
// the header, overlapping lumps, names of any bytes, a magic one bit off.
// For each one the program must end by itself with status 0 or 255, leave
// the input as it was, create nothing but the file named, and, on status 0,
// have done exactly what the file's own bytes say.
//
// Settings (environment):
//   LUMPJACK_DAMAGE_SEED   the seed (default 20261222)
//   LUMPJACK_DAMAGE_CASES  how many files (default 480)
//   LUMPJACK_DAMAGE_CASE   run this one case only
// A failing case prints its seed and number and leaves its file in the
// damage-failures folder beside the test binary.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support.h"

using namespace test;

namespace {

constexpr int BATCHES = 8;
const std::string FILE_NAME = "CASE.WAD";

unsigned long long setting(const char *name, unsigned long long fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 0) : fallback;
}

// splitmix64: the same sequence on every host and standard library.
class random_bytes {
public:
    explicit random_bytes(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint64_t n) { return static_cast<std::uint32_t>(next() % n); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(next()); }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

private:
    std::uint64_t state_;
};

std::uint32_t get32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void put32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    if (at + 4 <= bytes.size())
        bytes.replace(at, 4, le32(value));
}

std::string random_name(random_bytes &random)
{
    std::string name;
    std::size_t length = random.below(9);
    switch (random.below(6)) {
    case 0:  // the usual kind
        for (std::size_t i = 0; i < length; ++i)
            name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"[random.below(37)];
        break;
    case 1:
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>('a' + random.below(26));
        break;
    case 2:  // a zero byte in the middle, something behind it
        name = std::string("AB\0", 3) + static_cast<char>(random.u32());
        break;
    case 3:
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>(random.below(32));
        break;
    case 4:
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>(128 + random.below(128));
        break;
    default:
        for (std::size_t i = 0; i < 8; ++i)
            name += static_cast<char>(random.u32());
    }
    return name;
}

// A WAD that is sound, then damaged once or more.
std::string damaged_wad(random_bytes &random)
{
    std::vector<lump> lumps;
    int count = static_cast<int>(random.below(random.chance(10) ? 60 : 12));
    for (int i = 0; i < count; ++i) {
        std::size_t size = random.chance(5) ? 32760 + random.below(40000) : random.below(200);
        std::string data(size, '\0');
        for (char &byte : data)
            byte = static_cast<char>(random.u32());
        lumps.push_back({random_name(random), data});
    }
    std::string bytes = wad(random.chance(50) ? "PWAD" : "IWAD", lumps);
    const std::size_t dir_at = get32(bytes, 8);

    int damages = 1 + static_cast<int>(random.below(3));
    for (int d = 0; d < damages; ++d) {
        std::size_t entries = count == 0 ? 1 : static_cast<std::size_t>(count);
        std::size_t entry_at = dir_at + 16 * random.below(entries);
        std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        switch (random.below(8)) {
        case 0:  // cut short: in the header, in the directory or anywhere
            bytes.resize(random.chance(30) ? random.below(12) : random.below(bytes.size() + 1));
            break;
        case 1: {
            const std::uint32_t counts[] = {0, 1, 32767, 32768, 32769, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                                            static_cast<std::uint32_t>(count + 1), random.u32()};
            put32(bytes, 4, counts[random.below(10)]);
            break;
        }
        case 2: {
            const std::uint32_t offsets[] = {0, 4, 11, size, size + 1, size + random.below(1u << 20), 0xffffffffu,
                                             random.below(size + 1)};
            put32(bytes, 8, offsets[random.below(8)]);
            break;
        }
        case 3: {
            const std::uint32_t starts[] = {0, 4, size, size + 1, 0x80000000u, 0xffffffffu, random.below(size + 1)};
            put32(bytes, entry_at, starts[random.below(7)]);
            break;
        }
        case 4: {
            const std::uint32_t lengths[] = {0, size, 0xffffffffu, 0x80000000u, random.below(size + 1),
                                             size - (size > 12 ? 12 : 0)};
            put32(bytes, entry_at + 4, lengths[random.below(6)]);
            break;
        }
        case 5: {  // a name of any bytes
            std::string name = random_name(random);
            name.resize(8, static_cast<char>(random.chance(50) ? 0 : random.u32()));
            if (entry_at + 16 <= bytes.size())
                bytes.replace(entry_at + 8, 8, name);
            break;
        }
        case 6:  // the magic one bit off
            if (bytes.size() >= 4)
                bytes[random.below(4)] ^= static_cast<char>(1u << random.below(8));
            break;
        default:  // a few bytes anywhere
            for (int i = 0, n = 1 + static_cast<int>(random.below(8)); i < n && !bytes.empty(); ++i)
                bytes[random.below(bytes.size())] = static_cast<char>(random.u32());
        }
    }
    return bytes;
}

// ---- What the file's bytes say ------------------------------------------

struct wad_view {
    bool valid = false;
    std::uint32_t count = 0, dirpointer = 0;
    const std::string *bytes = nullptr;

    explicit wad_view(const std::string &file) : bytes(&file)
    {
        std::string head = file.substr(0, 12);
        head.resize(12, '\0');
        valid = head.compare(0, 4, "PWAD") == 0 || head.compare(0, 4, "IWAD") == 0;
        count = get32(head, 4);
        dirpointer = get32(head, 8);
    }
    // Entry `i` (from 0), when all 16 bytes of it are in the file.
    bool entry_at(std::uint64_t i, std::uint32_t &start, std::uint32_t &length, std::string &name) const
    {
        std::uint64_t at = dirpointer + 16 * i;
        if (at + 16 > bytes->size())
            return false;
        start = get32(*bytes, static_cast<std::size_t>(at));
        length = get32(*bytes, static_cast<std::size_t>(at) + 4);
        name = bytes->substr(static_cast<std::size_t>(at) + 8, 8);
        name = name.substr(0, name.find('\0'));
        return true;
    }
};

long long as_signed(std::uint32_t value)
{
    return value <= 0x7fffffffu ? static_cast<long long>(value) : static_cast<long long>(value) - (1LL << 32);
}

struct outcome {
    std::string out;
    int status;
    bool creates;           // the named output file is left on disk
    std::string contents;   // what it holds
    std::string err = "";
};

outcome expected_listing(const wad_view &w)
{
    std::string out = listing_head(FILE_NAME, w.bytes->substr(0, 4), as_signed(w.count));
    std::uint64_t readable = 0;
    for (std::uint64_t i = 0; i < w.count; ++i) {
        // The prompt comes before the entry is read, and so before a listing
        // that stops at an unreadable one stops.
        if (prompt_before(i))
            out += PAGE_PROMPT;
        std::uint32_t start = 0, length = 0;
        std::string name;
        if (w.entry_at(i, start, length, name))
            ++readable;
        else if (i >= 32768)
            break;
        out += entry_line(name, as_signed(length), as_signed(start));
    }
    std::string err;
    if (w.bytes->size() < 12)
        err += cut_header_warning(FILE_NAME, w.bytes->size());
    if (readable < w.count)
        err += unread_warning(FILE_NAME, w.count - readable, w.count);
    return {out, 0, false, "", err};
}

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

outcome expected_extraction(const wad_view &w, const std::string &typed)
{
    if (!w.valid)
        return {NOT_A_WAD, 255, false, ""};
    const std::string name = upper(typed);
    const std::string key = name.substr(0, 8);
    const std::string searched = EXTRACT_QUESTIONS + searching(FILE_NAME, name);
    for (std::uint64_t i = 0; i < w.count; ++i) {
        std::uint32_t start = 0, length = 0;
        std::string stored;
        if (!w.entry_at(i, start, length, stored))
            break;
        if (stored != key)
            continue;
        const std::string &file = *w.bytes;
        // No bytes to read is no read error, wherever the lump is said to start.
        if (length == 0 || std::uint64_t{start} + length <= file.size())
            return {searched + FOUND + extracted("out.raw"), 0, true,
                    length == 0 ? "" : file.substr(start, length)};
        return {searched + FOUND + reading_error(FILE_NAME), 255, true,
                start < file.size() ? file.substr(start) : ""};
    }
    return {searched + not_found(name), 255, false, ""};
}

outcome expected_creation(const std::string &file)
{
    const std::string asked = CREATE_FIRST_QUESTION;
    if (file.empty())
        return {asked + NO_DATA, 255, true, ""};
    std::uint32_t size = static_cast<std::uint32_t>(file.size());
    return {asked + NEW_LUMP_QUESTION + inserting(FILE_NAME, "DAMAGED", "out.wad") + created("out.wad"),
            0, true, header("PWAD", 1, size + 12) + file + entry(12, size, "DAMAGED")};
}

// ---- Running one case ----------------------------------------------------------

struct file_state {
    std::string bytes;
    timespec modified{}, changed{};
};

file_state state_of(const scratch &dir)
{
    file_state s;
    s.bytes = dir.read(FILE_NAME);
    struct stat info {};
    stat(dir.at(FILE_NAME).c_str(), &info);
    s.modified = info.st_mtim;
    s.changed = info.st_ctim;
    return s;
}

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void check_run(const scratch &dir, const std::string &what, const std::vector<std::string> &args,
               const std::string &answers, const std::string &output_name, const outcome &expected)
{
    SCOPED_TRACE(what);
    const file_state before = state_of(dir);
    run_options options{dir.path(), answers};
    result r = run(args, options);

    ASSERT_FALSE(r.timed_out) << "did not end by itself";
    ASSERT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_TRUE(r.status == 0 || r.status == 255) << "status " << r.status;
    EXPECT_EQ(r.err, expected.err) << "standard error (a sanitizer report?)";
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, expected.out);

    const file_state after = state_of(dir);
    EXPECT_EQ(after.bytes, before.bytes) << "the input changed";
    EXPECT_TRUE(same_time(after.modified, before.modified) && same_time(after.changed, before.changed))
        << "the input's timestamps changed";
    std::vector<std::string> names = {FILE_NAME};
    if (expected.creates) {
        names.push_back(output_name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir.read(output_name), expected.contents) << "the file created";
    }
    EXPECT_EQ(dir.names(), names);
    if (!output_name.empty())
        std::remove(dir.at(output_name).c_str());
}

// The names to ask -e for: one that is in the directory, if any, and one
// that is not.
std::vector<std::string> names_to_extract(const wad_view &w, random_bytes &random)
{
    std::vector<std::string> typed;
    std::vector<std::string> stored;
    for (std::uint64_t i = 0; i < w.count && i < 64; ++i) {
        std::uint32_t start, length;
        std::string name;
        if (!w.entry_at(i, start, length, name))
            break;
        // A line can hold neither a line break nor, at its end, a carriage return.
        if (name.find('\n') == std::string::npos && (name.empty() || name.back() != '\r'))
            stored.push_back(name);
    }
    if (!stored.empty())
        typed.push_back(stored[random.below(stored.size())]);
    typed.push_back("NO SUCH LUMP");
    return typed;
}

void run_case(std::uint64_t seed, std::uint64_t number)
{
    random_bytes random(seed ^ (number * 0xd1b54a32d192ed03ull));
    const std::string bytes = damaged_wad(random);
    const wad_view w(bytes);
    scratch dir;
    dir.write(FILE_NAME, bytes);

    const int failures_before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(number));

    check_run(dir, "-l", {FILE_NAME, "-l"}, "", "",
              w.valid ? expected_listing(w) : outcome{NOT_A_WAD, 255, false, ""});
    for (const std::string &name : names_to_extract(w, random))
        check_run(dir, "-e " + name, {FILE_NAME, "-e"}, "out.raw\n" + name + "\n", "out.raw",
                  expected_extraction(w, name));
    check_run(dir, "-n", {FILE_NAME, "-n"}, "out.wad\ndamaged\n", "out.wad", expected_creation(bytes));

    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failures_before) {
        std::string folder = DAMAGE_OUTPUT_DIR;
        mkdir(folder.c_str(), 0755);
        std::string path = folder + "/seed-" + std::to_string(seed) + "-case-" + std::to_string(number) + ".wad";
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ADD_FAILURE() << "damaged file kept as " << path << "; replay with LUMPJACK_DAMAGE_SEED=" << seed
                      << " LUMPJACK_DAMAGE_CASE=" << number;
    }
}

class Damage : public ::testing::TestWithParam<int> {};

TEST_P(Damage, EveryOptionEndsCleanlyAndDoesWhatTheBytesSay)
{
    const std::uint64_t seed = setting("LUMPJACK_DAMAGE_SEED", 20261222);
    const std::uint64_t cases = setting("LUMPJACK_DAMAGE_CASES", 480);
    if (std::getenv("LUMPJACK_DAMAGE_CASE") != nullptr) {
        if (GetParam() == 0)
            run_case(seed, setting("LUMPJACK_DAMAGE_CASE", 0));
        return;
    }
    // A batch stops at its first damaged file that goes wrong: that one is
    // kept to replay, and a build whose every run fails or hangs is told
    // at once.
    for (std::uint64_t number = static_cast<std::uint64_t>(GetParam()); number < cases && !HasFailure();
         number += BATCHES)
        run_case(seed, number);
}

INSTANTIATE_TEST_SUITE_P(Batch, Damage, ::testing::Range(0, BATCHES));

}  // namespace
