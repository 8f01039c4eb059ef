// POSIX: standard output, error and input, by their descriptors. Every
// read is tried again when a signal interrupts it, so that only a real
// failure ends the input.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "platform.h"

namespace {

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

bool console_closes_with_run()
{
    return false;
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

// A closed pipe ends the run by SIGPIPE before a write can say so; should
// it not (the signal blocked by a parent), its EPIPE says the same.
stream_write write_standard(standard_stream stream, const char *text, std::size_t size)
{
    if (write_fully(stream == standard_stream::error ? STDERR_FILENO : STDOUT_FILENO, text, size))
        return stream_write::written;
    return errno == EPIPE ? stream_write::reader_gone : stream_write::failed;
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
