// The system side of the program: the start of a run, files and their
// identity, standard output, error and input, and the page key. The
// operations reach the system only through here; each platform has its own
// implementation under src/platform/, which includes nothing of the
// program's but this header. A backend only makes the system's calls:
// every rule about what it does with them is the program's, in src/, and
// the few of those rules that a backend needs too are given at the end.
#ifndef LUMPJACK_PLATFORM_H
#define LUMPJACK_PLATFORM_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// ---- The run -----------------------------------------------------------

// Called before anything else, with main's arguments. Opens the null
// device on any of standard input, output and error that is closed, so that
// no file the program opens can take its place (ends the run with 255 when
// that cannot be done), and lets a closed pipe on standard output end the
// run quietly, as it ends cat. On Windows it also replaces the arguments
// by those of the wide command line, in UTF-8, the program's own encoding
// of names.
void start_run(int &argc, char **&argv);

// ---- Files ---------------------------------------------------------------

// An open file. Every read says at which offset it reads; the writes follow
// one another from the file's start.
struct platform_file;

// Which of standard output and standard error lead to the input, so that
// writing to them would change it. A stream that cannot be looked at
// counts as leading to it: `output_known` is false where standard output
// could not be.
struct standard_streams {
    bool output = false;
    bool error = false;
    bool output_known = true;
};

// Finds the input by `name` as typed or, where file names are
// case-sensitive and no file has exactly that name, by the one file in the
// same directory whose name differs from it only in letter case; opens it
// for reading only, and tells in `streams` which standard streams lead to
// it: to the file opened or, where it cannot be opened, to the file the
// name leads to (none when it leads nowhere). The name is looked up once.
// Directories never open; a FIFO waits for its writer. Null when the file
// cannot be opened.
platform_file *open_input(const char *name, standard_streams &streams);

// Whether two ways to a file lead to one file.
enum class sameness { same, different, unknown };

// Whether `name` leads to the file open as `input`, looked at by name, so
// that the input is recognised even where it cannot be opened for writing;
// a name that leads nowhere leads to another file.
sameness names_same_file(const char *name, const platform_file *input);

// The longest path the system opens, and how long `name` is as the system
// will open it, in the units its limit counts: on POSIX the name's bytes
// (PATH_MAX less the terminator); on Windows the UTF-16 units of the whole
// path as the program opens it, "\\?\" prefix included.
#ifdef _WIN32
constexpr std::size_t LONGEST_PATH = 32767;
#else
constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;
#endif
std::size_t opened_path_length(const char *name);

// Opens `name` for writing, creating it when it does not exist. An existing
// file is never emptied here: empty_file does that once the caller is
// ready. A file that holds bytes already (a regular file, a block device)
// is opened for reading as well where the system allows it, so that
// read_at reads them; any other as before, for writing alone (a FIFO
// opened for reading too would no longer wait for its reader). Null when
// it cannot be opened for writing.
platform_file *open_output(const char *name);

// Whether the files open as `a` and `b` are one.
sameness same_file(const platform_file *a, const platform_file *b);

// Which of standard output and standard error lead to `file`, a file to
// create, as open_input tells it for the input: a terminal or another
// device that holds no file's bytes never counts. A stream that cannot be
// looked at counts as leading to it, as there.
standard_streams streams_leading_to(const platform_file *file);

// Cuts a file opened by open_output to length 0 (a device or a pipe is
// left alone, and so may be a file that is empty already). False when the
// system refuses.
bool empty_file(platform_file *file);

struct file_read {
    std::size_t got = 0;  // bytes delivered, from the start of the buffer
    bool failed = false;  // an error, not the end of the file, cut it short
};
// Reads up to `size` bytes at `offset`; fewer only at the end of the file
// or on an error. A file that cannot be read at an offset (a pipe) is read
// on from where it is, so only the offsets that follow on are reached.
file_read read_at(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size);

// Writes `size` bytes behind what was written before: how many went out
// before a failure stopped it (`size` when all did), as read_at tells what
// it got.
std::size_t write_all(platform_file *file, const void *buffer, std::size_t size);

// The length of a file, found without reading it; false for a file that
// has none (a pipe, a terminal).
bool size_of(platform_file *file, std::uint64_t &size);

// Closes the file; false when the system reports that what was written
// may not all be there.
bool close_file(platform_file *file);

// The system's own words for why the last of the calls above that failed
// did ("No space left on device"), as a message shows them; empty when the
// system gave no reason (two pipes that nothing tells apart).
std::string failure_reason();

// ---- Standard output, error and input --------------------------------------

// True when standard output is a terminal (the console on Windows).
bool output_is_terminal();

// True when standard error is a terminal, and when it is the same file,
// pipe or terminal as standard output.
bool error_is_terminal();
bool error_shares_output();

