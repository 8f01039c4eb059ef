// The buffered copy shared by the extraction and the creation.
#ifndef LUMPJACK_COPY_H
#define LUMPJACK_COPY_H

#include <cstddef>
#include <cstdint>

#include "platform.h"

constexpr std::size_t COPY_BUFFER_SIZE = 32768;

// Copies `size` bytes from offset `from` of `input` (the file named by
// `filename`) to `output` (named `output_name` in messages), behind the
// `written` bytes written to it before, through one heap buffer: one read
// and one write per block, the blocks cut where the output's blocks of
// COPY_BUFFER_SIZE end. Ends the run when the buffer cannot be had, when
// `input` ends early or fails, or when `output` cannot be written.
void block_copy(platform_file *input, std::uint64_t from, platform_file *output, std::uint64_t written,
                std::uint32_t size, const char *output_name);

#endif
