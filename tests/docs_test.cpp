// The examples in the guide and the README are the program's real output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support.h"

using namespace test;

namespace {

// Reads byte for byte, without line-end translation. A file that cannot be opened gives an empty
// string, so the searches made in it fail instead of throwing.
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
    // The search resumes behind each inserted answer, so a prompt asked twice is matched at its
    // second place the second time, and an answer's own text is never taken for a prompt.
    std::size_t from = 0;
    for (const auto &[prompt, answer] : answers) {
        std::size_t at = out.find(prompt, from);
        // The note becomes part of the session text, so the comparison with the document fails and
        // its message names the prompt.
        if (at == std::string::npos)
            return out + "\n[prompt not found: " + prompt + "]";
        at += prompt.size();
        out.insert(at, answer + "\n");
        // The 1 is the line break inserted with the answer; an empty answer moves on by just that.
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
        // Replaces the 8 letters and leaves the blank behind them; only the first call on a line
        // is changed.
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

    // The order of the runs matters: the extraction leaves mapinfo.txt in the folder, and the
    // creation then takes it as its input.
    sessions()
    {
        dir.write("sample.wad", read_file(LUMPJACK_SAMPLE));
        usage = run({}).out;
        listing = run({"sample.wad", "-l"}, {dir.path()}).out;
        extraction = echoed(run({"sample.wad", "-e"}, {dir.path(), "mapinfo.txt\nmapinfo\n"}).out,
                            {{"to create: ", "mapinfo.txt"}, {"to extract: ", "mapinfo"}});
        // The empty second answer makes the program ask for the lump's name again, hence the same
        // prompt twice in the list.
        creation = echoed(run({"mapinfo.txt", "-n"}, {dir.path(), "mapinfo.wad\n\nmapinfo\n"}).out,
                          {{"to create: ", "mapinfo.wad"}, {"for this data: ", ""}, {"for this data: ", "mapinfo"}});
        // head -c 29200 sample.wad > cut.wad
        dir.write("cut.wad", read_file(LUMPJACK_SAMPLE).substr(0, 29200));
        // The command shown discards standard output, so only the warnings from standard error
        // follow it. as_typed later puts the document's command name in place of LUMPJACK.
        damaged = "$ head -c 29200 sample.wad > cut.wad\n$ LUMPJACK cut.wad -l > /dev/null\n" +
                  run({"cut.wad", "-l"}, {dir.path()}).err;
        // printf PWAD > magic.wad
        dir.write("magic.wad", "PWAD");
        // Four bytes are less than the 12 of a header, which is what brings the warning.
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
    // The line break added behind the output must be in the guide too, so text running on right
    // after the example fails the check.
    EXPECT_NE(guide.find("$ lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(guide.find("$ lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(guide.find("$ lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
    EXPECT_NE(guide.find(as_typed(s.damaged, "    ", "lumpjack")), std::string::npos) << s.damaged;
    // Only the first line gets the indent here, unlike in as_typed.
    EXPECT_NE(guide.find("    " + s.cut_header), std::string::npos) << s.cut_header;
}

TEST(Docs, ReadmeExamplesAreRealOutput)
{
    sessions s;
    const std::string readme = source_file("README.md");
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(readme.find("$ ./lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(readme.find("$ ./lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
}

// The shell code blocks of the README's section `heading`, in order.
std::vector<std::string> code_blocks(const std::string &readme, const std::string &heading)
{
    std::vector<std::string> blocks;
    std::size_t at = readme.find("\n## " + heading + "\n");
    // Without a further section this is npos, and the last section then reaches to the end of the
    // text.
    const std::size_t end = readme.find("\n## ", at + 1);
    // Stops at the first block that begins beyond the section. A missing heading leaves the result
    // empty.
    while (at != std::string::npos && (at = readme.find("```sh\n", at)) < end) {
        at += 6;
        std::size_t close = readme.find("```\n", at);
        blocks.push_back(readme.substr(at, close - at));
        at = close;
    }
    return blocks;
}

// Bytes `size` at `offset` of `bytes`.
std::string slice(const std::string &bytes, std::size_t offset, std::size_t size)
{
    return bytes.substr(offset, size);
}

// The README's recipes, run as printed with the sample WAD as doom2.wad
// (and its MAP01 for MAP07): the table holds every entry, the loop makes
// one file per lump, the repeated name's lump comes out whole.
TEST(Docs, ReadmeRecipesDoWhatTheySay)
{
    POSIX_ONLY("the recipes are shell commands");
    const std::vector<std::string> recipes = code_blocks(source_file("README.md"), "Recipes");
    // Ends the test here on any other number, since the recipes are picked by index below.
    ASSERT_EQ(recipes.size(), 3u);
    const std::string wad = sessions::read_file(LUMPJACK_SAMPLE);
    scratch dir;
    dir.write("doom2.wad", wad);
    ASSERT_EQ(mkdir(dir.at("bin").c_str(), 0755), 0);
    // The recipes call the program as lumpjack, so a link of that name is put in a folder that
    // leads the PATH.
    ASSERT_EQ(symlink(program().c_str(), dir.at("bin/lumpjack").c_str()), 0);
    auto run_recipe = [&](std::string recipe) {
        // Ends because the replacement does not contain the text searched for. The lower-case
        // things07.lmp in the last recipe's output keeps its name.
        for (std::size_t at; (at = recipe.find("MAP07")) != std::string::npos;)
            recipe.replace(at, 5, "MAP01");
        run_options options{dir.path()};
        options.env = {"PATH=" + dir.at("bin") + ":" + std::getenv("PATH")};
        // The last "sh" is the $0 of the recipe's shell; arguments placed behind it become
        // positional parameters and are not run as a command.
        options.wrapper = {"sh", "-c", recipe, "sh"};
        return run({}, options);
    };

    result r = run_recipe(recipes[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string listing = run({"doom2.wad", "-l"}, {dir.path()}).out;
    std::string table;
    // Stepping one byte on keeps the search from finding the same entry again.
    for (std::size_t at = 0; (at = listing.find("\tEntry: ", at)) != std::string::npos; ++at) {
        char name[16] = "";
        long long size = 0, offset = 0;
        // The width of 15 leaves room for the zero byte in name. The name must have at least one
        // character, or fewer than 3 fields are read and the test ends.
        ASSERT_EQ(std::sscanf(listing.c_str() + at, "\tEntry: %15[^\t]\t - Size: %lld\t - Offset: %lld", name, &size,
                              &offset),
                  3);
        table += std::string(name) + "\t" + std::to_string(size) + "\t" + std::to_string(offset) + "\n";
    }
    // A fixed count, so that an empty listing and an empty recipe output cannot pass as equal.
    EXPECT_EQ(occurrences(table, "\n"), 30);
    EXPECT_EQ(r.out, table);

    r = run_recipe(recipes[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The lumps lie back to back behind the 12-byte header: 12 + 69 = 81 is where DEHACKED begins,
    // and 81 + 64 = 145 is where the lump of the last recipe begins.
    EXPECT_EQ(dir.read("MAPINFO.lmp"), slice(wad, 12, 69));
    EXPECT_EQ(dir.read("DEHACKED.lmp"), slice(wad, 81, 64));
    EXPECT_EQ(dir.read("CREDITS.lmp"), slice(wad, 29065, 42));

    r = run_recipe(recipes[2]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Comparing with the bytes at 145 tells which of the lumps sharing the name was taken, not
    // just that one was.
    EXPECT_EQ(dir.read("things07.lmp"), slice(wad, 145, 120));
}

}  // namespace
