// Windows: the program's text is UTF-8, the system's is UTF-16. The
// conversions between them, for names and for the console.
#ifndef LUMPJACK_PLATFORM_WINDOWS_WIDE_H
#define LUMPJACK_PLATFORM_WINDOWS_WIDE_H

#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>

// The UTF-16 form of `size` bytes of UTF-8. Strict: false for bytes that are
// not UTF-8, since such a name can only lead to the wrong file. Otherwise
// they become U+FFFD, as text to show.
inline bool to_wide(const char *text, std::size_t size, std::wstring &wide, bool strict)
{
    wide.clear();
    if (size == 0)
        return true;
    if (size > INT_MAX)
        return false;
    DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    int length = MultiByteToWideChar(CP_UTF8, flags, text, static_cast<int>(size), nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, flags, text, static_cast<int>(size), &wide[0], length) == length;
}

// The UTF-8 form of `size` UTF-16 units; a lone surrogate becomes U+FFFD.
inline std::string to_utf8(const wchar_t *text, std::size_t size)
{
    std::string utf8;
    if (size == 0 || size > INT_MAX / 3)
        return utf8;
    int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return utf8;
    utf8.resize(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), &utf8[0], length, nullptr, nullptr) != length)
        utf8.clear();
    return utf8;
}

#endif
