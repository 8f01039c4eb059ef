// The program's own texts, as the tests expect to see them.
#ifndef LUMPJACK_HARNESS_EXPECTED_H
#define LUMPJACK_HARNESS_EXPECTED_H

#include <cstdint>
#include <string>

namespace test {

// The version comes from the build, as the program's does.
inline const std::string BANNER =
    std::string("\t\t*** LumpJack v") + LUMPJACK_VERSION + " - (c) 2026 The LumpJack developers ***";

// The usage screen, shown for any number of arguments but two.
inline const std::string USAGE = BANNER +
                                 "\n\t\tEmail: lumpjack@example.org\n\n"
                                 "Usage: LUMPJACK <inputfile> <option>\n"
                                 "Options:\n\t"
                                 "-l : list directory of PWAD or IWAD\n\t"
                                 "-n : create new pwad from a raw file\n\t"
                                 "-e : extract a pwad / iwad lump to a raw file\n\t"
                                 "[See lumpjack.txt for more information.]\n";

// The messages of a wrong command line, each alone on standard output.
inline const std::string OPTION_LENGTH = "Error - Invalid option length. Exiting.";
inline const std::string OPTION_DASH = "Error - Option must start with a '-'. Exiting.";
inline const std::string OPTION_LETTER = "Error - Option must be either -l, -n or -e. Exiting.";
inline const std::string INPUT_NAME_TOO_LONG = "\nError - Input file name is too long. Exiting.";

// The dialogue of -e and of -n: what each says before its first question,
// and each question as it stands on its line (the first of each begins a
// line of its own).
inline const std::string EXTRACTING = "\nExtracting raw data from a directory entry...";
inline const std::string RAW_QUESTION = "Enter the name of the raw file to create: ";
inline const std::string LUMP_QUESTION = "Enter the name of the directory entry to extract: ";
inline const std::string CREATING = "\nCreating new wad file from raw data...";
inline const std::string PWAD_QUESTION = "Enter the name of the pwad to create: ";
inline const std::string NEW_LUMP_QUESTION = "Enter the name of the directory entry for this data: ";
// The output of -e up to its first and second question, with the answers
// redirected; and of -n.
inline const std::string EXTRACT_FIRST_QUESTION = BANNER + EXTRACTING + "\n" + RAW_QUESTION;
inline const std::string EXTRACT_QUESTIONS = EXTRACT_FIRST_QUESTION + LUMP_QUESTION;
inline const std::string CREATE_FIRST_QUESTION = BANNER + CREATING + "\n" + PWAD_QUESTION;
inline const std::string CREATE_QUESTIONS = CREATE_FIRST_QUESTION + NEW_LUMP_QUESTION;

// What -e and -n say of their work.
std::string searching(const std::string &shown_name, const std::string &lump);
inline const std::string FOUND = "Found! Extracting...";
std::string extracted(const std::string &raw_name);
std::string inserting(const std::string &raw_name, const std::string &lump, const std::string &pwad_name);
std::string created(const std::string &pwad_name);

// The messages that end a run on standard output, each with its line
// break in front where it has one.
std::string unable_to_open_wad(const std::string &shown_name);
std::string unable_to_open_raw_file(const std::string &shown_name);
std::string reading_error(const std::string &shown_name);
std::string writing_error(const std::string &shown_name);
std::string cannot_create(const std::string &shown_name);
std::string not_found(const std::string &lump);
inline const std::string NOT_A_WAD = "\nError - Input file is not a valid wad file!!! Exiting.";
inline const std::string CANNOT_OVERWRITE = "\nError - Cannot overwrite the input file! Exiting.";
inline const std::string NO_DATA = "\nError - Input file must contain data!. Exiting.";
inline const std::string TOO_LARGE = "\nError - Input file is too large for a wad file! Exiting.";
inline const std::string NO_MEMORY = "\nMemory allocation error: need 32768 bytes!";
inline const std::string END_OF_INPUT = "\nError - Unexpected end of input. Exiting.";
inline const std::string ANSWER_TOO_LONG = "\nError - Answer is too long. Exiting.";
inline const std::string ZERO_BYTE_IN_ANSWER = "\nError - Answer contains a zero byte. Exiting.";

// The question a Tab asks before it lists `count` choices, more than the
// terminal has lines.
std::string choices_question(long long count);

// The header lines of a listing: banner, file, type and count.
std::string listing_head(const std::string &shown_name, const std::string &type, long long count);
// One entry line, as the listing writes it.
std::string entry_line(const std::string &name, long long size, long long offset);
inline const std::string PAGE_PROMPT = "\nPress Q to quit, any other key to continue: ";
// The page layout: whether the page prompt comes right before entry
// `index` (from 0). The first page holds 20 entries, every later one 23.
bool prompt_before(std::uint64_t index);

// The lines on standard error about standard output itself, each with its
// line end: one that is the input, one that cannot be told apart from it,
// and its failure, with the system's reason when it gave one.
std::string input_is_standard_output(const std::string &shown_name);
std::string standard_output_holds_input(const std::string &shown_name);
std::string standard_output_untold(const std::string &shown_name);
std::string standard_output_failed(const std::string &reason);

// The lines on standard error that say why a file to create, named `given`
// as typed, was refused, each with its line end: it begins with the
// input's bytes; standard output writes to it.
std::string holds_input_bytes(const std::string &given);
std::string is_standard_output(const std::string &given);

// The end of a run in a console window of its own (Windows).
inline const std::string CLOSE_WINDOW_PROMPT = "\nPress any key to close this window . . . ";

// The warnings of a damaged listing on standard error, each with its line end.
std::string unread_warning(const std::string &shown_name, std::uint64_t unread, std::uint64_t count);
std::string cut_header_warning(const std::string &shown_name, std::size_t bytes);

// Whether `err` is the one line that gives the system's reason for a
// failure with the file named `given`, as typed: strerror's words for
// `error` on POSIX. A Windows build gives the words of the system it runs
// on, which differ between versions: there the line is checked to name
// the file and to give a reason.
bool is_reason_line(const std::string &err, const std::string &given, int error);

// Counts the occurrences of `needle` in `haystack`.
int occurrences(const std::string &haystack, const std::string &needle);

}  // namespace test

#endif
