// The search for the strategic program's file on the way back from a
// fight, that the duel and the melee share: the current drive, the drive
// asked for, and the other floppy when there are two; the critical-error
// vector points at the program's own handler for the search and is put
// back on every path.
#pragma once

#include <cstdint>

#include "game/common/common_call.h"

struct DiskFamily {
    uint16_t data_segment;
    uint16_t asm_segment; // holds the critical-error flag and handler
    CommonEnter enter;
    TraceId id_find_file;
    uint16_t saved_segment, saved_offset, fcb, critical_flag, critical_handler;
};

// Far: (name, drive); 0 when found, FFFFh when not.
void common_find_file(const DiskFamily& m);
