// make bench: times the program's copies against dd and cat, and its
// listing of a large directory, and reports each run's peak memory.
//
//   bench [PROGRAM] [RUNS]     (defaults: ./lumpjack beside this tool, 11)
//
// Inputs are made in a fresh folder on /dev/shm when it has room, so the
// disk is out of the figures; every figure is the median of RUNS runs after
// one warm-up run.
// BENCH_TRACE=1 prints every run's time on standard error.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds input files in a scratch folder, runs commands on them as child processes and judges the
// results. main sets `folder` first, because at() and the child processes both resolve file names
// through it. measure() calls run_once() repeatedly for a command and returns its medians in the
// order the commands were given, so main picks results out by position. A failed run ends the
// whole program with status 1, the same status a missed target gives.
constexpr std::uint64_t GIB = 1ull << 30;

std::string folder;

std::string at(const std::string &name)
{
    return folder + "/" + name;
}

// Lowest byte first, whatever the host's byte order: 1 GiB + 12 is 0x4000000C and becomes 0C 00 00
// 40.
std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One 16-byte directory entry: offset, length, then the name padded with zero bytes, or cut, to 8.
std::string entry(std::uint32_t start, std::uint32_t length, const char *name)
{
    std::string field(name);
    field.resize(8, '\0');
    return le32(start) + le32(length) + field;
}

// Makes a single write() and treats a short count as failure, with no retry. An empty string
// passes, which lets callers hand over an empty head, tail or input.
void write_all(int fd, const std::string &bytes)
{
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror("bench: write");
        std::exit(1);
    }
}

// `head`, then `size` bytes of a fixed pattern, then `tail`.
void make_file(const std::string &name, const std::string &head, std::uint64_t size, const std::string &tail)
{
    int fd = open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror("bench: open");
        std::exit(1);
    }
    write_all(fd, head);
    std::string block(1 << 20, '\0');
    // The seed restarts at 1 on every call, so files of the same size hold the same pattern bytes:
    // the lump in big.wad equals big.raw.
    unsigned seed = 1;
    for (char &byte : block) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after very short
        // periods.
        byte = static_cast<char>(seed >> 16);
    }
    // Repeats the 1 MiB block and cuts the last piece to fit: 1 GiB takes 1024 full writes, 1024
    // bytes take one short write, and 0 takes none.
    for (std::uint64_t done = 0; done < size; done += block.size())
        write_all(fd, block.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done))));
    write_all(fd, tail);
    close(fd);
}

void make_lump_wad(const std::string &name, std::uint64_t size)
{
    // Offsets in the file are 32 bits wide, so size + 12 has to stay below 4 GiB.
    std::uint32_t length = static_cast<std::uint32_t>(size);
    // The header is 12 bytes (tag, entry count, directory offset), so the lump starts at 12 and
    // the directory at length + 12.
    make_file(name, "PWAD" + le32(1) + le32(length + 12), size, entry(12, length, "BIG"));
}

// The directory follows the header directly at offset 12 and its entries have length 0, so the
// file is almost all directory: 100000 entries make 1600000 bytes after the header.
void make_directory_wad(const std::string &name, std::uint32_t count)
{
    std::string directory;
    for (std::uint32_t i = 0; i < count; ++i)
        directory += entry(12, 0, ("L" + std::to_string(i)).substr(0, 8).c_str());
    make_file(name, "PWAD" + le32(count) + le32(12), 0, directory);
}

// Filled by position in main's brace lists, so the order of the fields matters. File names are
// relative to the folder, where the child runs.
struct command {
    std::vector<std::string> args;
    std::string input;        // standard input
    std::string output;       // standard output: this file in the folder, or /dev/null
    std::string leaves;       // a file the run creates, removed after each run
};

struct figures {
    double seconds;
    long peak_kib;
};

// Sorts its own copy, leaving the caller's order alone. 11 values give the sixth; an even count
// gives the upper of the middle two, so 4 values give the third. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Below 1 means `f` was faster than `base`.
double ratio(const figures &f, const figures &base)
{
    return f.seconds / base.seconds;
}

