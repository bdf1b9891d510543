// The bytes a process has read, by the kernel's own count: a test holds
// "never read" by what was read, not by the clock, which a loaded machine
// stretches.
#pragma once

// This process's bytes read so far; -1 where the system keeps no count
// that can be read. Windows keeps none that Wine fills: its process I/O
// counters stay 0, and a /proc file opened through Wine is opened by its
// server, whose count it then gives.
long long test_bytes_read();
// The same for another process of this user's, ended but not yet reaped
// as well (Linux; -1 elsewhere).
long long test_bytes_read_by(int pid);
