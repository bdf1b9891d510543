// The tests' own X server, and the helpers the screen tests share.
#include "tests/host/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

int sdl_libraries_child = 0;
extern "C" int __lsan_is_turned_off()
{
    return sdl_libraries_child;
}

bool file_exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string command_output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

namespace {

// The server must not hold the test's output open: a runner that waits for
// its end would wait for the server too.
void quiet()
{
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
}

} // namespace

XServer::XServer(HostRunner& runner, const char* screen, bool window_manager)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/xprop"})
        if (!file_exists(tool))
            return;
    if (window_manager && !file_exists("/usr/bin/openbox"))
        return;
    const std::string folder = runner.folder();
    int display = 40 + static_cast<int>(getpid() % 400);
    while (file_exists("/tmp/.X11-unix/X" + std::to_string(display)))
        ++display;
    name_ = ":";
    name_ += std::to_string(display);
    server_ = fork();
    if (server_ == 0) {
        quiet();
        // No reset when the last client leaves: a TERM that comes during a
        // reset is lost, and the server would run on.
        execl("/usr/bin/Xvfb", "Xvfb", name_.c_str(), "-noreset", "-screen", "0", screen, "-fbdir",
              folder.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    for (int i = 0; i < 100 && !file_exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    started_ = file_exists(socket);
    runner.set_env("DISPLAY", name_);
    runner.set_env("SDL_VIDEODRIVER", "x11");
    if (!started_ || !window_manager)
        return;
    manager_ = fork();
    if (manager_ == 0) {
        quiet();
        // Its settings and cache go with the test's folder.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(name, folder.c_str(), 1);
        setenv("DISPLAY", name_.c_str(), 1);
        execl("/usr/bin/openbox", "openbox", static_cast<char*>(nullptr));
        _exit(127);
    }
    // It manages the screen once it has said so on the root window.
    started_ = false;
    for (int i = 0; i < 300 && !started_; ++i) {
        started_ =
            command_output(x("xprop -root _NET_SUPPORTING_WM_CHECK")).find("window id") != std::string::npos;
        if (!started_)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

XServer::~XServer()
{
    for (pid_t pid : {manager_, server_}) {
        if (pid <= 0)
            continue;
        kill(pid, SIGTERM);
        // One that does not end on TERM is killed: the test must not wait on it.
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(pid, nullptr, WNOHANG) != 0;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}
