// A base for what the harness owns for a test (a folder, a thread, a
// terminal, a running program): never copied, so never given up twice.
#ifndef LUMPJACK_HARNESS_NO_COPIES_H
#define LUMPJACK_HARNESS_NO_COPIES_H

namespace test {

struct no_copies {
    no_copies() = default;
    no_copies(const no_copies &) = delete;
    no_copies &operator=(const no_copies &) = delete;
};

}  // namespace test

#endif
