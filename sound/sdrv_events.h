// The last events of the AdLib's and the MT-32's sequences, which the two
// readers carry out alike: FDh ends the sequence (the record's completion
// routine, or its start again when it has none), FEh is loop B and FFh
// loop A. The two count their loops in their own ways, so each driver
// gives its loop routine.
#pragma once

#include <cstdint>

#include "sound/sdrv_handlers.h"

// A driver as its sequence reader's last events see it.
struct SdrvSequenceDriver {
    const SdrvHandlerDriver* handlers; // its memory members, record fields and completion routines
    uint16_t start_field;
    void (*loop_event)(uint16_t record, bool loop_b, uint8_t k);
};

// Carries out event b (FDh, FEh or FFh) of the record, with its
// parameter k.
void sdrv_end_or_loop_event(const SdrvSequenceDriver& driver, uint16_t record, uint8_t b, uint8_t k);
