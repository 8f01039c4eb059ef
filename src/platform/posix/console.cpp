// POSIX: standard output and standard input.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform.h"

bool output_is_terminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

void write_output(const char *text, std::size_t size)
{
    std::fwrite(text, 1, size, stdout);
}

bool flush_output()
{
    errno = 0;
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

void write_error(const char *text, std::size_t size)
{
    std::fwrite(text, 1, size, stderr);
    std::fflush(stderr);
}

int read_input_byte()
{
    return std::getc(stdin);
}
