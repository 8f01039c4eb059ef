// The buffered copy shared by the extraction and the creation.
#include "copy.h"

#include <cstdlib>

#include "lumpjack.h"
#include "platform.h"

void block_copy(std::FILE *input, std::FILE *output, std::uint32_t size, const char *output_name)
{
    void *buf = std::malloc(COPY_BUFFER_SIZE);
    if (buf == nullptr)
        fail("\nMemory allocation error: need %ld bytes!", static_cast<long>(COPY_BUFFER_SIZE));

    // Whole blocks while more than one block remains, then the rest in one
    // read and one write. What did arrive of a short block is still written.
    bulk_stream from = bulk_begin(input, bulk_direction::input);
    bulk_stream to = bulk_begin(output, bulk_direction::output);
    bool read_failed = false;
    bool write_failed = to.failed;
    std::uint64_t remaining = size;
    while (remaining > 0 && !read_failed && !write_failed) {
        std::size_t block = remaining > COPY_BUFFER_SIZE ? COPY_BUFFER_SIZE : static_cast<std::size_t>(remaining);
        std::size_t got = bulk_read(from, buf, block);
        read_failed = got != block;
        write_failed = got > 0 && !bulk_write(to, buf, got);
        remaining -= block;
    }
    bulk_end(from);
    bulk_end(to);

    std::free(buf);
    if (write_failed)
        fail("\nError writing to %s. Exiting.", output_name);
    if (read_failed)
        fail("\nError reading from %s. Exiting.", filename);
}
