// The melee's data-segment bytes and words, for the kit's benches and
// stand-ins that work on it outside a rig.
#pragma once

#include <cstdint>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"

namespace melee_ds {

inline uint8_t ds8(uint16_t o)
{
    return pc_read8(MELEE_DATA_SEGMENT, o);
}
inline uint16_t ds16(uint16_t o)
{
    return pc_read16(MELEE_DATA_SEGMENT, o);
}
inline void set8(uint16_t o, uint8_t v)
{
    pc_write8(MELEE_DATA_SEGMENT, o, v);
}
inline void set16(uint16_t o, uint16_t v)
{
    pc_write16(MELEE_DATA_SEGMENT, o, v);
}

} // namespace melee_ds
