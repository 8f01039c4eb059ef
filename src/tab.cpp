// What each Tab does at a question typed on a terminal: on POSIX as a
// shell's editor completes, on the Windows console as cmd does. The
// backends read the keys, measure the terminal and draw what is decided
// here.
#include <algorithm>
#include <cstddef>
#include <string>

#include "platform.h"

namespace {

// A terminal that tells no size is taken for the usual one.
constexpr std::size_t USUAL_COLUMNS = 80, USUAL_LINES = 24;

// The list goes to the terminal in pieces of this size, not a line at a
// time: a list of many choices costs what its bytes cost.
constexpr std::size_t LIST_PIECE_SIZE = 65536;

}  // namespace

// ---- POSIX

tab_press press_tab(shell_tab &state, const answer_help &help, const std::string &line, std::size_t cursor)
{
    const std::string typed = line.substr(0, cursor);
    tab_press press;
    press.found = find_choices(help, typed);
    const tab_choices &found = press.found;
    if (found.count == 0) {
        state.listable = false;
        return press;
    }
    if (found.common.size() > typed.size()) {
        press.step = tab_step::complete;
        press.added = found.common.substr(typed.size());
        state.listable = found.count > 1;
        state.line = typed + press.added + line.substr(cursor);
        return press;
    }
    // A second Tab that could add nothing, with the line as the first left it.
    if (found.count > 1 && state.listable && line == state.line) {
        press.step = tab_step::list;
        return press;
    }
    state.listable = found.count > 1;
    state.line = line;
    return press;
}

screen_size screen_of(std::size_t columns_told, std::size_t lines_told)
{
    return {columns_told > 0 ? columns_told : USUAL_COLUMNS, lines_told > 0 ? lines_told : USUAL_LINES};
}

bool asks_before_listing(const tab_choices &found, const screen_size &screen)
{
    return found.count > screen.lines || !found.all;
}

// As readline takes the answer: y or a blank lists, n or Delete does not.
reply reply_to_question(char32_t key)
{
    if (key == 'y' || key == 'Y' || key == ' ')
        return reply::yes;
    if (key == 'n' || key == 'N' || key == 0x7f)
        return reply::no;
    return reply::neither;
}

// Each column two wider than the widest choice, as many as fit and one at
// the least; nothing blank at the end of a line.
void write_choice_list(const answer_help &help, const std::string &typed, const tab_choices &found,
                       const screen_size &screen, const std::function<void(const char *bytes, std::size_t size)> &write)
{
    const std::size_t width = found.widest + 2;
    const std::size_t per_line = std::max<std::size_t>(1, screen.columns / width);
    std::string piece;
    std::size_t in_line = 0, last = 0;
    show_choices(help, typed, [&](const std::string &shown) {
        if (in_line > 0)
            piece.append(width - last, ' ');
        piece += shown;
        last = shown.size();
        if (++in_line == per_line) {
            piece += '\n';
            in_line = 0;
        }
        if (piece.size() >= LIST_PIECE_SIZE) {
            write(piece.data(), piece.size());
            piece.clear();
        }
    });
    if (in_line > 0)
        piece += '\n';
    if (!piece.empty())
        write(piece.data(), piece.size());
}

// ---- The Windows console

std::string press_cmd_tab(cmd_tab &state, const answer_help &help, const std::string &before, const std::string &after,
                          bool forward)
{
    // Another word than the choice last put in place starts from its first.
    const bool going_on = !state.current.empty() && before == state.current;
    if (!going_on) {
        state.typed = before;
        state.current.clear();
    }
    std::string choice = adjacent_choice(help, state.typed, state.current, forward);
    if (going_on && choice == state.current) {
        std::string inside = adjacent_choice(help, state.current, "", forward);
        if (!inside.empty()) {
            state.typed = state.current;
            choice = inside;
        }
    }
    if (choice.empty())
        return before + after;
    // The choice is the whole line: what stood after the cursor goes.
    state.current = choice;
    return choice;
}
