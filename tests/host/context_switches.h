// How often the calling thread has waited so far: its voluntary context
// switches, which Linux counts (context_switches_posix.cpp). Windows keeps
// no such count, and has no definition: call it only where !OS_WINDOWS, in
// an if constexpr.
#pragma once

long test_thread_waits();
