// Every system call that the program makes on its files and standard
// streams, made to fail in turn with strace's fault injection, each with
// the one outcome that is right for it.
//
// A run without failures is traced first. What each of its calls is follows
// from the trace: the descriptor it works on (the input's and the created
// file's come from their openat, 0, 1 and 2 are the standard streams) and
// where in the run it comes (the header, the directory, the copy). The
// loader's and the runtimes' calls come before the program's own first
// call, its check that descriptor 0 is open, and are left alone. Each call
// is then made to fail on its own with EINTR, EIO and ENOSPC, and with EIO
// on it and on every later call of its kind; RULES says how each run must
// end. Every run's injection is checked against its own trace, so that a
// run is judged only when it failed the call that it was meant to, and no
// run may change its input.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "support.h"

using namespace test;

namespace {

// Everything that works on a descriptor or names a file, so that every call
// of a kind the sweep fails is counted, as strace's when= counts them.
const char *const TRACED = "%desc,%file";

// The kinds of call the sweep makes fail. lseek is not among them: the
// program reads at offsets and never repositions a file (EveryCallHasARule
// fails should a call of another kind appear).
const char *const SWEPT[] = {"fcntl", "newfstatat", "openat",    "ioctl", "read",
                             "pread64", "write",   "ftruncate", "close"};

struct injected_error {
    const char *name;
    int number;
};
const injected_error ONCE[] = {{"EINTR", EINTR}, {"EIO", EIO}, {"ENOSPC", ENOSPC}};
// EINTR on every later call is retried for ever, by design, as safe_read
// does; ENOSPC takes the paths that EIO takes.
const injected_error EVERY_LATER = {"EIO", EIO};

enum class operation { extract, create, list };

// The texts that end a run which reports a failure.
enum class message { cannot_open, read_error, cannot_create, cannot_empty, write_error, end_of_input };

enum class ending {
    completes,     // as a run without failures: its status, standard output and error, and file created
    reports,       // status 255, and standard output is what a clean run shows up to there, then `said`
    stdout_fails,  // status 255, standard output cut where it failed, its error on standard error; all else done
    cut_off,       // status 255, standard output cut where writing stopped working, nothing on standard error
    either,        // completes, or ends with 255 as a run that did not complete
    error_lost,    // as a run without failures, but with nothing on standard error
    refuses,       // status 255, nothing on standard output, the file to create untouched; on standard
                   // error at most the line saying that standard output could not be told apart
};

struct outcome {
    ending how;
    message said = message::cannot_open;  // for `reports`
};

// A failure of a call and of every later call of its kind.
enum class repeated {
    same,                 // ends as a single failure of this call does
    passed_over,          // the run goes on as after a single failure: the next call of the kind decides
    read_error,           // a search: the block's failed read is tried entry by entry, and those reads fail too
    entries_unread,       // a listing: entries from this read's first on are shown blank, with a warning
    cut_off,              // no later write gets out, on standard output or error
    muted,                // as passed_over, and nothing is written to standard error from then on
    refuses,              // the standard streams cannot be told from the input either: refused there
    refused_muted,        // ends as a single failure does, and standard error cannot be told from the
                          // file to create either: nothing is written to it
    stand_in_fails,       // the open for writing alone, which stands in for it, fails too
};

enum class role {
    descriptor_check, terminal_check, name_lookup, output_guard, error_guard, stream_pairing, stream_content,
    input_open, input_check, header_read, search_read, listing_read, answer_read, stdout_write, stderr_write,
    input_identity, output_open_readable, output_open, output_identity, output_content, output_stream_check,
    output_stdout_guard, output_stderr_guard, output_check, output_emptying, input_size, lump_read, output_write,
    output_close, input_close, unknown,
};

struct rule {
    role what;
    const char *is;
    outcome on_eintr, on_error;  // failing once with EINTR; with EIO or ENOSPC
    repeated on_every_later;
    // A single failure leaves standard error untold from the file to
    // create: nothing is written to it.
    bool mutes = false;
};

constexpr outcome COMPLETES{ending::completes};
constexpr outcome reports(message said)
{
    return {ending::reports, said};
}

// An EINTR on a read or a write of a file or a standard stream, and on an
// open or a truncation, is tried again. A stat is never interrupted in
// practice, so an EINTR there is reported as any other failure; so is one on
// the close of the created file, whose descriptor Linux has then released
// without vouching for the data. A failed look-up that finds a file by its
// name, check for a terminal or check that a standard descriptor is open
// cannot change what the run does here: the descriptor's own fstat follows
// each look-up, and the answers "not a terminal" and "open" are right.
const rule RULES[] = {
    {role::descriptor_check, "the check that a standard descriptor is open", COMPLETES, COMPLETES,
     repeated::passed_over},
    {role::terminal_check, "the check whether a standard stream is a terminal", COMPLETES, COMPLETES,
     repeated::passed_over},
    {role::name_lookup, "a look-up by name", COMPLETES, COMPLETES, repeated::passed_over},
    // A standard stream that cannot be told apart from the input may be the
    // input, as the file to create may be: nothing is written to standard
    // output then, and nothing to standard error. Whether standard error
    // shares standard output only decides a line break.
    {role::output_guard, "a comparison of standard output with the input", {ending::refuses}, {ending::refuses},
     repeated::same},
    {role::error_guard, "the comparison of standard error with the input", {ending::error_lost},
     {ending::error_lost}, repeated::muted},
    {role::stream_pairing, "the comparison of standard error with standard output", COMPLETES, COMPLETES,
     repeated::passed_over},
    // A file whose bytes cannot be read back is not compared with the
    // input's: the look, the open, the reads and the close of standard
    // output's or error's file, and of the file to create, decide nothing
    // when they fail.
    {role::stream_content, "a read-back of the file of standard output or error to compare it with the input",
     COMPLETES, COMPLETES, repeated::passed_over},
    {role::input_open, "the open of the input", COMPLETES, reports(message::cannot_open), repeated::same},
    // The input just opened that cannot be looked at is not opened; its
    // name then tells whether a standard stream leads to it, as when the
    // open fails, unless that look fails too.
    {role::input_check, "the fstat of the input just opened", reports(message::cannot_open),
     reports(message::cannot_open), repeated::refuses},
    {role::header_read, "the read of the header", COMPLETES, reports(message::read_error), repeated::same},
    {role::search_read, "a read of the directory in the search", COMPLETES, COMPLETES, repeated::read_error},
    {role::listing_read, "a read of the directory in the listing", COMPLETES, COMPLETES, repeated::entries_unread},
    {role::answer_read, "a read of the answers", COMPLETES, reports(message::end_of_input), repeated::same},
    {role::stdout_write, "a write to standard output", COMPLETES, {ending::stdout_fails}, repeated::cut_off},
    {role::input_identity, "the fstat of the input that tells it from the file to create",
     reports(message::cannot_create), reports(message::cannot_create), repeated::same},
    // An existing file is opened for reading too where it can be; the
    // open for writing alone stands in where that fails.
    {role::output_open_readable, "the open of the file to create for reading and writing", COMPLETES, COMPLETES,
     repeated::stand_in_fails},
    {role::output_open, "the open of the file to create", COMPLETES, reports(message::cannot_create), repeated::same},
    {role::output_identity, "the fstat of the file to create that tells it from the input",
     reports(message::cannot_create), reports(message::cannot_create), repeated::same},
    {role::output_content, "a look at or a read of the file to create or the input to compare their bytes",
     COMPLETES, COMPLETES, repeated::passed_over},
    // Standard output or error that may be the file to create would mix
    // the program's messages into it: the file is refused, and standard
    // error that may be it gets nothing.
    {role::output_stream_check, "the fstat of the file to create that tells it from the standard streams",
     reports(message::cannot_create), reports(message::cannot_create), repeated::refused_muted, true},
    {role::output_stdout_guard, "the comparison of standard output with the file to create",
     reports(message::cannot_create), reports(message::cannot_create), repeated::refused_muted},
    {role::output_stderr_guard, "the comparison of standard error with the file to create",
     reports(message::cannot_create), reports(message::cannot_create), repeated::refused_muted, true},
    {role::output_check, "the fstat of the file to create before it is emptied", reports(message::cannot_empty),
     reports(message::cannot_empty), repeated::same},
    {role::output_emptying, "the truncation of the file to create", COMPLETES, reports(message::cannot_empty),
     repeated::same},
    {role::input_size, "the fstat that gives the raw file's length", reports(message::read_error),
     reports(message::read_error), repeated::same},
    {role::lump_read, "a read of the data to copy", COMPLETES, reports(message::read_error), repeated::same},
    {role::output_write, "a write to the file being created", COMPLETES, reports(message::write_error),
     repeated::cut_off},
    {role::output_close, "the close of the file created", reports(message::write_error), reports(message::write_error),
     repeated::same},
    // Nothing was written through the input, so nothing can be lost when
    // its close fails: passing over it and reporting it are both right.
    {role::input_close, "the close of the input", {ending::either}, {ending::either}, repeated::passed_over},
    // There is nowhere left to report a failure of standard error.
    {role::stderr_write, "a write to standard error", COMPLETES, {ending::error_lost}, repeated::same},
};

const rule &rule_of(role what)
{
    for (const rule &r : RULES) {
        if (r.what == what)
            return r;
    }
    throw std::logic_error("a call without a rule");
}

bool starts_with(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An excerpt of `bytes` from `at`, escaped, for a failure message that
// must not print megabytes.
std::string excerpt(const std::string &bytes, std::size_t at)
{
    std::string shown = "\"";
    for (std::size_t i = at; i < bytes.size() && i < at + 48; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? "%c" : "\\x%02x", c);
        shown += escaped;
    }
    return shown + (at + 48 < bytes.size() ? "\"..." : "\"");
}

std::size_t first_difference(const std::string &a, const std::string &b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = first_difference(actual, expected);
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " are right; from byte " << at << " they are " << excerpt(actual, at)
                                         << " where " << excerpt(expected, at) << " is right";
}

// True when `part` is how `whole` starts.
::testing::AssertionResult start_of(const std::string &part, const std::string &whole)
{
    if (starts_with(whole, part))
        return ::testing::AssertionSuccess();
    std::size_t at = first_difference(part, whole);
    return ::testing::AssertionFailure() << "not the start of the right bytes: " << part.size() << " bytes, from byte "
                                         << at << " " << excerpt(part, at) << " where " << excerpt(whole, at)
                                         << " is right";
}

struct scenario {
    std::string name;
    operation op = operation::list;
    std::string input_name, input;    // the input as typed, and its bytes
    std::string shown;                // the input's name in messages
    std::string answers;
    std::string output_name;          // the file to create; empty for a listing
    std::optional<std::string> before;  // its bytes before each run, when it exists then
    std::string output;               // its bytes after a clean run
    std::string out;                  // standard output of a clean run
    std::string stdout_file;          // where standard output goes; empty: a pipe
    std::vector<lump> lumps;          // a listing's directory
    std::size_t readable = SIZE_MAX;  // a listing: the entries before the end of a cut file
    // Standard output appended to the input, which a clean run refuses
    // with `err` and status 255: nothing may reach the input, whatever fails.
    bool stdout_is_input = false;
    std::string err;
    int status = 0;

