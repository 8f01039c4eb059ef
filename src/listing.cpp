// Option -l: the header and the directory of a WAD, one screen page at a time.
#include "listing.h"

#include "frontend.h"
#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

namespace {

// Pages fill a 25-line text screen: the first holds the banner, three
// header lines and 20 entries, each later one the previous prompt and 23
// entries; the prompt is the 25th line.
constexpr int LAST_ENTRY_LINE = 23;

// Entries the listing shows even when they cannot be read, as blank lines,
// before an unreadable entry ends it: a count alone never makes it run on.
constexpr std::uint32_t ENTRIES_SHOWN_UNREAD = 32768;

}  // namespace

// Kept out of main and marked hot: inlined into main, which GCC takes as run
// once, the loop would be compiled for size, a division for every digit.
[[gnu::hot, gnu::noinline]] void list_directory()
{
    pwad_check();
    title();
    print_listing_head(filename, wadheader);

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
            say(text::page_prompt);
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

    close_input();
    if (header_length < WADHEADER_SIZE)
        warn_header_cut_short(filename, header_length);
    if (readable < wadheader.num_dir_entries)
        warn_entries_unread(filename, wadheader.num_dir_entries - readable, wadheader.num_dir_entries);
}
