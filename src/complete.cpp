// Tab at a question: the choices of what is typed so far, what they share,
// and the order they come in. The terminal's editor only does the keys and
// the drawing.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "output.h"
#include "lumpjack.h"
#include "platform.h"

namespace {

// Where the name being typed begins: after the last folder separator, or
// on Windows after a drive's colon ("C:name").
std::size_t name_start(const std::string &typed)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (is_folder_separator(typed[i]) || (DRIVE_LETTERS && i == 1 && typed[i] == ':'))
            start = i + 1;
    }
    return start;
}

bool begins_as(const std::string &name, const std::string &start)
{
    std::size_t same = 0;
    while (same < name.size() && same < start.size() &&
           (NAMES_IGNORE_CASE ? in_capitals(name[same]) == in_capitals(start[same]) : name[same] == start[same]))
        ++same;
    return same == start.size();
}

// How much of a choice takes part in its order: all of it but the separator
// behind a folder's name, so that "maps/" comes before "maps.txt" as the
// shells and cmd order them.
std::size_t compared_length(const std::string &choice)
{
    return !choice.empty() && is_folder_separator(choice.back()) ? choice.size() - 1 : choice.size();
}

// In the order of their bytes, as a POSIX shell lists names.
bool in_byte_order(const std::string &a, const std::string &b)
{
    return a.compare(0, compared_length(a), b, 0, compared_length(b)) < 0;
}

// The names in the folder of what is typed, each with that folder as it
// was typed in front, a folder's with the separator behind, so that
// completing goes on inside it; in the order of their bytes. "." and ".."
// are never offered, and where a leading "." hides a name, such names only
// when asked for.
void each_file_choice(const std::string &typed, const take_choice &take)
{
    const std::size_t start = name_start(typed);
    const std::string folder = typed.substr(0, start), begun = typed.substr(start);
    std::vector<std::string> found;
    each_folder_entry(folder, [&](const std::string &name, bool is_folder) {
        if (name == "." || name == ".." || !begins_as(name, begun))
            return;
        if (DOT_HIDES_NAMES && name[0] == '.' && (begun.empty() || begun[0] != '.'))
            return;
        found.push_back(folder + name + (is_folder ? std::string(1, FOLDER_SEPARATOR) : ""));
    });
    std::sort(found.begin(), found.end(), in_byte_order);
    for (const std::string &choice : found)
        take(choice);
}

// Hands each choice on; false when some were left out.
bool each_choice(const answer_help &help, const std::string &typed, const take_choice &take)
{
    if (help.kind == answer_kind::file_to_create)
        each_file_choice(typed, take);
    else if (help.kind == answer_kind::lump_to_extract && help.each_lump_choice)
        return help.each_lump_choice(typed, take);
    return true;
}

// `common` cut back to where a character of `choice` ends.
void end_on_character(std::string &common, const std::string &choice)
{
    std::size_t end = 0;
    for (std::size_t at = 0; at < common.size();) {
        at += utf8_length(choice.data() + at, choice.size() - at);
        if (at <= common.size())
            end = at;
    }
    common.resize(end);
}

// A choice as a list of them shows it: a file's name without the folder
// typed in front, as a shell lists it; as a terminal may show it.
std::string shown_choice(const answer_help &help, const std::string &typed, const std::string &choice)
{
    const bool file = help.kind == answer_kind::file_to_create;
    return terminal_safe(file ? choice.substr(name_start(typed)) : choice, file);
}

// The order of names, as cmd has it: letter case aside first, then byte
// by byte; a folder's separator takes no part.
bool comes_before(const std::string &a, const std::string &b)
{
    const std::size_t a_size = compared_length(a), b_size = compared_length(b);
    for (std::size_t i = 0; i < a_size && i < b_size; ++i) {
        if (in_capitals(a[i]) != in_capitals(b[i]))
            return static_cast<unsigned char>(in_capitals(a[i])) < static_cast<unsigned char>(in_capitals(b[i]));
    }
    if (a_size != b_size)
        return a_size < b_size;
    return a.compare(0, a_size, b, 0, b_size) < 0;
}

}  // namespace

tab_choices find_choices(const answer_help &help, const std::string &typed)
{
    tab_choices found;
    found.all = each_choice(help, typed, [&](const std::string &choice) {
        if (found.count++ == 0) {
            found.common = choice;
        } else {
            std::size_t same = 0;
            while (same < found.common.size() && same < choice.size() && found.common[same] == choice[same])
                ++same;
            found.common.resize(same);
        }
        end_on_character(found.common, choice);
        found.widest = std::max(found.widest, shown_choice(help, typed, choice).size());
    });
    // Tab puts no control byte into the answer: the terminal would act on
    // it as the line is drawn.
    for (std::size_t i = typed.size(); i < found.common.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(found.common[i]);
        if (byte < 0x20 || byte == 0x7f) {
            found.common.resize(i);
            break;
        }
    }
    return found;
}

void show_choices(const answer_help &help, const std::string &typed, const take_choice &show)
{
    each_choice(help, typed, [&](const std::string &choice) { show(shown_choice(help, typed, choice)); });
}

std::string adjacent_choice(const answer_help &help, const std::string &typed, const std::string &current,
                            bool forward)
{
    // Backwards is forwards with the order turned round.
    auto before = [forward](const std::string &a, const std::string &b) {
        return forward ? comes_before(a, b) : comes_before(b, a);
    };
    std::string next, first;  // the nearest beyond `current`; the first of all
    bool any_next = false, any = false;
    each_choice(help, typed, [&](const std::string &choice) {
        if (!any || before(choice, first)) {
            first = choice;
            any = true;
        }
        if ((current.empty() || before(current, choice)) && (!any_next || before(choice, next))) {
            next = choice;
            any_next = true;
        }
    });
    return any_next ? next : first;
}
