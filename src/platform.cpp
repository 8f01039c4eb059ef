// The POSIX side of the program: files, standard output, line input and
// the page key.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char fold_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The one entry of the directory of `name` whose name equals the last part
// of `name` in other letter case; empty when there is none or more than one.
std::string find_in_other_case(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    std::string folder = slash == nullptr ? "." : std::string(name, slash == name ? 1 : slash - name);
    const char *base = slash == nullptr ? name : slash + 1;
    if (*base == '\0')
        return {};

    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    int matches = 0;
    while (const dirent *entry = readdir(dir)) {
        if (same_text_any_case(entry->d_name, base)) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    if (matches != 1)
        return {};
    if (slash == nullptr)
        return found;
    return folder + (folder == "/" ? "" : "/") + found;
}

int open_existing(const char *name, int flags)
{
    int fd = open(name, flags);
    if (fd < 0 && errno == ENOENT) {
        std::string other = find_in_other_case(name);
        if (!other.empty())
            fd = open(other.c_str(), flags);
    }
    return fd;
}

void report_output_error()
{
    int error = errno;
    std::fprintf(stderr, "lumpjack: error writing to standard output%s%s\n", error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
}

bool output_failed()
{
    errno = 0;
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

}  // namespace

std::FILE *open_input(const char *name, open_mode mode)
{
    // Non-blocking only for the open itself, so that a FIFO without a
    // writer cannot hang the run before its type is known.
    int flags = (mode == open_mode::read_update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open_existing(name, flags);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    bool refused = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
                   (mode == open_mode::read_update && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0);
    int status = refused ? -1 : fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        close(fd);
        return nullptr;
    }

    std::FILE *stream = fdopen(fd, mode == open_mode::read_update ? "r+b" : "rb");
    if (stream == nullptr)
        close(fd);
    return stream;
}

std::FILE *open_output(const char *name)
{
    return std::fopen(name, "wb");
}

bool same_file(const char *name, std::FILE *stream)
{
    struct stat named {}, open {};
    return stat(name, &named) == 0 && fstat(fileno(stream), &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

bool same_text_any_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (fold_case(*a) != fold_case(*b))
            return false;
    }
    return *a == *b;
}

bool seek_to(std::FILE *stream, unsigned long long offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool seek_to_end(std::FILE *stream)
{
    return fseeko(stream, 0, SEEK_END) == 0;
}

long long position_of(std::FILE *stream)
{
    return static_cast<long long>(ftello(stream));
}

bulk_stream bulk_begin(std::FILE *stream, bulk_direction direction)
{
    int fd = fileno(stream);
    bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
    if (direction == bulk_direction::input && !seekable)
        return {stream, -1, false, false};
    // Writes out what is buffered, or, for an input, gives back what was
    // read ahead, so that the descriptor stands at the stream's position.
    bool failed = std::fflush(stream) != 0;
    return {stream, fd, failed, false};
}

std::size_t bulk_read(bulk_stream &from, void *buffer, std::size_t size)
{
    if (from.fd < 0)
        return std::fread(buffer, 1, size, from.stream);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(from.fd, static_cast<char *>(buffer) + done, size - done);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    from.moved = from.moved || done > 0;
    return done;
}

bool bulk_write(bulk_stream &to, const void *buffer, std::size_t size)
{
    if (to.failed)
        return false;
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = write(to.fd, static_cast<const char *>(buffer) + done, size - done);
        if (put > 0)
            done += static_cast<std::size_t>(put);
        else if (put == 0 || errno != EINTR)
            break;
    }
    to.moved = to.moved || done > 0;
    to.failed = done != size;
    return !to.failed;
}

void bulk_end(bulk_stream &stream)
{
    // stdio keeps its own idea of the offset; tell it where the descriptor is.
    if (stream.fd >= 0 && stream.moved) {
        off_t position = lseek(stream.fd, 0, SEEK_CUR);
        if (position >= 0)
            fseeko(stream.stream, position, SEEK_SET);
    }
}

void fail(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    end_run(255);
}

void end_run(int status)
{
    std::exit(finish_output(status));
}

int finish_output(int status)
{
    if (output_failed()) {
        report_output_error();
        return 255;
    }
    return status;
}

void flush_output()
{
    if (output_failed()) {
        report_output_error();
        std::exit(255);
    }
}

bool output_is_terminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

void read_line(char *buffer, std::size_t size)
{
    flush_output();

    std::size_t length = 0;
    bool any = false;
    int c;
    while ((c = std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\0')
            fail("\nError - Answer contains a zero byte. Exiting.");
        if (length + 1 >= size) {
            // A "\r\n" right at the limit still ends an answer that fits.
            if (c == '\r' && (c = std::getc(stdin)) == '\n') {
                buffer[length] = '\0';
                return;
            }
            fail("\nError - Answer is too long. Exiting.");
        }
        buffer[length++] = static_cast<char>(c);
    }
    if (!any)
        fail("\nError - Unexpected end of input. Exiting.");
    if (c == '\n' && length > 0 && buffer[length - 1] == '\r')
        --length;
    buffer[length] = '\0';
}

// ---- The page key ----------------------------------------------------

namespace {

// How long the bytes after the first one of a key may take to arrive. An
// Escape typed alone is told apart from a cursor key's sequence by this.
constexpr int SEQUENCE_WAIT_MS = 40;

int key_tty = -1;
bool key_tty_tried;
termios saved_mode;
termios key_mode;

constexpr int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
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

void install(int signal_number, void (*handler)(int), struct sigaction *previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, previous);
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
    flush_output();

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
