// The buffered copy shared by the extraction and the creation.
#include "copy.h"

#include <cstdlib>

#include "messages.h"
#include "lumpjack.h"
#include "platform.h"

void block_copy(platform_file *input, std::uint64_t from, platform_file *output, std::uint32_t size,
                const char *output_name)
{
    void *buf = std::malloc(COPY_BUFFER_SIZE);
    if (buf == nullptr)
        fail_no_memory(COPY_BUFFER_SIZE);

    // Whole blocks while more than one block remains, then the rest in one
    // read and one write. What did arrive of a short block is still written.
    // A read cut short by the end of the file has no reason of the system's.
    file_read r;
    bool read_ok = true, write_ok = true;
    std::uint64_t remaining = size;
    while (remaining > 0 && read_ok && write_ok) {
        std::size_t block = remaining > COPY_BUFFER_SIZE ? COPY_BUFFER_SIZE : static_cast<std::size_t>(remaining);
        r = read_at(input, from, buf, block);
        read_ok = r.got == block;
        write_ok = r.got == 0 || write_all(output, buf, r.got);
        from += block;
        remaining -= block;
    }

    std::free(buf);
    if (!write_ok)
        fail(file_failure::writing, output_name, output_name);
    if (!read_ok)
        fail(file_failure::reading, filename, r.failed ? typed_filename : nullptr);
}
