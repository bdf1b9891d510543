// Files a user keeps (saved games, the end table, Tessarin.cfg, screenshots,
// recordings) are written to a new file beside the target and renamed over
// it at the end, so a failed or interrupted write never destroys the old
// one. The temporary name holds the process id and is created exclusively,
// which never follows a link left under that name, so two running copies
// never share one. The writer holds a lock on its temporary: one of the
// pattern that nobody holds, whose process is gone (or whose id a process
// of another program has taken since, a minute on), was left by a copy
// killed while it wrote. Header-only and free of SDL: the host's settings
// build into the fuzzers without the host library.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "os/os.h"

constexpr int PC_USER_FILE_ATTEMPTS = 100;
// An unheld temporary under the id of a live process of another program is
// a left over once it is this old: its writer would hold it.
constexpr long PC_USER_FILE_STALE_SECONDS = 60;

// Each sync of a write goes through here, so that a test sees the
// temporary's before its rename and the folder's after it; null: os_sync.
inline int (*pc_user_file_sync_hook)(int fd) = nullptr;

inline int pc_user_file_sync(int fd)
{
    return pc_user_file_sync_hook != nullptr ? pc_user_file_sync_hook(fd) : os_sync(fd);
}

// The temporary name of a writer's attempt: "<target>.<pid>[-n]<suffix>".
inline std::string pc_user_file_temporary_name(const std::string& target, const char* suffix, int attempt)
{
    // Appended piece by piece: GCC's optimiser takes a literal added to a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string name = target;
    name += '.';
    name += std::to_string(os_process_id());
    if (attempt > 0) {
        name += '-';
        name += std::to_string(attempt);
    }
    name += suffix;
    return name;
}

// Creates the first temporary name free for writing, locked; the
// descriptor, or -1 with errno set. The name goes to temporary.
inline int pc_user_file_create(const std::string& target, const char* suffix, std::string* temporary)
{
    for (int attempt = 0; attempt < PC_USER_FILE_ATTEMPTS; ++attempt) {
        std::string name = pc_user_file_temporary_name(target, suffix, attempt);
        int fd = os_create_held(name.c_str());
        if (fd >= 0) {
            *temporary = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The same as a stdio stream; null with errno set.
inline std::FILE* pc_user_file_open(const std::string& target, const char* suffix, std::string* temporary)
{
    int fd = pc_user_file_create(target, suffix, temporary);
    if (fd < 0)
        return nullptr;
    std::FILE* file = os_fdopen(fd, "wb");
    if (!file) {
        int saved = errno;
        os_close(fd);
        os_remove(temporary->c_str());
        errno = saved;
    }
    return file;
}

// The folder of a path, and the name in it.
inline std::string pc_user_file_folder(const std::string& path, std::string* name)
{
    size_t slash = os_last_separator(path);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos)
        return ".";
    // The root itself: "/", and on Windows "\\" or a drive's "C:\\".
    if (slash == 0 || (OS_WINDOWS && slash == 2 && path[1] == ':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Puts a rename into the target's folder on the disk: without it a crash
// soon after may bring back the old file or none.
inline bool pc_user_file_sync_folder(const std::string& target)
{
    std::string name;
    int fd = os_open_folder(pc_user_file_folder(target, &name).c_str());
    if (fd < 0)
        return false;
    bool ok = pc_user_file_sync(fd) == 0;
    os_close(fd);
    return ok;
}

// Ends a write begun with pc_user_file_open, given 0 or the error the
// writer met: the bytes reach the disk before the rename, so a crash soon
// after never leaves the target renamed but empty, and then the rename
// itself does. On any failure the temporary goes and the target is kept.
// 0, or the error of the first failure.
inline int pc_user_file_finish(std::FILE* file, const std::string& temporary, const std::string& target,
                               int error)
{
    if (error == 0 && std::fflush(file) != 0)
        error = errno;
    if (error == 0 && std::ferror(file) != 0)
        error = EIO;
    if (error == 0 && pc_user_file_sync(fileno(file)) != 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = os_replace(temporary.c_str(), target.c_str());
    if (error != 0) {
        os_remove(temporary.c_str());
        return error;
    }
    pc_user_file_sync_folder(target);
    return 0;
}

// The process id of a temporary name "<base>.<pid>[-n]<suffix>", and its
// base; 0 for any other name.
inline long pc_user_file_temporary_parts(const char* name, const char* suffix, std::string* base)
{
    size_t length = std::strlen(name), suffix_length = std::strlen(suffix);
    if (length <= suffix_length || std::strcmp(name + length - suffix_length, suffix) != 0)
        return 0;
    auto digits_from = [name](size_t end) {
        while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
            --end;
        return end;
    };
    size_t end = length - suffix_length;
    size_t from = digits_from(end);
    if (from == end || from == 0)
        return 0;
    if (name[from - 1] == '-') {
        end = from - 1;
        from = digits_from(end);
        if (from == end || from == 0)
            return 0;
    }
    if (name[from - 1] != '.' || from == 1)
        return 0;
    long pid = 0;
    for (size_t i = from; i < end; ++i) {
        pid = 10 * pid + (name[i] - '0');
        if (pid > INT_MAX)
            return 0;
    }
    base->assign(name, from - 1);
    return pid;
}

// Removes the temporaries in the folder, of the base names takes_base
// accepts, that a copy killed while it wrote left behind: regular files
// nobody holds locked, named with the id of a process that is gone (or of
// this one, which holds each of its own), or of a process of another
// program when the file is older than PC_USER_FILE_STALE_SECONDS.
template <typename TakesBase>
void pc_user_file_remove_stale_in(const std::string& folder, const char* suffix, TakesBase takes_base)
{
    std::vector<std::string> names;
    if (!os_list_folder(folder.c_str(), &names))
        return;
    std::string base;
    for (const std::string& entry : names) {
        long pid = pc_user_file_temporary_parts(entry.c_str(), suffix, &base);
        if (pid <= 0 || !takes_base(base))
            continue;
        bool gone = pid == os_process_id() || os_process_gone(pid);
        std::string path = os_join(folder, entry);
        OsStatus status;
        if (!os_unheld_file(path.c_str(), &status))
            continue;
        bool old = static_cast<int64_t>(std::time(nullptr)) - status.modified_ns / 1000000000 >
                   PC_USER_FILE_STALE_SECONDS;
        if (gone || (old && os_process_other_program(pid)))
            os_remove(path.c_str());
    }
}

// The same for the temporaries of the target's name.
inline void pc_user_file_remove_stale(const std::string& target, const char* suffix)
{
    std::string name;
    std::string folder = pc_user_file_folder(target, &name);
    pc_user_file_remove_stale_in(folder, suffix, [&name](const std::string& base) { return base == name; });
}
