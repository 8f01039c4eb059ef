// POSIX: what the backend's files share.
#ifndef LUMPJACK_PLATFORM_POSIX_BACKEND_H
#define LUMPJACK_PLATFORM_POSIX_BACKEND_H

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform.h"

struct platform_file {
    int fd;
    // A file that cannot be read at an offset (a pipe) is read on from
    // where it is: `streamed` bytes have been taken from it so far.
    bool sequential = false;
    std::uint64_t streamed = 0;
};

// A new platform_file for `fd`, or null (and `fd` closed) when there is no
// memory for it.
platform_file *file_of(int fd);

// While the program has the terminal `tty` in a mode of its own (the page
// key's, the line editor's), every signal that would end the run puts the
// user's mode `saved` back first and then ends it, and Ctrl-Z suspends it
// with `saved` put back. On resuming, the program's mode is set again:
// `own`, or when that is null, the mode the terminal was in when it was
// suspended. release_terminal puts `saved` back and the handlers as they
// were, with those signals blocked while it does.
void guard_terminal(int tty, const termios &saved, const termios *own);
void release_terminal();

// The line editor on the terminal of standard input: false when there is
// none to be had (the plain line is read then).
bool editor_available();
// One edited line, without its line end; false at the end of input.
bool edit_line(std::string &line, const answer_help &help);

#endif
