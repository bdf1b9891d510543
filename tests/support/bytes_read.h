// The bytes a process has read, by the kernel's own count: a test holds
// "never read" by what was read, not by the clock, which a loaded machine
// stretches.
#pragma once

// This process's bytes read so far; -1 where the system keeps no count
// that can be read (Windows itself: under Wine the program is a Linux
// process, and its count is seen through the root's drive Z:).
long long test_bytes_read();
