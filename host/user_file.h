// Files a user keeps (Tessarin.cfg, screenshots, recordings) are written to
// a new file beside the target and renamed over it at the end, so a failed
// or interrupted write never destroys the old one. The temporary name holds
// the process id and is created exclusively, so two running copies never
// share one. Header-only and free of SDL: the fuzz build compiles the
// settings without the host library.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

// Creates "<target>.<pid>[-n]<suffix>" for writing; the descriptor, or -1
// with errno set. The name goes to temporary.
inline int host_user_file_create(const std::string& target, const char* suffix, std::string* temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + "." + std::to_string(static_cast<long>(getpid()));
        if (attempt > 0)
            name += "-" + std::to_string(attempt);
        name += suffix;
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
inline std::FILE* host_user_file_open(const std::string& target, const char* suffix, std::string* temporary)
{
    int fd = host_user_file_create(target, suffix, temporary);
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