    std::vector<std::string> args() const
    {
        return {input_name, op == operation::extract ? "-e" : op == operation::create ? "-n" : "-l"};
    }

    // The line on standard error that gives the system's reason, `error`,
    // with the name as typed; none where the run ends for no such reason.
    std::string reason(message said, int error) const
    {
        if (said == message::end_of_input)
            return "";
        const bool input = said == message::cannot_open || said == message::read_error;
        return "lumpjack: " + (input ? input_name : output_name) + ": " + std::strerror(error) + "\n";
    }

    std::string text(message said) const
    {
        switch (said) {
        case message::cannot_open:
            return op == operation::create ? unable_to_open_raw_file(shown) : unable_to_open_wad(shown);
        case message::read_error:
            return reading_error(shown);
        case message::cannot_create:
            return cannot_create(output_name);
        case message::cannot_empty:
            // -e empties the file as it creates it; -n keeps an existing
            // file until the header is about to be written.
            return op == operation::extract ? text(message::cannot_create) : text(message::write_error);
        case message::write_error:
            return writing_error(output_name);
        case message::end_of_input:
            return END_OF_INPUT;
        }
        return "";
    }

    // The listing, with the entries from `unread_from` on shown blank, and
    // those the file does not hold.
    std::string listing(std::size_t unread_from) const
    {
        unread_from = std::min(unread_from, readable);
        std::string text = listing_head(shown, "PWAD", static_cast<long long>(lumps.size()));
        long long offset = 12;
        for (std::size_t i = 0; i < lumps.size(); ++i) {
            long long size = static_cast<long long>(lumps[i].data.size());
            if (prompt_before(i))
                text += PAGE_PROMPT;
            text += i < unread_from ? entry_line(lumps[i].name, size, offset) : entry_line("", 0, 0);
            offset += size;
        }
        return text;
    }

    std::uint32_t dirpointer() const
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(input[8 + static_cast<std::size_t>(i)]);
        return value;
    }
};


