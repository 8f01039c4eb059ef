// WAD records, the program-wide state and the input check.
#include "lumpjack.h"

#include <cstring>

#include "output.h"
#include "messages.h"
#include "platform.h"

char filename[NAME_BUFFER_SIZE];
const char *typed_filename;
platform_file *fp;
WADHEADER wadheader;
std::size_t header_length;
DIRENTRY direntry;
std::uint32_t index1;

namespace {

std::uint32_t get_le32(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void put_le32(unsigned char *bytes, std::uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// The records' bytes on disk and back, field by field, little-endian.
void decode(const unsigned char *bytes, WADHEADER &header)
{
    std::memcpy(header.type, bytes, sizeof header.type);
    header.num_dir_entries = get_le32(bytes + 4);
    header.dirpointer = get_le32(bytes + 8);
}

void encode(const WADHEADER &header, unsigned char (&bytes)[WADHEADER_SIZE])
{
    std::memcpy(bytes, header.type, sizeof header.type);
    put_le32(bytes + 4, header.num_dir_entries);
    put_le32(bytes + 8, header.dirpointer);
}

void encode(const DIRENTRY &entry, unsigned char (&bytes)[DIRENTRY_SIZE])
{
    put_le32(bytes, entry.startaddr);
    put_le32(bytes + 4, entry.length);
    std::memcpy(bytes + 8, entry.name, sizeof entry.name);
}

void decode(const unsigned char *bytes, DIRENTRY &entry)
{
    entry.startaddr = get_le32(bytes);
    entry.length = get_le32(bytes + 4);
    std::memcpy(entry.name, bytes + 8, sizeof entry.name);
}

// The directory block last read: entries from `block_first` on, of which
// `block_got` bytes arrived before the file ended or a read failed. 64 KiB
// a read: a listing of a million entries took a millisecond more in reads
// of 8 KiB.
constexpr std::uint32_t ENTRIES_PER_BLOCK = 4096;
unsigned char block[ENTRIES_PER_BLOCK * DIRENTRY_SIZE];
std::uint32_t block_first, block_entries;
std::size_t block_got;
bool block_failed;

void read_block_of(std::uint32_t index)
{
    block_first = index - index % ENTRIES_PER_BLOCK;
    std::uint32_t left = wadheader.num_dir_entries - block_first;
    block_entries = left < ENTRIES_PER_BLOCK ? left : ENTRIES_PER_BLOCK;
    file_read r = read_at(fp, wadheader.dirpointer + std::uint64_t{DIRENTRY_SIZE} * block_first, block,
                          block_entries * DIRENTRY_SIZE);
    block_got = r.got;
    block_failed = r.failed;
}

}  // namespace

bool write_record(platform_file *file, const WADHEADER &header)
{
    unsigned char bytes[WADHEADER_SIZE];
    encode(header, bytes);
    return write_all(file, bytes, sizeof bytes) == sizeof bytes;
}

bool write_record(platform_file *file, const DIRENTRY &entry)
{
    unsigned char bytes[DIRENTRY_SIZE];
    encode(entry, bytes);
    return write_all(file, bytes, sizeof bytes) == sizeof bytes;
}

namespace {

// An entry that is not in the block last read, whole: read with its block,
// or on its own behind a block whose read failed. Out of line, so that the
// read of the many entries in the block stays small enough to be inlined.
[[gnu::noinline]] entry_read read_entry_from_file(std::uint32_t index, DIRENTRY &entry)
{
    entry = DIRENTRY{};
    // None read yet, or the entry lies in another block than the one last
    // read: that block is read. Otherwise the entry is in the block last
    // read, which did not deliver it whole.
    if (block_entries == 0 || index < block_first || index - block_first >= block_entries)
        read_block_of(index);
    std::size_t at = std::size_t{index - block_first} * DIRENTRY_SIZE;
    if (at + DIRENTRY_SIZE <= block_got) {
        decode(block + at, entry);
        return entry_read::read;
    }
    if (!block_failed)
        return entry_read::missing;
    // The block's read failed: each entry it did not deliver is tried again
    // on its own, so that an error spoils no more than it must.
    unsigned char bytes[DIRENTRY_SIZE];
    file_read r = read_at(fp, wadheader.dirpointer + std::uint64_t{DIRENTRY_SIZE} * index, bytes, sizeof bytes);
    if (r.got == sizeof bytes) {
        decode(bytes, entry);
        return entry_read::read;
    }
    return r.failed ? entry_read::failed : entry_read::missing;
}

}  // namespace

entry_read read_entry(std::uint32_t index, DIRENTRY &entry)
{
    // Most entries are in the block last read, whole: the entry's place in
    // it is before the block's end (unsigned, so that one before its start
    // is not), and all its bytes arrived.
    std::uint32_t in_block = index - block_first;
    if (in_block < block_entries && std::size_t{in_block} * DIRENTRY_SIZE + DIRENTRY_SIZE <= block_got) {
        decode(block + std::size_t{in_block} * DIRENTRY_SIZE, entry);
        return entry_read::read;
    }
    return read_entry_from_file(index, entry);
}

void upper_case(char *text)
{
    for (; *text != '\0'; ++text)
        *text = in_capitals(*text);
}

bool same_text_any_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (in_capitals(*a) != in_capitals(*b))
            return false;
    }
    return *a == *b;
}

