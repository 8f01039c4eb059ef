// POSIX: standard output and standard input.
#include <unistd.h>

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

int read_input_byte()
{
    return std::getc(stdin);
}
