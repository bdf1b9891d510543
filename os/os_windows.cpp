// The Windows form of the operating system's calls. Names arrive in UTF-8
// and go to the wide API as "\\?\" paths, so that a name in any letters, a
// path past 260 characters and a file named like a device (CON, NUL) all
// work; errors become errno values.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>
#include <psapi.h>
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "os/os.h"

namespace {

// Carries out the same calls on Windows through the wide API. File names go in through long_path,
// and narrow turns wide text back into UTF-8. System failures pass through errno_of and are then
// returned or left in errno. Files are opened as handles whose sharing mode is the hold: sharing
// nothing but reading keeps writers and removers out while the handle is open. Handles that
// callers keep become C run-time descriptors in descriptor, which takes them over. A started
// child's process handle lives in its OsChild until reap closes it, so os_wait_child or
// os_kill_child has to follow.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// With length -1 the text must be null-terminated, and the measured size then includes the
// terminator, which is dropped at the end. With a given length none is counted. Null text or a
// failed conversion gives an empty string. os_arguments passes CP_ACP to compare with an argv in
// the code page.
std::string narrow(const wchar_t* text, int length = -1, UINT code_page = CP_UTF8)
{
    if (text == nullptr)
        return std::string();
    int n = WideCharToMultiByte(code_page, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, text, length, out.data(), n, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back(); // the terminator
    return out;
}

bool is_slash(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// The path as the wide API's "\\?\" form: absolute, backslashes only, "."
// and ".." resolved by hand (GetFullPathNameW would turn a name like CON
// into the device).
std::wstring long_path(const char* path)
{
    std::wstring given = wide(path);
    // Already in a prefixed form, which the system takes literally, so it passes through
    // unresolved.
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0)
        return given;
    std::wstring root;
    std::wstring rest;
    if (given.size() >= 2 && is_slash(given[0]) && is_slash(given[1])) {
        // \\server\share\...
        root = L"\\\\?\\UNC\\";
        rest = given.substr(2);
    } else if (given.size() >= 2 && given[1] == L':' && (given.size() == 2 || is_slash(given[2]))) {
        root = L"\\\\?\\" + given.substr(0, 2) + L"\\";
        rest = given.size() > 2 ? given.substr(3) : L"";
    } else {
        // The first call gives the size with the terminator, the second the length without it, so
        // the string is cut to the second result.
        DWORD n = GetCurrentDirectoryW(0, nullptr);
        std::wstring current(n, L'\0');
        n = GetCurrentDirectoryW(n, current.data());
        current.resize(n);
        if (given.size() >= 2 && given[1] == L':') {
            // "C:name": relative to that drive's current folder; rare, and
            // left to the system.
            return given;
        }
        if (!given.empty() && is_slash(given[0])) {
            // The current drive's root.
            std::wstring drive = current.size() >= 2 && current[1] == L':' ? current.substr(0, 2) : L"C:";
            // With D:\games as the current folder, \saves becomes \\?\D:\saves.
            root = L"\\\\?\\" + drive + L"\\";
            rest = given.substr(1);
        } else {
            std::wstring base = current;
            // The prefix is taken off again, so that the tests below find the drive letter or the
            // two slashes at the front.
            if (base.rfind(L"\\\\?\\", 0) == 0)
                base = base.substr(4);
            if (base.size() >= 2 && base[1] == L':') {
                root = L"\\\\?\\" + base.substr(0, 2) + L"\\";
                // With C:\games current and dat\a.bin given, rest is \games\dat\a.bin; the empty
                // part before its first backslash is skipped below.
                rest = base.substr(2) + L"\\" + given;
            } else if (base.size() >= 2 && is_slash(base[0]) && is_slash(base[1])) {
                root = L"\\\\?\\UNC\\";
                rest = base.substr(2) + L"\\" + given;
            } else {
                return given;
            }
        }
    }
    std::vector<std::wstring> parts;
    size_t start = 0;
    // An empty rest runs the loop once and adds no part. After the last part end equals the size,
    // so start passes it and the loop stops.
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_slash(rest[end]))
            ++end;
        std::wstring part = rest.substr(start, end - start);
        if (part == L"..") {
            // Never above the root.
            if (!parts.empty() && !(root.rfind(L"\\\\?\\UNC\\", 0) == 0 && parts.size() <= 2))
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::wstring out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += L'\\';
        out += parts[i];
    }
    return out;
}

// Folds the many Windows codes into the few errno values that callers tell apart, such as ENOENT
// for a missing name, EEXIST for a taken one and EBUSY for a file somebody holds. A code not
// listed becomes EIO, so the result is never 0 and a failure cannot pass for success.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

int64_t unix_ns(FILETIME time)
{
    // 100 ns ticks since 1601.
    uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The constant is the number of ticks from 1601 to 1970. 10000000 ticks past it, times 100,
    // give 1000000000 ns, one second after the start of 1970.
    return (static_cast<int64_t>(ticks) - 116444736000000000LL) * 100;
}

// The kind, size and time; the identity (volume and index) only where it
// is asked for: it costs a look-up of the volume (milliseconds under Wine).
int status_of_handle(HANDLE handle, OsStatus* status, bool identity = false)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return errno_of(GetLastError());
    // A pipe or a console is not FILE_TYPE_DISK and ends up as OTHER; a folder is recognised
    // before the type is looked at.
    DWORD type = GetFileType(handle);
    status->kind = standard.Directory ? OsKind::FOLDER
                   : type == FILE_TYPE_DISK && (basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0
                       ? OsKind::FILE
                       : OsKind::OTHER;
    status->size = static_cast<int64_t>(standard.EndOfFile.QuadPart);
    FILETIME written;
    // The time comes as one 64-bit number and is split into the halves of a FILETIME, the form
    // unix_ns takes.
    written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(basic.LastWriteTime.QuadPart) >> 32);
    status->modified_ns = unix_ns(written);
    if (identity) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle, &info))
            return errno_of(GetLastError());
        // The serial number and the file index play the part of the device and inode numbers on
        // POSIX.
        status->volume = info.dwVolumeSerialNumber;
        status->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    return 0;
}

