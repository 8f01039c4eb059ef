// The lumps of the input by name: the search of -e, and what Tab offers at
// its question, each name once.
#include "lumps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

bool name_matches(const DIRENTRY &entry, const char *dir_name)
{
    std::size_t typed = strnlen(dir_name, LUMP_NAME_SIZE);
    return lump_name_length(entry.name) == typed && std::memcmp(entry.name, dir_name, typed) == 0;
}

bool find_lump(const char *dir_name, DIRENTRY &entry)
{
    for (std::uint64_t index = 0; index < wadheader.num_dir_entries; ++index) {
        entry_read got = read_entry(static_cast<std::uint32_t>(index), entry);
        if (got == entry_read::failed)
            fail(file_failure::reading, filename, typed_filename);
        if (got == entry_read::missing)
            return false;
        if (name_matches(entry, dir_name))
            return true;
    }
    return false;
}

namespace {

// A stored name as one number: its bytes up to the first zero byte, the
// first as the lowest; equal names, equal numbers, and never 0 for a name.
std::uint64_t name_key(const DIRENTRY &entry, std::size_t length)
{
    std::uint64_t word;
    std::memcpy(&word, entry.name, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return length == LUMP_NAME_SIZE ? word : word & ((std::uint64_t{1} << (8 * length)) - 1);
}

// The bytes an offered name may hold: printable ASCII but the small letters.
struct offerable_bytes {
    bool holds[256];
    constexpr offerable_bytes() : holds()
    {
        for (int c = 0x20; c <= 0x7e; ++c)
            holds[c] = !(c >= 'a' && c <= 'z');
    }
};
constexpr offerable_bytes OFFERABLE;

// Which stored names Tab offers for what is typed: those the search finds
// once the answer is typed on in the letter case the choice is given in.
// A capital typed is the stored letter; a small letter is its capital; the
// rest of the name is given in small letters, or as stored, so no stored
// small letter can be found. So a name is offered when it is printable
// ASCII without a small letter, at least as long as what is typed, and
// begins with what is typed, in capitals.
class lump_filter {
public:
    explicit lump_filter(const std::string &typed) : typed_(typed), small_letters_(true)
    {
        if (typed.size() > LUMP_NAME_SIZE)
            return;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (typed[i] >= 'A' && typed[i] <= 'Z')
                small_letters_ = false;
            start_ |= std::uint64_t{static_cast<unsigned char>(in_capitals(typed[i]))} << (8 * i);
        }
        start_mask_ = typed.size() == LUMP_NAME_SIZE ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * typed.size())) - 1;
        possible_ = true;
    }
    bool possible() const { return possible_; }

    // Whether `entry` is offered; its name's key and length if it is.
    bool offers(const DIRENTRY &entry, std::uint64_t &key, std::size_t &length) const
    {
        length = lump_name_length(entry.name);
        if (length == 0 || length < typed_.size())
            return false;
        key = name_key(entry, length);
        if ((key & start_mask_) != start_)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (!OFFERABLE.holds[static_cast<unsigned char>(entry.name[i])])
                return false;
        }
        return true;
    }

    // The choice the entry makes: what is typed, then the rest of its name.
    std::string choice(const DIRENTRY &entry, std::size_t length) const
    {
        std::string made = typed_;
        for (std::size_t i = typed_.size(); i < length; ++i)
            made += small_letters_ ? in_small_letters(entry.name[i]) : entry.name[i];
        return made;
    }

private:
    const std::string &typed_;
    bool small_letters_;
    std::uint64_t start_ = 0, start_mask_ = 0;
    bool possible_ = false;
};

// Hands each entry the filter offers to `visit` with its number among those
// offered (from 0), the key and the length of its name, in the directory's
// order, up to the first entry that cannot be read or the first `entries`;
// `visit` returns false to stop. The number of entries it read is returned.
template <typename Visit>
std::uint64_t each_offered_entry(const lump_filter &filter, std::uint64_t entries, Visit visit)
{
    DIRENTRY entry;
    std::uint64_t offered = 0, index = 0;
    for (; index < entries; ++index) {
        if (read_entry(static_cast<std::uint32_t>(index), entry) != entry_read::read)
            break;
        std::uint64_t key;
        std::size_t length;
        if (filter.offers(entry, key, length) && !visit(offered++, entry, key, length))
            break;
    }
    return index;
}

// The names already met, by their keys: an open-addressed table of fixed
// size, which holds up to NAMES_HELD_AT_ONCE names, half its slots, so that
// a search for a name soon meets an empty slot.
class name_table {
public:
    enum class added { new_name, known, full };
    added add(std::uint64_t key)
    {
        // Fibonacci hashing: the high bits of the product, which depend on
        // every byte of the name.
        std::size_t slot = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> (64 - SLOT_BITS));
        // Never more probes than slots, whatever the names.
        for (std::size_t probes = 0; probes < slots_.size(); ++probes, slot = (slot + 1) % slots_.size()) {
            if (slots_[slot] == key)
                return added::known;
            if (slots_[slot] == 0) {
                if (held_ == NAMES_HELD_AT_ONCE)
                    return added::full;
                slots_[slot] = key;
                ++held_;
                return added::new_name;
            }
        }
        return added::full;
    }
    // Every use begins here. The slots are taken at the first Tab, not by
    // every run of the program.
    void clear()
    {
        if (slots_.empty())
            slots_.assign(std::size_t{1} << SLOT_BITS, 0);
        else
            std::fill(slots_.begin(), slots_.end(), 0);
        held_ = 0;
    }
    std::size_t held() const { return held_; }