// The lump to extract starts off any block boundary and has more than a
// block of bytes behind it, so that a copy that reads from the wrong place
// or too far still finds bytes. The 100 KB cases write over an existing
// file, which a failure before it is emptied must leave as it was; the
// 1 MiB cases create theirs. The listing's output is more than standard
// output's buffer holds, so that a write to it fails in the middle of the
// listing too, and its directory takes several reads; a second listing is
// of a WAD cut short, so that it writes a warning. The last two write
// their standard output onto their input (lumpjack self.wad -l >> self.wad),
// which a run without failures refuses before it writes anything.
const std::vector<scenario> &scenarios()
{
    static const std::vector<scenario> all = [] {
        std::vector<scenario> made;
        for (std::size_t size : {100u * 1000u, 1024u * 1024u}) {
            const bool small = size < 1024 * 1024;
            const std::string data = pattern(size, 7);
            scenario extract;
            extract.name = small ? "Extract100KB" : "Extract1MiB";
            extract.op = operation::extract;
            extract.input_name = "Game.wad";
            extract.input = wad("PWAD", {{"SMALL", "abc"}, {"BIG", data}, {"AFTER", pattern(40000, 13)}});
            extract.shown = "GAME.WAD";
            extract.answers = "out.raw\nbig\n";
            extract.output_name = "out.raw";
            if (small)
                extract.before = pattern(5000, 11);
            extract.output = data;
            extract.out = EXTRACT_QUESTIONS + searching("GAME.WAD", "BIG") + FOUND + extracted("out.raw");
            made.push_back(extract);

            scenario create;
            create.name = small ? "Create100KB" : "Create1MiB";
            create.op = operation::create;
            create.input_name = "raw.bin";
            create.input = data;
            create.shown = "RAW.BIN";
            create.answers = "out.wad\nbig\n";
            create.output_name = "out.wad";
            create.before = extract.before;
            const std::uint32_t length = static_cast<std::uint32_t>(size);
            create.output = header("PWAD", 1, length + 12) + data + entry(12, length, "BIG");
            create.out = CREATE_QUESTIONS + inserting("RAW.BIN", "BIG", "out.wad") + created("out.wad");
            made.push_back(create);
        }

        // A listing of `count` entries from `input_name`, to standard output
        // in `stdout_file` (empty: a pipe); a listing of a WAD cut short
        // shows the entries from `readable` on blank and says so on
        // standard error.
        auto listing_of = [](const char *name, unsigned count, const std::string &prefix, const std::string &input_name,
                             const std::string &shown, const std::string &stdout_file, std::size_t readable) {
            scenario s;
            s.name = name;
            s.op = operation::list;
            for (unsigned i = 0; i < count; ++i)
                s.lumps.push_back({prefix + std::to_string(i), pattern(i % 7, i)});
            const std::string whole = wad("PWAD", s.lumps);
            s.input_name = input_name;
            s.shown = shown;
            s.stdout_file = stdout_file;
            s.readable = std::min<std::size_t>(readable, count);
            s.input = s.readable == count ? whole : whole.substr(0, whole.size() - (count - s.readable) * 16 + 9);
            s.out = s.listing(count);
            if (s.readable < count)
                s.err = unread_warning(shown, count - s.readable, count);
            return s;
        };
        made.push_back(listing_of("List9000Entries", 9000, "E", "Many.wad", "MANY.WAD", "listing.txt", SIZE_MAX));
        // A download that broke off inside the directory's second block: the
        // entries from there on are shown blank and said so on standard
        // error, which so has a line that a failure can lose or a guard must
        // hold back.
        made.push_back(listing_of("ListCutWad", 4600, "C", "Cut.wad", "CUT.WAD", "", 4130));

        // Standard output appended to the input: refused before a byte is written.
        auto onto_itself = [](const char *name, operation op, const std::string &input_name, const std::string &input,
                              const std::string &shown, const std::string &answers, const std::string &output_name) {
            scenario s;
            s.name = name;
            s.op = op;
            s.input_name = input_name;
            s.input = input;
            s.shown = shown;
            s.answers = answers;
            s.output_name = output_name;
            s.stdout_is_input = true;
            s.err = input_is_standard_output(shown);
            s.status = 255;
            return s;
        };
        made.push_back(onto_itself("ListOntoItself", operation::list, "Self.wad", wad("PWAD", numbered_lumps(3)),
                                   "SELF.WAD", "", ""));
        made.push_back(onto_itself("CreateOntoItself", operation::create, "raw.bin", pattern(1000, 17), "RAW.BIN",
                                   "out.wad\nbig\n", "out.wad"));
        return made;
    }();
    return all;
}

// One of the program's own calls in the clean run.
struct call {
    traced_call seen;
    int nth = 0;                 // its position among all calls of its kind, from 1, as when= counts
    role what = role::unknown;
    std::size_t printed = 0;     // bytes written to standard output before it
    std::uint64_t first_entry = 0;  // a directory read: the index of the first entry it reads
};

struct traced_run {
    std::vector<call> calls;
    // The positions in `calls` of the open, the emptying and the close of
    // the file to create, or calls.size(). A file that holds no bytes is
    // not truncated: it is empty from the fstat that finds so.
    std::size_t output_opened, output_emptied, output_closed;
    bool output_truncated = false;
    bool stdout_is_input;
};

bool is_call_to(const call *c, const char *name, int fd)
{
    return c != nullptr && c->seen.name == name && c->seen.fd() == fd;
}

