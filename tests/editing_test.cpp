// Answers typed on a terminal: edited as at a shell's prompt, with Tab
// completing file names and the WAD's own lump names, and Up recalling the
// answers given before. Standard input is the pseudo-terminal here; the
// tests that feed answers from a pipe or a file show that nothing changes
// for scripts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support.h"

using namespace test;

namespace {

const std::string LEFT = "\x1b[D", UP = "\x1b[A", HOME = "\x1b[H", CTRL_K = "\x0b", CTRL_U = "\x15", BACKSPACE = "\x7f",
                  TAB = "\t";

// Waits until the screen shows `text`, drawn as the terminal draws it
// (output() has its "\r\n" as "\n").
bool shows(terminal_run &t, const std::string &text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(step_timeout_ms());
    for (;;) {
        std::string drawn;
        for (char c : t.output())
            drawn += c == '\n' ? std::string("\r\n") : std::string(1, c);
        if (screen_text(drawn).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        t.still_running_after(20);
    }
}

// A list of up to a million choices takes the sanitizer build up to a
// minute on a loaded machine: the waits for it and for the line drawn again
// after it.
const int LIST_TIMEOUT_MS = 2 * step_timeout_ms();

#define EDITOR_ONLY() POSIX_ONLY("the line editor; the Windows console edits its lines itself")

struct session {
    scratch dir;
    terminal_options options;
    std::unique_ptr<terminal_run> t;

    session()
    {
        dir.write("GAME.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"}, {"MAP01", ""}, {"THINGS", "things"}}));
        options.cwd = dir.path();
        options.env = {"TERM=xterm"};
    }
    void start(const std::vector<std::string> &args, const std::string &stdout_path = "")
    {
        options.stdout_path = stdout_path;
        t = std::make_unique<terminal_run>(args, options);
    }
    // As a job of a shell, which Ctrl-Z can stop.
    void start_as_job(const std::vector<std::string> &args, terminal_run::as_job job = {})
    {
        t = std::make_unique<terminal_run>(job, args, options);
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
    const std::string END = "\x1b[F", DELETE = "\x1b[3~", CTRL_A = "\x01", CTRL_D = "\x04", CTRL_E = "\x05",
                      CTRL_W = "\x17";
    const struct {
        const char *what;
        std::string keys, created;
        long bells = 0;
    } cases[] = {
        // "old.raw" wiped from the start; then "abc.raw", whose "c" is taken
        // back from four places left and replaced by "X".
        {"Home, Ctrl-K, Left and Backspace", "old.raw" + HOME + CTRL_K + "abc.raw" + LEFT + LEFT + LEFT + LEFT +
                                                 BACKSPACE + "X", "abX.raw"},
        {"Ctrl-A and Ctrl-E", "abc" + CTRL_A + "x" + CTRL_E + "y.raw", "xabcy.raw"},
        {"Home, Delete and End", "zb" + HOME + DELETE + "a" + END + ".raw", "ab.raw"},
        {"Ctrl-U", "wrong" + CTRL_U + "u.raw", "u.raw"},
        {"Ctrl-W", "one two.raw" + CTRL_W + "w.raw", "one w.raw"},
        // A word is letters, digits and . _ - ~ = * ? [ ]: any other mark
        // ends it, and those right before the cursor go with it.
        {"Ctrl-W back to a colon", "one:two.raw" + CTRL_W + "w.raw", "one:w.raw"},
        {"Ctrl-W over . _ - ~ = * ? [ ], back to a comma", "a,b_c-d~e=f*g?h[i].j" + CTRL_W + "w.raw", "a,w.raw"},
        {"Ctrl-W back to a plus, with the blanks before the cursor", "one+two  " + CTRL_W + "w.raw", "one+w.raw"},
        {"Ctrl-D on the character under the cursor", "xab.raw" + HOME + CTRL_D, "ab.raw"},
        {"Ctrl-D at the end of the line rings the bell", "ab.raw" + CTRL_D, "ab.raw", 1},
        // "é" is two bytes in UTF-8, the user's character set here.
        {"a character of two bytes: one Backspace, one Left", "caf\xc3\xa9" + BACKSPACE + "e" + LEFT + "\xc3\xa9",
         "caf\xc3\xa9" "e"},
    };
    for (const auto &c : cases) {
        session s;
        s.options.env.push_back("LC_ALL=C.UTF-8");
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.keys + "\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", c.created})) << c.what;
        EXPECT_EQ(s.dir.read(c.created), "map MAP01") << c.what;
        EXPECT_TRUE(shows(*s.t, RAW_QUESTION + c.created + "\n")) << c.what << "\n" << s.t->output();
        std::string out = s.t->output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.bells) << c.what;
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
    ASSERT_EQ(mkdir(s.dir.at("target").c_str(), 0755), 0);
    s.dir.write("target/inside.raw", "old bytes");
    ASSERT_EQ(symlink("target", s.dir.at("shortcut").c_str()), 0);
    ASSERT_EQ(mkdir(s.dir.at("d").c_str(), 0755), 0);
    s.dir.write("d/deep.raw", "old bytes");
    const struct {
        const char *what;
        std::string typed, created;
    } cases[] = {
        {"a file", "repl" + TAB, "replace-me.raw"},
        {"a folder, then the one file in it that is not hidden", "fol" + TAB + TAB, "folder/inner.raw"},
        {"a hidden file, asked for", "folder/." + TAB, "folder/.hidden.raw"},
        {"as far as the choices agree", "alp" + TAB + "3.raw", "alpha3.raw"},
        {"nothing to complete", "none" + TAB + ".raw", "none.raw"},
        {"a link to a folder, then the file in it", "sho" + TAB + TAB, "shortcut/inside.raw"},
        {"in a folder named by one letter", "d/de" + TAB, "d/deep.raw"},
        {"nothing from a folder that cannot be read", "replace-me.raw/x" + TAB + CTRL_U + "repl" + TAB,
         "replace-me.raw"},
    };
    // The same where the file system gives its entries without their type,
    // so that each has to be looked at to tell a folder.
    for (bool typed : {true, false}) {
        s.options.env = {"TERM=xterm"};
        if (!typed)
            s.options.env.push_back(std::string("LD_PRELOAD=") + untyped_entries_library());
        const char *entries = typed ? "" : ", entries without their type";
        for (const auto &c : cases) {
            const bool existed = s.dir.exists(c.created);
            s.start({"GAME.WAD", "-e"});
            s.answer(RAW_QUESTION, c.typed + "\r");
            s.answer(LUMP_QUESTION, "things\r");
            EXPECT_EQ(s.t->wait_exit(), 0) << c.what << entries << "\n" << s.t->output();
            EXPECT_EQ(s.dir.read(c.created), "things") << c.what << entries;
            // The folder as it was, for the next round.
            if (existed)
                s.dir.write(c.created, "old bytes");
            else
                EXPECT_EQ(std::remove(s.dir.at(c.created).c_str()), 0) << c.what;
        }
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
                                         {"EXACTLY8", "eight"},
                                         {"E1M1", "map"},
                                         {"E1M10", "secret map"},
                                         {"TILDE~", "tilde"},
                                         {"DOZE", "doze"},
                                         {"AREA", "area"},
                                         {"BADa", "lower-case a"},
                                         {"BADz", "lower-case z"},
                                         {"SKY 1", "blank"},
                                         {"DEL\x7f", "delete"},
                                         {"CTL\x1f", "control"}}));
    const struct {
        const char *what;
        std::string typed, line, searched;  // the lump searched for, behind "!" when it is not found
    } cases[] = {
        {"typed in lower case", "mapi" + TAB, "mapinfo", "MAPINFO"},
        {"typed with a capital", "ThI" + TAB, "ThINGS", "THINGS"},
        {"a name the WAD holds twice", "du" + TAB, "dupe", "DUPE"},
        {"a stored name in lower case", "low" + TAB, "low", "!LOW"},
        {"stored names with a control byte, 0x01 or 0x1f", "ct" + TAB, "ct", "!CT"},
        {"all 8 characters", "exactly" + TAB, "exactly8", "EXACTLY8"},
        {"more than a name holds", "exactly8x" + TAB, "exactly8x", "EXACTLY8X"},
        {"a whole name that a longer one begins with", "e1m1" + TAB, "e1m1", "E1M1"},
        {"a name that differs in its first letter only", "shi" + TAB, "shi",
         "!SHI"},
        {"a name with a tilde", "til" + TAB, "tilde~", "TILDE~"},
        {"a z typed in lower case", "doz" + TAB, "doze", "DOZE"},
        {"a Z completed in lower case", "do" + TAB, "doze", "DOZE"},
        {"a Z typed as a capital", "doZ" + TAB, "doZE", "DOZE"},
        {"an A typed as a capital", "Ar" + TAB, "ArEA", "AREA"},
        {"stored names with a lower-case a or z", "bad" + TAB, "bad", "!BAD"},
        {"a stored name with a blank", "sky" + TAB, "sky 1", "SKY 1"},
        {"a stored name with the delete byte", "del" + TAB, "del", "!DEL"},
        {"longer than the names it begins with, two Tabs", "e1m10x" + TAB + TAB, "e1m10x",
         "!E1M10X"},
    };
    for (const auto &c : cases) {
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, c.typed + "\r");
        s.t->wait_exit();
        // The answer's line right below the one before, and nothing listed.
        const bool found = c.searched[0] != '!';
        const std::string lump = found ? c.searched : c.searched.substr(1);
        EXPECT_TRUE(shows(*s.t, RAW_QUESTION + "out.raw\n" + LUMP_QUESTION + c.line + "\n" +
                                    searching("GAME.WAD", lump) + (found ? FOUND : not_found(lump))))
            << c.what << "\n" << s.t->output();
        std::remove(s.dir.at("out.raw").c_str());
    }
}

