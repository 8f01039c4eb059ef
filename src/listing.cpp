// Option -l: the header and the directory of a WAD, one screen page at a time.
#include "listing.h"

#include <cstdio>
#include <cstring>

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
// bytes. On a terminal, control bytes become "?" so that a file cannot send
// escape sequences to it.
void shown_name(const DIRENTRY &entry, char (&text)[LUMP_NAME_SIZE + 1])
{
    std::size_t length = strnlen(entry.name, LUMP_NAME_SIZE);
    std::memcpy(text, entry.name, length);
    text[length] = '\0';
    if (output_is_terminal()) {
        for (std::size_t i = 0; i < length; ++i) {
            unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x20 || byte == 0x7f)
                text[i] = '?';
        }
    }
}

}  // namespace

void list_directory()
{
    pwad_check();
    title();
    std::printf("\nListing directory of: %s", filename);
    std::printf("\nWad File Type: %c%c%c%c", wadheader.type[0], wadheader.type[1], wadheader.type[2],
                wadheader.type[3]);
    std::printf("\nNumber of Directory entries: %lld", static_cast<long long>(as_signed(wadheader.num_dir_entries)));

    seek_to(fp, wadheader.dirpointer);

    int page_index = 4;
    index1 = 0;
    while (index1 < wadheader.num_dir_entries) {
        if (page_index <= LAST_ENTRY_LINE) {
            if (read_record(fp, direntry) != DIRENTRY_SIZE) {
                if (index1 >= ENTRIES_SHOWN_UNREAD)
                    break;
                direntry = DIRENTRY{};
            }
            char name[LUMP_NAME_SIZE + 1];
            shown_name(direntry, name);
            std::printf("\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", name,
                        static_cast<long long>(as_signed(direntry.length)),
                        static_cast<long long>(as_signed(direntry.startaddr)));
            ++page_index;
            ++index1;
        } else {
            std::printf("\nPress Q to quit, any other key to continue: ");
            unsigned char pause_char = read_key();
            if (pause_char == 'q' || pause_char == 'Q')
                end_run(255);
            page_index = 1;
        }
    }

    std::fclose(fp);
    fp = nullptr;
}
