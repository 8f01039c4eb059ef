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

// Whether the screen's current line, or standard output so far, ends with
// a line break; nothing printed counts as ending with one.
bool at_line_start = true;
bool errors_muted;
// What stands on the current line of standard output: the question, when
// an answer is asked for.
std::string current_line;

void note_written(const char *text, std::size_t size)
{
    const char *end = text + size;
    at_line_start = end[-1] == '\n';
    // The line is only ever drawn again where an answer is typed on the
    // terminal that shows it.
    if (!output_is_terminal() || !input_is_terminal())
        return;
    const char *line = text;
    for (const void *found; (found = std::memchr(line, '\n', static_cast<std::size_t>(end - line))) != nullptr;)
        line = static_cast<const char *>(found) + 1;
    if (line > text)
        current_line.assign(line, static_cast<std::size_t>(end - line));
    else
        current_line.append(text, size);
}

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
        note_written(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        std::string text = formatted(format, again);
        write_output(text.data(), text.size());
        note_written(text.data(), text.size());
    }
    va_end(again);
}

void print_error(const std::string &text)
{
    if (errors_muted)
        return;
    std::string line = "lumpjack: " + (error_is_terminal() ? terminal_safe(text, true) : text) + "\n";
    // The current line of standard output is ended first where both show.
    if (error_shares_output()) {
        if (!at_line_start)
            line.insert(0, "\n");
        at_line_start = true;
        current_line.clear();
    }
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
                (error != 0 ? error_reason(error) : ""));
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

void print_text(const char *text, std::size_t size)
{
    if (size == 0)
        return;
    write_output(text, size);
    note_written(text, size);
}

std::string shown(const char *name)
{
    return output_is_terminal() ? terminal_safe(name, true) : redirected_name(name);
}

std::string shown_lump_name(const char *name)
{
    return output_is_terminal() ? terminal_safe(name, false) : std::string(name);
}

void show_output()
{
    if (!flush_output())
        output_failed();
}

void warn(const char *format, ...)
{
    show_output();
    std::va_list arguments;
    va_start(arguments, format);
    print_error(formatted(format, arguments));
    va_end(arguments);
}

void mute_errors()
{
    errors_muted = true;
}

void read_line(char *buffer, std::size_t size, answer_help help)
{
    show_output();

    // A byte-order mark at the very start of a redirected input is no part
    // of the first answer: editors put one in front of a UTF-8 text file.
    static bool first_answer = true;
    const bool skip_mark = first_answer && !input_is_terminal();
    first_answer = false;
    const std::string MARK = "\xef\xbb\xbf";

    if (output_is_terminal())
        help.shown_prompt = current_line.c_str();
    std::string line;
    bool terminated = false;
    bool answered = read_input_line(line, terminated, size - 1, help);
    // An answer typed on a terminal ends with the line break it echoes.
    if (input_is_terminal()) {
        at_line_start = true;
        current_line.clear();
    }
    if (skip_mark && line.compare(0, MARK.size(), MARK) == 0) {
        // The room the mark took is read on where the read stopped at its
        // limit (of the longest answer and two bytes more).
        bool cut = !terminated && line.size() == size + 1;
        line.erase(0, MARK.size());
        std::string more;
        if (cut && read_input_line(more, terminated, MARK.size() - 2, help))
            line += more;
        answered = terminated || !line.empty();
    }
    if (!answered)
        fail("\nError - Unexpected end of input. Exiting.");
    // A "\r\n" right at the limit still ends an answer that fits.
    std::size_t length = line.size();
    if (terminated && length > 0 && line[length - 1] == '\r')
        --length;
    if (help.complete == completion::file_names && !input_is_terminal()) {
        std::string name = name_from_redirected_answer(line.substr(0, length));
        line.replace(0, length, name);
        length = name.size();
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\0')
            fail("\nError - Answer contains a zero byte. Exiting.");
        if (i + 1 >= size && i < length)
            fail("\nError - Answer is too long. Exiting.");
    }
    std::memcpy(buffer, line.data(), length);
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