// What each of the program's own calls is, from the calls themselves and
// from what came before and after them.
traced_run classify(const std::vector<std::string> &lines, const scenario &s)
{
    traced_run t;
    std::map<std::string, int> seen_of_kind;
    bool own = false;
    for (const std::string &line : lines) {
        call c;
        c.seen = parse_call(line);
        c.nth = ++seen_of_kind[c.seen.name];
        own = own || starts_with(line, "fcntl(0, F_GETFD)");
        // Anonymous memory is no file's.
        bool anonymous = (c.seen.name == "mmap" || c.seen.name == "munmap") &&
                         (c.seen.args.size() < 5 || c.seen.args[4] == "-1");
        if (own && !anonymous)
            t.calls.push_back(c);
    }

    const std::string input_path = "\"" + s.input_name + "\"", output_path = "\"" + s.output_name + "\"";
    int input = -1, output = -1, reader = -1;
    bool input_checked = false, header_read = false, output_identified = false, output_measured = false;
    bool emptied = false;
    // Right after the guards of the standard streams, their files are read
    // back where they hold bytes, to compare them with the input's.
    bool reading_back = false;
    std::size_t printed = 0;
    t.output_opened = t.output_emptied = t.output_closed = t.calls.size();
    t.stdout_is_input = s.stdout_is_input;
    for (std::size_t i = 0; i < t.calls.size(); ++i) {
        call &c = t.calls[i];
        const traced_call &seen = c.seen;
        const call *next = i + 1 < t.calls.size() ? &t.calls[i + 1] : nullptr;
        const call *previous = i > 0 ? &t.calls[i - 1] : nullptr;
        const int fd = seen.fd();
        const std::string &name = seen.name;
        role &what = c.what;
        c.printed = printed;
        if (reading_back) {
            const bool reopened = name == "openat" && seen.args.size() > 1 && starts_with(seen.args[1], "\"/proc/self/fd/");
            reading_back = (name == "newfstatat" && (fd == 1 || fd == 2)) || reopened ||
                           (reader >= 0 && (fd == reader || (name == "pread64" && fd == input)));
            if (reopened)
                reader = static_cast<int>(seen.result);
            else if (name == "close" && fd == reader)
                reader = -1;
        }
        if (reading_back) {
            what = role::stream_content;
        } else if (name == "fcntl" && fd >= 0 && fd <= 2 && seen.args.size() == 2 && seen.args[1] == "F_GETFD") {
            what = role::descriptor_check;
        } else if (name == "ioctl" && fd >= 0 && fd <= 2 && seen.args.size() > 1 && seen.args[1] == "TCGETS") {
            what = role::terminal_check;
        } else if (name == "openat" && seen.args.size() > 2 && seen.args[1] == input_path &&
                   starts_with(seen.args[2], "O_RDONLY")) {
            what = role::input_open;
            input = static_cast<int>(seen.result);
        } else if (name == "openat" && seen.args.size() > 2 && !s.output_name.empty() && seen.args[1] == output_path &&
                   seen.args[2].find("O_CREAT") != std::string::npos) {
            what = starts_with(seen.args[2], "O_RDWR") ? role::output_open_readable : role::output_open;
            output = static_cast<int>(seen.result);
            t.output_opened = i;
        } else if (name == "newfstatat" && seen.args.size() > 1 && seen.args[0] == "AT_FDCWD" &&
                   (seen.args[1] == input_path || (!s.output_name.empty() && seen.args[1] == output_path))) {
            // The look-up of the input's name that the standard streams' are
            // compared with is the guard's; the others find a file.
            what = seen.args[1] == input_path && is_call_to(next, "newfstatat", 1) ? role::output_guard
                                                                                    : role::name_lookup;
        } else if (name == "newfstatat" && (fd == 1 || fd == 2)) {
            // The input's look-up or fstat comes right before the guard's.
            bool after_input = previous != nullptr && previous->seen.name == "newfstatat" &&
                               previous->seen.args.size() > 1 &&
                               ((input >= 0 && previous->seen.fd() == input) || previous->seen.args[1] == input_path);
            // Those of the file to create, right after its own, tell it from them.
            if (fd == 1 && after_input) {
                what = role::output_guard;
            } else if (fd == 2 && is_call_to(previous, "newfstatat", 1) && previous->what == role::output_guard) {
                what = role::error_guard;
                reading_back = true;
            } else if (fd == 1 && previous != nullptr && previous->what == role::output_stream_check) {
                what = role::output_stdout_guard;
            } else if (fd == 2 && previous != nullptr && previous->what == role::output_stdout_guard) {
                what = role::output_stderr_guard;
            } else {
                what = role::stream_pairing;
            }
        } else if (name == "newfstatat" && fd == input && input >= 0) {
            // The first checks what was opened; one followed by those of the
            // standard streams compares them with it; before the file to
            // create is opened, and right after that file's first, one tells
            // that file from it; right after its second, and before the
            // reads that compare their bytes, one measures the input; after,
            // one gives the raw file's length.
            const bool after_output = output >= 0 && is_call_to(previous, "newfstatat", output);
            if (!input_checked)
                what = role::input_check;
            else if (is_call_to(next, "newfstatat", 1))
                what = role::output_guard;
            else if (after_output && previous->what == role::output_content && is_call_to(next, "pread64", input))
                what = role::output_content;
            else if (output < 0 || (after_output && previous->what == role::output_identity))
                what = role::input_identity;
            else
                what = role::input_size;
            input_checked = true;
        } else if (name == "newfstatat" && fd == output && output >= 0) {
            // The first tells it from the input, the next measures it to
            // compare its bytes with the input's, the one before those of
            // the standard streams tells it from them; the last sees
            // whether it must be emptied, and is where a file that is empty
            // already counts as emptied.
            if (is_call_to(next, "newfstatat", 1)) {
                what = role::output_stream_check;
            } else if (!output_identified) {
                what = role::output_identity;
                output_identified = true;
            } else if (!output_measured) {
                what = role::output_content;
                output_measured = true;
            } else {
                what = role::output_check;
                t.output_emptied = i;
                emptied = true;
            }
        } else if (name == "ftruncate" && fd == output && output >= 0) {
            what = role::output_emptying;
            t.output_emptied = i;
            t.output_truncated = true;
            emptied = true;
        } else if (name == "pread64" && output >= 0 && !emptied && (fd == input || fd == output)) {
            // Once the file to create is open, and until it is emptied, its
            // start and the input's are read to compare them.
            what = role::output_content;
        } else if (name == "pread64" && fd == input && input >= 0) {
            // A WAD's header is its first read, its directory follows until
            // the file to create is opened, the lump after that.
            if (s.op == operation::create) {
                what = role::lump_read;
            } else if (!header_read) {
                what = role::header_read;
                header_read = true;
            } else if (s.op == operation::list || output < 0) {
                what = s.op == operation::list ? role::listing_read : role::search_read;
                c.first_entry = (std::stoull(seen.args.at(3)) - s.dirpointer()) / 16;
            } else {
                what = role::lump_read;
            }
        } else if (name == "read" && fd == 0) {
            what = role::answer_read;
        } else if (name == "write" && fd == 1) {
            what = role::stdout_write;
            printed += static_cast<std::size_t>(seen.result > 0 ? seen.result : 0);
        } else if (name == "write" && fd == 2) {
            what = role::stderr_write;
        } else if (name == "write" && fd == output && output >= 0) {
            what = role::output_write;
        } else if (name == "close" && fd == input && input >= 0) {
            what = role::input_close;
            input = -1;
        } else if (name == "close" && fd == output && output >= 0) {
            what = role::output_close;
            output = -1;
            t.output_closed = i;
        }
    }
    return t;
}

// How a run must end.
struct verdict {
    outcome expected;
    // The calls at whose failure the run may end, calls.size() for its end:
    // what the file to create holds follows from where it ended.
    std::vector<std::size_t> ends_at;
    std::size_t printed;      // standard output's bytes before the first failure
    std::size_t unread_from;  // a listing: the first entry shown blank
    int error;                // the injected errno
    // Refused because standard output could not be told apart from the
    // input while standard error still could: the refusal says so there.
    bool stdout_untold = false;
    // Refused as the run without failures is, its refusal said as there:
    // the failure ends a run whose standard output is the input, which the
    // input's name still tells.
    bool refused_as_clean = false;
    // Standard error cannot be told apart from the input any more, so it
    // gets nothing, the system's reason for a failure included.
    bool errors_muted = false;
};

// The verdict of a failure of call `at` that ends as `expected` says.
verdict ending_at(const traced_run &t, std::size_t at, outcome expected, std::size_t printed, int error)
{
    verdict v{expected, {at}, printed, SIZE_MAX, error};
    // A message for standard output that is the input is not written.
    if (t.stdout_is_input && v.expected.how == ending::reports) {
        v.expected = {ending::refuses};
        v.refused_as_clean = true;
    }
    // A failed write to standard output ends the run then, or at its end.
    if (v.expected.how == ending::stdout_fails)
        v.ends_at.push_back(t.calls.size());
    if (v.expected.how == ending::completes || v.expected.how == ending::error_lost)
        v.ends_at = {t.calls.size()};
    return v;
}

verdict once(const traced_run &t, std::size_t at, const injected_error &error)
{
    const call &c = t.calls[at];
    const rule &r = rule_of(c.what);
    verdict v = ending_at(t, at, error.number == EINTR ? r.on_eintr : r.on_error, c.printed, error.number);
    v.stdout_untold = v.expected.how == ending::refuses && c.seen.name == "newfstatat" && c.seen.fd() == 1;
    v.errors_muted = r.mutes;
    return v;
}

verdict muted_if(bool muted, verdict v)
{
    v.errors_muted = muted;
    return v;
}

