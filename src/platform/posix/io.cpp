// POSIX: reading, writing and closing files, one system call per block,
// each call tried again when a signal interrupts it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform.h"
#include "backend.h"

namespace {

// The errno of the last call that failed.
int last_failure;

}  // namespace

void keep_failure()
{
    last_failure = errno;
}

std::string failure_reason()
{
    return last_failure != 0 ? std::strerror(last_failure) : "";
}

platform_file *file_of(int fd)
{
    platform_file *file = new (std::nothrow) platform_file{fd};
    if (file == nullptr) {
        close(fd);
        errno = ENOMEM;
        keep_failure();
    }
    return file;
}

file_read read_at(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size)
{
    file_read r;
    char *bytes = static_cast<char *>(buffer);
    while (r.got < size) {
        ssize_t n;
        if (!file->sequential) {
            n = pread(file->handle, bytes + r.got, size - r.got, static_cast<off_t>(offset + r.got));
            if (n < 0 && errno == ESPIPE) {
                file->sequential = true;
                continue;
            }
        } else if (offset + r.got != file->streamed) {
            errno = ESPIPE;  // behind or ahead of where the pipe is
            n = -1;
        } else if ((n = read(file->handle, bytes + r.got, size - r.got)) > 0) {
            file->streamed += static_cast<std::uint64_t>(n);
        }
        if (n > 0)
            r.got += static_cast<std::size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            keep_failure();
            r.failed = true;
            break;
        }
    }
    return r;
}

bool write_fully(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            if (n == 0)
                errno = 0;  // nothing written, and nothing said why
            keep_failure();
            return false;
        }
    }
    return true;
}

bool write_all(platform_file *file, const void *buffer, std::size_t size)
{
    return write_fully(file->handle, static_cast<const char *>(buffer), size);
}

bool empty_file(platform_file *file)
{
    struct stat info {};
    if (fstat(file->handle, &info) != 0) {
        keep_failure();
        return false;
    }
    // Nothing to cut from a device, a pipe or a file that is empty already
    // (one just created): on ext4 a truncation to zero would have the close
    // wait for the whole file to be written back, as after a rewrite.
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        return true;
    int status;
    while ((status = ftruncate(file->handle, 0)) != 0 && errno == EINTR) {
    }
    if (status != 0)
        keep_failure();
    return status == 0;
}

bool size_of(platform_file *file, std::uint64_t &size)
{
    struct stat info {};
    if (fstat(file->handle, &info) != 0) {
        keep_failure();
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }
    // A block device has its length at its end; reads never use the offset
    // this moves.
    off_t end = lseek(file->handle, 0, SEEK_END);
    if (end < 0) {
        keep_failure();
        return false;
    }
    size = static_cast<std::uint64_t>(end);
    return true;
}

// Linux has closed the descriptor even when close fails, so it is never
// tried again; a failure, EINTR included, means the system does not vouch
// for what was written.
bool close_file(platform_file *file)
{
    int status = close(file->handle);
    if (status != 0)
        keep_failure();
    delete file;
    return status == 0;
}
