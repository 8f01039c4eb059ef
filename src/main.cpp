// The command-line front end: the banner, the usage screen, the option
// checks and the dispatch to one operation.
#include <cstring>

#include "console.h"
#include "create.h"
#include "extract.h"
#include "frontend.h"
#include "listing.h"
#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

void title()
{
    print_banner();
}

int main(int argc, char *argv[])
{
    start_run(argc, argv);

    if (argc != 3) {
        print_usage();
        end_run(0);
    }

    typed_filename = argv[1];
    bool name_fits = std::strlen(argv[1]) < sizeof filename && opened_path_length(argv[1]) <= LONGEST_PATH;
    if (name_fits) {
        std::strcpy(filename, argv[1]);
        upper_case(filename);
    }

    const char *option = argv[2];
    if (std::strlen(option) != 2)
        fail(text::option_length);
    if (option[0] != '-')
        fail(text::option_dash);
    if (option[1] != 'l' && option[1] != 'n' && option[1] != 'e')
        fail(text::option_letter);

    if (!name_fits)
        fail(text::input_name_too_long);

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
