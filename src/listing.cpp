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

// The entry's name as it is shown: up to its first zero byte, at most 8
// bytes; on a terminal, only printable ASCII of it.
std::string shown_name(const DIRENTRY &entry)
{
    std::string name(entry.name, strnlen(entry.name, LUMP_NAME_SIZE));
    return output_is_terminal() ? terminal_safe(name, false) : name;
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
            print("\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", shown_name(direntry).c_str(),
                  static_cast<long long>(as_signed(direntry.length)),
                  static_cast<long long>(as_signed(direntry.startaddr)));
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
