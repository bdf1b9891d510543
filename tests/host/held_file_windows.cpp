// The hold on Windows: CreateFile with the share mode asked for.
#include <windows.h>

#include <cstdint>

#include "tests/host/held_file.h"

namespace {

std::wstring wide(const std::string& path)
{
    // Given -1, the call reads up to the terminator and counts it too: "ab" gives 3. A path that
    // cannot be converted gives 0, and the result is then one null character, an empty name to
    // CreateFileW.
    int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring out(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, out.data(), length);
    return out;
}

} // namespace

HeldFile::HeldFile(const std::string& path, Sharing sharing)
{
    HANDLE handle =
        CreateFileW(wide(path).c_str(), GENERIC_READ, sharing == READ_SHARING ? FILE_SHARE_READ : 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null; held and release
    // test for null alone.
    handle_ = handle != INVALID_HANDLE_VALUE ? handle : nullptr;
}

bool set_file_time(const std::string& path, std::chrono::microseconds since_1970)
{
    HANDLE handle = CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // 100 ns ticks since 1601.
    uint64_t ticks = static_cast<uint64_t>(since_1970.count()) * 10u + 116444736000000000ull;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The null pointers leave the creation and last access times as they are; only the last write
    // time changes.
    bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
}

void HeldFile::release()
{
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
}
