// A helper of the Windows tests, run under Wine beside the program, for
// what only another Windows program can do to it:
//   windows_helper pipe NAME FILE   serves the bytes of FILE to the first
//                                   reader of the pipe \\.\pipe\NAME
//   windows_helper hold FILE        holds FILE open for reading, shared
//                                   with readers only, until its standard
//                                   input ends
//   windows_helper events EVENT...  puts input events into the console, in
//                                   front of whatever is typed: "wheel" (the
//                                   mouse's wheel turned), "no-character" (a
//                                   key with neither a code nor a
//                                   character), "ctrl-z", "enter", or a
//                                   letter pressed
// "pipe" and "hold" write "ready" on standard output once they are set.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char *text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], length);
    out.resize(out.size() - 1);
    return out;
}

void ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

void wait_for_end_of_input()
{
    char byte;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1) {
    }
}

int serve_pipe(const char *name, const char *file)
{
    std::FILE *source = std::fopen(file, "rb");
    if (source == nullptr)
        return 2;
    std::vector<char> bytes;
    for (int c; (c = std::fgetc(source)) != EOF;)
        bytes.push_back(static_cast<char>(c));
    std::fclose(source);
    HANDLE pipe = CreateNamedPipeW((L"\\\\.\\pipe\\" + wide(name)).c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 3;
    ready();
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
        return 4;
    DWORD put = 0;
    if (!bytes.empty() && !WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
        return 5;
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return 0;
}

int hold(const char *file)
{
    HANDLE held = CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 3;
    ready();
    wait_for_end_of_input();
    CloseHandle(held);
    return 0;
}

int put_events(int count, char **events)
{
    HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return 3;
    std::vector<INPUT_RECORD> records;
    for (int i = 0; i < count; ++i) {
        INPUT_RECORD record{};
        if (std::strcmp(events[i], "wheel") == 0) {
            record.EventType = MOUSE_EVENT;
            record.Event.MouseEvent.dwMousePosition = COORD{10, 5};
            record.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
            record.Event.MouseEvent.dwButtonState = static_cast<DWORD>(120) << 16;
            records.push_back(record);
            continue;
        }
        record.EventType = KEY_EVENT;
        KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        key.bKeyDown = TRUE;
        key.wRepeatCount = 1;
        if (std::strcmp(events[i], "ctrl-z") == 0) {
            key.uChar.UnicodeChar = 0x1a;
            key.wVirtualKeyCode = 'Z';
            key.dwControlKeyState = LEFT_CTRL_PRESSED;
        } else if (std::strcmp(events[i], "enter") == 0) {
            key.uChar.UnicodeChar = L'\r';
            key.wVirtualKeyCode = VK_RETURN;
        } else if (std::strcmp(events[i], "no-character") != 0) {
            key.uChar.UnicodeChar = static_cast<WCHAR>(events[i][0]);
            key.wVirtualKeyCode = static_cast<WORD>(VkKeyScanW(key.uChar.UnicodeChar) & 0xff);
        }
        records.push_back(record);
        key.bKeyDown = FALSE;
        records.push_back(record);
    }
    DWORD written = 0;
    return WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written) &&
                   written == records.size()
               ? 0
               : 4;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "pipe") == 0)
        return serve_pipe(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "events") == 0)
        return put_events(argc - 2, argv + 2);
    std::fputs("usage: windows_helper pipe NAME FILE | hold FILE | events EVENT...\n", stderr);
    return 2;
}
