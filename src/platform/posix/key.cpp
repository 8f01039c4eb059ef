// POSIX: the page key, read from the controlling terminal in non-canonical
// mode without echo.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "backend.h"
#include "platform.h"

namespace {

// How long the bytes after the first one of a key may take to arrive. An
// Escape typed alone is told apart from a cursor key's sequence by this.
constexpr int SEQUENCE_WAIT_MS = 40;

int key_tty = -1;
bool key_tty_tried;

// A byte read after a key that turned out to be the start of the next one.
int pending_byte = -1;

// One byte from the terminal; false at end of input (a hang-up) or on an error.
bool read_byte(unsigned char &byte)
{
    if (pending_byte >= 0) {
        byte = static_cast<unsigned char>(pending_byte);
        pending_byte = -1;
        return true;
    }
    for (;;) {
        ssize_t got = read(key_tty, &byte, 1);
        if (got == 1)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// The next byte, if it comes within a moment.
bool read_following_byte(unsigned char &byte)
{
    if (pending_byte >= 0)
        return read_byte(byte);
    pollfd ready{key_tty, POLLIN, 0};
    int answer;
    while ((answer = poll(&ready, 1, SEQUENCE_WAIT_MS)) < 0 && errno == EINTR) {
    }
    return answer == 1 && (ready.revents & POLLIN) != 0 && read_byte(byte);
}

// The next byte of the same key, when `belongs` says it is one; any other
// byte is the start of the next key and waits for it.
template <typename Belongs>
bool read_byte_of_key(unsigned char &byte, Belongs belongs)
{
    if (!read_following_byte(byte))
        return false;
    if (belongs(byte))
        return true;
    pending_byte = byte;
    return false;
}

unsigned char read_whole_key()
{
    unsigned char first;
    if (!read_byte(first))
        return ' ';  // the terminal has gone: nobody can answer, so the listing goes on

    unsigned char next;
    if (first == 0x1b) {
        if (!read_following_byte(next))
            return 0x1b;
        if (next == '[') {  // CSI: parameters and intermediates, then a final byte
            while (read_byte_of_key(next, [](unsigned char b) { return b >= 0x20 && b <= 0x7e; }) &&
                   !(next >= 0x40 && next <= 0x7e)) {
            }
        } else if (next == 'O') {  // SS3: one more byte
            read_byte_of_key(next, [](unsigned char b) { return b >= 0x40 && b <= 0x7e; });
        }
        return 0;  // a sequence, or Alt with a key
    }

    // A character's bytes, as far as they come and belong to it.
    std::size_t length = utf8_lead_length(first);
    for (std::size_t index = 1;
         index < length && read_byte_of_key(next, [&](unsigned char b) { return utf8_follows(first, index, b); });
         ++index) {
    }
    return first;
}

}  // namespace

unsigned char read_key()
{
    if (!key_tty_tried) {
        key_tty_tried = true;
        key_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // No controlling terminal: nobody can answer, so the listing goes on.
    termios saved_mode{};
    if (key_tty < 0 || tcgetattr(key_tty, &saved_mode) != 0)
        return ' ';
    termios key_mode = saved_mode;
    key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;

    guard_terminal(key_tty, saved_mode, &key_mode);
    unsigned char key = read_whole_key();
    release_terminal();
    return key;
}
