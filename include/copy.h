// The buffered copy shared by the extraction and the creation.
#ifndef LUMPJACK_COPY_H
#define LUMPJACK_COPY_H

#include <cstddef>
#include <cstdint>

#include "platform.h"

constexpr std::size_t COPY_BUFFER_SIZE = 32768;

// An open file and the names that messages give it: `name` as they show
// it, `given` as the user gave it, for the system's reason behind it.
struct named_file {
    platform_file *file;
    const char *name;
    const char *given;
};

// Copies `size` bytes from offset `from` of `input` to `output`, behind the
// `written` bytes written to it before, through one heap buffer: one read
// and one write per block, the blocks cut where the output's blocks of
// COPY_BUFFER_SIZE end. Ends the run when the buffer cannot be had, when
// `input` ends early or fails, or when `output` cannot be written.
void block_copy(const named_file &input, std::uint64_t from, const named_file &output, std::uint64_t written,
                std::uint32_t size);

#endif
