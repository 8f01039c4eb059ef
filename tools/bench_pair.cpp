// Times a command against its floor, the two run in turn on one machine,
// and prints one row of a Markdown table: the median of each and their
// ratio, with whether the ratio is within its goal.
//   bench_pair [--cpu] [--remove FILE]... RUNS GOAL CASE NAME COMMAND FLOOR_NAME FLOOR_COMMAND
// A COMMAND is words separated by blanks, run without a shell; a word
// "<FILE" makes FILE its standard input and ">FILE" its standard output
// (created or emptied), which is /dev/null otherwise. Each of RUNS rounds
// runs both, in turn first (so that what one leaves behind, a page cache
// filled or dirty pages being written back, falls on each as often), after
// a round that is not counted; every FILE is removed before each run,
// outside its time. The figure is the wall-clock time from the start of
// the process to its end or, with --cpu, the processor time it used (user
// and system, the kernel's count for the process). Exits with 1 when a
// command fails, 3 when the ratio misses GOAL (the row is printed either
// way), 2 on a usage error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct command {
    std::string name;
    std::vector<std::string> words;
    std::string input = "/dev/null", output = "/dev/null";
    std::vector<double> figures;  // milliseconds, one a run
};

command parse(const std::string &name, const std::string &text)
{
    command c;
    c.name = name;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        if (word[0] == '<')
            c.input = word.substr(1);
        else if (word[0] == '>')
            c.output = word.substr(1);
        else
            c.words.push_back(word);
    }
    if (c.words.empty()) {
        std::fprintf(stderr, "bench_pair: %s: no command\n", name.c_str());
        std::exit(2);
    }
    return c;
}

double milliseconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run of `c`; its figure in milliseconds.
double run(const command &c, bool cpu)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, c.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &word : c.words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    const double start = now();
    pid_t pid;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "bench_pair: %s: %s\n", argv[0], std::strerror(failed));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench_pair: wait4");
            std::exit(1);
        }
    }
    const double wall = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_pair: %s failed (status %d)\n", c.name.c_str(), status);
        std::exit(1);
    }
    return cpu ? milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime) : wall;
}

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    const std::size_t n = figures.size();
    return n % 2 == 1 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

std::string shown(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.3f ms" : ms < 100 ? "%.2f ms" : "%.1f ms", ms);
    return text;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: bench_pair [--cpu] [--remove FILE]... RUNS GOAL CASE NAME COMMAND FLOOR_NAME FLOOR_COMMAND\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char *argv[])
{
    bool cpu = false;
    std::vector<std::string> removed;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--cpu") == 0)
            cpu = true;
        else if (std::strcmp(argv[i], "--remove") == 0 && i + 1 < argc)
            removed.push_back(argv[++i]);
        else
            usage();
    }
    if (argc - i != 7)
        usage();
    const int runs = std::atoi(argv[i]);
    const double goal = std::atof(argv[i + 1]);
    const std::string title = argv[i + 2];
    if (runs < 1 || goal <= 0)
        usage();
    command pair[2] = {parse(argv[i + 3], argv[i + 4]), parse(argv[i + 5], argv[i + 6])};

    for (int round = 0; round <= runs; ++round) {
        for (int k = 0; k < 2; ++k) {
            command &c = pair[(round + k) % 2];
            for (const std::string &file : removed)
                unlink(file.c_str());
            const double figure = run(c, cpu);
            if (round > 0)
                c.figures.push_back(figure);
        }
    }
    for (const std::string &file : removed)
        unlink(file.c_str());

    const double program = median(pair[0].figures), least = median(pair[1].figures);
    const double ratio = program / least;
    const bool met = ratio <= goal;
    std::printf("| %s | `%s` %s | `%s` %s | %.2f | %.2f | %s |\n", title.c_str(), pair[0].name.c_str(),
                shown(program).c_str(), pair[1].name.c_str(), shown(least).c_str(), ratio, goal,
                met ? "met" : "MISSED");
    return met ? 0 : 3;
}