HANDLE handle_of(int fd)
{
    // The handle still belongs to the descriptor and must not be closed by itself; a bad
    // descriptor gives INVALID_HANDLE_VALUE.
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor of the C run-time on the handle; -1 (the handle closed)
// where none can be had.
int descriptor(HANDLE handle, int flags)
{
    // On success the descriptor owns the handle, and _close closes both. _O_BINARY stops the
    // run-time from translating line ends, and _O_NOINHERIT keeps the descriptor from child
    // processes.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

// What the run does with an end request from the terminal, and whether it
// took it.
std::atomic<bool (*)()> end_request{nullptr};

// Windows calls this on a thread of its own, so the callback is read through an atomic and has to
// be fit to run beside the main thread. FALSE passes the event on to the next handler, in the end
// the system's own, which ends the process.
BOOL WINAPI console_event(DWORD event)
{
    bool (*request)() = end_request.load();
    if (request == nullptr || !request())
        return FALSE;
    // The console's closing ends the process once this returns: wait,
    // within the system's five seconds, for the run to end itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4500);
    return TRUE;
}

} // namespace

bool os_is_separator(char c)
{
    return c == '/' || c == '\\';
}

size_t os_last_separator(const std::string& path)
{
    return path.find_last_of("/\\");
}

bool os_is_folder(const char* path)
{
    OsStatus status;
    // The kind needs no identity, so the costly look-up is spared. The open behind it follows
    // links, so a link to a folder counts as a folder.
    return os_status_light(path, &status) == 0 && status.kind == OsKind::FOLDER;
}

namespace {

int status_fd(int fd, OsStatus* status, bool identity)
{
    *status = OsStatus{};
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    return status_of_handle(handle, status, identity);
}

// Opens the name for its attributes alone, which asks for less than reading and so succeeds on
// many files that others hold. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
int status_of_path(const char* path, OsStatus* status, bool identity)
{
    *status = OsStatus{};
    HANDLE handle = CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        int error = errno_of(GetLastError());
        if (error == EBUSY || error == EACCES) {
            // Held by another program: the listing's attributes still tell.
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExW(long_path(path).c_str(), GetFileExInfoStandard, &data)) {
                // By this route volume and index stay 0, even where the identity was asked for.
                status->kind =
                    (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? OsKind::FOLDER : OsKind::FILE;
                status->size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                                    data.nFileSizeLow);
                status->modified_ns = unix_ns(data.ftLastWriteTime);
                return 0;
            }
        }
        return error;
    }
    int error = status_of_handle(handle, status, identity);
    CloseHandle(handle);
    return error;
}

} // namespace