private:
    static constexpr unsigned SLOT_BITS = 16;
    static_assert(NAMES_HELD_AT_ONCE * 2 == std::size_t{1} << SLOT_BITS, "the table is half full at most");
    std::vector<std::uint64_t> slots_;
    std::size_t held_ = 0;
};

// Another hash of a name's key, 32 bits, that shares none of the table's:
// the directory is read once for each part of its range.
std::uint32_t part_of(std::uint64_t key)
{
    return static_cast<std::uint32_t>((key * 0xc2b2ae3d27d4eb4fu) >> 32);
}

// Which of the entries offered come first with their names, as found for
// what was typed last: either the names fit the table, which then tells
// at each entry whether its name is new; or they do not, and a bit for each
// of the first LUMP_CHOICES_LOOKED_AT entries offered says it.
struct first_names {
    const platform_file *input = nullptr;  // the directory they are of
    std::string typed;
    bool fit = true;
    std::vector<std::uint64_t> first;  // where they do not fit
    std::uint64_t looked_at = 0;       // the entries those bits are for
    bool all = true;                   // no entry offered was left out
    // The entries read before the first that could not be: every later
    // reading stops there too, so that all of them read one directory.
    std::uint64_t entries = 0;
};

first_names found_last;
name_table names;

void mark_first(first_names &plan, std::uint64_t number)
{
    plan.first[number / 64] |= std::uint64_t{1} << (number % 64);
}

bool marked_first(const first_names &plan, std::uint64_t number)
{
    return number < plan.looked_at && (plan.first[number / 64] >> (number % 64) & 1) != 0;
}

// The entries whose names are first, found in as many readings of the
// directory as its names take: each reading tells the names of one part of
// the range of part_of, a part as large as the table can hold; a part too
// large for it is halved and read again.
void find_first_names(const lump_filter &filter, first_names &plan)
{
    names.clear();
    std::uint64_t offered = 0;
    bool fit = true;
    plan.entries = each_offered_entry(filter, wadheader.num_dir_entries,
                                      [&](std::uint64_t, const DIRENTRY &, std::uint64_t key, std::size_t) {
                                          ++offered;
                                          fit = fit && names.add(key) != name_table::added::full;
                                          return true;
                                      });
    plan.fit = fit;
    plan.all = true;
    plan.first.clear();
    plan.looked_at = 0;
    if (fit)
        return;
    const std::uint64_t looked_at = offered < LUMP_CHOICES_LOOKED_AT ? offered : LUMP_CHOICES_LOOKED_AT;
    plan.looked_at = looked_at;
    plan.all = offered == looked_at;
    plan.first.assign((looked_at + 63) / 64, 0);
    const std::uint64_t range = std::uint64_t{1} << 32;
    std::uint64_t low = 0, width = range / 2;
    while (low < range) {
        const std::uint64_t high = width < range - low ? low + width : range;
        names.clear();
        bool whole = true;
        each_offered_entry(filter, plan.entries, [&](std::uint64_t number, const DIRENTRY &, std::uint64_t key,
                                                      std::size_t) {
            if (number >= looked_at)
                return false;
            const std::uint32_t part = part_of(key);
            if (part < low || part >= high)
                return true;
            switch (names.add(key)) {
            case name_table::added::new_name:
                // First in the whole directory: all the names of its part
                // are in the table, met in the directory's order.
                mark_first(plan, number);
                return true;
            case name_table::added::known:
                return true;
            case name_table::added::full:
                whole = false;
                return false;
            }
            return true;
        });
        if (!whole) {
            // Names that no part of a table's size sets apart: they are
            // left out, and said to be.
            if (width == 1) {
                plan.all = false;
                low = high;
            } else {
                width /= 2;
            }
            continue;
        }
        low = high;
        if (names.held() < NAMES_HELD_AT_ONCE / 2 && width < range)
            width *= 2;
    }
}

}  // namespace

bool each_lump_choice(const std::string &typed, const take_choice &take)
{
    const lump_filter filter(typed);
    if (!filter.possible())
        return true;
    // Each Tab at one question asks again for what it asked before: what
    // the directory's names are is found once for each text typed, and
    // again for another input.
    first_names &plan = found_last;
    if (plan.input != fp || plan.typed != typed) {
        find_first_names(filter, plan);
        plan.typed = typed;
        plan.input = fp;
    }
    if (plan.fit)
        names.clear();
    each_offered_entry(filter, plan.entries, [&](std::uint64_t number, const DIRENTRY &entry, std::uint64_t key,
                                                  std::size_t length) {
        if (plan.fit ? names.add(key) == name_table::added::new_name : marked_first(plan, number))
            take(filter.choice(entry, length));
        return plan.fit || number + 1 < plan.looked_at;
    });
    return plan.all;
}
