/*
 * Runs the program on a pseudo-terminal, types to it and reads back what it shows. A terminal_run
 * forks a child that becomes the program, or a supervisor that plays the job-control shell in
 * front of it, and keeps the master end. No thread reads the master in the background: the waiting
 * methods call drain, which appends raw bytes to output_ and piped_, and output() turns output_
 * into text when asked. Once the child has been reaped, exited_ is set and its end is kept in
 * status_ and signal_. An output_terminal is a terminal without a child, which the program opens
 * by its path.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "expected.h"
#include "process.h"
#include "spawn.h"

namespace test {

using spawn::clock;
using spawn::remaining_ms;

namespace {

constexpr std::size_t SCREEN_COLUMNS = 200;

}  // namespace

// Replays the bytes on a grid of cells that grows as needed and returns the rows as text, without
// trailing spaces. Later characters overwrite earlier ones, as on a real screen, so redrawn lines
// appear once in their last state.
std::string screen_text(const std::string &bytes)
{
    std::vector<std::vector<std::string>> rows(1);  // each cell holds one character's bytes
    std::size_t row = 0, column = 0, last_row = 0;
    auto move_to_row = [&](std::size_t to) {
        row = to;
        if (rows.size() <= row)
            rows.resize(row + 1);
        last_row = std::max(last_row, row);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            // A control sequence: parameters, then a final byte.
            std::size_t end = i + 2;
            // Parameters lie below 0x40, so the first byte from 0x40 to 0x7e ends the sequence.
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                ++end;
            // The sequence has been read in part so far. Nothing can follow it, and a later call
            // replays the bytes from the start with the rest in place.
            if (end == bytes.size())
                break;
            std::string parameters = bytes.substr(i + 2, end - i - 2);
            // A missing count means 1. Private parameters such as "?25" start with no digit, which
            // std::stoul would throw on, so they get 1 as well.
            std::size_t n = parameters.empty() || parameters[0] == '?' ? 1 : std::stoul(parameters);
            switch (bytes[end]) {
            case 'C':
                column += n;
                break;
            case 'D':
                // The columns are unsigned: moving left stops at 0 instead of wrapping around.
                column -= std::min(column, n);
                break;
            case 'G':
                // The sequence counts columns from 1, the grid from 0, so ESC [5G goes to column 4
                // and a bare ESC [G to column 0.
                column = n - 1;
                break;
            case 'K':
                if (parameters.empty() || parameters == "0")
                    rows[row].resize(std::min(rows[row].size(), column));
                break;
            case 'P':  // characters deleted, the rest of the line moved left
                // With "abcdef" in the row, the cursor in column 2 and n = 3, "cde" goes and "abf"
                // is left. A count past the end of the row is cut to what is there.
                if (column < rows[row].size())
                    rows[row].erase(rows[row].begin() + static_cast<std::ptrdiff_t>(column),
                                    rows[row].begin() + static_cast<std::ptrdiff_t>(std::min(rows[row].size(), column + n)));
                break;
            default:  // showing and hiding the cursor, colours: nothing to see
                break;
            }
            i = end;
        } else if (c == '\a') {
            // a bell: nothing to see
        } else if (c == '\b') {
            column -= std::min<std::size_t>(column, 1);
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            move_to_row(row + 1);
        } else if (c == '\t') {
            // Goes to the next multiple of 8: from column 3 to 8, from column 8 to 16. The cells
            // passed over are not erased.
            column = (column / 8 + 1) * 8;
        } else if (c >= 0x80 && c < 0xc0 && column > 0) {
            // Joining the byte to the cell before it makes a character of several bytes take one
            // column, so that cursor movements still fit.
            rows[row][column - 1] += static_cast<char>(c);  // the rest of a UTF-8 character
        } else {
            // The cursor may stand beyond the end of the row; the gap is filled with spaces.
            if (rows[row].size() <= column)
                rows[row].resize(column + 1, " ");
            rows[row][column++] = std::string(1, static_cast<char>(c));
        }
    }
    std::string text;
    for (std::size_t r = 0; r <= last_row; ++r) {
        std::string line;
        for (const std::string &cell : rows[r])
            line += cell.empty() ? " " : cell;
        // For a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + (r < last_row ? "\n" : "");
    }
    return text;
}

// Puts expected text through the same replay as the output of a Windows build, so that tabs and
// trailing spaces come out alike on both sides of a comparison.
std::string on_screen(const std::string &text)
{
    if (!windows_build())
        return text;
    std::string typed;
    // screen_text keeps the column on a bare "\n", so a new line needs the "\r" too.
    for (char c : text)
        typed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return screen_text(typed);
}

namespace {

// Returns twice, like fork: the child's process number in the parent, and 0 in a child that has
// the new terminal as its controlling terminal and its standard streams.
pid_t fork_on_terminal(int &master, const terminal_options &options, termios &first_mode)
{
    termios mode{};
    cfmakeraw(&mode);
    // A sane line-discipline start: canonical, echo, output "\n" as "\r\n".
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    mode.c_cflag = CS8 | CREAD;
    // With ISIG set, typing these characters acts as the keys do: 3 is Ctrl-C, 28 is Ctrl-\, 26 is
    // Ctrl-Z. In canonical mode, 4 is Ctrl-D and ends the input.
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 28;
    mode.c_cc[VSUSP] = 26;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    // Called after the defaults are in place, so a test can change any of them before the terminal
    // exists.
    if (options.settings)
        options.settings(mode);
    // Wine's console breaks lines at the terminal's width, and after a line
    // of exactly that width shows an empty one: a wide terminal keeps the
    // program's lines as they are.
    int columns = options.columns;
    if (columns < 0)
        columns = windows_build() ? static_cast<int>(SCREEN_COLUMNS) : 80;
    int rows = options.rows < 0 ? 25 : options.rows;
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};

    int slave = -1;
    if (openpty(&master, &slave, nullptr, &mode, &size) != 0)
        throw std::runtime_error("openpty failed");
    // Read back before the program can touch it: the settings as the
    // terminal holds them.
    tcgetattr(master, &first_mode);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A copy of the master left open in the child would keep the terminal from hanging up when
        // the parent closes its own.
        close(master);
        if (login_tty(slave) != 0)
            _exit(125);
        // The signals the tests send that dump core leave no core file behind.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        return 0;
    }
    // With the parent's copy closed, the slave is held on the child's side alone, and the master
    // can tell when the last holder is gone.
    close(slave);
    return pid;
}

// In the child: standard output and input from the files that `options` names.
void redirect(const terminal_options &options)
{
    if (!options.stdout_path.empty()) {
        int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // This is a forked copy of the test process, so it leaves by _exit and not by an
        // exception, which would run on into the test's code.
        if (fd < 0)
            _exit(126);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    if (!options.stdin_path.empty()) {
        int fd = open(options.stdin_path.c_str(), O_RDONLY);
        if (fd < 0)
            _exit(126);
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
}

// The shell side of a job: puts the program in its own process group in the
// foreground, and continues it each time it stops, once a line is typed.
[[noreturn]] void supervise_job(const std::vector<std::string> &args, const terminal_options &options,
                                bool restores_its_mode)
{
    // After the job takes the foreground, this process is in the background, where tcsetpgrp and
    // tcsetattr would stop it with SIGTTOU. The job sets the default again below, since an ignored
    // signal stays ignored across exec.
    std::signal(SIGTTOU, SIG_IGN);
    termios shell_mode{};
    if (tcgetattr(STDIN_FILENO, &shell_mode) != 0)
        _exit(125);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        // Waits until the parent has handed over the foreground. Started earlier, the program
        // could be stopped for reading the terminal from the background.
        while (tcgetpgrp(STDIN_FILENO) != getpid())
            usleep(1000);
        std::signal(SIGTTOU, SIG_DFL);
        redirect(options);
        spawn::exec_program(args, {options.cwd, options.env, options.wrapper, options.redirections});
    }
    // Both sides call setpgid, so the group exists before either relies on it, whichever runs
    // first.
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int raw = 0;
        // WUNTRACED makes a stop return from here as well as an end.
        if (waitpid(job, &raw, WUNTRACED) != job)
            _exit(125);
        if (WIFSTOPPED(raw)) {
            // The supervisor must be in the foreground again before it reads the terminal below.
            tcsetpgrp(STDIN_FILENO, getpgrp());
            if (restores_its_mode && tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_mode) != 0)
                _exit(125);
            const char *note = terminal_run::JOB_STOPPED;
            if (write(STDOUT_FILENO, note, std::strlen(note)) < 0)
                _exit(125);
            char line[64];
            if (read(STDIN_FILENO, line, sizeof line) < 0)
                _exit(125);
            // The foreground is handed back before SIGCONT, so the job does not wake up in the
            // background. The negative number reaches the whole group.
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(raw)) {
            // Ends by the same signal as the job, so that the wait status the test reads shows the
            // signal and not an ordinary exit.
            std::signal(WTERMSIG(raw), SIG_DFL);
            raise(WTERMSIG(raw));
        }
        _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 125);
    }
}

}  // namespace

terminal_run::terminal_run(as_job job, const std::vector<std::string> &args, const std::string &cwd)
    : terminal_run(job, args, terminal_options{cwd, "", false, "", {}, {}, "", -1, {}})
{
}

terminal_run::terminal_run(as_job job, const std::vector<std::string> &args, const terminal_options &options)
{
    // pid_ is the supervisor here, not the program: send_signal reaches the supervisor, while
    // signal_foreground reaches the job. In the child supervise_job does not return, so the
    // constructor completes in the parent alone.
    pid_ = fork_on_terminal(master_, options, first_mode_);
    if (pid_ == 0)
        supervise_job(args, options, job.shell_restores_its_mode);
}

terminal_run::terminal_run(const std::vector<std::string> &args, const std::string &cwd,
                           const std::string &stdout_path, const std::string &stdin_path)
    : terminal_run(args, terminal_options{cwd, stdout_path, false, stdin_path, {}, {}, "", -1, {}})
{
}

terminal_run::terminal_run(const std::vector<std::string> &args, const terminal_options &options)
{
    int ends[2] = {-1, -1};
    if (options.stdout_pipe && pipe(ends) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork_on_terminal(master_, options, first_mode_);
    if (pid_ == 0) {
        // Standard input and error stay on the terminal. redirect comes afterwards, so a
        // stdout_path would take the place of the pipe.
        if (options.stdout_pipe) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
        }
        redirect(options);
        spawn::exec_program(args, {options.cwd, options.env, options.wrapper, options.redirections});
    }
    if (options.stdout_pipe) {
        // While the parent held the writing end, the pipe would not report its end after the
        // program is gone.
        close(ends[1]);
        pipe_ = ends[0];
    }
}

terminal_run::~terminal_run()
{
    // A child already reaped is left alone, since its number may belong to another process by now.
    // Otherwise it is killed and waited for, so no zombie stays.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
    }
    if (master_ >= 0)
        close(master_);
    if (pipe_ >= 0)
        close(pipe_);
}

// Waits up to `timeout_ms` for output from the terminal or the pipe and takes at most one buffer
// from each. Calling it also keeps the program going, which would block once the terminal's buffer
// is full.
void terminal_run::drain(int timeout_ms)
{
    pollfd ready[2] = {{master_, POLLIN, 0}, {pipe_, POLLIN, 0}};
    if (poll(ready, pipe_ >= 0 ? 2 : 1, timeout_ms) <= 0)
        return;
    char buffer[4096];
    if (ready[0].revents != 0) {
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0)
            output_.append(buffer, static_cast<std::size_t>(got));
    }
    if (pipe_ >= 0 && ready[1].revents != 0) {
        ssize_t got = read(pipe_, buffer, sizeof buffer);
        if (got > 0) {
            piped_.append(buffer, static_cast<std::size_t>(got));
        } else {
            // The end of the pipe, or an error: -1 tells wait_exit that nothing more will come.
            close(pipe_);
            pipe_ = -1;
        }
    }
}

// Counts occurrences in all the output since the start, not just the new part: to wait for a
// question's second showing, pass 2. Output already read is checked before the time limit, so a
// text that is there succeeds even with a limit of 0.
bool terminal_run::wait_for(const std::string &text, int count, int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (occurrences(output(), on_screen(text)) >= count)
            return true;
        int left = remaining_ms(deadline);
        if (left == 0)
            return false;
        drain(std::min(left, 50));
    }
}

bool terminal_run::wait_for_key_mode(int timeout_ms)
{
    return wait_for_mode(true, timeout_ms);
}

bool terminal_run::wait_for_line_mode(int timeout_ms)
{
    return wait_for_mode(false, timeout_ms);
}

bool terminal_run::wait_for_mode(bool key_mode, int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Key mode means ICANON and ECHO are both off, line mode that both are on. A terminal with
        // one of the two set matches neither, and the wait goes on.
        tcflag_t flags = mode().c_lflag & (ICANON | ECHO);
        if (flags == (key_mode ? 0 : (ICANON | ECHO)))
            return true;
        if (remaining_ms(deadline) == 0)
            return false;
        drain(1);
    }
}

void terminal_run::type(const std::string &keys)
{
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type on the terminal");
}

bool terminal_run::still_running_after(int ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(ms);
    while (remaining_ms(deadline) > 0) {
        drain(std::min(remaining_ms(deadline), 20));
        int raw = 0;
        // A child can be reaped once, so its status is recorded here for a later wait_exit, which
        // then finds exited_ set.
        if (!exited_ && waitpid(pid_, &raw, WNOHANG) == pid_) {
            exited_ = true;
            spawn::record_status(raw, status_, signal_);
        }
        if (exited_)
            return false;
    }
    return true;
}

// Returns the exit status, or -1 when the time runs out; the child is then still running and can
// be waited for again.
int terminal_run::wait_exit(int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        drain(10);
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            exited_ = true;
            spawn::record_status(raw, status_, signal_);
            break;
        }
        if (remaining_ms(deadline) == 0)
            return -1;
    }
    // Whatever the program wrote last is still in the terminal, or the pipe.
    for (int i = 0; i < 5; ++i)
        drain(5);
    // The pipe ends when the last process holding its writing end closes it, which may be a child
    // of the program, so this wait keeps to the deadline.
    while (pipe_ >= 0 && remaining_ms(deadline) > 0)
        drain(10);
    return status_;
}

bool terminal_run::wait_for_end(int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child to be reaped by wait_exit. With WNOHANG, waitid also returns 0
        // when nothing has happened, so si_pid, zeroed beforehand, tells the cases apart.
        if (exited_ || (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == pid_))
            return true;
        if (remaining_ms(deadline) == 0)
            return false;
        drain(1);
    }
}

bool terminal_run::wait_for_stop(int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the stop unconsumed, so asking again while the child is still stopped
        // gives the same answer.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_ &&
            info.si_code == CLD_STOPPED)
            return true;
        if (remaining_ms(deadline) == 0)
            return false;
        drain(1);
    }
}

void terminal_run::send_signal(int signal_number)
{
    kill(pid_, signal_number);
}

void terminal_run::signal_foreground(int signal_number)
{
    pid_t group = tcgetpgrp(master_);
    // kill with 0 would signal the test's own process group, and a failed lookup gives no group to
    // signal.
    if (group <= 0)
        throw std::runtime_error("the terminal has no foreground process group");
    kill(-group, signal_number);
}

void terminal_run::hang_up()
{
    // Closing the last master descriptor hangs up the terminal, and the kernel sends SIGHUP to the
    // session leader.
    if (master_ >= 0)
        close(master_);
    master_ = -1;  // poll passes over it from now on
}

std::string terminal_run::output() const
{
    if (windows_build())
        return screen_text(output_);
    std::string shown;
    // Undoes the terminal's ONLCR: "a\r\nb" reads as "a\nb", while a "\r" without "\n" after it
    // stays visible.
    for (std::size_t i = 0; i < output_.size(); ++i) {
        if (output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n')
            continue;
        shown += output_[i];
    }
    return shown;
}

long terminal_run::peak_kib() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // std::stol skips the blanks after the colon and stops before the unit, so "VmHWM:  1234
        // kB" gives 1234.
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

termios terminal_run::mode() const
{
    termios mode{};
    tcgetattr(master_, &mode);
    return mode;
}

void terminal_run::set_mode(const termios &mode)
{
    // Both ends share one set of terminal settings, so a change made through the master holds for
    // the program at once.
    tcsetattr(master_, TCSANOW, &mode);
}

output_terminal::output_terminal()
{
    termios mode{};
    cfmakeraw(&mode);  // the program's bytes as it writes them
    // The slave stays open for the object's life. Without a holder on that side, reading the
    // master would fail once the program has closed the terminal.
    if (openpty(&master_, &slave_, nullptr, &mode, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The program gets the terminal by its path alone.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    char name[256];
    if (ttyname_r(slave_, name, sizeof name) != 0)
        throw std::runtime_error("no name for the output terminal");
    path_ = name;
}

output_terminal::~output_terminal()
{
    close(master_);
    close(slave_);
}

bool output_terminal::wait_for(const std::string &text, int count, int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Compares the raw bytes, with no replay or line-end changes, since the terminal passes
        // them through unaltered.
        if (occurrences(text_, text) >= count)
            return true;
        int left = remaining_ms(deadline);
        if (left == 0)
            return false;
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, std::min(left, 50)) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0)
            text_.append(buffer, static_cast<std::size_t>(got));
    }
}

void output_terminal::hold()
{
    // Suspends output as Ctrl-S would: a blocking write to the terminal waits until release is
    // called.
    tcflow(slave_, TCOOFF);
}

void output_terminal::release()
{
    tcflow(slave_, TCOON);
}
}  // namespace test
