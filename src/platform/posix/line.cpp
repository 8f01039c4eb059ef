// POSIX: an answer typed on a terminal, edited as at a shell's prompt
// (libedit): cursor keys, the usual control keys, Up and Down for the
// answers given before in the run, and Tab to complete a file name or one
// of the WAD's lump names.
#include <dirent.h>
#include <histedit.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace {

EditLine *editor;
History *history_of_answers;
FILE *display;  // the terminal the answer is typed on
bool editor_tried;

std::string prompt_text;
const answer_help *help;

// Where the line stood after the last Tab, and the choices it found: a
// second Tab that changed nothing lists them.
std::string tab_line;
bool tab_listable;

char *prompt_of(EditLine *)
{
    return &prompt_text[0];
}

bool is_folder(const std::string &path, const dirent *entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names in the folder of `typed` that begin as its last part does, a
// folder's with "/" behind it, as a shell completes them. `base` is set to
// that last part.
std::vector<std::string> file_choices(const std::string &typed, std::string &base)
{
    std::size_t slash = typed.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : typed.substr(0, slash);
    base = slash == std::string::npos ? typed : typed.substr(slash + 1);
    std::vector<std::string> choices;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return choices;
    while (const dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name.compare(0, base.size(), base) != 0)
            continue;
        if (name[0] == '.' && (base.empty() || base[0] != '.'))
            continue;
        choices.push_back(is_folder(folder + "/" + name, entry) ? name + "/" : name);
    }
    closedir(dir);
    std::sort(choices.begin(), choices.end());
    return choices;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct lump_search {
    std::string typed;
    bool in_lower_case;
    std::set<std::string> found;
};

// A stored name is offered when typing it could find it: printable ASCII
// without the letters a to z (only the typed name is upper-cased), and
// beginning with what is typed, in either letter case.
void take_lump_name(const char *name, void *context)
{
    lump_search &search = *static_cast<lump_search *>(context);
    std::size_t length = strnlen(name, 8);
    if (search.typed.size() > length)
        return;
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] < 0x20 || name[i] > 0x7e || (name[i] >= 'a' && name[i] <= 'z'))
            return;
        if (i < search.typed.size() && upper(search.typed[i]) != name[i])
            return;
    }
    std::string shown(name, length);
    if (search.in_lower_case)
        std::transform(shown.begin(), shown.end(), shown.begin(), lower);
    search.found.insert(shown);
}

// The lump names a typed prefix completes to, in the letter case it is
// typed in: lower case unless it holds a capital.
std::vector<std::string> lump_choices(const std::string &typed)
{
    lump_search search{typed, std::none_of(typed.begin(), typed.end(), [](char c) { return c >= 'A' && c <= 'Z'; }), {}};
    if (help->each_lump_name != nullptr)
        help->each_lump_name(take_lump_name, &search);
    return {search.found.begin(), search.found.end()};
}

std::string common_start(const std::vector<std::string> &choices)
{
    std::string common = choices.front();
    for (const std::string &choice : choices) {
        std::size_t same = 0;
        while (same < common.size() && same < choice.size() && common[same] == choice[same])
            ++same;
        common.resize(same);
    }
    return common;
}

// The choices below the line, in columns as wide as the terminal allows;
// only printable ASCII of them, as everywhere on a terminal.
void list_choices(const std::vector<std::string> &choices)
{
    std::size_t widest = 0;
    for (const std::string &choice : choices)
        widest = std::max(widest, choice.size());
    winsize size{};
    std::size_t columns = ioctl(fileno(display), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    std::size_t per_line = std::max<std::size_t>(1, columns / (widest + 2));
    std::fputs("\n", display);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        std::string shown = terminal_safe(choices[i], true);
        bool last_in_line = (i + 1) % per_line == 0 || i + 1 == choices.size();
        if (!last_in_line)
            shown.resize(widest + 2, ' ');
        std::fputs(shown.c_str(), display);
        if (last_in_line)
            std::fputs("\n", display);
    }
    std::fflush(display);
}

