// The POSIX form of the operating system's calls (Linux).
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

// Carries out the operating system layer on Linux as thin wrappers over POSIX calls, with a few
// routines that keep state of their own. Several path functions return errno as their value, while
// those that hand out a descriptor leave the error in errno. Holds on files are flock locks tied
// to the open descriptor, so closing it lets go. A started or forked child is described by an
// OsChild and has to end in os_wait_child or os_kill_child, which reap it. The box process relies
// on the signals blocked beforehand by os_hold_end_signals and on the mask saved there.
extern char** environ;

namespace {

void fill_status(const struct stat& st, OsStatus* status)
{
    status->kind = S_ISREG(st.st_mode) ? OsKind::FILE : S_ISDIR(st.st_mode) ? OsKind::FOLDER : OsKind::OTHER;
    status->size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    status->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // An inode number is unique only within its device, so the identity needs both.
    status->volume = static_cast<uint64_t>(st.st_dev);
    status->index = static_cast<uint64_t>(st.st_ino);
}

// Blocked by os_hold_end_signals and then waited on by os_show_box.
sigset_t held_signals;
// The box process puts this mask back, since a forked child inherits the blocked signals and
// SIGTERM would otherwise stay pending there.
sigset_t mask_before;
// Keeps a second hold from saving the already blocked mask over mask_before.
bool signals_held = false;

// The box's own group: the box process and the child SDL forks.
void end_group(int)
{
    // Process id 0 means the caller's whole group, so the child SDL forked goes too, whatever
    // signals it ignores.
    kill(0, SIGKILL);
}

// Leaves through _exit, so the parent's atexit handlers do not run a second time in the copy. The
// handlers are set before the mask is restored, so a signal that arrived meanwhile finds end_group
// in place.
[[noreturn]] void box_process(void (*show)(const char*), const char* text, pid_t host)
{
    // The parent makes the same call after the fork; whichever comes first creates the group, so
    // neither side depends on the other's timing.
    setpgid(0, 0);
    struct sigaction end {};
    end.sa_handler = end_group;
    sigaction(SIGTERM, &end, nullptr);
    sigaction(SIGINT, &end, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent id shows it.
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

// The status is reset first, so after any failure it reads MISSING with zeros; the returned errno
// tells a missing name from an unreachable one.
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

int os_status_light(const char* path, OsStatus* status)
{
    // stat delivers the identity at no extra cost, so the light form is the full one.
    return os_status(path, status);
}

int os_status_fd_light(int fd, OsStatus* status)
{
    return os_status_fd(fd, status);
}

std::FILE* os_fopen(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

// Opens first and asks the descriptor for its kind, so the answer fits the opened file even if the
// name is replaced meanwhile. For a folder or a FIFO the result is null with *error still 0.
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
        // From here the stream owns the descriptor, and the caller's fclose closes both.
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

// O_EXCL refuses a name that exists, even as a dangling link. The lock is advisory, seen only by
// those who ask with flock, and goes when the file is closed or the process dies.
int os_create_held(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// LOCK_NB gives up at once where another open of the file has the lock, with EWOULDBLOCK in errno;
// a link under the name fails with ELOOP.
int os_hold_file(const char* path)
{
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so the lock's error is kept across it.
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Tries the lock that os_create_held and os_hold_file take; getting it shows that nobody has it.
// The close lets go again, so the answer is true of that moment only. Where the open fails,
// *status is left untouched.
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
    // A single pwrite may write fewer bytes than count; the caller has to go on from there.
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
    // A reader finds either the old file or the new one under the name; across two file systems
    // rename fails with EXDEV.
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

int os_remove_folder(const char* path)
{
    return rmdir(path) == 0 ? 0 : errno;
}

int os_make_fifo(const char* path)
{
    return mkfifo(path, 0644) == 0 ? 0 : errno;
}

bool os_list_folder(const char* path, std::vector<std::string>* names)
{
    // Emptied before the folder is opened, so a failure leaves no old names. The order is the file
    // system's own, not sorted.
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
    // Signal 0 sends nothing and just checks the id. EPERM means the process exists under another
    // user, so ESRCH alone counts as gone.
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
    // The line's newline stays in the result, which does no harm as both compared names carry it.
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
    // 2 s and 500000 microseconds give 2.5.
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int64_t os_process_peak_memory()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // Linux counts ru_maxrss in units of 1024 bytes.
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

std::string os_program_path()
{
    std::vector<char> path(4096);
    // readlink adds no terminator, so the string is built from the length it returns.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), static_cast<size_t>(n)) : std::string();
}

// The spawn actions run in the child in the order they are added, before the program starts.
// posix_spawnp returns its error instead of setting errno, hence the copy into errno.
bool os_start_child(const std::vector<std::string>& arguments, bool capture, OsChild* child)
{
    *child = OsChild{};
    if (arguments.empty()) {
        errno = EINVAL;
        return false;
    }
    int ends[2] = {-1, -1};
    // O_CLOEXEC closes the pipe's own descriptors in the child; the copies made on 1 and 2 do not
    // carry the flag.
    if (capture && pipe2(ends, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this write end stayed open, reading the child's output would never reach its end.
    if (capture)
        close(ends[1]);
    if (failed != 0) {
        if (capture)
            close(ends[0]);
        errno = failed;
        return false;
    }
    child->pid = pid;
    child->output = capture ? ends[0] : -1;
    return true;
}

// Reads one byte at a time, so nothing past the line is taken and os_wait_child can still collect
// the rest. Output of a, a newline and b without one gives a, then b, then false.
bool os_child_line(OsChild* child, std::string* line)
{
    line->clear();
    if (child->output < 0)
        return false;
    char c;
    ssize_t n;
    while ((n = read(child->output, &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
        if (n < 0)
            continue;
        if (c == '\n')
            return true;
        *line += c;
    }
    return !line->empty();
}

namespace {

// The pipe is closed before the wait, so a child still writing meets a broken pipe instead of
// blocking on a full one. pid becomes -1, which makes a second wait or kill do nothing.
int reap(OsChild* child)
{
    if (child->output >= 0) {
        close(child->output);
        child->output = -1;
    }
    int status = 0;
    pid_t done;
    while ((done = waitpid(static_cast<pid_t>(child->pid), &status, 0)) < 0 && errno == EINTR) {
    }
    child->pid = -1;
    if (done < 0)
        return -1;
    // An end by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace

int os_wait_child(OsChild* child, std::string* output)
{
    if (child->pid <= 0)
        return -1;
    if (child->output >= 0) {
        char buffer[4096];
        ssize_t n;
        // Drained to its end even where output is null: a child stuck on a full pipe would never
        // exit.
        while ((n = read(child->output, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0 && output != nullptr)
                output->append(buffer, static_cast<size_t>(n));
        }
    }
    return reap(child);
}

void os_kill_child(OsChild* child)
{
    // kill with 0 or -1 would reach a whole group or more, so an unset child, or the copy's own
    // pid 0 after a fork, has to stop here.
    if (child->pid <= 0)
        return;
    kill(static_cast<pid_t>(child->pid), SIGKILL);
    reap(child);
}

bool os_fork_child(OsChild* child)
{
    *child = OsChild{};
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    child->pid = pid;
    return true;
}

int os_run(const std::vector<std::string>& arguments, std::string* output)
{
    OsChild child;
    if (!os_start_child(arguments, true, &child))
        return -1;
    return os_wait_child(&child, output);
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

void os_use_desktop() {}

std::string os_make_temporary_folder(const char* prefix)
{
    // An empty TMPDIR is unset, as for the library's temporary files.
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the six X, so it needs a writable, terminated copy.
    name.push_back('\0');
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

namespace {

// Puts the limit and standard error back however the body ends.
struct LimitRestore {
    rlimit limit{};
    int saved_stderr = -1;
    ~LimitRestore()
    {
        setrlimit(RLIMIT_FSIZE, &limit);
        // Flushed before descriptor 2 goes back, so that lines still in the buffer reach the pipe.
        std::fflush(stderr);
        if (saved_stderr >= 0) {
            dup2(saved_stderr, 2);
            close(saved_stderr);
        }
    }
};

} // namespace

// The inner block sets the order: its end puts standard error back, then the write end is closed,
// and with no writer left the read loop finds the end. The limit and descriptor 2 belong to the
// whole process, so other threads feel both while body runs.
int os_with_file_size_limit(uint64_t bytes, const std::function<void()>& body, std::string* errors)
{
    errors->clear();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    // Nobody reads the pipe until body is over, so a blocking write into a full one would hang.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    os_ignore_file_size_signal();
    {
        LimitRestore restore;
        getrlimit(RLIMIT_FSIZE, &restore.limit);
        std::fflush(stderr);
        restore.saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
        dup2(ends[1], 2);
        rlimit limited = restore.limit;
        // The soft limit alone is lowered, so it can be raised again without privileges;
        // UINT64_MAX leaves it as it was.
        limited.rlim_cur = bytes == UINT64_MAX ? restore.limit.rlim_cur : static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
        body();
    }
    close(ends[1]);
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        errors->append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    return 0;
}

// The signals are blocked, not handled: one that comes before os_show_box waits stays pending and
// is picked up there.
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
    // Text still buffered at the fork would exist in both processes.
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
        // WNOHANG just asks; the waiting is done by sigtimedwait, which also wakes for an end
        // request.
        pid_t done = waitpid(box, &status, WNOHANG);
        if (done == box || (done < 0 && errno != EINTR))
            break;
        // A second now and then, so that no end of the box is missed.
        timespec second{1, 0};
        siginfo_t info;
        int signal = sigtimedwait(&held_signals, &info, &second);
        if (signal == SIGTERM || signal == SIGINT) {
            // The negative id reaches the box's whole group.
            kill(-box, SIGKILL);
            waitpid(box, &status, 0);
            break;
        }
    }
}

#endif
