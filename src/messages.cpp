// Every text the program writes, each once: this is the file to read
// against the guide's list of messages.
#include "messages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output.h"
#include "lumps.h"
#include "platform.h"

namespace {

// Each number from 0 to 99 as its two digits, the tens' in the low byte.
struct digit_pairs {
    std::uint16_t of[100];
    constexpr digit_pairs() : of{}
    {
        for (int i = 0; i < 100; ++i)
            of[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    }
};
constexpr digit_pairs DIGIT_PAIRS;

// Appends the number that an entry's unsigned field `stored` holds, as the
// signed number it is, in decimal to `at`, right-aligned in `Width` columns
// as printf's %*lld does, and returns where it ends. A number that fits the
// field, as every intact entry's does, is made two digits a step from a
// table, as the bytes of one word (column i in byte i) whose leading zeros
// then become blanks: no division but by a constant, and no branch on its
// digits. A number wider than the field, or one below zero, which only a
// damaged file holds, takes as many columns as it needs.
template <int Width>
char *put_number(char *at, std::uint32_t stored)
{
    static_assert(Width == 6 || Width == 8, "the listing's two widths");
    constexpr std::uint32_t FIELD_LIMIT = Width == 6 ? 1000000 : 100000000;
    if (stored < FIELD_LIMIT) {
        std::uint32_t left = stored;
        std::uint64_t field = 0;
        for (int column = Width - 2; column >= 0; column -= 2) {
            field |= std::uint64_t{DIGIT_PAIRS.of[left % 100]} << (8 * column);
            left /= 100;
        }
        // The zeros in front of the first other digit, short of the last
        // column, become blanks: '0' less 0x10. The lowest bit set in
        // `differs` is in that digit's byte, or in the last column's.
        const std::uint64_t differs = (field ^ 0x3030303030303030u) | std::uint64_t{0xff} << (8 * (Width - 1));
        const std::uint64_t below = ~differs & (differs - 1);
        field ^= below & 0x1010101010101010u;
        for (int column = 0; column < Width; ++column)
            at[column] = static_cast<char>(field >> (8 * column));
        return at + Width;
    }
    const long long value = as_signed(stored);
    char digits[24];
    int count = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[count++] = '-';
    for (int pad = Width - count; pad > 0; --pad)
        *at++ = ' ';
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char *put_text(char *at, const char *text, std::size_t size)
{
    std::memcpy(at, text, size);
    return at + size;
}

template <std::size_t Size>
char *put_text(char *at, const char (&text)[Size])
{
    return put_text(at, text, Size - 1);
}

}  // namespace

// ---- Texts that are the same in every run

namespace {

// Each text beside its name; the tables are checked when the program is
// built to hold every name once, in the order of its enum, so that each is
// found by its name.
template <typename Name>
struct named_text {
    Name name;
    const char *words;
};

template <typename Name, std::size_t Count>
constexpr bool each_at_its_name(const named_text<Name> (&table)[Count], Name last)
{
    for (std::size_t i = 0; i < Count; ++i) {
        if (static_cast<std::size_t>(table[i].name) != i)
            return false;
    }
    return Count == static_cast<std::size_t>(last) + 1;
}

constexpr named_text<text> TEXTS[] = {
    // The front end
    {text::option_length, "Error - Invalid option length. Exiting."},
    {text::option_dash, "Error - Option must start with a '-'. Exiting."},
    {text::option_letter, "Error - Option must be either -l, -n or -e. Exiting."},
    {text::input_name_too_long, "\nError - Input file name is too long. Exiting."},
    // The input and the listing
    {text::not_a_wad, "\nError - Input file is not a valid wad file!!! Exiting."},
    {text::page_prompt, "\nPress Q to quit, any other key to continue: "},
    // The files created
    {text::cannot_overwrite_input, "\nError - Cannot overwrite the input file! Exiting."},
    // The extraction
    {text::extracting, "\nExtracting raw data from a directory entry..."},
    {text::raw_file_question, "\nEnter the name of the raw file to create: "},
    {text::lump_to_extract_question, "Enter the name of the directory entry to extract: "},
    {text::found, "Found! Extracting..."},
    // The creation
    {text::creating, "\nCreating new wad file from raw data..."},
    {text::pwad_question, "\nEnter the name of the pwad to create: "},
    {text::no_data, "\nError - Input file must contain data!. Exiting."},
    {text::too_large, "\nError - Input file is too large for a wad file! Exiting."},
    {text::new_lump_question, "Enter the name of the directory entry for this data: "},
    // The answers
    {text::end_of_input, "\nError - Unexpected end of input. Exiting."},
    {text::answer_too_long, "\nError - Answer is too long. Exiting."},
    {text::zero_byte_in_answer, "\nError - Answer contains a zero byte. Exiting."},
    // The end of a run in a console window of its own
    {text::close_window_prompt, "\nPress any key to close this window . . . "},
};
static_assert(each_at_its_name(TEXTS, text::close_window_prompt), "each text at its name, every name once");

// Each with one %s, where the file's name goes.
constexpr named_text<file_failure> FILE_FAILURES[] = {
    // The input: a WAD, with "!" behind its name; -n's raw file, with "."
    {file_failure::cannot_open_wad, "\nError - Unable to open file: %s! Exiting."},
    {file_failure::cannot_open_raw_file, "\nError - Unable to open file: %s. Exiting."},
    // A file read or written in the middle of the work
    {file_failure::reading, "\nError reading from %s. Exiting."},
    {file_failure::writing, "\nError writing to %s. Exiting."},
    // The file to create
    {file_failure::cannot_create, "\nError - Could not create file: %s. Exiting."},
};
static_assert(each_at_its_name(FILE_FAILURES, file_failure::cannot_create), "each text at its name, every name once");

template <typename Name, std::size_t Count>
const char *words_of(const named_text<Name> (&table)[Count], Name name)
{
    return table[static_cast<std::size_t>(name)].words;
}

}  // namespace

void say(text what)
{
    const char *said = words_of(TEXTS, what);
    print_text(said, std::strlen(said));
}

void fail(text what)
{
    say(what);
    end_run(255);
}

void fail(file_failure what, const char *name, const char *given)
{
    // Taken first: a failing write of the message would be the last failure.
    std::string reason = given != nullptr ? failure_reason() : "";
    print(words_of(FILE_FAILURES, what), shown(name).c_str());
    if (!reason.empty())
        warn(std::string(given) + ": " + reason);
    end_run(255);
}

// ---- A file to create refused for a reason of the program's own

void fail(refusal why, const char *name)
{
    if (why == refusal::holds_input_bytes)
        say(text::cannot_overwrite_input);
    else
        print(words_of(FILE_FAILURES, file_failure::cannot_create), shown(name).c_str());
    warn(std::string(name) + (why == refusal::holds_input_bytes ? ": holds the input's bytes" : ": it is standard output"));
    end_run(255);
}

// ---- Texts that hold what the run has

void print_banner()
{
    print("\t\t*** LumpJack v%s - (c) 2026 The LumpJack developers ***", LUMPJACK_VERSION);
}

void print_usage()
{
    print_banner();
    print("\n\t\tEmail: lumpjack@example.org\n\n");
    print("Usage: LUMPJACK <inputfile> <option>\n");
    print("Options:\n\t");
    print("-l : list directory of PWAD or IWAD\n\t");
    print("-n : create new pwad from a raw file\n\t");
    print("-e : extract a pwad / iwad lump to a raw file\n\t");
    print("[See lumpjack.txt for more information.]\n");
}

// ---- The listing

void print_listing_head(const char *name, const WADHEADER &header)
{
    print("\nListing directory of: %s", shown(name).c_str());
    print("\nWad File Type: %c%c%c%c", header.type[0], header.type[1], header.type[2], header.type[3]);
    print("\nNumber of Directory entries: %lld", static_cast<long long>(as_signed(header.num_dir_entries)));
}

namespace {

// The rest of an entry's line behind its name. Inline: called from two
// places, it would otherwise be a call for every entry of a listing.
inline char *put_numbers(char *at, std::uint32_t size, std::uint32_t offset)
{
    at = put_text(at, "\t - Size: ");
    at = put_number<6>(at, size);
    at = put_text(at, "\t - Offset: ");
    return put_number<8>(at, offset);
}

// On a terminal, which is written through, each line as print_text writes it.
void print_entry_on_terminal(const DIRENTRY &entry)
{
    const std::string name = terminal_safe(std::string(entry.name, lump_name_length(entry.name)), false);
    char line[PLACED_ROOM];
    char *end = put_numbers(put_text(put_text(line, "\n\tEntry: "), name.data(), name.size()), entry.length,
                            entry.startaddr);
    print_text(line, static_cast<std::size_t>(end - line));
}

}  // namespace

// "\n\tEntry: %-.8s\t - Size: %6ld\t - Offset: %8ld", put together by hand:
// printf would be most of what a long listing costs. The name is shown up
// to its first zero byte, at most 8 bytes, and on a terminal only as
// printable ASCII. Off a terminal the line is placed straight in standard
// output's buffer.
void print_entry(const DIRENTRY &entry)
{
    if (output_is_terminal()) {
        print_entry_on_terminal(entry);
        return;
    }
    // Taken before any byte is placed, which could otherwise be the entry's.
    const std::uint32_t size = entry.length, offset = entry.startaddr;
    char *at = put_text(output_room(), "\n\tEntry: ");
    // The whole field, of which only the name counts.
    std::memcpy(at, entry.name, LUMP_NAME_SIZE);
    print_placed(put_numbers(at + lump_name_length(entry.name), size, offset));
}

// ---- The copy and the files created

void fail_no_memory(std::size_t bytes)
{
    print("\nMemory allocation error: need %ld bytes!", static_cast<long>(bytes));
    end_run(255);
}

// ---- The extraction

void print_searching(const char *name, const char *lump)
{
    print("\nSearching %s for %s...", shown(name).c_str(), shown_lump_name(lump).c_str());
}

void fail_lump_not_found(const char *lump)
{
    print("Directory entry: %s was not found! Exiting.", shown_lump_name(lump).c_str());
    end_run(255);
}

void print_extracted(const char *raw_name)
{
    print("Done.\n%s created and written.", shown(raw_name).c_str());
}

// ---- The creation

void print_inserting(const char *raw_name, const char *lump, const char *pwad_name)
{
    print("\nInserting %s as %s entry in %s...\n", shown(raw_name).c_str(), shown_lump_name(lump).c_str(),
          shown(pwad_name).c_str());
}

void print_created(const char *pwad_name)
{
    print("%s created and written.", shown(pwad_name).c_str());
}

// ---- The answers

std::string choices_question(const tab_choices &found)
{
    if (!found.all)
        return "Display all " + std::to_string(found.count) + " possibilities found in the first " +
               std::to_string(LUMP_CHOICES_LOOKED_AT) + " matching entries? (y or n)";
    return "Display all " + std::to_string(found.count) + " possibilities? (y or n)";
}

// ---- Standard error

void warn_input_is_standard_output(const char *name, output_as_input how)
{
    const char *const REASONS[] = {
        ": input file is standard output",
        ": standard output holds the input file's bytes",
        ": standard output cannot be told apart from the input file",
    };
    warn(name + std::string(REASONS[static_cast<int>(how)]));
}

void warn_entries_unread(const char *name, std::uint32_t unread, std::uint32_t count)
{
    warn("warning: " + std::string(name) + ": " + std::to_string(unread) + " of " + std::to_string(count) +
         " directory entries could not be read");
}

void warn_header_cut_short(const char *name, std::size_t bytes)
{
    warn("warning: " + std::string(name) + ": the header is cut short: " + std::to_string(bytes) + " of its " +
         std::to_string(WADHEADER_SIZE) + " bytes are there");
}

std::string standard_output_failed(const std::string &reason)
{
    return "error writing to standard output" + (reason.empty() ? "" : ": " + reason);
}

// ---- Standard output shown, and the end of a run

namespace {

[[noreturn]] void output_failed_at_end()
{
    write_error_line(standard_output_failed(output_failure()));
    std::exit(255);
}

}  // namespace

void show_output()
{
    if (!flush_output())
        output_failed_at_end();
}

void warn(const std::string &line)
{
    show_output();
    write_error_line(line);
}

void end_run(int status)
{
    // A window that would close with the run stays until a key is pressed,
    // so that its last lines can be read.
    if (console_closes_with_run()) {
        say(text::close_window_prompt);
        show_output();
        read_key();
    }
    end_line_on_terminal();
    show_output();
    std::exit(status);
}
