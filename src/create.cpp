// Option -n: wraps a raw file as the one lump of a new PWAD.
#include "create.h"

#include "platform.h"

void create_wad()
{
    fail("Error - Option -n is not available yet. Exiting.");
}
