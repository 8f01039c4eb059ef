// UTF-8 as RFC 3629 has it: where a character ends, what it is, and its
// bytes. The page key, the line editor and the Windows conversions all
// take bytes apart by this one rule.
#include <cstddef>
#include <string>

#include "platform.h"

std::size_t utf8_lead_length(unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 1;
}

// Most continuation bytes are 80 to BF; the second byte after E0, ED, F0
// and F4 is held to the range that keeps the character from being an
// overlong form, a surrogate or beyond U+10FFFF.
bool utf8_follows(unsigned char lead, std::size_t index, unsigned char byte)
{
    unsigned char lowest = 0x80, highest = 0xbf;
    if (index == 1) {
        if (lead == 0xe0)
            lowest = 0xa0;
        else if (lead == 0xed)
            highest = 0x9f;
        else if (lead == 0xf0)
            lowest = 0x90;
        else if (lead == 0xf4)
            highest = 0x8f;
    }
    return byte >= lowest && byte <= highest;
}

std::size_t utf8_length(const char *text, std::size_t size)
{
    unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = utf8_lead_length(lead);
    if (length > size)
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!utf8_follows(lead, i, static_cast<unsigned char>(text[i])))
            return 1;
    }
    return length;
}

char32_t utf8_decode(const char *text, std::size_t length)
{
    static const unsigned char lead_bits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t code = static_cast<unsigned char>(text[0]) & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i)
        code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3f);
    return code;
}

void utf8_append(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

bool is_utf8(const char *text, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        std::size_t length = utf8_length(text + i, size - i);
        if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
        i += length;
    }
    return true;
}
