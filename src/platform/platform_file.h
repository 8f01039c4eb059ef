// What both backends share: an open file as its system knows it, and the
// single calls of each system that src/platform/shared.cpp makes the
// platform layer's files and answers of, written once for both.
#ifndef LUMPJACK_PLATFORM_PLATFORM_FILE_H
#define LUMPJACK_PLATFORM_PLATFORM_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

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

// A new platform_file for `handle`, read on from where it is when
// `sequential`; null (and `handle` closed) when there is no memory for it.
platform_file *file_of(system_handle handle, bool sequential);

// Writes all of `size` bytes to `handle`, each write continued where it
// stopped; how many were written before a failure ended it, which is kept
// for failure_reason (`size` when all were).
std::size_t write_fully(system_handle handle, const void *bytes, std::size_t size);

// ---- Each backend's own calls, that the shared ones are made of

// One read of up to `size` bytes of `file`: at `offset`, or from where it
// is when it is `sequential`. How many bytes came (0 at its end); -1 on a
// failure, kept for failure_reason; READ_NOT_AT_OFFSET where the file turns
// out to be one that cannot be read at an offset (a pipe).
constexpr long long READ_NOT_AT_OFFSET = -2;
long long read_once(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size);

// Keeps for failure_reason the system's words for a read at an offset
// that a pipe is behind or ahead of.
void keep_seek_failure();

// One write of up to `size` bytes to `handle`: how many were written; 0,
// with no reason kept, where the system wrote none and said not why; -1 on
// a failure, kept for failure_reason.
long long write_once(system_handle handle, const void *bytes, std::size_t size);

// Closes `handle`, which could not be given a record, with the failure of
// no memory kept.
void close_for_want_of_memory(system_handle handle);

// An answer typed with the terminal's own editor, where the program reads
// it that way: `edited::line` with `line` set, or `edited::end` at the end
// of input; `edited::not_edited` where the answer is read as bytes.
enum class edited { not_edited, line, end };
edited edit_typed_line(std::string &line, const answer_help &help);

// Reads up to `size` bytes of standard input into `buffer` (on the
// console, a line edited as `help` says): how many came, 0 at the end of
// input or on an error.
std::size_t read_standard_input(char *buffer, std::size_t size, const answer_help &help);

#endif