// Lump names come from the WAD's directory, matched in either letter case
// and completed in the case typed; a second Tab lists the choices, in the
// order of the directory.
TEST(Editing, TabCompletesALumpNameAndListsTheChoices)
{
    EDITOR_ONLY();
    session s;
    // A name the directory holds twice is listed once, whatever the bytes
    // behind its zero byte.
    s.dir.write("GAME.WAD", wad("PWAD", {{"MAPINFO", "map MAP01"},
                                         {"MAP01", ""},
                                         {"THINGS", "things"},
                                         {std::string("MAP01\0xy", 8), ""}}));
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    s.answer(LUMP_QUESTION, "map" + TAB + TAB);
    EXPECT_TRUE(shows(*s.t, LUMP_QUESTION + "map\nmapinfo  map01\n" + LUMP_QUESTION + "map"))
        << "the choices are not listed below the line\n" << s.t->output();
    s.t->type("i" + TAB + "\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_TRUE(shows(*s.t, "\n" + LUMP_QUESTION + "mapinfo\n")) << s.t->output();
    EXPECT_EQ(s.dir.read("out.raw"), "map MAP01");
}

// What the terminal is sent after the first `text` in `out` that it prints:
// control bytes and control sequences, which print nothing, left out.
std::string printed_after(const std::string &out, const std::string &text)
{
    std::string printed;
    std::size_t at = out.find(text);
    if (at == std::string::npos)
        return printed;
    for (std::size_t i = at + text.size(); i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            for (i += 2; i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7e); ++i) {
            }
        } else if (static_cast<unsigned char>(out[i]) >= 0x20) {
            printed += out[i];
        }
    }
    return printed;
}

// A Tab that can add nothing rings the bell; the choices are listed only
// when it is pressed again on the same line, as the shell lists them, with
// nothing but the line drawn again below them; a Tab that completes rings
// nothing.
TEST(Editing, ATabThatAddsNothingRingsTheBellAndASecondOneListsTheChoices)
{
    EDITOR_ONLY();
    const std::string RAW_LINE = RAW_QUESTION + "out.raw\n";
    const std::string ALPHAS = "alpha1.raw  alpha2.raw  alpha3.raw  alpha4.raw  alpha5.raw  alpha6.raw";
    const struct {
        const char *what;
        std::string raw_keys, lump_keys;
        std::string list;    // the choices listed, line by line; empty when none are
        std::string again;   // the line drawn again below them
        std::string screen;  // from the raw file's question to the search
        long bells;
    } cases[] = {
        {"nothing to complete", "out.raw", "zz" + TAB, "", "",
         RAW_LINE + LUMP_QUESTION + "zz\n" + searching("GAME.WAD", "ZZ"), 1},
        {"choices that agree no further than typed, one Tab", "out.raw", "map" + TAB + "i" + TAB, "", "",
         RAW_LINE + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 1},
        {"the same, two Tabs", "out.raw", "map" + TAB + TAB + "i" + TAB, "mapinfo  map01\n", LUMP_QUESTION + "map",
         RAW_LINE + LUMP_QUESTION + "map\nmapinfo  map01\n" + LUMP_QUESTION +
             "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 1},
        {"a Tab that completes as far as the choices agree, then one that lists them", "out.raw",
         "ma" + TAB + TAB + "i" + TAB, "mapinfo  map01\n", LUMP_QUESTION + "map",
         RAW_LINE + LUMP_QUESTION + "map\nmapinfo  map01\n" + LUMP_QUESTION +
             "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 0},
        {"a Tab on another line in between", "out.raw", "map" + TAB + "z" + TAB + BACKSPACE + TAB + "i" + TAB, "", "",
         RAW_LINE + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 3},
        {"the one choice typed whole, two Tabs", "out.raw", "things" + TAB + TAB, "", "",
         RAW_LINE + LUMP_QUESTION + "things\n" + searching("GAME.WAD", "THINGS"), 2},
        {"a Tab that completes", "out.raw", "mapi" + TAB, "", "",
         RAW_LINE + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 0},
        {"nothing typed: names that differ from their first letter on", "out.raw", TAB + "things", "", "",
         RAW_LINE + LUMP_QUESTION + "things\n" + searching("GAME.WAD", "THINGS"), 1},
        // "map" at the first question lists files on a second Tab; at the
        // second, a first Tab lists nothing.
        {"a Tab at the question before counts for nothing here", "map" + TAB + CTRL_U + "out.raw",
         "map" + TAB + "i" + TAB, "", "", RAW_LINE + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 2},
        // A Tab that completes the one choice, a folder, lists nothing: the
        // next, on the names in it that agree no further, rings the bell.
        {"a folder completed, then a Tab in it", "fo" + TAB + TAB + "new.raw", "mapinfo", "", "",
         RAW_QUESTION + "folder/new.raw\n" + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 1},
        // In the order of their names, whatever the folder's own order.
        {"file names that agree no further than typed, two Tabs", "alpha" + TAB + TAB + "1" + TAB, "mapinfo",
         ALPHAS + "\n", RAW_QUESTION + "alpha",
         RAW_QUESTION + "alpha\n" + ALPHAS + "\n" + RAW_QUESTION + "alpha1.raw\n" + LUMP_QUESTION +
             "mapinfo\n" + searching("GAME.WAD", "MAPINFO"), 1},
    };
    for (const auto &c : cases) {
        session s;
        for (char n = '1'; n <= '6'; ++n)
            s.dir.write(std::string("alpha") + n + ".raw", "old bytes");
        s.dir.write("map1.raw", "old bytes");
        s.dir.write("map2.raw", "old bytes");
        ASSERT_EQ(mkdir(s.dir.at("folder").c_str(), 0755), 0);
        s.dir.write("folder/one.raw", "old bytes");
        s.dir.write("folder/two.raw", "old bytes");
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.raw_keys + "\r");
        s.answer(LUMP_QUESTION, c.lump_keys + "\r");
        s.t->wait_exit();
        EXPECT_TRUE(shows(*s.t, c.screen)) << c.what << "\n" << s.t->output();
        std::string out = s.t->output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.bells) << c.what;
        if (!c.list.empty()) {
            EXPECT_EQ(printed_after(out, c.list).substr(0, c.again.size()), c.again)
                << c.what << ": more than the line is written below the list";
        }
    }
}

