// Files a user keeps (saved games, the end table, Tessarin.cfg, screenshots,
// recordings) are written to a new file beside the target and renamed over
// it at the end, so a failed or interrupted write never destroys the old
// one. The temporary name holds the process id and is created exclusively,
// which never follows a link left under that name, so two running copies
// never share one. The writer holds a lock on its temporary: one of the
// pattern that nobody holds and whose process is gone was left by a copy
// killed while it wrote. Header-only and free of SDL: the host's settings
// build into the fuzzers without the host library.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

constexpr int PC_USER_FILE_ATTEMPTS = 100;

// The temporary name of a writer's attempt: "<target>.<pid>[-n]<suffix>".
inline std::string pc_user_file_temporary_name(const std::string& target, const char* suffix, int attempt)
{
    // Appended piece by piece: GCC's optimiser takes a literal added to a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string name = target;
    name += '.';
    name += std::to_string(static_cast<long>(getpid()));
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
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX | LOCK_NB);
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
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        int saved = errno;
        close(fd);
        unlink(temporary->c_str());
        errno = saved;
    }
    return file;
}

// The folder of a path, and the name in it.
inline std::string pc_user_file_folder(const std::string& path, std::string* name)
{
    size_t slash = path.rfind('/');
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts a rename into the target's folder on the disk: without it a crash
// soon after may bring back the old file or none.
inline bool pc_user_file_sync_folder(const std::string& target)
{
    std::string name;
    int fd = open(pc_user_file_folder(target, &name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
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
    if (error == 0 && fsync(fileno(file)) != 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        return error;
    }
    pc_user_file_sync_folder(target);
    return 0;
}

// The process id of a temporary name "<base>.<pid>[-n]<suffix>"; 0 for
// any other name.
inline long pc_user_file_temporary_pid(const std::string& base, const char* suffix, const char* name)
{
    size_t length = std::strlen(name), suffix_length = std::strlen(suffix);
    if (length <= base.size() + 1 + suffix_length || base.compare(0, base.size(), name, base.size()) != 0 ||
        name[base.size()] != '.' || std::strcmp(name + length - suffix_length, suffix) != 0)
        return 0;
    const char* p = name + base.size() + 1;
    const char* end = name + length - suffix_length;
    long pid = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        pid = 10 * pid + (*p - '0');
        if (pid > INT_MAX)
            return 0;
    }
    if (p < end) {
        if (*p != '-' || p + 1 == end)
            return 0;
        for (++p; p < end; ++p) {
            if (*p < '0' || *p > '9')
                return 0;
        }
    }
    return pid;
}

// Removes the temporaries of the target's name that a copy killed while it
// wrote left behind: regular files nobody holds locked, named with the id
// of a process that is gone (or of this one, which holds each of its own).
inline void pc_user_file_remove_stale(const std::string& target, const char* suffix)
{
    std::string base;
    std::string folder = pc_user_file_folder(target, &base);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        long pid = pc_user_file_temporary_pid(base, suffix, entry->d_name);
        if (pid <= 0)
            continue;
        bool gone =
            pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (!gone)
            continue;
        std::string path = folder + "/" + entry->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(listing);
}
