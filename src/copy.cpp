// The buffered copy shared by the extraction and the creation.
#include "copy.h"

#include <cstdlib>

#include "console.h"
#include "lumpjack.h"
#include "platform.h"

void block_copy(std::FILE *input, std::FILE *output, std::uint32_t size, const char *output_name)
{
    void *buf = std::malloc(COPY_BUFFER_SIZE);
    if (buf == nullptr)
        fail("\nMemory allocation error: need %ld bytes!", static_cast<long>(COPY_BUFFER_SIZE));

    // Whole blocks while more than one block remains, then the rest in one
    // read and one write. What did arrive of a short block is still written.
    // A position that cannot be made certain, before or after, fails the
    // copy as surely as a read or a write does.
    bulk_stream from, to;
    bool read_ok = bulk_begin(from, input, bulk_direction::input);
    bool write_ok = bulk_begin(to, output, bulk_direction::output);
    std::uint64_t remaining = size;
    while (remaining > 0 && read_ok && write_ok) {
        std::size_t block = remaining > COPY_BUFFER_SIZE ? COPY_BUFFER_SIZE : static_cast<std::size_t>(remaining);
        std::size_t got = bulk_read(from, buf, block);
        read_ok = got == block;
        write_ok = got == 0 || bulk_write(to, buf, got);
        remaining -= block;
    }
    read_ok = bulk_end(from) && read_ok;
    write_ok = bulk_end(to) && write_ok;

    std::free(buf);
    if (!write_ok)
        fail("\nError writing to %s. Exiting.", output_name);
    if (!read_ok)
        fail("\nError reading from %s. Exiting.", filename);
}
