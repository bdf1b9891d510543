// The hold on POSIX: a plain open file, which keeps nobody out.
#include <cstdio>

#include "os/os.h"
#include "tests/host/held_file.h"

HeldFile::HeldFile(const std::string& path, Sharing)
{
    handle_ = os_fopen(path.c_str(), "rb");
}

void HeldFile::release()
{
    if (handle_ != nullptr)
        std::fclose(static_cast<std::FILE*>(handle_));
    handle_ = nullptr;
}