// Whether the terminal's own editing of a typed line puts a control key's
// byte into it (the Windows console does: Ctrl-G shows there as ^G), where
// the program's own editor on POSIX puts one in only after Ctrl-V, as asked.
#ifdef _WIN32
constexpr bool TERMINAL_TYPES_CONTROL_BYTES = true;
#else
constexpr bool TERMINAL_TYPES_CONTROL_BYTES = false;
#endif

// Whether a terminal may be shown the printable characters beyond ASCII
// of a name that is the system's text: the Windows console, which is
// written as Unicode, may; a POSIX terminal, which takes bytes that could
// control it, may not.
#ifdef _WIN32
constexpr bool TERMINAL_SHOWS_UNICODE = true;
#else
constexpr bool TERMINAL_SHOWS_UNICODE = false;
#endif

// `name`, the system's text (a file name, a typed answer), as redirected
// standard output or error holds it: on Windows in the console's output
// code page, as the console's own commands write; elsewhere as it is. Lump
// names are bytes, and are written as stored.
std::string redirected_name(const std::string &name);

// Writes all of `size` bytes to standard output, or to standard error, as
// they are: on Windows the console takes them as the Unicode text they
// are, and a file or a pipe gets each "\n" as "\r\n", as text files have
// it there.
enum class stream_write {
    written,
    failed,       // failure_reason says why
    reader_gone,  // a pipe whose reader has closed it
};
enum class standard_stream { output, error };
stream_write write_standard(standard_stream stream, const char *text, std::size_t size);

// The file that standard output or error writes to, opened for reading,
// so that its bytes can be compared; null where it holds none that can
// be read back (a pipe, a terminal, another device than a block device)
// or cannot be opened so.
platform_file *open_standard_file(standard_stream stream);

// True when standard input is a terminal (the console on Windows).
bool input_is_terminal();

// True when the console window shows standard output and closes the moment
// the run ends, before what it shows can be read: on Windows a console of
// the program's own, as Explorer starts it, which no other process shares.
// Never on POSIX, where a terminal outlives the programs run in it.
bool console_closes_with_run();

// What a question asks for, and so what Tab does in its answer when it is
// typed on a terminal.
enum class answer_kind {
    file_to_create,   // a file's name: Tab completes the names of its folder
    lump_to_extract,  // a lump of the input: Tab completes the input's names
    new_lump_name,    // a name the user makes up: Tab completes nothing
};
// Hands a choice on, to be counted, compared or shown.
using take_choice = std::function<void(const std::string &choice)>;
struct answer_help {
    answer_kind kind = answer_kind::new_lump_name;
    // For a lump to extract: hands each choice for `typed` to `take` (the
    // rule of the operation that asks); false when some were left out.
    std::function<bool(const std::string &typed, const take_choice &take)> each_lump_choice = nullptr;
    // The question as it stands on its line of the terminal, which an
    // editor draws again as the line changes; null where standard output
    // is not the terminal.
    const char *shown_prompt = nullptr;
};

// Reads one line of standard input into `line`, without its "\n":
// `terminated` tells whether a "\n" ended it. At most `longest` + 2 bytes
// are taken from a file or a pipe, so that a line too long for the caller
// shows as such without reading all of it; on a terminal the line is
// edited as `help` says. False at the end of input (or on an error) before
// any byte.
bool read_input_line(std::string &line, bool &terminated, std::size_t longest, const answer_help &help);

// An answer that names a file, read from a redirected standard input, as
// the program holds names: on Windows UTF-8, so an answer that is not
// UTF-8 is read in the console's input code page (the one cmd's echo
// writes a file in; the OEM code page without a console). Elsewhere the
// bytes are the name.
std::string name_from_redirected_answer(const std::string &answer);

// How paths are written: the separator of folders (on Windows "/" works as
// well), whether letter case tells names apart and a leading "." hides a
// name, as the system's own tools treat them, and whether a path may begin
// with a drive's letter and colon ("C:name").
#ifdef _WIN32
constexpr char FOLDER_SEPARATOR = '\\';
constexpr bool NAMES_IGNORE_CASE = true;
constexpr bool DOT_HIDES_NAMES = false;
constexpr bool DRIVE_LETTERS = true;
#else
constexpr char FOLDER_SEPARATOR = '/';
constexpr bool NAMES_IGNORE_CASE = false;
constexpr bool DOT_HIDES_NAMES = true;
constexpr bool DRIVE_LETTERS = false;
#endif
constexpr bool is_folder_separator(char c)
{
    return c == FOLDER_SEPARATOR || c == '/';
}

// Hands each entry of the folder `folder` (as typed: "" for the current
// folder) to `take`, with whether it is a folder itself (a link to one
// counts); nothing when the folder cannot be read.
void each_folder_entry(const std::string &folder,
                       const std::function<void(const std::string &name, bool is_folder)> &take);

// ---- The page key ------------------------------------------------------

