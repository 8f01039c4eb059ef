// POSIX: the start of a run, opening files and telling them apart.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform.h"
#include "backend.h"

namespace {

// The one entry of the directory of `name` whose name equals the last part
// of `name` in other letter case; empty when there is none or more than one.
// The program runs in the C locale, where strcasecmp folds only a to z.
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
        if (strcasecmp(entry->d_name, base) == 0) {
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

// The name as typed or, when no file has exactly that name, the one in
// other letter case; empty when neither is there.
std::string existing_name(const char *name)
{
    struct stat info {};
    if (stat(name, &info) == 0 || errno != ENOENT)
        return name;
    return find_in_other_case(name);
}

// A file as stat saw it, with the descriptor or the name it was looked at by.
struct file_status {
    struct stat info {};
    int fd = -1;
    const char *name = nullptr;
};

// Whether the file lies on an overlay file system. A look that fails
// counts as one: then the size and the time decide, never a guess that
// lets the input be written.
bool on_overlay(const file_status &file)
{
#ifdef __linux__
    struct statfs system {};
    int status = file.fd >= 0 ? fstatfs(file.fd, &system) : statfs(file.name, &system);
    return status != 0 || system.f_type == OVERLAYFS_SUPER_MAGIC;
#else
    (void)file;
    return false;
#endif
}

// The same device and inode. An overlay file system shows one file under
// two devices, and with its xino feature under two inode numbers too:
// there the size and the time of the last change to the nanosecond tell,
// as they do for the same inode number on another device. The file
// systems are looked at only when those agree.
bool same_identity(const file_status &a, const file_status &b)
{
    const struct stat &x = a.info, &y = b.info;
    if (x.st_ino == y.st_ino && x.st_dev == y.st_dev)
        return true;
    if (!S_ISREG(x.st_mode) || !S_ISREG(y.st_mode) || x.st_size != y.st_size ||
        x.st_mtim.tv_sec != y.st_mtim.tv_sec || x.st_mtim.tv_nsec != y.st_mtim.tv_nsec)
        return false;
    return x.st_ino == y.st_ino || on_overlay(a) || on_overlay(b);
}

// A standard stream writes into `file` (the input, a file to create)
// unless that is a terminal or another device, which holds no file's bytes.
standard_streams streams_leading_to(const file_status &file)
{
    standard_streams found;
    if (S_ISCHR(file.info.st_mode))
        return found;
    file_status stream;
    stream.fd = STDOUT_FILENO;
    found.output_known = fstat(stream.fd, &stream.info) == 0;
    if (!found.output_known)
        keep_failure();
    found.output = !found.output_known || same_identity(stream, file);
    stream.fd = STDERR_FILENO;
    found.error = fstat(stream.fd, &stream.info) != 0 || same_identity(stream, file);
    return found;
}

const standard_streams UNKNOWN_STREAMS{true, true, false};

}  // namespace

void start_run(int &, char **&)
{
    // Even when started with SIGPIPE ignored or blocked: the run ends by the signal.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, since those below it are open.
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::_Exit(255);
    }
}

platform_file *open_input(const char *name, standard_streams &streams)
{
    streams = {};
    std::string path = existing_name(name);
    if (path.empty()) {
        errno = ENOENT;
        keep_failure();
        return nullptr;
    }
    // A FIFO's open waits for its writer, as cat's does.
    file_status input;
    int fd;
    while ((fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    input.fd = fd;
    if (fd >= 0 && fstat(fd, &input.info) == 0) {
        streams = streams_leading_to(input);
        if (!S_ISDIR(input.info.st_mode))
            return file_of(fd, false);
        close(fd);
        errno = EISDIR;
        keep_failure();
        return nullptr;
    }
    keep_failure();
    if (fd >= 0)
        close(fd);
    // Not opened, so not even the message that says so may reach the file
    // the name leads to.
    input.fd = -1;
    input.name = path.c_str();
    if (stat(input.name, &input.info) == 0)
        streams = streams_leading_to(input);
    else if (errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != ELOOP && errno != ENAMETOOLONG)
        streams = UNKNOWN_STREAMS;
    return nullptr;
}

sameness names_same_file(const char *name, const platform_file *input)
{
    file_status open_input, named;
    open_input.fd = input->handle;
    named.name = name;
    if (fstat(open_input.fd, &open_input.info) != 0) {
        keep_failure();
        return sameness::unknown;
    }
    if (stat(name, &named.info) != 0)
        return sameness::different;
    return same_identity(named, open_input) ? sameness::same : sameness::different;
}

std::size_t opened_path_length(const char *name)
{
    return std::strlen(name);
}

namespace {

int open_retrying(const char *name, int flags)
{
    int fd;
    while ((fd = open(name, flags | O_NOCTTY | O_CLOEXEC, 0666)) < 0 && errno == EINTR) {
    }
    return fd;
}

bool holds_bytes(const struct stat &info)
{
    return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

}  // namespace

// Where reading is refused, or fails for any other reason, the open for
// writing alone decides, with its own reason.
platform_file *open_output(const char *name)
{
    struct stat info {};
    int fd = -1;
    if (stat(name, &info) == 0 && holds_bytes(info))
        fd = open_retrying(name, O_RDWR | O_CREAT);
    if (fd < 0)
        fd = open_retrying(name, O_WRONLY | O_CREAT);
    if (fd < 0) {
        keep_failure();
        return nullptr;
    }
    return file_of(fd, false);
}

sameness same_file(const platform_file *a, const platform_file *b)
{
    file_status x, y;
    x.fd = a->handle;
    y.fd = b->handle;
    if (fstat(x.fd, &x.info) != 0 || fstat(y.fd, &y.info) != 0) {
        keep_failure();
        return sameness::unknown;
    }
    return same_identity(x, y) ? sameness::same : sameness::different;
}

standard_streams streams_leading_to(const platform_file *file)
{
    file_status output;
    output.fd = file->handle;
    if (fstat(output.fd, &output.info) != 0) {
        keep_failure();
        return UNKNOWN_STREAMS;
    }
    return streams_leading_to(output);
}

// Through /proc, the descriptor's own file opened anew, for reading.
platform_file *open_standard_file(standard_stream stream)
{
    const int fd = stream == standard_stream::output ? STDOUT_FILENO : STDERR_FILENO;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !holds_bytes(info))
        return nullptr;
#ifdef __linux__
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
#else
    const std::string path = "/dev/fd/" + std::to_string(fd);
#endif
    int reader = open_retrying(path.c_str(), O_RDONLY);
    return reader < 0 ? nullptr : file_of(reader, false);
}

// A folder's entries as readdir gives them; an entry of unknown type (some
// file systems give none) or a link is looked at to tell a folder.
void each_folder_entry(const std::string &folder,
                       const std::function<void(const std::string &name, bool is_folder)> &take)
{
    std::string path = folder.empty() ? "." : folder;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir)) {
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            is_folder = stat((path + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        take(entry->d_name, is_folder);
    }
    closedir(dir);
}
