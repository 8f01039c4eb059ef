// The command-line front end: the banner, the usage screen, the option
// checks and the dispatch to one operation.
#include <cstring>

#include "console.h"
#include "create.h"
#include "extract.h"
#include "frontend.h"
#include "listing.h"
#include "lumpjack.h"
#include "platform.h"

void title()
{
    print("\t\t*** LumpJack v%s - (c) 2026 The LumpJack developers ***", LUMPJACK_VERSION);
}

namespace {

void usage()
{
    title();
    print("\n\t\tEmail: lumpjack@example.org\n\n");
    print("Usage: LUMPJACK <inputfile> <option>\n");
    print("Options:\n\t");
    print("-l : list directory of PWAD or IWAD\n\t");
    print("-n : create new pwad from a raw file\n\t");
    print("-e : extract a pwad / iwad lump to a raw file\n\t");
    print("[See lumpjack.txt for more information.]\n");
}

}  // namespace

int main(int argc, char *argv[])
{
    start_run(argc, argv);

    if (argc != 3) {
        usage();
        end_run(0);
    }

    typed_filename = argv[1];
    bool name_fits = std::strlen(argv[1]) < sizeof filename;
    if (name_fits) {
        std::strcpy(filename, argv[1]);
        upper_case(filename);
    }

    const char *option = argv[2];
    if (std::strlen(option) != 2)
        fail("Error - Invalid option length. Exiting.");
    if (option[0] != '-')
        fail("Error - Option must start with a '-'. Exiting.");
    if (option[1] != 'l' && option[1] != 'n' && option[1] != 'e')
        fail("Error - Option must be either -l, -n or -e. Exiting.");

    if (!name_fits)
        fail("\nError - Input file name is too long. Exiting.");

    switch (option[1]) {
    case 'l':
        list_directory();
        break;
    case 'n':
        create_wad();
        break;
    case 'e':
        extract_entry();
    }
    end_run(0);
}
