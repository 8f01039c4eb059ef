// POSIX: the block copy's data path, by the files' descriptors.
#include <unistd.h>

#include <cerrno>

#include "platform.h"

bool bulk_begin(bulk_stream &bulk, std::FILE *stream, bulk_direction direction)
{
    bulk = bulk_stream{};
    bulk.stream = stream;
    int fd = fileno(stream);
    if (direction == bulk_direction::output) {
        // What stdio holds (the PWAD's header) goes first, where it belongs.
        if (std::fflush(stream) != 0)
            return false;
        bulk.fd = fd;
        if (lseek(fd, 0, SEEK_CUR) >= 0)
            bulk.seekable = true;
        else if (errno != ESPIPE)
            return false;
        return true;
    }

    off_t position = ftello(stream);
    if (position < 0)
        return errno == ESPIPE;  // a pipe stays with stdio and its read-ahead
    // stdio has read ahead of `position`: the descriptor goes back to it.
    if (lseek(fd, position, SEEK_SET) != position)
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
        ssize_t got = read(from.fd, static_cast<char *>(buffer) + done, size - done);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    from.moved = from.moved || done > 0;
    return done;
}

bool bulk_write(bulk_stream &to, const void *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = write(to.fd, static_cast<const char *>(buffer) + done, size - done);
        if (put > 0)
            done += static_cast<std::size_t>(put);
        else if (put == 0 || errno != EINTR)
            break;
    }
    to.moved = to.moved || done > 0;
    return done == size;
}

bool bulk_end(bulk_stream &bulk)
{
    // stdio keeps its own idea of the offset; tell it where the descriptor is.
    if (bulk.fd < 0 || !bulk.moved || !bulk.seekable)
        return true;
    off_t position = lseek(bulk.fd, 0, SEEK_CUR);
    return position >= 0 && fseeko(bulk.stream, position, SEEK_SET) == 0;
}
