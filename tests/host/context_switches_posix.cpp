// The calling thread's voluntary context switches, from getrusage.
#include "tests/host/context_switches.h"

#include <sys/resource.h>

long test_thread_waits()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
