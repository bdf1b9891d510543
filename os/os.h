// The operating system's own calls, in one place: a POSIX form
// (os/os_posix.cpp) and a Windows form (os/os_windows.cpp) behind one
// interface. Names are UTF-8 on both; the Windows form turns them into
// UTF-16 at the edge. Errors are errno values on both. This folder uses
// nothing of the project: machine/ and host/ stand on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
inline constexpr bool OS_WINDOWS = true;
#else
inline constexpr bool OS_WINDOWS = false;
#endif

// ---- Names
// The separator a joined name takes: '\\' on Windows, '/' elsewhere, so
// that a name shown to the player reads as the system writes it.
inline constexpr char OS_SEPARATOR = OS_WINDOWS ? '\\' : '/';
// The name in the folder: folder, the separator, name.
inline std::string os_join(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    path += OS_SEPARATOR;
    path += name;
    return path;
}
// '/' on both; '\\' as well on Windows.
bool os_is_separator(char c);
// The position of the last separator, or std::string::npos.
size_t os_last_separator(const std::string& path);
// Whether the path names a folder (following links).
bool os_is_folder(const char* path);

// ---- What a name is
enum class OsKind { MISSING, FILE, FOLDER, OTHER };
struct OsStatus {
    OsKind kind = OsKind::MISSING;
    int64_t size = 0;
    int64_t modified_ns = 0; // since 1970
    // The file's identity: the same pair, the same file.
    uint64_t volume = 0;
    uint64_t index = 0;
};
// 0, or the error; a missing name is ENOENT with kind MISSING.
int os_status(const char* path, OsStatus* status);
int os_status_fd(int fd, OsStatus* status);
// The same without the identity (volume and index stay 0), for the kind,
// size and time alone: on Windows the identity costs a look-up of the
// volume (milliseconds under Wine), where a file's open costs a tenth.
int os_status_light(const char* path, OsStatus* status);
int os_status_fd_light(int fd, OsStatus* status);

// ---- Opening and writing
// std::fopen on a UTF-8 name; binary on Windows as on POSIX.
std::FILE* os_fopen(const char* path, const char* mode);

enum class OsOpen { OPENED, MISSING, FOLDER, NOT_REGULAR, UNREADABLE };
// Opens a regular file to read. It never waits: not on a FIFO, a device
// or a file another program holds; *why says what was found, and *error
// holds the error where there was one.
std::FILE* os_open_regular(const char* path, OsOpen* why, int* error);

// Creates a new file to write, never following a link left under its
// name, and holds it (a lock nobody else gets while it is open); the
// descriptor, or -1 with errno set (EEXIST where the name is taken).
int os_create_held(const char* path);
// Opens an existing file and holds it as os_create_held does: the
// descriptor, or -1 with errno set.
int os_hold_file(const char* path);
// Whether the name is a regular file nobody holds, and its status then.
bool os_unheld_file(const char* path, OsStatus* status);

std::FILE* os_fdopen(int fd, const char* mode);
int os_close(int fd);
// Writes at an offset without moving the file's position: the count
// written, or -1 with errno set.
long os_write_at(int fd, const void* bytes, size_t count, int64_t offset);
// Puts the file's bytes on the disk: 0, or -1 with errno set.
int os_sync(int fd);
// A descriptor on a folder that os_sync puts on the disk (the renames in
// it); -1 with errno set.
int os_open_folder(const char* path);

// Renames from over to, replacing to as one step, on the disk once it
// returns: 0, or the error. EBUSY: another program holds to open; on
// Windows a brief hold (a virus scanner, an indexer) is waited for.
// EACCES: to is marked read-only.
int os_replace(const char* from, const char* to);
// Called before each of those waits with its number from 0, where a test
// ends a brief hold; null: nothing. POSIX never waits.
inline void (*os_replace_wait_hook)(int wait) = nullptr;
// 0, or the error.
int os_remove(const char* path);
int os_make_folder(const char* path);
// Removes an empty folder: 0, or the error.
int os_remove_folder(const char* path);
// A FIFO under the name: 0, or the error; ENOSYS on Windows, which has none.
int os_make_fifo(const char* path);
// The names in a folder, without "." and ".."; false where it cannot be
// read.
bool os_list_folder(const char* path, std::vector<std::string>* names);

// The error's text: strerror's, and on Windows one of its own for EBUSY.
std::string os_error_text(int error);

