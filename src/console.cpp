// The console dialogue: what the program prints and the answers it reads,
// standard output's buffer and its failure, what a terminal may be shown,
// and the one way a run ends.
#include "console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages.h"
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
// After the first failure to write standard output, which `output_failure`
// words, nothing more is tried.
bool output_failed;
std::string output_failure;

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
            output_failure = failure_reason();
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
    static const bool to_terminal = output_is_terminal();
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
    static const bool drawn_again = output_is_terminal() && input_is_terminal();
    if (drawn_again)
        note_current_line(text, size);
}

// ---- Standard error

void print_error(const std::string &text)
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

// A shell prompt that follows starts on a line of its own; output that is
// not a terminal stays byte for byte as printed.
void end_line_on_terminal()
{
    if (!at_line_start && output_is_terminal())
        print_text("\n", 1);
}

// `typed` without its C0 control bytes and DEL.
std::string without_control_bytes(const std::string &typed)
{
    std::string kept;
    for (char c : typed) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f)
            kept += c;
    }
    return kept;
}

[[noreturn]] void output_failed_at_end()
{
    print_error(standard_output_failed(output_failure));
    std::exit(255);
}

}  // namespace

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

void show_output()
{
    write_buffered(output_used);
    if (output_failed)
        output_failed_at_end();
}

void discard_output()
{
    output_used = 0;
}

void warn(const std::string &line)
{
    show_output();
    print_error(line);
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
        fail(text::end_of_input);
    // A "\r\n" right at the limit still ends an answer that fits.
    std::size_t length = line.size();
    if (terminated && length > 0 && line[length - 1] == '\r')
        --length;
    const bool names_file = help.kind == answer_kind::file_to_create;
    if (names_file && !input_is_terminal()) {
        std::string name = name_from_redirected_answer(line.substr(0, length));
        line.replace(0, length, name);
        length = name.size();
    }
    // Tab and the other control keys put nothing into an answer by
    // themselves, where the terminal's own editing would let them.
    if (TERMINAL_TYPES_CONTROL_BYTES && input_is_terminal()) {
        std::string typed = without_control_bytes(line.substr(0, length));
        line.replace(0, length, typed);
        length = typed.size();
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\0')
            fail(text::zero_byte_in_answer);
        if (i + 1 >= size && i < length)
            fail(text::answer_too_long);
    }
    std::memcpy(buffer, line.data(), length);
    buffer[length] = '\0';
    // A name is judged as the system will open it, before anything is.
    if (names_file && opened_path_length(buffer) > LONGEST_PATH)
        fail(text::answer_too_long);
}

void end_run(int status)
{
    // A window that would close with the run stays until a key is pressed,
    // so that its last lines can be read.
    if (console_closes_with_run()) {
        say(text::close_window_prompt);
        show_output();
        read_key();
    }
    end_line_on_terminal();
    show_output();
    std::exit(status);
}
