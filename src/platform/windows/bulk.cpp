// Windows: the block copy's data path, by the files' descriptors.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform.h"

namespace {

// _read and _write take an unsigned int and return an int: no call moves
// more than this.
constexpr std::size_t LARGEST_CALL = 1u << 30;

// Only a disk file has a position to seek to; a pipe, the console or NUL
// has none.
bool is_disk_file(int fd)
{
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK;
}

unsigned int call_size(std::size_t left)
{
    return static_cast<unsigned int>(left > LARGEST_CALL ? LARGEST_CALL : left);
}

}  // namespace

bool bulk_begin(bulk_stream &bulk, std::FILE *stream, bulk_direction direction)
{
    bulk = bulk_stream{};
    bulk.stream = stream;
    int fd = _fileno(stream);
    if (direction == bulk_direction::output) {
        // What stdio holds (the PWAD's header) goes first, where it belongs.
        if (std::fflush(stream) != 0)
            return false;
        bulk.fd = fd;
        if (is_disk_file(fd)) {
            if (_lseeki64(fd, 0, SEEK_CUR) < 0)
                return false;
            bulk.seekable = true;
        }
        return true;
    }

    if (!is_disk_file(fd))
        return true;  // stays with stdio and what it has read ahead
    long long position = _ftelli64(stream);
    if (position < 0)
        return false;
    // stdio has read ahead of `position`: the descriptor goes back to it.
    if (_lseeki64(fd, position, SEEK_SET) != position)
        return false;
    bulk.fd = fd;
    bulk.seekable = true;
    return true;
}

std::size_t bulk_read(bulk_stream &from, void *buffer, std::size_t size)
{
    if (from.fd < 0)
        return std::fread(buffer, 1, size, from.stream);
    std::size_t done = 0;
    while (done < size) {
        int got = _read(from.fd, static_cast<char *>(buffer) + done, call_size(size - done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    from.moved = from.moved || done > 0;
    return done;
}

bool bulk_write(bulk_stream &to, const void *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        int put = _write(to.fd, static_cast<const char *>(buffer) + done, call_size(size - done));
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    to.moved = to.moved || done > 0;
    return done == size;
}

bool bulk_end(bulk_stream &bulk)
{
    // stdio keeps its own idea of the offset; tell it where the descriptor is.
    if (bulk.fd < 0 || !bulk.moved || !bulk.seekable)
        return true;
    long long position = _lseeki64(bulk.fd, 0, SEEK_CUR);
    return position >= 0 && _fseeki64(bulk.stream, position, SEEK_SET) == 0;
}
