#include "expected.h"

#include <cstdio>

namespace test {

std::string listing_head(const std::string &shown_name, const std::string &type, long long count)
{
    return BANNER + "\nListing directory of: " + shown_name + "\nWad File Type: " + type +
           "\nNumber of Directory entries: " + std::to_string(count);
}

std::string entry_line(const std::string &name, long long size, long long offset)
{
    char line[128];
    std::snprintf(line, sizeof line, "\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", name.c_str(), size, offset);
    return line;
}

int occurrences(const std::string &haystack, const std::string &needle)
{
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}
}  // namespace test
