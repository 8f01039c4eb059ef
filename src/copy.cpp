// The buffered copy shared by the extraction and the creation.
#include "copy.h"

#include <cstdlib>

#include "messages.h"
#include "lumpjack.h"
#include "platform.h"

void block_copy(const named_file &input, std::uint64_t from, const named_file &output, std::uint64_t written,
                std::uint32_t size)
{
    void *buf = std::malloc(COPY_BUFFER_SIZE);
    if (buf == nullptr)
        fail_no_memory(COPY_BUFFER_SIZE);

    // The first block ends where the output's first whole block does, so
    // that every later write covers whole pages of the page cache (a write
    // that straddles pages costs it about twice as much); then whole blocks
    // while more than one block remains, and the rest in one read and one
    // write. What did arrive of a short block is still written. A read cut
    // short by the end of the file has no reason of the system's.
    file_read r;
    bool read_ok = true, write_ok = true;
    std::uint64_t remaining = size;
    std::size_t block = COPY_BUFFER_SIZE - static_cast<std::size_t>(written % COPY_BUFFER_SIZE);
    while (remaining > 0 && read_ok && write_ok) {
        if (block > remaining)
            block = static_cast<std::size_t>(remaining);
        r = read_at(input.file, from, buf, block);
        read_ok = r.got == block;
        write_ok = r.got == 0 || write_all(output.file, buf, r.got) == r.got;
        from += block;
        remaining -= block;
        block = COPY_BUFFER_SIZE;
    }

    std::free(buf);
    if (!write_ok)
        fail(file_failure::writing, output.name, output.given);
    if (!read_ok)
        fail(file_failure::reading, input.name, r.failed ? input.given : nullptr);
}
