// Answers typed on a terminal: edited as at a shell's prompt, with Tab
// completing file names and the WAD's own lump names, and Up recalling the
// answers given before. Standard input is the pseudo-terminal here; the
// tests that feed answers from a pipe or a file show that nothing changes
// for scripts.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "support.h"

using namespace test;

namespace {

const std::string LEFT = "\x1b[D", UP = "\x1b[A", HOME = "\x1b[H", CTRL_K = "\x0b", BACKSPACE = "\x7f", TAB = "\t";
const std::string RAW_QUESTION = "Enter the name of the raw file to create: ";
const std::string LUMP_QUESTION = "Enter the name of the directory entry to extract: ";

// Waits until the screen shows `text`, drawn as the terminal draws it
// (output() has its "\r\n" as "\n").
bool shows(terminal_run &t, const std::string &text)
{
    for (int tries = 0; tries < 250; ++tries) {
        std::string drawn;
        for (char c : t.output())
            drawn += c == '\n' ? std::string("\r\n") : std::string(1, c);
        if (screen_text(drawn).find(text) != std::string::npos)
            return true;
        t.still_running_after(20);
    }
    return false;
}

#define EDITOR_ONLY() POSIX_ONLY("the line editor; the Windows console edits its lines itself")

struct session {
    scratch dir;
    std::unique_ptr<terminal_run> t;

    session()
    {
        dir.write("GAME.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}, {"MAP01", ""}, {"THINGS", "things"}}));
    }
    void start(const std::vector<std::string> &args, const std::string &stdout_path = "")
    {
        terminal_options options;
        options.cwd = dir.path();
        options.env = {"TERM=xterm"};
        options.stdout_path = stdout_path;
        t = std::make_unique<terminal_run>(args, options);
    }
    // Types `keys` once the question `question` is on the screen (for the
    // `nth` time) and the editor waits for them.
    void answer(const std::string &question, const std::string &keys, int nth = 1)
    {
        ASSERT_TRUE(t->wait_for(question, nth)) << t->output();
        ASSERT_TRUE(t->wait_for_key_mode()) << "the editor is not reading";
        t->type(keys);
    }
};

TEST(Editing, KeysEditTheAnswerAsAtAShellsPrompt)
{
    EDITOR_ONLY();
    const std::string END = "\x1b[F", DELETE = "\x1b[3~", CTRL_A = "\x01", CTRL_E = "\x05", CTRL_U = "\x15",
                      CTRL_W = "\x17";
    const struct {
        const char *what;
        std::string keys, created;
    } cases[] = {
        // "old.raw" wiped from the start; then "abc.raw", whose "c" is taken
        // back from four places left and replaced by "X".
        {"Home, Ctrl-K, Left and Backspace", "old.raw" + HOME + CTRL_K + "abc.raw" + LEFT + LEFT + LEFT + LEFT +
                                                 BACKSPACE + "X", "abX.raw"},
        {"Ctrl-A and Ctrl-E", "abc" + CTRL_A + "x" + CTRL_E + "y.raw", "xabcy.raw"},
        {"Home, Delete and End", "zb" + HOME + DELETE + "a" + END + ".raw", "ab.raw"},
        {"Ctrl-U", "wrong" + CTRL_U + "u.raw", "u.raw"},
        {"Ctrl-W", "one two.raw" + CTRL_W + "w.raw", "one w.raw"},
    };
    for (const auto &c : cases) {
        session s;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.keys + "\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", c.created})) << c.what;
        EXPECT_EQ(s.dir.read(c.created), "map MAP01") << c.what;
        EXPECT_TRUE(shows(*s.t, RAW_QUESTION + c.created + "\n")) << c.what << "\n" << s.t->output();
    }
}

// What one Tab makes of what is typed, as the answer shows it: file names
// as the shell completes them, hidden ones only when asked for.
TEST(Editing, TabCompletesAFileNameAsTheShellDoes)
{
    EDITOR_ONLY();
    session s;
    s.dir.write("replace-me.raw", "old bytes");
    ASSERT_EQ(mkdir(s.dir.at("folder").c_str(), 0755), 0);
    s.dir.write("folder/inner.raw", "old bytes");
    s.dir.write("folder/.hidden.raw", "old bytes");
    s.dir.write("alpha1.raw", "old bytes");
    s.dir.write("alpha2.raw", "old bytes");
    const struct {
        const char *what;
        std::string typed, created;
    } cases[] = {
        {"a file", "repl" + TAB, "replace-me.raw"},
        {"a folder, then the one file in it that is not hidden", "fol" + TAB + TAB, "folder/inner.raw"},
        {"a hidden file, asked for", "folder/." + TAB, "folder/.hidden.raw"},
        {"as far as the choices agree", "alp" + TAB + "3.raw", "alpha3.raw"},
        {"nothing to complete", "none" + TAB + ".raw", "none.raw"},
    };
    for (const auto &c : cases) {
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.typed + "\r");
        s.answer(LUMP_QUESTION, "things\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read(c.created), "things") << c.what;
    }
}

