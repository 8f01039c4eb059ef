#include "syscalls.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "scratch.h"

namespace test {

namespace {

// LeakSanitizer cannot work under ptrace, so the sanitizer build is traced
// without it; AddressSanitizer and UBSan still watch every run.
std::vector<std::string> strace_command()
{
#ifdef LUMPJACK_SANITIZED
    return {"env", "ASAN_OPTIONS=detect_leaks=0", "strace"};
#else
    return {"strace"};
#endif
}

}  // namespace

bool strace_works()
{
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

std::vector<std::string> traced_calls(const std::string &calls, const std::vector<std::string> &args,
                                      const run_options &options)
{
    scratch folder;
    run_options traced = options;
    traced.wrapper = strace_command();
    const std::vector<std::string> trace = {"-qq", "-f", "-e", "trace=" + calls, "-e", "signal=none", "-o",
                                            folder.at("trace")};
    traced.wrapper.insert(traced.wrapper.end(), trace.begin(), trace.end());
    traced.wrapper.insert(traced.wrapper.end(), options.wrapper.begin(), options.wrapper.end());
    run(args, traced);

    std::vector<std::string> lines;
    std::istringstream lines_of(folder.read("trace"));
    for (std::string line; std::getline(lines_of, line);) {
        std::size_t call = line.find_first_not_of(' ', line.find(' '));
        if (call != std::string::npos)
            line.erase(0, call);
        // Calls that another thread interrupted are shown in two parts.
        if (line.find("resumed>") != std::string::npos)
            continue;
        lines.push_back(line);
    }
    return lines;
}

int position_of_call(const std::vector<std::string> &calls, const std::string &name, const std::string &needle,
                     int after)
{
    int position = 0;
    for (const std::string &line : calls) {
        if (line.compare(0, name.size() + 1, name + "(") != 0)
            continue;
        ++position;
        if (position > after && line.find(needle) != std::string::npos)
            return position;
    }
    return 0;
}

std::vector<std::string> failing_call(const std::string &name, const std::string &error, const std::string &when,
                                      const std::string &path)
{
    std::vector<std::string> wrapper = strace_command();
    std::vector<std::string> inject = {"-qq", "-f", "-o", "/dev/null", "-e", "trace=" + name, "-e",
                                       "inject=" + name + ":error=" + error + ":when=" + when};
    if (!path.empty())
        inject.insert(inject.end(), {"-P", path});
    wrapper.insert(wrapper.end(), inject.begin(), inject.end());
    return wrapper;
}

std::vector<std::string> failing_call(const std::string &name, const std::string &error, int nth)
{
    return failing_call(name, error, std::to_string(nth));
}

}  // namespace test
