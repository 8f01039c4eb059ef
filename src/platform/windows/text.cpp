// Windows: text for files and pipes, as the console's own commands (type,
// find, more) write and read it: in the console's code pages, with "\r\n"
// line ends.
#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>

#include "backend.h"
#include "platform.h"
#include "wide.h"

namespace {

// The console's output code page, or the OEM code page of a program
// started without a console.
UINT output_code_page()
{
    static const UINT page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    return page;
}

// One character in the output code page; false where it has none.
bool append_in_code_page(std::string &out, const std::wstring &wide)
{
    char converted[16];
    BOOL lacking = FALSE;
    int made = WideCharToMultiByte(output_code_page(), WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                   converted, sizeof converted, "?", &lacking);
    // Some code pages take no flags at all.
    if (made <= 0 && GetLastError() == ERROR_INVALID_FLAGS)
        made = WideCharToMultiByte(output_code_page(), 0, wide.data(), static_cast<int>(wide.size()), converted,
                                   sizeof converted, "?", &lacking);
    if (made <= 0 || lacking)
        return false;
    out.append(converted, static_cast<std::size_t>(made));
    return true;
}

}  // namespace

// Each UTF-8 character in the output code page, "?" where the code page
// has none; bytes that are no UTF-8 are kept as they are.
std::string redirected_name(const std::string &name)
{
    if (output_code_page() == CP_UTF8)
        return name;
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = utf8_length(name.data() + i, name.size() - i);
        std::wstring wide;
        if (length == 1 || !to_wide(name.data() + i, length, wide, true))
            out += name[i];
        else if (!append_in_code_page(out, wide))
            out += '?';
        i += length;
    }
    return out;
}

std::string with_text_line_ends(const char *text, std::size_t size)
{
    std::string out;
    out.reserve(size + size / 32);
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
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
