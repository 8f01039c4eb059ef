// The command-line front end.
#ifndef LUMPJACK_FRONTEND_H
#define LUMPJACK_FRONTEND_H

// Writes the one-line title banner, without a line break before or after.
void title();

#endif