std::string in_small_letters(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string in_capitals(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The choices are listed in as many columns as the terminal is wide, each
// two wider than the longest choice, one at the least; a terminal that
// tells no width is taken as 80 columns wide.
TEST(Editing, ChoicesAreListedInAsManyColumnsAsTheTerminalHolds)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        int columns;
        std::string stem;  // of the names, each with a digit behind it
        int names, per_row;
    } cases[] = {
        {"80 columns", 80, "sounds0", 8, 8},
        {"no width told", 0, "sounds0", 8, 8},
        {"no width told, shorter names", 0, "sound0", 9, 8},
        {"40 columns", 40, "sounds0", 8, 4},
        {"19 columns, one short of two choices", 19, "sounds0", 8, 1},
        {"narrower than a choice", 6, "sounds0", 8, 1},
        {"one column", 1, "sounds0", 8, 1},
    };
    for (const auto &c : cases) {
        std::vector<lump> lumps;
        std::string list;
        for (int i = 1; i <= c.names; ++i) {
            std::string name = c.stem + std::to_string(i);
            lumps.push_back({in_capitals(name), "sound"});
            list += name + (i % c.per_row == 0 || i == c.names ? "\n" : "  ");
        }
        session s;
        s.dir.write("GAME.WAD", wad("PWAD", lumps));
        s.options.columns = c.columns;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, c.stem + TAB + TAB);
        EXPECT_TRUE(s.t->wait_for("\n" + list)) << c.what << "\n" << s.t->output();
        s.t->type("1" + TAB + "\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what;
        EXPECT_EQ(s.dir.read("out.raw"), "sound") << c.what;
    }
}

// At the lump-name question of -n, where the name is new, Tab has nothing
// to offer: it rings the bell and puts nothing into the answer.
TEST(Editing, TabOffersNothingForANewLumpName)
{
    EDITOR_ONLY();
    session s;
    s.dir.write("raw.lmp", "data");
    s.start({"raw.lmp", "-n"});
    s.answer(PWAD_QUESTION, "new.wad\r");
    s.answer(NEW_LUMP_QUESTION, "ma" + TAB + TAB + "p\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.read("new.wad"), header("PWAD", 1, 16) + "data" + entry(12, 4, "MAP"));
    std::string out = s.t->output();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2);
}

// Up goes back through the answers given before in the run; an empty
// answer, which the lump's name is asked again after, is not one of them.
TEST(Editing, UpRecallsAnEarlierAnswer)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        std::vector<std::string> lump_answers;  // typed each time the lump's name is asked for
    } cases[] = {
        {"the answer before", {UP + "\r"}},
        {"past an empty answer", {"\r", UP + "\r"}},
    };
    for (const auto &c : cases) {
        session s;
        s.dir.write("raw.lmp", "data");
        s.start({"raw.lmp", "-n"});
        s.answer(PWAD_QUESTION, "first.wad\r");
        // The editor draws the question again over the program's, so each
        // time it is asked the question is shown twice.
        for (std::size_t i = 0; i < c.lump_answers.size(); ++i)
            s.answer(NEW_LUMP_QUESTION, c.lump_answers[i], 2 * static_cast<int>(i) + 1);
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read("first.wad"), header("PWAD", 1, 16) + "data" + entry(12, 4, "FIRST.WA")) << c.what;
    }
}

// Stopped with Ctrl-Z while an answer is typed, the program gives the
// terminal back in the user's mode, and takes the editor's again when it
// goes on; stopped by SIGSTOP, which it cannot catch, it takes the editor's
// mode again from the shell's when continued; a SIGCONT alone (as bg or
// kill -CONT sends it) changes nothing. Where nothing can stop it (the
// terminal's own program, with no shell's job control, as under xterm -e),
// Ctrl-Z leaves the editor's mode as it was. Each way the answer is typed
// on as before.
TEST(Editing, SuspendedOrContinuedTheEditorGoesOnWithTheAnswer)
{
    EDITOR_ONLY();
    enum class way { ctrl_z, sigstop, sigcont, ctrl_z_without_job_control };
    const struct {
        const char *what;
        way how;
    } cases[] = {
        {"Ctrl-Z, then fg", way::ctrl_z},
        {"SIGSTOP, the shell's mode put back, then fg", way::sigstop},
        {"a SIGCONT alone", way::sigcont},
        {"Ctrl-Z with no job control", way::ctrl_z_without_job_control},
    };
    for (const auto &c : cases) {
        session s;
        if (c.how == way::ctrl_z_without_job_control) {
            s.start({"GAME.WAD", "-e"});
        } else {
            terminal_run::as_job job;
            job.shell_restores_its_mode = c.how == way::sigstop;
            s.start_as_job({"GAME.WAD", "-e"}, job);
        }
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, "ma");
        ASSERT_TRUE(shows(*s.t, LUMP_QUESTION + "ma")) << c.what;
        termios editing = s.t->mode();
        tcflag_t line_mode = ICANON | ECHO | ISIG;
        switch (c.how) {
        case way::ctrl_z:
        case way::sigstop:
            if (c.how == way::ctrl_z)
                s.t->type("\x1a");
            else
                s.t->signal_foreground(SIGSTOP);
            ASSERT_TRUE(s.t->wait_for(terminal_run::JOB_STOPPED)) << c.what;
            EXPECT_EQ(s.t->mode().c_lflag & line_mode, line_mode) << c.what << ": stopped in the editor's mode";
            s.t->type("\n");
            ASSERT_TRUE(s.t->wait_for_key_mode()) << c.what << ": the editor's mode is not back";
            // After Ctrl-Z the shell has moved on: the question and the
            // answer so far are drawn again below.
            if (c.how == way::ctrl_z) {
                EXPECT_TRUE(shows(*s.t, std::string(terminal_run::JOB_STOPPED) + "\n" + LUMP_QUESTION + "ma"))
                    << c.what << "\n" << s.t->output();
            }
            break;
        case way::sigcont:
            s.t->signal_foreground(SIGCONT);
            EXPECT_TRUE(s.t->still_running_after(300)) << c.what << ": the signal ended the answer";
            EXPECT_EQ(occurrences(s.t->output(), LUMP_QUESTION), 2) << c.what << ": the line was drawn again in place";
            break;
        case way::ctrl_z_without_job_control:
            // Its handler done, the program draws the line again, as after
            // any suspension.
            s.t->type("\x1a");
            ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION, 3)) << c.what << "\n" << s.t->output();
            break;
        }
        termios now = s.t->mode();
        EXPECT_TRUE(now.c_iflag == editing.c_iflag && now.c_oflag == editing.c_oflag &&
                    now.c_cflag == editing.c_cflag && now.c_lflag == editing.c_lflag &&
                    now.c_cc[VMIN] == editing.c_cc[VMIN] && now.c_cc[VTIME] == editing.c_cc[VTIME])
            << c.what << ": the terminal is not in the editor's mode as before";
        // Drawn again once for the stop, not at every key after it.
        const int drawn = occurrences(s.t->output(), LUMP_QUESTION);
        const int echoed = occurrences(s.t->output(), "p");
        s.t->type("p");
        ASSERT_TRUE(s.t->wait_for("p", echoed + 1)) << c.what << "\n" << s.t->output();
        EXPECT_EQ(occurrences(s.t->output(), LUMP_QUESTION), drawn) << c.what << ": a key drew the line again";
        s.t->type("i" + TAB + "\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read("out.raw"), "map MAP01") << c.what;
    }
}

