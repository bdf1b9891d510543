// The maps' shared readers of the decoded data: a RunList walked run by run
// within the bytes decoded (a list that runs past them gets its end mark
// where it was cut, inside the block), and the far words of the data
// segment. Private to game/realm/maps.
#pragma once

#include <cstdint>

#include "game/realm/core/realm_entry.h"

struct MapRun {
    uint16_t y, x, width;
};

struct RunCursor {
    uint16_t segment;
    uint16_t at;
    uint16_t length;       // bytes decoded from the block's start (0: trust the marks)
    uint16_t capacity = 0; // bytes of the block (0: room behind the data)
    uint16_t previous = 0xFFFF;

    uint8_t byte(uint16_t offset) const { return pc_realm_mem_read8(segment, offset); }
    uint16_t word(uint16_t offset) const { return pc_realm_mem_read16(segment, offset); }

    // The end mark where the data stops; a block filled to its end loses
    // its last record instead.
    void mark_end()
    {
        if (capacity == 0 || at < capacity) {
            pc_realm_mem_write8(segment, at, 0xFF);
        } else if (previous != 0xFFFF) {
            at = previous;
            pc_realm_mem_write8(segment, at, 0xFF);
        }
    }
    bool fits(uint32_t bytes)
    {
        if (length == 0) {
            return static_cast<uint32_t>(at) + bytes <= 0x10000u;
        }
        if (static_cast<uint32_t>(at) + bytes > length) {
            mark_end();
            return false;
        }
        return true;
    }
    bool next(MapRun* run)
    {
        if (!fits(1) || byte(at) == 0xFF || !fits(5)) {
            return false;
        }
        *run = {byte(at), word(static_cast<uint16_t>(at + 1)), word(static_cast<uint16_t>(at + 3))};
        previous = at;
        at = static_cast<uint16_t>(at + 5);
        return true;
    }
    // Past the end mark, unless the data ends there.
    void skip_end()
    {
        if (length == 0 || at < length) {
            at = static_cast<uint16_t>(at + 1);
        }
    }
};

inline void realm_set_ds_far_words(uint16_t at, uint16_t offset, uint16_t segment)
{
    realm_set_ds16(at, offset);
    realm_set_ds16(static_cast<uint16_t>(at + 2), segment);
}
