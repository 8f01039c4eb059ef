// Option -e: copies one lump of a WAD out to a raw file.
#ifndef LUMPJACK_EXTRACT_H
#define LUMPJACK_EXTRACT_H

[[noreturn]] void extract_entry();

#endif
