// POSIX: the page key, read from the controlling terminal in non-canonical
// mode without echo.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "backend.h"
#include "platform.h"

namespace {

bool key_tty_tried;
typed_bytes keys;

unsigned char read_whole_key()
{
    // The terminal gone, nobody can answer, so the listing goes on.
    unsigned char first = ' ';
    if (!keys.next(first, -1))
        return first;

    unsigned char next;
    if (first == 0x1b) {
        if (!keys.next(next, FOLLOWING_BYTE_WAIT_MS))
            return 0x1b;
        if (next == '[') {  // CSI: parameters and intermediates, then a final byte
            while (keys.next_of_key(next, [](unsigned char b) { return b >= 0x20 && b <= 0x7e; }) &&
                   !(next >= 0x40 && next <= 0x7e)) {
            }
        } else if (next == 'O') {  // SS3: one more byte
            keys.next_of_key(next, [](unsigned char b) { return b >= 0x40 && b <= 0x7e; });
        }
        return 0;  // a sequence, or Alt with a key
    }
    // A character's bytes are one key.
    keys.character(first);
    return first;
}

}  // namespace

unsigned char read_key()
{
    if (!key_tty_tried) {
        key_tty_tried = true;
        keys.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // No controlling terminal: nobody can answer, so the listing goes on.
    termios saved_mode{};
    if (keys.fd < 0 || tcgetattr(keys.fd, &saved_mode) != 0)
        return ' ';
    termios key_mode = saved_mode;
    key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;

    guard_terminal(keys.fd, saved_mode, &key_mode);
    unsigned char key = read_whole_key();
    release_terminal();
    return key;
}
