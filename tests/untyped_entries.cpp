// Preloaded into the program by the tests: directory entries come without
// their type (DT_UNKNOWN), as some file systems give them, so that the
// program has to find out itself which entries are folders.
// Both the plain and the 64-bit names are replaced, whichever the program
// was built to call.
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <dlfcn.h>

namespace {

template <typename Entry>
Entry *untyped(Entry *(*real)(DIR *), DIR *dir)
{
    Entry *entry = real(dir);
    if (entry != nullptr)
        entry->d_type = DT_UNKNOWN;
    return entry;
}

}  // namespace

extern "C" dirent *readdir(DIR *dir)
{
    static auto real = reinterpret_cast<dirent *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir"));
    return untyped(real, dir);
}

extern "C" dirent64 *readdir64(DIR *dir)
{
    static auto real = reinterpret_cast<dirent64 *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir64"));
    return untyped(real, dir);
}
