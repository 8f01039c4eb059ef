/*
 * Builds strace command lines that go in front of the program as a run's wrapper, and reads the
 * logs they leave. A test can record a run with traced_calls, find the call of interest with
 * position_of_call, and then have failing_call or injecting_calls make that occurrence fail in
 * another run. parse_call splits a logged line into name, arguments and result, and same_call
 * compares two such calls while leaving out values that the kernel filled in. The command builders
 * run nothing themselves; their result takes effect through run_options::wrapper.
 */
#include "syscalls.h"

#include <unistd.h>

#include <cctype>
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
    // The sanitizer runtime reads /proc/self/maps at start in as many reads
    // as its length takes; without address randomization that length, and
    // so the count of the run's calls, is the same in every run.
    return {"env", "ASAN_OPTIONS=detect_leaks=0", "setarch", "-R", "strace"};
#else
    return {"strace"};
#endif
}

std::string trimmed(const std::string &text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool starts_with(const std::string &text, const std::string &start)
{
    // A text shorter than `start` compares unequal, so it needs no length check.
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

bool strace_works()
{
    // Tracing a trivial command also finds a strace that is installed but not permitted to trace.
    // The answer is kept, so the shell runs once per test process.
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

std::vector<std::string> read_trace(const std::string &file)
{
    std::vector<std::string> lines;
    std::istringstream lines_of(read_file(file));
    for (std::string line; std::getline(lines_of, line);) {
        // With -f and -o, strace puts the process id first: "1234 read(3, ..." is cut to "read(3,
        // ...". Process ids differ between runs and would spoil comparisons.
        std::size_t call = line.find_first_not_of(' ', line.find(' '));
        if (call != std::string::npos)
            line.erase(0, call);
        // Calls that another thread interrupted are shown in two parts;
        // signals and exits are no calls.
        if (line.find("resumed>") != std::string::npos || line.empty() ||
            !std::isalpha(static_cast<unsigned char>(line[0])))
            continue;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> traced_calls(const std::string &calls, const std::vector<std::string> &args,
                                      const run_options &options, result *outcome)
{
    scratch folder;
    run_options traced = options;
    traced.wrapper = strace_command();
    const std::vector<std::string> trace = {"-qq", "-f", "-e", "trace=" + calls, "-e", "signal=none", "-o",
                                            folder.at("trace")};
    traced.wrapper.insert(traced.wrapper.end(), trace.begin(), trace.end());
    // The caller's own wrapper goes behind strace, so it is traced as well and its calls appear in
    // the list before the program's.
    traced.wrapper.insert(traced.wrapper.end(), options.wrapper.begin(), options.wrapper.end());
    result r = run(args, traced);
    if (outcome != nullptr)
        *outcome = r;
    // The lines are read before `folder` is destroyed, which removes the trace file.
    return read_trace(folder.at("trace"));
}

int position_of_call(const std::vector<std::string> &calls, const std::string &name, const std::string &needle,
                     int after)
{
    int position = 0;
    for (const std::string &line : calls) {
        // The parenthesis keeps "read" from matching "readlink(".
        if (line.compare(0, name.size() + 1, name + "(") != 0)
            continue;
        // Calls of this name are counted from 1 whether or not they contain `needle`, like the
        // occurrence numbers of strace's when=. With read(3), write(1) and read(4) in the list,
        // "read" with needle "4" gives 2; with `after` 2 it gives 0, meaning none.
        ++position;
        if (position > after && line.find(needle) != std::string::npos)
            return position;
    }
    return 0;
}

int traced_call::fd() const
{
    // -1 stands for a first argument that is not a plain number, such as AT_FDCWD. atoi stops at
    // the first character that is no digit.
    if (args.empty() || args[0].empty() || !std::isdigit(static_cast<unsigned char>(args[0][0])))
        return -1;
    return std::atoi(args[0].c_str());
}

// name(arg, arg, ...) = result [ERRNO (text)] [(INJECTED)]. Arguments are
// split at the commas outside strings, records and nested calls.
traced_call parse_call(const std::string &line)
{
    traced_call call;
    std::size_t open = line.find('(');
    if (open == std::string::npos || open == 0)
        return call;
    call.name = line.substr(0, open);

    std::string arg;
    int depth = 0;
    bool quoted = false;
    std::size_t at = open + 1;
    for (; at < line.size(); ++at) {
        char c = line[at];
        if (quoted) {
            arg += c;
            // The character after a backslash is taken along unseen, so an escaped quote does not
            // end the string.
            if (c == '\\' && at + 1 < line.size())
                arg += line[++at];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            // A closing bracket at depth 0 is the one that ends the argument list. For read(3,
            // "a,b", 16) = 3 the loop yields 3, "a,b" with its quotes, and 16.
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            call.args.push_back(trimmed(arg));
            arg.clear();
            continue;
        }
        arg += c;
    }
    // The last argument has no comma after it and is added here. A call with empty parentheses
    // gets no arguments instead of one empty one.
    if (!trimmed(arg).empty() || !call.args.empty())
        call.args.push_back(trimmed(arg));

    // The search starts where the arguments ended, so a " = " inside a string is not taken for the
    // result.
    std::size_t equals = line.find(" = ", at);
    if (equals != std::string::npos) {
        std::istringstream rest(line.substr(equals + 3));
        std::string value;
        rest >> value;
        // Base 0 also accepts the hexadecimal addresses that calls such as mmap return. A result
        // shown as "?" becomes 0.
        call.result = std::strtoll(value.c_str(), nullptr, 0);
        // The word after -1 is the error name: "-1 ENOENT (No such file or directory)" gives
        // ENOENT.
        if (call.result == -1)
            rest >> call.error;
    }
    const std::string mark = "(INJECTED)";
    call.injected = line.size() >= mark.size() && line.compare(line.size() - mark.size(), mark.size(), mark) == 0;
    return call;
}

// Results and errors are not compared, so a call that succeeded matches the same call made to
// fail. read(3, "ab", 16) equals read(3, 0x7ffc10, 16), but not read(4, "ab", 16).
bool same_call(const traced_call &a, const traced_call &b)
{
    if (a.name != b.name || a.args.size() != b.args.size())
        return false;
    // A read's buffer shows the bytes it got, or only its address when the
    // call failed; a record filled in shows as {...}, or as an address.
    bool reads = a.name == "read" || a.name == "pread64";
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        bool delivered = (reads && i == 1) || starts_with(a.args[i], "{") || starts_with(a.args[i], "0x") ||
                         starts_with(b.args[i], "{") || starts_with(b.args[i], "0x");
        if (!delivered && a.args[i] != b.args[i])
            return false;
    }
    return true;
}

std::vector<std::string> injecting_calls(const std::vector<injection> &injections, const std::string &path,
                                         const std::string &log)
{
    std::vector<std::string> wrapper = strace_command();
    std::string traced;
    for (const injection &i : injections)
        traced += (traced.empty() ? "" : ",") + i.name;
    // Without -o strace would write its log to standard error and mix it with the program's
    // messages, so an unwanted log goes to /dev/null.
    std::vector<std::string> options = {"-qq", "-f", "-o", log.empty() ? "/dev/null" : log, "-e", "trace=" + traced};
    for (const injection &i : injections)
        options.insert(options.end(), {"-e", "inject=" + i.name + ":" + i.what + ":when=" + i.when});
    // -P limits tracing, and with it the injection, to calls that touch this path.
    if (!path.empty())
        options.insert(options.end(), {"-P", path});
    wrapper.insert(wrapper.end(), options.begin(), options.end());
    return wrapper;
}

// The counterpart of injecting_calls that changes nothing: it records the calls named in the
// comma-separated `calls`, in a log that read_trace can take.
std::vector<std::string> logging_calls(const std::string &calls, const std::string &path, const std::string &log)
{
    std::vector<std::string> wrapper = strace_command();
    wrapper.insert(wrapper.end(), {"-qq", "-f", "-o", log, "-e", "trace=" + calls});
    if (!path.empty())
        wrapper.insert(wrapper.end(), {"-P", path});
    return wrapper;
}

std::vector<std::string> failing_call(const std::string &name, const std::string &error, const std::string &when,
                                      const std::string &path, const std::string &log)
{
    // `when` is passed on in strace's own notation, so "2" means the second call and "2+" the
    // second and those after it.
    return injecting_calls({{name, "error=" + error, when}}, path, log);
}

std::vector<std::string> failing_call(const std::string &name, const std::string &error, int nth)
{
    return failing_call(name, error, std::to_string(nth));
}

}  // namespace test
