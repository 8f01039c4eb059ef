// WAD records, the program-wide state and the input check.
#ifndef LUMPJACK_LUMPJACK_H
#define LUMPJACK_LUMPJACK_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform.h"

// Longest name the program holds, terminator included: the command-line
// file name and every answer typed at a prompt. On Windows, 32767 UTF-16
// units less the 4 of the "\\?\" prefix, each at most 3 bytes in UTF-8.
#ifdef _WIN32
constexpr std::size_t NAME_BUFFER_SIZE = 3 * (32767 - 4) + 1;
#else
constexpr std::size_t NAME_BUFFER_SIZE = PATH_MAX;
#endif

constexpr std::size_t LUMP_NAME_SIZE = 8;

// On disk: 12 bytes, all integers unsigned 32-bit little-endian.
struct WADHEADER {
    char type[4];
    std::uint32_t num_dir_entries;
    std::uint32_t dirpointer;
};

// On disk: 16 bytes; an 8-character name has no terminator.
struct DIRENTRY {
    std::uint32_t startaddr;
    std::uint32_t length;
    char name[LUMP_NAME_SIZE];
};

constexpr std::size_t WADHEADER_SIZE = 12;
constexpr std::size_t DIRENTRY_SIZE = 16;

// Program-wide state: zero at start, lives for the whole run.
extern char filename[NAME_BUFFER_SIZE];  // input name, upper-cased
extern const char *typed_filename;       // input name as typed, for opening it
extern platform_file *fp;                // the input
extern WADHEADER wadheader;
extern std::size_t header_length;        // bytes of the header the input holds
extern DIRENTRY direntry;
extern std::uint32_t index1;             // the listing's position in the directory

// Writes one record as a block; true when all of it was written.
bool write_record(platform_file *file, const WADHEADER &header);
bool write_record(platform_file *file, const DIRENTRY &entry);

enum class entry_read {
    read,     // `entry` holds it
    missing,  // the file ends before it; `entry` is all zero
    failed,   // a read error; `entry` is all zero
};
// Reads entry `index` (from 0) of the directory of `fp`, from its own
// place, dirpointer + 16 * index: one entry that cannot be read never
// shifts another. The directory is read a block of entries at a time.
entry_read read_entry(std::uint32_t index, DIRENTRY &entry);

// The signed 32-bit value of an unsigned on-disk field, as the listing shows it.
constexpr std::int64_t as_signed(std::uint32_t value)
{
    return value <= INT32_MAX ? static_cast<std::int64_t>(value)
                              : static_cast<std::int64_t>(value) - (std::int64_t{1} << 32);
}

// The length of a stored lump name: up to its first zero byte, at most 8.
// The bytes are taken as one little-endian word, and the first zero byte
// found in it at once: the listing asks for every entry's.
inline std::size_t lump_name_length(const char (&name)[LUMP_NAME_SIZE])
{
    std::uint64_t word;
    std::memcpy(&word, name, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    // The high bit of each zero byte, and of none below the first.
    std::uint64_t zeros = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
    return zeros == 0 ? LUMP_NAME_SIZE : static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8;
}

// The letters a to z in capitals, and A to Z in small letters; every other
// byte as it is, whatever the locale.
constexpr char in_capitals(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char in_small_letters(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Upper-cases a to z in place and leaves every other byte alone.
void upper_case(char *text);

// True when both texts are equal once the letters a to z and A to Z are
// taken as the same.
bool same_text_any_case(const char *a, const char *b);

// Opens the file of the name typed for the file to create, creating it
// when it does not exist; an existing file keeps its bytes until
// empty_output. Ends the run when `name` names the input file (`filename`
// in any letter case, or any other way to the file open as `fp`), which is
// then left as it was, or when it cannot be created.
platform_file *create_output(const char *name);

// Opens the input, `typed_filename`, for reading; null when it cannot be
// opened. The input is never written through a standard stream that leads
// to it: the run ends, before anything is written to standard output, when
// standard output does, and nothing is written to standard error when it
// does.
platform_file *open_guarded_input();

// Opens `filename` for reading as `fp` and reads `wadheader`; ends the run
// unless the file is an IWAD or a PWAD.
void pwad_check();

// Closes the input, `fp`, once the operation is done with it.
void close_input();

#endif
