// The console dialogue: what the program prints, the answers it reads, and
// the one way a run ends.
#ifndef LUMPJACK_CONSOLE_H
#define LUMPJACK_CONSOLE_H

#include <cstddef>
#include <string>

#include "platform.h"

// MinGW takes "printf" for Microsoft's formats; the program's are C99's.
#ifdef __MINGW32__
#define LUMPJACK_PRINTF(string, first) __attribute__((format(gnu_printf, string, first)))
#else
#define LUMPJACK_PRINTF(string, first) __attribute__((format(printf, string, first)))
#endif

// Writes to standard output, formatted as printf does.
void print(const char *format, ...) LUMPJACK_PRINTF(1, 2);

// Writes `size` bytes to standard output as they are.
void print_text(const char *text, std::size_t size);

// Room for up to PLACED_ROOM bytes (a line) of output, straight in
// standard output's buffer, for output made of many short pieces such as a
// listing's lines: the caller puts its bytes there and hands print_placed
// where they end, which prints them as print_text would. Only where
// standard output is not a terminal (which print_text writes through), and
// for bytes that do not end with a line break, as a listing's lines, which
// begin with theirs.
constexpr std::size_t PLACED_ROOM = 128;
char *output_room();
void print_placed(char *end);

// `name` as a terminal may show it: every byte that could control it
// becomes "?", as `ls -q` shows names. `from_system` says the name is the
// system's text (a file name) rather than bytes from a file (a lump name):
// where the terminal may show Unicode, its printable characters show.
std::string terminal_safe(const std::string &name, bool from_system);

// A name (of a file, or typed at a prompt) as standard output shows it: on
// a terminal, every byte that could control it becomes "?", since a file
// name can come from anywhere; elsewhere, as it is.
std::string shown(const char *name);

// A lump name typed at a question, as standard output shows it: bytes, as
// a lump name read from a WAD is, and on a terminal only as printable ASCII.
std::string shown_lump_name(const char *name);

// Makes everything printed so far visible, before the program waits for a
// key or a line. When standard output cannot be written, the run ends as
// end_run says.
void show_output();

// Drops the program output not yet written.
void discard_output();

// Writes `line` to standard error, behind "lumpjack: ", once standard
// output so far is shown. It starts on a line of its own also where
// standard error and output are one terminal, file or pipe.
void warn(const std::string &line);

// From now on nothing is written to standard error: it leads to the input.
void mute_errors();

// Reads one answer from standard input into `buffer` (`size` bytes, the
// terminator included), without its "\n" or "\r\n"; nothing else is
// trimmed. Typed on a terminal, it is edited there with what `help` offers.
// Ends the run at end of input and on a line too long for the buffer or
// holding a zero byte.
void read_line(char *buffer, std::size_t size, answer_help help = {});

// Ends the run with `status`. Standard output is finished first: on a
// terminal, output that does not end with a line break gets one, and all
// of it is flushed. When it could not be written, that is said on standard
// error and the status is 255.
[[noreturn]] void end_run(int status);

// Prints the message and ends the run with status 255.
[[noreturn]] void fail(const char *format, ...) LUMPJACK_PRINTF(1, 2);

#endif
