// POSIX: what the backend's files share.
#ifndef LUMPJACK_PLATFORM_POSIX_BACKEND_H
#define LUMPJACK_PLATFORM_POSIX_BACKEND_H

#include <termios.h>

#include <string>

#include "platform.h"
#include "platform_file.h"

// Keeps errno, the failure of the call just made, for failure_reason.
void keep_failure();

// While the program has the terminal `tty` in a mode of its own (the page
// key's, the line editor's), every signal that would end the run puts the
// user's mode `saved` back first and then ends it, and Ctrl-Z suspends it
// with `saved` put back. On resuming, the program's mode is set again:
// `own`, or when that is null, the mode the terminal was in when it was
// suspended. release_terminal puts `saved` back and the handlers as they
// were, with those signals blocked while it does.
void guard_terminal(int tty, const termios &saved, const termios *own);
void release_terminal();
// While guarded: the mode the terminal is in now is the program's own, to
// be set again when the program is continued after a stop.
void keep_terminal_mode();
// True, once, when the program has been suspended by Ctrl-Z and has gone
// on since the last time this was asked: whatever it had on the screen
// may have scrolled away.
bool resumed_after_stop();

// How long the bytes after the first one of a key (an escape sequence, a
// UTF-8 character) may take to arrive: an Escape typed alone is told apart
// from a cursor key's sequence by this.
constexpr int FOLLOWING_BYTE_WAIT_MS = 40;

// Bytes typed on the terminal `fd`, one at a time, each read tried again
// when a signal interrupts it; a byte read that begins the next key is
// kept for the next read.
struct typed_bytes {
    int fd = -1;
    // When set, every wait is a poll, which a signal always ends, and this
    // is called as each wait ends (to draw again after a stop).
    void (*after_wait)() = nullptr;
    int kept = -1;

    // The next byte, waiting for it up to `wait_ms` (-1: as long as it
    // takes); false on a time-out, at the end of input (a hang-up) and on
    // an error.
    bool next(unsigned char &byte, int wait_ms);
    // The next byte of the same key, when it comes within
    // FOLLOWING_BYTE_WAIT_MS and `belongs` says it is one; any other byte
    // is kept.
    template <typename Belongs>
    bool next_of_key(unsigned char &byte, Belongs belongs)
    {
        if (!next(byte, FOLLOWING_BYTE_WAIT_MS))
            return false;
        if (belongs(byte))
            return true;
        kept = byte;
        return false;
    }
    // The bytes of the UTF-8 character that `lead` begins, as far as they
    // come and belong to it.
    std::string character(unsigned char lead);
};

// The line editor on the terminal of standard input: false when there is
// none to be had (the plain line is read then).
bool editor_available();
// One edited line, without its line end; false at the end of input.
bool edit_line(std::string &line, const answer_help &help);

#endif
