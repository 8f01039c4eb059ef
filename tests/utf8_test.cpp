// The one rule for UTF-8 that the page key, the line editor and the Windows
// conversions share, called in this process: where a character ends, at
// the edges of each range of lead bytes and of the bytes that may follow.
#include <string>

#include <gtest/gtest.h>

#include "platform.h"

namespace {

// A length of 1 has two meanings here: a one-byte character, or a byte that begins no complete,
// valid character and so stands alone. A caller therefore moves on by at least one byte whatever
// the text holds, but cannot tell from the 1 alone that the text is valid.
TEST(Utf8Rule, WhereACharacterEnds)
{
    // Some rows carry bytes beyond the character, as DF BF BF with length 2, to show that the
    // count stops where the lead byte says. The zero byte needs the counting constructor, since a
    // string made from a literal would end before it. The "q" ends a hex escape because it is no
    // hex digit.
    const struct {
        const char *what;
        std::string bytes;
        std::size_t length;  // of the character that begins them
    } cases[] = {
        {"ASCII", "a\xc3\xa9", 1},
        {"the zero byte", std::string(1, '\0'), 1},
        {"DEL", "\x7f", 1},
        {"a continuation byte alone, the lowest", "\x80\x80", 1},
        {"a continuation byte alone, the highest", "\xbf\x80", 1},
        {"C0, an overlong lead", "\xc0\x80", 1},
        {"C1, an overlong lead", "\xc1\xbf", 1},
        {"C2, the lowest two-byte lead", "\xc2\x80", 2},
        {"a lead and 7F, just below the continuation bytes", "\xc2\x7f", 1},
        {"a lead and C0, just above them", "\xdf\xc0", 1},
        {"DF, the highest two-byte lead", "\xdf\xbf\xbf", 2},
        {"E0 with A0, its lowest second byte", "\xe0\xa0\x80", 3},
        {"E0 with 9F, an overlong form", "\xe0\x9f\xbf", 1},
        {"E1 with 80", "\xe1\x80\x80", 3},
        {"ED with 9F, its highest second byte", "\xed\x9f\xbf", 3},
        {"ED with A0, a surrogate", "\xed\xa0\x80", 1},
        {"EF, the highest three-byte lead", "\xef\xbf\xbf\xbf", 3},
        {"F0 with 90, its lowest second byte", "\xf0\x90\x80\x80", 4},
        {"F0 with 8F, an overlong form", "\xf0\x8f\xbf\xbf", 1},
        {"F3 with 80", "\xf3\x80\x80\x80", 4},
        {"F4 with 8F, its highest second byte", "\xf4\x8f\xbf\xbf\xbf", 4},
        {"F4 with 90, beyond U+10FFFF", "\xf4\x90\x80\x80", 1},
        {"F5, no lead byte", "\xf5\x80\x80\x80", 1},
        {"F7, no lead byte", "\xf7\xbf\xbf\xbf", 1},
        {"FF", "\xff\x80", 1},
        {"a two-byte lead and no continuation byte", "\xc3q", 1},
        {"a three-byte lead and one continuation byte", "\xe2\x82q", 1},
        {"a four-byte lead and two continuation bytes", "\xf0\x9f\x98q", 1},
        {"a continuation byte where the last one belongs", "\xe2\x82\xc3\xa9", 1},
        {"the text ends inside the character", "\xe2\x82", 1},
        {"a lead byte at the very end", "\xc3", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8_length(c.bytes.data(), c.bytes.size()), c.length) << c.what;
}

// Decoding and appending must be exact inverses for whole characters.
TEST(Utf8Rule, CharactersAndTheirBytesGoBothWays)
{
    // The codes sit on both sides of each change of length (7F and 80, 7FF and 800, FFFF and
    // 10000) and of the surrogate gap (D7FF and E000). For example DF BF gives 1F shifted left by
    // 6, plus 3F, which is 7FF.
    const struct {
        std::string bytes;
        char32_t code;
    } cases[] = {
        {"A", 0x41},            {"\x7f", 0x7f},
        {"\xc2\x80", 0x80},     {"\xdf\xbf", 0x7ff},      {"\xe0\xa0\x80", 0x800},       {"\xed\x9f\xbf", 0xd7ff},
        {"\xee\x80\x80", 0xe000}, {"\xef\xbf\xbf", 0xffff}, {"\xf0\x90\x80\x80", 0x10000}, {"\xf4\x8f\xbf\xbf", 0x10ffff},
        {"\xf1\x80\x80\x80", 0x40000}, {"\xf3\xbf\xbf\xbf", 0xfffff},
    };
    for (const auto &c : cases) {
        // Decoding is checked only for bytes that form exactly one character, so a wrong length
        // ends the test here.
        ASSERT_EQ(utf8_length(c.bytes.data(), c.bytes.size()), c.bytes.size());
        EXPECT_EQ(utf8_decode(c.bytes.data(), c.bytes.size()), c.code) << std::hex << c.code;
        // The "a" already there shows that appending keeps the earlier text.
        std::string again = "a";
        utf8_append(again, c.code);
        EXPECT_EQ(again, "a" + c.bytes) << std::hex << c.code;
    }
    // In the loop the string is never empty, so appending to an empty one is checked here.
    std::string ascii;
    utf8_append(ascii, 0x7f);
    EXPECT_EQ(ascii, "\x7f");
}

// One stray high byte makes the whole text false, while text without high bytes, even empty, is
// true.
TEST(Utf8Rule, TextIsUtf8WhenEveryHighByteBelongsToACharacter)
{
    const struct {
        std::string text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain.lmp", true},
        {"\xc3\xa9t\xc3\xa9.lmp", true},
        {"\xf0\x9f\x98\x80", true},
        {"\x82t\x82.lmp", false},           // code page 437
        {"a\x80", false},                   // the lowest continuation byte alone
        {"\x7f", true},
        {"caf\xc3", false},                 // cut inside a character
        {"\xed\xa0\x80", false},            // a surrogate
        {"\xc0\xaf", false},                // an overlong "/"
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_utf8(c.text.data(), c.text.size()), c.utf8) << c.text;
}

}  // namespace
