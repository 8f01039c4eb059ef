// POSIX: reading, writing and closing files, one system call per block,
// each call tried again when a signal interrupts it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

void close_for_want_of_memory(int fd)
{
    close(fd);
    errno = ENOMEM;
    keep_failure();
}

long long read_once(platform_file *file, std::uint64_t offset, void *buffer, std::size_t size)
{
    for (;;) {
        ssize_t n = file->sequential ? read(file->handle, buffer, size)
                                     : pread(file->handle, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == ESPIPE && !file->sequential)
            return READ_NOT_AT_OFFSET;
        keep_failure();
        return -1;
    }
}

void keep_seek_failure()
{
    errno = ESPIPE;
    keep_failure();
}

long long write_once(int fd, const void *bytes, std::size_t size)
{
    for (;;) {
        ssize_t n = write(fd, bytes, size);
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = 0;  // nothing written, and nothing said why
        keep_failure();
        return n < 0 ? -1 : 0;
    }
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
