// The five timer records and three keyboard records of the game's programs.
// The timer models' activity tests and per-interrupt ticks work on each
// module's own bytes of its data segment.
#include "machine/programs/module_records.h"

#include "machine/pc/memory.h"
#include "machine/programs/battle_segment.h"
#include "machine/programs/duel_segment.h"
#include "machine/programs/melee_segment.h"
#include "machine/programs/realm_segment.h"
#include "machine/programs/title_segment.h"

namespace {
// Adds 1 to four neighbouring bytes. Each wraps from 0xFF to 0 on its own with no carry into the
// next, so they are four separate counters and not one 32-bit number.
void bump_four(uint16_t segment, uint16_t first)
{
    for (uint16_t i = 0; i < 4; ++i) {
        // The cast keeps the address in 16 bits, so it wraps inside the segment instead of running
        // past its end.
        uint16_t at = static_cast<uint16_t>(first + i);
        pc_write8(segment, at, static_cast<uint8_t>(pc_read8(segment, at) + 1));
    }
}

// Compares the real-mode vector of interrupt 8 with a handler address. Vector n lies at 0000:4n,
// so 8 * 4 = 0x20 holds the offset and 0x22 the segment; both words must match.
bool vector8_is(uint16_t segment, uint16_t offset)
{
    return pc_read16(0, 0x20) == offset && pc_read16(0, 0x22) == segment;
}

// Decided by the title's own flag byte, where any value but 0 counts as active; the vector is not
// looked at.
bool title_active()
{
    return pc_read8(TITLE_DATA_SEGMENT, TITLE_TIMER_INSTALLED) != 0;
}
void title_tick()
{
    bump_four(TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS);
}

// Reads the same byte that makes mod_realm_wait_ticks give up when it is 0, so a stopped timer
// cannot hang that wait.
bool realm_active()
{
    return pc_read8(REALM_DATA_SEGMENT, REALM_TIMER_RUNNING) != 0;
}
void realm_tick()
{
    bump_four(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS);
}

// The duel is judged by the vector, not by a flag: it is active just while interrupt 8 points at
// its handler, and stops being so once another address is stored there.
bool duel_active()
{
    return vector8_is(DUEL_TIMER_HANDLER_SEGMENT, DUEL_TIMER_HANDLER);
}
void duel_tick()
{
    // The tick word wraps from 0xFFFF to 0.
    pc_write16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT,
               static_cast<uint16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT) + 1));
    // The countdown rests at 0: 2, 1, 0, 0. Without the test, a finished countdown would wrap to
    // 0xFFFF and start a new long run.
    uint16_t countdown = pc_read16(DUEL_DATA_SEGMENT, DUEL_TIMER_COUNTDOWN);
    if (countdown != 0) {
        pc_write16(DUEL_DATA_SEGMENT, DUEL_TIMER_COUNTDOWN, static_cast<uint16_t>(countdown - 1));
    }
}

bool battle_active()
{
    return vector8_is(BATTLE_TIMER_HANDLER_SEGMENT, BATTLE_TIMER_HANDLER);
}
// The battle keeps one tick word and no byte counters. mod_battle_wait reads this word, so its
// callers see time move only through this step.
void battle_tick()
{
    pc_write16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER,
               static_cast<uint16_t>(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER) + 1));
}

bool melee_active()
{
    return pc_read8(MELEE_DATA_SEGMENT, MELEE_TIMER_INSTALLED) != 0;
}
// The four byte counters move on every tick, but the tick word moves only while the counting flag
// is set. With the flag at 0, code that watches the tick word sees no progress.
void melee_tick()
{
    bump_four(MELEE_DATA_SEGMENT, MELEE_TIMER_COUNTERS);
    if (pc_read8(MELEE_DATA_SEGMENT, MELEE_TICK_COUNTING) != 0) {
        pc_write16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT,
                   static_cast<uint16_t>(pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT) + 1));
    }
}
} // namespace

