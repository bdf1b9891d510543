// The POSIX form of the operating system's calls (Linux).
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "os/os.h"

namespace {

void fill_status(const struct stat& st, OsStatus* status)
{
    status->kind = S_ISREG(st.st_mode) ? OsKind::FILE : S_ISDIR(st.st_mode) ? OsKind::FOLDER : OsKind::OTHER;
    status->size = static_cast<int64_t>(st.st_size);
    status->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status->volume = static_cast<uint64_t>(st.st_dev);
    status->index = static_cast<uint64_t>(st.st_ino);
}

sigset_t held_signals;
sigset_t mask_before;
bool signals_held = false;

// The box's own group: the box process and the child SDL forks.
void end_group(int)
{
    kill(0, SIGKILL);
}

[[noreturn]] void box_process(void (*show)(const char*), const char* text, pid_t host)
{
    setpgid(0, 0);
    struct sigaction end {};
    end.sa_handler = end_group;
    sigaction(SIGTERM, &end, nullptr);
    sigaction(SIGINT, &end, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    if (getppid() != host)
        _exit(0);
    show(text);
    _exit(0);
}

} // namespace

bool os_is_separator(char c)
{
    return c == '/';
}

size_t os_last_separator(const std::string& path)
{
    return path.rfind('/');
}

bool os_is_folder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int os_status(const char* path, OsStatus* status)
{
    *status = OsStatus{};
    struct stat st;
    if (stat(path, &st) != 0)
        return errno;
    fill_status(st, status);
    return 0;
}

int os_status_fd(int fd, OsStatus* status)
{
    *status = OsStatus{};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return errno;
    fill_status(st, status);
    return 0;
}

std::FILE* os_fopen(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

std::FILE* os_open_regular(const char* path, OsOpen* why, int* error)
{
    *error = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        *why = errno == ENOENT || errno == ENOTDIR ? OsOpen::MISSING : OsOpen::UNREADABLE;
        return nullptr;
    }
    struct stat status;
    std::FILE* file = nullptr;
    if (fstat(fd, &status) != 0) {
        *error = errno;
        *why = OsOpen::UNREADABLE;
    } else if (S_ISDIR(status.st_mode)) {
        *why = OsOpen::FOLDER;
    } else if (!S_ISREG(status.st_mode)) {
        *why = OsOpen::NOT_REGULAR;
    } else {
        // A regular file's reads never wait; the flag only kept the open
        // from doing so.
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        file = fdopen(fd, "rb");
        if (file == nullptr) {
            *error = errno;
            *why = OsOpen::UNREADABLE;
        } else {
            *why = OsOpen::OPENED;
            return file;
        }
    }
    close(fd);
    return nullptr;
}

int os_create_held(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool os_unheld_file(const char* path, OsStatus* status)
{
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool unheld =
        os_status_fd(fd, status) == 0 && status->kind == OsKind::FILE && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return unheld;
}

std::FILE* os_fdopen(int fd, const char* mode)
{
    return fdopen(fd, mode);
}

int os_close(int fd)
{
    return close(fd);
}

long os_write_at(int fd, const void* bytes, size_t count, int64_t offset)
{
    return static_cast<long>(pwrite(fd, bytes, count, static_cast<off_t>(offset)));
}

int os_sync(int fd)
{
    return fsync(fd);
}

int os_open_folder(const char* path)
{
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int os_replace(const char* from, const char* to)
{
    return std::rename(from, to) == 0 ? 0 : errno;
}

int os_remove(const char* path)
{
    return unlink(path) == 0 ? 0 : errno;
}

int os_make_folder(const char* path)
{
    return mkdir(path, 0777) == 0 ? 0 : errno;
}

bool os_list_folder(const char* path, std::vector<std::string>* names)
{
    names->clear();
    DIR* listing = opendir(path);
    if (listing == nullptr)
        return false;
    while (dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    closedir(listing);
    return true;
}

std::string os_error_text(int error)
{
    return std::strerror(error);
}

long os_process_id()
{
    return static_cast<long>(getpid());
}

bool os_process_gone(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// The name a process runs under; "" when it cannot be read.
std::string process_name(const std::string& pid)
{
    std::string name;
    std::FILE* file = std::fopen(("/proc/" + pid + "/comm").c_str(), "re");
    if (file == nullptr)
        return name;
    char line[64];
    if (std::fgets(line, sizeof line, file) != nullptr)
        name = line;
    std::fclose(file);
    return name;
}

} // namespace

bool os_process_other_program(long pid)
{
    // Its executable is another file and its name another name. Where
    // neither can be seen it may be a copy of this program.
    std::string id = std::to_string(pid);
    struct stat mine, theirs;
    if (stat("/proc/self/exe", &mine) == 0 && stat(("/proc/" + id + "/exe").c_str(), &theirs) == 0 &&
        mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino)
        return false;
    std::string name = process_name(id), own = process_name("self");
    return !name.empty() && !own.empty() && name != own;
}

double os_process_cpu_seconds()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const char* os_getenv(const char* name)
{
    return std::getenv(name);
}

int os_setenv(const char* name, const char* value)
{
    return setenv(name, value, 1);
}

int os_unsetenv(const char* name)
{
    return unsetenv(name);
}

std::vector<std::string> os_arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

void os_attach_console() {}

void os_ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void os_on_end_request(bool (*)()) {}

void os_fine_timer() {}

void os_hold_end_signals()
{
    if (signals_held)
        return;
    sigemptyset(&held_signals);
    sigaddset(&held_signals, SIGTERM);
    // A run started in the background ignores Ctrl+C, and goes on doing so.
    struct sigaction interrupt {};
    if (sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler != SIG_IGN)
        sigaddset(&held_signals, SIGINT);
    // The box's end is waited for as a signal; an ignored SIGCHLD would
    // reap it unseen.
    struct sigaction child {};
    child.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &child, nullptr);
    sigaddset(&held_signals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &held_signals, &mask_before);
    signals_held = true;
}

void os_show_box(void (*show)(const char* text), const char* text)
{
    // SDL shows an X11 box from a child it forks and waits for, deaf to
    // signals and alive after its parent; so the box runs in a process
    // group of its own that can be ended, and that ends itself when this
    // process dies.
    os_hold_end_signals();
    std::fflush(nullptr);
    pid_t host = getpid();
    pid_t box = fork();
    if (box == 0)
        box_process(show, text, host);
    if (box < 0)
        return;
    setpgid(box, box);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(box, &status, WNOHANG);
        if (done == box || (done < 0 && errno != EINTR))
            break;
        // A second now and then, so that no end of the box is missed.
        timespec second{1, 0};
        siginfo_t info;
        int signal = sigtimedwait(&held_signals, &info, &second);
        if (signal == SIGTERM || signal == SIGINT) {
            kill(-box, SIGKILL);
            waitpid(box, &status, 0);
            break;
        }
    }
}

#endif
