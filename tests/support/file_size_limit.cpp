// The file-size limit with standard error in a pipe, and the temporary
// names taken by folders.
#include "tests/support/file_size_limit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "machine/pc/user_file.h"

namespace {

// Puts the limit, the signal and standard error back however the body ends.
struct Restore {
    rlimit limit{};
    struct sigaction action {};
    int saved_stderr = -1;
    ~Restore()
    {
        setrlimit(RLIMIT_FSIZE, &limit);
        std::fflush(stderr);
        if (saved_stderr >= 0) {
            dup2(saved_stderr, 2);
            close(saved_stderr);
        }
        sigaction(SIGXFSZ, &action, nullptr);
    }
};

} // namespace

std::string with_file_size_limit(uint64_t bytes, const std::function<void()>& body)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return "(no pipe)";
    }
    // A body that writes more than the pipe holds loses the rest rather than
    // blocking.
    fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
    {
        Restore restore;
        getrlimit(RLIMIT_FSIZE, &restore.limit);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &restore.action);
        std::fflush(stderr);
        restore.saved_stderr = dup(2);
        dup2(pipe_ends[1], 2);
        rlimit limited = restore.limit;
        if (bytes != NO_FILE_SIZE_LIMIT) {
            limited.rlim_cur = static_cast<rlim_t>(bytes);
        }
        setrlimit(RLIMIT_FSIZE, &limited);
        body();
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_ends[0]);
    return text;
}

TakenTemporaryNames::TakenTemporaryNames(const std::string& target, const char* suffix)
    : target_(target), suffix_(suffix)
{
    for (int attempt = 0; attempt < PC_USER_FILE_ATTEMPTS; ++attempt) {
        mkdir(pc_user_file_temporary_name(target_, suffix_.c_str(), attempt).c_str(), 0755);
    }
}

TakenTemporaryNames::~TakenTemporaryNames()
{
    for (int attempt = 0; attempt < PC_USER_FILE_ATTEMPTS; ++attempt) {
        rmdir(pc_user_file_temporary_name(target_, suffix_.c_str(), attempt).c_str());
    }
}
