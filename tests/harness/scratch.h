// A scratch folder per test, removed with everything in it afterwards.
#ifndef LUMPJACK_HARNESS_SCRATCH_H
#define LUMPJACK_HARNESS_SCRATCH_H

#include <string>
#include <thread>
#include <vector>

#include "no_copies.h"

namespace test {

class scratch : no_copies {
public:
    scratch();
    ~scratch();

    const std::string &path() const { return path_; }
    std::string at(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const;
    // Writes `bytes` as `name` and, as `copy_name`, another file of the same
    // size (its last byte changed, unless `same_bytes`) and both of the same
    // modification time to the nanosecond, as cp -p makes a copy; the copy's
    // bytes.
    std::string write_with_copy(const std::string &name, const std::string &bytes, const std::string &copy_name,
                                bool same_bytes = false) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // Names in the folder, sorted.
    std::vector<std::string> names() const;
    // Whether the folder lies on an overlay file system, where a file with
    // the input's size and time counts as the input.
    bool on_overlay() const;

private:
    std::string path_;
};

// A loop device over the file `path`, detached afterwards; its path is
// empty where none can be made (losetup takes root).
class loop_device : no_copies {
public:
    explicit loop_device(const std::string &path);
    ~loop_device();

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// The whole of a file, or "" when it cannot be read.
std::string read_file(const std::string &path);

// Writes `bytes` into the FIFO `path` from another thread, `delay_ms` after
// it is made, as soon as a reader has opened it (giving up after 10 s).
class writer_after : no_copies {
public:
    writer_after(const std::string &path, const std::string &bytes, int delay_ms);
    ~writer_after();

private:
    std::thread thread_;
};

}  // namespace test

#endif
