// WAD images built from bytes: the headers, entries and whole files that the
// tests and the benchmark feed to the program.
#ifndef LUMPJACK_HARNESS_WAD_BYTES_H
#define LUMPJACK_HARNESS_WAD_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

std::string le32(std::uint32_t value);
std::string header(const std::string &type, std::uint32_t count, std::uint32_t dirpointer);
// `name` holds up to 8 raw bytes; shorter names are padded with zero bytes.
std::string entry(std::uint32_t startaddr, std::uint32_t length, const std::string &name);

// `size` bytes of a fixed pseudo-random pattern; another `seed`, another
// pattern. The same bytes on every host.
std::string pattern(std::size_t size, unsigned seed = 1);

struct lump {
    std::string name;
    std::string data;
};
// Header, the lumps' data in order, then the directory.
std::string wad(const std::string &type, const std::vector<lump> &lumps);
// `count` lumps named L1, L2, ... with `n` bytes each, n = their number.
std::vector<lump> numbered_lumps(int count);

}  // namespace test

#endif
