// What the pipe runner and the terminal runner share: starting the program
// in a child and reading how it ended.
#ifndef LUMPJACK_HARNESS_SPAWN_H
#define LUMPJACK_HARNESS_SPAWN_H

#include <chrono>
#include <string>
#include <vector>

namespace test::spawn {

using clock = std::chrono::steady_clock;

// Milliseconds until `deadline`, 0 once it has passed.
int remaining_ms(clock::time_point deadline);

struct how {
    std::string cwd;
    std::vector<std::string> env;
    std::vector<std::string> wrapper;
    std::string redirections;
};

// In the child: moves to the folder, sets the environment and becomes the
// program (behind its wrapper and launcher, through the shell when there
// are redirections).
[[noreturn]] void exec_program(const std::vector<std::string> &args, const how &h);

void record_status(int raw, int &status, int &signal_number);

}  // namespace test::spawn

#endif
