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

// A byte read after a key that turned out to be the start of the next one.
int pending_byte = -1;

// Every signal whose default action ends the process puts the terminal
// back first, so that the user's shell is never left without echo; the
// real-time signals are added when the set is made.
constexpr int restoring_signals[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPIPE,
    SIGSYS,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int LARGEST_SIGNAL = 128;
struct sigaction previous_actions[LARGEST_SIGNAL];

// The signals above, the real-time ones, and SIGTSTP and SIGCONT: blocked
// while key mode is entered or left, and while any handler runs.
sigset_t handled_signals;

template <typename Visit>
void each_restoring_signal(Visit visit)
{
    for (int signal_number : restoring_signals)
        visit(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < LARGEST_SIGNAL; ++signal_number)
        visit(signal_number);
}

void restore_and_die(int signal_number)
{
    tcsetattr(key_tty, TCSANOW, &saved_mode);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once this handler returns
}

void on_continue(int)
{
    int saved_errno = errno;
    tcsetattr(key_tty, TCSANOW, &key_mode);
    errno = saved_errno;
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
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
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
    action.sa_mask = handled_signals;
    sigaction(signal_number, &action, nullptr);
}

// Both ways between modes run with the handled signals blocked: a signal
// that came in between could leave key mode behind as the mode to restore.
void enter_key_mode()
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled_signals, &before);
    each_restoring_signal(
        [](int signal_number) { install(signal_number, restore_and_die, &previous_actions[signal_number]); });
    install(SIGTSTP, on_suspend, &previous_actions[SIGTSTP]);
    install(SIGCONT, on_continue, &previous_actions[SIGCONT]);
    tcsetattr(key_tty, TCSANOW, &key_mode);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void leave_key_mode()
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled_signals, &before);
    tcsetattr(key_tty, TCSANOW, &saved_mode);
    each_restoring_signal(
        [](int signal_number) { sigaction(signal_number, &previous_actions[signal_number], nullptr); });
    sigaction(SIGTSTP, &previous_actions[SIGTSTP], nullptr);
    sigaction(SIGCONT, &previous_actions[SIGCONT], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void make_signal_set()
{
    sigemptyset(&handled_signals);
    each_restoring_signal([](int signal_number) { sigaddset(&handled_signals, signal_number); });
    sigaddset(&handled_signals, SIGTSTP);
    sigaddset(&handled_signals, SIGCONT);
}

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

    int continuation = first >= 0xf0 && first <= 0xf7 ? 3 : first >= 0xe0 && first <= 0xef ? 2 : first >= 0xc0 && first <= 0xdf ? 1 : 0;
    while (continuation-- > 0 && read_byte_of_key(next, [](unsigned char b) { return (b & 0xc0) == 0x80; })) {
    }
    return first;
}

}  // namespace

unsigned char read_key()
{
    if (!key_tty_tried) {
        key_tty_tried = true;
        key_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        make_signal_set();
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
