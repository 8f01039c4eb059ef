// POSIX: an answer typed on a terminal, edited as at a shell's prompt
// (libedit): cursor keys, the usual control keys, Up and Down for the
// answers given before in the run, and Tab to complete a file name or one
// of the WAD's lump names, with the choices the program gives.
#include <dlfcn.h>
#include <histedit.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "backend.h"
#include "platform.h"

namespace {

// libedit, loaded the first time an answer is typed on a terminal: a
// listing or a script's run never loads it. Each function is found where
// the program's own would be, a preloaded one first.
struct editline_library {
    EditLine *(*el_init)(const char *, FILE *, FILE *, FILE *);
    int (*el_wset)(EditLine *, int, ...);
    const wchar_t *(*el_wgets)(EditLine *, int *);
    const LineInfoW *(*el_wline)(EditLine *);
    int (*el_winsertstr)(EditLine *, const wchar_t *);
    void (*el_deletestr)(EditLine *, int);
    int (*el_cursor)(EditLine *, int);
    void (*el_beep)(EditLine *);
    int (*el_wgetc)(EditLine *, wchar_t *);
    HistoryW *(*history_winit)();
    void (*history_wend)(HistoryW *);
    int (*history_w)(HistoryW *, HistEventW *, int, ...);
} libedit;

template <typename Function>
bool find(Function &function, const char *name)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
}

bool load_libedit()
{
    if (dlopen(LIBEDIT_SONAME, RTLD_NOW | RTLD_GLOBAL) == nullptr)
        return false;
    return find(libedit.el_init, "el_init") && find(libedit.el_wset, "el_wset") &&
           find(libedit.el_wgets, "el_wgets") && find(libedit.el_wline, "el_wline") &&
           find(libedit.el_winsertstr, "el_winsertstr") && find(libedit.el_deletestr, "el_deletestr") &&
           find(libedit.el_cursor, "el_cursor") && find(libedit.el_beep, "el_beep") &&
           find(libedit.el_wgetc, "el_wgetc") && find(libedit.history_winit, "history_winit") &&
           find(libedit.history_wend, "history_wend") && find(libedit.history_w, "history_w");
}


EditLine *editor;
HistoryW *history_of_answers;
FILE *display;  // the terminal the answer is typed on
bool editor_tried;
// The terminal as the program found it, before the editor's own set-up
// changed it: what every way out of a question puts back.
termios users_mode;

std::wstring prompt_text;
const answer_help *help;

// What the Tabs of this answer have found so far.
shell_tab tabs;

// The editor's characters hold the bytes typed: each character by the
// UTF-8 rule, and each byte that begins none as KEPT_BYTE + the byte, so
// that an answer is byte for byte as typed, whatever the bytes and the
// locale. Where the editor's locale knows no characters beyond ASCII (no
// UTF-8 locale to be had), it would drop some of them: there every byte
// beyond ASCII is kept as a byte.
constexpr wchar_t KEPT_BYTE = 0xdc00;
bool locale_has_characters = true;

std::wstring as_characters(const std::string &bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = utf8_length(bytes.data() + i, bytes.size() - i);
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (length > 1 && locale_has_characters) {
            text += static_cast<wchar_t>(utf8_decode(bytes.data() + i, length));
            i += length;
        } else {
            text += static_cast<wchar_t>(byte < 0x80 ? byte : KEPT_BYTE + byte);
            ++i;
        }
    }
    return text;
}

std::string as_bytes(const wchar_t *text, std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] >= KEPT_BYTE + 0x80 && text[i] <= KEPT_BYTE + 0xff)
            bytes += static_cast<char>(text[i] - KEPT_BYTE);
        else
            utf8_append(bytes, static_cast<char32_t>(text[i]));
    }
    return bytes;
}

wchar_t *prompt_of(EditLine *)
{
    return &prompt_text[0];
}

// What is typed on the terminal of standard input. Every wait is a poll,
// which a signal always ends: after Ctrl-Z and fg the question and the
// answer so far are drawn again.
void draw_again_after_stop()
{
    if (resumed_after_stop())
        libedit.el_wset(editor, EL_REFRESH);
}
typed_bytes typed{STDIN_FILENO, draw_again_after_stop};

// The rest of a sequence that is not a character, one byte a character.
std::wstring kept_bytes;

