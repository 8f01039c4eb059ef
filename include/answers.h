// An answer to a question, read from standard input.
#ifndef LUMPJACK_ANSWERS_H
#define LUMPJACK_ANSWERS_H

#include <cstddef>

#include "platform.h"

// Reads one answer from standard input into `buffer` (`size` bytes, the
// terminator included), without its "\n" or "\r\n"; nothing else is
// trimmed. Typed on a terminal, it is edited there with what `help` offers.
// Ends the run at end of input, and on a line too long for the buffer (or,
// for a file's name, for the system) or holding a zero byte.
void read_line(char *buffer, std::size_t size, answer_help help);

#endif
