// The host tests' runner on POSIX: the child is forked, and killed when it
// outlives its time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "os/os.h"
#include "tests/host/host_runner.h"
#include "tests/support/no_display.h"

HostRunner::HostRunner() : folder_(os_make_temporary_folder("tessarin-host-"))
{
    if (folder_.empty())
        std::abort();
}

HostRunner::~HostRunner()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// The forked child never comes back to the test.
bool HostRunner::replaying()
{
    return false;
}

int HostRunner::start(const std::vector<std::string>& arguments)
{
    ++runs_;
    std::string err_path = folder_ + "/.stderr";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (user_ >= 0 && geteuid() == 0) {
            chmod(folder_.c_str(), 0755);
            if (setgid(static_cast<gid_t>(user_)) != 0 || setuid(static_cast<uid_t>(user_)) != 0)
                _exit(96);
        }
        // A display only from the test (set_env), never the caller's.
        test_drop_display();
        // The end signals as a terminal's program gets them: a run started
        // in the background of a script ignores SIGINT, and so would the
        // host, which keeps an ignored signal ignored.
        signal(SIGINT, SIG_DFL);
        enter_host(arguments);
    }
    return child;
}

HostRun HostRunner::wait(int child, int seconds)
{
    HostRun result;
    int status = 0;
    // A host that hangs is killed, and the test says so.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool timed_out = false;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = read_file(".stderr");
    if (timed_out) {
        ADD_FAILURE() << "the host did not end within " << seconds << " seconds: " << result.err;
        result.exit_code = HOST_RUN_TIMED_OUT;
    }
    return result;
}
