// Option -e: copies one lump of a WAD out to a raw file.
#include "extract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

namespace {

// The stored name, up to its first zero byte and at most 8 bytes, against
// the first 8 typed characters.
bool name_matches(const DIRENTRY &entry, const char *dir_name)
{
    std::size_t typed = strnlen(dir_name, LUMP_NAME_SIZE);
    return strnlen(entry.name, LUMP_NAME_SIZE) == typed && std::memcmp(entry.name, dir_name, typed) == 0;
}

// The stored names already offered at one Tab, so that a name the
// directory holds more than once is offered once. It holds a fixed number
// of names, whatever the size of the directory: beyond that, a name is
// offered as often as it is stored.
class offered_names {
public:
    // True the first time `name` (1 to 8 bytes) is seen, or once no more
    // names can be held.
    bool first_time(const char *name, std::size_t length)
    {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < length; ++i)
            key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
        std::size_t slot = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> (64 - SLOT_BITS));
        for (; slots_[slot] != 0; slot = (slot + 1) % slots_.size()) {
            if (slots_[slot] == key)
                return false;
        }
        if (held_ < slots_.size() / 2) {
            slots_[slot] = key;
            ++held_;
        }
        return true;
    }

private:
    static constexpr unsigned SLOT_BITS = 14;
    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(std::size_t{1} << SLOT_BITS);
    std::size_t held_ = 0;
};

char in_small_letter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What Tab offers at the lump-name question for `typed`: each name of the
// directory that the search would find once the answer is typed on from
// there, in the order of the directory, each once, read entry by entry to
// the first entry that cannot be read. A choice is the typed text and the
// rest of the stored name, in small letters unless a capital is typed. A
// name of anything but printable ASCII is never offered: it could be
// neither typed nor shown.
void each_lump_choice(const std::string &typed, void (*take)(const std::string &choice, void *context),
                      void *context)
{
    bool in_small_letters = std::none_of(typed.begin(), typed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    offered_names offered;
    DIRENTRY entry;
    for (std::uint64_t i = 0; i < wadheader.num_dir_entries; ++i) {
        if (read_entry(static_cast<std::uint32_t>(i), entry) != entry_read::read)
            break;
        std::size_t length = strnlen(entry.name, LUMP_NAME_SIZE);
        if (length == 0 || length < typed.size() ||
            !std::all_of(entry.name, entry.name + length, [](char c) { return c >= 0x20 && c <= 0x7e; }))
            continue;
        std::string choice = typed;
        for (std::size_t j = typed.size(); j < length; ++j)
            choice += in_small_letters ? in_small_letter(entry.name[j]) : entry.name[j];
        std::string searched = choice;
        upper_case(&searched[0]);
        if (name_matches(entry, searched.c_str()) && offered.first_time(entry.name, length))
            take(choice, context);
    }
}

}  // namespace

void extract_entry()
{
    static char rawname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];
    bool found = false;

    pwad_check();
    title();
    say(text::extracting);
    say(text::raw_file_question);
    read_line(rawname, sizeof rawname, {completion::file_names});
    say(text::lump_to_extract_question);
    read_line(dir_name, sizeof dir_name, {completion::lump_names, each_lump_choice});
    upper_case(dir_name);
    print_searching(filename, dir_name);

    // The search ends where the directory does: at the end of the file, and
    // a count alone never keeps it going. A read error is no "not found".
    for (std::uint64_t ind = 1; ind <= wadheader.num_dir_entries && !found; ++ind) {
        entry_read got = read_entry(static_cast<std::uint32_t>(ind - 1), direntry);
        if (got == entry_read::failed)
            fail(file_failure::reading, filename, typed_filename);
        if (got == entry_read::missing)
            break;
        found = name_matches(direntry, dir_name);
    }
    if (!found)
        fail_lump_not_found(dir_name);

    say(text::found);
    platform_file *rawfile = create_output(rawname);
    if (!empty_file(rawfile))
        fail(file_failure::cannot_create, rawname, rawname);

    block_copy(fp, direntry.startaddr, rawfile, 0, direntry.length, rawname);

    // Nothing was written to the input, so its close cannot lose anything.
    close_file(fp);
    fp = nullptr;
    if (!close_file(rawfile))
        fail(file_failure::writing, rawname, rawname);

    print_extracted(rawname);
    end_run(0);
}
