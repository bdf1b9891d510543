// The hold on Windows: CreateFile with the share mode asked for.
#include <windows.h>

#include "tests/host/held_file.h"

HeldFile::HeldFile(const std::string& path, Sharing sharing)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, sharing == READ_SHARING ? FILE_SHARE_READ : 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = handle != INVALID_HANDLE_VALUE ? handle : nullptr;
}

void HeldFile::release()
{
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
}