// The first failing call is `from`; every later call of its kind fails too.
verdict every_later(const traced_run &t, std::size_t from)
{
    verdict v{COMPLETES, {t.calls.size()}, t.calls[from].printed, SIZE_MAX, EVERY_LATER.number};
    bool muted = false;
    for (std::size_t i = from; i < t.calls.size(); ++i) {
        const call &c = t.calls[i];
        if (c.seen.name != t.calls[from].seen.name)
            continue;
        const rule &r = rule_of(c.what);
        switch (r.on_every_later) {
        case repeated::passed_over:
            break;
        case repeated::muted:
            muted = true;
            break;
        case repeated::entries_unread:
            if (v.unread_from == SIZE_MAX)
                v.unread_from = static_cast<std::size_t>(c.first_entry);
            break;
        case repeated::read_error:
            return muted_if(muted, ending_at(t, i, reports(message::read_error), v.printed, v.error));
        case repeated::same:
            return muted_if(muted, ending_at(t, i, r.on_error, v.printed, v.error));
        case repeated::refuses:
            return muted_if(muted, ending_at(t, i, {ending::refuses}, v.printed, v.error));
        case repeated::refused_muted:
            return muted_if(true, ending_at(t, i, r.on_error, v.printed, v.error));
        case repeated::stand_in_fails:
            return muted_if(muted, ending_at(t, i, reports(message::cannot_create), v.printed, v.error));
        case repeated::cut_off:
            // When writes fail for good the run ends there, or else at the
            // first write to the file being created, or at its end.
            v = {{ending::cut_off}, {i}, v.printed, SIZE_MAX, v.error};
            if (c.what == role::output_write)
                return v;
            for (std::size_t j = i + 1; j <= t.calls.size(); ++j) {
                if (j == t.calls.size() || t.calls[j].what == role::output_write) {
                    v.ends_at.push_back(j);
                    break;
                }
            }
            return v;
        }
    }
    if (muted)
        v.expected = {ending::error_lost};
    return v;
}

// The input's identity and times, which no run may change.
struct stamp {
    ino_t inode;
    off_t size;
    timespec modified, changed;

