// Preloaded into the program by the tests: every allocation of exactly 32768
// bytes, the size of the copy buffer, fails; all others go to the real malloc.
#include <dlfcn.h>

#include <cstddef>

extern "C" void *malloc(std::size_t size)
{
    using malloc_function = void *(*)(std::size_t);
    static malloc_function real_malloc;
    if (size == 32768)
        return nullptr;
    if (real_malloc == nullptr)
        real_malloc = reinterpret_cast<malloc_function>(dlsym(RTLD_NEXT, "malloc"));
    return real_malloc(size);
}