unsigned char complete(EditLine *edit, int)
{
    const LineInfo *info = el_line(edit);
    std::string line(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
    std::string typed(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
    std::vector<std::string> choices;
    std::string base = typed;
    if (help->complete == completion::file_names)
        choices = file_choices(typed, base);
    else if (help->complete == completion::lump_names)
        choices = lump_choices(typed);
    if (choices.empty()) {
        tab_listable = false;
        return CC_REFRESH_BEEP;
    }
    std::string common = common_start(choices);
    if (common.size() > base.size()) {
        el_insertstr(edit, common.substr(base.size()).c_str());
        // The line as the insertion left it: the editor may have moved it.
        info = el_line(edit);
        tab_listable = choices.size() > 1;
        tab_line = std::string(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
        return CC_REFRESH;
    }
    if (choices.size() > 1 && tab_listable && line == tab_line) {
        list_choices(choices);
        return CC_REDISPLAY;
    }
    tab_listable = choices.size() > 1;
    tab_line = line;
    return CC_REFRESH_BEEP;
}

// The keys as a shell's prompt has them, whatever the terminal's
// description says: both forms of the cursor keys, Home, End and Delete;
// Ctrl-U and Ctrl-W take back what is before the cursor.
void bind_keys()
{
    const char *const bindings[][2] = {
        {"\033[D", "ed-prev-char"},     {"\033OD", "ed-prev-char"},     {"\033[C", "ed-next-char"},
        {"\033OC", "ed-next-char"},     {"\033[A", "ed-prev-history"},  {"\033OA", "ed-prev-history"},
        {"\033[B", "ed-next-history"},  {"\033OB", "ed-next-history"},  {"\033[H", "ed-move-to-beg"},
        {"\033OH", "ed-move-to-beg"},   {"\033[1~", "ed-move-to-beg"},  {"\033[F", "ed-move-to-end"},
        {"\033OF", "ed-move-to-end"},   {"\033[4~", "ed-move-to-end"},  {"\033[3~", "ed-delete-next-char"},
        {"^U", "vi-kill-line-prev"},    {"^W", "ed-delete-prev-word"}, {"^I", "lumpjack-complete"},
    };
    for (const auto &binding : bindings)
        el_set(editor, EL_BIND, binding[0], binding[1], nullptr);
}

}  // namespace

// The editor works on the terminal of standard input, in the user's
// character set.
bool editor_available()
{
    if (editor_tried)
        return editor != nullptr;
    editor_tried = true;
    const char *terminal = ttyname(STDIN_FILENO);
    if (terminal == nullptr || (display = std::fopen(terminal, "w")) == nullptr)
        return false;
    std::setlocale(LC_CTYPE, "");
    // The history first: giving back an editor already made would reset
    // the terminal, and lose what was typed ahead.
    history_of_answers = history_init();
    if (history_of_answers != nullptr)
        editor = el_init("lumpjack", stdin, display, display);
    if (editor == nullptr) {
        // Without both, the answers are plain lines: what was made goes.
        if (history_of_answers != nullptr)
            history_end(history_of_answers);
        std::fclose(display);
        history_of_answers = nullptr;
        display = nullptr;
        return false;
    }
    HistEvent event;
    history(history_of_answers, &event, H_SETSIZE, 100);
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_SIGNAL, 0);
    el_set(editor, EL_HIST, history, history_of_answers);
    el_set(editor, EL_PROMPT, prompt_of);
    el_set(editor, EL_ADDFN, "lumpjack-complete", "Complete a file or lump name", complete);
    bind_keys();
    return true;
}

bool edit_line(std::string &line, const answer_help &how)
{
    help = &how;
    tab_listable = false;
    // The question is on the screen already, where the editor draws it
    // again, over itself; where standard output is elsewhere, the editor's
    // line has no question in front.
    prompt_text = how.shown_prompt != nullptr ? how.shown_prompt : "";
    if (!prompt_text.empty())
        std::fputs("\r", display);

    termios saved{};
    bool guarded = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (guarded)
        guard_terminal(STDIN_FILENO, saved, nullptr);
    int count = 0;
    const char *got = el_gets(editor, &count);
    if (guarded)
        release_terminal();
    if (got == nullptr || count <= 0)
        return false;
    line.assign(got, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    HistEvent event;
    if (!line.empty())
        history(history_of_answers, &event, H_ENTER, line.c_str());
    return true;
}