// The editor's way to read a character: 1 with one, 0 at the end of input.
int read_character(EditLine *, wchar_t *character)
{
    // The terminal is in the editor's mode for this key, the one to set
    // again when the program is continued after a stop: taken at every key,
    // as the editor changes it (after Ctrl-V it waits for the next key
    // with signals and flow control off, so that key is taken as typed).
    keep_terminal_mode();
    if (!kept_bytes.empty()) {
        *character = kept_bytes[0];
        kept_bytes.erase(0, 1);
        return 1;
    }
    unsigned char lead;
    if (!typed.next(lead, -1)) {
        *character = 0;
        return 0;
    }
    std::wstring text = as_characters(typed.character(lead));
    *character = text[0];
    kept_bytes = text.substr(1);
    return 1;
}

// The answer's line as it stands, and up to the cursor.
std::string line_of(EditLine *edit, bool to_cursor)
{
    const LineInfoW *info = libedit.el_wline(edit);
    const wchar_t *end = to_cursor ? info->cursor : info->lastchar;
    return as_bytes(info->buffer, static_cast<std::size_t>(end - info->buffer));
}

// Whether the user answers the question before the list with yes; no at
// the end of input. A key that is no answer rings the bell.
bool answered_yes(EditLine *edit)
{
    for (;;) {
        wchar_t key = 0;
        if (libedit.el_wgetc(edit, &key) <= 0)
            return false;
        switch (reply_to_question(static_cast<char32_t>(key))) {
        case reply::yes:
            return true;
        case reply::no:
            return false;
        case reply::neither:
            libedit.el_beep(edit);
        }
    }
}

// The choices below the line, after the question where it is asked; the
// line is drawn again below them by the editor.
void list_choices(EditLine *edit, const std::string &typed, const tab_choices &found)
{
    winsize size{};
    const bool known = ioctl(fileno(display), TIOCGWINSZ, &size) == 0;
    const screen_size screen = screen_of(known ? size.ws_col : 0, known ? size.ws_row : 0);
    std::fputs("\n", display);
    if (asks_before_listing(found, screen)) {
        std::fputs(choices_question(found).c_str(), display);
        std::fflush(display);
        const bool shown = answered_yes(edit);
        std::fputs("\n", display);
        if (!shown) {
            std::fflush(display);
            return;
        }
    }
    std::fflush(display);
    write_choice_list(*help, typed, found, screen,
                      [](const char *bytes, std::size_t count) { write_fully(fileno(display), bytes, count); });
}

unsigned char complete(EditLine *edit, int)
{
    const std::string line = line_of(edit, false);
    const std::string typed = line_of(edit, true);
    const tab_press press = press_tab(tabs, *help, line, typed.size());
    switch (press.step) {
    case tab_step::ring:
        return CC_REFRESH_BEEP;
    case tab_step::complete:
        libedit.el_winsertstr(edit, as_characters(press.added).c_str());
        return CC_REFRESH;
    case tab_step::list:
        list_choices(edit, typed, press.found);
        return CC_REDISPLAY;
    }
    return CC_REFRESH_BEEP;
}

// Ctrl-D as at a shell's prompt: the end of input on an empty line (with
// nothing drawn), otherwise the character under the cursor goes.
unsigned char end_or_delete(EditLine *edit, int)
{
    const LineInfoW *info = libedit.el_wline(edit);
    if (info->buffer == info->lastchar)
        return CC_EOF;
    if (info->cursor == info->lastchar)
        return CC_ERROR;
    libedit.el_cursor(edit, 1);
    libedit.el_deletestr(edit, 1);
    return CC_REFRESH;
}

// The keys as a shell's prompt has them, whatever the terminal's
// description says: both forms of the cursor keys, Home, End and Delete;
// Ctrl-U and Ctrl-W take back what is before the cursor.
void bind_keys()
{
    const wchar_t *const bindings[][2] = {
        {L"\033[D", L"ed-prev-char"},     {L"\033OD", L"ed-prev-char"},     {L"\033[C", L"ed-next-char"},
        {L"\033OC", L"ed-next-char"},     {L"\033[A", L"ed-prev-history"},  {L"\033OA", L"ed-prev-history"},
        {L"\033[B", L"ed-next-history"},  {L"\033OB", L"ed-next-history"},  {L"\033[H", L"ed-move-to-beg"},
        {L"\033OH", L"ed-move-to-beg"},   {L"\033[1~", L"ed-move-to-beg"},  {L"\033[F", L"ed-move-to-end"},
        {L"\033OF", L"ed-move-to-end"},   {L"\033[4~", L"ed-move-to-end"},  {L"\033[3~", L"ed-delete-next-char"},
        {L"^U", L"vi-kill-line-prev"},    {L"^W", L"ed-delete-prev-word"}, {L"^I", L"lumpjack-complete"},
        {L"^D", L"lumpjack-end-or-delete"},
    };
    for (const auto &binding : bindings)
        libedit.el_wset(editor, EL_BIND, binding[0], binding[1], nullptr);
    // The C1 controls, U+0080 to U+009F, go into the answer as typed (the
    // editor draws each as a caret and another character, never as the
    // control): it looks every character below 256 up in its table of
    // keys, where these are Meta with a control key.
    for (wchar_t control = 0x80; control <= 0x9f; ++control) {
        const wchar_t key[] = {control, L'\0'};
        libedit.el_wset(editor, EL_BIND, key, L"ed-insert", nullptr);
    }
}

