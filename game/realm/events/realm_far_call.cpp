// The strategic program's far-call gate: the routine at a far code address
// held in data (the picture decoder's refill, the plans against the player
// that fall due). An entry is chosen by its
// offset; its segment may be written as loaded, as numbered or relative to
// the program. Any other address is the unknown-call stop.
#include <cstddef>

#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_plans.h"
#include "game/realm/maps/maps.h"
#include "machine/pc/interrupts.h"

namespace {

struct FarEntry {
    uint16_t segment; // as numbered, from 1000h
    uint16_t offset;
    void (*routine)();
};

constexpr FarEntry entries[] = {
    {0x290B, 0x037E, realm_set_picture_source},
    {0x290B, 0x039C, realm_picture_memory_refill},
    {0x290B, 0x03D2, realm_picture_source_and_refill},
    {0x290B, 0x03E2, realm_read_picture_chunk},
    {0x119E, 0x0898, realm_plan_code133},
    {0x119E, 0x0A26, realm_resolve_raid},
    {0x119E, 0x0BE6, realm_plan_code137},
};

bool same_segment(uint16_t numbered, uint16_t segment)
{
    auto loaded = static_cast<uint16_t>(numbered - 0x1000 + 0x27CC);
    auto relative = static_cast<uint16_t>(numbered - 0x1000);
    return segment == numbered || segment == loaded || segment == relative;
}

} // namespace

void realm_far_call(uint16_t segment, uint16_t offset)
{
    for (const FarEntry& entry : entries) {
        if (entry.offset == offset) {
            if (!same_segment(entry.segment, segment)) {
                break;
            }
            entry.routine();
            return;
        }
    }
    pc_unknown_far_call(segment, offset);
}