// What strace makes happen on the terminal at the first question, which
// the program has to ride out: the read of the first key interrupted
// (EINTR), made again; SIGTSTP or SIGCONT right as the editor puts the
// terminal in its mode, before the program has taken that mode for its own
// (SIGTSTP stops nothing here, the terminal's own program with no job
// control, but its handler runs). Each way the editor reads in its mode, as
// in a run without them, and the answer is typed as usual.
TEST(Editing, InterruptionsAsTheEditorTakesTheTerminalChangeNothing)
{
    EDITOR_ONLY();
    NEEDS_STRACE();
    // strace takes it for the terminal the program runs on.
    const std::string TERMINAL = "/dev/stdin";
    // Typed once the editor reads, its first key drawn: by then the
    // program has taken the terminal's mode for its own.
    auto first_answer = [](session &s, termios &mode) {
        ASSERT_TRUE(s.t->wait_for(RAW_QUESTION)) << s.t->output();
        ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
        s.t->type("o");
        ASSERT_TRUE(shows(*s.t, RAW_QUESTION + "o")) << s.t->output();
        mode = s.t->mode();
        s.t->type("ut.raw\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
        EXPECT_EQ(s.dir.read("out.raw"), "map MAP01");
    };
    // A run as usual: the editor's mode, and which call on the terminal sets it.
    termios editors{};
    int sets_mode = 0;
    {
        session s;
        scratch logs;
        s.options.wrapper = logging_calls("ioctl", TERMINAL, logs.at("ioctl"));
        s.start({"GAME.WAD", "-e"});
        first_answer(s, editors);
        std::vector<std::string> calls = read_trace(logs.at("ioctl"));
        for (std::size_t i = 0; i < calls.size() && sets_mode == 0; ++i) {
            if (calls[i].find("TCSETS") != std::string::npos && calls[i].find("ICANON") == std::string::npos)
                sets_mode = static_cast<int>(i) + 1;
        }
        ASSERT_GT(sets_mode, 0) << "no call set the editor's mode";
    }
    const struct {
        const char *what;
        injection made;
    } cases[] = {
        {"the read of the first key interrupted", {"read", "error=EINTR", "1"}},
        {"SIGTSTP as the editor sets its mode", {"ioctl", "signal=SIGTSTP", std::to_string(sets_mode)}},
        {"SIGCONT as the editor sets its mode", {"ioctl", "signal=SIGCONT", std::to_string(sets_mode)}},
    };
    for (const auto &c : cases) {
        session s;
        s.options.wrapper = injecting_calls({c.made}, TERMINAL);
        s.start({"GAME.WAD", "-e"});
        termios mode{};
        first_answer(s, mode);
        EXPECT_TRUE(mode.c_iflag == editors.c_iflag && mode.c_oflag == editors.c_oflag &&
                    mode.c_cflag == editors.c_cflag && mode.c_lflag == editors.c_lflag &&
                    std::equal(mode.c_cc, mode.c_cc + NCCS, editors.c_cc))
            << c.what << ": the editor does not read in its usual mode";
    }
}

// Tab goes on completing however often it is pressed: each folder looked
// into gives its descriptor back. With few descriptors to spare, folders
// left open would end completion within a few Tabs.
TEST(Editing, TabGoesOnCompletingWithFewDescriptorsToSpare)
{
    EDITOR_ONLY();
    session s;
    ASSERT_EQ(mkdir(s.dir.at("folder").c_str(), 0755), 0);
    s.dir.write("folder/inner.raw", "old bytes");
    s.dir.write("folder/inner.bak", "");
    // In use: the standard three, the WAD, the editor's terminal and, at
    // its start, its terminal database. Descriptors the test inherited are
    // closed first, so that the limit counts the program's own alone.
    s.options.wrapper = {"/bin/sh", "-c", "exec 3<&- 4<&- 5<&- 6<&- && ulimit -n 7 && exec \"$@\"", "sh"};
    s.start({"GAME.WAD", "-e"});
    // The first Tab gives "folder/"; each of the next five looks into it again.
    s.answer(RAW_QUESTION, "fol" + TAB + "inner." + TAB + TAB + TAB + TAB + "r" + TAB + "\r");
    s.answer(LUMP_QUESTION, "mapinfo\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.read("folder/inner.raw"), "map MAP01");
}

// The editor opens the terminal once more for itself. With no descriptor
// left for that (the limit leaves the standard three and the WAD's), the
// answers are read as plain lines, and the run goes on until it needs one
// more descriptor, for the file it creates.
TEST(Editing, WithoutTheEditorTheAnswersAreReadAsPlainLines)
{
    EDITOR_ONLY();
    session s;
    s.options.wrapper = {"/bin/sh", "-c", "exec 3<&- && ulimit -n 4 && exec \"$@\"", "sh"};
#ifdef LUMPJACK_SANITIZED
    // The leak check at the end needs a descriptor of its own.
    s.options.wrapper.insert(s.options.wrapper.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
    s.start({"GAME.WAD", "-e"});
    ASSERT_TRUE(s.t->wait_for(RAW_QUESTION)) << s.t->output();
    s.t->type("out.raw\r");
    ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION));
    s.t->type("mapinfo\r");
    EXPECT_EQ(s.t->wait_exit(), 255) << s.t->output();
    EXPECT_TRUE(shows(*s.t, RAW_QUESTION + "out.raw\n" + LUMP_QUESTION + "mapinfo\n" + searching("GAME.WAD", "MAPINFO") +
                                FOUND + cannot_create("out.raw")))
        << s.t->output();
}

// Where the editor or its history cannot be made (as when the library runs
// out of memory), or the library lacks a function the editor uses (an old
// or cut-down build of it), the answers are read as the plain lines the
// terminal's own editing gives, and the run goes on as with the editor.
// Here it has one descriptor to spare, which the editor's terminal takes
// where the library loads: the file the run creates needs it given back.
// Read as plain lines, an answer that the end of input ends (Ctrl-D after
// it, and Ctrl-D again) still counts, and the end of input is the end: the
// next question ends the run at once, with nothing more read.
TEST(Editing, WithoutTheEditorTheEndOfInputIsTheEndForTheQuestionsAfter)
{
    EDITOR_ONLY();
    session s;
    s.options.env.push_back(std::string("LD_PRELOAD=") + no_editor_library());
    s.options.env.push_back("NO_EDITOR=el_init");
    s.start({"GAME.WAD", "-e"});
    ASSERT_TRUE(s.t->wait_for(RAW_QUESTION)) << s.t->output();
    s.t->type("out.raw\x04\x04");
    EXPECT_EQ(s.t->wait_exit(), 255) << "-1: the question after the end of input waits\n" << s.t->output();
    // The answer as the terminal echoed it, with no line end behind it; a
    // screen keeps no blank at a line's end.
    EXPECT_TRUE(shows(*s.t, RAW_QUESTION + "out.raw" + LUMP_QUESTION.substr(0, LUMP_QUESTION.size() - 1) + END_OF_INPUT))
        << s.t->output();
    EXPECT_FALSE(s.dir.exists("out.raw"));
}

TEST(Editing, WhereTheEditorCannotBeMadeTheAnswersAreReadAsPlainLines)
{
    EDITOR_ONLY();
    const std::string no_editor = std::string("LD_PRELOAD=") + no_editor_library();
    struct way {
        std::string what;
        std::vector<std::string> env;
    };
    std::vector<way> cases = {
        {"the editor cannot be made", {no_editor, "NO_EDITOR=el_init"}},
        {"its history cannot be made", {no_editor, "NO_EDITOR=history_winit"}},
        {"no libedit that can be loaded", {"LD_LIBRARY_PATH=" + libedit_without("libedit")}},
    };
    for (const char *function : {"el_init", "el_wset", "el_wgets", "el_wline", "el_winsertstr", "el_deletestr",
                                 "el_cursor", "el_beep", "el_wgetc", "history_winit", "history_wend", "history_w"})
        cases.push_back({std::string("a libedit without ") + function, {"LD_LIBRARY_PATH=" + libedit_without(function)}});
    for (const auto &c : cases) {
        session s;
        s.options.env.insert(s.options.env.end(), c.env.begin(), c.env.end());
        // In use: the standard three and the WAD.
        s.options.wrapper = {"/bin/sh", "-c", "exec 3<&- 4<&- && ulimit -n 5 && exec \"$@\"", "sh"};
#ifdef LUMPJACK_SANITIZED
        // The leak check at the end needs a descriptor of its own.
        s.options.wrapper.insert(s.options.wrapper.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
        s.start({"GAME.WAD", "-e"});
        ASSERT_TRUE(s.t->wait_for(RAW_QUESTION)) << c.what << "\n" << s.t->output();
        s.t->type("out.raw\r");
        ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION)) << c.what << "\n" << s.t->output();
        s.t->type("mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read("out.raw"), "map MAP01") << c.what;
        // No editor drew the questions again.
        EXPECT_EQ(occurrences(s.t->output(), RAW_QUESTION), 1) << c.what << "\n" << s.t->output();
        EXPECT_EQ(occurrences(s.t->output(), LUMP_QUESTION), 1) << c.what << "\n" << s.t->output();
    }
}

// Ctrl-C, Ctrl-D, and a SIGTERM from elsewhere while an answer is typed:
// each ends the run with the terminal back in the user's mode.
TEST(Editing, CtrlCAndCtrlDEndTheRunWithTheTerminalRestored)
{
    EDITOR_ONLY();
    const std::string TERMINATED = "SIGTERM";
    for (const std::string key : {"\x03", "\x04", "SIGTERM"}) {
        session s;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        if (key == TERMINATED) {
            ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION)) << s.t->output();
            ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
            s.t->send_signal(SIGTERM);
        } else {
            s.answer(LUMP_QUESTION, key);
        }
        int status = s.t->wait_exit();
        termios mode = s.t->mode();
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG))
            << key << ": the terminal was left in the editor's mode";
        if (key == TERMINATED) {
            EXPECT_EQ(s.t->signal(), SIGTERM);
        } else if (key == "\x03") {
            EXPECT_EQ(s.t->signal(), SIGINT);
        } else {
            EXPECT_EQ(status, 255);
            EXPECT_TRUE(shows(*s.t, "entry to extract:" + END_OF_INPUT + "\n"))
                << "Ctrl-D drew something\n" << s.t->output();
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

// The terminal as the program found it, setting for setting, after every
// way out of a question, from settings a user may well have that are not
// the usual ones: the line editor's own set-up is never taken for them.
TEST(Editing, EveryWayOutLeavesTheTerminalAsItWasFound)
{
    EDITOR_ONLY();
    const std::string ANSWER = "answer", CTRL_D = "\x04", CTRL_C = "\x03", TERMINATED = "SIGTERM";
    for (const std::string &way : {ANSWER, CTRL_D, CTRL_C, TERMINATED}) {
        session s;
        s.options.settings = [](termios &mode) {
            mode.c_iflag = (mode.c_iflag & ~tcflag_t{ICRNL}) | INLCR;
            mode.c_oflag |= ONLRET;
            mode.c_lflag = (mode.c_lflag & ~tcflag_t{ECHO | IEXTEN}) | NOFLSH | ECHONL;
            for (int c : {VSUSP, VWERASE, VLNEXT, VDISCARD, VREPRINT})
                mode.c_cc[c] = _POSIX_VDISABLE;
            mode.c_cc[VKILL] = 0x18;
        };
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        if (way == TERMINATED) {
            ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION)) << s.t->output();
            ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
            s.t->send_signal(SIGTERM);
        } else {
            s.answer(LUMP_QUESTION, way == ANSWER ? "mapinfo\r" : way);
        }
        s.t->wait_exit();
        const termios &before = s.t->first_mode(), after = s.t->mode();
        EXPECT_EQ(after.c_iflag, before.c_iflag) << way;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << way;
        EXPECT_EQ(after.c_cflag, before.c_cflag) << way;
        EXPECT_EQ(after.c_lflag, before.c_lflag) << way;
        for (int c = 0; c < NCCS; ++c)
            EXPECT_EQ(after.c_cc[c], before.c_cc[c]) << way << ": control character " << c;
        EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before)) << way;
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << way;
        EXPECT_EQ(s.dir.exists("out.raw"), way == ANSWER) << way;
    }
}

