// Windows: standard output, error and input. The console takes and gives
// UTF-16 text, so the program's UTF-8 is converted for it. A file or a pipe
// gets what the program writes itself, in binary mode: its "\r\n" line
// ends and one write per buffer, where the C library's text mode would
// write byte by byte.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// ---- Text for files and pipes

// Redirected text follows the console's own commands (type, find, more):
// it is in the console's code page, or the OEM code page of a program
// started without a console.
UINT output_code_page()
{
    static const UINT page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    return page;
}

// The length of the UTF-8 character that starts `text` (at most `size`
// bytes), with the character in `wide`; 0 when it is not one.
std::size_t utf8_character(const char *text, std::size_t size, std::wstring &wide)
{
    std::size_t length = utf8_length(text, size);
    if ((length == 1 && static_cast<unsigned char>(text[0]) >= 0x80) || !to_wide(text, length, wide, true))
        return 0;
    return length;
}

// `size` bytes of the program's text as redirected output holds them: each
// "\n" as "\r\n", as text files on Windows have it, and each UTF-8
// character in the output code page, "?" where the code page has none.
// Bytes that are no UTF-8 are kept as they are.
void append_redirected(std::string &out, const char *text, std::size_t size, bool in_code_page)
{
    for (std::size_t i = 0; i < size;) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\r\n";
            ++i;
            continue;
        }
        std::wstring wide;
        bool convert = byte >= 0x80 && in_code_page && output_code_page() != CP_UTF8;
        std::size_t length = convert ? utf8_character(text + i, size - i, wide) : 0;
        if (length == 0) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        char converted[16];
        BOOL lacking = FALSE;
        int made = WideCharToMultiByte(output_code_page(), WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                       converted, sizeof converted, "?", &lacking);
        // Some code pages take no flags at all.
        if (made <= 0 && GetLastError() == ERROR_INVALID_FLAGS)
            made = WideCharToMultiByte(output_code_page(), 0, wide.data(), static_cast<int>(wide.size()), converted,
                                       sizeof converted, "?", &lacking);
        if (made <= 0 || lacking)
            out += '?';
        else
            out.append(converted, static_cast<std::size_t>(made));
        i += length;
    }
}

// The errno whose words say what the system's error says, for the
// message that names the reason a write failed.
int errno_of(DWORD system_error)
{
    switch (system_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_WORKING_SET_QUOTA:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return EIO;
    }
}

// All of `size` bytes to a file or a pipe; the system's error when not.
DWORD write_handle(HANDLE handle, const char *bytes, std::size_t size)
{
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size > (1u << 30) ? 1u << 30 : size);
        DWORD put = 0;
        if (!WriteFile(handle, bytes, chunk, &put, nullptr))
            return GetLastError() != NO_ERROR ? GetLastError() : ERROR_WRITE_FAULT;
        if (put == 0)
            return ERROR_WRITE_FAULT;
        bytes += put;
        size -= put;
    }
    return NO_ERROR;
}

// ---- Output

// Redirected output waiting to be written, and the errno of the first
// failure to write standard output, after which nothing more is tried.
constexpr std::size_t OUTPUT_BUFFER_SIZE = 65536;
std::string output_buffer;
int output_error;

// The start of a UTF-8 character whose other bytes a later write brings.
std::string console_pending;

// How many bytes at the end of `text` start a UTF-8 character that is not
// complete yet: a lead byte and the bytes that may follow it, fewer than
// it needs.
std::size_t incomplete_tail(const std::string &text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        std::size_t at = text.size() - back;
        unsigned char lead = static_cast<unsigned char>(text[at]);
        if (utf8_lead_length(lead) <= back)
            continue;
        for (std::size_t i = 1; i < back; ++i) {
            if (!utf8_follows(lead, i, static_cast<unsigned char>(text[at + i])))
                return 0;
        }
        return back;
    }
    return 0;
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
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

void console_failed()
{
    if (output_error == 0)
        output_error = EIO;
}

// The system's error behind output_error.
DWORD output_system_error;

