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
    if (write_fully(stream == standard_stream::error ? STDERR_FILENO : STDOUT_FILENO, text, size) == size)
        return stream_write::written;
    return errno == EPIPE ? stream_write::reader_gone : stream_write::failed;
}

edited edit_typed_line(std::string &line, const answer_help &help)
{
    if (!input_is_terminal() || !editor_available())
        return edited::not_edited;
    return edit_line(line, help) ? edited::line : edited::end;
}

std::size_t read_standard_input(char *buffer, std::size_t size, const answer_help &)
{
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0 || errno != EINTR)
            return 0;
    }
}
