// Windows: standard output, error and input, on the console and on files
// and pipes. The console takes and gives UTF-16 text, so the program's
// UTF-8 is converted for it. A file or a pipe gets what the program writes
// itself, in binary mode: its "\r\n" line ends and one write per buffer,
// where the C library's text mode would write byte by byte.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "platform.h"
#include "wide.h"

namespace {

HANDLE handle_of(std::FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool is_console(HANDLE handle)
{
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// Whole strings, each in as few calls as the console takes: one call shows
// a line at once rather than character by character.
bool write_console(HANDLE console, const char *text, std::size_t size)
{
    std::wstring wide;
    to_wide(text, size, wide, false);
    std::size_t done = 0;
    while (done < wide.size()) {
        std::size_t left = wide.size() - done;
        DWORD chunk = static_cast<DWORD>(left > 8192 ? 8192 : left);
        if (chunk < left && IS_HIGH_SURROGATE(wide[done + chunk - 1]))
            --chunk;  // a surrogate pair stays together
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);  // nothing written, and nothing said why
            return false;
        }
        done += written;
    }
    return true;
}

// ---- Input

// What the console has given as UTF-8 and the program not yet taken.
std::string console_input;
std::size_t console_taken;
bool console_ended;
wchar_t console_high_surrogate;

// The most the console is asked for in one read: the longest name the
// program takes, and its line end.
constexpr DWORD CONSOLE_READ_UNITS = 32767 + 2;

// Where a cell of the screen buffer is, counted from its start.
long long cell_of(COORD at, SHORT width)
{
    return static_cast<long long>(at.Y) * width + at.X;
}

COORD cell_at(long long cell, SHORT width)
{
    if (cell < 0)
        cell = 0;
    return COORD{static_cast<SHORT>(cell % width), static_cast<SHORT>(cell / width)};
}

// One read of the console's own line input, with its editing keys and F7.
// The read also ends on Tab, which the console would otherwise put into the
// line: the line becomes what the Tab makes of it (press_cmd_tab), drawn in
// place of the old one, and the read goes on from there.
bool read_console_line(wchar_t *units, DWORD room, DWORD &got, const answer_help &help)
{
    static const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_READCONSOLE_CONTROL control{};
    control.nLength = sizeof control;
    CONSOLE_SCREEN_BUFFER_INFO start{};
    if (GetConsoleScreenBufferInfo(screen, &start))
        control.dwCtrlWakeupMask = 1u << L'\t';
    const SHORT width = start.dwSize.X > 0 ? start.dwSize.X : 1;
    long long first_cell = cell_of(start.dwCursorPosition, width);
    cmd_tab tabs;
    for (;;) {
        SetLastError(NO_ERROR);
        got = 0;
        if (!ReadConsoleW(handle_of(stdin), units, room, &got, &control))
            return false;
        // Ctrl-C cuts a read short; its handler ends the run.
        if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        const wchar_t *tab = std::find(units, units + got, L'\t');
        if (control.dwCtrlWakeupMask == 0 || tab == units + got)
            return true;

        const DWORD before = static_cast<DWORD>(tab - units), after = got - before - 1;
        const bool forward = (control.dwControlKeyState & SHIFT_PRESSED) == 0;
        const std::string made = press_cmd_tab(tabs, help, to_utf8(units, before), to_utf8(tab + 1, after), forward);
        std::wstring line;
        to_wide(made.data(), made.size(), line, false);
        if (line.size() >= room)
            line.resize(room - 1);

        // The answer began where the read began, or higher up when the
        // buffer has scrolled since (the cursor is then nearer its start
        // than the text before it takes).
        CONSOLE_SCREEN_BUFFER_INFO now{};
        GetConsoleScreenBufferInfo(screen, &now);
        long long drawn = cell_of(now.dwCursorPosition, width) - first_cell;
        if (drawn < static_cast<long long>(before))
            first_cell -= (static_cast<long long>(before) - drawn + width - 1) / width * width;
        SetConsoleCursorPosition(screen, cell_at(first_cell, width));
        DWORD written = 0;
        WriteConsoleW(screen, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        GetConsoleScreenBufferInfo(screen, &now);
        FillConsoleOutputCharacterW(screen, L' ', 2 * (before + after) + 1, now.dwCursorPosition, &written);
        std::copy(line.begin(), line.end(), units);
        control.nInitialChars = static_cast<ULONG>(line.size());
    }
}

// The next piece of what is typed at the console, in UTF-8: a line, as the
// console edits and echoes it. Ctrl-Z is the end of input there.
bool read_console(const answer_help &help)
{
    if (console_ended)
        return false;
    static std::vector<wchar_t> units(CONSOLE_READ_UNITS + 1);
    std::size_t count = 0;
    if (console_high_surrogate != 0) {
        units[count++] = console_high_surrogate;
        console_high_surrogate = 0;
    }
    DWORD got = 0;
    if (!read_console_line(units.data() + count, CONSOLE_READ_UNITS, got, count == 0 ? help : answer_help{}) ||
        got == 0) {
        console_ended = true;
        return false;
    }
    count += got;
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] == 0x1a) {
            count = i;
            console_ended = true;
            break;
        }
    }
    if (!console_ended && count > 0 && IS_HIGH_SURROGATE(units[count - 1]))
        console_high_surrogate = units[--count];
    console_input = to_utf8(units.data(), count);
    console_taken = 0;
    return true;
}

}  // namespace

