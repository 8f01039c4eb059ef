// Found by the tests' runs in place of libedit, by its soname through
// LD_LIBRARY_PATH: a libedit without one of the functions the editor uses,
// as an old or cut-down build of it may be. The function left out is
// renamed by the build (-Dname=left_out_name). Each of the others ends the
// run when called: the program is to see the one missing and not use the
// library at all.
#include <cstdlib>

#define OFFERED(name)            \
    extern "C" void name()       \
    {                            \
        std::abort();            \
    }

OFFERED(el_init)
OFFERED(el_wset)
OFFERED(el_wgets)
OFFERED(el_wline)
OFFERED(el_winsertstr)
OFFERED(el_deletestr)
OFFERED(el_cursor)
OFFERED(el_beep)
OFFERED(el_wgetc)
OFFERED(history_winit)
OFFERED(history_wend)
OFFERED(history_w)
