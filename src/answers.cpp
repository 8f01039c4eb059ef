// An answer to a question, from standard input: a line of a file or a
// pipe, or typed on a terminal, and what it may hold.
#include "answers.h"

#include <cstring>
#include <string>

#include "messages.h"
#include "output.h"
#include "platform.h"

namespace {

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

}  // namespace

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
        help.shown_prompt = current_output_line().c_str();
    std::string line;
    bool terminated = false;
    bool answered = read_input_line(line, terminated, size - 1, help);
    // An answer typed on a terminal ends with the line break it echoes.
    if (input_is_terminal())
        line_ended_by_answer();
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