bool output_is_terminal()
{
    static const bool terminal = is_console(handle_of(stdout));
    return terminal;
}

bool error_is_terminal()
{
    static const bool terminal = is_console(handle_of(stderr));
    return terminal;
}

// One console, or one file or pipe.
bool error_shares_output()
{
    static const bool shared = [] {
        if (output_is_terminal() || error_is_terminal())
            return output_is_terminal() && error_is_terminal();
        return same_object(handle_of(stdout), handle_of(stderr));
    }();
    return shared;
}

// A pipe whose reader has gone (`| find`) is told apart from every other
// failure: it ends the run quietly, as a closed pipe ends any program's.
stream_write write_standard(standard_stream stream, const char *text, std::size_t size)
{
    HANDLE handle = GetStdHandle(stream == standard_stream::error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream == standard_stream::error ? error_is_terminal() : output_is_terminal()) {
        if (write_console(handle, text, size))
            return stream_write::written;
        keep_failure();
        return stream_write::failed;
    }
    std::string bytes = with_text_line_ends(text, size);
    if (write_fully(handle, bytes.data(), bytes.size()) == bytes.size())
        return stream_write::written;
    DWORD error = GetLastError();
    bool reader_gone = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
    return reader_gone && GetFileType(handle) == FILE_TYPE_PIPE ? stream_write::reader_gone : stream_write::failed;
}

// Explorer gives the program a console of its own; cmd, a batch file or
// another console program shares theirs. A console whose window is not
// shown (Wine's on a terminal, a program started hidden) shows nothing
// that would be lost. User32 is loaded only to ask that, at the very end
// of a run in a console of its own.
bool console_closes_with_run()
{
    DWORD processes[2];
    if (!output_is_terminal() || GetConsoleProcessList(processes, 2) != 1)
        return false;
    HWND window = GetConsoleWindow();
    HMODULE user32 = window != nullptr ? LoadLibraryW(L"user32.dll") : nullptr;
    if (user32 == nullptr)
        return false;
    using visible_function = BOOL(WINAPI *)(HWND);
    const auto is_visible = reinterpret_cast<visible_function>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "IsWindowVisible")));
    return is_visible != nullptr && is_visible(window);
}

bool input_is_terminal()
{
    static const bool terminal = is_console(handle_of(stdin));
    return terminal;
}

// The console edits the line itself, with its cursor keys and its
// history; each line it gives is read as bytes. A file or a pipe is read a
// block at a time.
edited edit_typed_line(std::string &, const answer_help &)
{
    return edited::not_edited;
}

std::size_t read_standard_input(char *buffer, std::size_t size, const answer_help &help)
{
    if (input_is_terminal()) {
        while (console_taken == console_input.size()) {
            if (!read_console(help))
                return 0;
        }
        std::size_t part = std::min(size, console_input.size() - console_taken);
        std::copy_n(console_input.data() + console_taken, part, buffer);
        console_taken += part;
        return part;
    }
    DWORD got = 0;
    if (!ReadFile(handle_of(stdin), buffer, static_cast<DWORD>(size), &got, nullptr))
        return 0;
    return got;
}
