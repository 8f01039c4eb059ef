// Windows: what the backend's files share.
#ifndef LUMPJACK_PLATFORM_WINDOWS_BACKEND_H
#define LUMPJACK_PLATFORM_WINDOWS_BACKEND_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"
#include "platform_file.h"

// What tells one file from another: a disk file (or directory) by its
// volume and its identifier on the volume, and its size. The console and
// NUL have no such identity; a pipe has one only where the system gives it.
enum class kind { disk_file, other, unknown };
struct identity {
    ULONGLONG volume = 0;  // 0: the system does not say
    FILE_ID_128 file{};
    LONGLONG size = 0;
    bool known = false;
};
kind identify(HANDLE handle, identity &id);
// The same file: the same identifier on the same volume. A handle the
// program was given may not know its volume (Wine's for a POSIX
// descriptor): then the same identifier and size tell, as on an overlay.
bool same_identity(const identity &a, const identity &b);
// Two handles on one file or pipe.
bool same_object(HANDLE a, HANDLE b);

// A record for `handle`, read on from where it is unless it is a disk file.
platform_file *file_of(HANDLE handle);
// Keeps GetLastError(), the failure of the call just made, for
// failure_reason.
void keep_failure();
// For a failure the system gave no reason for: failure_reason says none.
void keep_no_reason();

// `size` bytes of the program's text with each "\n" as "\r\n", as text
// files and pipes on Windows have their lines.
std::string with_text_line_ends(const char *text, std::size_t size);

#endif
