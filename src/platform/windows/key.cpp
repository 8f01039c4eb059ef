// Windows: the page key, read as a key event from the console itself, so
// that it is neither echoed nor waits for Enter, whatever standard input is.
#include <windows.h>

#include <string>

#include "platform.h"

namespace {

HANDLE key_console = INVALID_HANDLE_VALUE;
bool key_console_tried;

// Keys that are only held with another: they answer nothing themselves.
bool is_modifier(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The first byte of the character's UTF-8 form. A high surrogate alone
// gives it for a character from U+10000 on: the low one changes only the
// later bytes.
unsigned char first_utf8_byte(wchar_t unit)
{
    char32_t code = unit;
    if (IS_HIGH_SURROGATE(unit))
        code = 0x10000 + ((code - 0xd800) << 10);
    std::string bytes;
    utf8_append(bytes, code);
    return static_cast<unsigned char>(bytes[0]);
}

}  // namespace

unsigned char read_key()
{
    if (!key_console_tried) {
        key_console_tried = true;
        key_console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    }
    // No console: nobody can answer, so the listing goes on.
    DWORD mode;
    if (key_console == INVALID_HANDLE_VALUE || !GetConsoleMode(key_console, &mode))
        return ' ';

    // Keys typed before the prompt are waiting here and answer it. Key-up
    // events, Shift and the like, the mouse and the window are passed over.
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputW(key_console, &record, 1, &count))
            return ' ';
        if (count != 1 || record.EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        if (!key.bKeyDown || is_modifier(key.wVirtualKeyCode))
            continue;
        // By its key code: a console may give Escape no character.
        if (key.wVirtualKeyCode == VK_ESCAPE)
            return 0x1b;
        wchar_t unit = key.uChar.UnicodeChar;
        if (unit == 0) {
            if (key.wVirtualKeyCode == 0)
                continue;  // neither a key nor a character
            return 0;      // cursor, function and the other extended keys
        }
        // Alt with a key is an extended key too (a terminal sends it as
        // Escape and the key); AltGr, which types characters, is Alt with Ctrl.
        DWORD state = key.dwControlKeyState;
        if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
            (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0)
            return 0;
        // The second half of a surrogate pair comes as a key of its own,
        // but belongs to the character its first half has answered with.
        if (IS_LOW_SURROGATE(unit))
            continue;
        return first_utf8_byte(unit);
    }
}
