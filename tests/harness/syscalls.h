// System calls of a run, seen and made to fail with strace: which calls the
// program makes, each taken apart, and a wrapper that makes one of them fail.
#ifndef LUMPJACK_HARNESS_SYSCALLS_H
#define LUMPJACK_HARNESS_SYSCALLS_H

#include <string>
#include <vector>

#include "process.h"

namespace test {

// True when strace can trace here (it is installed and ptrace is allowed).
bool strace_works();

// Ends a test that needs strace where it cannot run: against a Windows
// build, or where strace is missing or may not trace.
#define NEEDS_STRACE()                        \
    POSIX_ONLY("strace");                     \
    if (!::test::strace_works())              \
    GTEST_SKIP() << "strace cannot trace here"

// The calls of the given system calls (a comma-separated list, as strace's
// -e trace= takes it, classes such as %desc included) that a run makes,
// each as strace prints it, without the process number. The run is a real
// one: what it creates stays, and its result is handed back through
// `outcome` when one is given.
std::vector<std::string> traced_calls(const std::string &calls, const std::vector<std::string> &args,
                                      const run_options &options, result *outcome = nullptr);

// The calls in a file that strace wrote with -o, as traced_calls gives them.
std::vector<std::string> read_trace(const std::string &file);

// The position (from 1) among the calls of `name` in `calls` of the first
// one whose line contains `needle`, starting after position `after`; 0 when
// there is none.
int position_of_call(const std::vector<std::string> &calls, const std::string &name, const std::string &needle,
                     int after = 0);

// One line of strace's output taken apart.
struct traced_call {
    std::string name;               // "pread64"; empty when the line is no call
    std::vector<std::string> args;  // as strace shows them: "3", "\"GAME.WAD\"", "O_RDONLY|O_CLOEXEC"
    long long result = 0;           // the return value; -1 on a failure
    std::string error;              // the failure's errno name ("EIO"), or empty
    bool injected = false;          // the failure was strace's own

    // The descriptor that the first argument names, or -1.
    int fd() const;
};
traced_call parse_call(const std::string &line);

// True when `a` and `b` are the same call with the same arguments, leaving
// aside what the call hands back through them (the bytes a read delivers,
// the record a stat fills in), which a failure does not deliver.
bool same_call(const traced_call &a, const traced_call &b);

// A wrapper for run_options that makes calls of system call `name` fail
// with `error` (such as "EIO") without them being made: those that `when`
// picks, counting from 1, in strace's terms ("3" the third, "3..5" the
// third to the fifth, "3+" the third and every one after it). With `path`,
// only the calls on that file count. With `log`, the calls of `name` are
// written there (read them back with read_trace; a failed one is marked
// `injected`), so that a test can see which call it made fail.
std::vector<std::string> failing_call(const std::string &name, const std::string &error, const std::string &when,
                                      const std::string &path = "", const std::string &log = "");
std::vector<std::string> failing_call(const std::string &name, const std::string &error, int nth);
// Several such injections in one run, each on the calls of its own system
// call: `what` is "error=EIO" or "retval=0", `when` as above.
struct injection {
    std::string name, what, when;
};
std::vector<std::string> injecting_calls(const std::vector<injection> &injections, const std::string &path = "",
                                         const std::string &log = "");

// A wrapper that makes no call fail but writes the calls of the system
// calls `calls` (a comma-separated list) to `log`, those on `path` alone
// when it is given: counted as injecting_calls counts them, they show which
// call a `when` picks.
std::vector<std::string> logging_calls(const std::string &calls, const std::string &path, const std::string &log);

}  // namespace test

#endif
