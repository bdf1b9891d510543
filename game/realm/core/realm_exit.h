// The module's exit as the program calls it: the status pushed, the
// callbacks below SP - 4; never returns.
#pragma once

[[noreturn]] void realm_module_exit(int code);
