// POSIX: standard output, error and input, by their descriptors. Every
// call is tried again when a signal interrupts it, and a short write is
// continued, so that only a real failure ends the run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "platform.h"

namespace {

// Program output waiting to be written, and the errno of the first failure
// to write it, after which nothing more is tried.
char output_buffer[65536];
std::size_t output_used;
int output_error;

bool write_descriptor(int fd, const char *text, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, text, size);
        if (n > 0) {
            text += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            errno = EIO;  // nothing written, and nothing said why
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void write_buffered_output()
{
    if (output_used > 0 && output_error == 0 && !write_descriptor(STDOUT_FILENO, output_buffer, output_used)) {
        output_error = errno;
        // SIGPIPE ends the run before a closed pipe is ever reported; should
        // it not, the end is just as quiet.
        if (output_error == EPIPE)
            std::_Exit(255);
    }
    output_used = 0;
}

// Standard input, read a block at a time.
char input_buffer[4096];
std::size_t input_used, input_taken;
bool input_ended;

bool fill_input()
{
    while (!input_ended) {
        ssize_t n = read(STDIN_FILENO, input_buffer, sizeof input_buffer);
        if (n > 0) {
            input_used = static_cast<std::size_t>(n);
            input_taken = 0;
            return true;
        }
        // An error ends the input as surely as its end does.
        if (n == 0 || errno != EINTR)
            input_ended = true;
    }
    return false;
}

}  // namespace

bool input_is_terminal()
{
    static const bool terminal = isatty(STDIN_FILENO) == 1;
    return terminal;
}

bool output_is_terminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

bool error_is_terminal()
{
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    return terminal;
}

bool error_shares_output()
{
    static const bool shared = [] {
        struct stat output {}, error {};
        return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
               output.st_dev == error.st_dev && output.st_ino == error.st_ino;
    }();
    return shared;
}

std::string redirected_name(const std::string &name)
{
    return name;
}

std::string name_from_redirected_answer(const std::string &answer)
{
    return answer;
}

std::string error_reason(int error)
{
    return std::strerror(error);
}

std::string terminal_safe(const std::string &name, bool)
{
    std::string shown = name;
    for (char &c : shown) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e)
            c = '?';
    }
    return shown;
}

void write_output(const char *text, std::size_t size)
{
    while (size > 0) {
        if (output_used == sizeof output_buffer)
            write_buffered_output();
        std::size_t part = sizeof output_buffer - output_used;
        if (part > size)
            part = size;
        std::memcpy(output_buffer + output_used, text, part);
        output_used += part;
        text += part;
        size -= part;
    }
    if (output_is_terminal())
        write_buffered_output();
}

bool flush_output()
{
    write_buffered_output();
    errno = output_error;
    return output_error == 0;
}

void discard_output()
{
    output_used = 0;
}

void write_error(const char *text, std::size_t size)
{
    int saved = errno;
    write_descriptor(STDERR_FILENO, text, size);
    errno = saved;
}

bool read_input_line(std::string &line, bool &terminated, std::size_t longest, const answer_help &help)
{
    line.clear();
    terminated = false;
    if (input_is_terminal() && editor_available()) {
        terminated = true;
        return edit_line(line, help);
    }
    bool any = false;
    while (line.size() < longest + 2) {
        if (input_taken == input_used && !fill_input())
            break;
        any = true;
        const char *start = input_buffer + input_taken;
        std::size_t available = input_used - input_taken;
        std::size_t room = longest + 2 - line.size();
        std::size_t part = available < room ? available : room;
        const void *newline = std::memchr(start, '\n', part);
        if (newline != nullptr) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char *>(newline) - start);
            line.append(start, length);
            input_taken += length + 1;
            terminated = true;
            break;
        }
        line.append(start, part);
        input_taken += part;
    }
    return any;
}
