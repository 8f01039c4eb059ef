// Option -l: the header and the directory of a WAD, one screen page at a time.
#include "listing.h"

#include <cstdio>
#include <cstring>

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
// bytes. On a terminal, every byte that is not printable ASCII becomes "?",
// so that a file cannot send control sequences to it.
void shown_name(const DIRENTRY &entry, char (&text)[LUMP_NAME_SIZE + 1])
{
    std::size_t length = strnlen(entry.name, LUMP_NAME_SIZE);
    std::memcpy(text, entry.name, length);
    text[length] = '\0';
    if (output_is_terminal()) {
        for (std::size_t i = 0; i < length; ++i) {
            unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x20 || byte > 0x7e)
                text[i] = '?';
        }
    }
}

}  // namespace

void list_directory()
{
    pwad_check();
    title();
    print("\nListing directory of: %s", filename);
    print("\nWad File Type: %c%c%c%c", wadheader.type[0], wadheader.type[1], wadheader.type[2], wadheader.type[3]);
    print("\nNumber of Directory entries: %lld", static_cast<long long>(as_signed(wadheader.num_dir_entries)));

    // Where the directory cannot be reached, no byte read is an entry.
    bool directory_reached = seek_to(fp, wadheader.dirpointer);
    std::uint32_t readable = 0;

    int page_index = 4;
    index1 = 0;
    while (index1 < wadheader.num_dir_entries) {
        if (page_index <= LAST_ENTRY_LINE) {
            if (directory_reached && read_record(fp, direntry) == DIRENTRY_SIZE) {
                ++readable;
            } else {
                if (index1 >= ENTRIES_SHOWN_UNREAD)
                    break;
                direntry = DIRENTRY{};
            }
            char name[LUMP_NAME_SIZE + 1];
            shown_name(direntry, name);
            print("\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", name,
                  static_cast<long long>(as_signed(direntry.length)),
                  static_cast<long long>(as_signed(direntry.startaddr)));
            ++page_index;
            ++index1;
        } else {
            print("\nPress Q to quit, any other key to continue: ");
            // Nobody can see a prompt on redirected output, so nobody waits at it.
            unsigned char pause_char = output_is_terminal() ? read_key() : ' ';
            if (pause_char == 'q' || pause_char == 'Q')
                end_run(255);
            page_index = 1;
        }
    }

    std::fclose(fp);
    fp = nullptr;
    if (readable < wadheader.num_dir_entries)
        warn("warning: %s: %lu of %lu directory entries could not be read", filename,
             static_cast<unsigned long>(wadheader.num_dir_entries - readable),
             static_cast<unsigned long>(wadheader.num_dir_entries));
}
