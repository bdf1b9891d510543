// The kernel's count of the bytes a process read (Linux's rchar: every
// byte read() handed over, a sparse file's holes too).
#include "tests/support/bytes_read.h"

#include <fstream>
#include <string>

#include "os/os.h"

long long test_bytes_read()
{
    if (OS_WINDOWS)
        return -1;
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}