figures run_once(const command &c)
{
    int in[2];
    if (pipe(in) != 0)
        std::exit(1);
    // The clock starts before fork(), so process creation and program loading count towards the
    // time.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: the listing never waits for a key
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // The child's standard input becomes the pipe. Its own copy of the write end has to be
        // closed too, or it would never see end of input.
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        close(in[1]);
        int out = open(c.output.empty() ? "/dev/null" : c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        close(out);
        std::vector<char *> argv;
        for (const std::string &arg : c.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        // execvp() needs a null pointer after the last argument.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp() fails. _exit() skips the flush of stdio buffers copied from
        // the parent, which could otherwise print the parent's pending text twice.
        _exit(127);
    }
    close(in[0]);
    // The inputs are a few short lines that fit in the pipe's buffer, so this does not wait for
    // the child to read. Closing the write end afterwards gives the child its end of input.
    write_all(in[1], c.input);
    close(in[1]);
    int status = 0;
    rusage usage{};
    // wait4() reports the usage of this one child, whereas RUSAGE_CHILDREN would give the largest
    // peak of all children so far.
    wait4(pid, &status, 0, &usage);
    // Removing the output is part of the timed run: freeing 1 GiB of pages
    // is what a run leaves to the next one, and timed this way no run
    // inherits the cost or the gain of another's.
    for (const std::string &name : {c.leaves, c.output})
        if (!name.empty())
            unlink(at(name).c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Covers death by signal, the command's own error status, and the 126 and 127 from the child
    // branch above.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed\n", c.args[0].c_str());
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

// Each command runs a warm-up and then all its runs back to back. Taking
// turns with other commands skewed the figures on tmpfs by up to a third:
// a run inherits the free memory the run before it left behind, 1 GiB freed
// after writes of another size.
std::vector<figures> measure(const std::vector<command> &group, int runs)
{
    std::vector<figures> medians;
    for (const command &c : group) {
        run_once(c);
        std::vector<double> times;
        std::vector<long> peaks;
        for (int i = 0; i < runs; ++i) {
            figures f = run_once(c);
            if (std::getenv("BENCH_TRACE") != nullptr)
                std::fprintf(stderr, "%s %s: %.3f s\n", c.args[0].c_str(), c.args.size() > 1 ? c.args[1].c_str() : "",
                             f.seconds);
            times.push_back(f.seconds);
            peaks.push_back(f.peak_kib);
        }
        std::sort(peaks.begin(), peaks.end());
        // Time and memory are ranked separately, so the two medians may come from different runs.
        medians.push_back({median(times), peaks[peaks.size() / 2]});
    }
    return medians;
}

std::string choose_folder()
{
    struct statvfs space {};
    const char *base = "/dev/shm";
    // The inputs take a little over 2 GiB and an output up to 1 GiB more, so 5 GiB leaves a
    // margin. The cast keeps the product in 64 bits.
    if (statvfs(base, &space) != 0 || static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < 5 * GIB ||
        access(base, W_OK) != 0) {
        const char *tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. Free space is not checked for this fallback.
        base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string pattern = std::string(base) + "/lumpjack-bench-XXXXXX";
    // mkdtemp() replaces the X's in place, so `pattern` then holds the real path.
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::perror("bench: mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// A null `dd` or `cat` leaves that column blank.
void row(const char *name, const figures &f, const figures *dd, const figures *cat)
{
    char versus_dd[16] = "", versus_cat[16] = "";
    if (dd != nullptr)
        std::snprintf(versus_dd, sizeof versus_dd, "%.3f", ratio(f, *dd));
    if (cat != nullptr)
        std::snprintf(versus_cat, sizeof versus_cat, "%.3f", ratio(f, *cat));
    std::printf("| %-34s | %9.4f s | %7s | %7s | %8ld KiB |\n", name, f.seconds, versus_dd, versus_cat, f.peak_kib);
}

}  // namespace

int main(int argc, char *argv[])
{
    std::string program = argc > 1 ? argv[1] : "";
    if (program.empty()) {
        std::string self = argv[0];
        // Without a slash rfind() gives npos, and npos + 1 wraps to 0, leaving an empty prefix:
        // "bench" gives "lumpjack", "./bench" gives "./lumpjack".
        program = self.substr(0, self.rfind('/') + 1) + "lumpjack";
    }
    // The child changes to the folder before execvp(), so a relative path would no longer lead to
    // the program.
    if (program[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            program = std::string(cwd) + "/" + program;
    }
    // Text that is not a number gives 0, which the next check raises to 1, so median() has at
    // least one value.
    int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    if (runs < 1)
        runs = 1;

    folder = choose_folder();
    std::printf("Inputs in %s; median of %d runs after a warm-up.\n\n", folder.c_str(), runs);
    make_lump_wad("big.wad", GIB);
    make_file("big.raw", "", GIB, "");
    make_lump_wad("small.wad", 1024);
    make_file("small.raw", "", 1024, "");
    make_directory_wad("large-dir.wad", 100000);
    make_directory_wad("small-dir.wad", 10);

    // With skip_bytes and count_bytes, dd counts in bytes: it skips the 12-byte header and stops
    // after 1 GiB, before the directory entry, so it copies exactly the lump.
    const std::string gib = std::to_string(GIB);
    // Runs that write 1 GiB are compared only with each other, and those
    // that write nothing likewise.
    std::vector<figures> e = measure({{{program, "big.wad", "-e"}, "out.raw\nbig\n", "", "out.raw"},
                                      {{"dd", "if=big.wad", "of=out.raw", "bs=32768", "iflag=skip_bytes,count_bytes",
                                        "skip=12", "count=" + gib, "status=none"},
                                       "", "", "out.raw"},
                                      {{"cat", "big.raw"}, "", "out.raw", ""}},
                                     runs);
    std::vector<figures> e_null = measure({{{program, "big.wad", "-e"}, "/dev/null\nbig\n", "", ""},
                                           {{"dd", "if=big.wad", "of=/dev/null", "bs=32768",
                                             "iflag=skip_bytes,count_bytes", "skip=12", "count=" + gib, "status=none"},
                                            "", "", ""}},
                                          runs);
    std::vector<figures> n = measure({{{program, "big.raw", "-n"}, "out.wad\nbig\n", "", "out.wad"},
                                      {{"dd", "if=big.raw", "of=out.wad", "bs=32768", "status=none"}, "", "", "out.wad"},
                                      {{"cat", "big.raw"}, "", "out.wad", ""}},
                                     runs);
    // The raw file is copied whole, so dd needs no skip or count here.
    std::vector<figures> n_null = measure({{{program, "big.raw", "-n"}, "/dev/null\nbig\n", "", ""},
                                           {{"dd", "if=big.raw", "of=/dev/null", "bs=32768", "status=none"}, "", "", ""}},
                                          runs);
    // The small inputs give the baselines for the memory targets below.
    std::vector<figures> small = measure({{{program, "large-dir.wad", "-l"}, "", "list.txt", ""},
                                          {{program, "small.wad", "-e"}, "out.raw\nbig\n", "", "out.raw"},
                                          {{program, "small.raw", "-n"}, "out.wad\nbig\n", "", "out.wad"},
                                          {{program, "small-dir.wad", "-l"}, "", "list.txt", ""}},
                                         runs);
    // These names follow the order of the commands in the measure() calls above; reordering a
    // group means changing the indexes here and in the rows and targets below.
    const figures &extract = e[0], &extract_dd = e[1], &extract_cat = e[2];
    const figures &create = n[0], &create_dd = n[1], &create_cat = n[2];
    const figures &list = small[0], &extract_small = small[1], &create_small = small[2], &list_small = small[3];

    std::printf("| %-34s | %11s | %7s | %7s | %12s |\n", "operation", "median", "x dd", "x cat", "peak memory");
    // Each rule is its column's width plus the two spaces around it: 34 + 2 = 36, 11 + 2 = 13.
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(13, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(14, '-').c_str());
    row("-e, 1 GiB lump", extract, &extract_dd, &extract_cat);
    row("dd bs=32768, the same byte range", extract_dd, nullptr, nullptr);
    row("cat, 1 GiB file", extract_cat, nullptr, nullptr);
    row("-n, 1 GiB raw file", create, &create_dd, &create_cat);
    row("dd bs=32768, the same file", create_dd, nullptr, nullptr);
    row("cat, the same file", create_cat, nullptr, nullptr);
    row("-e, 1 GiB lump to /dev/null", e_null[0], &e_null[1], nullptr);
    row("dd bs=32768 to /dev/null", e_null[1], nullptr, nullptr);
    row("-n, 1 GiB raw file to /dev/null", n_null[0], &n_null[1], nullptr);
    row("dd bs=32768 to /dev/null", n_null[1], nullptr, nullptr);
    row("-l, 100000 entries, to a file", list, nullptr, nullptr);
    row("-e, 1 KiB lump", extract_small, nullptr, nullptr);
    row("-n, 1 KiB raw file", create_small, nullptr, nullptr);
    row("-l, 10 entries, to a file", list_small, nullptr, nullptr);

    std::printf("\nTargets:\n");
    bool met = true;
    // One miss keeps `met` false, yet the later targets are still printed.
    auto target = [&met](const char *what, bool ok) {
        std::printf("  %-58s %s\n", what, ok ? "met" : "MISSED");
        met = met && ok;
    };
    // If dd takes 2.00 s, up to 2.10 s meets the target.
    target("-e within 1.05 x dd bs=32768", ratio(extract, extract_dd) <= 1.05);
    target("-n within 1.05 x dd bs=32768", ratio(create, create_dd) <= 1.05);
    target("-e to /dev/null within 1.05 x dd bs=32768", ratio(e_null[0], e_null[1]) <= 1.05);
    target("-n to /dev/null within 1.05 x dd bs=32768", ratio(n_null[0], n_null[1]) <= 1.05);
    // Compares the same operation on a large and a small input, so it tests whether memory grows
    // with size, not how much is used.
    target("-e peak memory, 1 GiB against 1 KiB, within 256 KiB", extract.peak_kib <= extract_small.peak_kib + 256);
    target("-n peak memory, 1 GiB against 1 KiB, within 256 KiB", create.peak_kib <= create_small.peak_kib + 256);
    target("-l peak memory, 100000 against 10 entries, within 256 KiB", list.peak_kib <= list_small.peak_kib + 256);

    for (const char *name : {"big.wad", "big.raw", "small.wad", "small.raw", "large-dir.wad", "small-dir.wad"})
        unlink(at(name).c_str());
    // rmdir() removes only an empty folder. run_once() has already deleted the outputs, so a new
    // input file has to be added to the list above.
    rmdir(folder.c_str());
    return met ? 0 : 1;
}