// An answer is the bytes typed, whatever the locale says of them: UTF-8
// where the locale is C or POSIX, and bytes that are no UTF-8 at all.
TEST(Editing, TypedBytesAreTheAnswerInAnyLocale)
{
    EDITOR_ONLY();
    // Where the system has no C.UTF-8, the user's locale is taken: here a
    // UTF-8 one by a name of its own, made of the system's C.UTF-8 data.
    scratch locales;
    bool user_locale = false;
    for (const char *data : {"/usr/lib/locale/C.utf8", "/usr/lib/locale/C.UTF-8"}) {
        if (!user_locale && access(data, R_OK) == 0)
            user_locale = symlink(data, locales.at("xx_XX.UTF-8").c_str()) == 0;
    }
    // The C1 controls, U+0080 to U+009F, typed in UTF-8 (a Windows-1252
    // text read as Latin-1 makes them: its en dash becomes U+0096).
    std::string c1 = "ab cd";
    for (int code = 0x80; code <= 0x9f; ++code)
        c1 += std::string("\xc2") + static_cast<char>(code);
    c1 += "x.raw";
    const struct {
        const char *locale;
        std::string typed;
        bool drawn;  // shown on the line as typed
        bool no_c_utf8 = false;
    } cases[] = {
        {"LC_ALL=C", c1, false},
        {"LC_ALL=C.UTF-8", c1, false},
        {"LC_ALL=C", c1, false, true},
        {"LC_ALL=C", "caf\xc3\xa9.raw", true},
        {"LC_ALL=POSIX", "\xe6\x97\xa5\xf0\x9f\x98\x80.raw", true},
        {"LC_ALL=C", "caf\xe9.raw", false},
        {"LC_ALL=C.UTF-8", "caf\xe9.raw", false},
        {"LC_ALL=C.UTF-8", "caf\x80.raw", false},
        {"LC_ALL=C.UTF-8", "\xe2\x82.raw", false},
        {"LC_ALL=xx_XX.UTF-8", "caf\xc3\xa9.raw", true, true},
        // Neither C.UTF-8 nor a UTF-8 locale of the user's: the bytes still.
        {"LC_ALL=C", "caf\xc3\xa9.raw", false, true},
        {"LC_ALL=C", "\xe6\x97\xa5\xc3\xbc\xf0\x9f\x98\x80.raw", false, true},
    };
    for (const auto &c : cases) {
        if (c.no_c_utf8 && !user_locale) {
            ADD_FAILURE() << "no C.UTF-8 locale data on this system to make a user's locale of";
            continue;
        }
        session s;
        s.options.env.push_back(c.locale);
        if (c.no_c_utf8) {
            s.options.env.push_back(std::string("LD_PRELOAD=") + no_c_utf8_library());
            s.options.env.push_back("LOCPATH=" + locales.path());
        }
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.typed + "\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.locale << " " << c.typed << "\n" << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", c.typed})) << c.locale << " " << c.typed;
        if (c.drawn) {
            EXPECT_TRUE(shows(*s.t, RAW_QUESTION + c.typed + "\n")) << c.locale << "\n" << s.t->output();
        }
        // A C1 control reaches the terminal only as something else.
        const std::string out = s.t->output();
        for (std::size_t at = out.find('\xc2'); at != std::string::npos; at = out.find('\xc2', at + 1)) {
            const unsigned char next = at + 1 < out.size() ? static_cast<unsigned char>(out[at + 1]) : 0;
            EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << c.locale << ": a C1 control drawn as itself";
        }
    }
}

// In a locale whose characters take at most two bytes (GBK), where there
// is no C.UTF-8, what is typed in UTF-8 is still taken as its characters,
// and drawn as them, never as the numbers of its bytes.
TEST(Editing, TypedCharactersAreDrawnAsThemInALocaleOfTwoBytesACharacter)
{
    EDITOR_ONLY();
    scratch locales;
    if (std::system(("localedef -i zh_CN -f GBK " + locales.at("zh_CN.GBK") + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make zh_CN.GBK here (the locales package is missing)";
    session s;
    s.options.env.push_back("LC_ALL=zh_CN.GBK");
    s.options.env.push_back(std::string("LD_PRELOAD=") + no_c_utf8_library());
    s.options.env.push_back("LOCPATH=" + locales.path());
    const std::string typed = "\xe6\x97\xa5\xe6\x9c\xac.raw";  // two CJK characters
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, typed);
    // Drawn in the locale's own bytes for them.
    ASSERT_TRUE(s.t->wait_for(RAW_QUESTION + "\xc8\xd5\xb1\xbe.raw")) << s.t->output();
    s.t->type("\r");
    s.answer(LUMP_QUESTION, "mapinfo\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", typed}));
    EXPECT_EQ(s.t->output().find("\\U+DC"), std::string::npos) << s.t->output();
}

