// Windows: the standard handles, the arguments, opening files and telling
// them apart. Names are UTF-8 in the program and UTF-16 for the system,
// whose file names are case-insensitive by themselves.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "backend.h"
#include "platform.h"
#include "wide.h"

namespace {

// The arguments as the program sees them, alive for the whole run.
std::vector<std::string> argument_text;
std::vector<char *> argument_pointers;

// Ctrl-C and Ctrl-Break end the run as they end a console program by
// default (Wine's default would end it with status 0).
BOOL WINAPI on_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A descriptor without a usable handle: the program was started without
// it, and the C library stands in a placeholder. A directory is no stream
// either; Wine hands over its current one for a closed descriptor.
bool has_handle(int fd)
{
    intptr_t value = _get_osfhandle(fd);
    if (value == -1 || value == -2 || value == 0)
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return false;
    FILE_STANDARD_INFO info;
    return type != FILE_TYPE_DISK || !GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) ||
           !info.Directory;
}

void open_null_device_on(int fd)
{
    HANDLE null_device = CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE)
        std::_Exit(255);
    int opened = _open_osfhandle(reinterpret_cast<intptr_t>(null_device), fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0)
        std::_Exit(255);
    if (opened != fd) {
        if (_dup2(opened, fd) != 0)
            std::_Exit(255);
        _close(opened);
    }
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    SetStdHandle(which[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// The C library's own parse of the command line, in UTF-16 (msvcrt.dll).
struct _startupinfo {
    int newmode;
};
extern "C" int __cdecl __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int expand_wildcards,
                                      _startupinfo *info);

// The arguments main gets are in the ANSI code page, which cannot hold
// every name; the wide ones can. Both come from the same parse.
void take_wide_arguments(int &argc, char **&argv)
{
    int count = 0;
    wchar_t **wide = nullptr;
    wchar_t **environment = nullptr;
    _startupinfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
        std::fputs("lumpjack: cannot read the command line\n", stderr);
        std::_Exit(255);
    }
    argument_text.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        argument_text.push_back(to_utf8(wide[i], std::wcslen(wide[i])));
    for (std::string &argument : argument_text)
        argument_pointers.push_back(&argument[0]);
    argument_pointers.push_back(nullptr);
    argc = count;
    argv = argument_pointers.data();
}

}  // namespace

namespace {

// The identifier as FileIdInfo gives it (Windows 8 and later, every file
// system), or the older file index where it does not.
bool identify_file(HANDLE handle, identity &id)
{
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        id.volume = info.VolumeSerialNumber;
        id.file = info.FileId;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION old{};
    if (!GetFileInformationByHandle(handle, &old))
        return false;
    id.volume = old.dwVolumeSerialNumber;
    ULONGLONG index = static_cast<ULONGLONG>(old.nFileIndexHigh) << 32 | old.nFileIndexLow;
    std::memcpy(id.file.Identifier, &index, sizeof index);
    return true;
}

}  // namespace

kind identify(HANDLE handle, identity &id)
{
    id = identity{};
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return kind::unknown;
    if (type != FILE_TYPE_DISK)
        return kind::other;
    FILE_STANDARD_INFO standard{};
    if (!identify_file(handle, id) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return kind::unknown;
    id.size = standard.EndOfFile.QuadPart;
    id.known = true;
    return kind::disk_file;
}

bool same_identity(const identity &a, const identity &b)
{
    if (!a.known || !b.known || std::memcmp(a.file.Identifier, b.file.Identifier, sizeof a.file.Identifier) != 0)
        return false;
    return a.volume == b.volume || ((a.volume == 0 || b.volume == 0) && a.size == b.size);
}

bool same_object(HANDLE a, HANDLE b)
{
    // Windows 10 and later say it outright.
    using compare_function = BOOL(WINAPI *)(HANDLE, HANDLE);
    static const auto compare = reinterpret_cast<compare_function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    if (compare != nullptr && compare(a, b))
        return true;
    identity x, y;
    if (identify(a, x) == kind::disk_file)
        return identify(b, y) == kind::disk_file && same_identity(x, y);
    return identify_file(a, x) && identify_file(b, y) && x.volume == y.volume &&
           std::memcmp(x.file.Identifier, y.file.Identifier, sizeof x.file.Identifier) == 0;
}

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name as the file functions take it: in UTF-16 and, when its full
// path is too long for MAX_PATH, as the "\\?\" form of that full path,
// which the system takes up to 32767 units long. False for a name that is
// not UTF-8, the program's encoding of names.
bool system_path(const char *name, std::wstring &path)
{
    if (!to_wide(name, std::strlen(name), path, true))
        return false;
    // Already a path in the system's own namespaces: "\\?\", "\\.\".
    if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0)
        return true;
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return true;  // the open says what is wrong with it
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size || length < MAX_PATH)
        return true;
    full.resize(length);
    // A share's path, \\server\share\..., has a form of its own.
    path = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    return true;
}

