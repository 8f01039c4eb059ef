// System calls of a run, seen and made to fail with strace: which calls the
// program makes, and a wrapper that makes one of them fail.
#ifndef LUMPJACK_HARNESS_SYSCALLS_H
#define LUMPJACK_HARNESS_SYSCALLS_H

#include <string>
#include <vector>

#include "process.h"

namespace test {

// True when strace can trace here (it is installed and ptrace is allowed).
bool strace_works();

// The calls of the given system calls (a comma-separated list, as strace's
// -e trace= takes it) that a run makes, each as strace prints it, without
// the process number. The run is a real one: what it creates stays.
std::vector<std::string> traced_calls(const std::string &calls, const std::vector<std::string> &args,
                                      const run_options &options);

// The position (from 1) among the calls of `name` in `calls` of the first
// one whose line contains `needle`, starting after position `after`; 0 when
// there is none.
int position_of_call(const std::vector<std::string> &calls, const std::string &name, const std::string &needle,
                     int after = 0);

// A wrapper for run_options that makes calls of system call `name` fail
// with `error` (such as "EIO") without them being made: those that `when`
// picks, counting from 1, in strace's terms ("3" the third, "3..5" the
// third to the fifth, "3+" the third and every one after it). With `path`,
// only the calls on that file count.
std::vector<std::string> failing_call(const std::string &name, const std::string &error, const std::string &when,
                                      const std::string &path = "");
std::vector<std::string> failing_call(const std::string &name, const std::string &error, int nth);

}  // namespace test

#endif
