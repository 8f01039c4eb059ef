// Every text the program writes, each written once (src/messages.cpp): the
// banner and the usage screen, the dialogue of each operation, the
// messages that end a run, and the lines on standard error; and the one
// way a run ends. Names given to them are shown as a terminal may show
// them (file names) or as stored (lump names); each message that ends the
// run does so with status 255.
#ifndef LUMPJACK_MESSAGES_H
#define LUMPJACK_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "lumpjack.h"

// ---- Texts that are the same in every run

enum class text {
    // The front end
    option_length,
    option_dash,
    option_letter,
    input_name_too_long,
    // The input and the listing
    not_a_wad,
    page_prompt,
    // The files created
    cannot_overwrite_input,
    // The extraction
    extracting,
    raw_file_question,
    lump_to_extract_question,
    found,
    // The creation
    creating,
    pwad_question,
    no_data,
    too_large,
    new_lump_question,
    // The answers
    end_of_input,
    answer_too_long,
    zero_byte_in_answer,
    // The end of a run in a console window of its own
    close_window_prompt,
};
void say(text what);
[[noreturn]] void fail(text what);

// ---- Failures that name a file

enum class file_failure {
    cannot_open_wad,       // "Unable to open file", with "!" behind the name
    cannot_open_raw_file,  // the same, with "." behind it
    reading,
    writing,
    cannot_create,
};
// Where the system said why (`given` names the file as the user gave it),
// its words follow on standard error: "lumpjack: game.wad: Permission
// denied".
[[noreturn]] void fail(file_failure what, const char *name, const char *given = nullptr);

// ---- A file to create refused for a reason of the program's own

enum class refusal {
    holds_input_bytes,   // the overwrite message: the file begins as the input does
    is_standard_output,  // the could-not-create message: standard output writes to it
};
// Its message, and on standard error the reason behind `name` as typed, as
// the system's reasons follow a failure: "lumpjack: copy.wad: holds the
// input's bytes".
[[noreturn]] void fail(refusal why, const char *name);

// ---- Texts that hold what the run has

void print_banner();
void print_usage();
void print_listing_head(const char *name, const WADHEADER &header);
void print_entry(const DIRENTRY &entry);
[[noreturn]] void fail_no_memory(std::size_t bytes);
void print_searching(const char *name, const char *lump);
[[noreturn]] void fail_lump_not_found(const char *lump);
void print_extracted(const char *raw_name);
void print_inserting(const char *raw_name, const char *lump, const char *pwad_name);
void print_created(const char *pwad_name);

// ---- Standard error (behind "lumpjack: ")

// Why standard output is taken for the input `name`.
enum class output_as_input {
    same_file,   // it is the input's file
    same_bytes,  // its file begins as the input does
    untold,      // it cannot be told apart from the input
};
void warn_input_is_standard_output(const char *name, output_as_input how);
void warn_entries_unread(const char *name, std::uint32_t unread, std::uint32_t count);
void warn_header_cut_short(const char *name, std::size_t bytes);
// The line that says standard output could not be written, and why.
std::string standard_output_failed(const std::string &reason);

// ---- Standard output shown, and the end of a run

// Makes everything printed so far visible, before the program waits for a
// key or a line. When standard output cannot be written, the run ends with
// status 255 and standard error says why.
void show_output();

// Writes `line` to standard error, behind "lumpjack: ", once standard
// output so far is shown.
void warn(const std::string &line);

// Ends the run with `status`. Standard output is finished first: on a
// terminal, output that does not end with a line break gets one, and all
// of it is shown. When it could not be written, that is said on standard
// error and the status is 255.
[[noreturn]] void end_run(int status);

#endif
