// POSIX: the page key, read from the controlling terminal in non-canonical
// mode without echo, and the terminal's mode put back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform.h"

namespace {

// How long the bytes after the first one of a key may take to arrive. An
// Escape typed alone is told apart from a cursor key's sequence by this.
constexpr int SEQUENCE_WAIT_MS = 40;

int key_tty = -1;
bool key_tty_tried;
termios saved_mode;
termios key_mode;

// Every signal whose default action ends the process puts the terminal
// back first, so that the user's shell is never left without echo.
constexpr int restoring_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1,
                                     SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
struct sigaction previous_actions[sizeof restoring_signals / sizeof restoring_signals[0]];
struct sigaction previous_tstp, previous_cont;

void restore_and_die(int signal_number)
{
    tcsetattr(key_tty, TCSANOW, &saved_mode);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once this handler returns
}

void on_continue(int)
{
    tcsetattr(key_tty, TCSANOW, &key_mode);
}

void on_suspend(int)
{
    int saved_errno = errno;
    tcsetattr(key_tty, TCSANOW, &saved_mode);

    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stops here until continued
    sigaction(SIGTSTP, &mine, nullptr);

    tcsetattr(key_tty, TCSANOW, &key_mode);
    errno = saved_errno;
}

// A signal the program was started with ignored (nohup) stays ignored.
void install(int signal_number, void (*handler)(int), struct sigaction *previous)
{
    sigaction(signal_number, nullptr, previous);
    if (previous->sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void enter_key_mode()
{
    for (std::size_t i = 0; i < sizeof restoring_signals / sizeof restoring_signals[0]; ++i)
        install(restoring_signals[i], restore_and_die, &previous_actions[i]);
    install(SIGTSTP, on_suspend, &previous_tstp);
    install(SIGCONT, on_continue, &previous_cont);
    tcsetattr(key_tty, TCSANOW, &key_mode);
}

void leave_key_mode()
{
    tcsetattr(key_tty, TCSANOW, &saved_mode);
    for (std::size_t i = 0; i < sizeof restoring_signals / sizeof restoring_signals[0]; ++i)
        sigaction(restoring_signals[i], &previous_actions[i], nullptr);
    sigaction(SIGTSTP, &previous_tstp, nullptr);
    sigaction(SIGCONT, &previous_cont, nullptr);
}

// One byte from the terminal; false at end of input or on an error.
bool read_byte(unsigned char &byte)
{
    for (;;) {
        ssize_t got = read(key_tty, &byte, 1);
        if (got == 1)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// The next byte of the same key, if it comes within a moment.
bool read_following_byte(unsigned char &byte)
{
    pollfd ready{key_tty, POLLIN, 0};
    int answer;
    while ((answer = poll(&ready, 1, SEQUENCE_WAIT_MS)) < 0 && errno == EINTR) {
    }
    return answer == 1 && (ready.revents & POLLIN) != 0 && read_byte(byte);
}

unsigned char read_whole_key()
{
    unsigned char first;
    if (!read_byte(first))
        return ' ';

    unsigned char next;
    if (first == 0x1b) {
        if (!read_following_byte(next))
            return 0x1b;
        if (next == '[') {  // CSI: parameters and intermediates up to a final byte
            while (read_following_byte(next) && !(next >= 0x40 && next <= 0x7e)) {
            }
        } else if (next == 'O') {  // SS3: one more byte
            read_following_byte(next);
        }
        return 0;
    }

    int continuation = first >= 0xf0 && first <= 0xf7 ? 3 : first >= 0xe0 && first <= 0xef ? 2 : first >= 0xc0 && first <= 0xdf ? 1 : 0;
    while (continuation-- > 0 && read_following_byte(next)) {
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
    if (key_tty < 0 || tcgetattr(key_tty, &saved_mode) != 0)
        return ' ';
    key_mode = saved_mode;
    key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;

    enter_key_mode();
    unsigned char key = read_whole_key();
    leave_key_mode();
    return key;
}
