// The five timer records and three keyboard records of the game's programs.
// The timer models' activity tests and per-interrupt ticks work on each
// module's own bytes of its data segment.
#include "machine/programs/module_records.h"

#include "machine/pc/memory.h"

namespace {
void bump_four(uint16_t segment, uint16_t first)
{
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t at = static_cast<uint16_t>(first + i);
        pc_write8(segment, at, static_cast<uint8_t>(pc_read8(segment, at) + 1));
    }
}

bool vector8_is(uint16_t segment, uint16_t offset)
{
    return pc_read16(0, 0x20) == offset && pc_read16(0, 0x22) == segment;
}

bool title_active()
{
    return pc_read8(0x2F4F, 0x1BAF) != 0;
}
void title_tick()
{
    bump_four(0x2F4F, 0x1BA8);
}

bool realm_active()
{
    return pc_read8(0x41E2, 0x303F) != 0;
}
void realm_tick()
{
    bump_four(0x41E2, 0x3038);
}

bool duel_active()
{
    return vector8_is(0x2CFF, 0x01FD);
}
void duel_tick()
{
    pc_write16(0x2DF6, 0x22C2, static_cast<uint16_t>(pc_read16(0x2DF6, 0x22C2) + 1));
    uint16_t countdown = pc_read16(0x2DF6, 0x22C4);
    if (countdown != 0) {
        pc_write16(0x2DF6, 0x22C4, static_cast<uint16_t>(countdown - 1));
    }
}

bool battle_active()
{
    return vector8_is(0x304F, 0x015F);
}
void battle_tick()
{
    pc_write16(0x3109, 0x1B44, static_cast<uint16_t>(pc_read16(0x3109, 0x1B44) + 1));
}

bool melee_active()
{
    return pc_read8(0x3886, 0x46AB) != 0;
}
void melee_tick()
{
    bump_four(0x3886, 0x46C6);
    if (pc_read8(0x3886, 0x0057) != 0) {
        pc_write16(0x3886, 0x0053, static_cast<uint16_t>(pc_read16(0x3886, 0x0053) + 1));
    }
}
} // namespace

const ModuleTimerRecord title_timer_record{0x2F4F, 0x1BB0, 0x1BAC, 1, title_active, title_tick};
const ModuleTimerRecord realm_timer_record{0x41E2, 0x3040, 0x303C, 1, realm_active, realm_tick};
const ModuleTimerRecord duel_timer_record{0x2DF6, 0x22A8, 0x22C6, 0, duel_active, duel_tick};
const ModuleTimerRecord battle_timer_record{0x3109, 0x1B2A, 0x1B46, 1, battle_active, battle_tick};
const ModuleTimerRecord melee_timer_record{0x3886, 0x46AC, 0x46CA, 1, melee_active, melee_tick};

const ModuleKeyboardRecord melee_keyboard_record{0x37B3, 0x00FA, 0x398C, 0x398D, 0x398E, 0x398F, 0x3990,
                                                 0x3991, 0x3993, 0x3994, 0x3995, 0x3996, 0x00};
const ModuleKeyboardRecord duel_keyboard_record{0x2DB2, 0x0080, 0x22F2, 0x22F3, 0x22F4, 0x22F5, 0x22F6,
                                                0x22F7, 0x22F9, 0x22FA, 0x22FB, 0x22FC, 0x80};
const ModuleKeyboardRecord realm_keyboard_record{0x2E58, 0x0DA8, 0x339A, 0x339B, 0x339C, 0x339D, 0x339E,
                                                 0x339F, 0x33A1, 0x33A2, 0x33A3, 0x33A4, 0x00};
