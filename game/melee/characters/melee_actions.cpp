// Actions in flight: a thrown action travels straight on a few cells every
// 4 ticks and strikes the first character it reaches; a wall ends it. An
// action that is over ends at the next frame whose redraw is due.
#include <cstdlib>

#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t ACTION_OVER = 2;
constexpr uint16_t ADVANCE_TIME = 4;

uint16_t waypoint_step(uint8_t i, uint16_t along)
{
    int16_t step = melee_cell_step(melee_char8(MELEE_WAYPOINT_FACING, i));
    return static_cast<uint16_t>(melee_char16(MELEE_WAYPOINT_CELL, i) + static_cast<int16_t>(along) * step);
}

// The calls leave their answers in AX: the result is set last.
bool struck_by(uint8_t i, uint8_t k, uint16_t along, uint16_t across)
{
    if (melee_call(melee_direction_between, 0x0D16, {i, k}) != melee_char8(MELEE_WAYPOINT_FACING, i)) {
        return false;
    }
    uint8_t n = melee_ds8(static_cast<uint16_t>(MELEE_ACTION_SPEED + melee_char8(MELEE_ACTION_PHASE, i)));
    if (along > n || across >= 2) {
        return false;
    }
    auto r = static_cast<int16_t>(melee_call(melee_random_below, 0x0D5E, {100}));
    auto chance = static_cast<int16_t>(80 + 20 * (melee_char8(MELEE_CHARACTER_LEVEL, i) - 2 * across));
    if (chance <= r) {
        return false;
    }
    if (melee_char8(MELEE_HIDER, k) != 0 && melee_char8(MELEE_IN_FIGHT, k) == 0) {
        return false;
    }
    melee_call(melee_exchange_blows, 0x0DB0, {k, i});
    melee_set_char16(MELEE_WAYPOINT_CELL, i, waypoint_step(i, along));
    melee_call(melee_destination_pixels, 0x0DE4, {i});
    return true;
}

// Each character beside the thrower is tested in turn until one is struck.
void scan(TraceId id, uint16_t ret, bool vertical)
{
    melee_char_routine(id, [ret, vertical](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint16_t cell = melee_char16(MELEE_WAYPOINT_CELL, i);
        int wc = cell % MELEE_MAP_COLUMNS, wr = cell / MELEE_MAP_COLUMNS;
        uint16_t struck = 0;
        for (uint8_t k = 0; k < MELEE_CHARACTER_COUNT && struck == 0; ++k) {
            if (k == i || melee_char8(MELEE_ACTIVE, k) == 0) {
                continue;
            }
            auto dc = static_cast<uint16_t>(std::abs(melee_char8(MELEE_COLUMN, k) - wc));
            auto dr = static_cast<uint16_t>(std::abs(melee_char8(MELEE_ROW, k) - wr));
            struck = melee_call(melee_action_hit_test, ret, {i, k, vertical ? dr : dc, vertical ? dc : dr});
        }
        cpu.ax = struck;
    });
}

} // namespace

// Straight ahead 80 % and one cell off the line 40 %, 20 % more per level
// of the thrower; a hider is struck only in a fight.
void melee_action_hit_test()
{
    melee_char_routine(melee_id(0x0D04), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), k = f.arg8(1);
        uint16_t along = f.arg(2), across = f.arg(3);
        cpu.ax = struck_by(i, k, along, across) ? 1 : 0;
    });
}

void melee_action_scan_vertical()
{
    scan(melee_id(0x0B92), 0x0C2E, true);
}

void melee_action_scan_horizontal()
{
    scan(melee_id(0x0C4C), 0x0CE8, false);
}

void melee_action_hits()
{
    melee_char_routine(melee_id(0x0B46), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t d = melee_char8(MELEE_WAYPOINT_FACING, i);
        if (d == 0 || d == 4) {
            cpu.ax = melee_call(melee_action_scan_vertical, 0x0B6A, {i});
        } else if (d == 2 || d == 6) {
            cpu.ax = melee_call(melee_action_scan_horizontal, 0x0B84, {i});
        } else {
            cpu.ax = 0;
        }
    });
}

void melee_action_advance()
{
    melee_char_routine(melee_id(0x0ABA), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint16_t h = melee_call(melee_action_hits, 0x0AC6, {i});
        uint16_t b = h == 0 ? melee_call(melee_advance_destination_hooked, 0x0AD6, {i}) : 0;
        if (h != 0 || b != 0) {
            melee_call(melee_set_action_phase_hooked, 0x0AEC, {i, ACTION_OVER});
            return;
        }
        uint8_t n = melee_ds8(static_cast<uint16_t>(MELEE_ACTION_SPEED + melee_char8(MELEE_ACTION_PHASE, i)));
        melee_set_char16(MELEE_WAYPOINT_CELL, i, waypoint_step(i, n));
        melee_call(melee_destination_pixels_hooked, 0x0B3E, {i});
    });
}

void melee_action_tick()
{
    melee_char_routine(melee_id(0x0A62), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_action_phase_hooked, 0x0A6E, {i}) == ACTION_OVER) {
            if (melee_call(melee_redraw_due, 0x0A7C) != 0) {
                melee_call(melee_set_action_phase_hooked, 0x0A88, {i, 0});
            }
            return;
        }
        if (melee_char16(MELEE_ACTION_TICK_TIMER, i) == 0) {
            melee_call(melee_action_advance, 0x0AA6, {i});
            melee_set_char16(MELEE_ACTION_TICK_TIMER, i, ADVANCE_TIME);
        }
    });
}