// Ctrl-V takes the next key's byte as it is, as at a shell's prompt: a line
// feed for Ctrl-J and a carriage return for Ctrl-M. A carriage return at
// the very end is no part of an answer, typed or read, as of a DOS line end.
TEST(Editing, CtrlVPutsTheNextKeysOwnByteIntoTheAnswer)
{
    EDITOR_ONLY();
    const struct {
        std::string keys, name;
    } cases[] = {{"a\x16\nb\x16\rc\r", "a\nb\rc"}, {"a\x16\r\r", "a"}};
    for (const auto &c : cases) {
        session s;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.keys);
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", c.name}));
    }
}

// The key after Ctrl-V is taken as typed also when the program is continued
// while it waits for that key: Ctrl-C then goes into the answer and ends
// nothing.
TEST(Editing, AfterCtrlVAContinuedRunStillTakesTheNextKeyAsTyped)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        bool stopped;
    } cases[] = {{"a SIGCONT alone", false}, {"SIGSTOP, the shell's mode put back, then fg", true}};
    for (const auto &c : cases) {
        session s;
        terminal_run::as_job job;
        job.shell_restores_its_mode = true;
        s.start_as_job({"GAME.WAD", "-e"}, job);
        s.answer(RAW_QUESTION, "a\x16");
        // The editor waits for the quoted key with signals off.
        bool quoting = false;
        for (int waited = 0; waited < step_timeout_ms() && !(quoting = (s.t->mode().c_lflag & ISIG) == 0); waited += 10) {
            if (!s.t->still_running_after(10))
                break;
        }
        ASSERT_TRUE(quoting) << c.what << "\n" << s.t->output();
        if (c.stopped) {
            s.t->signal_foreground(SIGSTOP);
            ASSERT_TRUE(s.t->wait_for(terminal_run::JOB_STOPPED)) << c.what;
            s.t->type("\n");
        } else {
            s.t->signal_foreground(SIGCONT);
        }
        ASSERT_TRUE(s.t->still_running_after(300)) << c.what;
        EXPECT_EQ(s.t->mode().c_lflag & ISIG, 0u) << c.what << ": the editor's mode before Ctrl-V is back";
        s.t->type("\x03" "b\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", "a\x03" "b"})) << c.what;
    }
}

// More choices than the terminal has lines (25 here; 24 for a terminal
// that tells none) are listed only once the user says so, as readline
// asks; the line is drawn again either way.
TEST(Editing, MoreChoicesThanTheTerminalHasLinesAreListedWhenAskedFor)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        int names;
        std::string answer;  // typed after the second Tab
        bool asked, listed;
        long bells;
        int rows = -1;
    } cases[] = {
        {"as many as there are lines", 25, "", false, true, 1},
        {"one more, and n", 26, "n", true, false, 1},
        {"one more, and Delete", 26, BACKSPACE, true, false, 1},
        {"one more, and y", 26, "y", true, true, 1},
        {"one more, and a blank", 26, " ", true, true, 1},
        {"one more, a key that is no answer, then y", 26, "xy", true, true, 2},
        {"no height told, 24", 24, "", false, true, 1, 0},
        {"no height told, 25, and y", 25, "y", true, true, 1, 0},
        {"a terminal of one line, 10, and y", 10, "y", true, true, 1, 1},
    };
    for (const auto &c : cases) {
        std::vector<lump> lumps;
        for (int i = 1; i <= c.names; ++i)
            lumps.push_back({"SND" + std::string(i < 10 ? "0" : "") + std::to_string(i), "sound"});
        const std::string question = "\n" + choices_question(c.names);
        session s;
        s.dir.write("GAME.WAD", wad("PWAD", lumps));
        s.options.rows = c.rows;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, "snd" + TAB + TAB + c.answer);
        ASSERT_TRUE(shows(*s.t, LUMP_QUESTION + "snd")) << c.what;
        EXPECT_TRUE(s.t->wait_for(LUMP_QUESTION, 3)) << c.what << ": the line is not drawn again\n" << s.t->output();
        s.t->type("01\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        std::string out = s.t->output();
        EXPECT_EQ(out.find(question) != std::string::npos, c.asked) << c.what << "\n" << out;
        EXPECT_EQ(out.find("snd01  snd02") != std::string::npos, c.listed) << c.what << "\n" << out;
        // The answer to the question ends its line: the list, or the line
        // again, comes below it.
        if (c.asked) {
            EXPECT_TRUE(shows(*s.t, "possibilities? (y or n)\n" + (c.listed ? "snd01  snd02" : LUMP_QUESTION + "snd01")))
                << c.what << "\n" << out;
        }
        EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.bells) << c.what;
        EXPECT_EQ(s.dir.read("out.raw"), "sound") << c.what;
    }
}

// The list holds each name of the directory once, and the question counts
// each once, however many names there are: more than Tab holds at once
// (32768) are found in more readings of the directory. Past the first
// 1048576 entries that match, the question says that the names were
// looked for in those.
TEST(Editing, EachNameIsListedOnceHoweverManyThereAre)
{
    EDITOR_ONLY();
    auto numbered = [](int n) {
        std::string digits = std::to_string(n);
        return "N" + std::string(7 - digits.size(), '0') + digits;
    };
    const struct {
        const char *what;
        int names;
        std::vector<std::string> again;  // stored once more, after all the others
        bool all_again;                  // every name stored twice
        std::string question;
    } cases[] = {
        {"a thousand, and two stored twice", 1000, {"N0000007", "N0000999"}, false, choices_question(1000)},
        {"8193, each stored twice", 8193, {}, true, choices_question(8193)},
        {"40000, each stored twice", 40000, {}, true, choices_question(40000)},
        {"more names than entries looked at", (1 << 20) + 1, {}, false,
         "Display all 1048576 possibilities found in the first 1048576 matching entries? (y or n)"},
    };
    for (const auto &c : cases) {
        session s;
        {
            // Written an entry at a time: the program's process begins as
            // a copy of this one, whose memory the peak would count.
            std::ofstream out(s.dir.at("GAME.WAD"), std::ios::binary | std::ios::trunc);
            const std::uint32_t count = static_cast<std::uint32_t>(c.names * (c.all_again ? 2 : 1) + c.again.size());
            out << header("PWAD", count, 12);
            for (int round = 0; round < (c.all_again ? 2 : 1); ++round) {
                for (int n = 0; n < c.names; ++n)
                    out << entry(12, 0, numbered(n));
            }
            for (const std::string &name : c.again)
                out << entry(12, 0, name);
        }
        const bool listed = c.names < 100000;
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, "n" + TAB + TAB);
        ASSERT_TRUE(s.t->wait_for(c.question, 1, LIST_TIMEOUT_MS)) << c.what;
        s.t->type(listed ? "y" : "n");
        ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION, 3, LIST_TIMEOUT_MS)) << c.what;
        s.t->type(CTRL_U + "x\r");
        EXPECT_EQ(s.t->wait_exit(), 255) << c.what;
        if (!listed)
            continue;
        std::string out = s.t->output();
        for (int n = 0; n < c.names; n += 97)
            EXPECT_EQ(occurrences(out, in_small_letters(numbered(n))), 1) << c.what << ": " << numbered(n);
        for (const std::string &name : c.again)
            EXPECT_EQ(occurrences(out, in_small_letters(name)), 1) << c.what << ": " << name;
        EXPECT_EQ(occurrences(out, in_small_letters(numbered(c.names - 1))), 1) << c.what << ": the last";
    }
}

