// POSIX: what the backend's files share.
#ifndef LUMPJACK_PLATFORM_POSIX_BACKEND_H
#define LUMPJACK_PLATFORM_POSIX_BACKEND_H

#include <cstdint>

#include "platform.h"

struct platform_file {
    int fd;
    // A file that cannot be read at an offset (a pipe) is read on from
    // where it is: `streamed` bytes have been taken from it so far.
    bool sequential = false;
    std::uint64_t streamed = 0;
};

// A new platform_file for `fd`, or null (and `fd` closed) when there is no
// memory for it.
platform_file *file_of(int fd);

#endif
