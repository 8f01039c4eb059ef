// WAD records, the program-wide state and the input check.
#ifndef LUMPJACK_LUMPJACK_H
#define LUMPJACK_LUMPJACK_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Longest name the program holds, terminator included: the command-line
// file name and every answer typed at a prompt.
constexpr std::size_t NAME_BUFFER_SIZE = PATH_MAX;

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

static_assert(sizeof(WADHEADER) == 12, "WADHEADER must match the 12-byte header on disk");
static_assert(sizeof(DIRENTRY) == 16, "DIRENTRY must match the 16-byte entry on disk");

constexpr std::size_t WADHEADER_SIZE = sizeof(WADHEADER);
constexpr std::size_t DIRENTRY_SIZE = sizeof(DIRENTRY);

// Program-wide state: zero at start, lives for the whole run.
extern char filename[NAME_BUFFER_SIZE];  // input name, upper-cased
extern const char *typed_filename;       // input name as typed, for opening it
extern std::FILE *fp;                    // the input stream
extern WADHEADER wadheader;
extern DIRENTRY direntry;
extern std::uint32_t index1;             // the listing's position in the directory

// Reads one record as a block. Bytes that arrive replace the record's
// leading bytes; the rest keep their value. Returns the bytes read.
std::size_t read_record(std::FILE *stream, WADHEADER &header);
std::size_t read_record(std::FILE *stream, DIRENTRY &entry);

// Writes one record as a block; true when all of it was written.
bool write_record(std::FILE *stream, const WADHEADER &header);
bool write_record(std::FILE *stream, const DIRENTRY &entry);

// The signed 32-bit value of an unsigned on-disk field, as the listing shows it.
std::int64_t as_signed(std::uint32_t value);

// Upper-cases a to z in place and leaves every other byte alone.
void upper_case(char *text);

// True when both texts are equal once the letters a to z and A to Z are
// taken as the same.
bool same_text_any_case(const char *a, const char *b);

// Creates, or empties, the file of the name typed for the file to create
// and opens it for binary writing. Ends the run when `name` names the input
// file (`filename` in any letter case, or any other way to the file open as
// `fp`), which is then left as it was, or when it cannot be created.
std::FILE *create_output(const char *name);

// Opens `filename` for reading as `fp` and reads `wadheader`; ends the run
// unless the file is an IWAD or a PWAD.
void pwad_check();

#endif
