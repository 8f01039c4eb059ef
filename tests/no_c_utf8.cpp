// Preloaded into the program by the tests: the locale C.UTF-8 is not there,
// as on a system whose C library has none (glibc before 2.35, some builds
// since). Every other setlocale is the C library's own.
#include <dlfcn.h>

#include <clocale>
#include <cstring>

extern "C" char *setlocale(int category, const char *locale) noexcept
{
    using function = char *(*)(int, const char *);
    if (locale != nullptr && (std::strcmp(locale, "C.UTF-8") == 0 || std::strcmp(locale, "C.utf8") == 0))
        return nullptr;
    static auto real = reinterpret_cast<function>(dlsym(RTLD_NEXT, "setlocale"));
    return real(category, locale);
}
