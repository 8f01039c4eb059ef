// WAD records, the program-wide state and the input check.
#include "lumpjack.h"

#include <cstring>

#include "console.h"
#include "platform.h"

char filename[NAME_BUFFER_SIZE];
const char *typed_filename;
std::FILE *fp;
WADHEADER wadheader;
DIRENTRY direntry;
std::uint32_t index1;

namespace {

char fold_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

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

void encode(const WADHEADER &header, unsigned char *bytes)
{
    std::memcpy(bytes, header.type, sizeof header.type);
    put_le32(bytes + 4, header.num_dir_entries);
    put_le32(bytes + 8, header.dirpointer);
}

void decode(const unsigned char *bytes, WADHEADER &header)
{
    std::memcpy(header.type, bytes, sizeof header.type);
    header.num_dir_entries = get_le32(bytes + 4);
    header.dirpointer = get_le32(bytes + 8);
}

void encode(const DIRENTRY &entry, unsigned char *bytes)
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

// The record is encoded first, so that a short read overwrites only the
// leading bytes and the decoded record keeps the rest.
template <typename Record, std::size_t Size>
std::size_t read_block(std::FILE *stream, Record &record)
{
    unsigned char bytes[Size];
    encode(record, bytes);
    std::size_t got = std::fread(bytes, 1, Size, stream);
    decode(bytes, record);
    return got;
}

template <typename Record, std::size_t Size>
bool write_block(std::FILE *stream, const Record &record)
{
    unsigned char bytes[Size];
    encode(record, bytes);
    return std::fwrite(bytes, 1, Size, stream) == Size;
}

}  // namespace

std::size_t read_record(std::FILE *stream, WADHEADER &header)
{
    return read_block<WADHEADER, WADHEADER_SIZE>(stream, header);
}

std::size_t read_record(std::FILE *stream, DIRENTRY &entry)
{
    return read_block<DIRENTRY, DIRENTRY_SIZE>(stream, entry);
}

bool write_record(std::FILE *stream, const WADHEADER &header)
{
    return write_block<WADHEADER, WADHEADER_SIZE>(stream, header);
}

bool write_record(std::FILE *stream, const DIRENTRY &entry)
{
    return write_block<DIRENTRY, DIRENTRY_SIZE>(stream, entry);
}

std::int64_t as_signed(std::uint32_t value)
{
    return value <= INT32_MAX ? static_cast<std::int64_t>(value)
                              : static_cast<std::int64_t>(value) - (std::int64_t{1} << 32);
}

void upper_case(char *text)
{
    for (; *text != '\0'; ++text)
        *text = fold_case(*text);
}

bool same_text_any_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (fold_case(*a) != fold_case(*b))
            return false;
    }
    return *a == *b;
}

std::FILE *create_output(const char *name)
{
    if (same_text_any_case(name, filename))
        fail("\nError - Cannot overwrite the input file! Exiting.");
    std::FILE *stream = nullptr;
    switch (open_output(name, fp, stream)) {
    case output_open::is_input:
        fail("\nError - Cannot overwrite the input file! Exiting.");
    case output_open::failed:
        fail("\nError - Could not create file: %s. Exiting.", name);
    case output_open::opened:
        break;
    }
    return stream;
}

// Read-only: nothing is ever written to the input, so a WAD the user may
// read but not write lists and extracts like any other.
void pwad_check()
{
    fp = open_input(typed_filename);
    if (fp == nullptr)
        fail("\nError - Unable to open file: %s! Exiting.", filename);

    read_record(fp, wadheader);

    if (std::memcmp(wadheader.type, "PWAD", 4) != 0 && std::memcmp(wadheader.type, "IWAD", 4) != 0)
        fail("\nError - Input file is not a valid wad file!!! Exiting.");
}