int os_status(const char* path, OsStatus* status)
{
    return status_of_path(path, status, true);
}

int os_status_fd(int fd, OsStatus* status)
{
    return status_fd(fd, status, true);
}

int os_status_light(const char* path, OsStatus* status)
{
    return status_of_path(path, status, false);
}

int os_status_fd_light(int fd, OsStatus* status)
{
    return status_fd(fd, status, false);
}

std::FILE* os_fopen(const char* path, const char* mode)
{
    // Binary always: the bytes are the same as on POSIX.
    std::wstring wide_mode;
    // The letters b, t and e are dropped and one b is added at the end: "rt" and "re" both become
    // "rb", and "w+" becomes "w+b".
    for (const char* c = mode; *c != '\0'; ++c) {
        if (*c != 'b' && *c != 't' && *c != 'e')
            wide_mode += static_cast<wchar_t>(*c);
    }
    wide_mode += L'b';
    return _wfopen(long_path(path).c_str(), wide_mode.c_str());
}

// A folder is let through the open on purpose, so that it can be reported as FOLDER and not as a
// plain refusal. The handle passes to the descriptor and the descriptor to the stream, so each
// failure closes just the outermost owner reached so far.
std::FILE* os_open_regular(const char* path, OsOpen* why, int* error)
{
    *error = 0;
    std::wstring name = long_path(path);
    // Shared every way, so that another program's open file still reads
    // here as it does on POSIX.
    HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD failure = GetLastError();
        *error = errno_of(failure);
        *why = *error == ENOENT ? OsOpen::MISSING : OsOpen::UNREADABLE;
        if (failure == ERROR_SHARING_VIOLATION || failure == ERROR_LOCK_VIOLATION)
            *error = EBUSY;
        return nullptr;
    }
    OsStatus status;
    if (int failed = status_of_handle(handle, &status); failed != 0) {
        *error = failed;
        *why = OsOpen::UNREADABLE;
        CloseHandle(handle);
        return nullptr;
    }
    // Nothing failed in this branch, so *error stays 0 and *why alone tells the caller what the
    // name is.
    if (status.kind != OsKind::FILE) {
        *why = status.kind == OsKind::FOLDER ? OsOpen::FOLDER : OsOpen::NOT_REGULAR;
        CloseHandle(handle);
        return nullptr;
    }
    int fd = descriptor(handle, _O_RDONLY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        *error = errno != 0 ? errno : EIO;
        *why = OsOpen::UNREADABLE;
        if (fd >= 0)
            _close(fd);
        return nullptr;
    }
    *why = OsOpen::OPENED;
    return file;
}

