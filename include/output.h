// Standard output and error: what the program prints, the buffer it goes
// through, what a terminal may be shown of a name, and the lines that
// standard error gets.
#ifndef LUMPJACK_OUTPUT_H
#define LUMPJACK_OUTPUT_H

#include <cstddef>
#include <string>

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

// Writes what is printed so far; false when standard output could not be
// written (now or before), for the reason output_failure gives. After the
// first failure nothing more is tried.
bool flush_output();
const std::string &output_failure();

// Drops the program output not yet written.
void discard_output();

// A shell prompt that follows starts on a line of its own: on a terminal,
// output that does not end with a line break gets one. Output that is not
// a terminal stays byte for byte as printed.
void end_line_on_terminal();

// Writes `line` to standard error behind "lumpjack: ", as a terminal may
// show it there. It starts on a line of its own also where standard error
// and output are one terminal, file or pipe. Its own failure is not told:
// there is nowhere left to tell it.
void write_error_line(const std::string &line);

// From now on nothing is written to standard error: it leads to the input.
void mute_errors();

// The text on the current line of standard output, kept where an answer is
// typed on the terminal that shows it (whose editor draws it again); and
// that line ended by the line break of an answer typed there.
const std::string &current_output_line();
void line_ended_by_answer();

#endif
