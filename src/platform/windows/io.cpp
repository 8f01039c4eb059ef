// Windows: reading, writing and closing files, one system call per block,
// and the system's words for a failure.
#include <new>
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

bool write_fully(HANDLE handle, const char *bytes, std::size_t size)
{
    while (size > 0) {
        DWORD put = 0;
        if (!WriteFile(handle, bytes, call_size(size), &put, nullptr)) {
            keep_failure();
            return false;
        }
        if (put == 0) {
            keep_no_reason();  // nothing written, and nothing said why
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

platform_file *file_of(HANDLE handle)
{
    platform_file *file = new (std::nothrow) platform_file{handle};
    if (file == nullptr) {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        keep_failure();
        return nullptr;
    }
    file->sequential = GetFileType(handle) != FILE_TYPE_DISK;
    return file;
}

file_read read_at(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size)
{
    file_read r;
    char *bytes = static_cast<char *>(buffer);
    while (r.got < size) {
        DWORD got = 0;
        BOOL ok;
        if (!file->sequential) {
            // On a handle opened for synchronous use, the offset is where
            // this one read reads.
            OVERLAPPED at{};
            std::uint64_t where = offset + r.got;
            at.Offset = static_cast<DWORD>(where);
            at.OffsetHigh = static_cast<DWORD>(where >> 32);
            ok = ReadFile(file->handle, bytes + r.got, call_size(size - r.got), &got, &at);
            if (!ok && GetLastError() == ERROR_HANDLE_EOF)
                break;
        } else if (offset + r.got != file->streamed) {
            SetLastError(ERROR_SEEK);  // behind or ahead of where the pipe is
            keep_failure();
            r.failed = true;
            break;
        } else {
            ok = ReadFile(file->handle, bytes + r.got, call_size(size - r.got), &got, nullptr);
            if (!ok && GetLastError() == ERROR_BROKEN_PIPE)
                break;  // the writer has gone: the end of the pipe
            file->streamed += got;
        }
        if (!ok) {
            keep_failure();
            r.failed = true;
            break;
        }
        if (got == 0)
            break;
        r.got += got;
    }
    return r;
}

bool write_all(platform_file *file, const void *buffer, std::size_t size)
{
    return write_fully(file->handle, static_cast<const char *>(buffer), size);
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
