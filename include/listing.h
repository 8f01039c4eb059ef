// Option -l: the paged listing of a WAD's directory.
#ifndef LUMPJACK_LISTING_H
#define LUMPJACK_LISTING_H

void list_directory();

#endif
