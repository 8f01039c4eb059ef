// Running the program with a pseudo-terminal as its controlling terminal:
// typing keys, watching the screen and the terminal's mode.
#ifndef LUMPJACK_HARNESS_TERMINAL_H
#define LUMPJACK_HARNESS_TERMINAL_H

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "no_copies.h"
#include "process.h"

namespace test {

struct terminal_options {
    std::string cwd;
    std::string stdout_path;   // standard output to this file instead of the terminal
    bool stdout_pipe = false;  // standard output to a pipe, read into piped()
    std::string stdin_path;    // standard input from this file instead of the terminal
    std::vector<std::string> env;
    std::vector<std::string> wrapper;  // in front of the program, as in run_options
    std::string redirections;  // applied by the shell, as in run_options
    int columns = -1;          // the terminal's width; 0: none told; -1: the usual one
    // Changes the terminal's settings before the program starts, as a
    // user's stty would.
    std::function<void(termios &)> settings;
    int rows = -1;  // the terminal's height; 0: none told; -1: the usual 25
};

// What a terminal shows after `bytes`, line by line, blanks at the ends
// of lines left out: the way to compare output through a console that
// moves the cursor instead of writing blanks and tabs (Wine's).
std::string screen_text(const std::string &bytes);
// `text` as the program's terminal shows it: unchanged on POSIX, where the
// terminal passes the program's bytes through; on Windows, screen_text.
std::string on_screen(const std::string &text);

class terminal_run : no_copies {
public:
    terminal_run(const std::vector<std::string> &args, const terminal_options &options);
    // Standard input and output are the terminal unless paths are given.
    terminal_run(const std::vector<std::string> &args, const std::string &cwd,
                 const std::string &stdout_path = "", const std::string &stdin_path = "");

    // The program as a job of a tiny shell on the terminal, so that Ctrl-Z
    // can stop it: when it stops, the shell writes JOB_STOPPED, waits for a
    // line on the terminal and then continues the job in the foreground.
    // The options' stdout_pipe is not for a job.
    static constexpr const char *JOB_STOPPED = "\n[stopped]\n";
    struct as_job {
        // Whether the shell puts its own mode back on the terminal when the
        // job stops, as interactive shells do; the job then has to set its
        // own mode again when it is continued.
        bool shell_restores_its_mode = false;
    };
    terminal_run(as_job job, const std::vector<std::string> &args, const std::string &cwd);
    terminal_run(as_job job, const std::vector<std::string> &args, const terminal_options &options);
    ~terminal_run();

    // Waits until the terminal has shown `text` `count` times in all; false on time-out.
    bool wait_for(const std::string &text, int count = 1, int timeout_ms = step_timeout_ms());
    void type(const std::string &keys);
    // Waits until the terminal is in non-canonical mode without echo, as a
    // program reading single keys sets it (and Wine's console, whenever it
    // reads input); false on time-out. Keys typed earlier would be echoed.
    bool wait_for_key_mode(int timeout_ms = step_timeout_ms());
    // Waits until the terminal is back in canonical mode with echo.
    bool wait_for_line_mode(int timeout_ms = step_timeout_ms());
    // Waits until the program has stopped (SIGSTOP); false on time-out.
    bool wait_for_stop(int timeout_ms = step_timeout_ms());
    // True when the program is still running after `ms` milliseconds.
    bool still_running_after(int ms);
    // Waits for the end of the run; the exit status, or -1 after a signal or time-out.
    int wait_exit(int timeout_ms = step_timeout_ms());
    // Waits until the program has ended, leaving it unreaped for wait_exit,
    // so that its number is not given away while signals may still be sent
    // to it; false on time-out.
    bool wait_for_end(int timeout_ms = step_timeout_ms());
    void send_signal(int signal_number);
    // Sends a signal to the terminal's foreground process group, as the
    // terminal sends Ctrl-C's: with a job, to the job and not to its shell.
    void signal_foreground(int signal_number);
    // Closes the terminal's master side, as a modem line that drops or a
    // terminal window that is closed: the program's terminal is hung up.
    // Its mode cannot be seen after that.
    void hang_up();
    int signal() const { return signal_; }
    // What the terminal showed, with "\r\n" turned back into "\n"; for a
    // Windows build, as screen_text shows it.
    std::string output() const;
    // What came through standard output's pipe (stdout_pipe).
    const std::string &piped() const { return piped_; }
    termios mode() const;
    // Changes the terminal's mode from outside the program, as another
    // program on the same terminal would.
    void set_mode(const termios &mode);
    // The terminal's settings as the program found them.
    const termios &first_mode() const { return first_mode_; }
    // The largest resident set the program has had so far, as its own
    // image (the copy of this process it began as left out).
    long peak_kib() const;

private:
    void drain(int timeout_ms);
    bool wait_for_mode(bool key_mode, int timeout_ms);

    int master_ = -1;
    int pipe_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    int signal_ = 0;
    termios first_mode_{};
    std::string output_;
    std::string piped_;
};

// A second terminal, for standard output apart from the controlling one
// (give its path as stdout_path): what the program writes there, and its
// output held, as Ctrl-S holds it, so that a write waits until released.
class output_terminal : no_copies {
public:
    output_terminal();
    ~output_terminal();

    const std::string &path() const { return path_; }
    // Waits until the terminal has shown `text` `count` times in all; false on time-out.
    bool wait_for(const std::string &text, int count = 1, int timeout_ms = step_timeout_ms());
    // What the terminal has shown so far, byte for byte.
    const std::string &text() const { return text_; }
    void hold();
    void release();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string text_;
};

}  // namespace test

#endif
