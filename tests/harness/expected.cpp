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

bool prompt_before(std::uint64_t index)
{
    return index >= 20 && (index - 20) % 23 == 0;
}

std::string unread_warning(const std::string &shown_name, std::uint64_t unread, std::uint64_t count)
{
    return "lumpjack: warning: " + shown_name + ": " + std::to_string(unread) + " of " + std::to_string(count) +
           " directory entries could not be read\n";
}

std::string cut_header_warning(const std::string &shown_name, std::size_t bytes)
{
    return "lumpjack: warning: " + shown_name + ": the header is cut short: " + std::to_string(bytes) +
           " of its 12 bytes are there\n";
}

int occurrences(const std::string &haystack, const std::string &needle)
{
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace test
