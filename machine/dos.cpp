// int 21h services on the installed DosContext.
#include "machine/dos.h"

#include <cstdio>

#include "machine/cpu.h"

namespace {
// Holds the one installed context by pointer, so it must outlive its use here. The int 21h entry
// answers only function 4Ch, handing the exit code to the context, and returns 0 for the others.
DosContext* installed_context = nullptr;
std::FILE* dos_file_table[DOS_HANDLE_COUNT];
} // namespace

void dos_set_context(DosContext* context)
{
    installed_context = context;
}

DosContext* dos_current_context()
{
    return installed_context;
}

int dos_int21()
{
    uint8_t function = pc_hi(cpu.ax);
    if (function == 0x4C) {
        if (installed_context != nullptr && installed_context->terminate != nullptr) {
            installed_context->terminate(pc_lo(cpu.ax));
        }
        return 1;
    }
    return 0;
}

void dos_close_all_handles()
{
    for (auto& file : dos_file_table) {
        if (file != nullptr) {
            std::fclose(file);
            // Cleared so that a second call does not close it again.
            file = nullptr;
        }
    }
}
