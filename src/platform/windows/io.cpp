// Windows: reading, writing and closing files, one system call per block,
// and the system's words for a failure.
#include <string>

#include "platform.h"
#include "backend.h"
#include "wide.h"

namespace {

// ReadFile and WriteFile take a DWORD: no call moves more than this.
constexpr std::size_t LARGEST_CALL = 1u << 30;

DWORD call_size(std::size_t left)
{
    return static_cast<DWORD>(left > LARGEST_CALL ? LARGEST_CALL : left);
}

// The system's error of the last call that failed.
DWORD last_failure = NO_ERROR;

}  // namespace

void keep_failure()
{
    last_failure = GetLastError() != NO_ERROR ? GetLastError() : ERROR_GEN_FAILURE;
}

void keep_no_reason()
{
    last_failure = NO_ERROR;
}

// FormatMessage's words, on one line and without the full stop, as a
// message shows them.
std::string failure_reason()
{
    if (last_failure == NO_ERROR)
        return {};
    wchar_t *text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                  nullptr, last_failure, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string reason = length > 0 ? to_utf8(text, length) : std::string();
    LocalFree(text);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.' || reason.back() == '\r' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(last_failure) : reason;
}

long long write_once(HANDLE handle, const void *bytes, std::size_t size)
{
    DWORD put = 0;
    if (!WriteFile(handle, bytes, call_size(size), &put, nullptr)) {
        keep_failure();
        return -1;
    }
    if (put == 0)
        keep_no_reason();  // nothing written, and nothing said why
    return put;
}

void close_for_want_of_memory(HANDLE handle)
{
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    keep_failure();
}

long long read_once(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size)
{
    DWORD got = 0;
    if (!file->sequential) {
        // On a handle opened for synchronous use, the offset is where this
        // one read reads.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (ReadFile(file->handle, buffer, call_size(size), &got, &at))
            return got;
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
    } else {
        if (ReadFile(file->handle, buffer, call_size(size), &got, nullptr))
            return got;
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;  // the writer has gone: the end of the pipe
    }
    keep_failure();
    return -1;
}

void keep_seek_failure()
{
    SetLastError(ERROR_SEEK);
    keep_failure();
}

bool empty_file(platform_file *file)
{
    if (GetFileType(file->handle) != FILE_TYPE_DISK)
        return true;
    LARGE_INTEGER start{};
    if (SetFilePointerEx(file->handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(file->handle))
        return true;
    keep_failure();
    return false;
}

bool size_of(platform_file *file, std::uint64_t &size)
{
    LARGE_INTEGER length{};
    // A pipe's length is known only once it has been read to its end.
    if (file->sequential)
        SetLastError(ERROR_SEEK_ON_DEVICE);
    if (file->sequential || !GetFileSizeEx(file->handle, &length) || length.QuadPart < 0) {
        keep_failure();
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool close_file(platform_file *file)
{
    BOOL closed = CloseHandle(file->handle);
    if (!closed)
        keep_failure();
    delete file;
    return closed != 0;
}
