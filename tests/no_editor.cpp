// Preloaded into the program by the tests: the line editor's library cannot
// make what NO_EDITOR names ("el_init", the editor, or "history_winit", its
// history), as when it runs out of memory. All else is the library's own.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char *name)
{
    const char *which = std::getenv("NO_EDITOR");
    return which != nullptr && std::strcmp(which, name) == 0;
}

}  // namespace

extern "C" void *el_init(const char *program, std::FILE *in, std::FILE *out, std::FILE *error)
{
    using function = void *(*)(const char *, std::FILE *, std::FILE *, std::FILE *);
    if (failing("el_init"))
        return nullptr;
    static auto real = reinterpret_cast<function>(dlsym(RTLD_NEXT, "el_init"));
    return real(program, in, out, error);
}

extern "C" void *history_winit()
{
    using function = void *(*)();
    if (failing("history_winit"))
        return nullptr;
    static auto real = reinterpret_cast<function>(dlsym(RTLD_NEXT, "history_winit"));
    return real();
}
