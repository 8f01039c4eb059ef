// Preloaded into the program by the tests to make one of its allocations
// fail. With FAIL_NOTHROW_NEW=N in the environment, the Nth new
// (std::nothrow) of the run hands back nothing (the first is the record
// of the input, the second that of the file to create); without it, every
// malloc of exactly 32768 bytes, the size of the copy buffer, fails. All
// others go to the real malloc.
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

long failing_new()
{
    const char *setting = std::getenv("FAIL_NOTHROW_NEW");
    return setting != nullptr ? std::strtol(setting, nullptr, 10) : 0;
}

}  // namespace

extern "C" void *malloc(std::size_t size)
{
    using malloc_function = void *(*)(std::size_t);
    static malloc_function real_malloc;
    if (size == 32768 && failing_new() == 0)
        return nullptr;
    if (real_malloc == nullptr)
        real_malloc = reinterpret_cast<malloc_function>(dlsym(RTLD_NEXT, "malloc"));
    return real_malloc(size);
}

// As the C++ library's own does it, so that its delete frees what this
// hands out.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    static long made;
    if (++made == failing_new())
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