// The editor draws UTF-8, as terminals send it, whatever the locale (C or
// POSIX in a cron job, a container): it takes C.UTF-8's character classes
// and widths, or the user's where there is no C.UTF-8.
void use_utf8_characters()
{
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "");
    locale_has_characters = MB_CUR_MAX > 1;
}

}  // namespace

// The editor works on the terminal of standard input. Its own set-up
// changes the terminal's settings; they are put back at once, with the
// signals that would end the run guarded against meanwhile.
bool editor_available()
{
    if (editor_tried)
        return editor != nullptr;
    editor_tried = true;
    const char *terminal = ttyname(STDIN_FILENO);
    if (terminal == nullptr || tcgetattr(STDIN_FILENO, &users_mode) != 0 || !load_libedit() ||
        (display = std::fopen(terminal, "w")) == nullptr)
        return false;
    use_utf8_characters();
    guard_terminal(STDIN_FILENO, users_mode, nullptr);
    // The history first: giving back an editor already made would reset
    // the terminal, and lose what was typed ahead.
    history_of_answers = libedit.history_winit();
    if (history_of_answers != nullptr)
        editor = libedit.el_init("lumpjack", stdin, display, display);
    release_terminal();
    if (editor == nullptr) {
        // Without both, the answers are plain lines: what was made goes.
        if (history_of_answers != nullptr)
            libedit.history_wend(history_of_answers);
        std::fclose(display);
        history_of_answers = nullptr;
        display = nullptr;
        return false;
    }
    HistEventW event;
    libedit.history_w(history_of_answers, &event, H_SETSIZE, 100);
    libedit.el_wset(editor, EL_EDITOR, L"emacs");
    libedit.el_wset(editor, EL_SIGNAL, 0);
    libedit.el_wset(editor, EL_HIST, libedit.history_w, history_of_answers);
    libedit.el_wset(editor, EL_PROMPT, prompt_of);
    libedit.el_wset(editor, EL_GETCFN, read_character);
    // Each key's byte as typed: Ctrl-V Ctrl-J puts a line feed into the
    // answer and Ctrl-V Ctrl-M a carriage return; Enter is either.
    libedit.el_wset(editor, EL_SETTY, L"-d", L"-icrnl", L"-inlcr", L"-igncr", nullptr);
    libedit.el_wset(editor, EL_ADDFN, L"lumpjack-complete", L"Complete a file or lump name", complete);
    libedit.el_wset(editor, EL_ADDFN, L"lumpjack-end-or-delete", L"End of input or delete", end_or_delete);
    bind_keys();
    return true;
}

bool edit_line(std::string &line, const answer_help &how)
{
    help = &how;
    tabs = {};
    // The question is on the screen already, where the editor draws it
    // again, over itself; where standard output is elsewhere, the editor's
    // line has no question in front.
    prompt_text = as_characters(how.shown_prompt != nullptr ? how.shown_prompt : "");
    if (!prompt_text.empty())
        std::fputs("\r", display);

    guard_terminal(STDIN_FILENO, users_mode, nullptr);
    int count = 0;
    const wchar_t *got = libedit.el_wgets(editor, &count);
    release_terminal();
    if (got == nullptr || count <= 0)
        return false;
    std::wstring text(got, static_cast<std::size_t>(count));
    if (!text.empty() && text.back() == L'\n')
        text.pop_back();
    line = as_bytes(text.data(), text.size());
    HistEventW event;
    if (!text.empty())
        libedit.history_w(history_of_answers, &event, H_ENTER, text.c_str());
    return true;
}
