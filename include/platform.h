// The system side of the program: the standard descriptors, opening files
// and telling them apart, the block copy's data path, standard output, line
// input and the page key. The operations reach the system only through
// here; each platform has its own implementation under src/platform/.
#ifndef LUMPJACK_PLATFORM_H
#define LUMPJACK_PLATFORM_H

#include <cstddef>
#include <cstdio>

// ---- Files and identity ------------------------------------------------

// Called before anything else, with main's arguments. Opens the null
// device on any of standard input, output and error that is closed, so that
// no file the program opens can take its place (ends the run with 255 when
// that cannot be done), and lets a closed pipe on standard output end the
// run quietly, as it ends cat. On Windows it also replaces the arguments
// by those of the wide command line, in UTF-8, the program's own encoding
// of names.
void start_run(int &argc, char **&argv);

// Opens an existing file for binary reading, by `name` as typed or, when no
// file has exactly that name, by the one file in the same directory whose
// name differs from it only in letter case. Directories never open. Null on
// failure.
std::FILE *open_input(const char *name);

enum class output_open {
    opened,    // `stream` is the file, created or emptied
    is_input,  // the name leads to the file open as the input; left as it was
    failed,    // cannot be created, or cannot be told apart from the input
};
// Opens `name` for binary writing, creating it when it does not exist. An
// existing file is emptied only once it is known not to be `input`.
output_open open_output(const char *name, std::FILE *input, std::FILE *&stream);

// Moves to an absolute offset or to the end; false when the system refuses.
bool seek_to(std::FILE *stream, unsigned long long offset);
bool seek_to_end(std::FILE *stream);
// The current offset, or -1 when it cannot be told.
long long position_of(std::FILE *stream);

// ---- Bulk I/O ------------------------------------------------------------

// The block copy's data moves by the files' descriptors, one system call
// per block, past stdio's buffers: through them, a block that does not
// start on a buffer boundary is split into two calls. bulk_begin places the
// descriptor at the stream's position (writing out what is buffered, giving
// back what was read ahead); bulk_end hands the stream back positioned
// behind the bytes moved. Either is false when the position cannot be made
// certain. An input that cannot seek stays with stdio, which may hold bytes
// read ahead; an output always goes by its descriptor.
enum class bulk_direction { input, output };
struct bulk_stream {
    std::FILE *stream = nullptr;
    int fd = -1;            // -1: an input read through stdio
    bool seekable = false;
    bool moved = false;     // bytes went through the descriptor
};
bool bulk_begin(bulk_stream &bulk, std::FILE *stream, bulk_direction direction);
// Up to `size` bytes; fewer only at the end of the file or on an error.
std::size_t bulk_read(bulk_stream &from, void *buffer, std::size_t size);
// True when all `size` bytes were written.
bool bulk_write(bulk_stream &to, const void *buffer, std::size_t size);
bool bulk_end(bulk_stream &bulk);

// ---- Standard output and input --------------------------------------------

// True when standard output is a terminal (the console on Windows).
bool output_is_terminal();

// Writes `size` bytes of program output to standard output. A failure is
// kept for flush_output to report.
void write_output(const char *text, std::size_t size);

// Writes out all program output so far; false, with errno set, when any of
// it could not be written. A closed pipe ends the run quietly instead.
bool flush_output();

// Writes `size` bytes to standard error, where the program's warnings and
// the failure of standard output go. Its own failure is not reported:
// there is nowhere left to report it.
void write_error(const char *text, std::size_t size);

// The next byte of standard input, or EOF at its end or on an error.
int read_input_byte();

// ---- The page key ------------------------------------------------------

// Waits for one key on the terminal, without echo and without Enter, and
// returns its character code: 0 for a key that sends an escape sequence or
// an extended key, 27 for Escape alone, the first byte of a multi-byte
// character. Without a terminal to read from it returns at once with a
// code that is not "q" or "Q".
unsigned char read_key();

#endif
