// Option -e: copies one lump of a WAD out to a raw file.
#include "extract.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "platform.h"

namespace {

// The stored name, up to its first zero byte and at most 8 bytes, against
// the first 8 typed characters.
bool name_matches(const DIRENTRY &entry, const char *dir_name)
{
    std::size_t typed = strnlen(dir_name, LUMP_NAME_SIZE);
    return strnlen(entry.name, LUMP_NAME_SIZE) == typed && std::memcmp(entry.name, dir_name, typed) == 0;
}

}  // namespace

void extract_entry()
{
    static char rawname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];
    bool found = false;

    pwad_check();
    title();
    print("\nExtracting raw data from a directory entry...");
    print("\nEnter the name of the raw file to create: ");
    read_line(rawname, sizeof rawname);
    print("Enter the name of the directory entry to extract: ");
    read_line(dir_name, sizeof dir_name);
    upper_case(dir_name);
    print("\nSearching %s for %s...", filename, dir_name);

    // Bytes read from anywhere else are not the directory.
    if (!seek_to(fp, wadheader.dirpointer))
        fail("\nError reading from %s. Exiting.", filename);
    // An entry that cannot be read in full ends the search: the directory
    // has run past the end of the file, and a count alone never keeps it going.
    for (std::uint64_t ind = 1; ind <= wadheader.num_dir_entries; ++ind) {
        if (read_record(fp, direntry) != DIRENTRY_SIZE)
            break;
        if (name_matches(direntry, dir_name)) {
            found = true;
            break;
        }
    }
    if (!found)
        fail("Directory entry: %s was not found! Exiting.", dir_name);

    print("Found! Extracting...");
    std::FILE *rawfile = create_output(rawname);

    // A stream that cannot seek would hand over the wrong bytes.
    if (!seek_to(fp, direntry.startaddr))
        fail("\nError reading from %s. Exiting.", filename);
    block_copy(fp, rawfile, direntry.length, rawname);

    // Nothing was written to the input, so its close cannot lose anything.
    std::fclose(fp);
    fp = nullptr;
    if (std::fclose(rawfile) != 0)
        fail("\nError writing to %s. Exiting.", rawname);

    print("Done.\n%s created and written.", rawname);
    end_run(0);
}