    bool operator==(const stamp &other) const
    {
        return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

stamp stamp_of(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

class sweep {
public:
    explicit sweep(const scenario &s) : s_(s)
    {
        dir_.write(s.input_name, s.input);
        input_stamp_ = stamp_of(dir_.at(s.input_name));
    }

    run_options options() const
    {
        run_options o{dir_.path(), s_.answers};
        if (!s_.stdout_file.empty())
            o.stdout_path = dir_.at(s_.stdout_file);
        if (s_.stdout_is_input)
            o.redirections = ">>" + s_.input_name;
        o.timeout_ms = 60000;
        return o;
    }

    // The file to create, as it is before each run.
    void reset_output() const
    {
        if (s_.output_name.empty())
            return;
        if (s_.before)
            dir_.write(s_.output_name, *s_.before);
        else
            std::remove(dir_.at(s_.output_name).c_str());
    }

    traced_run trace()
    {
        reset_output();
        result r;
        traced_run t = classify(traced_calls(TRACED, s_.args(), options(), &r), s_);
        expect_input_kept("the run without failures");
        EXPECT_EQ(r.status, s_.status) << "the run without failures\n" << r.err;
        EXPECT_TRUE(same_bytes(stdout_of(r), s_.out)) << "the run without failures: standard output";
        EXPECT_EQ(r.err, s_.err) << "the run without failures";
        EXPECT_TRUE(same_bytes(output(), s_.output)) << "the run without failures: the file created";
        // Only a file that holds bytes is truncated: on ext4 truncating one
        // that is empty already makes its close wait for the disk.
        if (!s_.output_name.empty() && s_.status == 0) {
            EXPECT_EQ(t.output_truncated, s_.before.has_value() && !s_.before->empty())
                << "the run without failures: the file to create is truncated only when it holds bytes";
        }
        // The file created is closed before the run says that it is done,
        // so that a failure of that close is still reported (and swept).
        if (!s_.output_name.empty() && s_.status == 0) {
            std::size_t last_said = t.calls.size();
            for (std::size_t i = 0; i < t.calls.size(); ++i) {
                if (t.calls[i].what == role::stdout_write)
                    last_said = i;
            }
            EXPECT_LT(t.output_closed, last_said)
                << "the run without failures: the file created is not closed before the run says it is done";
        }
        clean_ = r.status == s_.status && stdout_of(r) == s_.out && r.err == s_.err && output() == s_.output;
        return t;
    }
    bool clean() const { return clean_; }

    // Runs with the failures that `when` picks of calls of `c`'s kind,
    // false when the injection did not hit `c`. A run whose count of calls
    // differs from the traced one's (a read more of /proc/self/maps by the
    // sanitizer runtime, were it not started without address
    // randomization) tells nothing, so it is made again.
    bool run_failing(const call &c, const injected_error &error, const std::string &when, result &r,
                     const std::string &where)
    {
        std::string missed;
        for (int attempt = 0; attempt < 3; ++attempt) {
            reset_output();
            run_options o = options();
            const std::string log = logs_.at("injected");
            o.wrapper = failing_call(c.seen.name, error.name, when, "", log);
            r = run(s_.args(), o);
            expect_input_kept(where);
            std::vector<std::string> lines = read_trace(log);
            const std::size_t at = static_cast<std::size_t>(c.nth) - 1;
            traced_call hit = at < lines.size() ? parse_call(lines[at]) : traced_call{};
            if (hit.injected && same_call(hit, c.seen))
                return true;
            missed = at < lines.size() ? lines[at] : "not made";
        }
        ADD_FAILURE() << where << ": the injection missed the call three times; call #" << c.nth << " was " << missed;
        return false;
    }

    void expect(const traced_run &t, const verdict &v, const result &r, const std::string &where) const
    {
        ASSERT_FALSE(r.timed_out) << where << ": the run did not end";
        EXPECT_EQ(r.signal, 0) << where;
        const std::string out = stdout_of(r);
        switch (v.expected.how) {
        case ending::completes:
            expect_completed(v, r, where);
            break;
        case ending::reports:
            expect_reported(t, v, s_.text(v.expected.said), v.errors_muted ? "" : s_.reason(v.expected.said, v.error), r, where);
            break;
        case ending::stdout_fails:
            EXPECT_EQ(r.status, 255) << where;
            EXPECT_TRUE(same_bytes(out, s_.out.substr(0, v.printed))) << where << ": standard output";
            EXPECT_EQ(r.err, standard_output_failed(std::strerror(v.error))) << where;
            EXPECT_TRUE(output_as_at(t, v.ends_at)) << where;
            break;
        case ending::cut_off:
            EXPECT_EQ(r.status, 255) << where;
            EXPECT_TRUE(same_bytes(out, s_.out.substr(0, v.printed))) << where << ": standard output";
            EXPECT_EQ(r.err, "") << where;
            EXPECT_TRUE(output_as_at(t, v.ends_at)) << where;
            break;
        case ending::error_lost:
            EXPECT_EQ(r.status, s_.status) << where;
            EXPECT_TRUE(same_bytes(out, s_.out)) << where << ": standard output";
            EXPECT_EQ(r.err, "") << where;
            break;
        case ending::refuses:
            EXPECT_EQ(r.status, 255) << where << "\n" << r.err;
            EXPECT_TRUE(same_bytes(out, "")) << where << ": standard output";
            // Standard error says why only where it is known not to be the
            // input: a stream that may be the input is never written.
            EXPECT_EQ(r.err, v.stdout_untold      ? standard_output_untold(s_.shown)
                             : v.refused_as_clean ? s_.err
                                                  : "")
                << where;
            EXPECT_TRUE(output_as_at(t, v.ends_at)) << where;
            break;
        case ending::either:
            if (r.status == 0) {
                expect_completed(v, r, where);
            } else {
                EXPECT_EQ(r.status, 255) << where;
                EXPECT_NE(out, s_.out) << where << ": a failure reported as done";
                EXPECT_TRUE(output_as_at(t, v.ends_at)) << where;
            }
            break;
        }
    }

private:
    // Its bytes, its inode and its times: a run that wrote to it, or
    // replaced it, shows.
    void expect_input_kept(const std::string &where)
    {
        const std::string now = dir_.read(s_.input_name);
        if (stamp_of(dir_.at(s_.input_name)) == input_stamp_ && now == s_.input)
            return;
        ADD_FAILURE() << where << ": the input changed: " << same_bytes(now, s_.input).message();
        dir_.write(s_.input_name, s_.input);
        input_stamp_ = stamp_of(dir_.at(s_.input_name));
    }

    std::string stdout_of(const result &r) const
    {
        return s_.stdout_file.empty() ? r.out : dir_.read(s_.stdout_file);
    }

    std::string output() const
    {
        return s_.output_name.empty() ? "" : dir_.read(s_.output_name);
    }

    void expect_completed(const verdict &v, const result &r, const std::string &where) const
    {
        if (v.unread_from == SIZE_MAX) {
            EXPECT_EQ(r.status, s_.status) << where << "\n" << r.err;
            EXPECT_TRUE(same_bytes(stdout_of(r), s_.out)) << where << ": standard output";
            EXPECT_EQ(r.err, s_.err) << where;
        } else {
            const std::size_t unread_from = std::min(v.unread_from, s_.readable);
            EXPECT_EQ(r.status, 0) << where << "\n" << r.err;
            EXPECT_TRUE(same_bytes(stdout_of(r), s_.listing(unread_from))) << where << ": standard output";
            EXPECT_EQ(r.err, unread_warning(s_.shown, s_.lumps.size() - unread_from, s_.lumps.size())) << where;
        }
        EXPECT_TRUE(same_bytes(output(), s_.output)) << where << ": the file created";
    }

    void expect_reported(const traced_run &t, const verdict &v, const std::string &said, const std::string &reason,
                         const result &r, const std::string &where) const
    {
        const std::string out = stdout_of(r);
        EXPECT_EQ(r.status, 255) << where;
        EXPECT_TRUE(ends_with(out, said)) << where << ": standard output should end with" << said << "\nbut it is\n"
                                          << excerpt(out, out.size() < 200 ? 0 : out.size() - 200);
        if (ends_with(out, said)) {
            EXPECT_TRUE(start_of(out.substr(0, out.size() - said.size()), s_.out))
                << where << ": standard output before" << said;
        }
        EXPECT_EQ(r.err, reason) << where;
        EXPECT_TRUE(output_as_at(t, v.ends_at)) << where;
    }

    // Nothing is rolled back, and nothing is touched before its time: the
    // file to create is as it was until it is opened, empty or as it was
    // until it is emptied, then holds the start of its bytes, and all of
    // them once it is closed.
    ::testing::AssertionResult output_as_at(const traced_run &t, const std::vector<std::size_t> &ends_at) const
    {
        if (s_.output_name.empty())
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult first = ::testing::AssertionSuccess();
        for (std::size_t end : ends_at) {
            ::testing::AssertionResult as_then = ::testing::AssertionSuccess();
            if (end <= t.output_opened && !s_.before) {
                if (dir_.exists(s_.output_name))
                    as_then = ::testing::AssertionFailure() << "the file to create was created";
            } else if (end <= t.output_emptied) {
                as_then = same_bytes(output(), s_.before.value_or(""));
                as_then << " (the file to create before it was emptied)";
            } else if (end > t.output_closed) {
                as_then = same_bytes(output(), s_.output);
                as_then << " (the file created and closed)";
            } else {
                as_then = start_of(output(), s_.output);
                as_then << " (the file being created)";
            }
            if (as_then)
                return as_then;
            if (end == ends_at.front())
                first = as_then;
        }
        return first;
    }

    const scenario &s_;
    scratch dir_, logs_;
    stamp input_stamp_{};
    bool clean_ = false;
};

std::string describe(const call &c, const std::string &kind_error)
{
    const std::vector<std::string> &args = c.seen.args;
    std::string shown = c.seen.name + "(" + (args.empty() ? "" : args[0]);
    if (args.size() > 1 && starts_with(args[1], "\"") && args[1] != "\"\"")
        shown += ", " + args[1];
    return shown + ", ...) #" + std::to_string(c.nth) + " (" + rule_of(c.what).is + ") fails with " + kind_error;
}

// One kind of call in one scenario: each is its own test, so that CTest
// runs them side by side.
struct sweep_case {
    std::size_t scenario;
    const char *kind;
};

void PrintTo(const sweep_case &c, std::ostream *os)
{
    *os << scenarios()[c.scenario].name << ", " << c.kind;
}

std::vector<sweep_case> sweep_cases()
{
    std::vector<sweep_case> cases;
    for (std::size_t i = 0; i < scenarios().size(); ++i) {
        for (const char *kind : SWEPT)
            cases.push_back({i, kind});
    }
    return cases;
}

class FaultSweep : public ::testing::TestWithParam<sweep_case> {};

TEST_P(FaultSweep, EachFailureEndsAsItShould)
{
    NEEDS_STRACE();
    const scenario &s = scenarios()[GetParam().scenario];
    const std::string kind = GetParam().kind;

    sweep run_of(s);
    traced_run t = run_of.trace();
    ASSERT_TRUE(run_of.clean());
    ASSERT_FALSE(t.calls.empty()) << "the program's first own call, fcntl(0, F_GETFD), was not found";

    int failed = 0;
    for (std::size_t i = 0; i < t.calls.size(); ++i) {
        const call &c = t.calls[i];
        if (c.seen.name != kind)
            continue;
        if (c.what == role::unknown) {
            ADD_FAILURE() << "no rule for " << c.seen.name << " #" << c.nth << " (first argument "
                          << (c.seen.args.empty() ? "" : c.seen.args[0]) << ")";
            continue;
        }
        ++failed;
        for (const injected_error &error : ONCE) {
            const std::string where = describe(c, error.name);
            result r;
            if (run_of.run_failing(c, error, std::to_string(c.nth), r, where))
                run_of.expect(t, once(t, i, error), r, where);
        }
        const std::string where = describe(c, std::string(EVERY_LATER.name) + ", and so does every later " + kind);
        result r;
        if (run_of.run_failing(c, EVERY_LATER, std::to_string(c.nth) + "+", r, where))
            run_of.expect(t, every_later(t, i), r, where);
    }
    if (failed == 0)
        GTEST_SKIP() << s.name << " makes no " << kind << " call";
    RecordProperty("calls_failed", failed);
}

INSTANTIATE_TEST_SUITE_P(Call, FaultSweep, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<sweep_case> &info) {
                             return scenarios()[info.param.scenario].name + "_" + info.param.kind;
                         });

// Each call that the program makes on a file or a descriptor, lseek and
// every other kind the sweep does not fail included, has a rule.
class FaultRules : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultRules, EveryCallHasARule)
{
    NEEDS_STRACE();
    const scenario &s = scenarios()[GetParam()];
    sweep run_of(s);
    traced_run t = run_of.trace();
    ASSERT_FALSE(t.calls.empty()) << "the program's first own call, fcntl(0, F_GETFD), was not found";
    for (const call &c : t.calls) {
        bool swept = false;
        for (const char *kind : SWEPT)
            swept = swept || c.seen.name == kind;
        EXPECT_TRUE(c.what != role::unknown && swept)
            << c.seen.name << " #" << c.nth << " (first argument " << (c.seen.args.empty() ? "" : c.seen.args[0])
            << ") is a call the sweep has no rule for";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenario, FaultRules, ::testing::Range<std::size_t>(0, scenarios().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             return scenarios()[info.param].name;
                         });

// A standard descriptor closed at start is opened on the null device
// before anything else, so that the input never takes its number; when not
// even the null device can be opened, the run ends there, with status 255
// and without a word, for it has no stream that it could trust.
TEST(Faults, AClosedStandardDescriptorIsTakenByTheNullDeviceOrTheRunEnds)
{
    NEEDS_STRACE();
    const struct {
        const char *closed;
        int fd;
        const char *mode;
    } cases[] = {{"<&-", 0, "O_RDONLY"}, {">&-", 1, "O_WRONLY"}, {"2>&-", 2, "O_WRONLY"}};
    for (const auto &c : cases) {
        scratch dir;
        const std::string bytes = wad("PWAD", numbered_lumps(3));
        dir.write("G.WAD", bytes);
        run_options options{dir.path()};
        options.redirections = c.closed;
        result r;
        const std::vector<std::string> calls = traced_calls("openat", {"G.WAD", "-l"}, options, &r);
        EXPECT_EQ(r.status, 0) << c.closed;
        const int taken = position_of_call(calls, "openat",
                                           std::string("\"/dev/null\", ") + c.mode + ") = " + std::to_string(c.fd));
        const int input = position_of_call(calls, "openat", "\"G.WAD\"");
        EXPECT_GT(taken, 0) << c.closed << ": descriptor " << c.fd << " is not taken by the null device";
        ASSERT_GT(input, taken) << c.closed << ": the input is opened before descriptor " << c.fd << " is taken";
        EXPECT_GT(parse_call(calls[static_cast<std::size_t>(input) - 1]).result, 2) << c.closed;

        options.wrapper = failing_call("openat", "ENFILE", "1", "/dev/null");
        r = run({"G.WAD", "-l"}, options);
        EXPECT_EQ(r.status, 255) << c.closed << ", the null device failing";
        EXPECT_EQ(r.out, "") << c.closed << ", the null device failing";
        EXPECT_EQ(r.err, "") << c.closed << ", the null device failing";
        EXPECT_EQ(dir.read("G.WAD"), bytes) << c.closed;
    }
}

// Standard output is compared with the input by the file opened, before a
// word is written: should the look-up by name miss the input (it was put
// in place right after), the file opened still tells, and the run is
// refused before anything reaches the input.
TEST(Faults, StandardOutputIsToldFromTheInputByTheFileOpenedToo)
{
    NEEDS_STRACE();
    const struct {
        std::string option, input, answers, shown;
    } cases[] = {
        {"-l", "Self.wad", "", "SELF.WAD"},
        {"-e", "Self.wad", "out.raw\nL1\n", "SELF.WAD"},
        {"-n", "raw.bin", "out.wad\nlump\n", "RAW.BIN"},
    };
    for (const auto &c : cases) {
        scratch dir;
        const std::string bytes = c.option == "-n" ? pattern(1000, 3) : wad("PWAD", numbered_lumps(3));
        dir.write(c.input, bytes);
        const std::vector<std::string> args = {c.input, c.option};
        run_options options{dir.path(), c.answers};
        options.redirections = ">>" + c.input;
        // The look-up of the input's name, before it is opened.
        const std::vector<std::string> calls = traced_calls("newfstatat", args, options);
        int look_up = 0;
        for (std::size_t i = 0; i < calls.size() && look_up == 0; ++i) {
            if (calls[i].find("(AT_FDCWD, \"" + c.input + "\"") != std::string::npos)
                look_up = static_cast<int>(i) + 1;
        }
        ASSERT_GT(look_up, 0) << c.option << ": the input's name is never looked up";
        ASSERT_EQ(dir.read(c.input), bytes) << c.option << ": the run without failures wrote to its input";

        options.wrapper = failing_call("newfstatat", "ENOENT", look_up);
        result r = run(args, options);
        EXPECT_EQ(r.status, 255) << c.option;
        EXPECT_EQ(r.err, input_is_standard_output(c.shown)) << c.option;
        EXPECT_TRUE(same_bytes(dir.read(c.input), bytes)) << c.option << ": the input changed";
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.input}) << c.option;
    }
}