// ---- Processes
long os_process_id();
// Whether no process has the id.
bool os_process_gone(long pid);
// Whether a live process surely runs another program than this one; where
// that cannot be seen, false.
bool os_process_other_program(long pid);
// The CPU time this process has used, user and system, in seconds.
double os_process_cpu_seconds();
// The most memory this process has held at once (its peak resident set),
// in bytes.
int64_t os_process_peak_memory();
// This program's own file.
std::string os_program_path();

// A process started here, until os_wait_child or os_kill_child.
struct OsChild {
    long pid = -1;
    intptr_t handle = 0; // on Windows, the process's handle
    int output = -1;     // the pipe its output and errors come through
};
// Starts arguments[0] (a path, or a name looked up on PATH) with the rest
// as its arguments. It reads nothing; its output and errors come through
// the child's pipe where capture is asked, and are dropped where not.
// false, with errno set, where it cannot be started.
bool os_start_child(const std::vector<std::string>& arguments, bool capture, OsChild* child);
// The next line of a captured child's output, without its end ("\n", or
// Windows's "\r\n"); false at the end of the output.
bool os_child_line(OsChild* child, std::string* line);
// Waits for the child's end; *output (where given) gets the rest of its
// output, its lines ending in "\n" on Windows too. Its exit code (on POSIX
// 128 + the signal that ended it), or -1.
int os_wait_child(OsChild* child, std::string* output);
// Ends the child at once, as a crash would, and waits for it.
void os_kill_child(OsChild* child);
// This process copied, as fork copies it: true in both, the copy's
// child->pid 0 and this one's the copy's id, for os_wait_child; false,
// with errno set, where it cannot be copied (Windows has no fork).
bool os_fork_child(OsChild* child);
// Runs a program to its end as os_start_child does, its output and errors
// into *output: its exit code, or -1 where it could not be started.
int os_run(const std::vector<std::string>& arguments, std::string* output);

// ---- The environment and the command line
// getenv, in UTF-8; the pointer holds until the next call for that name.
const char* os_getenv(const char* name);
int os_setenv(const char* name, const char* value);
int os_unsetenv(const char* name);
// The program's arguments in UTF-8 (on Windows from the wide command line).
std::vector<std::string> os_arguments(int argc, char** argv);

// ---- The run
// Started from a terminal, the lines reach it (on Windows a GUI program
// attaches to its parent's console). Call first.
void os_attach_console();
// A write past a file-size limit fails, as on a full disk, instead of
// ending the run (SIGXFSZ on POSIX; Windows has none).
void os_ignore_file_size_signal();
// The request to end the run that the terminal sends (Ctrl+C, Ctrl+Break,
// its closing): on Windows the callback is called, and where it takes the
// request (true) the closing then waits for the run to end; where it does
// not, the system's own end follows. On POSIX SDL turns SIGINT and SIGTERM
// into its quit, and nothing is done here.
void os_on_end_request(bool (*request)());
// The wall clock's sleeps as fine as a millisecond for the run.
void os_fine_timer();
// Connects this process to the desktop. On Windows the first program that
// does so starts the desktop's own process, which keeps that program's
// standard files open while it lives, and which ends once no program is
// connected; nothing on POSIX.
void os_use_desktop();
// A new folder of its own in the temporary folder (TMPDIR where it is set;
// else /tmp, or the system's on Windows), its name starting with prefix;
// "" where none can be made.
std::string os_make_temporary_folder(const char* prefix);
// Runs body with writes limited to files of bytes for this process: a write
// past the limit fails (EFBIG), as on a full disk, and SIGXFSZ is ignored.
// Standard error goes to a pipe meanwhile, since a file would meet the
// limit too, and *errors gets what came (a write that finds the pipe full
// is lost, never waits). 0; or ENOSYS, body not run, where the system has
// no such limit (Windows).
int os_with_file_size_limit(uint64_t bytes, const std::function<void()>& body, std::string* errors);

// ---- The failing start's box
// From here to the box's end, the signals that end a run while a box waits
// are held for os_show_box (POSIX; nothing on Windows).
void os_hold_end_signals();
// Runs show(text), which shows a box and returns when it is closed, and
// waits for it. On POSIX it runs in a process group of its own that SIGTERM
// and SIGINT end at once, and that ends when this process dies; on Windows
// in this process.
void os_show_box(void (*show)(const char* text), const char* text);
