/*
 * Gives a test its own folder on disk and the things it needs around it: files with known bytes
 * and times, a loop device, a delayed writer on a FIFO. A scratch makes its folder on
 * construction, and its methods reach files in it by joining a name to path_ through at(). Each
 * class undoes in its destructor what its constructor started: the folder is removed, the device
 * detached, the thread joined. The object must therefore outlive the use of what it made.
 */
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

// lstat does not follow a symbolic link, so a link is unlinked itself and its target stays.
// Failures are not reported: what cannot be removed is left behind.
void remove_tree(const std::string &path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        // A test may have taken away the permissions of a folder, and without them its owner could
        // not list or empty it.
        chmod(path.c_str(), 0700);
        if (DIR *dir = opendir(path.c_str())) {
            // The names are gathered first, so the folder does not change while it is read and no
            // directory stream stays open during the recursion.
            std::vector<std::string> children;
            while (const dirent *e = readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    children.push_back(path + "/" + e->d_name);
            }
            closedir(dir);
            for (const std::string &child : children)
                remove_tree(child);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

scratch::scratch()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lumpjack-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

scratch::~scratch()
{
    remove_tree(path_);
}

void scratch::write(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + at(name));
}

std::string scratch::write_with_copy(const std::string &name, const std::string &bytes, const std::string &copy_name,
                                     bool same_bytes) const
{
    std::string copy = bytes;
    // Flipping the lowest bit changes the byte but not the size: 'a' (0x61) becomes 0x60. `bytes`
    // must not be empty here.
    if (!same_bytes)
        copy.back() = static_cast<char>(copy.back() ^ 1);
    write(name, bytes);
    write(copy_name, copy);
    // The times are set after both files are written, since a write would move them again.
    const timespec when[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    for (const std::string &file : {name, copy_name}) {
        if (utimensat(AT_FDCWD, at(file).c_str(), when, 0) != 0)
            throw std::runtime_error("cannot set the time of " + at(file));
    }
    return copy;
}

bool scratch::on_overlay() const
{
    struct statfs system {};
    return statfs(path_.c_str(), &system) == 0 && system.f_type == OVERLAYFS_SUPER_MAGIC;
}

std::string scratch::read(const std::string &name) const
{
    return read_file(at(name));
}

bool scratch::exists(const std::string &name) const
{
    struct stat info {};
    // lstat makes a symbolic link count as existing even when its target is missing.
    return lstat(at(name).c_str(), &info) == 0;
}

std::vector<std::string> scratch::names() const
{
    std::vector<std::string> found;
    if (DIR *dir = opendir(path_.c_str())) {
        while (const dirent *e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found.push_back(e->d_name);
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end());
    return found;
}

loop_device::loop_device(const std::string &path)
{
    // losetup prints the device it picked; when it fails it prints nothing here, and path_ stays
    // empty.
    std::FILE *found = popen(("losetup -f --show '" + path + "' 2>/dev/null").c_str(), "r");
    if (found == nullptr)
        return;
    char line[256] = {};
    if (std::fgets(line, sizeof line, found) != nullptr)
        path_.assign(line, std::strcspn(line, "\n"));
    pclose(found);
}

loop_device::~loop_device()
{
    if (!path_.empty())
        std::system(("losetup -d '" + path_ + "'").c_str());
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

writer_after::writer_after(const std::string &path, const std::string &bytes, int delay_ms)
    : thread_([path, bytes, delay_ms] {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
          // Without a reader the open fails at once, so it is tried again
          // until one comes rather than waited in.
          int fd = -1;
          // 1000 tries, 10 ms apart, make up the 10 seconds.
          for (int tries = 0; tries < 1000 && fd < 0; ++tries) {
              fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd < 0)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          if (fd < 0)
              return;
          // Clears O_NONBLOCK, so that a write to a full FIFO waits for the reader instead of
          // failing.
          fcntl(fd, F_SETFL, 0);
          for (std::size_t done = 0; done < bytes.size();) {
              ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
              if (put <= 0)
                  break;
              done += static_cast<std::size_t>(put);
          }
          close(fd);
      })
{
}

writer_after::~writer_after()
{
    // Waits for the writer to finish or give up; destroying a joinable std::thread would end the
    // process.
    thread_.join();
}

}  // namespace test