// A file that takes no bytes however often it is written to (a write that
// hands back 0, as a device may) is a write error, never a wait for ever:
// also when a signal interrupted the truncation just before, so that the
// last failure the system reported was an EINTR.
TEST(Faults, AFileThatTakesNoBytesIsAWriteError)
{
    NEEDS_STRACE();
    const struct {
        std::string option, input, bytes, created;
    } cases[] = {
        {"-e", "G.WAD", wad("PWAD", {{"BIG", pattern(40000, 2)}}), "out.raw"},
        {"-n", "raw.bin", pattern(40000, 2), "out.wad"},
    };
    for (const auto &c : cases) {
        for (bool interrupted : {false, true}) {
            const std::string what = c.option + (interrupted ? ", the truncation interrupted" : "");
            scratch dir;
            dir.write(c.input, c.bytes);
            dir.write(c.created, "old bytes");
            run_options options{dir.path(), c.created + "\nbig\n"};
            std::vector<injection> injections = {{"write", "retval=0", "1+"}};
            if (interrupted)
                injections.push_back({"ftruncate", "error=EINTR", "1"});
            options.wrapper = injecting_calls(injections, dir.at(c.created));
            result r = run({c.input, c.option}, options);
            ASSERT_FALSE(r.timed_out) << what << ": the run did not end";
            EXPECT_EQ(r.status, 255) << what;
            EXPECT_TRUE(ends_with(r.out, writing_error(c.created))) << what << "\n" << r.out;
            EXPECT_EQ(r.err, "") << what;
            EXPECT_EQ(dir.read(c.input), c.bytes) << what;
        }
    }
}

