// The command-line front end: the banner, the usage screen, the option
// checks and the dispatch to one operation.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "create.h"
#include "extract.h"
#include "frontend.h"
#include "listing.h"
#include "lumpjack.h"
#include "platform.h"

void title()
{
    std::printf("\t\t*** LumpJack v%s - (c) 2026 The LumpJack developers ***", LUMPJACK_VERSION);
}

namespace {

void usage()
{
    title();
    std::printf("\n\t\tEmail: lumpjack@example.org\n\n");
    std::printf("Usage: LUMPJACK <inputfile> <option>\n");
    std::printf("Options:\n\t");
    std::printf("-l : list directory of PWAD or IWAD\n\t");
    std::printf("-n : create new pwad from a raw file\n\t");
    std::printf("-e : extract a pwad / iwad lump to a raw file\n\t");
    std::printf("[See lumpjack.txt for more information.]\n");
}

}  // namespace

int main(int argc, char *argv[])
{
    // A closed pipe on standard output is then a write error like any other,
    // reported with status 255, rather than a signal.
    std::signal(SIGPIPE, SIG_IGN);

    if (argc != 3) {
        usage();
        return finish_output(0);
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
    return finish_output(0);
}
