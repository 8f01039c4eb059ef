// The examples in the guide and the README are the program's real output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support.h"

using namespace test;

namespace {

std::string source_file(const std::string &name)
{
    std::ifstream in(std::string(LUMPJACK_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a terminal shows: each answer echoed, with its line break, right
// behind the prompt that asked for it.
std::string echoed(std::string out, const std::vector<std::pair<std::string, std::string>> &answers)
{
    std::size_t from = 0;
    for (const auto &[prompt, answer] : answers) {
        std::size_t at = out.find(prompt, from);
        if (at == std::string::npos)
            return out + "\n[prompt not found: " + prompt + "]";
        at += prompt.size();
        out.insert(at, answer + "\n");
        from = at + answer.size() + 1;
    }
    return out;
}

struct sessions {
    scratch dir;
    std::string usage, listing, extraction, creation;

    sessions()
    {
        dir.write("sample.wad", read_file(LUMPJACK_SAMPLE));
        usage = run({}).out;
        listing = run({"sample.wad", "-l"}, {dir.path()}).out;
        extraction = echoed(run({"sample.wad", "-e"}, {dir.path(), "mapinfo.txt\nmapinfo\n"}).out,
                            {{"to create: ", "mapinfo.txt"}, {"to extract: ", "mapinfo"}});
        creation = echoed(run({"mapinfo.txt", "-n"}, {dir.path(), "mapinfo.wad\n\nmapinfo\n"}).out,
                          {{"to create: ", "mapinfo.wad"}, {"for this data: ", ""}, {"for this data: ", "mapinfo"}});
    }

    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST(Docs, GuideExamplesAreRealOutput)
{
    sessions s;
    const std::string guide = source_file("lumpjack.txt");
    EXPECT_NE(guide.find(s.usage), std::string::npos) << s.usage;
    EXPECT_NE(guide.find("$ lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(guide.find("$ lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(guide.find("$ lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
}

TEST(Docs, ReadmeExamplesAreRealOutput)
{
    sessions s;
    const std::string readme = source_file("README.md");
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(readme.find("$ ./lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
}

}  // namespace
