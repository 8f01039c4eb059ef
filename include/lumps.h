// The lumps of the input by name: which stored names a typed name finds,
// the search of the directory for one, and the names Tab offers.
#ifndef LUMPJACK_LUMPS_H
#define LUMPJACK_LUMPS_H

#include <cstddef>
#include <string>

#include "lumpjack.h"
#include "platform.h"

// True when the stored name of `entry`, up to its first zero byte and at
// most 8 bytes, is the first 8 bytes of `dir_name`, byte for byte.
bool name_matches(const DIRENTRY &entry, const char *dir_name);

// Looks through the directory of `fp` in its order for the first entry
// that `dir_name` (as typed, upper-cased) names, into `entry`. The search
// ends where the directory does: at its count, or at the first entry that
// the file no longer holds, so a count alone never keeps it going; false
// when no entry matched. A read error ends the run: it is no "not found".
bool find_lump(const char *dir_name, DIRENTRY &entry);

// What Tab offers at the question for a lump to extract: the typed text,
// and the rest of each stored name that the search would find once the
// answer is typed on from there, in small letters unless a capital is
// typed. Each name once, in the directory's order, read entry by entry up
// to the first entry that cannot be read; a name of anything but printable
// ASCII is never offered, since it could be neither typed nor shown. The
// memory it takes does not grow with the directory: where many entries
// hold many names, it reads the directory several times. False when it
// offered the names of the first LUMP_CHOICES_LOOKED_AT matching entries
// only, more being there.
bool each_lump_choice(const std::string &typed, const take_choice &take);
constexpr std::size_t LUMP_CHOICES_LOOKED_AT = std::size_t{1} << 20;

// The names Tab's table holds at once: up to this many, the names are
// found in one reading of the directory.
constexpr std::size_t NAMES_HELD_AT_ONCE = std::size_t{1} << 15;

#endif