// A hang-up at the question while signals cut the editor's wait short:
// the read that finds the terminal gone is the end of the input, and is
// not made again.
TEST(Editing, AHangUpWhileSignalsCutTheWaitShortEndsTheInput)
{
    EDITOR_ONLY();
    session s;
    s.options.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
#ifdef LUMPJACK_SANITIZED
    // The leak check at the end stops the program's threads, which signals
    // still arriving would set going again.
    s.options.wrapper.insert(s.options.wrapper.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION));
    ASSERT_TRUE(s.t->wait_for_key_mode());
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop)
            s.t->send_signal(SIGCONT);
    });
    EXPECT_TRUE(s.t->still_running_after(100));
    s.t->hang_up();
    stop = true;
    flood.join();
    EXPECT_EQ(s.t->wait_exit(), 255) << "-1: still running after the hang-up";
    EXPECT_FALSE(s.dir.exists("out.raw"));
}

// The list of choices goes to the terminal a large piece at a time, as a
// listing goes to its output: 20000 names, 200 KB, in a few writes, not
// one a line.
TEST(Editing, TheListOfChoicesGoesToTheTerminalInFewWrites)
{
    EDITOR_ONLY();
    NEEDS_STRACE();
    session s;
    std::vector<lump> lumps;
    for (int n = 0; n < 20000; ++n)
        lumps.push_back({"S" + std::to_string(1000000 + n), ""});
    s.dir.write("GAME.WAD", wad("PWAD", lumps));
    const std::string log = s.dir.at("writes.log");
    s.options.wrapper = logging_calls("write", "", log);
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    s.answer(LUMP_QUESTION, "s" + TAB + TAB);
    ASSERT_TRUE(s.t->wait_for(choices_question(20000))) << s.t->output();
    s.t->type("y");
    ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION, 3, LIST_TIMEOUT_MS)) << s.t->output().substr(0, 2000);
    s.t->type(CTRL_U + "x\r");
    EXPECT_EQ(s.t->wait_exit(), 255);
    EXPECT_EQ(occurrences(s.t->output(), "s1019999"), 1);
    const std::vector<std::string> writes = read_trace(log);
    EXPECT_LT(writes.size(), 60u) << "writes for a list of 2500 lines";
}

// Tab keeps no more of the directory than the answer needs: on a million
// entries that all match what is typed, each a name of its own, listing
// them asked for and declined, the run's peak memory is within 1 MiB of
// that of the same keys on ten.
TEST(Editing, TabOnAMillionEntriesTakesTheMemoryItTakesOnTen)
{
    EDITOR_ONLY();
    long peak[2] = {0, 0};
    const std::uint32_t counts[2] = {10, 1000000};
    for (int i = 0; i < 2; ++i) {
        session s;
        {
            // Written an entry at a time: the program's process begins as
            // a copy of this one, whose memory the peak would count.
            std::ofstream out(s.dir.at("GAME.WAD"), std::ios::binary | std::ios::trunc);
            out << header("PWAD", counts[i], 12);
            for (std::uint32_t n = 0; n < counts[i]; ++n) {
                std::string digits = std::to_string(n);
                out << entry(12, 0, "L" + std::string(7 - digits.size(), '0') + digits);
            }
        }
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, "out.raw\r");
        s.answer(LUMP_QUESTION, "l" + TAB + TAB + "n");
        // The line drawn again below the list, or below the question.
        ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION, 3, LIST_TIMEOUT_MS)) << counts[i] << "\n" << s.t->output().substr(0, 2000);
        ASSERT_TRUE(s.t->wait_for_key_mode());
        peak[i] = s.t->peak_kib();
        s.t->type(CTRL_U + "none\r");
        EXPECT_EQ(s.t->wait_exit(), 255) << counts[i];
        EXPECT_TRUE(shows(*s.t, searching("GAME.WAD", "NONE") + not_found("NONE")));
    }
    ASSERT_GT(peak[0], 0);
    EXPECT_LT(peak[1] - peak[0], 1024) << "KiB more at a million entries than at ten: " << peak[1] << " against "
                                       << peak[0];
}

// Tab never puts a control byte or half a character into the line: the
// choices of file names holding a line feed, or beginning with two letters
// of one UTF-8 lead byte, are listed instead, each as a terminal may show
// it.
TEST(Editing, ChoicesThatTheLineCannotTakeAreListed)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        std::vector<std::string> names;  // in the folder "u"
        std::string typed, listed;
    } cases[] = {
        {"a line feed in both names", {"nl\nfake1", "nl\nfake2"}, "u/n", "nl?fake1  nl?fake2"},
        {"a line feed in the one name", {"nl\nfake"}, "u/n", ""},
        {"\u00e9 and \u00e8, listed in the order of their bytes", {"\xc3\xa9" "1.raw", "\xc3\xa8" "2.raw"}, "u/",
         "??2.raw  ??1.raw"},
    };
    for (const auto &c : cases) {
        session s;
        ASSERT_EQ(mkdir(s.dir.at("u").c_str(), 0755), 0);
        for (const std::string &name : c.names)
            s.dir.write("u/" + name, "old bytes");
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.typed + TAB + TAB + CTRL_U + "out.raw\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        std::string line = RAW_QUESTION + (c.typed == "u/n" ? "u/nl" : c.typed);
        if (c.listed.empty())
            EXPECT_EQ(occurrences(s.t->output(), "fake"), 0) << c.what << "\n" << s.t->output();
        else
            EXPECT_TRUE(shows(*s.t, line + "\n" + c.listed + "\n")) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read("out.raw"), "map MAP01") << c.what;
    }
}

