// The kernel's count of the bytes a process read (Linux's rchar: every
// byte read() handed over, a sparse file's holes too).
#include "tests/support/bytes_read.h"

#include <fstream>
#include <string>

long long test_bytes_read()
{
    for (const char* path : {"/proc/self/io", "Z:\\proc\\self\\io"}) {
        std::ifstream in(path);
        std::string key;
        long long value = 0;
        while (in >> key >> value) {
            if (key == "rchar:")
                return value;
        }
    }
    return -1;
}
