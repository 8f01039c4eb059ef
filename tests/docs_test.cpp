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

// A session as a document shows it: each line indented by `indent`, the
// program called as `command`.
std::string as_typed(const std::string &session, const std::string &indent, const std::string &command)
{
    std::string text;
    std::size_t from = 0;
    while (from < session.size()) {
        std::size_t end = session.find('\n', from);
        std::string line = session.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
        std::size_t call = line.find("LUMPJACK ");
        if (call != std::string::npos)
            line.replace(call, 8, command);
        text += indent + line;
        from = end == std::string::npos ? session.size() : end + 1;
    }
    return text;
}

struct sessions {
    scratch dir;
    std::string usage, listing, extraction, creation, damaged, cut_header;

    sessions()
    {
        dir.write("sample.wad", read_file(LUMPJACK_SAMPLE));
        usage = run({}).out;
        listing = run({"sample.wad", "-l"}, {dir.path()}).out;
        extraction = echoed(run({"sample.wad", "-e"}, {dir.path(), "mapinfo.txt\nmapinfo\n"}).out,
                            {{"to create: ", "mapinfo.txt"}, {"to extract: ", "mapinfo"}});
        creation = echoed(run({"mapinfo.txt", "-n"}, {dir.path(), "mapinfo.wad\n\nmapinfo\n"}).out,
                          {{"to create: ", "mapinfo.wad"}, {"for this data: ", ""}, {"for this data: ", "mapinfo"}});
        // head -c 29200 sample.wad > cut.wad
        dir.write("cut.wad", read_file(LUMPJACK_SAMPLE).substr(0, 29200));
        damaged = "$ head -c 29200 sample.wad > cut.wad\n$ LUMPJACK cut.wad -l > /dev/null\n" +
                  run({"cut.wad", "-l"}, {dir.path()}).err;
        // printf PWAD > magic.wad
        dir.write("magic.wad", "PWAD");
        cut_header = run({"magic.wad", "-l"}, {dir.path()}).err;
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
    EXPECT_NE(guide.find(as_typed(s.damaged, "    ", "lumpjack")), std::string::npos) << s.damaged;
    EXPECT_NE(guide.find("    " + s.cut_header), std::string::npos) << s.cut_header;
}

TEST(Docs, ReadmeExamplesAreRealOutput)
{
    sessions s;
    const std::string readme = source_file("README.md");
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(readme.find("$ ./lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
    EXPECT_NE(readme.find(as_typed(s.damaged, "", "./lumpjack")), std::string::npos) << s.damaged;
}

}  // namespace
