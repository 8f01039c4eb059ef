/*
 * Assembles WAD images by joining byte strings: wad() takes each lump's directory record from
 * entry() and the opening 12 bytes from header(), and both encode their integers through le32().
 */
#include "wad_bytes.h"

namespace test {

std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    // Shifting puts the lowest byte first whatever the host's byte order: 0x203 becomes 03 02 00
    // 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

std::string header(const std::string &type, std::uint32_t count, std::uint32_t dirpointer)
{
    return type + le32(count) + le32(dirpointer);
}

std::string entry(std::uint32_t startaddr, std::uint32_t length, const std::string &name)
{
    std::string field = name.substr(0, 8);
    // A name of 8 bytes or more leaves no room for a terminating zero.
    field.resize(8, '\0');
    return le32(startaddr) + le32(length) + field;
}

std::string pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char &byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::string wad(const std::string &type, const std::vector<lump> &lumps)
{
    std::string data;
    std::string directory;
    for (const lump &l : lumps) {
        // The offset must be taken before the data is appended: lumps of 1 and 2 bytes start at 12
        // and 13, the directory at 15.
        directory += entry(static_cast<std::uint32_t>(12 + data.size()), static_cast<std::uint32_t>(l.data.size()),
                           l.name);
        data += l.data;
    }
    return header(type, static_cast<std::uint32_t>(lumps.size()), static_cast<std::uint32_t>(12 + data.size())) +
           data + directory;
}

std::vector<lump> numbered_lumps(int count)
{
    std::vector<lump> lumps;
    // The fill letter starts at 'b' for L1 and wraps to 'a' at L26.
    for (int i = 1; i <= count; ++i)
        lumps.push_back({"L" + std::to_string(i), std::string(static_cast<std::size_t>(i), static_cast<char>('a' + i % 26))});
    return lumps;
}
}  // namespace test
