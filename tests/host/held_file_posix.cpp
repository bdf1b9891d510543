// The hold on POSIX: a plain open file, which keeps nobody out.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/os.h"
#include "tests/host/held_file.h"

// Opens a stdio stream into handle_, which release closes; the sharing asked for is ignored. The
// file time is set by path, apart from any hold.
HeldFile::HeldFile(const std::string& path, Sharing)
{
    handle_ = os_fopen(path.c_str(), "rb");
}

bool set_file_time(const std::string& path, std::chrono::microseconds since_1970)
{
    std::error_code failed;
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::microseconds>{since_1970}),
        failed);
    return !failed;
}

void HeldFile::release()
{
    if (handle_ != nullptr)
        std::fclose(static_cast<std::FILE*>(handle_));
    // Null, so that the destructor's second release closes nothing.
    handle_ = nullptr;
}
