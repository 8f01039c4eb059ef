// Tab at a question: the choices of what is typed so far, what they share,
// and the order they come in. The terminal's editor only does the keys and
// the drawing.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console.h"
#include "platform.h"

namespace {

using take_choice = void (*)(const std::string &choice, void *context);

char folded(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where the name being typed begins: after the last folder separator, or
// on Windows after a drive's colon ("C:name").
std::size_t name_start(const std::string &typed)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (is_folder_separator(typed[i]) || (NAMES_IGNORE_CASE && i == 1 && typed[i] == ':'))
            start = i + 1;
    }
    return start;
}

bool begins_as(const std::string &name, const std::string &start)
{
    std::size_t same = 0;
    while (same < name.size() && same < start.size() &&
           (NAMES_IGNORE_CASE ? folded(name[same]) == folded(start[same]) : name[same] == start[same]))
        ++same;
    return same == start.size();
}

struct file_search {
    std::string folder, start;
    std::vector<std::string> found;
};

// A name is offered when it begins as typed; "." and ".." never are, and
// where a leading "." hides a name, such names only when asked for.
void take_folder_entry(const std::string &name, bool is_folder, void *context)
{
    file_search &search = *static_cast<file_search *>(context);
    if (name == "." || name == ".." || !begins_as(name, search.start))
        return;
    if (DOT_HIDES_NAMES && name[0] == '.' && (search.start.empty() || search.start[0] != '.'))
        return;
    search.found.push_back(search.folder + name + (is_folder ? std::string(1, FOLDER_SEPARATOR) : ""));
}

// The names in the folder of what is typed, each with that folder as it
// was typed in front, a folder's with the separator behind, so that
// completing goes on inside it; in the order of their bytes, as a shell
// lists them.
void each_file_choice(const std::string &typed, take_choice take, void *context)
{
    std::size_t start = name_start(typed);
    file_search search{typed.substr(0, start), typed.substr(start), {}};
    each_folder_entry(search.folder, take_folder_entry, &search);
    std::sort(search.found.begin(), search.found.end());
    for (const std::string &choice : search.found)
        take(choice, context);
}

void each_choice(const answer_help &help, const std::string &typed, take_choice take, void *context)
{
    if (help.complete == completion::file_names)
        each_file_choice(typed, take, context);
    else if (help.each_lump_choice != nullptr)
        help.each_lump_choice(typed, take, context);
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
    bool file = help.complete == completion::file_names;
    return terminal_safe(file ? choice.substr(name_start(typed)) : choice, file);
}

struct choice_summary {
    const answer_help &help;
    const std::string &typed;
    tab_choices found;
};

void summarize(const std::string &choice, void *context)
{
    choice_summary &summary = *static_cast<choice_summary *>(context);
    tab_choices &found = summary.found;
    if (found.count++ == 0) {
        found.common = choice;
    } else {
        std::size_t same = 0;
        while (same < found.common.size() && same < choice.size() && found.common[same] == choice[same])
            ++same;
        found.common.resize(same);
    }
    end_on_character(found.common, choice);
    found.widest = std::max(found.widest, shown_choice(summary.help, summary.typed, choice).size());
}

struct choice_shower {
    const answer_help &help;
    const std::string &typed;
    void (*show)(const std::string &shown, void *context);
    void *context;
};

void show_one(const std::string &choice, void *context)
{
    const choice_shower &shower = *static_cast<const choice_shower *>(context);
    shower.show(shown_choice(shower.help, shower.typed, choice), shower.context);
}

// The order of names, as cmd has it: letter case aside first, then byte
// by byte.
bool comes_before(const std::string &a, const std::string &b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return static_cast<unsigned char>(folded(a[i])) < static_cast<unsigned char>(folded(b[i]));
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

struct neighbour_search {
    const std::string &current;
    bool forward;
    std::string next, first;  // the nearest beyond `current`; the first of all
    bool any_next = false, any = false;
};

void consider(const std::string &choice, void *context)
{
    neighbour_search &search = *static_cast<neighbour_search *>(context);
    // Backwards is forwards with the order turned round.
    auto before = [&search](const std::string &a, const std::string &b) {
        return search.forward ? comes_before(a, b) : comes_before(b, a);
    };
    if (!search.any || before(choice, search.first)) {
        search.first = choice;
        search.any = true;
    }
    if ((search.current.empty() || before(search.current, choice)) && (!search.any_next || before(choice, search.next))) {
        search.next = choice;
        search.any_next = true;
    }
}

}  // namespace

tab_choices find_choices(const answer_help &help, const std::string &typed)
{
    choice_summary summary{help, typed, {}};
    each_choice(help, typed, summarize, &summary);
    // Tab puts no control byte into the answer: the terminal would act on
    // it as the line is drawn.
    std::string &common = summary.found.common;
    for (std::size_t i = typed.size(); i < common.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(common[i]);
        if (byte < 0x20 || byte == 0x7f) {
            common.resize(i);
            break;
        }
    }
    return summary.found;
}

void show_choices(const answer_help &help, const std::string &typed,
                  void (*show)(const std::string &shown, void *context), void *context)
{
    choice_shower shower{help, typed, show, context};
    each_choice(help, typed, show_one, &shower);
}

std::string adjacent_choice(const answer_help &help, const std::string &typed, const std::string &current,
                            bool forward)
{
    neighbour_search search{current, forward, {}, {}};
    each_choice(help, typed, consider, &search);
    return search.any_next ? search.next : search.first;
}
