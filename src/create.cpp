// Option -n: wraps a raw file as the one lump of a new PWAD.
#include "create.h"

#include <cstdint>
#include <cstring>

#include "console.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "platform.h"

namespace {

// The largest lump a WAD's signed 32-bit size holds.
constexpr std::uint64_t LARGEST_LUMP = INT32_MAX;

void check_written(bool written, const char *outname)
{
    if (!written)
        fail("\nError writing to %s. Exiting.", shown(outname).c_str());
}

}  // namespace

void create_wad()
{
    static char outname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];

    // The banner comes before the raw input is opened, so the name is what
    // tells whether standard output would write into it.
    guard_input(streams_leading_to(typed_filename));
    title();
    print("\nCreating new wad file from raw data...");

    fp = open_input(typed_filename);
    if (fp == nullptr)
        fail("\nError - Unable to open file: %s. Exiting.", shown(filename).c_str());
    guard_input(streams_leading_to(fp));

    print("\nEnter the name of the pwad to create: ");
    read_line(outname, sizeof outname, {completion::file_names});
    platform_file *outfile = create_output(outname);

    // The length comes from the file system, never from reading the file.
    std::uint64_t length = 0;
    if (!size_of(fp, length))
        fail("\nError reading from %s. Exiting.", shown(filename).c_str());
    if (length == 0)
        fail("\nError - Input file must contain data!. Exiting.");
    if (length > LARGEST_LUMP)
        fail("\nError - Input file is too large for a wad file! Exiting.");
    std::uint32_t size = static_cast<std::uint32_t>(length);

    dir_name[0] = '\0';
    while (dir_name[0] == '\0') {
        print("Enter the name of the directory entry for this data: ");
        read_line(dir_name, sizeof dir_name);
    }
    dir_name[LUMP_NAME_SIZE] = '\0';
    upper_case(dir_name);

    print("\nInserting %s as %s entry in %s...\n", shown(filename).c_str(), shown_lump_name(dir_name).c_str(),
          shown(outname).c_str());

    // An existing file keeps its bytes until the new ones are ready to go.
    check_written(empty_file(outfile), outname);
    std::memcpy(wadheader.type, "PWAD", sizeof wadheader.type);
    wadheader.num_dir_entries = 1;
    wadheader.dirpointer = size + static_cast<std::uint32_t>(WADHEADER_SIZE);
    check_written(write_record(outfile, wadheader), outname);

    direntry.length = size;
    direntry.startaddr = static_cast<std::uint32_t>(WADHEADER_SIZE);
    std::memset(direntry.name, 0, sizeof direntry.name);
    std::memcpy(direntry.name, dir_name, strnlen(dir_name, LUMP_NAME_SIZE));

    block_copy(fp, 0, outfile, size, outname);
    check_written(write_record(outfile, direntry), outname);

    // The completion line only once the new file is known to be whole.
    check_written(close_file(outfile), outname);
    print("%s created and written.", shown(outname).c_str());
    // The raw input was only read, so its close cannot lose anything.
    close_file(fp);
    fp = nullptr;
}
