// Which lump names Tab offers at -e's question, called in this process on
// WADs of its own: the names a typed text can find, in the letter case it
// gives them, each once in the directory's order, however many there are
// and whatever was typed at the Tab before.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/scratch.h"
#include "harness/wad_bytes.h"
#include "lumpjack.h"
#include "lumps.h"

namespace {

using test::lump;
using test::scratch;

// Opens `bytes` as the input, as -e does. Each input stays open for the
// rest of the tests, so that none takes the place of another.
void open_input(const scratch &dir, const std::string &bytes)
{
    static int count = 0;
    const std::string name = "W" + std::to_string(++count) + ".WAD";
    dir.write(name, bytes);
    static std::vector<std::string> paths;
    paths.push_back(dir.at(name));
    typed_filename = paths.back().c_str();
    std::strcpy(filename, paths.back().c_str());
    pwad_check();
}

std::vector<std::string> offered(const std::string &typed, bool *all = nullptr)
{
    std::vector<std::string> choices;
    bool every = each_lump_choice(typed, [&](const std::string &choice) { choices.push_back(choice); });
    if (all != nullptr)
        *all = every;
    return choices;
}

// Names of `count` lumps, "N" and seven digits, each once.
std::vector<lump> numbered_names(int count, int first = 0)
{
    std::vector<lump> lumps;
    for (int n = first; n < first + count; ++n) {
        std::string digits = std::to_string(n);
        lumps.push_back({"N" + std::string(7 - digits.size(), '0') + digits, ""});
    }
    return lumps;
}

TEST(Lumps, TabOffersTheNamesATypedTextFinds)
{
    scratch dir;
    open_input(dir, test::wad("PWAD", {{"MAPINFO", ""},
                                       {"MAP01", ""},
                                       {"EXACTLY8", ""},
                                       {"DXACTLY8", ""},  // differs in the lowest bit of its first byte
                                       {"low", ""},
                                       {"\x01" "CTRL", ""},
                                       {"DEL\x7f", ""},
                                       {"DEL\x7f" "X", ""},
                                       {"TILDE~", ""},
                                       {"MAP01", ""},
                                       {std::string("\0NAME", 5), ""},  // an empty name
                                       {"BADa", ""}}));
    const struct {
        std::string typed;
        std::vector<std::string> choices;
    } cases[] = {
        {"map", {"mapinfo", "map01"}},
        {"MaP", {"MaPINFO", "MaP01"}},
        {"exactly8", {"exactly8"}},
        {"exactly8x", {}},
        {"del", {}},
        {"til", {"tilde~"}},
        {"bad", {}},
        {"low", {}},
        {"", {"mapinfo", "map01", "exactly8", "dxactly8", "tilde~"}},
        {"z", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(offered(c.typed), c.choices) << "typed \"" << c.typed << "\"";
}

// More names than Tab holds at once are found in more readings, and still
// each once, in the directory's order; what is found for one text is not
// taken for another's.
TEST(Lumps, EachNameOnceHoweverManyAndForEachTextItsOwn)
{
    scratch dir;
    std::vector<lump> lumps = numbered_names(40000);
    const std::vector<lump> again = numbered_names(40000);
    lumps.insert(lumps.end(), again.begin(), again.end());
    lumps.push_back({"X1", ""});
    lumps.push_back({"X2", ""});
    open_input(dir, test::wad("PWAD", lumps));
    std::vector<std::string> every;
    for (int n = 0; n < 40000; ++n) {
        std::string digits = std::to_string(n);
        every.push_back("n" + std::string(7 - digits.size(), '0') + digits);
    }
    // In turn: a few, many, a few, then all of them once more, and a text
    // of which only what the many share was asked before.
    const struct {
        std::string typed;
        std::vector<std::string> choices;
    } turns[] = {
        {"x", {"x1", "x2"}},
        {"n", every},
        {"x", {"x1", "x2"}},
        {"", {}},
        {"n", every},
    };
    for (const auto &turn : turns) {
        bool all = false;
        std::vector<std::string> got = offered(turn.typed, &all);
        EXPECT_TRUE(all) << turn.typed;
        if (turn.typed.empty()) {
            EXPECT_EQ(got.size(), 40002u);
            EXPECT_EQ(got.back(), "x2");
        } else {
            EXPECT_TRUE(got == turn.choices) << "typed \"" << turn.typed << "\": " << got.size() << " choices";
        }
    }
}

// Past the first LUMP_CHOICES_LOOKED_AT matching entries, where they hold
// more names than Tab holds at once, the names are those of the entries
// looked at, and it is said that some were left out.
TEST(Lumps, PastTheEntriesLookedAtItIsSaidThatSomeWereLeftOut)
{
    scratch dir;
    open_input(dir, test::wad("PWAD", numbered_names(static_cast<int>(LUMP_CHOICES_LOOKED_AT) + 3)));
    bool all = true;
    std::vector<std::string> got = offered("n", &all);
    EXPECT_FALSE(all);
    ASSERT_EQ(got.size(), LUMP_CHOICES_LOOKED_AT);
    EXPECT_EQ(got.front(), "n0000000");
    EXPECT_EQ(got.back(), "n1048575");
    // Another text's names, each there, are all of them.
    got = offered("n104857", &all);
    EXPECT_TRUE(all);
    EXPECT_EQ(got.size(), 9u);  // n1048570 to n1048578
}

}  // namespace
