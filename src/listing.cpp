// Option -l: the header and the directory of a WAD, one screen page at a time.
#include "listing.h"

#include <cstring>
#include <string>

#include "console.h"
#include "frontend.h"
#include "lumpjack.h"
#include "platform.h"

namespace {

// Pages fill a 25-line text screen: the first holds the banner, three
// header lines and 20 entries, each later one the previous prompt and 23
// entries; the prompt is the 25th line.
constexpr int LAST_ENTRY_LINE = 23;

// Entries the listing shows even when they cannot be read, as blank lines,
// before an unreadable entry ends it: a count alone never makes it run on.
constexpr std::uint32_t ENTRIES_SHOWN_UNREAD = 32768;

// Appends `value` in decimal to `at`, right-aligned in `width` columns as
// printf's %*lld does, and returns where it ends.
char *put_number(char *at, long long value, int width)
{
    char digits[24];
    int count = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[count++] = '-';
    for (int pad = width - count; pad > 0; --pad)
        *at++ = ' ';
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char *put_text(char *at, const char *text, std::size_t size)
{
    std::memcpy(at, text, size);
    return at + size;
}

template <std::size_t Size>
char *put_text(char *at, const char (&text)[Size])
{
    return put_text(at, text, Size - 1);
}

// One entry line, "\n\tEntry: %s\t - Size: %6ld\t - Offset: %8ld", put
// together by hand: printf would be most of what a long listing costs. The
// name is shown up to its first zero byte, at most 8 bytes, and on a
// terminal only as printable ASCII.
void print_entry(const DIRENTRY &entry)
{
    char line[96];
    char *at = put_text(line, "\n\tEntry: ");
    std::size_t length = strnlen(entry.name, LUMP_NAME_SIZE);
    if (output_is_terminal()) {
        std::string name = terminal_safe(std::string(entry.name, length), false);
        at = put_text(at, name.data(), name.size());
    } else {
        at = put_text(at, entry.name, length);
    }
    at = put_text(at, "\t - Size: ");
    at = put_number(at, static_cast<long long>(as_signed(entry.length)), 6);
    at = put_text(at, "\t - Offset: ");
    at = put_number(at, static_cast<long long>(as_signed(entry.startaddr)), 8);
    print_text(line, static_cast<std::size_t>(at - line));
}

}  // namespace

void list_directory()
{
    pwad_check();
    title();
    print("\nListing directory of: %s", shown(filename).c_str());
    print("\nWad File Type: %c%c%c%c", wadheader.type[0], wadheader.type[1], wadheader.type[2], wadheader.type[3]);
    print("\nNumber of Directory entries: %lld", static_cast<long long>(as_signed(wadheader.num_dir_entries)));

    std::uint32_t readable = 0;
    int page_index = 4;
    index1 = 0;
    while (index1 < wadheader.num_dir_entries) {
        if (page_index <= LAST_ENTRY_LINE) {
            if (read_entry(index1, direntry) == entry_read::read)
                ++readable;
            else if (index1 >= ENTRIES_SHOWN_UNREAD)
                break;
            print_entry(direntry);
            ++page_index;
            ++index1;
        } else {
            print("\nPress Q to quit, any other key to continue: ");
            // Nobody can see a prompt on redirected output, so nobody waits at it.
            unsigned char pause_char = ' ';
            if (output_is_terminal()) {
                show_output();
                pause_char = read_key();
            }
            if (pause_char == 'q' || pause_char == 'Q')
                end_run(255);
            page_index = 1;
        }
    }

    // Nothing was written to the input, so its close cannot lose anything.
    close_file(fp);
    fp = nullptr;
    if (header_length < WADHEADER_SIZE)
        warn("warning: %s: the header is cut short: %zu of its %zu bytes are there", filename, header_length,
             WADHEADER_SIZE);
    if (readable < wadheader.num_dir_entries)
        warn("warning: %s: %lu of %lu directory entries could not be read", filename,
             static_cast<unsigned long>(wadheader.num_dir_entries - readable),
             static_cast<unsigned long>(wadheader.num_dir_entries));
}
