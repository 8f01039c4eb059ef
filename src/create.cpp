// Option -n: wraps a raw file as the one lump of a new PWAD.
#include "create.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "platform.h"

namespace {

// The largest lump a WAD's signed 32-bit size holds.
constexpr long long LARGEST_LUMP = INT32_MAX;

void check_written(bool written, const char *outname)
{
    if (!written)
        fail("\nError writing to %s. Exiting.", outname);
}

}  // namespace

void create_wad()
{
    static char outname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];

    title();
    print("\nCreating new wad file from raw data...");

    fp = open_input(typed_filename);
    if (fp == nullptr)
        fail("\nError - Unable to open file: %s. Exiting.", filename);

    print("\nEnter the name of the pwad to create: ");
    read_line(outname, sizeof outname);
    std::FILE *outfile = create_output(outname);

    // The length comes from the end's position, never from reading the file.
    if (!seek_to_end(fp))
        fail("\nError reading from %s. Exiting.", filename);
    long long length = position_of(fp);
    if (length <= 0)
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

    print("\nInserting %s as %s entry in %s...\n", filename, dir_name, outname);

    std::memcpy(wadheader.type, "PWAD", sizeof wadheader.type);
    wadheader.num_dir_entries = 1;
    wadheader.dirpointer = size + static_cast<std::uint32_t>(WADHEADER_SIZE);
    check_written(write_record(outfile, wadheader), outname);

    direntry.length = size;
    direntry.startaddr = static_cast<std::uint32_t>(WADHEADER_SIZE);
    std::memset(direntry.name, 0, sizeof direntry.name);
    std::memcpy(direntry.name, dir_name, strnlen(dir_name, LUMP_NAME_SIZE));

    if (!seek_to(fp, 0))
        fail("\nError reading from %s. Exiting.", filename);
    block_copy(fp, outfile, size, outname);
    check_written(write_record(outfile, direntry), outname);

    // The completion line only once the new file is known to be whole.
    check_written(std::fclose(outfile) == 0, outname);
    print("%s created and written.", outname);
    // The raw input was only read, so its close cannot lose anything.
    std::fclose(fp);
    fp = nullptr;
}
