// The opening's paths: for the formations that march (3 to 5), every
// living unit of the player's side shows its way to its target and on to
// its second waypoint as a trail of dots, first at once with a pause after
// each unit, then again a dot a tick. A key ends the display and stays
// pending for the order input.
#include <utility>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"

namespace {

constexpr uint16_t NO_WAITING = 0xFFFF;

uint16_t ticks(uint16_t ret)
{
    return battle_call(battle_ticks, ret);
}

bool key_waiting(uint16_t ret)
{
    return battle_call(battle_key_waiting, ret) != 0;
}

// Waits until `ticks` ticks have passed; false when a key came first.
bool pause_for(uint16_t count, uint16_t ret)
{
    battle_call(battle_reset_ticks, ret);
    for (;;) {
        if (ticks(static_cast<uint16_t>(ret + 3)) >= count) {
            return true;
        }
        if (key_waiting(static_cast<uint16_t>(ret + 8))) {
            return false;
        }
    }
}

// Both trails of every player unit still in the fight; the second pass
// stops after a unit when a key came.
bool trails_of_units(bool stop_on_key, bool pause_each)
{
    int16_t count = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= count; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if (battle_unit16(unit, UNIT_STATE) == UNIT_OFF_FIELD ||
            (battle_unit16(unit, UNIT_KIND) & UNIT_ENEMY_SIDE) != 0) {
            continue;
        }
        battle_call(battle_plot_path, 0x10F8,
                    {static_cast<uint16_t>(unit + UNIT_X), static_cast<uint16_t>(unit + UNIT_TARGET_X)});
        battle_call(
            battle_plot_path, 0x1110,
            {static_cast<uint16_t>(unit + UNIT_TARGET_X), static_cast<uint16_t>(unit + UNIT_WAYPOINT_X)});
        if (pause_each && !pause_for(BATTLE_PATH_UNIT_TICKS, 0x1116)) {
            return false;
        }
        if (stop_on_key && battle_ds16(BATTLE_PATH_KEY) != 0) {
            return false;
        }
    }
    return true;
}

int16_t sign(int16_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

void battle_show_paths()
{
    battle_enter(battle_id(0x107E));
    BattleFrame f(4);
    battle_set_ds16(BATTLE_PATH_KEY, 0);
    if (battle_ds16s(BATTLE_CHOSEN_FORMATION) <= 2) {
        f.leave();
        battle_return();
        return;
    }
    battle_set_ds16(BATTLE_PATH_WINDOW,
                    battle_gate(GFX_LOOKUP_WORD, 0x10A0, {BATTLE_GFX_INFO_FLIPS_PAGES}) != 0
                        ? BATTLE_DRAWING_WINDOW
                        : BATTLE_SCREEN_WINDOW);
    battle_set_ds16(BATTLE_PATH_TICK, NO_WAITING);
    if (trails_of_units(false, true) && pause_for(BATTLE_PATH_PAUSE_TICKS, 0x1150)) {
        battle_call(battle_draw_frame, 0x1170);
        battle_set_ds16(BATTLE_PATH_TICK, 0);
        trails_of_units(true, false);
        pause_for(BATTLE_PATH_PAUSE_TICKS, 0x11A8);
    }
    f.leave();
    battle_return();
}

// (start, end): offsets of two points, x then y in 1/16 pixel. The trail
// holds the start and stops one step before the end.
void battle_plot_path()
{
    battle_enter(battle_id(0x1220));
    BattleFrame f(16);
    uint16_t a = f.arg(0);
    uint16_t b = f.arg(1);
    int16_t bx = battle_ds16s(b);
    int16_t by = battle_ds16s(static_cast<uint16_t>(b + 2));
    if (bx == 0 && by == 0) {
        f.leave();
        battle_return();
        return;
    }
    auto x = static_cast<int16_t>(battle_ds16s(a) >> 4);
    auto y = static_cast<int16_t>(battle_ds16s(static_cast<uint16_t>(a + 2)) >> 4);
    auto x1 = static_cast<int16_t>(bx >> 4);
    auto y1 = static_cast<int16_t>(by >> 4);
    auto dot = [&] {
        battle_call(battle_plot_path_dot, 0x12E0, {static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    };
    if (x == x1 && y == y1) {
        dot();
        f.leave();
        battle_return();
        return;
    }
    int32_t dx = x1 - x, dy = y1 - y;
    auto sx = sign(static_cast<int16_t>(dx)), sy = sign(static_cast<int16_t>(dy));
    int32_t major = dx < 0 ? -dx : dx;
    int32_t minor = dy < 0 ? -dy : dy;
    bool steep = minor > major;
    if (steep) {
        std::swap(major, minor);
    }
    int32_t error = -major;
    for (int32_t i = 0; i < major; ++i) {
        dot();
        if (battle_ds16(BATTLE_PATH_KEY) != 0) {
            break;
        }
        if (steep) {
            y = static_cast<int16_t>(y + sy);
        } else {
            x = static_cast<int16_t>(x + sx);
        }
        error += 2 * minor;
        while (error >= 0) {
            error -= 2 * major;
            if (steep) {
                x = static_cast<int16_t>(x + sx);
            } else {
                y = static_cast<int16_t>(y + sy);
            }
        }
    }
    f.leave();
    battle_return();
}

// (x, y): one dot off the units, the panel and the field's edges; paced
// when the pass waits; the key test after it.
void battle_plot_path_dot()
{
    battle_enter(battle_id(0x11CC));
    BattleFrame f;
    uint16_t x = f.arg(0);
    uint16_t y = f.arg(1);
    auto sy = static_cast<int16_t>(y);
    if (battle_call(battle_occupancy_at, 0x11D8, {x, y}) != 0 || sy < BATTLE_PATH_TOP ||
        sy > BATTLE_PATH_BOTTOM) {
        f.leave();
        battle_return();
        return;
    }
    battle_call_far(battle_plot_pixel, 0x11F6, {battle_ds16(BATTLE_PATH_WINDOW), x, y, BATTLE_PATH_COLOUR});
    uint16_t last = battle_ds16(BATTLE_PATH_TICK);
    if (last != NO_WAITING) {
        uint16_t now = ticks(0x1203);
        while (now == last) {
            now = ticks(0x1203);
        }
        battle_set_ds16(BATTLE_PATH_TICK, now);
    }
    battle_set_ds16(BATTLE_PATH_KEY, battle_call(battle_key_waiting, 0x121A));
    f.leave();
    battle_return();
}
