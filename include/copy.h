// The buffered copy shared by the extraction and the creation.
#ifndef LUMPJACK_COPY_H
#define LUMPJACK_COPY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::size_t COPY_BUFFER_SIZE = 32768;

// Copies `size` bytes from the current position of `input` (the file named
// by `filename`) to the current position of `output` (named `output_name`
// in messages) through one heap buffer. Ends the run when the buffer cannot
// be had, when `input` ends early or when `output` cannot be written.
void block_copy(std::FILE *input, std::FILE *output, std::uint32_t size, const char *output_name);

#endif
