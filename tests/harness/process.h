// Running the program under test as a separate process, with answers on
// standard input and standard output and error captured.
#ifndef LUMPJACK_HARNESS_PROCESS_H
#define LUMPJACK_HARNESS_PROCESS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace test {

// The program under test: LUMPJACK_PROGRAM from the environment, or the
// binary of this build. LUMPJACK_LAUNCHER, when set, is the command that
// runs it (a Windows build under Wine), split at spaces.
const std::string &program();
const std::vector<std::string> &launcher();
// True when the program under test is a Windows build.
bool windows_build();
// Ends a test that checks something only POSIX systems have (permission
// bits and other users, symbolic links, FIFOs, /dev/full, signals, job
// control, strace or a preload reaching into the program), saying why.
#define POSIX_ONLY(why)                     \
    if (::test::windows_build())            \
        GTEST_SKIP() << "POSIX only: " << why
// A wrapper that runs the program as the user nobody, where permissions
// are the point and the suite runs as root; `folder` is opened up so that
// nobody may enter it. Nothing when the suite is not root.
std::vector<std::string> as_unprivileged_user(const std::string &folder);
// The null device by the name the program's platform gives it.
std::string null_device();
// The longest name the program takes, in bytes: PATH_MAX - 1, or on
// Windows three bytes for each of the 32763 UTF-16 units a name may hold.
std::size_t longest_name();
// How the program ends its lines on standard output and error: "\r\n" for
// a Windows build, whose streams are in text mode.
const std::string &line_end();
// What the program wrote, with its line ends read back as "\n". A bare
// "\n" from a program that ends its lines with "\r\n" shows as
// BARE_LINE_FEED, so that a comparison catches it.
std::string as_read(const std::string &written);
inline const char *const BARE_LINE_FEED = "[bare line feed]";

// The preload library that makes the 32768-byte allocation fail or, with
// FAIL_MALLOC_SIZE=S and FAIL_MALLOC_NTH=N in the environment, the Nth
// allocation of S bytes.
const char *fail_malloc_library();
// The preload library that hands out directory entries without their type.
const char *untyped_entries_library();
// The preload library whose line editor cannot be set up (see no_editor.cpp).
const char *no_editor_library();
// The preload library without the locale C.UTF-8 (see no_c_utf8.cpp).
const char *no_c_utf8_library();
// A folder for LD_LIBRARY_PATH where libedit lacks `function` (see
// partial_libedit.cpp): one of el_cursor, el_wgetc and history_wend.
std::string libedit_without(const std::string &function);

struct result {
    std::string out;     // standard output, as_read
    std::string err;     // standard error, as_read
    int status = -1;     // exit status, or -1 when it did not exit
    int signal = 0;      // the signal that ended it, if one did
    bool timed_out = false;
    long peak_kib = 0;   // the largest resident set the run had
};

// How long a run, and each wait on a run on a terminal, is given to get
// where it is waited for: a minute, two for a Windows build. The limit is
// for a run that never gets there. On a machine with five runnable tasks a
// core, where the kernel now and then stalls every task to reclaim memory,
// a start or a step between two questions that takes well under a second
// has taken more than 30 seconds, under Wine a few times about 30 seconds
// and once about 60.
int step_timeout_ms();

struct run_options {
    run_options() = default;
    run_options(std::string folder, std::string answers = "") : cwd(std::move(folder)), input(std::move(answers)) {}

    std::string cwd;             // empty: the current folder
    std::string input;           // fed on standard input, then end of input
    std::string stdout_path;     // empty: a pipe, read into result.out
    std::vector<std::string> env;  // extra NAME=value settings
    // A command that runs the program (strace, setpriv), in front of it.
    std::vector<std::string> wrapper;
    // Redirections the shell applies to the program, such as ">&- 2>&-".
    std::string redirections;
    // When not 0: standard output's pipe is closed once this many bytes came.
    std::size_t stdout_limit = 0;
    int timeout_ms = step_timeout_ms();
};

// The time a copy of 2 GiB may take: through the Windows build under Wine
// it takes 10 to 15 seconds on a busy machine, and more than 100 where
// several such copies share the machine and its one wineserver with five
// runnable tasks a core. The limit is for a copy that hangs.
constexpr int LARGE_COPY_TIMEOUT_MS = 300000;

// Runs the program in a session of its own, so it has no controlling terminal.
result run(const std::vector<std::string> &args, const run_options &options = {});

}  // namespace test

#endif
