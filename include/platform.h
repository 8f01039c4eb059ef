// The POSIX side of the program: opening files and telling them apart,
// standard output, line input from standard input and the page key from
// the terminal. The operations reach the system only through here.
#ifndef LUMPJACK_PLATFORM_H
#define LUMPJACK_PLATFORM_H

#include <cstddef>
#include <cstdio>

enum class open_mode { read, read_update };

// Opens an existing file as a binary stream, by `name` as typed or, when no
// file has exactly that name, by the one file in the same directory whose
// name differs from it only in letter case. Directories never open, and
// read_update refuses a file that carries no write permission bit at all.
// Returns null on failure.
std::FILE *open_input(const char *name, open_mode mode);

// Creates or empties a file for binary writing ("wb"); null on failure.
std::FILE *open_output(const char *name);

// True when `name` leads to the file open as `stream`: same device and inode.
bool same_file(const char *name, std::FILE *stream);

// True when both texts are equal once the letters a to z and A to Z are
// taken as the same.
bool same_text_any_case(const char *a, const char *b);

// Moves to an absolute offset or to the end; false when the system refuses.
bool seek_to(std::FILE *stream, unsigned long long offset);
bool seek_to_end(std::FILE *stream);
// The current offset, or -1 when it cannot be told.
long long position_of(std::FILE *stream);

// The block copy's data moves by the files' descriptors, one system call
// per block, past stdio's buffers: through them, a block that does not
// start on a buffer boundary is split into two calls. The stream is synced
// first and handed back, by bulk_end, positioned behind the bytes moved. An
// input that cannot seek stays with stdio, which may hold bytes read ahead;
// an output always goes by its descriptor.
struct bulk_stream {
    std::FILE *stream;
    int fd;          // -1: an input read through stdio
    bool failed;     // an output whose buffered bytes could not be written
    bool moved;      // bytes went through the descriptor
};
enum class bulk_direction { input, output };
bulk_stream bulk_begin(std::FILE *stream, bulk_direction direction);
// Up to `size` bytes; fewer only at the end of the file or on an error.
std::size_t bulk_read(bulk_stream &from, void *buffer, std::size_t size);
// True when all `size` bytes were written.
bool bulk_write(bulk_stream &to, const void *buffer, std::size_t size);
void bulk_end(bulk_stream &stream);

// Prints the message, makes sure it reached standard output and ends the
// run with status 255.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with `status`, or with 255 when standard output could not be
// written.
[[noreturn]] void end_run(int status);
// The status to leave main with: `status`, or 255 when standard output could
// not be written.
int finish_output(int status);
// Makes everything written so far visible before the program waits; ends
// the run when standard output cannot be written.
void flush_output();

// True when standard output is a terminal.
bool output_is_terminal();

// Reads one answer from standard input into `buffer` (`size` bytes, the
// terminator included), without its "\n" or "\r\n". Ends the run at end of
// input and on a line too long for the buffer or holding a zero byte.
void read_line(char *buffer, std::size_t size);

// Waits for one key on the controlling terminal, without echo and without
// Enter, and returns its character code: 0 for a key that sends an escape
// sequence, 27 for Escape alone, the first byte of a multi-byte character.
// Without a controlling terminal it returns at once with a code that is not
// "q" or "Q".
unsigned char read_key();

#endif