// A byte that begins no character is drawn as a code that names it (U+DC00
// and the byte), whatever follows; the lead byte of a character whose rest
// does not come is drawn so once the rest is overdue, without waiting for
// the next key, also after a signal ended an earlier wait. The answer is
// the bytes typed.
TEST(Editing, BytesThatBeginNoCharacterAreDrawnByTheirValue)
{
    EDITOR_ONLY();
    const struct {
        std::string typed, shown;
        bool continued = false;  // a SIGCONT reaches the editor's wait first
    } cases[] = {
        {"caf\xe9", "caf\\U+DCE9"},
        {"\xff\x80", "\\U+DCFF\\U+DC80"},
        {"ab\xc3", "ab\\U+DCC3"},
        {"ab\xc3", "ab\\U+DCC3", true},
        {"ab\xf0\x9f\x98", "ab\\U+DCF0\\U+DC9F\\U+DC98"},
        // A lead byte that the next character's lead byte follows.
        {"\xc3\xc3\xa9", "\\U+DCC3\xc3\xa9"},
    };
    for (const auto &c : cases) {
        session s;
        s.options.env.push_back("LC_ALL=C.UTF-8");
        s.start({"GAME.WAD", "-e"});
        if (c.continued) {
            ASSERT_TRUE(s.t->wait_for(RAW_QUESTION)) << s.t->output();
            ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
            s.t->signal_foreground(SIGCONT);
            ASSERT_TRUE(s.t->still_running_after(300));
            s.t->type(c.typed);
        } else {
            s.answer(RAW_QUESTION, c.typed);
        }
        EXPECT_TRUE(shows(*s.t, RAW_QUESTION + c.shown)) << c.shown << "\n" << s.t->output();
        s.t->type(".raw\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.shown << "\n" << s.t->output();
        EXPECT_EQ(s.dir.names(), (std::vector<std::string>{"GAME.WAD", c.typed + ".raw"})) << c.shown;
    }
}

// A hang-up at the question before a long list of choices is the end of
// the input there too: the run ends as at a hang-up on the line, nothing
// created.
TEST(Editing, AHangUpAtTheQuestionBeforeTheChoicesEndsTheInput)
{
    EDITOR_ONLY();
    std::vector<lump> lumps;
    for (int i = 10; i < 40; ++i)
        lumps.push_back({"SND" + std::to_string(i), "sound"});
    session s;
    s.dir.write("GAME.WAD", wad("PWAD", lumps));
    s.options.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    s.answer(LUMP_QUESTION, "snd" + TAB + TAB);
    ASSERT_TRUE(s.t->wait_for(choices_question(30))) << s.t->output();
    s.t->hang_up();
    EXPECT_EQ(s.t->wait_exit(), 255) << "-1: still running after the hang-up";
    EXPECT_FALSE(s.dir.exists("out.raw"));
}

// The terminal is the user's again from the last answer on: a SIGCONT
// while the run goes on (here its output held, so that it waits to write)
// leaves it in the user's mode, as it was found.
TEST(Editing, ASigcontAfterTheLastAnswerLeavesTheTerminalAsItWasFound)
{
    EDITOR_ONLY();
    output_terminal screen;
    session s;
    s.start({"GAME.WAD", "-e"}, screen.path());
    ASSERT_TRUE(screen.wait_for(RAW_QUESTION)) << screen.text();
    ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
    s.t->type("out.raw\r");
    ASSERT_TRUE(screen.wait_for(LUMP_QUESTION)) << screen.text();
    ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
    screen.hold();
    s.t->type("mapinfo\r");
    ASSERT_TRUE(s.t->wait_for_line_mode()) << "the terminal is not given back after the answer";
    s.t->send_signal(SIGCONT);
    EXPECT_TRUE(s.t->still_running_after(300)) << "the run did not wait for its output";
    screen.release();
    EXPECT_EQ(s.t->wait_exit(), 0) << screen.text();
    const termios &before = s.t->first_mode(), after = s.t->mode();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_TRUE(std::equal(after.c_cc, after.c_cc + NCCS, before.c_cc));
    EXPECT_EQ(s.dir.read("out.raw"), "map MAP01");
}

// Only a Tab that found several choices on the line makes the next one on
// it list them, however the folder changes in between: a Tab right after
// one that completed the one file there was, or found the one file typed
// whole, rings the bell first, and where the choices have gone down to the
// one typed whole, a Tab rings the bell and lists nothing.
TEST(Editing, OnlyATabThatFoundSeveralChoicesMakesTheNextOneListThem)
{
    EDITOR_ONLY();
    const struct {
        const char *what;
        std::vector<std::string> files, added, removed;
        std::string typed, line;  // the line after the first Tab
        long bells;               // rung by the first Tab
    } cases[] = {
        {"one file completed, then one more beside it", {"unique.raw"}, {"unique.raw.bak"}, {}, "uni", "unique.raw", 0},
        {"one file typed whole, then one more beside it", {"ab.raw"}, {"ab.raw.bak"}, {}, "ab.raw", "ab.raw", 1},
        {"two files, then only the one typed whole", {"ab.raw", "ab.raw.bak"}, {}, {"ab.raw.bak"}, "ab.raw",
         "ab.raw", 1},
    };
    for (const auto &c : cases) {
        session s;
        for (const std::string &name : c.files)
            s.dir.write(name, "old bytes");
        s.start({"GAME.WAD", "-e"});
        s.answer(RAW_QUESTION, c.typed + TAB);
        ASSERT_TRUE(shows(*s.t, RAW_QUESTION + c.line)) << c.what << "\n" << s.t->output();
        if (c.bells > 0) {
            ASSERT_TRUE(s.t->wait_for("\a", c.bells)) << c.what << "\n" << s.t->output();
        }
        for (const std::string &name : c.added)
            s.dir.write(name, "old bytes");
        for (const std::string &name : c.removed)
            ASSERT_EQ(unlink(s.dir.at(name).c_str()), 0) << c.what;
        s.t->type(TAB);
        EXPECT_TRUE(s.t->wait_for("\a", c.bells + 1)) << c.what << ": the Tab rang no bell\n" << s.t->output();
        s.t->type("\r");
        s.answer(LUMP_QUESTION, "mapinfo\r");
        EXPECT_EQ(s.t->wait_exit(), 0) << c.what << "\n" << s.t->output();
        EXPECT_EQ(s.dir.read(c.line), "map MAP01") << c.what;
        // Drawn by the program and once over it by the editor, and never
        // again below a list.
        EXPECT_EQ(occurrences(s.t->output(), RAW_QUESTION), 2) << c.what << "\n" << s.t->output();
    }
}

// A folder is told by the type its entry gives, without a look at it that
// may fail (a folder that may be read but not searched): Tab still
// completes its name as a folder's.
TEST(Editing, TabTellsAFolderByItsEntryWhereItCannotBeLookedAt)
{
    EDITOR_ONLY();
    NEEDS_STRACE();
    session s;
    ASSERT_EQ(mkdir(s.dir.at("sub").c_str(), 0755), 0);
    // strace fails the look-ups by the name the program would give the
    // folder: the entry's name in the current folder, ".".
    s.options.wrapper = failing_call("newfstatat", "EACCES", "1+", "./sub");
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "su" + TAB + "x.raw\r");
    s.answer(LUMP_QUESTION, "mapinfo\r");
    EXPECT_EQ(s.t->wait_exit(), 0) << s.t->output();
    EXPECT_EQ(s.dir.read("sub/x.raw"), "map MAP01") << s.t->output();
}

// Signals that the program catches while its list of choices waits for the
// terminal to take it (its output not read for a while) lose none of the
// list: each write goes on once the handler is done.
TEST(Editing, SignalsWhileTheChoicesWaitToBeWrittenLoseNoneOfThem)
{
    EDITOR_ONLY();
    auto numbered = [](int n) {
        std::string digits = std::to_string(n);
        return "N" + std::string(7 - digits.size(), '0') + digits;
    };
    const int names = 8000;
    std::vector<lump> lumps;
    for (int n = 0; n < names; ++n)
        lumps.push_back({numbered(n), ""});
    session s;
    s.dir.write("GAME.WAD", wad("PWAD", lumps));
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    s.answer(LUMP_QUESTION, "n" + TAB + TAB);
    ASSERT_TRUE(s.t->wait_for(choices_question(names))) << s.t->output();
    s.t->type("y");
    // Nothing is read from the terminal meanwhile: the list fills it and
    // its writes wait.
    for (int i = 0; i < 100; ++i) {
        s.t->send_signal(SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION, 3, LIST_TIMEOUT_MS)) << "the line is not drawn again below the list";
    s.t->type(CTRL_U + "x\r");
    EXPECT_EQ(s.t->wait_exit(), 255);
    const std::string out = s.t->output();
    int missing = 0;
    for (int n = 0; n < names; ++n)
        missing += occurrences(out, in_small_letters(numbered(n))) == 1 ? 0 : 1;
    EXPECT_EQ(missing, 0) << "names not listed once";
}

// A signal sent to the program alone while an answer is typed ends the
// program alone: the others of its process group (here a command started
// before it in the background, as the other commands of a pipeline are)
// never get it.
TEST(Editing, ASignalToTheProgramAloneReachesNoOtherProcess)
{
    EDITOR_ONLY();
    session s;
    // The hang-up that the end of the terminal's session sends it is ignored
    // from before it is forked, so that it cannot come first; the program
    // itself starts with the hang-up's default action.
    s.options.wrapper = {"/bin/sh", "-c", "trap '' HUP; sleep 60 & echo $! >sleeper.pid; trap - HUP; exec \"$@\"",
                         "sh"};
    s.start({"GAME.WAD", "-e"});
    s.answer(RAW_QUESTION, "out.raw\r");
    ASSERT_TRUE(s.t->wait_for(LUMP_QUESTION)) << s.t->output();
    ASSERT_TRUE(s.t->wait_for_key_mode()) << "the editor is not reading";
    s.t->send_signal(SIGTERM);
    EXPECT_EQ(s.t->wait_exit(), -1);
    EXPECT_EQ(s.t->signal(), SIGTERM);
    const pid_t sleeper = static_cast<pid_t>(std::stol(s.dir.read("sleeper.pid")));
    // Still asleep: a signal would have ended it, reaped or not.
    std::ifstream status("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid, name, state;
    status >> pid >> name >> state;
    EXPECT_EQ(state, "S") << "the process beside the program is not waiting as before";
    kill(sleeper, SIGKILL);
}

}  // namespace