// Lump names are completed from the WAD's own directory, each once, in the
// letter case typed; names that no typed name can find (lower-case
// letters, control bytes) are never offered.
TEST(Editing, TabCompletesOnlyLumpNamesThatCanBeFound)
{
    EDITOR_ONLY();
    session s;
    s.dir.write("GAME.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"},
                                         {"THINGS", "things"},
                                         {"DUPE", "first"},
                                         {"DUPE", "second"},
                                         {"lower", "lower"},
                                         {"CTL\x01", "control"},
                                         {"EXACTLY8", "eight"}}));
    const struct {
        const char *what;
        std::string typed, line, searched;
    } cases[] = {
        {"typed in lower case", "mapi" + TAB, "mapinfo", "MAPINFO...Found"},
        {"typed with a capital", "ThI" + TAB, "ThINGS", "THINGS...Found"},
        {"a name the WAD holds twice", "du" + TAB, "dupe", "DUPE...Found"},
        {"a stored name in lower case", "low" + TAB, "low", "LOW...Directory entry: LOW was not found"},
        {"a stored name with a control byte", "ct" + TAB, "ct", "CT...Directory entry: CT was not found"},
        {"all 8 characters", "exactly" + TAB, "exactly8", "EXACTLY8...Found"},
        {"more than a name holds", "exactly8x" + TAB, "exactly8x", "EXACTLY8X...Found"},
    };
    for (const auto &c : cases) {
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, c.typed + "\r");
        s.t->wait_exit();
        EXPECT_TRUE(shows(*s.t, LUMP_QUESTION + c.line + "\n")) << c.what << "\n" << s.t->output();
        EXPECT_TRUE(shows(*s.t, "Searching GAME.WAD for " + c.searched)) << c.what << "\n" << s.t->output();
        std::remove(s.dir.at("out.raw").c_str());
    }
}

// Lump names come from the WAD's directory, matched in either letter case
// and completed in the case typed; a second Tab lists the choices.
TEST(Editing, TabCompletesALumpNameAndListsTheChoices)
{
    EDITOR_ONLY();
    session s;
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    s.answer(LUMP_QUESTION, "map" + TAB + TAB);
    EXPECT_TRUE(shows(*s.t, LUMP_QUESTION + "map\nmap01    mapinfo\n" + LUMP_QUESTION + "map"))
        << "the choices are not listed below the line\n" << s.t->output();
    s.t->type("i" + TAB + "\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_TRUE(shows(*s.t, "\n" + LUMP_QUESTION + "mapinfo\n")) << s.t->output();
    EXPECT_EQ(s.dir.read("out.raw"), "map MAP01");
}

TEST(Editing, UpRecallsAnEarlierAnswer)
{
    EDITOR_ONLY();
    session s;
    s.dir.write("raw.lmp", "data");
    s.start({"raw.lmp", "-n"});
    s.answer("Enter the name of the pwad to create: ", "first.wad\r");
    s.answer("Enter the name of the directory entry for this data: ", UP + "\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.read("first.wad"), header("PWAD", 1, 16) + "data" + entry(12, 4, "FIRST.WA"));
}

TEST(Editing, CtrlCAndCtrlDEndTheRunWithTheTerminalRestored)
{
    EDITOR_ONLY();
    for (const std::string key : {"\x03", "\x04"}) {
        session s;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, key);
        int status = s.t->wait_exit();
        termios mode = s.t->mode();
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG))
            << "the terminal was left in the editor's mode";
        if (key == "\x03") {
            EXPECT_EQ(s.t->signal(), SIGINT);
        } else {
            EXPECT_EQ(status, 255);
            EXPECT_TRUE(shows(*s.t, "\nError - Unexpected end of input. Exiting.\n")) << s.t->output();
        }
        EXPECT_FALSE(s.dir.exists("out.raw"));
    }
}

// Answers typed on the terminal while standard output goes to a file: the
// editor works on the terminal alone, and the file holds exactly what it
// would with the answers from a pipe.
TEST(Editing, RedirectedOutputIsByteForByteAsWithoutTheEditor)
{
    EDITOR_ONLY();
    session s;
    s.start({"GAME.WAD", "-e"}, s.dir.at("typed.txt"));
    ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
    s.t->type("first.raw\r");
    ASSERT_TRUE(s.t->wait_for("first.raw"));
    ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading the second answer";
    s.t->type("mapi" + TAB + "\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.read("first.raw"), "map MAP01");
    result piped = run({"GAME.WAD", "-e"}, {s.dir.path(), "second.raw\nmapinfo\n"});
    std::string expected = piped.out;
    expected.replace(expected.find("second.raw"), 10, "first.raw");
    EXPECT_EQ(as_read(s.dir.read("typed.txt")), expected);
}

}  // namespace