// The values are positional: data segment, offset of the running total, offset of the skip
// countdown, a number, the activity test and the tick routine. A record that gives no seventh
// value leaves that field at its default.
const ModuleTimerRecord title_timer_record{
    TITLE_DATA_SEGMENT, TITLE_RETRACE_TICK_TOTAL, TITLE_TIMER_SKIP_COUNTDOWN, 1, title_active, title_tick};
// The strategic game's frame end also runs its per-frame stat cheats.
const ModuleTimerRecord realm_timer_record{
    REALM_DATA_SEGMENT, REALM_CALIBRATION_SUM, REALM_TIMER_SKIP_COUNTDOWN, 1, realm_active, realm_tick, 1};
// This record has 0 in the fourth place, where the other four have 1.
const ModuleTimerRecord duel_timer_record{DUEL_DATA_SEGMENT, DUEL_TIMER_TOTAL, DUEL_TIMER_SKIP_COUNTDOWN, 0,
                                          duel_active,       duel_tick};
const ModuleTimerRecord battle_timer_record{
    BATTLE_DATA_SEGMENT, BATTLE_TIMER_TOTAL, BATTLE_TIMER_SKIP_COUNTDOWN, 1, battle_active, battle_tick};
const ModuleTimerRecord melee_timer_record{
    MELEE_DATA_SEGMENT, MELEE_TIMER_TICK_TOTAL, MELEE_TIMER_SKIP_COUNTDOWN, 1, melee_active, melee_tick};

// The handler's far address comes first, then ten offsets of state in the module's data segment,
// then one byte value. The record does not carry the data segment itself. The order must be the
// same in all three keyboard records.
const ModuleKeyboardRecord melee_keyboard_record{MELEE_KEYBOARD_HANDLER_SEGMENT,
                                                 MELEE_KEYBOARD_HANDLER,
                                                 MELEE_KEY_STICK_X,
                                                 MELEE_KEY_STICK_Y,
                                                 MELEE_ENTER_HELD,
                                                 MELEE_BACKSPACE_HELD,
                                                 MELEE_KEY_HELD_DIRECTION,
                                                 MELEE_KEY_LAST_TIME,
                                                 MELEE_KEY_LAST_SCAN,
                                                 MELEE_KEY_LAST_DIRECTION,
                                                 MELEE_KEY_PREFIX_COUNTDOWN,
                                                 MELEE_KEY_DIRECTION_TABLE,
                                                 0x00};
// The last value is 0x80 here and 0x00 in the other two keyboard records, so it must not be copied
// from one to another.
const ModuleKeyboardRecord duel_keyboard_record{DUEL_KEYBOARD_HANDLER_SEGMENT,
                                                DUEL_KEYBOARD_HANDLER,
                                                DUEL_KEY_HORIZONTAL,
                                                DUEL_KEY_VERTICAL,
                                                DUEL_KEY_ENTER,
                                                DUEL_KEY_BACKSPACE,
                                                DUEL_KEY_HELD_DIRECTION,
                                                DUEL_KEY_LAST_TIME,
                                                DUEL_KEY_LAST_SCAN,
                                                DUEL_KEY_LAST_DIRECTION,
                                                DUEL_KEY_PREFIX_COUNTDOWN,
                                                DUEL_KEY_DIRECTION_TABLE,
                                                0x80};
// Axis 1 comes before axis 0: it fills the place that holds the horizontal position in the duel's
// record, and axis 0 fills the vertical one.
const ModuleKeyboardRecord realm_keyboard_record{REALM_CODE_SEGMENT,
                                                 REALM_KEYBOARD_HANDLER,
                                                 REALM_KEY_AXIS1,
                                                 REALM_KEY_AXIS0,
                                                 REALM_KEY_ENTER,
                                                 REALM_KEY_BACKSPACE,
                                                 REALM_KEY_HELD_DIRECTION,
                                                 REALM_KEY_LAST_TIME,
                                                 REALM_KEY_LAST_SCAN,
                                                 REALM_KEY_LAST_DIRECTION,
                                                 REALM_KEY_PREFIX_COUNTDOWN,
                                                 REALM_KEY_DIRECTION_TABLE,
                                                 0x00};