// The buffer in one write. A pipe whose reader has gone (`| find`) ends
// the run quietly, as a closed pipe ends any other program's; every other
// failure is kept.
void write_buffered_output()
{
    if (!output_buffer.empty() && output_error == 0) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD system_error = write_handle(out, output_buffer.data(), output_buffer.size());
        if (system_error != NO_ERROR) {
            output_error = errno_of(system_error);
            output_system_error = system_error;
            bool reader_gone = system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
                               system_error == ERROR_PIPE_NOT_CONNECTED;
            if (reader_gone && GetFileType(out) == FILE_TYPE_PIPE)
                std::_Exit(255);
        }
    }
    output_buffer.clear();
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
// Where Tab completes, the read also ends on Tab: the text before the
// cursor gives way to the next choice (the one before with Shift), as cmd
// completes, what stood after the cursor goes, and the read goes on from
// there with the line as it now is.
bool read_console_line(wchar_t *units, DWORD room, DWORD &got, const answer_help &help)
{
    static const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_READCONSOLE_CONTROL control{};
    control.nLength = sizeof control;
    CONSOLE_SCREEN_BUFFER_INFO start{};
    if (help.complete != completion::none && GetConsoleScreenBufferInfo(screen, &start))
        control.dwCtrlWakeupMask = 1u << L'\t';
    const SHORT width = start.dwSize.X > 0 ? start.dwSize.X : 1;
    long long first_cell = cell_of(start.dwCursorPosition, width);
    std::string cycle_typed, current;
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
        std::string typed = to_utf8(units, before);
        bool going_on = !current.empty() && typed == current;
        if (!going_on) {
            cycle_typed = typed;
            current.clear();
        }
        bool forward = (control.dwControlKeyState & SHIFT_PRESSED) == 0;
        std::string choice = adjacent_choice(help, cycle_typed, current, forward);
        // Where the one choice comes round again, completing goes on inside
        // it, as in a folder.
        if (going_on && choice == current) {
            std::string inside = adjacent_choice(help, current, "", forward);
            if (!inside.empty()) {
                cycle_typed = current;
                choice = inside;
            }
        }
        std::wstring line;
        if (choice.empty()) {
            line.assign(units, before);
            line.append(tab + 1, after);
        } else {
            current = choice;
            to_wide(choice.data(), choice.size(), line, false);
        }
        if (line.size() >= room)
            line.resize(room - 1);

        // The answer began where the read began, or higher up when the
        // buffer has scrolled since (the cursor is then nearer its start
        // than the text before it takes).
        CONSOLE_SCREEN_BUFFER_INFO now{};
        GetConsoleScreenBufferInfo(screen, &now);
        long long shown = cell_of(now.dwCursorPosition, width) - first_cell;
        if (shown < static_cast<long long>(before))
            first_cell -= (static_cast<long long>(before) - shown + width - 1) / width * width;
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

// A name from the system is Unicode text: its characters are shown, and
// only the controls among them (C0, DEL, C1) and bytes that are not UTF-8
// become "?". A lump name is bytes, of which only printable ASCII shows.
std::string terminal_safe(const std::string &name, bool from_system)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char byte = static_cast<unsigned char>(name[i]);
        std::size_t length = utf8_length(name.data() + i, name.size() - i);
        if (from_system && length > 1) {
            if (utf8_decode(name.data() + i, length) > 0x9f) {
                shown.append(name, i, length);
                i += length;
                continue;
            }
        }
        shown += byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '?';
        ++i;
    }
    return shown;
}

std::string redirected_name(const std::string &name)
{
    std::string converted;
    append_redirected(converted, name.data(), name.size(), true);
    return converted;
}

// FormatMessage's words, on one line and without the full stop, as
// strerror's stand in a message.
std::string error_reason(int error)
{
    if (error != output_error || output_system_error == NO_ERROR)
        return std::strerror(error);
    wchar_t *text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, output_system_error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string reason = length > 0 ? to_utf8(text, length) : std::string();
    LocalFree(text);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.' || reason.back() == '\r' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? std::strerror(error) : reason;
}

void write_output(const char *text, std::size_t size)
{
    if (!output_is_terminal()) {
        if (output_error != 0)
            return;
        append_redirected(output_buffer, text, size, false);  // names come converted
        if (output_buffer.size() >= OUTPUT_BUFFER_SIZE)
            write_buffered_output();
        return;
    }
    console_pending.append(text, size);
    std::size_t whole = console_pending.size() - incomplete_tail(console_pending);
    if (whole > 0 && !write_console(handle_of(stdout), console_pending.data(), whole))
        console_failed();
    console_pending.erase(0, whole);
}

bool flush_output()
{
    if (!output_is_terminal()) {
        write_buffered_output();
    } else if (!console_pending.empty()) {
        if (!write_console(handle_of(stdout), console_pending.data(), console_pending.size()))
            console_failed();
        console_pending.clear();
    }
    errno = output_error;
    return output_error == 0;
}

// Messages hold only the system's text (file names), so the whole of them
// is text in the output code page.
void discard_output()
{
    output_buffer.clear();
    console_pending.clear();
}

void write_error(const char *text, std::size_t size)
{
    static const bool console = is_console(handle_of(stderr));
    if (console) {
        write_console(handle_of(stderr), text, size);
        return;
    }
    std::string redirected;
    append_redirected(redirected, text, size, true);
    write_handle(GetStdHandle(STD_ERROR_HANDLE), redirected.data(), redirected.size());
}

namespace {

int read_input_byte(const answer_help &help)
{
    while (console_taken == console_input.size()) {
        if (!read_console(help))
            return EOF;
    }
    return static_cast<unsigned char>(console_input[console_taken++]);
}

}  // namespace

bool input_is_terminal()
{
    static const bool terminal = is_console(handle_of(stdin));
    return terminal;
}

// The console edits the line itself: its cursor keys and its history.
bool read_input_line(std::string &line, bool &terminated, std::size_t longest, const answer_help &help)
{
    static const bool from_console = is_console(handle_of(stdin));
    line.clear();
    terminated = false;
    bool any = false;
    int c;
    while (line.size() < longest + 2 && (c = from_console ? read_input_byte(help) : std::getc(stdin)) != EOF) {
        any = true;
        if (c == '\n') {
            terminated = true;
            break;
        }
        line += static_cast<char>(c);
    }
    return any;
}

// Text that is not UTF-8 is in the console's input code page, as cmd's
// echo writes a file.
std::string name_from_redirected_answer(const std::string &answer)
{
    if (is_utf8(answer.data(), answer.size()) || answer.size() > INT_MAX)
        return answer;
    UINT page = GetConsoleCP() != 0 ? GetConsoleCP() : GetOEMCP();
    int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, answer.data(), static_cast<int>(answer.size()), nullptr, 0);
    if (length <= 0)
        return answer;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, answer.data(), static_cast<int>(answer.size()), &wide[0],
                            length) != length)
        return answer;
    return to_utf8(wide.data(), wide.size());
}
