// The program's own texts, as the tests expect to see them.
#ifndef LUMPJACK_HARNESS_EXPECTED_H
#define LUMPJACK_HARNESS_EXPECTED_H

#include <cstdint>
#include <string>

namespace test {

// The version comes from the build, as the program's does.
inline const std::string BANNER =
    std::string("\t\t*** LumpJack v") + LUMPJACK_VERSION + " - (c) 2026 The LumpJack developers ***";

// The usage screen, shown for any number of arguments but two.
inline const std::string USAGE = BANNER +
                                 "\n\t\tEmail: lumpjack@example.org\n\n"
                                 "Usage: LUMPJACK <inputfile> <option>\n"
                                 "Options:\n\t"
                                 "-l : list directory of PWAD or IWAD\n\t"
                                 "-n : create new pwad from a raw file\n\t"
                                 "-e : extract a pwad / iwad lump to a raw file\n\t"
                                 "[See lumpjack.txt for more information.]\n";

// The header lines of a listing: banner, file, type and count.
std::string listing_head(const std::string &shown_name, const std::string &type, long long count);
// One entry line, as the listing writes it.
std::string entry_line(const std::string &name, long long size, long long offset);
inline const std::string PAGE_PROMPT = "\nPress Q to quit, any other key to continue: ";
// The page layout: whether the page prompt comes right before entry
// `index` (from 0). The first page holds 20 entries, every later one 23.
bool prompt_before(std::uint64_t index);

// The warnings of a damaged listing on standard error, each with its line end.
std::string unread_warning(const std::string &shown_name, std::uint64_t unread, std::uint64_t count);
std::string cut_header_warning(const std::string &shown_name, std::size_t bytes);

// Counts the occurrences of `needle` in `haystack`.
int occurrences(const std::string &haystack, const std::string &needle);

}  // namespace test

#endif
