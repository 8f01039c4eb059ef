// The command-line front end: the banner, the usage screen, the option
// checks and the dispatch to one operation.
#include <cstring>

#include "create.h"
#include "extract.h"
#include "frontend.h"
#include "listing.h"
#include "lumpjack.h"
#include "messages.h"
#include "platform.h"

namespace {

// The options, by their letter after the dash, in the order they are
// tested, and the operation each calls.
struct option_operation {
    char letter;
    void (*operation)();
};
constexpr option_operation OPERATIONS[] = {
    {'l', list_directory},
    {'n', create_wad},
    {'e', extract_entry},
};

}  // namespace

// Called by each operation rather than by main, because create_wad has to open its input before
// the banner is printed.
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
    const option_operation *chosen = nullptr;
    for (const option_operation &each : OPERATIONS) {
        if (option[1] == each.letter) {
            chosen = &each;
            break;
        }
    }
    if (chosen == nullptr)
        fail(text::option_letter);

    if (!name_fits)
        fail(text::input_name_too_long);

    chosen->operation();
    end_run(0);
}