namespace {

// Ends the run unless the file to create, `name`, is known to be another
// file than the input.
void refuse_unless_another_file(sameness found, const char *name)
{
    switch (found) {
    case sameness::same:
        fail(text::cannot_overwrite_input);
    case sameness::unknown:
        fail(file_failure::cannot_create, name, name);
    case sameness::different:
        break;
    }
}

// The start of a file that tells whether it holds the input's bytes, and
// the fewest bytes that tell anything.
constexpr std::size_t COMPARED_BYTES = 65536;
constexpr std::size_t FEWEST_COMPARED = 12;
unsigned char input_start[COMPARED_BYTES], other_start[COMPARED_BYTES];

// Whether `other` begins with the bytes that `input` begins with, compared
// over as many of the first 64 KiB as the shorter of the two holds, at
// least 12. This tells the input wherever its identity is hidden (a FUSE
// mirror, an overlay that copied up only its metadata, a loop device over
// it), and a copy of it too. A file without a length (a pipe, a terminal)
// or that cannot be read is never read here, and holds none of them.
bool holds_input_bytes(platform_file *input, platform_file *other)
{
    std::uint64_t other_size = 0, input_size = 0;
    if (!size_of(other, other_size) || other_size < FEWEST_COMPARED || !size_of(input, input_size))
        return false;
    std::uint64_t shorter = other_size < input_size ? other_size : input_size;
    std::size_t size = shorter < COMPARED_BYTES ? static_cast<std::size_t>(shorter) : COMPARED_BYTES;
    if (size < FEWEST_COMPARED || read_at(input, 0, input_start, size).got != size ||
        read_at(other, 0, other_start, size).got != size)
        return false;
    return std::memcmp(input_start, other_start, size) == 0;
}

// Whether the file that standard output or error writes to holds the
// bytes that `input` begins with.
bool stream_holds_input_bytes(standard_stream stream, platform_file *input)
{
    platform_file *file = open_standard_file(stream);
    if (file == nullptr)
        return false;
    bool holds = holds_input_bytes(input, file);
    close_file(file);
    return holds;
}

// Ends the run when standard output or error writes to the file to create,
// `file` as `name`: the program's messages would be mixed into its bytes.
// Standard error that does, or may, gets nothing, the refusal included.
void refuse_standard_stream_file(const platform_file *file, const char *name)
{
    standard_streams streams = streams_leading_to(file);
    if (streams.error)
        mute_errors();
    if (streams.output && streams.output_known)
        fail(refusal::is_standard_output, name);
    if (streams.output || streams.error)
        fail(file_failure::cannot_create, name, name);
}

}  // namespace

platform_file *create_output(const char *name)
{
    if (same_text_any_case(name, filename))
        fail(text::cannot_overwrite_input);
    refuse_unless_another_file(names_same_file(name, fp), name);
    // Never emptied by the open: the name may lead to the input by a way
    // that the look by name could not see.
    platform_file *file = open_output(name);
    if (file == nullptr)
        fail(file_failure::cannot_create, name, name);
    // Left as it was in every case: the run's end closes it.
    refuse_unless_another_file(same_file(file, fp), name);
    if (holds_input_bytes(fp, file))
        fail(refusal::holds_input_bytes, name);
    refuse_standard_stream_file(file, name);
    return file;
}

platform_file *open_guarded_input()
{
    standard_streams streams;
    platform_file *file = open_input(typed_filename, streams);
    output_as_input how = streams.output_known ? output_as_input::same_file : output_as_input::untold;
    if (file != nullptr) {
        streams.error = streams.error || stream_holds_input_bytes(standard_stream::error, file);
        if (!streams.output && stream_holds_input_bytes(standard_stream::output, file)) {
            streams.output = true;
            how = output_as_input::same_bytes;
        }
    }
    if (streams.error)
        mute_errors();
    if (streams.output) {
        // What was printed before the input was known never reaches it.
        discard_output();
        warn_input_is_standard_output(filename, how);
        end_run(255);
    }
    return file;
}

// Nothing was ever written through the input, so its close cannot lose
// anything.
void close_input()
{
    close_file(fp);
    fp = nullptr;
}

// Read-only: nothing is ever written to the input, so a WAD the user may
// read but not write lists and extracts like any other.
void pwad_check()
{
    fp = open_guarded_input();
    if (fp == nullptr)
        fail(file_failure::cannot_open_wad, filename, typed_filename);

    // A header cut short keeps zero in the bytes that are not there.
    unsigned char bytes[WADHEADER_SIZE];
    encode(wadheader, bytes);
    file_read r = read_at(fp, 0, bytes, sizeof bytes);
    // A failing disk is not a file of the wrong kind.
    if (r.failed)
        fail(file_failure::reading, filename, typed_filename);
    header_length = r.got;
    decode(bytes, wadheader);

    if (std::memcmp(wadheader.type, "PWAD", 4) != 0 && std::memcmp(wadheader.type, "IWAD", 4) != 0)
        fail(text::not_a_wad);
}
