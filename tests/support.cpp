/*
 * Builds WAD images in memory, gives each scratch object its own temporary directory, and runs the
 * program under test over pipes or on a pseudo-terminal. run() feeds input and collects both
 * output streams in one poll loop, then reaps the child. terminal_run keeps the master side of the
 * terminal; its waiting methods pull screen text into output_ as they go, because nothing reads it
 * in between. An exit they notice is recorded once in exited_, and the destructor kills and reaps
 * a child not yet recorded.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

// Shifting puts the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// The type is neither padded nor checked; it must be 4 characters for the header to fill the 12
// bytes that wad() counts on.
std::string header(const std::string &type, std::uint32_t count, std::uint32_t dirpointer)
{
    return type + le32(count) + le32(dirpointer);
}

// A directory entry is 16 bytes. The name is cut or NUL-padded to 8, so "L1" gets six NULs and an
// 8-character name has no terminator.
std::string entry(std::uint32_t startaddr, std::uint32_t length, const std::string &name)
{
    std::string field = name.substr(0, 8);
    field.resize(8, '\0');
    return le32(startaddr) + le32(length) + field;
}

// The layout is header, lump data, directory. Lumps of 3 and 5 bytes start at 12 and 15, and the
// directory follows at 20.
std::string wad(const std::string &type, const std::vector<lump> &lumps)
{
    std::string data;
    std::string directory;
    for (const lump &l : lumps) {
        // The offset has to be taken before this lump's data is appended, while data.size() still
        // marks its start.
        directory += entry(static_cast<std::uint32_t>(12 + data.size()), static_cast<std::uint32_t>(l.data.size()),
                           l.name);
        data += l.data;
    }
    return header(type, static_cast<std::uint32_t>(lumps.size()), static_cast<std::uint32_t>(12 + data.size())) +
           data + directory;
}

// Lump i holds i copies of one letter, so sizes and offsets all differ: L1 is "b", L25 is 25 times
// "z", L26 is 26 times "a".
std::vector<lump> numbered_lumps(int count)
{
    std::vector<lump> lumps;
    for (int i = 1; i <= count; ++i)
        lumps.push_back({"L" + std::to_string(i), std::string(static_cast<std::size_t>(i), static_cast<char>('a' + i % 26))});
    return lumps;
}

// ---- Files -----------------------------------------------------------------

namespace {

// Best effort: failures are ignored. lstat keeps a symbolic link from being followed, so the link
// goes and its target stays.
void remove_tree(const std::string &path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        // A directory left without read, write or search permission could not be listed or
        // emptied.
        chmod(path.c_str(), 0700);
        if (DIR *dir = opendir(path.c_str())) {
            // Names are gathered and the stream closed before recursing, so deletions don't
            // disturb readdir and deep trees don't pile up open descriptors.
            std::vector<std::string> children;
            while (const dirent *e = readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    children.push_back(path + "/" + e->d_name);
            }
            closedir(dir);
            for (const std::string &child : children)
                remove_tree(child);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

scratch::scratch()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lumpjack-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

scratch::~scratch()
{
    remove_tree(path_);
}

void scratch::write(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since writing to an unopened stream sets its error state.
    if (!out)
        throw std::runtime_error("cannot write " + at(name));
}

// A file that cannot be opened reads as an empty string; exists() tells a missing one from an
// empty one.
std::string scratch::read(const std::string &name) const
{
    std::ifstream in(at(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// With lstat, a dangling symbolic link counts as existing.
bool scratch::exists(const std::string &name) const
{
    struct stat info {};
    return lstat(at(name).c_str(), &info) == 0;
}

std::vector<std::string> scratch::names() const
{
    std::vector<std::string> found;
    if (DIR *dir = opendir(path_.c_str())) {
        while (const dirent *e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found.push_back(e->d_name);
        }
        closedir(dir);
    }
    // readdir gives no particular order, so sorting makes the list comparable.
    std::sort(found.begin(), found.end());
    return found;
}

// ---- Running the program -----------------------------------------------------

const char *program()
{
    return LUMPJACK_BINARY;
}

const char *fail_malloc_library()
{
    return FAIL_MALLOC_LIBRARY;
}

namespace {

using clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as forever. Less than a millisecond left also
// counts as expired.
int remaining_ms(clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// The returned pointers point into storage, which must outlive them. They are taken only after the
// last insertion, since growth would move the strings.
std::vector<char *> argv_of(const std::vector<std::string> &args, std::vector<std::string> &storage)
{
    storage.clear();
    storage.push_back(program());
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    return argv;
}

// Runs in the forked child, so failures leave through _exit, which skips the parent's exit
// handlers and inherited stdio buffers: 126 for chdir, 127 for execv.
[[noreturn]] void exec_program(const std::vector<std::string> &args, const std::string &cwd,
                               const std::vector<std::string> &env)
{
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    // putenv keeps the pointer instead of copying, so env must stay alive until execv.
    for (const std::string &setting : env)
        putenv(const_cast<char *>(setting.c_str()));
    std::vector<std::string> storage;
    std::vector<char *> argv = argv_of(args, storage);
    execv(argv[0], argv.data());
    _exit(127);
}

// Sets just one of the two and leaves the other as it was: exit code 3 sets status to 3, death by
// SIGKILL sets signal_number to 9.
void record_status(int raw, int &status, int &signal_number)
{
    if (WIFEXITED(raw))
        status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        signal_number = WTERMSIG(raw);
}

}  // namespace

result run(const std::vector<std::string> &args, const run_options &options)
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A new session has no controlling terminal, so the program cannot reach the tester's
        // terminal through /dev/tty.
        setsid();
        dup2(in[0], STDIN_FILENO);
        if (options.stdout_path.empty()) {
            dup2(out[1], STDOUT_FILENO);
        } else {
            // Opened before exec_program changes directory, so a relative path is resolved from
            // the caller's directory.
            int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        dup2(err[1], STDERR_FILENO);
        // A copy of in[1] left open in the child would keep its own stdin from ever reaching end
        // of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        exec_program(args, options.cwd, options.env);
    }
    // Unless the parent drops its write ends, the reads below never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A blocking write of large input could deadlock: the child stuck on a full output pipe, the
    // parent stuck feeding it.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // If the child stops reading early, the write must fail with EPIPE instead of killing the test
    // process. The setting is process-wide and outlasts this call.
    std::signal(SIGPIPE, SIG_IGN);

    result r;
    std::size_t fed = 0;
    int to_child = in[1];
    if (options.input.empty()) {
        close(to_child);
        to_child = -1;
    }
    int from_out = out[0], from_err = err[0];
    auto deadline = clock::now() + std::chrono::milliseconds(options.timeout_ms);

    // Ends when both output pipes are at end of file, not when the child exits. With stdout_path
    // set, no writer holds the stdout pipe once the child has closed its copies, so it soon ends
    // by itself.
    while (from_out >= 0 || from_err >= 0) {
        pollfd fds[3];
        int n = 0;
        if (to_child >= 0)
            fds[n++] = {to_child, POLLOUT, 0};
        if (from_out >= 0)
            fds[n++] = {from_out, POLLIN, 0};
        if (from_err >= 0)
            fds[n++] = {from_err, POLLIN, 0};
        int left = remaining_ms(deadline);
        // The output gathered so far is kept, and the killed child is still reaped below.
        if (left == 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, static_cast<nfds_t>(n), left) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            // Events not asked for count too: POLLHUP or POLLERR leads to a read or write that
            // shows the pipe is finished. After EINTR all revents are still 0.
            if (fds[i].revents == 0)
                continue;
            char buffer[65536];
            if (fds[i].fd == to_child) {
                ssize_t put = write(to_child, options.input.data() + fed, options.input.size() - fed);
                if (put > 0)
                    fed += static_cast<std::size_t>(put);
                // EAGAIN only means the pipe is full, so the rest waits for the next round; other
                // errors end the feeding.
                if (put < 0 && errno != EAGAIN) {
                    close(to_child);
                    to_child = -1;
                } else if (fed == options.input.size()) {
                    close(to_child);
                    to_child = -1;
                }
            } else {
                ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                std::string &sink = fds[i].fd == from_out ? r.out : r.err;
                if (got > 0) {
                    sink.append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    (fds[i].fd == from_out ? from_out : from_err) = -1;
                }
            }
        }
    }
    // Input may still be open here if the child closed its outputs early. Closing it before wait4
    // gives a child still reading stdin its end of file.
    for (int fd : {to_child, from_out, from_err})
        if (fd >= 0)
            close(fd);

    int raw = 0;
    rusage usage {};
    // wait4 reaps like waitpid but also returns resource usage, whose ru_maxrss Linux reports in
    // KiB.
    while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    record_status(raw, r.status, r.signal);
    r.peak_kib = usage.ru_maxrss;
    return r;
}

namespace {

// Returns in both processes: 0 in the child, whose standard streams are the terminal, and the
// child's pid in the parent, with master set.
pid_t fork_on_terminal(int &master)
{
    termios mode{};
    cfmakeraw(&mode);
    // A sane line-discipline start: canonical, echo, output "\n" as "\r\n".
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    mode.c_cflag = CS8 | CREAD;
    // With ISIG on, typing byte 3, 28 or 26 sends SIGINT, SIGQUIT or SIGTSTP to the foreground
    // group. Byte 4 on an empty line is end of input.
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 28;
    mode.c_cc[VSUSP] = 26;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    winsize size{25, 80, 0, 0};

    pid_t pid = forkpty(&master, nullptr, &mode, &size);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    return pid;
}

// The shell side of a job: puts the program in its own process group in the
// foreground, and continues it each time it stops, once a line is typed.
[[noreturn]] void supervise_job(const std::vector<std::string> &args, const std::string &cwd)
{
    // Once the job is in the foreground, this process is in the background, where tcsetpgrp would
    // otherwise stop it with SIGTTOU.
    std::signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
        // Parent and child both set the group, so it exists whichever runs first. The child then
        // waits for the foreground before starting the program.
        setpgid(0, 0);
        while (tcgetpgrp(STDIN_FILENO) != getpid())
            usleep(1000);
        // An ignored signal stays ignored across exec, so the default must be restored for the
        // program.
        std::signal(SIGTTOU, SIG_DFL);
        exec_program(args, cwd, {});
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int raw = 0;
        if (waitpid(job, &raw, WUNTRACED) != job)
            _exit(125);
        if (WIFSTOPPED(raw)) {
            // Reading from a background group would raise SIGTTIN, so the terminal is taken back
            // before waiting for the line.
            tcsetpgrp(STDIN_FILENO, getpgrp());
            const char *note = terminal_run::JOB_STOPPED;
            if (write(STDOUT_FILENO, note, std::strlen(note)) < 0)
                _exit(125);
            char line[64];
            if (read(STDIN_FILENO, line, sizeof line) < 0)
                _exit(125);
            // The foreground is handed over before SIGCONT, so the resumed job can use the
            // terminal at once.
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(raw)) {
            // Dying of the same signal lets the waiting parent record it as a signal, not as an
            // exit code.
            std::signal(WTERMSIG(raw), SIG_DFL);
            raise(WTERMSIG(raw));
        }
        _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 125);
    }
}

}  // namespace

terminal_run::terminal_run(as_job, const std::vector<std::string> &args, const std::string &cwd)
{
    // pid_ is the supervisor here, not the program, so send_signal() reaches the supervisor; the
    // program's end is passed on through its exit.
    pid_ = fork_on_terminal(master_);
    if (pid_ == 0)
        supervise_job(args, cwd);
}

terminal_run::terminal_run(const std::vector<std::string> &args, const std::string &cwd,
                           const std::string &stdout_path, const std::string &stdin_path)
{
    pid_ = fork_on_terminal(master_);
    if (pid_ == 0) {
        if (!stdout_path.empty()) {
            int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        // Even with stdin redirected, the pty remains the controlling terminal, so typed control
        // characters still raise signals.
        if (!stdin_path.empty()) {
            int fd = open(stdin_path.c_str(), O_RDONLY);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDIN_FILENO);
            close(fd);
        }
        exec_program(args, cwd, {});
    }
}

terminal_run::~terminal_run()
{
    // A reaped pid may be reused by the system, so it must not be signalled again.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int raw = 0;
        waitpid(pid_, &raw, 0);
    }
    if (master_ >= 0)
        close(master_);
}

// Makes at most one read, after waiting up to timeout_ms; errors and end of file add nothing.
void terminal_run::drain(int timeout_ms)
{
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0)
        return;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0)
        output_.append(buffer, static_cast<std::size_t>(got));
}

// Counts over everything shown since the start, so waiting for a second prompt takes count 2. Text
// already present succeeds even with a timeout of 0.
bool terminal_run::wait_for(const std::string &text, int count, int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (occurrences(output(), text) >= count)
            return true;
        int left = remaining_ms(deadline);
        if (left == 0)
            return false;
        drain(std::min(left, 50));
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
    // Draining while waiting keeps the program from blocking on a full terminal buffer.
    while (remaining_ms(deadline) > 0) {
        drain(std::min(remaining_ms(deadline), 20));
        int raw = 0;
        if (!exited_ && waitpid(pid_, &raw, WNOHANG) == pid_) {
            exited_ = true;
            record_status(raw, status_, signal_);
        }
        if (exited_)
            return false;
    }
    return true;
}

// Returns -1 on timeout, leaving the child running. After a death by signal, the result is in
// signal_ and status_ is left untouched.
int terminal_run::wait_exit(int timeout_ms)
{
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        drain(10);
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            exited_ = true;
            record_status(raw, status_, signal_);
            break;
        }
        if (remaining_ms(deadline) == 0)
            return -1;
    }
    // Whatever the program wrote last is still in the terminal.
    for (int i = 0; i < 5; ++i)
        drain(5);
    return status_;
}

void terminal_run::send_signal(int signal_number)
{
    kill(pid_, signal_number);
}

// Undoes the terminal's newline translation: "a\r\n" becomes "a\n", while a lone "\r" stays.
std::string terminal_run::output() const
{
    std::string shown;
    for (std::size_t i = 0; i < output_.size(); ++i) {
        if (output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n')
            continue;
        shown += output_[i];
    }
    return shown;
}

// On Linux, asking the master returns the settings the program sees and changes on its side.
termios terminal_run::mode() const
{
    termios mode{};
    tcgetattr(master_, &mode);
    return mode;
}

// ---- Expected output ---------------------------------------------------------

std::string listing_head(const std::string &shown_name, const std::string &type, long long count)
{
    // No newline at the end, because entry_line() starts with one and the pieces can be joined
    // directly.
    return BANNER + "\nListing directory of: " + shown_name + "\nWad File Type: " + type +
           "\nNumber of Directory entries: " + std::to_string(count);
}

std::string entry_line(const std::string &name, long long size, long long offset)
{
    char line[128];
    // Sizes are right-aligned to 6 places and offsets to 8; longer numbers widen the field, and
    // the line is cut at 127 characters.
    std::snprintf(line, sizeof line, "\n\tEntry: %s\t - Size: %6lld\t - Offset: %8lld", name.c_str(), size, offset);
    return line;
}

// The search resumes one character on, so overlapping matches count: "aa" occurs twice in "aaa".
int occurrences(const std::string &haystack, const std::string &needle)
{
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace test
