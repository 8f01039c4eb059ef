// What the two backends share, made of each one's single calls: the record
// of an open file, reading at an offset (a pipe is read on from where it
// is), writing all of a buffer, and the line of an answer.
#include <cstring>
#include <new>
#include <string>

#include "platform.h"
#include "platform_file.h"

platform_file *file_of(system_handle handle, bool sequential)
{
    platform_file *file = new (std::nothrow) platform_file{handle};
    if (file == nullptr) {
        close_for_want_of_memory(handle);
        return nullptr;
    }
    file->sequential = sequential;
    return file;
}

file_read read_at(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size)
{
    file_read r;
    char *bytes = static_cast<char *>(buffer);
    while (r.got < size) {
        // A pipe reaches only the bytes that follow on from where it is:
        // an offset behind or ahead of them cannot be read.
        if (file->sequential && offset + r.got != file->streamed) {
            keep_seek_failure();
            r.failed = true;
            break;
        }
        long long n = read_once(file, offset + r.got, bytes + r.got, size - r.got);
        if (n == READ_NOT_AT_OFFSET) {
            file->sequential = true;
            continue;
        }
        if (n < 0) {
            r.failed = true;
            break;
        }
        if (n == 0)
            break;
        r.got += static_cast<std::size_t>(n);
        if (file->sequential)
            file->streamed += static_cast<std::uint64_t>(n);
    }
    return r;
}

std::size_t write_fully(system_handle handle, const void *bytes, std::size_t size)
{
    const char *from = static_cast<const char *>(bytes);
    std::size_t put = 0;
    while (put < size) {
        long long n = write_once(handle, from + put, size - put);
        if (n <= 0)
            break;
        put += static_cast<std::size_t>(n);
    }
    return put;
}

std::size_t write_all(platform_file *file, const void *buffer, std::size_t size)
{
    return write_fully(file->handle, buffer, size);
}

namespace {

// Standard input, read a block at a time: the bytes read and not yet taken.
char input_buffer[4096];
std::size_t input_used, input_taken;
bool input_ended;

// The bytes read and not yet taken, read on when all are taken; false at
// the end of input, and on an error, which ends it as surely.
bool input_waiting(const answer_help &help, const char *&bytes, std::size_t &size)
{
    if (input_taken == input_used) {
        std::size_t got = input_ended ? 0 : read_standard_input(input_buffer, sizeof input_buffer, help);
        if (got == 0) {
            input_ended = true;
            return false;
        }
        input_used = got;
        input_taken = 0;
    }
    bytes = input_buffer + input_taken;
    size = input_used - input_taken;
    return true;
}

}  // namespace

bool read_input_line(std::string &line, bool &terminated, std::size_t longest, const answer_help &help)
{
    line.clear();
    terminated = false;
    switch (edit_typed_line(line, help)) {
    case edited::line:
        terminated = true;
        return true;
    case edited::end:
        return false;
    case edited::not_edited:
        break;
    }
    // The longest answer and two bytes more: enough to show that a line is
    // too long (its "\r\n" may begin right at the limit), without reading
    // all of it.
    const std::size_t most = longest + 2;
    bool any = false;
    const char *bytes;
    std::size_t available;
    while (line.size() < most && input_waiting(help, bytes, available)) {
        any = true;
        const std::size_t part = available < most - line.size() ? available : most - line.size();
        const void *end = std::memchr(bytes, '\n', part);
        if (end != nullptr) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char *>(end) - bytes);
            line.append(bytes, length);
            input_taken += length + 1;
            terminated = true;
            break;
        }
        line.append(bytes, part);
        input_taken += part;
    }
    return any;
}
