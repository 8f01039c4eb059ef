// Test support: WAD images built from bytes, a scratch folder per test, and
// runners for the built program, with or without a terminal.
#ifndef LUMPJACK_TESTS_SUPPORT_H
#define LUMPJACK_TESTS_SUPPORT_H

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

inline const std::string BANNER = "\t\t*** LumpJack v1.05 - (c) 2026 The LumpJack developers ***";

// ---- WAD images --------------------------------------------------------

std::string le32(std::uint32_t value);
std::string header(const std::string &type, std::uint32_t count, std::uint32_t dirpointer);
// `name` holds up to 8 raw bytes; shorter names are padded with zero bytes.
std::string entry(std::uint32_t startaddr, std::uint32_t length, const std::string &name);

struct lump {
    std::string name;
    std::string data;
};
// Header, the lumps' data in order, then the directory.
std::string wad(const std::string &type, const std::vector<lump> &lumps);
// `count` lumps named L1, L2, ... with `n` bytes each, n = their number.
std::vector<lump> numbered_lumps(int count);

// ---- Files -------------------------------------------------------------

// A fresh folder, removed with all it holds when the object goes.
class scratch {
public:
    scratch();
    ~scratch();
    scratch(const scratch &) = delete;
    scratch &operator=(const scratch &) = delete;

    const std::string &path() const { return path_; }
    std::string at(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // Names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

// ---- Running the program -------------------------------------------------

const char *program();
// The preload library that makes the 32768-byte allocation fail.
const char *fail_malloc_library();

struct result {
    std::string out;
    std::string err;
    int status = -1;     // exit status, or -1 when it did not exit
    int signal = 0;      // the signal that ended it, if one did
    bool timed_out = false;
    long peak_kib = 0;   // the largest resident set the run had
};

struct run_options {
    run_options() = default;
    run_options(std::string folder, std::string answers = "") : cwd(std::move(folder)), input(std::move(answers)) {}

    std::string cwd;             // empty: the current folder
    std::string input;           // fed on standard input, then end of input
    std::string stdout_path;     // empty: a pipe, read into result.out
    std::vector<std::string> env;  // extra NAME=value settings
    int timeout_ms = 30000;
};

// Runs the program in a session of its own, so it has no controlling terminal.
result run(const std::vector<std::string> &args, const run_options &options = {});

// The program with a pseudo-terminal as its controlling terminal.
class terminal_run {
public:
    // Standard input and output are the terminal unless paths are given.
    terminal_run(const std::vector<std::string> &args, const std::string &cwd,
                 const std::string &stdout_path = "", const std::string &stdin_path = "");

    // The program as a job of a tiny shell on the terminal, so that Ctrl-Z
    // can stop it: when it stops, the shell writes JOB_STOPPED, waits for a
    // line on the terminal and then continues the job in the foreground.
    static constexpr const char *JOB_STOPPED = "\n[stopped]\n";
    struct as_job {};
    terminal_run(as_job, const std::vector<std::string> &args, const std::string &cwd);
    ~terminal_run();
    terminal_run(const terminal_run &) = delete;
    terminal_run &operator=(const terminal_run &) = delete;

    // Waits until the terminal has shown `text` `count` times in all; false on time-out.
    bool wait_for(const std::string &text, int count = 1, int timeout_ms = 10000);
    void type(const std::string &keys);
    // True when the program is still running after `ms` milliseconds.
    bool still_running_after(int ms);
    // Waits for the end of the run; the exit status, or -1 after a signal or time-out.
    int wait_exit(int timeout_ms = 10000);
    void send_signal(int signal_number);
    int signal() const { return signal_; }
    // What the terminal showed, with "\r\n" turned back into "\n".
    std::string output() const;
    termios mode() const;

private:
    void drain(int timeout_ms);

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    int signal_ = 0;
    std::string output_;
};

// ---- Expected output -----------------------------------------------------

// The header lines of a listing: banner, file, type and count.
std::string listing_head(const std::string &shown_name, const std::string &type, long long count);
// One entry line, as the listing writes it.
std::string entry_line(const std::string &name, long long size, long long offset);
inline const std::string PAGE_PROMPT = "\nPress Q to quit, any other key to continue: ";

// Counts the occurrences of `needle` in `haystack`.
int occurrences(const std::string &haystack, const std::string &needle);

}  // namespace test

#endif
