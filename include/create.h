// Option -n: wraps a raw file as the one lump of a new PWAD.
#ifndef LUMPJACK_CREATE_H
#define LUMPJACK_CREATE_H

void create_wad();

#endif
