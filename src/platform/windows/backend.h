// Windows: what the backend's files share.
#ifndef LUMPJACK_PLATFORM_WINDOWS_BACKEND_H
#define LUMPJACK_PLATFORM_WINDOWS_BACKEND_H

#include <windows.h>

#include <cstdint>

#include "platform.h"

struct platform_file {
    HANDLE handle;
    // A file that is not on a disk (a pipe, the console) is read on from
    // where it is: `streamed` bytes have been taken from it so far.
    bool sequential = false;
    std::uint64_t streamed = 0;
};

// A new platform_file for `handle`, or null (and `handle` closed) when
// there is no memory for it.
platform_file *file_of(HANDLE handle);

// What tells one file from another: a disk file (or directory) by its
// volume and its index on the volume. The console, NUL and pipes have no
// such identity.
enum class kind { disk_file, other, unknown };
struct identity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};
kind identify(HANDLE handle, identity &id);
bool same_identity(const identity &a, const identity &b);

#endif
