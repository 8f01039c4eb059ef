// Option -e: copies one lump of a WAD out to a raw file.
#include "extract.h"

#include "platform.h"

void extract_entry()
{
    fail("Error - Option -e is not available yet. Exiting.");
}
