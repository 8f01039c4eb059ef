/*
 * Builds the texts that tests compare with a run's output byte for byte, from the names and
 * numbers a test passes in. The functions keep no state of their own. Line breaks are part of the
 * texts, so pieces join in the order the program prints them. Lines meant for standard error begin
 * with "lumpjack: " and end in a line feed. The checks at the end work on output already gathered,
 * and is_reason_line asks windows_build how exact it can be.
 */
#include "expected.h"

#include <cstdio>
#include <cstring>

#include "process.h"

namespace test {

std::string choices_question(long long count)
{
    return "Display all " + std::to_string(count) + " possibilities? (y or n)";
}

// Ends without a line feed, since entry_line puts one in front of its own text.
std::string listing_head(const std::string &shown_name, const std::string &type, long long count)
{
    return BANNER + "\nListing directory of: " + shown_name + "\nWad File Type: " + type +
           "\nNumber of Directory entries: " + std::to_string(count);
}

std::string entry_line(const std::string &name, long long size, long long offset)
{
    char line[128];
    // The widths are minimums, padded on the left: size 9 prints as five spaces and a 9, while
    // 1234567 keeps all seven digits. A line longer than 127 characters is cut to fit.
    std::snprintf(line, sizeof line, "\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", name.c_str(), size, offset);
    return line;
}

bool prompt_before(std::uint64_t index)
{
    // True for 20, 43, 66 and so on. The first test must stay: the subtraction is unsigned, so
    // index 14 would wrap to 2^64 - 6, a multiple of 23, and ask for a prompt.
    return index >= 20 && (index - 20) % 23 == 0;
}

std::string unread_warning(const std::string &shown_name, std::uint64_t unread, std::uint64_t count)
{
    return "lumpjack: warning: " + shown_name + ": " + std::to_string(unread) + " of " + std::to_string(count) +
           " directory entries could not be read\n";
}

std::string input_is_standard_output(const std::string &shown_name)
{
    return "lumpjack: " + shown_name + ": input file is standard output\n";
}

std::string standard_output_holds_input(const std::string &shown_name)
{
    return "lumpjack: " + shown_name + ": standard output holds the input file's bytes\n";
}

std::string holds_input_bytes(const std::string &given)
{
    return "lumpjack: " + given + ": holds the input's bytes\n";
}

std::string is_standard_output(const std::string &given)
{
    return "lumpjack: " + given + ": it is standard output\n";
}

std::string standard_output_untold(const std::string &shown_name)
{
    return "lumpjack: " + shown_name + ": standard output cannot be told apart from the input file\n";
}

std::string standard_output_failed(const std::string &reason)
{
    // Without a reason the colon goes too, and the line ends right after "output".
    return "lumpjack: error writing to standard output" + (reason.empty() ? "" : ": " + reason) + "\n";
}

std::string cut_header_warning(const std::string &shown_name, std::size_t bytes)
{
    return "lumpjack: warning: " + shown_name + ": the header is cut short: " + std::to_string(bytes) +
           " of its 12 bytes are there\n";
}

std::string searching(const std::string &shown_name, const std::string &lump)
{
    return "\nSearching " + shown_name + " for " + lump + "...";
}

std::string extracted(const std::string &raw_name)
{
    return "Done.\n" + raw_name + " created and written.";
}

std::string inserting(const std::string &raw_name, const std::string &lump, const std::string &pwad_name)
{
    return "\nInserting " + raw_name + " as " + lump + " entry in " + pwad_name + "...\n";
}

std::string created(const std::string &pwad_name)
{
    return pwad_name + " created and written.";
}

std::string unable_to_open_wad(const std::string &shown_name)
{
    return "\nError - Unable to open file: " + shown_name + "! Exiting.";
}

// Differs from unable_to_open_wad only in the full stop after the name, where that one has "!".
std::string unable_to_open_raw_file(const std::string &shown_name)
{
    return "\nError - Unable to open file: " + shown_name + ". Exiting.";
}

std::string reading_error(const std::string &shown_name)
{
    return "\nError reading from " + shown_name + ". Exiting.";
}

std::string writing_error(const std::string &shown_name)
{
    return "\nError writing to " + shown_name + ". Exiting.";
}

std::string cannot_create(const std::string &shown_name)
{
    return "\nError - Could not create file: " + shown_name + ". Exiting.";
}

std::string not_found(const std::string &lump)
{
    return "Directory entry: " + lump + " was not found! Exiting.";
}

int occurrences(const std::string &haystack, const std::string &needle)
{
    int count = 0;
    // Moving on by one character counts overlaps: "aa" occurs twice in "aaa". An empty needle
    // matches at every position and at the end, which gives the size plus one.
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

bool is_reason_line(const std::string &err, const std::string &given, int error)
{
    const std::string start = "lumpjack: " + given + ": ";
    if (!windows_build())
        return err == start + std::strerror(error) + "\n";
    // At least one character must stand between the prefix and the line feed, and the only line
    // feed must be the last character, so a second line fails the check.
    return err.size() > start.size() + 1 && err.compare(0, start.size(), start) == 0 && err.back() == '\n' &&
           err.find('\n') == err.size() - 1;
}

}  // namespace test
