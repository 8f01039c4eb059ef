// Preloaded into the program by the tests to make one of its allocations
// fail: every malloc of exactly 32768 bytes, the size of the copy buffer,
// or with FAIL_MALLOC_SIZE=S and FAIL_MALLOC_NTH=N in the environment only
// the Nth malloc of S bytes of the run. A new takes its memory from malloc,
// also where the program has the C++ library linked in, whose new this
// could not replace. All others go to the real malloc.
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>

namespace {

std::size_t setting(const char *name, std::size_t otherwise)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::strtoul(value, nullptr, 10) : otherwise;
}

}  // namespace

extern "C" void *malloc(std::size_t size)
{
    using malloc_function = void *(*)(std::size_t);
    static malloc_function real_malloc;
    static const std::size_t failing_size = setting("FAIL_MALLOC_SIZE", 32768), failing_nth = setting("FAIL_MALLOC_NTH", 0);
    static std::size_t made;
    if (size == failing_size && (failing_nth == 0 || ++made == failing_nth))
        return nullptr;
    if (real_malloc == nullptr)
        real_malloc = reinterpret_cast<malloc_function>(dlsym(RTLD_NEXT, "malloc"));
    return real_malloc(size);
}
