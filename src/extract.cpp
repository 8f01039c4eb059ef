// Option -e: copies one lump of a WAD out to a raw file.
#include "extract.h"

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

// Each lump name of the directory, for completing the name being typed;
// the directory ends where its first entry cannot be read.
void each_lump_name(void (*take)(const char *name, void *context), void *context)
{
    DIRENTRY entry;
    for (std::uint64_t i = 0; i < wadheader.num_dir_entries; ++i) {
        if (read_entry(static_cast<std::uint32_t>(i), entry) != entry_read::read)
            break;
        take(entry.name, context);
    }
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
    read_line(rawname, sizeof rawname, {completion::file_names});
    print("Enter the name of the directory entry to extract: ");
    read_line(dir_name, sizeof dir_name, {completion::lump_names, each_lump_name});
    upper_case(dir_name);
    print("\nSearching %s for %s...", shown(filename).c_str(), shown_lump_name(dir_name).c_str());

    // The search ends where the directory does: at the end of the file, and
    // a count alone never keeps it going. A read error is no "not found".
    for (std::uint64_t ind = 1; ind <= wadheader.num_dir_entries && !found; ++ind) {
        entry_read got = read_entry(static_cast<std::uint32_t>(ind - 1), direntry);
        if (got == entry_read::failed)
            fail("\nError reading from %s. Exiting.", shown(filename).c_str());
        if (got == entry_read::missing)
            break;
        found = name_matches(direntry, dir_name);
    }
    if (!found)
        fail("Directory entry: %s was not found! Exiting.", shown_lump_name(dir_name).c_str());

    print("Found! Extracting...");
    platform_file *rawfile = create_output(rawname);
    if (!empty_file(rawfile))
        fail("\nError - Could not create file: %s. Exiting.", shown(rawname).c_str());

    block_copy(fp, direntry.startaddr, rawfile, direntry.length, rawname);

    // Nothing was written to the input, so its close cannot lose anything.
    close_file(fp);
    fp = nullptr;
    if (!close_file(rawfile))
        fail("\nError writing to %s. Exiting.", shown(rawname).c_str());

    print("Done.\n%s created and written.", shown(rawname).c_str());
    end_run(0);
}
