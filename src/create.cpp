// Option -n: wraps a raw file as the one lump of a new PWAD.
#include "create.h"

#include <cstdint>
#include <cstring>

#include "answers.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

namespace {

// The largest lump a PWAD of one lump can hold: its directory follows the
// lump, at 12 + the size, and that offset too must fit the signed 32-bit
// fields that the engines and the other WAD tools read.
constexpr std::uint64_t LARGEST_LUMP = INT32_MAX - WADHEADER_SIZE;

// Ends the run with the write message for the new PWAD unless `done`:
// its emptying, a record's write or its close.
void end_unless_done(bool done, const char *outname)
{
    if (!done)
        fail(file_failure::writing, outname, outname);
}

}  // namespace

void create_wad()
{
    static char outname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];

    // Opened before the banner, so that not even the banner can reach the
    // raw input through standard output; the open's failure is told after.
    fp = open_guarded_input();
    title();
    say(text::creating);
    if (fp == nullptr)
        fail(file_failure::cannot_open_raw_file, filename, typed_filename);

    say(text::pwad_question);
    read_line(outname, sizeof outname, {answer_kind::file_to_create});
    platform_file *outfile = create_output(outname);

    // The length comes from the file system, never from reading the file.
    std::uint64_t length = 0;
    if (!size_of(fp, length))
        fail(file_failure::reading, filename, typed_filename);
    if (length == 0)
        fail(text::no_data);
    if (length > LARGEST_LUMP)
        fail(text::too_large);
    std::uint32_t size = static_cast<std::uint32_t>(length);

    dir_name[0] = '\0';
    while (dir_name[0] == '\0') {
        say(text::new_lump_question);
        read_line(dir_name, sizeof dir_name, {answer_kind::new_lump_name});
    }
    dir_name[LUMP_NAME_SIZE] = '\0';
    upper_case(dir_name);

    print_inserting(filename, dir_name, outname);

    // An existing file keeps its bytes until the new ones are ready to go;
    // one that cannot be emptied cannot be written either.
    end_unless_done(empty_file(outfile), outname);
    std::memcpy(wadheader.type, "PWAD", sizeof wadheader.type);
    wadheader.num_dir_entries = 1;
    wadheader.dirpointer = size + static_cast<std::uint32_t>(WADHEADER_SIZE);
    end_unless_done(write_record(outfile, wadheader), outname);

    direntry.length = size;
    direntry.startaddr = static_cast<std::uint32_t>(WADHEADER_SIZE);
    std::memset(direntry.name, 0, sizeof direntry.name);
    std::memcpy(direntry.name, dir_name, strnlen(dir_name, LUMP_NAME_SIZE));

    block_copy({fp, filename, typed_filename}, 0, {outfile, outname, outname}, WADHEADER_SIZE, size);
    end_unless_done(write_record(outfile, direntry), outname);

    // The completion line only once the new file is known to be whole.
    end_unless_done(close_file(outfile), outname);
    print_created(outname);
    close_input();
}
