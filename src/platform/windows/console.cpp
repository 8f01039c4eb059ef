// Windows: standard output and standard input. The console takes and gives
// UTF-16 text, so the program's UTF-8 is converted for it; a file or a pipe
// gets and gives the bytes themselves.
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// ---- Output

// The errno of the first failure to write standard output.
int output_error;

// The start of a UTF-8 character whose other bytes a later write brings.
std::string console_pending;

// How many bytes at the end of `text` start a UTF-8 character that is not
// complete yet.
std::size_t incomplete_tail(const std::string &text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        unsigned char byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xc0) == 0x80)
            continue;
        std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        return length > back ? back : 0;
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

// A pipe whose reader has gone (`| head`) ends the run quietly, as a
// closed pipe ends any other program's; every other failure is kept.
void stdout_failed()
{
    if (output_error != 0)
        return;
    unsigned long system_error = _doserrno;
    output_error = errno != 0 ? errno : EIO;
    bool reader_gone = system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
                       system_error == ERROR_PIPE_NOT_CONNECTED;
    if (reader_gone && GetFileType(handle_of(stdout)) == FILE_TYPE_PIPE)
        std::_Exit(255);
}

// ---- Input

// What the console has given as UTF-8 and the program not yet taken.
std::string console_input;
std::size_t console_taken;
bool console_ended;
wchar_t console_high_surrogate;

// The next piece of what is typed at the console, in UTF-8: a line, as the
// console edits and echoes it. Ctrl-Z is the end of input there.
bool read_console()
{
    if (console_ended)
        return false;
    wchar_t units[1025];
    std::size_t count = 0;
    if (console_high_surrogate != 0) {
        units[count++] = console_high_surrogate;
        console_high_surrogate = 0;
    }
    DWORD got = 0;
    for (;;) {
        SetLastError(NO_ERROR);
        if (!ReadConsoleW(handle_of(stdin), units + count, 1024, &got, nullptr)) {
            console_ended = true;
            return false;
        }
        // Ctrl-C cuts a read short; its handler ends the run.
        if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED)
            continue;
        break;
    }
    if (got == 0) {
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
    console_input = to_utf8(units, count);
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

// One console, or one disk file: a pipe has no identity to compare.
bool error_shares_output()
{
    static const bool shared = [] {
        if (output_is_terminal() || error_is_terminal())
            return output_is_terminal() && error_is_terminal();
        identity output, error;
        return identify(handle_of(stdout), output) == kind::disk_file &&
               identify(handle_of(stderr), error) == kind::disk_file && same_identity(output, error);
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
        if (from_system && byte >= 0xc2 && byte <= 0xf4) {
            std::size_t expected = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
            std::wstring wide;
            if (i + expected <= name.size() && to_wide(name.data() + i, expected, wide, true) &&
                !(wide.size() == 1 && wide[0] >= 0x80 && wide[0] <= 0x9f)) {
                shown.append(name, i, expected);
                i += expected;
                continue;
            }
        }
        shown += byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '?';
        ++i;
    }
    return shown;
}

void write_output(const char *text, std::size_t size)
{
    if (!output_is_terminal()) {
        errno = 0;
        _doserrno = 0;
        if (std::fwrite(text, 1, size, stdout) != size || std::ferror(stdout))
            stdout_failed();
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
        errno = 0;
        _doserrno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            stdout_failed();
    } else if (!console_pending.empty()) {
        if (!write_console(handle_of(stdout), console_pending.data(), console_pending.size()))
            console_failed();
        console_pending.clear();
    }
    errno = output_error;
    return output_error == 0;
}

void write_error(const char *text, std::size_t size)
{
    static const bool console = is_console(handle_of(stderr));
    if (console) {
        write_console(handle_of(stderr), text, size);
    } else {
        std::fwrite(text, 1, size, stderr);
        std::fflush(stderr);
    }
}

namespace {

int read_input_byte()
{
    static const bool from_console = is_console(handle_of(stdin));
    if (!from_console)
        return std::getc(stdin);
    while (console_taken == console_input.size()) {
        if (!read_console())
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
bool read_input_line(std::string &line, bool &terminated, std::size_t longest, const answer_help &)
{
    line.clear();
    terminated = false;
    bool any = false;
    int c;
    while (line.size() < longest + 2 && (c = read_input_byte()) != EOF) {
        any = true;
        if (c == '\n') {
            terminated = true;
            break;
        }
        line += static_cast<char>(c);
    }
    return any;
}