// Waits for one key on the terminal, without echo and without Enter, and
// returns its character code: 0 for a key that sends an escape sequence or
// an extended key, 27 for Escape alone, the first byte of a multi-byte
// character. Without a terminal to read from it returns at once with a
// code that is not "q" or "Q". The caller has made its prompt visible.
unsigned char read_key();

// ---- The program's own rules, for the platform layer too ----------------
// Written once in src/, and used on both sides of this header.

// UTF-8 as RFC 3629 has it (src/utf8.cpp). A character begins with a lead
// byte C2-DF, E0-EF or F0-F4, which utf8_lead_length gives 2, 3 or 4 bytes
// (1 for any other byte), and goes on with the bytes utf8_follows allows as
// its byte number `index` (from 1). utf8_length is the length of the
// character that begins `text` (`size` bytes, at least 1): 1 for a byte
// that begins none, and for a lead byte whose continuation bytes are
// missing.
std::size_t utf8_lead_length(unsigned char lead);
bool utf8_follows(unsigned char lead, std::size_t index, unsigned char byte);
std::size_t utf8_length(const char *text, std::size_t size);
// The character of `length` (> 1) bytes at `text`, as utf8_length found it.
char32_t utf8_decode(const char *text, std::size_t length);
// Appends the UTF-8 form of the character `code`.
void utf8_append(std::string &out, char32_t code);
// True when every byte from 0x80 of `text` belongs to a character.
bool is_utf8(const char *text, std::size_t size);

// Tab at a question whose answer is typed on a terminal (src/complete.cpp):
// the choices for `typed`, the answer up to the cursor, are whole answers,
// each once. Lump names come from the input's directory, read entry by
// entry, so that nothing here grows with its size.
struct tab_choices {
    std::size_t count = 0;   // how many choices there are
    std::string common;      // what all of them begin with, whole characters
                             // and no control byte beyond what is typed
    std::size_t widest = 0;  // the widest choice, as a terminal shows it
    bool all = true;         // false: more than these could not be looked at
};
tab_choices find_choices(const answer_help &help, const std::string &typed);
// Hands each choice, as a terminal may show it, to `show`, in the order
// they are listed: lump names in the directory's order, file names in the
// order of their bytes, a folder's separator left out of the comparison.
void show_choices(const answer_help &help, const std::string &typed, const take_choice &show);
// The choice that follows `current` (`forward`) or comes before it in the
// order of their names, as cmd has it, from the last round to the first;
// the first or the last when `current` is empty. Empty when there is none.
std::string adjacent_choice(const answer_help &help, const std::string &typed, const std::string &current,
                            bool forward);

// What each Tab does (src/tab.cpp). On POSIX, as a shell's editor has it: a
// Tab completes as far as the choices agree; one that can add nothing
// rings the bell, and a second such Tab on the same line lists the
// choices. `state` lasts for one answer.
struct shell_tab {
    std::string line;       // the line as the last Tab left it
    bool listable = false;  // that Tab found several choices
};
enum class tab_step {
    ring,      // the bell, and nothing else
    complete,  // `added` goes in at the cursor
    list,      // the choices, `found`, are listed below the line
};
struct tab_press {
    tab_step step = tab_step::ring;
    std::string added;
    tab_choices found;
};
// A Tab on `line`, whose cursor is `cursor` bytes into it.
tab_press press_tab(shell_tab &state, const answer_help &help, const std::string &line, std::size_t cursor);
// The terminal's size or, where it tells none, that of the usual terminal.
struct screen_size {
    std::size_t columns, lines;
};
screen_size screen_of(std::size_t columns_told, std::size_t lines_told);
// More choices than the terminal has lines, or choices some of which were
// left out, are listed only once the user says so to choices_question
// (src/messages.cpp), with one key.
bool asks_before_listing(const tab_choices &found, const screen_size &screen);
std::string choices_question(const tab_choices &found);
enum class reply { yes, no, neither };
reply reply_to_question(char32_t key);
// The list: the choices in rows of as many columns as the screen holds,
// each row a line, handed to `write` a large piece at a time.
void write_choice_list(const answer_help &help, const std::string &typed, const tab_choices &found,
                       const screen_size &screen, const std::function<void(const char *bytes, std::size_t size)> &write);

// On the Windows console, as cmd has it: each Tab puts the next whole
// choice in place of the line, Shift-Tab (`forward` false) the one before,
// and where the one choice comes round again, completing goes on inside it,
// as in a folder. `before` and `after` are the line on either side of the
// cursor; the line the Tab makes is returned, and without a choice that is
// the line as it was. `state` lasts for one answer.
struct cmd_tab {
    std::string typed;    // what the choices in turn are the choices for
    std::string current;  // the choice in place; empty before the first
};
std::string press_cmd_tab(cmd_tab &state, const answer_help &help, const std::string &before, const std::string &after,
                          bool forward);

#endif
