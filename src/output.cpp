// Standard output and error: the buffer of standard output and its
// failure, the line it stands on, what a terminal may be shown, and the
// lines written to standard error.
#include "output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"

namespace {

// ---- Standard output

// Program output not yet written: where standard output is a file or a
// pipe, up to a buffer's worth; on a terminal, which is written through at
// once, only the start of a UTF-8 character that a later write completes.
// A file is written a whole buffer at a time, so that each write begins
// and ends on a page of its own: the line placed last may run on into the
// room behind the buffer, and what it put there moves to the front once
// the buffer is written.
constexpr std::size_t OUTPUT_BUFFER_SIZE = 65536;
char output_buffer[OUTPUT_BUFFER_SIZE + PLACED_ROOM];
std::size_t output_used;
// After the first failure to write standard output, which
// `output_failure_reason` words, nothing more is tried.
bool output_failed;
std::string output_failure_reason;

// Writes the first `size` bytes of the buffer and keeps the rest. A closed
// pipe ends the run quietly, as it ends cat.
void write_buffered(std::size_t size)
{
    if (size == 0)
        return;
    if (!output_failed) {
        switch (write_standard(standard_stream::output, output_buffer, size)) {
        case stream_write::written:
            break;
        case stream_write::failed:
            output_failed = true;
            output_failure_reason = failure_reason();
            break;
        case stream_write::reader_gone:
            std::_Exit(255);
        }
    }
    output_used -= size;
    std::memmove(output_buffer, output_buffer + size, output_used);
}

// How much of the buffer is whole UTF-8 characters: all of it but the
// bytes at its end that begin a character and could still go on.
std::size_t whole_characters()
{
    for (std::size_t back = 1; back <= 3 && back <= output_used; ++back) {
        std::size_t at = output_used - back;
        unsigned char lead = static_cast<unsigned char>(output_buffer[at]);
        if (utf8_lead_length(lead) <= back)
            continue;
        for (std::size_t i = 1; i < back; ++i) {
            if (!utf8_follows(lead, i, static_cast<unsigned char>(output_buffer[at + i])))
                return output_used;
        }
        return at;
    }
    return output_used;
}

void write_output(const char *text, std::size_t size)
{
    const bool to_terminal = output_is_terminal();
    if (!to_terminal && size <= OUTPUT_BUFFER_SIZE - output_used) {
        std::memcpy(output_buffer + output_used, text, size);
        output_used += size;
        return;
    }
    // A terminal is written whole characters only, also where a text
    // longer than the buffer fills it.
    while (size > 0) {
        if (output_used == OUTPUT_BUFFER_SIZE)
            write_buffered(to_terminal ? whole_characters() : output_used);
        std::size_t part = OUTPUT_BUFFER_SIZE - output_used;
        if (part > size)
            part = size;
        std::memcpy(output_buffer + output_used, text, part);
        output_used += part;
        text += part;
        size -= part;
    }
    if (to_terminal)
        write_buffered(whole_characters());
}

// ---- The screen's line

// Whether standard output so far ends with a line break; nothing printed
// counts as ending with one.
bool at_line_start = true;
bool errors_muted;
// What stands on the current line of standard output, kept only where an
// answer is typed on the terminal that shows it, whose editor draws the
// question again.
std::string current_line;

// What stands on the screen's line after `size` bytes of `text`.
void note_current_line(const char *text, std::size_t size)
{
    const char *end = text + size, *line = text;
    for (const void *found; (found = std::memchr(line, '\n', static_cast<std::size_t>(end - line))) != nullptr;)
        line = static_cast<const char *>(found) + 1;
    if (line > text)
        current_line.assign(line, static_cast<std::size_t>(end - line));
    else
        current_line.append(text, size);
}

inline void note_written(const char *text, std::size_t size)
{
    at_line_start = text[size - 1] == '\n';
    if (output_is_terminal() && input_is_terminal())
        note_current_line(text, size);
}

}  // namespace

// ---- Standard error

void write_error_line(const std::string &text)
{
    if (errors_muted)
        return;
    std::string line = "lumpjack: " + (error_is_terminal() ? terminal_safe(text, true) : redirected_name(text)) + "\n";
    // The current line of standard output is ended first where both show.
    if (error_shares_output()) {
        if (!at_line_start)
            line.insert(0, "\n");
        at_line_start = true;
        current_line.clear();
    }
    // Its own failure is not reported: there is nowhere left to report it.
    write_standard(standard_stream::error, line.data(), line.size());
}

void end_line_on_terminal()
{
    if (!at_line_start && output_is_terminal())
        print_text("\n", 1);
}

void print(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    char small[256];
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        print_text(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        print_text(text.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    va_end(arguments);
}

char *output_room()
{
    return output_buffer + output_used;
}

void print_placed(char *end)
{
    output_used = static_cast<std::size_t>(end - output_buffer);
    // Placed bytes end no line, and no line is drawn again off a terminal.
    at_line_start = false;
    if (output_used >= OUTPUT_BUFFER_SIZE)
        write_buffered(OUTPUT_BUFFER_SIZE);
}

void print_text(const char *text, std::size_t size)
{
    if (size == 0)
        return;
    write_output(text, size);
    note_written(text, size);
}

std::string terminal_safe(const std::string &name, bool from_system)
{
    // Most names are printable ASCII through and through.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }))
        return name;
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = utf8_length(name.data() + i, name.size() - i);
        // The C1 controls, U+0080 to U+009F, could control a terminal too.
        if (TERMINAL_SHOWS_UNICODE && from_system && length > 1 && utf8_decode(name.data() + i, length) > 0x9f) {
            shown.append(name, i, length);
            i += length;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(name[i]);
        shown += byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '?';
        ++i;
    }
    return shown;
}

std::string shown(const char *name)
{
    return output_is_terminal() ? terminal_safe(name, true) : redirected_name(name);
}

std::string shown_lump_name(const char *name)
{
    return output_is_terminal() ? terminal_safe(name, false) : std::string(name);
}

bool flush_output()
{
    write_buffered(output_used);
    return !output_failed;
}

const std::string &output_failure()
{
    return output_failure_reason;
}

void discard_output()
{
    output_used = 0;
}

void mute_errors()
{
    errors_muted = true;
}

const std::string &current_output_line()
{
    return current_line;
}

void line_ended_by_answer()
{
    at_line_start = true;
    current_line.clear();
}
