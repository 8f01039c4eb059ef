// What both backends share: an open file as its system knows it.
#ifndef LUMPJACK_PLATFORM_PLATFORM_FILE_H
#define LUMPJACK_PLATFORM_PLATFORM_FILE_H

#include <cstdint>

#include "platform.h"

#ifdef _WIN32
using system_handle = void *;  // a HANDLE
#else
using system_handle = int;  // a file descriptor
#endif

struct platform_file {
    system_handle handle;
    // A file that cannot be read at an offset (a pipe, the console) is read
    // on from where it is: `streamed` bytes have been taken from it so far.
    bool sequential = false;
    std::uint64_t streamed = 0;
};

// A new platform_file for `handle`, or null (and `handle` closed) when
// there is no memory for it.
platform_file *file_of(system_handle handle);

#endif
