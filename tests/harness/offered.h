// Choices for the Tab rules called in the test process: a question whose
// answers are the names a test sets, those that begin as typed.
#ifndef LUMPJACK_HARNESS_OFFERED_H
#define LUMPJACK_HARNESS_OFFERED_H

#include <string>
#include <vector>

#include "platform.h"

namespace test {

// What each test sets before it asks.
inline std::vector<std::string> names;

inline bool each_name(const std::string &typed, const take_choice &take)
{
    for (const std::string &name : names) {
        if (name.compare(0, typed.size(), typed) == 0)
            take(name);
    }
    return true;
}

// The question for a lump to extract, offering `names`.
inline const answer_help LUMPS{answer_kind::lump_to_extract, each_name};

}  // namespace test

#endif
