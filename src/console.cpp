// The console dialogue: what the program prints, the answers it reads, and
// the one way a run ends.
#include "console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

// Whether standard output so far ends with a line break; nothing printed
// counts as ending with one.
bool at_line_start = true;

std::string formatted(const char *format, std::va_list arguments)
{
    std::va_list again;
    va_copy(again, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    std::string text;
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.pop_back();
    }
    va_end(again);
    return text;
}

void print_formatted(const char *format, std::va_list arguments)
{
    // Most lines fit here, so that a long listing allocates nothing.
    std::va_list again;
    va_copy(again, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        write_output(small, static_cast<std::size_t>(length));
        at_line_start = small[length - 1] == '\n';
    } else if (length > 0) {
        std::string text = formatted(format, again);
        write_output(text.data(), text.size());
        at_line_start = text.back() == '\n';
    }
    va_end(again);
}

void print_error(const std::string &text)
{
    std::string line = "lumpjack: " + text + "\n";
    write_error(line.data(), line.size());
}

// A shell prompt that follows starts on a line of its own; output that is
// not a terminal stays byte for byte as printed.
void end_line_on_terminal()
{
    if (!at_line_start && output_is_terminal())
        print("\n");
}

[[noreturn]] void output_failed()
{
    int error = errno;
    print_error(std::string("error writing to standard output") + (error != 0 ? ": " : "") +
                (error != 0 ? std::strerror(error) : ""));
    std::exit(255);
}

}  // namespace

void print(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(format, arguments);
    va_end(arguments);
}

void show_output()
{
    if (!flush_output())
        output_failed();
}

void warn(const char *format, ...)
{
    end_line_on_terminal();
    show_output();
    std::va_list arguments;
    va_start(arguments, format);
    print_error(formatted(format, arguments));
    va_end(arguments);
}

void read_line(char *buffer, std::size_t size)
{
    show_output();

    std::size_t length = 0;
    bool any = false;
    int c;
    while ((c = read_input_byte()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\0')
            fail("\nError - Answer contains a zero byte. Exiting.");
        if (length + 1 >= size) {
            // A "\r\n" right at the limit still ends an answer that fits.
            if (c == '\r' && (c = read_input_byte()) == '\n') {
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

void end_run(int status)
{
    end_line_on_terminal();
    if (!flush_output())
        output_failed();
    std::exit(status);
}

void fail(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(format, arguments);
    va_end(arguments);
    end_run(255);
}