// CREATE_NEW fails with EEXIST where the name is taken. The hold ends with the handle, which
// Windows closes when the process dies, so a crash leaves no stale lock. Another open succeeds
// only if it asks for no writing and itself shares writing, as os_open_regular does.
int os_create_held(const char* path)
{
    // No one else may write or remove it while it is open: that is its
    // lock. A new file never follows a link left under the name.
    HANDLE handle =
        CreateFileW(long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    return descriptor(handle, _O_RDWR);
}

// This open shares reading but not writing, so it fails with EBUSY while the descriptor of
// os_create_held, which has write access, is open. FILE_FLAG_OPEN_REPARSE_POINT opens a link
// itself instead of its target.
int os_hold_file(const char* path)
{
    HANDLE handle = CreateFileW(long_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    return descriptor(handle, _O_RDONLY);
}

// A share mode of 0 clashes with readers as well as writers, so false can also mean that somebody
// is just reading the file. *status is left untouched where the open fails.
bool os_unheld_file(const char* path, OsStatus* status)
{
    // Opened alone: where the writer still holds it, this fails.
    HANDLE handle = CreateFileW(long_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    *status = OsStatus{};
    bool unheld = status_of_handle(handle, status) == 0 && status->kind == OsKind::FILE;
    // A link is opened as itself here and could pass for a regular file, so its reparse attribute
    // rules it out.
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        unheld = false;
    CloseHandle(handle);
    return unheld;
}

std::FILE* os_fdopen(int fd, const char* mode)
{
    return _fdopen(fd, mode);
}

int os_close(int fd)
{
    return _close(fd);
}

long os_write_at(int fd, const void* bytes, size_t count, int64_t offset)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The write moves the handle's position; put it back, as pwrite never
    // moves it.
    LARGE_INTEGER zero{}, position{};
    SetFilePointerEx(handle, zero, &position, FILE_CURRENT);
    // The structure takes the offset in two 32-bit halves. On a handle opened for ordinary
    // synchronous use WriteFile still waits for the write and merely starts it at that offset.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    // One call writes at most 0x40000000 bytes, 1 GiB, so the count fits both a DWORD and the
    // 32-bit long returned. For a count of 3 GiB the caller gets 1 GiB back at most and has to go
    // on from there.
    DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD written = 0;
    BOOL ok = WriteFile(handle, bytes, want, &written, &at);
    // Taken before the position is put back, since that call may replace the last error.
    DWORD failure = GetLastError();
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    if (!ok) {
        errno = errno_of(failure);
        return -1;
    }
    return static_cast<long>(written);
}

int os_sync(int fd)
{
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OsStatus status;
    // A folder's renames reached the disk with MOVEFILE_WRITE_THROUGH.
    if (status_of_handle(handle, &status) == 0 && status.kind == OsKind::FOLDER)
        return 0;
    // FlushFileBuffers needs a handle with write access, so the descriptor has to be one opened
    // for writing.
    if (!FlushFileBuffers(handle)) {
        errno = errno_of(GetLastError());
        return -1;
    }
    return 0;
}

int os_open_folder(const char* path)
{
    // Attribute access is enough, as os_sync just has to recognise the folder.
    HANDLE handle = CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    OsStatus status;
    if (status_of_handle(handle, &status) != 0 || status.kind != OsKind::FOLDER) {
        CloseHandle(handle);
        errno = ENOTDIR;
        return -1;
    }
    return descriptor(handle, _O_RDONLY);
}

// Tries at most 11 times, with 10 waits of 25 ms between the tries, 250 ms in all. A failure that
// does not look like a hold is returned at once. The hook is called before each wait, with numbers
// 0 to 9.
int os_replace(const char* from, const char* to)
{
    std::wstring source = long_path(from), target = long_path(to);
    // Another program's brief hold (a virus scanner, an indexer: about a
    // tenth of a second) passes; one that keeps the file open is reported
    // after a quarter of a second.
    constexpr int WAITS = 10;
    constexpr DWORD WAIT_MS = 25;
    // A file marked read-only is not replaced, as Windows itself refuses
    // it: the same where the system would (Wine, run as root).
    if (DWORD attributes = GetFileAttributesW(target.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return EACCES;
    for (int wait = 0;; ++wait) {
        // Without MOVEFILE_COPY_ALLOWED a target on another volume fails with EXDEV instead of
        // being copied piece by piece, which would not be one step.
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        DWORD failure = GetLastError();
        // Access denied is included because Windows also reports it for a target that another
        // program has open; the attributes checked below sort out the lasting refusals.
        bool held = failure == ERROR_SHARING_VIOLATION || failure == ERROR_LOCK_VIOLATION ||
                    failure == ERROR_ACCESS_DENIED || failure == ERROR_USER_MAPPED_FILE;
        if (!held)
            return errno_of(failure);
        if (failure == ERROR_ACCESS_DENIED) {
            // Denied for a file marked read-only (or a folder): no wait
            // mends that, and nobody holds it.
            DWORD attributes = GetFileAttributesW(target.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) ||
                (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return EACCES;
        }
        if (wait == WAITS)
            return EBUSY;
        if (os_replace_wait_hook != nullptr)
            os_replace_wait_hook(wait);
        Sleep(WAIT_MS);
    }
}

int os_remove(const char* path)
{
    // DeleteFileW refuses a folder and a file marked read-only, both with access denied, so the
    // caller gets EACCES.
    if (DeleteFileW(long_path(path).c_str()))
        return 0;
    return errno_of(GetLastError());
}

int os_make_folder(const char* path)
{
    if (CreateDirectoryW(long_path(path).c_str(), nullptr))
        return 0;
    return errno_of(GetLastError());
}

int os_remove_folder(const char* path)
{
    if (RemoveDirectoryW(long_path(path).c_str()))
        return 0;
    return errno_of(GetLastError());
}

int os_make_fifo(const char*)
{
    return ENOSYS;
}

bool os_list_folder(const char* path, std::vector<std::string>* names)
{
    names->clear();
    std::wstring pattern = long_path(path);
    // FindFirstFileW takes a pattern, not a folder. A drive's root already ends in a backslash, as
    // in \\?\C:\, and gets no second one.
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty folder's listing is no failure.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // found already holds the first entry when the loop starts, so the body has to run before the
    // next one is fetched.
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
            names->push_back(narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

std::string os_error_text(int error)
{
    if (error == EBUSY)
        return "another program holds it open: close that program and try again";
    return std::strerror(error);
}

long os_process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

// OpenProcess gives ERROR_INVALID_PARAMETER for an id that no process has; another failure, such
// as denied access, does not show the process gone. An ended process can still be opened while
// somebody keeps a handle on it, so its exit code is asked for as well.
bool os_process_gone(long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
}

namespace {

std::wstring image_of(HANDLE process)
{
    wchar_t name[32768];
    // Goes in as the buffer's room in characters and comes back as the length without the
    // terminator.
    DWORD size = sizeof name / sizeof name[0];
    if (!QueryFullProcessImageNameW(process, 0, name, &size))
        return std::wstring();
    return std::wstring(name, size);
}

} // namespace

bool os_process_other_program(long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    std::wstring theirs = image_of(process);
    CloseHandle(process);
    std::wstring mine = image_of(GetCurrentProcess());
    if (theirs.empty() || mine.empty())
        return false;
    // The names compare without case, as the file system's do; a copy of
    // this program elsewhere has this program's file name.
    auto base = [](const std::wstring& path) {
        size_t slash = path.find_last_of(L"\\/");
        return slash == std::wstring::npos ? path : path.substr(slash + 1);
    };
    // TRUE makes the comparison ignore case. C:\a\game.exe and D:\b\GAME.EXE count as the same
    // program, since the folders are cut off first.
    return CompareStringOrdinal(base(theirs).c_str(), -1, base(mine).c_str(), -1, TRUE) != CSTR_EQUAL;
}

double os_process_cpu_seconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    auto seconds = [](FILETIME t) {
        // These are spans in 100 ns ticks, not dates: 15000000 ticks give 1.5 seconds.
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

int64_t os_process_peak_memory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<int64_t>(counters.PeakWorkingSetSize);
}

std::string os_program_path()
{
    std::vector<wchar_t> name(32768);
    DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A result as large as the buffer means the name was cut, and a cut name is given up for an
    // empty string.
    return n > 0 && n < name.size() ? narrow(name.data(), static_cast<int>(n)) : std::string();
}

namespace {

// One argument as CommandLineToArgvW and the C run-time read it back:
// quoted where it holds a space or a quote, backslashes doubled before a
// quote.
std::wstring quoted(const std::wstring& argument)
{
    // An empty argument falls through to the quoting, since without its pair of quotes it would
    // vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only in front of a quote. For one backslash followed by a quote,
        // 2 * 1 + 1 = 3 backslashes go out before the quote; in front of any other character they
        // are written as they came.
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    out += L'"';
    return out;
}

// Opens the null device with a handle that a child inherits, as its standard streams need. The
// caller closes it.
HANDLE inherited_null(DWORD access)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

} // namespace

// Windows passes a child one command line, so the arguments are quoted and joined for the child to
// split again. With no application name given, CreateProcessW takes the program from the first
// argument and looks it up on PATH.
bool os_start_child(const std::vector<std::string>& arguments, bool capture, OsChild* child)
{
    *child = OsChild{};
    if (arguments.empty()) {
        errno = EINVAL;
        return false;
    }
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += quoted(wide(argument));
    }
    HANDLE input = inherited_null(GENERIC_READ);
    HANDLE read_end = nullptr, write_end = nullptr;
    if (capture) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
            CloseHandle(input);
            errno = errno_of(GetLastError());
            return false;
        }
        // If the child inherited the read end too, its writes would not fail once this side had
        // closed the pipe.
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    } else {
        write_end = inherited_null(GENERIC_WRITE);
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = write_end;
    start.hStdError = write_end;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. TRUE
    // lets the child inherit the stream handles; CREATE_NO_WINDOW keeps a console program from
    // opening a window.
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &start, &process);
    // Taken before the handles are closed, since those calls may replace the last error.
    DWORD failure = GetLastError();
    CloseHandle(input);
    // The child has its own copy by now. While this one stayed open, reading the output would
    // never reach its end.
    CloseHandle(write_end);
    if (!started) {
        if (read_end != nullptr)
            CloseHandle(read_end);
        errno = errno_of(failure);
        return false;
    }
    // The process handle is all that is needed later; while it is open, Windows does not give the
    // id to another process.
    CloseHandle(process.hThread);
    child->pid = static_cast<long>(process.dwProcessId);
    child->handle = reinterpret_cast<intptr_t>(process.hProcess);
    child->output = capture ? descriptor(read_end, _O_RDONLY) : -1;
    return true;
}

// Reads one byte at a time, so whatever follows the line stays in the pipe for the next call or
// for os_wait_child. A last line without an end is still returned with true.
bool os_child_line(OsChild* child, std::string* line)
{
    line->clear();
    if (child->output < 0)
        return false;
    char c;
    while (_read(child->output, &c, 1) == 1) {
        if (c == '\n') {
            // One "\r" directly before the "\n" belongs to the line's end and goes; any other
            // stays in the line.
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
        *line += c;
    }
    return !line->empty();
}

namespace {

// The pipe is closed first, so a child that still writes gets an error instead of blocking on a
// full pipe while the endless wait runs. The zeroed handle makes a later os_wait_child or
// os_kill_child return at once.
int reap(OsChild* child)
{
    if (child->output >= 0) {
        _close(child->output);
        child->output = -1;
    }
    HANDLE process = reinterpret_cast<HANDLE>(child->handle);
    int code = -1;
    if (process != nullptr) {
        DWORD exit = 0;
        if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &exit))
            code = static_cast<int>(exit);
        CloseHandle(process);
    }
    child->handle = 0;
    child->pid = -1;
    return code;
}

} // namespace

int os_wait_child(OsChild* child, std::string* output)
{
    if (child->handle == 0)
        return -1;
    if (child->output >= 0) {
        char buffer[4096];
        int n;
        std::string text;
        // Read to the end before the process is waited for: a child stuck on a full pipe would
        // never exit.
        while ((n = _read(child->output, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        // A program's text lines end in "\r\n" here.
        if (output != nullptr) {
            // Works on the whole text, so a "\r\n" split between two reads is still seen as a
            // pair. A "\r" with no "\n" after it is kept.
            for (size_t i = 0; i < text.size(); ++i) {
                if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                    *output += text[i];
            }
        }
    }
    return reap(child);
}

void os_kill_child(OsChild* child)
{
    if (child->handle == 0)
        return;
    // 137 is 128 + 9, the code the POSIX form gives a child ended by SIGKILL.
    TerminateProcess(reinterpret_cast<HANDLE>(child->handle), 137);
    reap(child);
}

bool os_fork_child(OsChild* child)
{
    *child = OsChild{};
    errno = ENOSYS;
    return false;
}

int os_run(const std::vector<std::string>& arguments, std::string* output)
{
    OsChild child;
    if (!os_start_child(arguments, true, &child))
        return -1;
    return os_wait_child(&child, output);
}

namespace {

// Guards the map alone; the caller reads the returned text after the lock is gone.
std::mutex environment_lock;
// Holds the text behind the pointers os_getenv gives out. Entries of a std::map do not move when
// others are added, so a pointer stays good until the same name is asked for again.
std::map<std::string, std::string> environment_values;

} // namespace

const char* os_getenv(const char* name)
{
    std::wstring key = wide(name);
    DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    // A size of 0 counts as unset only with ERROR_ENVVAR_NOT_FOUND; otherwise the name is there
    // with nothing in it.
    if (n == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? nullptr : "";
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(key.c_str(), value.data(), n);
    value.resize(n);
    std::lock_guard<std::mutex> hold(environment_lock);
    std::string& kept = environment_values[name];
    kept = narrow(value.c_str());
    return kept.c_str();
}

int os_setenv(const char* name, const char* value)
{
    // The C run-time's copy takes no empty value (it removes the name);
    // the system's block, which os_getenv reads, holds one.
    std::wstring key = wide(name), text = wide(value);
    // The order matters: with an empty value this call removes the name from the system's block
    // too, and the next one sets it there again as empty.
    if (_wputenv_s(key.c_str(), text.c_str()) != 0)
        return -1;
    return SetEnvironmentVariableW(key.c_str(), text.c_str()) ? 0 : -1;
}

int os_unsetenv(const char* name)
{
    // An empty value is the run-time's way of removing a name, and it takes it out of the system's
    // block as well.
    return _wputenv_s(wide(name).c_str(), L"") == 0 ? 0 : -1;
}

std::vector<std::string> os_arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
    // The command line's arguments only where argv is that list (in UTF-8,
    // as SDL's main hands it on, or in the code page, as the C run-time's
    // main does): a caller may give a list of its own (the host's tests
    // do), whose count alone can be the command line's.
    bool same = given != nullptr && count == argc;
    // Each entry has to match in one of the two encodings. A single mismatch makes the whole
    // result come from argv, so the two lists are never mixed.
    for (int i = 0; same && i < count; ++i)
        same = argv[i] != nullptr && (narrow(given[i]) == argv[i] || narrow(given[i], -1, CP_ACP) == argv[i]);
    if (same) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(narrow(given[i]));
    } else {
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    }
    if (given != nullptr)
        LocalFree(given);
    return arguments;
}

void os_attach_console()
{
    // A GUI program has no console of its own. Started from a terminal, its
    // lines go to that one; where standard error already goes somewhere (a
    // file, a pipe), it stays there.
    auto unset = [](DWORD which) {
        HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
               GetFileType(handle) == FILE_TYPE_UNKNOWN;
    };
    bool out_unset = unset(STD_OUTPUT_HANDLE), error_unset = unset(STD_ERROR_HANDLE);
    if (!out_unset && !error_unset)
        return;
    // Fails where the parent has no console, as when started from the desktop; the streams then
    // stay as they were.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // CONOUT$ is the output of the console just attached. Each stream is reopened only if it led
    // nowhere, so a redirected one keeps its file.
    if (out_unset && std::freopen("CONOUT$", "w", stdout) != nullptr)
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (error_unset && std::freopen("CONOUT$", "w", stderr) != nullptr)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void os_ignore_file_size_signal() {}

void os_on_end_request(bool (*request)())
{
    // Stored before the handler is installed, so an event that comes right after already finds the
    // callback. A null request takes the handler out again.
    end_request = request;
    SetConsoleCtrlHandler(console_event, request != nullptr ? TRUE : FALSE);
}

void os_fine_timer()
{
    // Every timeBeginPeriod has to be matched by a timeEndPeriod, so repeated calls raise the
    // resolution once and the exit hook undoes that one.
    static bool raised = false;
    if (!raised && timeBeginPeriod(1) == TIMERR_NOERROR) {
        raised = true;
        std::atexit([] { timeEndPeriod(1); });
    }
}

void os_use_desktop()
{
    // Asking for the desktop's window makes the connection; the handle itself is not needed.
    GetDesktopWindow();
}

std::string os_make_temporary_folder(const char* prefix)
{
    std::string root;
    if (const char* given = os_getenv("TMPDIR"); given != nullptr && *given != '\0') {
        root = given;
    } else {
        wchar_t path[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, path);
        // A result above MAX_PATH is the room that would be needed, not the length of a path in
        // the buffer.
        if (n == 0 || n > MAX_PATH)
            return std::string();
        root = narrow(path, static_cast<int>(n));
    }
    if (!root.empty() && !os_is_separator(root.back()))
        root += '\\';
    // The process id and the clock make a name nobody else is making;
    // another run's folder of that name is passed over.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Prefix "run-", process 1234, clock 56789 and counter 0 give run-1234-56789-0. The
        // counter rises with each attempt, so two calls within one clock tick still get different
        // names.
        std::string name = root + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount64() % 100000) + "-" + std::to_string(counter++);
        int error = os_make_folder(name.c_str());
        if (error == 0)
            return name;
        // A taken name alone is worth another try; a missing or write-protected root would fail
        // the same way each time.
        if (error != EEXIST)
            return std::string();
    }
    return std::string();
}

int os_with_file_size_limit(uint64_t, const std::function<void()>&, std::string* errors)
{
    errors->clear();
    return ENOSYS;
}

void os_hold_end_signals() {}

void os_show_box(void (*show)(const char* text), const char* text)
{
    // Buffered lines are written out before the box waits, as the process may be ended while it is
    // open.
    std::fflush(nullptr);
    show(text);
}

#endif
