// The kernel's count of the bytes a process read (Linux's rchar: every
// byte read() handed over, a sparse file's holes too).
#include "tests/support/bytes_read.h"

#include <fstream>
#include <string>

#include "os/os.h"

namespace {

long long rchar_in(const std::string& io)
{
    if (OS_WINDOWS)
        return -1;
    std::ifstream in(io);
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

} // namespace

long long test_bytes_read()
{
    return rchar_in("/proc/self/io");
}

long long test_bytes_read_by(int pid)
{
    return rchar_in("/proc/" + std::to_string(pid) + "/io");
}