// A name that leads to the input only in other letter case is looked up in
// its folder, which gives its descriptor back before the input is opened:
// with one descriptor to spare beyond the standard three, the input is
// still listed.
TEST(Faults, AnInputFoundInOtherLetterCaseLeavesNoFolderOpen)
{
    POSIX_ONLY("descriptor limits");
    scratch dir;
    dir.write("G.WAD", wad("PWAD", numbered_lumps(3)));
    run_options options{dir.path()};
    // Descriptors the test inherited are closed first, so that the limit
    // counts the program's own alone.
    options.wrapper = {"/bin/sh", "-c",
                       "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd<&-\"; done; ulimit -n 4 && exec \"$@\"", "sh"};
#ifdef LUMPJACK_SANITIZED
    options.wrapper.insert(options.wrapper.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
    result r = run({"g.wad", "-l"}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, listing_head("G.WAD", "PWAD", 3).size()), listing_head("G.WAD", "PWAD", 3)) << r.out;
    EXPECT_EQ(r.err, "");
}

// A failure that a call the program lets pass leaves behind misleads no
// later step: a read that finds the end of the file is no sign of a pipe
// (each look at whether a stream is a terminal fails, as on a pipe, but
// with ESPIPE: a directory wholly beyond the end is still missing), and an
// input found by its name is not looked for in other letter case (the
// unblocking of SIGPIPE fails with ENOENT: of GAME.WAD and game.wad, the
// one named is listed).
TEST(Faults, AFailureThatACallMayHaveMisleadsNoLaterStep)
{
    NEEDS_STRACE();
    const std::string listed = wad("PWAD", {{"DATA", "data"}});
    const struct {
        std::string call, error, option;
        std::vector<std::pair<std::string, std::string>> files;
        std::string answers, out;
        int status;
    } cases[] = {
        {"ioctl", "ESPIPE", "-e", {{"GAME.WAD", header("PWAD", 1, 1000)}}, "out.raw\nX\n",
         EXTRACT_QUESTIONS + searching("GAME.WAD", "X") + not_found("X"), 255},
        {"rt_sigprocmask", "ENOENT", "-l", {{"GAME.WAD", listed}, {"game.wad", "not this one"}}, "",
         listing_head("GAME.WAD", "PWAD", 1) + entry_line("DATA", 4, 12), 0},
    };
    for (const auto &c : cases) {
        scratch dir, logs;
        for (const auto &file : c.files)
            dir.write(file.first, file.second);
        run_options options{dir.path(), c.answers};
        options.wrapper = failing_call(c.call, c.error, "1+", "", logs.at(c.call));
        result r = run({"GAME.WAD", c.option}, options);
        bool failed = false;
        for (const std::string &line : read_trace(logs.at(c.call)))
            failed = failed || parse_call(line).injected;
        ASSERT_TRUE(failed) << c.call << ": no call was made to fail";
        EXPECT_EQ(r.status, c.status) << c.call;
        EXPECT_EQ(r.out, c.out) << c.call;
        EXPECT_EQ(r.err, "") << c.call;
        EXPECT_EQ(dir.names().size(), c.files.size()) << c.call << ": a file was made";
    }
}

// An input that is in its folder by no letter case is missing, and the
// reason said is that, even when the look into the folder for the name in
// other letter case failed (a folder that may be searched but not read).
TEST(Faults, AMissingInputIsMissingWhenItsFolderCannotBeRead)
{
    NEEDS_STRACE();
    scratch dir, logs;
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    for (const char *option : {"-l", "-e", "-n"}) {
        run_options options{dir.path(), "out.raw\nlump\n"};
        options.wrapper = failing_call("openat", "EACCES", "1+", dir.at("sub"), logs.at("openat"));
        // Named in full, as strace names the folder it fails.
        const std::string input = dir.at("sub/none.wad");
        result r = run({input, option}, options);
        bool failed = false;
        for (const std::string &line : read_trace(logs.at("openat")))
            failed = failed || parse_call(line).injected;
        ASSERT_TRUE(failed) << option << ": the folder was never looked into";
        EXPECT_EQ(r.status, 255) << option;
        EXPECT_TRUE(is_reason_line(r.err, input, ENOENT)) << option << ": " << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"}) << option;
    }
}

#ifdef __linux__
// Off an overlay, standard output appended to a file with the input's
// size and time to the nanosecond but other bytes is another file than the
// input, and takes the listing, as any other file does; and the message,
// where the input opened cannot be looked at (and is looked at again by
// its name).
TEST(Faults, StandardOutputOnAFileWithTheInputsSizeAndTimeButOtherBytesIsAnotherFile)
{
    POSIX_ONLY("times to the nanosecond and file systems");
    const std::string bytes = wad("PWAD", numbered_lumps(3));
    const struct {
        const char *what;
        bool fstat_fails;
        int status;
        std::string appended;
    } cases[] = {
        {"the listing", false, 0, listing_head("G.WAD", "PWAD", 3)},
        {"the open input not to be looked at", true, 255, unable_to_open_wad("G.WAD")},
    };
    bool skipped = false;
    for (const auto &c : cases) {
        scratch dir;
        if (dir.on_overlay())
            GTEST_SKIP() << "the scratch folder is itself on an overlay, where size and time tell";
        if (c.fstat_fails && !strace_works()) {
            skipped = true;
            continue;
        }
        const std::string copy = dir.write_with_copy("g.wad", bytes, "copy.wad");
        run_options options{dir.path()};
        options.redirections = ">>copy.wad";
        // The look by name, then the one at the open file, then by name again.
        if (c.fstat_fails)
            options.wrapper = failing_call("newfstatat", "EIO", "2", "g.wad");
        result r = run({"g.wad", "-l"}, options);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        const std::string appended = dir.read("copy.wad");
        EXPECT_EQ(appended.substr(0, copy.size()), copy) << c.what;
        EXPECT_EQ(appended.substr(copy.size(), c.appended.size()), c.appended) << c.what;
        EXPECT_EQ(dir.read("g.wad"), bytes) << c.what;
    }
    if (skipped)
        GTEST_SKIP() << "strace cannot trace here: the failed look was left out";
}
#endif

// An input that can be neither opened nor looked at (a read error of the
// disk's) may be standard output's or standard error's file for all the
// run can tell: nothing is written to either, and the run ends.
TEST(Faults, AnInputThatCanNeitherBeOpenedNorLookedAtGetsNoOutput)
{
    NEEDS_STRACE();
    for (const char *option : {"-l", "-e", "-n"}) {
        scratch dir;
        const std::string bytes = wad("PWAD", numbered_lumps(3));
        dir.write("g.wad", bytes);
        run_options options{dir.path(), "out.raw\nlump\n"};
        options.wrapper = injecting_calls({{"openat", "error=EIO", "1+"}, {"newfstatat", "error=EIO", "1+"}}, "g.wad");
        result r = run({"g.wad", option}, options);
        EXPECT_EQ(r.status, 255) << option;
        EXPECT_EQ(r.out, "") << option;
        // Only strace's line on the name it was given.
        EXPECT_EQ(occurrences(r.err, "lumpjack: "), 0) << option << ": " << r.err;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"g.wad"}) << option;
        EXPECT_EQ(dir.read("g.wad"), bytes) << option;
    }
}

}  // namespace
