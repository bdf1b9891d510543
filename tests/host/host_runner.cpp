// The child-process runner of the host tests.
#include "tests/host/host_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "machine/programs/programs_reset.h"
#include "tests/support/no_display.h"

namespace {

StubGame* current_game = nullptr;

int run_stub(HostInterface* host)
{
    return current_game && *current_game ? (*current_game)(host) : 0;
}

} // namespace

HostRunner::HostRunner()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessarin-host-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        std::abort();
    folder_ = buffer.data();
}

HostRunner::~HostRunner()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void HostRunner::write_file(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
}

std::string HostRunner::read_file(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

HostRun HostRunner::run(const std::vector<std::string>& arguments, int seconds)
{
    return wait(start(arguments), seconds);
}

int HostRunner::start(const std::vector<std::string>& arguments)
{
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
        if (chdir(folder_.c_str()) != 0)
            _exit(97);
        // A display only from the test (set_env), never the caller's.
        test_drop_display();
        // ctest hands only the first of its variables on; the rest are set here.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& [name, value] : env_)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> strings{"tessarin"};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        current_game = &game_;
        // The run starts as a process would, whatever earlier tests of
        // this process left behind.
        pc_machine_reset();
        mod_programs_reset();
        host_reset();
        host_main(static_cast<int>(strings.size()), argv.data(), run_stub);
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

void stub_say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("stub: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

void stub_draw_card(int colour_offset)
{
    for (int i = 0; i < 16; ++i) {
        vga_dac[i][0] = static_cast<uint8_t>((i * 4) & 63);
        vga_dac[i][1] = static_cast<uint8_t>(63 - i * 4);
        vga_dac[i][2] = static_cast<uint8_t>((i * 17) & 63);
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
            *pc_mem(0xA000, static_cast<uint16_t>(y * 320 + x)) =
                static_cast<uint8_t>((x / 20 + colour_offset) & 15);
    }
}