// Which standard streams write into a file (the input, a file to create)
// whose identity is known here; a standard stream on a disk whose identity
// is not counts as leading to it.
standard_streams streams_leading_to(kind input_kind, const identity &input)
{
    standard_streams found;
    if (input_kind == kind::unknown)
        return {true, true, false};
    if (input_kind != kind::disk_file)
        return found;
    identity stream;
    kind output = identify(GetStdHandle(STD_OUTPUT_HANDLE), stream);
    if (output == kind::unknown)
        keep_failure();
    found.output = output == kind::unknown || (output == kind::disk_file && same_identity(stream, input));
    found.output_known = output != kind::unknown;
    kind error = identify(GetStdHandle(STD_ERROR_HANDLE), stream);
    found.error = error == kind::unknown || (error == kind::disk_file && same_identity(stream, input));
    return found;
}

}  // namespace

platform_file *file_of(HANDLE handle)
{
    return file_of(handle, GetFileType(handle) != FILE_TYPE_DISK);
}

// A name that is no UTF-8 is opened by no path at all: the open refuses it.
std::size_t opened_path_length(const char *name)
{
    std::wstring path;
    return system_path(name, path) ? path.size() : 0;
}

void start_run(int &argc, char **&argv)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (!has_handle(fd))
            open_null_device_on(fd);
    }
    // Every stream is bytes: answers are taken apart by the line reader (a
    // Ctrl-Z byte is no end), and the output writes its own line ends.
    if (_setmode(0, _O_BINARY) < 0 || _setmode(1, _O_BINARY) < 0 || _setmode(2, _O_BINARY) < 0)
        std::_Exit(255);
    // No dialog box for a drive without a disk: the open just fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(on_interrupt, TRUE);
    take_wide_arguments(argc, argv);
}

namespace {

// Opens `name` by its path as the file functions take it, made in `wide`
// unless it is there already.
HANDLE open_path(const char *name, std::wstring &wide, DWORD access, DWORD disposition, DWORD flags)
{
    if (wide.empty() && !system_path(name, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide.c_str(), access, SHARE_ALL, nullptr, disposition, flags, nullptr);
}

// Only what a file is called, and what it is; a folder too.
HANDLE open_to_look_at(const char *name, std::wstring &wide)
{
    return open_path(name, wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

platform_file *open_input(const char *name, standard_streams &streams)
{
    streams = {};
    std::wstring wide;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE file = open_path(name, wide, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    identity input;
    if (file != INVALID_HANDLE_VALUE) {
        streams = streams_leading_to(identify(file, input), input);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(file) != FILE_TYPE_DISK)
            return file_of(file);
        if (GetFileInformationByHandle(file, &info)) {
            if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return file_of(file);
            SetLastError(ERROR_DIRECTORY);
        }
        keep_failure();
        CloseHandle(file);
        return nullptr;
    }
    // Not opened, so not even the message that says so may reach the file
    // the name leads to.
    keep_failure();
    HANDLE named = wide.empty() ? INVALID_HANDLE_VALUE : open_to_look_at(name, wide);
    if (named != INVALID_HANDLE_VALUE) {
        streams = streams_leading_to(identify(named, input), input);
        CloseHandle(named);
    }
    return nullptr;
}

sameness names_same_file(const char *name, const platform_file *input)
{
    identity input_id;
    kind input_kind = identify(input->handle, input_id);
    if (input_kind == kind::unknown) {
        keep_failure();
        return sameness::unknown;
    }
    std::wstring wide;
    HANDLE named = open_to_look_at(name, wide);
    if (named == INVALID_HANDLE_VALUE)
        return sameness::different;
    identity named_id;
    bool same = identify(named, named_id) == kind::disk_file && input_kind == kind::disk_file &&
                same_identity(named_id, input_id);
    CloseHandle(named);
    return same ? sameness::same : sameness::different;
}

// Where reading is refused, or fails for any other reason, the open for
// writing alone decides, with its own reason. A read moves the file's
// pointer, which empty_file puts back at the start before anything is
// written.
platform_file *open_output(const char *name)
{
    std::wstring wide;
    HANDLE file = open_path(name, wide, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE && !wide.empty())
        file = open_path(name, wide, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE)
        return file_of(file);
    keep_failure();
    return nullptr;
}

// Two devices or pipes cannot be told apart: nothing says which they are.
sameness same_file(const platform_file *a, const platform_file *b)
{
    identity x, y;
    kind a_kind = identify(a->handle, x);
    kind b_kind = a_kind == kind::unknown ? kind::unknown : identify(b->handle, y);
    if (a_kind == kind::unknown || b_kind == kind::unknown) {
        keep_failure();
        return sameness::unknown;
    }
    if (a_kind == kind::other && b_kind == kind::other) {
        keep_no_reason();
        return sameness::unknown;
    }
    bool same = a_kind == kind::disk_file && b_kind == kind::disk_file && same_identity(x, y);
    return same ? sameness::same : sameness::different;
}

standard_streams streams_leading_to(const platform_file *file)
{
    identity id;
    kind file_kind = identify(file->handle, id);
    return streams_leading_to(file_kind, id);
}

platform_file *open_standard_file(standard_stream stream)
{
    HANDLE handle = GetStdHandle(stream == standard_stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return nullptr;
    HANDLE reader = ReOpenFile(handle, GENERIC_READ, SHARE_ALL, 0);
    return reader == INVALID_HANDLE_VALUE ? nullptr : file_of(reader);
}

void each_folder_entry(const std::string &folder,
                       const std::function<void(const std::string &name, bool is_folder)> &take)
{
    std::wstring pattern;
    if (!system_path((folder + "*").c_str(), pattern))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        take(to_utf8(found.cFileName, std::wcslen(found.cFileName)), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
