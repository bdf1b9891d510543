// The host tests' runner, the part both forms share: the folder, its files,
// the child's entry into the host, and the stub game's helpers.
#include "tests/host/host_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "os/os.h"

namespace {

StubGame* current_game = nullptr;

int run_stub(HostInterface* host)
{
    return current_game && *current_game ? (*current_game)(host) : 0;
}

} // namespace

void HostRunner::write_file(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
}

std::string HostRunner::make_folder(const std::string& relative) const
{
    std::string made = folder_;
    for (size_t start = 0; start < relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        made += OS_SEPARATOR;
        made.append(relative, start, end - start);
        // Made again, it stays; one the system cannot make (letters its
        // locale lacks) fails the case with its name.
        if (int error = os_make_folder(made.c_str()); error != 0 && !os_is_folder(made.c_str()))
            ADD_FAILURE() << "cannot make the folder " << made << ": " << os_error_text(error);
        start = end + 1;
    }
    return made;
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

void HostRunner::enter_host(const std::vector<std::string>& arguments) const
{
    std::error_code error;
    std::filesystem::current_path(folder_, error);
    if (error)
        std::_Exit(97);
    // ctest hands only the first of its variables on; the rest are set here.
    os_setenv("SDL_VIDEODRIVER", "dummy");
    os_setenv("SDL_AUDIODRIVER", "dummy");
    for (const auto& [name, value] : env_)
        os_setenv(name.c_str(), value.c_str());
    std::vector<std::string> strings{"tessarin"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    current_game = const_cast<StubGame*>(&game_);
    // The run starts as a process would, whatever earlier tests of
    // this process left behind.
    pc_machine_reset();
    mod_programs_reset();
    host_reset();
    host_main(static_cast<int>(strings.size()), argv.data(), run_stub);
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
