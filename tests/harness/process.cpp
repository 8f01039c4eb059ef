/*
 * Runs the program under test in a child process and returns what it wrote, how it ended and its
 * peak memory. The child's command line is put together from the wrapper, the launcher and the
 * program, and its streams are joined to pipes. The parent feeds input and drains both outputs in
 * one poll loop under a single deadline, then reaps the child and only then translates line ends.
 * The program's path and launcher are read from the environment once and kept, and the path's
 * ending decides the Windows answers throughout.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "spawn.h"

namespace test {

namespace {

std::string setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

const std::string &program()
{
    static const std::string path = setting("LUMPJACK_PROGRAM", LUMPJACK_BINARY);
    return path;
}

const std::vector<std::string> &launcher()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> split;
        std::istringstream text(setting("LUMPJACK_LAUNCHER", ""));
        // Splits at white space only, with no quoting, so a single launcher word cannot contain a
        // space.
        for (std::string word; text >> word;)
            split.push_back(word);
        return split;
    }();
    return words;
}

bool windows_build()
{
    const std::string &path = program();
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::vector<std::string> as_unprivileged_user(const std::string &folder)
{
    // Without root there is no user to switch to, and the empty wrapper leaves the command as it
    // is. As root, the folder is opened to others first, or the new user could not enter it.
    if (geteuid() != 0)
        return {};
    chmod(folder.c_str(), 0755);
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

int step_timeout_ms()
{
    return windows_build() ? 120000 : 60000;
}

std::string null_device()
{
    return windows_build() ? "NUL" : "/dev/null";
}

std::size_t longest_name()
{
    // Windows: 32763 UTF-16 units, up to 3 bytes each in UTF-8.
    return windows_build() ? 3 * (32767 - 4) : PATH_MAX - 1;
}

const std::string &line_end()
{
    static const std::string end = windows_build() ? "\r\n" : "\n";
    return end;
}

// For a Windows build "\r\n" becomes "\n", and a line feed without its carriage return becomes
// BARE_LINE_FEED, so a comparison shows it: "a\r\nb\n" reads as "a\nb" and that mark. A lone
// carriage return is kept.
std::string as_read(const std::string &written)
{
    if (line_end() == "\n")
        return written;
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written.compare(i, 2, "\r\n") == 0) {
            text += '\n';
            ++i;
        } else if (written[i] == '\n') {
            text += BARE_LINE_FEED;
        } else {
            text += written[i];
        }
    }
    return text;
}

const char *fail_malloc_library()
{
    return FAIL_MALLOC_LIBRARY;
}

const char *untyped_entries_library()
{
    return UNTYPED_ENTRIES_LIBRARY;
}

const char *no_editor_library()
{
    return NO_EDITOR_LIBRARY;
}

const char *no_c_utf8_library()
{
    return NO_C_UTF8_LIBRARY;
}

std::string libedit_without(const std::string &function)
{
#ifdef PARTIAL_LIBEDIT_FOLDERS
    return std::string(PARTIAL_LIBEDIT_FOLDERS) + "/without_" + function;
#else
    return "";
#endif
}

namespace spawn {

// Never negative, because poll takes a negative timeout as no limit. Less than a millisecond left
// rounds down to 0, which run treats as time out.
int remaining_ms(clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Called in the child after fork, and never returns: 126 means the folder could not be entered,
// 127 that the command could not be started.
void exec_program(const std::vector<std::string> &args, const how &h)
{
    if (!h.cwd.empty() && chdir(h.cwd.c_str()) != 0)
        _exit(126);
    // putenv keeps the pointer instead of copying, so these strings must live until execvp
    // replaces the process.
    for (const std::string &setting : h.env)
        putenv(const_cast<char *>(setting.c_str()));

    std::vector<std::string> words;
    // The last "sh" becomes $0 and the words added below become "$@", so the shell interprets the
    // redirections but not the arguments. Its exec keeps the process id, so a kill reaches the
    // command itself.
    if (!h.redirections.empty())
        words = {"/bin/sh", "-c", "exec \"$@\" " + h.redirections, "sh"};
    words.insert(words.end(), h.wrapper.begin(), h.wrapper.end());
    words.insert(words.end(), launcher().begin(), launcher().end());
    words.push_back(program());
    words.insert(words.end(), args.begin(), args.end());

    std::vector<char *> argv;
    // These pointers lead into words, which must not change from here on.
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Sets only the one that applies; the other keeps the value the caller gave it.
void record_status(int raw, int &status, int &signal_number)
{
    if (WIFEXITED(raw))
        status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        signal_number = WTERMSIG(raw);
}

}  // namespace spawn

using spawn::clock;
using spawn::remaining_ms;

result run(const std::vector<std::string> &args, const run_options &options)
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A new session has no controlling terminal, so the program cannot reach the one the tests
        // run in.
        setsid();
        dup2(in[0], STDIN_FILENO);
        if (options.stdout_path.empty()) {
            dup2(out[1], STDOUT_FILENO);
        } else {
            // Opened before exec_program changes folder, so a relative path starts from the test
            // process's folder. The output pipe then has no writer, and r.out stays empty.
            int fd = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        dup2(err[1], STDERR_FILENO);
        // A copy of in[1] left open here would keep the program from ever seeing the end of its
        // input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        spawn::exec_program(args, {options.cwd, options.env, options.wrapper, options.redirections});
    }
    close(in[0]);
    // While the parent held a write end, reading that pipe would never reach its end.
    close(out[1]);
    close(err[1]);
    // A blocking write of a large input could wait on a program that is itself waiting for its
    // output to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    // Writing to a program that has stopped reading then fails with EPIPE, handled below, instead
    // of ending the test process.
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

    // Input does not keep the loop going: a program may finish without reading all of it.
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
        if (left == 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // After an interruption the revents are still 0, so the pass below does nothing and the
        // loop polls again.
        if (poll(fds, static_cast<nfds_t>(n), left) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[65536];
            if (fds[i].fd == to_child) {
                ssize_t put = write(to_child, options.input.data() + fed, options.input.size() - fed);
                if (put > 0)
                    fed += static_cast<std::size_t>(put);
                // EAGAIN only means the pipe is full; the rest goes out on a later pass, from fed
                // onwards.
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
                if (got > 0)
                    sink.append(buffer, static_cast<std::size_t>(got));
                // Closing the pipe early makes the program's further writes fail. The limit is
                // checked after a whole read, so r.out can exceed it; 0 means no limit.
                bool limit_reached =
                    fds[i].fd == from_out && options.stdout_limit != 0 && r.out.size() >= options.stdout_limit;
                if (limit_reached || got == 0 || (got < 0 && errno != EINTR)) {
                    close(fds[i].fd);
                    (fds[i].fd == from_out ? from_out : from_err) = -1;
                }
            }
        }
    }
    for (int fd : {to_child, from_out, from_err})
        if (fd >= 0)
            close(fd);

    int raw = 0;
    rusage usage {};
    // wait4 reports the usage of this child, not the maximum over all children so far. After a
    // time out it collects the killed process.
    while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    spawn::record_status(raw, r.status, r.signal);
    r.peak_kib = usage.ru_maxrss;
    // Done on the whole text, since a "\r\n" split between two reads would look like a bare line
    // feed.
    r.out = as_read(r.out);
    r.err = as_read(r.err);
    return r;
}
}  // namespace test
