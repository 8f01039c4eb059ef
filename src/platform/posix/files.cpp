// POSIX: the standard descriptors, opening files and telling them apart.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lumpjack.h"
#include "platform.h"

namespace {

// The one entry of the directory of `name` whose name equals the last part
// of `name` in other letter case; empty when there is none or more than one.
std::string find_in_other_case(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    std::string folder = slash == nullptr ? "." : std::string(name, slash == name ? 1 : slash - name);
    const char *base = slash == nullptr ? name : slash + 1;
    if (*base == '\0')
        return {};

    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    int matches = 0;
    while (const dirent *entry = readdir(dir)) {
        if (same_text_any_case(entry->d_name, base)) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    if (matches != 1)
        return {};
    if (slash == nullptr)
        return found;
    return folder + (folder == "/" ? "" : "/") + found;
}

int open_existing(const char *name, int flags)
{
    int fd = open(name, flags);
    if (fd < 0 && errno == ENOENT) {
        std::string other = find_in_other_case(name);
        if (!other.empty())
            fd = open(other.c_str(), flags);
    }
    return fd;
}

bool same_identity(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void start_run(int &, char **&)
{
    // Even when started with SIGPIPE ignored: the run ends by the signal.
    std::signal(SIGPIPE, SIG_DFL);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, since those below it are open.
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::_Exit(255);
    }
}

std::FILE *open_input(const char *name)
{
    // Non-blocking only for the open itself, so that a FIFO without a
    // writer cannot hang the run before its type is known.
    int fd = open_existing(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    bool refused = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode);
    int status = refused ? -1 : fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        close(fd);
        return nullptr;
    }

    std::FILE *stream = fdopen(fd, "rb");
    if (stream == nullptr)
        close(fd);
    return stream;
}

output_open open_output(const char *name, std::FILE *input, std::FILE *&stream)
{
    struct stat open_input {};
    if (fstat(fileno(input), &open_input) != 0)
        return output_open::failed;
    // By name first, so that the input is recognised even where it could
    // not be opened for writing.
    struct stat named {};
    if (stat(name, &named) == 0 && same_identity(named, open_input))
        return output_open::is_input;

    // Never truncated by the open: the name may lead to the input by a way
    // that stat could not see.
    int fd = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return output_open::failed;
    struct stat opened {};
    output_open outcome = output_open::opened;
    if (fstat(fd, &opened) != 0)
        outcome = output_open::failed;
    else if (same_identity(opened, open_input))
        outcome = output_open::is_input;
    else if (S_ISREG(opened.st_mode) && ftruncate(fd, 0) != 0)
        outcome = output_open::failed;
    if (outcome == output_open::opened && (stream = fdopen(fd, "wb")) == nullptr)
        outcome = output_open::failed;
    if (outcome != output_open::opened)
        close(fd);
    return outcome;
}

bool seek_to(std::FILE *stream, unsigned long long offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool seek_to_end(std::FILE *stream)
{
    return fseeko(stream, 0, SEEK_END) == 0;
}

long long position_of(std::FILE *stream)
{
    return static_cast<long long>(ftello(stream));
}
