// The program's own texts, as the tests expect to see them.
#ifndef LUMPJACK_HARNESS_EXPECTED_H
#define LUMPJACK_HARNESS_EXPECTED_H

#include <string>

namespace test {

// The version comes from the build, as the program's does.
inline const std::string BANNER =
    std::string("\t\t*** LumpJack v") + LUMPJACK_VERSION + " - (c) 2026 The LumpJack developers ***";

// The header lines of a listing: banner, file, type and count.
std::string listing_head(const std::string &shown_name, const std::string &type, long long count);
// One entry line, as the listing writes it.
std::string entry_line(const std::string &name, long long size, long long offset);
inline const std::string PAGE_PROMPT = "\nPress Q to quit, any other key to continue: ";

// Counts the occurrences of `needle` in `haystack`.
int occurrences(const std::string &haystack, const std::string &needle);

}  // namespace test

#endif
