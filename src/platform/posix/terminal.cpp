// POSIX: the terminal's mode while the program has it in one of its own,
// put back on every way out, and the bytes typed on it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "backend.h"
#include "platform.h"

namespace {

int guarded_tty = -1;
termios saved_mode;
termios own_mode;
bool own_mode_known;
// Set when the program has gone on after a stop that Ctrl-Z made.
volatile sig_atomic_t resumed = 0;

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
// while the terminal is taken or given back, and while any handler runs.
sigset_t handled_signals;
bool signal_set_made;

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
    tcsetattr(guarded_tty, TCSANOW, &saved_mode);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once this handler returns
}

void on_continue(int)
{
    int saved_errno = errno;
    if (own_mode_known)
        tcsetattr(guarded_tty, TCSANOW, &own_mode);
    errno = saved_errno;
}

void on_suspend(int)
{
    int saved_errno = errno;
    termios in_use{};
    bool known = tcgetattr(guarded_tty, &in_use) == 0;
    tcsetattr(guarded_tty, TCSANOW, &saved_mode);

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

    if (own_mode_known)
        tcsetattr(guarded_tty, TCSANOW, &own_mode);
    else if (known)
        tcsetattr(guarded_tty, TCSANOW, &in_use);
    resumed = 1;
    errno = saved_errno;
}

// A signal the program was started with ignored (nohup) stays ignored.
// Calls are restarted after a handler, so that a read of the terminal
// goes on waiting after Ctrl-Z and fg.
void install(int signal_number, void (*handler)(int))
{
    struct sigaction &previous = previous_actions[signal_number];
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void make_signal_set()
{
    sigemptyset(&handled_signals);
    each_restoring_signal([](int signal_number) { sigaddset(&handled_signals, signal_number); });
    sigaddset(&handled_signals, SIGTSTP);
    sigaddset(&handled_signals, SIGCONT);
    signal_set_made = true;
}

}  // namespace

// Both ways run with the handled signals blocked: a signal that came in
// between could leave the program's mode behind as the one to restore.
void guard_terminal(int tty, const termios &saved, const termios *own)
{
    if (!signal_set_made)
        make_signal_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled_signals, &before);
    guarded_tty = tty;
    saved_mode = saved;
    own_mode_known = own != nullptr;
    if (own_mode_known)
        own_mode = *own;
    each_restoring_signal([](int signal_number) { install(signal_number, restore_and_die); });
    install(SIGTSTP, on_suspend);
    install(SIGCONT, on_continue);
    if (own_mode_known)
        tcsetattr(tty, TCSANOW, own);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void keep_terminal_mode()
{
    termios now{};
    if (tcgetattr(guarded_tty, &now) != 0)
        return;
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled_signals, &before);
    own_mode = now;
    own_mode_known = true;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool resumed_after_stop()
{
    bool was = resumed != 0;
    resumed = 0;
    return was;
}

void release_terminal()
{
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled_signals, &before);
    tcsetattr(guarded_tty, TCSANOW, &saved_mode);
    each_restoring_signal(
        [](int signal_number) { sigaction(signal_number, &previous_actions[signal_number], nullptr); });
    sigaction(SIGTSTP, &previous_actions[SIGTSTP], nullptr);
    sigaction(SIGCONT, &previous_actions[SIGCONT], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool typed_bytes::next(unsigned char &byte, int wait_ms)
{
    if (kept >= 0) {
        byte = static_cast<unsigned char>(kept);
        kept = -1;
        return true;
    }
    for (;;) {
        if (wait_ms >= 0 || after_wait != nullptr) {
            pollfd ready{fd, POLLIN, 0};
            int answer = poll(&ready, 1, wait_ms);
            if (after_wait != nullptr)
                after_wait();
            if (answer < 0 && errno == EINTR)
                continue;
            if (answer <= 0 || (ready.revents & POLLIN) == 0)
                return false;
        }
        ssize_t got = read(fd, &byte, 1);
        if (got == 1)
            return true;
        if (got == 0 || errno != EINTR)
            return false;
    }
}

std::string typed_bytes::character(unsigned char lead)
{
    std::string bytes(1, static_cast<char>(lead));
    const std::size_t length = utf8_lead_length(lead);
    unsigned char byte;
    while (bytes.size() < length &&
           next_of_key(byte, [&](unsigned char b) { return utf8_follows(lead, bytes.size(), b); }))
        bytes += static_cast<char>(byte);
    return bytes;
}
