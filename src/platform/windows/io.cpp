// Windows: reading, writing and closing files, one system call per block.
#include <new>

#include "platform.h"
#include "backend.h"

namespace {

// ReadFile and WriteFile take a DWORD: no call moves more than this.
constexpr std::size_t LARGEST_CALL = 1u << 30;

DWORD call_size(std::size_t left)
{
    return static_cast<DWORD>(left > LARGEST_CALL ? LARGEST_CALL : left);
}

}  // namespace

platform_file *file_of(HANDLE handle)
{
    platform_file *file = new (std::nothrow) platform_file{handle};
    if (file == nullptr) {
        CloseHandle(handle);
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
            r.failed = true;  // behind or ahead of where the pipe is
            break;
        } else {
            ok = ReadFile(file->handle, bytes + r.got, call_size(size - r.got), &got, nullptr);
            if (!ok && GetLastError() == ERROR_BROKEN_PIPE)
                break;  // the writer has gone: the end of the pipe
            file->streamed += got;
        }
        if (!ok) {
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
    const char *bytes = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        if (!WriteFile(file->handle, bytes + done, call_size(size - done), &put, nullptr) || put == 0)
            return false;
        done += put;
    }
    return true;
}

bool empty_file(platform_file *file)
{
    if (GetFileType(file->handle) != FILE_TYPE_DISK)
        return true;
    LARGE_INTEGER start{};
    return SetFilePointerEx(file->handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(file->handle);
}

bool size_of(platform_file *file, std::uint64_t &size)
{
    LARGE_INTEGER length{};
    if (file->sequential || !GetFileSizeEx(file->handle, &length) || length.QuadPart < 0)
        return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool close_file(platform_file *file)
{
    BOOL closed = CloseHandle(file->handle);
    delete file;
    return closed != 0;
}
