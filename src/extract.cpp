// Option -e: copies one lump of a WAD out to a raw file.
#include "extract.h"

#include "answers.h"
#include "copy.h"
#include "frontend.h"
#include "lumpjack.h"
#include "lumps.h"
#include "messages.h"
#include "platform.h"

void extract_entry()
{
    static char rawname[NAME_BUFFER_SIZE];
    static char dir_name[NAME_BUFFER_SIZE];

    pwad_check();
    title();
    say(text::extracting);
    say(text::raw_file_question);
    read_line(rawname, sizeof rawname, {answer_kind::file_to_create});
    say(text::lump_to_extract_question);
    read_line(dir_name, sizeof dir_name, {answer_kind::lump_to_extract, each_lump_choice});
    upper_case(dir_name);
    print_searching(filename, dir_name);

    if (!find_lump(dir_name, direntry))
        fail_lump_not_found(dir_name);

    say(text::found);
    platform_file *rawfile = create_output(rawname);
    if (!empty_file(rawfile))
        fail(file_failure::cannot_create, rawname, rawname);

    block_copy({fp, filename, typed_filename}, direntry.startaddr, {rawfile, rawname, rawname}, 0, direntry.length);

    close_input();
    if (!close_file(rawfile))
        fail(file_failure::writing, rawname, rawname);

    print_extracted(rawname);
    end_run(0);
}
