// Fatal paths of the native game code.
#include "machine/pc/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Holds one callback; registering another replaces it, and null means that none is called.
FatalCallback fatal_callback = nullptr;
}

void pc_set_fatal_callback(FatalCallback callback)
{
    fatal_callback = callback;
}

// The message is flushed before the callback runs, so it is out even if the callback crashes.
// abort ends the process even when the callback returns, which keeps the noreturn promise.
void pc_fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
    FatalCallback callback = fatal_callback;
    fatal_callback = nullptr; // a fault inside the callback must not loop
    if (callback != nullptr) {
        callback();
    }
    std::abort();
}

void pc_fatal_unknown_call(uint16_t segment, uint16_t offset)
{
    pc_fatal("recode: call to %04X:%04X, which is not known\n", segment, offset);
}

void pc_fatal_missing_entry(const char* name)
{
    pc_fatal("recode: no native code is registered for %s\n", name);
}
