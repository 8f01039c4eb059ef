// What the documents say is what the program does: their sessions are its
// real output, every command, recipe and example in README.md, the guide
// and the man page runs as printed (on WAD files with the lump names that
// users' files have, made from bytes here) and does what the text beside
// it says, and the guide's list of messages is the program's own. The
// Windows documents' commands run in Ships.windows_zip, under Wine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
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

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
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
    for (std::string line : lines_of(session)) {
        std::size_t call = line.find("LUMPJACK ");
        if (call != std::string::npos)
            line.replace(call, 8, command);
        text += indent + line + "\n";
    }
    return text;
}

// ---- The WAD files of users, from bytes

// A map as Doom's format has it: its marker and its ten lumps.
std::vector<lump> map_lumps(const std::string &name, unsigned seed)
{
    std::vector<lump> lumps{{name, ""}};
    const char *const parts[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                 "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"};
    for (unsigned n = 0; n < 10; ++n)
        lumps.push_back({parts[n], pattern(40 + 10 * n, seed * 16 + n + 1)});
    return lumps;
}

std::vector<lump> joined(std::vector<std::vector<lump>> parts)
{
    std::vector<lump> all;
    for (auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Doom II's IWAD in small: the palette, the colour maps, the end screen,
// three maps, textures, music and sound, and flats between their markers.
// No MAPINFO, DEHACKED or CREDITS, which the sample has and it has not.
std::vector<lump> doom2_lumps()
{
    return joined({{{"PLAYPAL", pattern(768, 1)}, {"COLORMAP", pattern(8704, 2)}, {"ENDOOM", pattern(4000, 3)},
                    {"DEMO1", pattern(300, 4)}},
                   map_lumps("MAP01", 1), map_lumps("MAP02", 2), map_lumps("MAP07", 7),
                   {{"TEXTURE1", pattern(200, 5)}, {"PNAMES", pattern(36, 6)}, {"CREDIT", pattern(500, 7)},
                    {"D_RUNNIN", pattern(900, 8)}, {"DSPISTOL", pattern(700, 9)}, {"F_START", ""},
                    {"FLOOR0_1", pattern(4096, 10)}, {"F_END", ""}}});
}

// Doom's IWAD in small: maps named by episode, and a music lump whose name
// holds a map's.
std::vector<lump> doom_lumps()
{
    return joined({{{"PLAYPAL", pattern(768, 11)}, {"COLORMAP", pattern(8704, 12)}, {"ENDOOM", pattern(4000, 13)}},
                   map_lumps("E1M1", 21), map_lumps("E1M2", 22), map_lumps("E2M1", 31),
                   {{"D_E1M1", pattern(900, 14)}, {"TEXTURE1", pattern(200, 15)}, {"PNAMES", pattern(36, 16)},
                    {"HELP1", pattern(640, 17)}}});
}

const std::string DEHACKED = "Patch File for DeHackEd v3.0\n\n# A modder's patch\nDoom version = 21\n";
const std::string MAPINFO = "map MAP01 \"Entryway\"\n{\n    next = \"MAP02\"\n}\n";

// A mod's PWAD: its text lumps and one map.
std::vector<lump> mymod_lumps()
{
    return joined({{{"MAPINFO", MAPINFO}, {"DEHACKED", DEHACKED}}, map_lumps("MAP01", 41)});
}

const std::string MYMAP = pattern(1000, 51);

std::string sample_wad()
{
    return read_file(LUMPJACK_SAMPLE);
}

// The bytes of the first lump named `name` in `lumps`, and of the first
// behind the lump named `after`.
std::string lump_bytes(const std::vector<lump> &lumps, const std::string &name, const std::string &after = "")
{
    bool past = after.empty();
    for (const lump &l : lumps) {
        if (l.name == after)
            past = true;
        else if (past && l.name == name)
            return l.data;
    }
    return "[no " + name + "]";
}

// A folder with those WAD files, a raw file and the sample, and the
// program on the PATH as `lumpjack`, where a document's commands run as
// printed.
struct workspace {
    scratch dir;

    workspace()
    {
        dir.write("doom2.wad", wad("IWAD", doom2_lumps()));
        dir.write("doom.wad", wad("IWAD", doom_lumps()));
        dir.write("mymod.wad", wad("PWAD", mymod_lumps()));
        dir.write("mymap.lmp", MYMAP);
        dir.write("sample.wad", sample_wad());
        if (mkdir(dir.at("bin").c_str(), 0755) != 0 || symlink(program().c_str(), dir.at("bin/lumpjack").c_str()) != 0)
            ADD_FAILURE() << "no bin/lumpjack in " << dir.path();
    }
    std::string path_setting() const { return "PATH=" + dir.at("bin") + ":" + std::getenv("PATH"); }
    // `script` run by sh in the folder, with `input` on standard input.
    result shell(const std::string &script, const std::string &input = "") const
    {
        run_options options{dir.path(), input};
        options.env = {path_setting()};
        options.wrapper = {"sh", "-c", script, "sh"};
        return run({}, options);
    }
    // The program's own listing of `file`, run directly.
    std::string listing(const std::string &file) const { return run({file, "-l"}, {dir.path()}).out; }
};

// The entry lines of a listing whose names `keep` takes, each with its
// line end, as grep prints them.
std::string entry_lines(const std::string &listing, const std::function<bool(const std::string &)> &keep)
{
    std::string kept;
    for (const std::string &line : lines_of(listing)) {
        if (line.compare(0, 8, "\tEntry: ") != 0)
            continue;
        std::string name = line.substr(8, line.find('\t', 8) - 8);
        if (keep(name))
            kept += line + "\n";
    }
    return kept;
}

int entry_count(const std::string &text)
{
    return occurrences(text, "\tEntry: ");
}

// ---- The commands of the documents

// A document's block of commands, one command to a line, run as printed;
// `check` runs it and says what was wrong.
struct command_check {
    const char *found_by;  // a text that only this block holds
    std::function<void(const std::string &block)> check;
};

// Runs each block with the one check whose text it holds: every block
// must have one, and every check a block, so that a command added to a
// document, or taken out, is seen.
void check_blocks(const std::string &document, const std::vector<std::string> &blocks,
                  const std::vector<command_check> &checks)
{
    std::vector<int> used(checks.size(), 0);
    for (const std::string &block : blocks) {
        std::vector<std::size_t> matching;
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (block.find(checks[i].found_by) != std::string::npos)
                matching.push_back(i);
        }
        if (matching.size() != 1) {
            ADD_FAILURE() << document << ": " << matching.size() << " checks for the commands\n" << block;
            continue;
        }
        ++used[matching[0]];
        SCOPED_TRACE(document + ": " + block);
        checks[matching[0]].check(block);
    }
    for (std::size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(used[i], 1) << document << " has " << used[i] << " blocks holding: " << checks[i].found_by;
}

// The fenced blocks of a Markdown text, by their language ("" for none).
std::vector<std::pair<std::string, std::string>> fenced_blocks(const std::string &markdown)
{
    std::vector<std::pair<std::string, std::string>> blocks;
    std::string language, text;
    bool inside = false;
    for (const std::string &line : lines_of(markdown)) {
        if (line.compare(0, 3, "```") == 0) {
            if (inside)
                blocks.emplace_back(language, text);
            else
                language = line.substr(3), text.clear();
            inside = !inside;
        } else if (inside) {
            text += line + "\n";
        }
    }
    return blocks;
}

std::vector<std::string> shell_blocks(const std::string &markdown)
{
    std::vector<std::string> blocks;
    for (const auto &[language, text] : fenced_blocks(markdown)) {
        if (language == "sh")
            blocks.push_back(text);
    }
    return blocks;
}

// Blocks of commands in a text: lines indented by spaces that `command`
// matches (its first group the indentation), each block with the lines of
// that indentation that follow.
std::vector<std::string> indented_blocks(const std::string &text, const std::regex &command)
{
    std::vector<std::string> blocks;
    std::string block, indent;
    for (const std::string &line : lines_of(text)) {
        std::smatch m;
        if (!block.empty() && line.compare(0, indent.size(), indent) == 0 && line.size() > indent.size() &&
            line[indent.size()] != ' ') {
            block += line.substr(indent.size()) + "\n";
            continue;
        }
        if (!block.empty())
            blocks.push_back(block);
        block.clear();
        if (std::regex_match(line, m, command)) {
            indent = m[1];
            block = line.substr(indent.size()) + "\n";
        }
    }
    if (!block.empty())
        blocks.push_back(block);
    return blocks;
}

// The guide's commands: blocks whose first word is one of the commands
// below. Sessions ("$ " in front) are left out: their output is compared
// in GuideSessionsAreRealOutput.
std::vector<std::string> guide_blocks(const std::string &guide)
{
    static const std::regex COMMAND("( +)(lumpjack [^:]|printf |cat |grep |dd ).*");
    return indented_blocks(guide, COMMAND);
}

// The text of roff source as the page shows it, for the few escapes the
// examples use.
std::string unescaped_roff(std::string text)
{
    text = replaced(text, "\\-", "-");
    text = replaced(text, "\\(aq", "'");
    text = replaced(text, "\\(dq", "\"");
    return replaced(text, "\\e", "\\");
}

// The .EX blocks of the man page's EXAMPLES, as the page shows them, for
// a page installed with its documents in `docdir`.
std::vector<std::string> man_examples(const std::string &docdir)
{
    std::string page = source_file("lumpjack.1.in");
    page = replaced(page, "@CMAKE_INSTALL_FULL_DOCDIR@", docdir);
    page = replaced(page, "@PROJECT_VERSION@", LUMPJACK_VERSION);
    std::vector<std::string> blocks;
    bool examples = false, inside = false;
    std::string block;
    for (const std::string &line : lines_of(page)) {
        if (line.compare(0, 4, ".SH ") == 0)
            examples = line == ".SH EXAMPLES";
        else if (examples && line == ".EX")
            inside = true, block.clear();
        else if (examples && line == ".EE")
            inside = false, blocks.push_back(unescaped_roff(block));
        else if (inside)
            block += line + "\n";
    }
    return blocks;
}

// ---- The sessions, the program's real output

struct sessions {
    scratch dir;
    std::string usage, listing, extraction, creation, damaged, cut_header;

    sessions()
    {
        dir.write("sample.wad", sample_wad());
        usage = run({}).out;
        listing = run({"sample.wad", "-l"}, {dir.path()}).out;
        extraction = echoed(run({"sample.wad", "-e"}, {dir.path(), "mapinfo.txt\nmapinfo\n"}).out,
                            {{"to create: ", "mapinfo.txt"}, {"to extract: ", "mapinfo"}});
        creation = echoed(run({"mapinfo.txt", "-n"}, {dir.path(), "mapinfo.wad\n\nmapinfo\n"}).out,
                          {{"to create: ", "mapinfo.wad"}, {"for this data: ", ""}, {"for this data: ", "mapinfo"}});
        // head -c 29200 sample.wad > cut.wad
        dir.write("cut.wad", sample_wad().substr(0, 29200));
        damaged = "$ head -c 29200 sample.wad > cut.wad\n$ LUMPJACK cut.wad -l > /dev/null\n" +
                  run({"cut.wad", "-l"}, {dir.path()}).err;
        // printf PWAD > magic.wad
        dir.write("magic.wad", "PWAD");
        cut_header = run({"magic.wad", "-l"}, {dir.path()}).err;
    }
};

// The session lines ("$ " in front) of `text`, each indented by `indent`.
std::set<std::string> session_commands(const std::string &text, const std::string &indent)
{
    std::set<std::string> commands;
    for (const std::string &line : lines_of(text)) {
        if (line.compare(0, indent.size() + 2, indent + "$ ") == 0)
            commands.insert(line.substr(indent.size() + 2));
    }
    return commands;
}

TEST(Docs, GuideSessionsAreRealOutput)
{
    sessions s;
    const std::string guide = source_file("lumpjack.txt");
    EXPECT_NE(guide.find(s.usage), std::string::npos) << s.usage;
    EXPECT_NE(guide.find("$ lumpjack sample.wad -l\n" + s.listing + "\n"), std::string::npos) << s.listing;
    EXPECT_NE(guide.find("$ lumpjack sample.wad -e\n" + s.extraction + "\n"), std::string::npos) << s.extraction;
    EXPECT_NE(guide.find("$ lumpjack mapinfo.txt -n\n" + s.creation + "\n"), std::string::npos) << s.creation;
    EXPECT_NE(guide.find(as_typed(s.damaged, "    ", "lumpjack")), std::string::npos) << s.damaged;
    EXPECT_NE(guide.find("    " + s.cut_header), std::string::npos) << s.cut_header;
    // Those are all the guide's sessions.
    EXPECT_EQ(session_commands(guide, "    "),
              (std::set<std::string>{"lumpjack sample.wad -l", "lumpjack sample.wad -e", "lumpjack mapinfo.txt -n",
                                     "head -c 29200 sample.wad > cut.wad", "lumpjack cut.wad -l > /dev/null"}));
}

TEST(Docs, ReadmeSessionsAreRealOutput)
{
    sessions s;
    const std::string readme = source_file("README.md");
    const std::vector<std::string> expected = {"$ ./lumpjack sample.wad -l\n" + s.listing + "\n",
                                               "$ ./lumpjack sample.wad -e\n" + s.extraction + "\n",
                                               "$ ./lumpjack mapinfo.txt -n\n" + s.creation + "\n"};
    std::vector<std::string> shown;
    for (const auto &[language, text] : fenced_blocks(readme)) {
        if (language.empty())
            shown.push_back(text);
    }
    EXPECT_EQ(shown, expected);
}

TEST(Docs, ManPageSessionIsRealOutput)
{
    sessions s;
    std::vector<std::string> shown;
    for (const std::string &block : man_examples("/usr/share/doc/lumpjack")) {
        if (block.compare(0, 2, "$ ") == 0)
            shown.push_back(block);
    }
    const std::string creation = echoed(run({"mapinfo.txt", "-n"}, {s.dir.path(), "mapinfo.wad\nmapinfo\n"}).out,
                                        {{"to create: ", "mapinfo.wad"}, {"for this data: ", "mapinfo"}});
    EXPECT_EQ(shown, std::vector<std::string>{"$ lumpjack mapinfo.txt -n\n" + creation + "\n"});
}

// ---- Running the commands

#define SHELL_ONLY() POSIX_ONLY("the documents' commands are POSIX shell commands")

// The lines of a block, each a command of its own.
std::vector<std::string> commands_of(const std::string &block)
{
    std::vector<std::string> commands;
    for (const std::string &line : lines_of(block)) {
        if (!line.empty())
            commands.push_back(line);
    }
    return commands;
}

// Runs `command` with its answers typed at a terminal, as the README has a
// user do; what the terminal showed.
std::string typed_at_terminal(const workspace &w, const std::string &command,
                              const std::vector<std::pair<std::string, std::string>> &answers, int &status)
{
    terminal_options options;
    options.cwd = w.dir.path();
    options.env = {w.path_setting(), "TERM=xterm"};
    options.wrapper = {"sh", "-c", command, "sh"};
    terminal_run t({}, options);
    for (const auto &[question, answer] : answers) {
        EXPECT_TRUE(t.wait_for(question)) << t.output();
        EXPECT_TRUE(t.wait_for_key_mode()) << "nothing reads the answer to " << question;
        t.type(answer + "\r");
    }
    status = t.wait_exit();
    return t.output();
}

// The README's commands on the user's own WAD, one a line: the listing a
// page at a time at a terminal, and into a file; -e and -n asking their
// questions.
void check_own_wad(const std::string &block)
{
    const std::vector<std::string> commands = commands_of(block);
    ASSERT_EQ(commands.size(), 4u);
    workspace w;
    const std::string listing = w.listing("doom2.wad");
    ASSERT_EQ(entry_count(listing), 45);
    {
        // A page at a time: any key goes on, q stops.
        terminal_options options;
        options.cwd = w.dir.path();
        options.env = {w.path_setting()};
        options.wrapper = {"sh", "-c", commands[0], "sh"};
        terminal_run t({}, options);
        ASSERT_TRUE(t.wait_for("Press Q to quit")) << t.output();
        EXPECT_FALSE(t.wait_for("\tEntry: ", 21, 300)) << "more than a page before the key";
        EXPECT_EQ(entry_count(t.output()), 20);
        t.type(" ");
        ASSERT_TRUE(t.wait_for("Press Q to quit", 2)) << t.output();
        t.type("q");
        EXPECT_EQ(t.wait_exit(), 255);
        EXPECT_EQ(entry_count(t.output()), 43) << t.output();
    }
    result r = w.shell(commands[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.dir.read("doom2.txt"), listing);

    int status = -1;
    std::string shown = typed_at_terminal(w, commands[2], {{RAW_QUESTION, "endoom.lmp"}, {LUMP_QUESTION, "endoom"}},
                                          status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(w.dir.read("endoom.lmp"), lump_bytes(doom2_lumps(), "ENDOOM"));

    shown = typed_at_terminal(w, commands[3], {{PWAD_QUESTION, "mymap.wad"}, {NEW_LUMP_QUESTION, "map01"}}, status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(w.dir.read("mymap.wad"), wad("PWAD", {{"MAP01", MYMAP}}));
}

// make run, as a user types it in a fresh clone: it builds the program
// and lists the sample a page at a time, and q at the prompt ends it
// without make reporting an error. Its build folder is a new one, so
// that the suite's own build is not touched, and it builds with two jobs,
// so that it does not crowd the suite's other tests. make test is what
// runs this.
void check_make(const std::string &block)
{
    const std::vector<std::string> commands = commands_of(block);
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(commands[1].compare(0, 10, "make test "), 0) << commands[1];
    ASSERT_EQ(commands[0].compare(0, 9, "make run "), 0) << commands[0];
    scratch build;
    terminal_options options;
    options.cwd = LUMPJACK_SOURCE_DIR;
    options.env = {"BUILD=" + build.at("build"), "JOBS=2", "MAKEFLAGS=", "MAKELEVEL=", "MFLAGS="};
    options.wrapper = {"sh", "-c", commands[0], "sh"};
    terminal_run t({}, options);
    ASSERT_TRUE(t.wait_for("Press Q to quit", 1, 500000)) << t.output();
    EXPECT_NE(t.output().find(listing_head("SAMPLE.WAD", "PWAD", 30)), std::string::npos) << t.output();
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    EXPECT_EQ(t.output().find("make: ***"), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find("Error"), std::string::npos) << t.output();
}

// The listing as a table of name, size and offset: one line per entry,
// nothing else.
void check_table(const std::string &block)
{
    workspace w;
    result r = w.shell(block);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string table;
    for (const std::string &line : lines_of(w.listing("doom2.wad"))) {
        char name[16] = "";
        long long size = 0, offset = 0;
        if (std::sscanf(line.c_str(), "\tEntry: %15[^\t]\t - Size: %lld\t - Offset: %lld", name, &size, &offset) == 3)
            table += std::string(name) + "\t" + std::to_string(size) + "\t" + std::to_string(offset) + "\n";
    }
    EXPECT_EQ(occurrences(table, "\n"), 45);
    EXPECT_EQ(r.out, table);
}

// Many lumps, each into a file of its name, on a real doom2.wad's names;
// and a name the WAD lacks is told on standard error.
void check_many_lumps(const std::string &block)
{
    workspace w;
    result r = w.shell(block);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char *name : {"PLAYPAL", "COLORMAP", "ENDOOM"})
        EXPECT_EQ(w.dir.read(std::string(name) + ".lmp"), lump_bytes(doom2_lumps(), name)) << name;
    r = w.shell(replaced(block, "ENDOOM", "MAPINFO"));
    EXPECT_EQ(r.err, "not extracted: MAPINFO\n");
}

// A sparse copy of `bytes` at `path`, with the lump that the directory
// entry `index` names moved to `offset`, beyond the end of the rest.
void write_with_lump_at(const std::string &path, std::string bytes, std::uint32_t index, std::uint64_t offset)
{
    const auto field = [&](std::size_t at) {
        return std::uint32_t(static_cast<unsigned char>(bytes[at])) |
               std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               std::uint32_t(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    const std::size_t entry_at = field(8) + 16 * std::size_t{index};
    const std::string data = bytes.substr(field(entry_at), field(entry_at + 4));
    bytes.replace(entry_at, 4, le32(static_cast<std::uint32_t>(offset)));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(data.size()));
    close(fd);
}

// MAP07's THINGS, the first THINGS behind MAP07's marker, copied whole;
// also where it lies beyond the first 2 GiB, which the listing shows as
// a negative offset.
void check_repeated_name(const std::string &block)
{
    const std::vector<lump> lumps = doom2_lumps();
    const std::string things = lump_bytes(lumps, "THINGS", "MAP07");
    ASSERT_NE(things, lump_bytes(lumps, "THINGS"));
    {
        workspace w;
        result r = w.shell(block);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(w.dir.read("things07.lmp"), things);
    }
    workspace w;
    std::uint32_t index = 0;
    while (lumps[index].name != "MAP07")
        ++index;
    write_with_lump_at(w.dir.at("doom2.wad"), wad("IWAD", lumps), index + 1, 0x80000000u + 4096);
    const long long offset = 0x80000000ll + 4096 - 0x100000000ll;
    ASSERT_NE(w.listing("doom2.wad").find(entry_line("THINGS", static_cast<long long>(things.size()), offset)),
              std::string::npos)
        << w.listing("doom2.wad");
    result r = w.shell(block);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(w.dir.read("things07.lmp"), things);
}

// The maps of Doom's WAD, of Doom II's and of a PWAD: the markers alone,
// not MAPINFO nor a music lump that holds a map's name. Each WAD is the
// command's doom.wad in turn.
void check_maps(const std::string &block)
{
    const struct {
        std::vector<lump> lumps;
        std::set<std::string> maps;
    } cases[] = {
        {doom_lumps(), {"E1M1", "E1M2", "E2M1"}},
        {doom2_lumps(), {"MAP01", "MAP02", "MAP07"}},
        {mymod_lumps(), {"MAP01"}},
    };
    for (const auto &c : cases) {
        workspace w;
        w.dir.write("doom.wad", wad("IWAD", c.lumps));
        const std::string markers =
            entry_lines(w.listing("doom.wad"), [&](const std::string &name) { return c.maps.count(name) == 1; });
        ASSERT_EQ(occurrences(markers, "\n"), static_cast<int>(c.maps.size())) << markers;
        result r = w.shell(block);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, markers);
    }
}

// A lump read from the file it was extracted into, on standard output.
void check_lump_to_standard_output(const std::string &block)
{
    workspace w;
    result r = w.shell(block);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, DEHACKED);
}

TEST(Docs, ReadmeCommandsDoWhatItSays)
{
    SHELL_ONLY();
    check_blocks("README.md", shell_blocks(source_file("README.md")),
                 {{"make run", check_make},
                  {"lumpjack mymap.lmp -n", check_own_wad},
                  {"print $2 \"\\t\" $3 \"\\t\" $4", check_table},
                  {"for lump in", check_many_lumps},
                  {"things07.lmp", check_repeated_name},
                  {"grep -E", check_maps},
                  {"cat dehacked.txt", check_lump_to_standard_output}});
}

// The listing into a file, through grep and through less (which copies
// what it is given where its output is no terminal).
void check_listing_pipes(const std::string &block)
{
    const std::vector<std::string> commands = commands_of(block);
    ASSERT_EQ(commands.size(), 3u);
    workspace w;
    const std::string listing = w.listing("doom2.wad");
    result r = w.shell(commands[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.dir.read("list.txt"), listing);
    r = w.shell(commands[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, entry_lines(listing, [](const std::string &name) { return name == "THINGS"; }));
    EXPECT_EQ(occurrences(r.out, "\n"), 3);
    r = w.shell(commands[2]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, listing);
}

// The command line's form, which the usage screen shows too.
void check_synopsis(const std::string &block)
{
    EXPECT_EQ(block, "lumpjack <inputfile> <option>\n");
    EXPECT_NE(run({}).out.find("Usage: LUMPJACK <inputfile> <option>\n"), std::string::npos);
}

TEST(Docs, GuideCommandsDoWhatItSays)
{
    SHELL_ONLY();
    check_blocks("lumpjack.txt", guide_blocks(source_file("lumpjack.txt")),
                 {{"<inputfile> <option>", check_synopsis},
                  {"| less", check_listing_pipes},
                  {"cat dehacked.txt", check_lump_to_standard_output},
                  {"grep -E", check_maps}});
}

// The man page's examples in order, in one folder, with the sample where
// the page says it is installed: the sample copied and listed, its
// MAPINFO extracted, and wrapped again as the session shows.
TEST(Docs, ManPageExamplesDoWhatTheySay)
{
    SHELL_ONLY();
    workspace w;
    scratch docdir;
    ASSERT_EQ(mkdir(docdir.at("examples").c_str(), 0755), 0);
    docdir.write("examples/sample.wad", sample_wad());
    ASSERT_EQ(unlink(w.dir.at("sample.wad").c_str()), 0);
    const std::vector<std::string> blocks = man_examples(docdir.path());
    ASSERT_EQ(blocks.size(), 3u);

    result r = w.shell(blocks[0]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.dir.read("sample.wad"), sample_wad());
    EXPECT_EQ(r.out, w.listing("sample.wad"));

    r = w.shell(blocks[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.dir.read("mapinfo.txt"), sample_wad().substr(12, 69));
    EXPECT_EQ(w.dir.read("mapinfo.txt").compare(0, 10, "map MAP01 "), 0);

    ASSERT_EQ(blocks[2].compare(0, 2, "$ "), 0);
    const std::string session = blocks[2].substr(2, blocks[2].find('\n') - 2);
    int status = -1;
    typed_at_terminal(w, session, {{PWAD_QUESTION, "mapinfo.wad"}, {NEW_LUMP_QUESTION, "mapinfo"}}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w.dir.read("mapinfo.wad"), wad("PWAD", {{"MAPINFO", w.dir.read("mapinfo.txt")}}));
}

// ---- The Windows guide's commands, in cmd under Wine

#define CMD_ONLY() \
    if (!::test::windows_build()) \
    GTEST_SKIP() << "Windows only: the Windows guide's commands are cmd's, run by the Windows leg"

// The Windows guide, made from the Linux guide with the Windows build.
std::string windows_guide()
{
    const std::string folder = program().substr(0, program().rfind('/'));
    return replaced(read_file(folder + "/windows/lumpjack.txt"), "\r\n", "\n");
}

// Its commands, as guide_blocks finds the Linux guide's: at cmd's prompt
// (C:\>), at PowerShell's (PS C:\>), or without a prompt.
std::vector<std::string> windows_guide_blocks(const std::string &guide)
{
    static const std::regex COMMAND("( +)(C:\\\\>|PS C:\\\\> |lumpjack [^:]).*");
    return indented_blocks(guide, COMMAND);
}

// A workspace where cmd finds the program as lumpjack.
struct cmd_workspace : workspace {
    cmd_workspace() { dir.write("lumpjack.exe", read_file(program())); }
    // The lines `commands` (cmd's prompt taken off) as a batch file, run by
    // cmd with standard output a pipe; the first failing line ends it.
    result batch(const std::vector<std::string> &commands) const
    {
        std::string text = "@echo off\r\n";
        for (std::string command : commands) {
            if (command.compare(0, 4, "C:\\>") == 0)
                command.erase(0, 4);
            text += command + "\r\nif errorlevel 1 exit /b 1\r\n";
        }
        dir.write("commands.bat", text);
        std::string wine;
        for (const std::string &word : launcher())
            wine += word + " ";
        run_options options{dir.path()};
        options.wrapper = {"/bin/sh", "-c", "exec " + wine + "cmd /c commands.bat", "sh"};
        return run({}, options);
    }
};

// A session: the Linux guide's, its commands as at cmd's prompt. Its
// output is compared in GuideSessionsAreRealOutput.
void check_adapted_session(const std::string &block)
{
    const std::string first = block.substr(0, block.find('\n'));
    ASSERT_EQ(first.compare(0, 4, "C:\\>"), 0);
    const std::string command = replaced("$ " + first.substr(4), "> NUL", "> /dev/null");
    EXPECT_NE(source_file("lumpjack.txt").find("    " + command + "\n"), std::string::npos) << command;
}

// The listing into a file, through find and through more.
void check_listing_pipes_in_cmd(const std::string &block)
{
    const std::vector<std::string> commands = commands_of(block);
    ASSERT_EQ(commands.size(), 3u);
    cmd_workspace w;
    const std::string listing = w.listing("doom2.wad");
    result r = w.batch({commands[0]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(as_read(w.dir.read("list.txt")), listing);
    r = w.batch({commands[1]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, entry_lines(listing, [](const std::string &name) { return name == "THINGS"; }));
    // Wine's more pages into a pipe too, its prompt between the pages;
    // the rest is the listing.
    r = w.batch({commands[2]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(replaced(r.out, std::string("-- More... --") + BARE_LINE_FEED, ""), listing);
}

// The listing at the console, a page at a time, from cmd; the same from
// PowerShell, which Wine lacks.
void check_console_listing(const std::string &block)
{
    const std::vector<std::string> commands = commands_of(block);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], "PS C:\\> .\\lumpjack doom2.wad -l");
    cmd_workspace w;
    std::string wine;
    for (const std::string &word : launcher())
        wine += word + " ";
    terminal_options options;
    options.cwd = w.dir.path();
    options.wrapper = {"/bin/sh", "-c", "exec " + wine + "cmd /c '" + commands[0].substr(4) + "'", "sh"};
    terminal_run t({}, options);
    ASSERT_TRUE(t.wait_for("Press Q to quit")) << t.output();
    EXPECT_FALSE(t.wait_for("Entry: ", 21, 300)) << "more than a page before the key";
    t.type(" ");
    ASSERT_TRUE(t.wait_for("Press Q to quit", 2)) << t.output();
    t.type("q");
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(occurrences(t.output(), "Entry: "), 43) << t.output();
}

// An answer file written with echo, and -e reading it.
void check_answer_file(const std::string &block)
{
    cmd_workspace w;
    result r = w.batch(commands_of(block));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(w.dir.read("mapinfo.txt"), sample_wad().substr(12, 69));
}

// A lump extracted, then shown by type.
void check_lump_typed(const std::string &block)
{
    cmd_workspace w;
    result r = w.batch(commands_of(block));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, as_read(DEHACKED));
}

// What Wine cannot run: PowerShell is not there, and its findstr finds
// nothing. The block is the command the guide means to give.
std::function<void(const std::string &)> not_under_wine(const std::string &expected)
{
    return [expected](const std::string &block) { EXPECT_EQ(block, expected); };
}

TEST(Docs, WindowsGuideCommandsDoWhatItSays)
{
    CMD_ONLY();
    check_blocks(
        "the Windows guide", windows_guide_blocks(windows_guide()),
        {{"<inputfile> <option>", check_synopsis},
         {"C:\\>lumpjack sample.wad -l\n", check_adapted_session},
         {"C:\\>lumpjack cut.wad -l > NUL", check_adapted_session},
         {"C:\\>lumpjack sample.wad -e\n", check_adapted_session},
         {"C:\\>lumpjack mapinfo.txt -n\n", check_adapted_session},
         {"| more", check_listing_pipes_in_cmd},
         {"PS C:\\> .\\lumpjack doom2.wad -l", check_console_listing},
         {"C:\\>echo mapinfo.txt> answers.txt", check_answer_file},
         {"C:\\>type dehacked.txt", check_lump_typed},
         {"| .\\lumpjack sample.wad -e", not_under_wine("PS C:\\> \"mapinfo.txt\", \"mapinfo\" | .\\lumpjack sample.wad -e\n")},
         {"IO.BinaryReader",
          not_under_wine("PS C:\\> $wad = New-Object IO.BinaryReader([IO.File]::OpenRead(\"$PWD\\doom2.wad\"))\n"
                         "PS C:\\> $wad.BaseStream.Position = 1234\n"
                         "PS C:\\> [IO.File]::WriteAllBytes(\"$PWD\\things07.lmp\", $wad.ReadBytes(120))\n"
                         "PS C:\\> $wad.Close()\n")},
         {"findstr",
          not_under_wine("C:\\>lumpjack doom.wad -l | findstr /R /C:\"Entry: E[1-9]M[1-9]\" /C:\"Entry: MAP[0-9][0-9]\"\n")}});
}

// ---- The guide's list of messages and the program's texts

// The string literals of C++ source, unescaped, but those in comments,
// in #include lines and in static_assert.
std::vector<std::string> string_literals(const std::string &code)
{
    std::vector<std::string> literals;
    std::size_t statement = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '/' && code[i + 1] == '/') {
            i = code.find('\n', i);
        } else if (c == '/' && code[i + 1] == '*') {
            i = code.find("*/", i) + 1;
        } else if (c == '#' && (i == 0 || code[i - 1] == '\n')) {
            i = code.find('\n', i);
        } else if (c == '\'') {
            i += code[i + 1] == '\\' ? 3 : 2;
        } else if (c == ';' || c == '{' || c == '}') {
            statement = i;
        } else if (c == '"') {
            std::string text;
            for (++i; code[i] != '"'; ++i) {
                if (code[i] != '\\') {
                    text += code[i];
                    continue;
                }
                const char escaped = code[++i];
                text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            }
            if (code.substr(statement, i - statement).find("static_assert") == std::string::npos)
                literals.push_back(text);
        }
        if (i == std::string::npos)
            break;
    }
    return literals;
}

std::string collapsed_blanks(const std::string &text)
{
    return std::regex_replace(text, std::regex("[ \t\r\n]+"), " ");
}

// Every text the program writes is in the guide, the Windows guide's
// section 8 included: the pieces of every string in src/messages.cpp,
// where it keeps them all, between its line ends, tabs and the places
// where a name or a number goes. A text added to the program, or changed,
// without the guide fails here.
TEST(Docs, EveryTextOfTheProgramIsInTheGuide)
{
    const std::string guides =
        collapsed_blanks(source_file("lumpjack.txt") + " " + source_file("packaging/windows/guide-windows.txt"));
    const std::vector<std::string> literals = string_literals(source_file("src/messages.cpp"));
    ASSERT_GT(literals.size(), 50u);
    static const std::regex BETWEEN("[\n\t]|%[-+ #0-9.*]*(l|ll|z)?[sdcu]");
    int pieces = 0;
    for (const std::string &literal : literals) {
        for (std::sregex_token_iterator piece(literal.begin(), literal.end(), BETWEEN, -1), end; piece != end;
             ++piece) {
            const std::string text = collapsed_blanks(" " + piece->str() + " ");
            if (!std::regex_search(text, std::regex("[A-Za-z]")))
                continue;
            ++pieces;
            EXPECT_NE(guides.find(text.substr(1, text.size() - 2)), std::string::npos)
                << "the guide lacks \"" << piece->str() << "\" of " << literal;
        }
    }
    EXPECT_GT(pieces, 60);
}

// Section 6 of the guide: the quoted messages at the start of its lines.
std::vector<std::string> listed_messages(const std::string &guide)
{
    const std::size_t from = guide.find("\n6. MESSAGES\n"), to = guide.find("\n7. ", from);
    std::vector<std::string> listed;
    static const std::regex QUOTED("\"([^\"]+)\"");
    for (const std::string &line : lines_of(guide.substr(from, to - from))) {
        if (line.empty() || line[0] != '"')
            continue;
        for (std::sregex_iterator m(line.begin(), line.end(), QUOTED), end; m != end; ++m)
            listed.push_back((*m)[1]);
    }
    return listed;
}

// The messages a run can end with, and the lines of standard error, as the
// tests expect them of the program, written as the guide lists them: NAME
// for a name, N and M for numbers, REASON for the system's words.
std::set<std::string> program_messages()
{
    const auto bare = [](std::string text) {
        while (!text.empty() && text.front() == '\n')
            text.erase(0, 1);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return replaced(replaced(text, "1234567", "N"), "7654321", "M");
    };
    std::set<std::string> messages;
    for (const std::string &text :
         {OPTION_LENGTH, OPTION_DASH, OPTION_LETTER, INPUT_NAME_TOO_LONG, unable_to_open_wad("NAME"),
          unable_to_open_raw_file("NAME"), NOT_A_WAD, not_found("NAME"), FOUND, CANNOT_OVERWRITE,
          cannot_create("NAME"), reading_error("NAME"), writing_error("NAME"), NO_MEMORY, NO_DATA, TOO_LARGE,
          END_OF_INPUT, ANSWER_TOO_LONG, ZERO_BYTE_IN_ANSWER, holds_input_bytes("NAME"), is_standard_output("NAME"),
          standard_output_failed("REASON"), input_is_standard_output("NAME"), standard_output_holds_input("NAME"),
          standard_output_untold("NAME"), unread_warning("NAME", 1234567, 7654321),
          cut_header_warning("NAME", 1234567)})
        messages.insert(bare(text));
    // The system's reason, in is_reason_line's form.
    messages.insert("lumpjack: NAME: REASON");
    return messages;
}

// The guide lists each of the program's messages, and only those, word for
// word.
TEST(Docs, TheGuideListsEveryMessageOfTheProgram)
{
    const std::vector<std::string> listed = listed_messages(source_file("lumpjack.txt"));
    const std::set<std::string> messages = program_messages();
    for (const std::string &message : listed)
        EXPECT_EQ(messages.count(message), 1u) << "the guide lists what the program never says: " << message;
    const std::set<std::string> listed_set(listed.begin(), listed.end());
    for (const std::string &message : messages)
        EXPECT_EQ(listed_set.count(message), 1u) << "the guide does not list: " << message;
}

}  // namespace
