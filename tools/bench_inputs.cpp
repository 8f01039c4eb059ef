// Makes the inputs of make bench in FOLDER: a 1 GiB and a 1 KiB lump, each
// as a one-lump PWAD (big.wad, small.wad, the lump named BIG) and as a raw
// file (big.raw, small.raw), and PWADs whose directories hold 1000000 and 10
// entries (large-dir.wad, small-dir.wad) with the numbers of a real WAD's:
// sizes of 6 digits, offsets of 8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "wad_bytes.h"

namespace {

std::string folder;

// Writes FOLDER/name: `head`, then `size` bytes of a fixed pattern, then `tail`.
void make(const std::string &name, const std::string &head, std::uint32_t size, const std::string &tail)
{
    const std::string path = folder + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const std::string block = test::pattern(1 << 20);
    std::fwrite(head.data(), 1, head.size(), file);
    for (std::uint32_t left = size; left > 0;) {
        std::uint32_t part = left < block.size() ? left : static_cast<std::uint32_t>(block.size());
        std::fwrite(block.data(), 1, part, file);
        left -= part;
    }
    std::fwrite(tail.data(), 1, tail.size(), file);
    if (std::ferror(file) != 0 || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void make_lump(const std::string &name, std::uint32_t size)
{
    make(name + ".wad", test::header("PWAD", 1, 12 + size), size, test::entry(12, size, "BIG"));
    make(name + ".raw", "", size, "");
}

// Only the directory is there: a listing never reads a lump.
void make_directory(const std::string &name, std::uint32_t count)
{
    std::string directory;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint32_t>(100000 + std::uint64_t{i} * 7919 % 900000);
        const auto offset = static_cast<std::uint32_t>(10000000 + std::uint64_t{i} * 104729 % 90000000);
        directory += test::entry(offset, size, "L" + std::to_string(i));
    }
    make(name, test::header("PWAD", count, 12), 0, directory);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_inputs FOLDER\n");
        return 2;
    }
    folder = argv[1];
    make_lump("big", 1u << 30);
    make_lump("small", 1024);
    make_directory("large-dir.wad", 1000000);
    make_directory("small-dir.wad", 10);
    return 0;
}
