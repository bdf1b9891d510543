// The player's hand on the battle: one key a call moves the order cursor,
// selects a unit of the player's side, orders it to move or turn, starts
// the withdrawal, quits, recalibrates the joystick or switches the music;
// and in the opening the formation keys. An order only writes the unit's
// state and target words; the state handlers carry it out.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"
#include "machine/programs/hand_over.h"

using namespace battle_rules;

namespace {

constexpr uint16_t ALT_Q = 0x1000;
constexpr uint16_t ALT_J = 0x2400;
constexpr uint16_t ALT_V = 0x2F00;
constexpr uint16_t SCAN_UP = 72;
constexpr uint16_t SCAN_LEFT = 75;
constexpr uint16_t SCAN_RIGHT = 77;
constexpr uint16_t SCAN_DOWN = 80;

// Alt+Q, Alt+J and Alt+V, the same in the opening and the battle; true
// when the key was one of them.
bool whole_key(uint16_t key, uint16_t ret)
{
    if (key == ALT_Q) {
        battle_call(battle_shut_down, ret, {0});
    }
    if (key == ALT_J) {
        if (battle_hand_over16(hand_over::JOYSTICK_PRESENT) != 0) {
            battle_gate(BATTLE_CALL_CALIBRATE_JOYSTICK, static_cast<uint16_t>(ret + 0x10));
        }
        return true;
    }
    if (key == ALT_V) {
        battle_call(battle_toggle_music, static_cast<uint16_t>(ret + 0x20));
        return true;
    }
    return false;
}

void scale_cursor(bool up)
{
    for (uint16_t word : {BATTLE_CURSOR_X, BATTLE_CURSOR_Y}) {
        uint16_t v = battle_ds16(word);
        battle_set_ds16(word, up ? static_cast<uint16_t>(v << 4)
                                 : static_cast<uint16_t>(static_cast<int16_t>(v) >> 4));
    }
}

void cursor_to_unit(uint16_t unit)
{
    battle_set_ds16(BATTLE_CURSOR_X, battle_unit16(unit, UNIT_X));
    battle_set_ds16(BATTLE_CURSOR_Y, battle_unit16(unit, UNIT_Y));
}

// A move order's words: state 5 toward (x, y) with the target angle.
void order_move(uint16_t unit, uint16_t x, uint16_t y, uint16_t angle)
{
    battle_set_unit16(unit, UNIT_STATE, UNIT_MOVE);
    battle_set_unit16(unit, UNIT_STEP_COUNTER, 0);
    battle_set_unit16(unit, UNIT_TARGET_X, x);
    battle_set_unit16(unit, UNIT_TARGET_Y, y);
    battle_set_unit16(unit, UNIT_TARGET_ANGLE, angle);
    battle_set_ds16(BATTLE_SELECTED_UNIT, 0);
}

// The selected unit when it may take an order now, else 0.
uint16_t orderable(uint16_t ret)
{
    uint16_t unit = battle_ds16(BATTLE_SELECTED_UNIT);
    if (unit == 0 || battle_call(battle_order_refused, ret, {unit}) != 0) {
        return 0;
    }
    return unit;
}

uint16_t heading_to_cursor(uint16_t unit, uint16_t ret)
{
    return battle_call(battle_heading_to_point, ret, {unit, BATTLE_CURSOR_X});
}

// A digit's selection: a unit of the player's strictly inside the field,
// in any state but 0, becomes selected and formed with a lowered loss
// threshold. The unit '0' found nearest is taken as it is: that search
// counts the field's edges in.
void select_number(uint16_t number, bool nearest)
{
    if (number == 0 || static_cast<int16_t>(number) > battle_ds16s(BATTLE_UNIT_COUNT)) {
        return;
    }
    uint16_t unit = battle_unit(number);
    if (!nearest && (side_of(unit) != 0 || state_of(unit) == UNIT_OFF_FIELD ||
                     battle_unit16(unit, UNIT_X) >= BATTLE_FIELD_WIDTH ||
                     battle_unit16(unit, UNIT_Y) >= BATTLE_FIELD_HEIGHT)) {
        return;
    }
    battle_set_ds16(BATTLE_SELECTED_UNIT, unit);
    battle_set_unit16(unit, UNIT_STATE, UNIT_SELECTED);
    battle_set_unit16(unit, UNIT_LOSS_THRESHOLD,
                      sub(battle_unit16(unit, UNIT_MEN),
                          static_cast<uint16_t>(battle_unit16s(unit, UNIT_FULL_STRENGTH) / 8)));
    cursor_to_unit(unit);
}

void character_key(uint8_t c)
{
    switch (c) {
    case '-':
        if (uint16_t unit = orderable(0x39F2); unit != 0) {
            order_move(unit, battle_ds16(BATTLE_CURSOR_X), battle_ds16(BATTLE_CURSOR_Y),
                       battle_unit16(unit, UNIT_FACING));
        }
        break;
    case 13: {
        auto n = battle_ds16s(BATTLE_UNIT_COUNT);
        for (int16_t i = 1; i <= n; ++i) {
            uint16_t unit = battle_unit(static_cast<uint16_t>(i));
            if (side_of(unit) == 0 && state_of(unit) != UNIT_OFF_FIELD &&
                battle_call(battle_point_in_unit, 0x3A6A, {BATTLE_CURSOR_X, unit}) != 0) {
                battle_set_ds16(BATTLE_SELECTED_UNIT, unit);
                cursor_to_unit(unit);
                break;
            }
        }
        break;
    }
    case 27:
        battle_set_ds16(BATTLE_SELECTED_UNIT, 0);
        break;
    case '*':
        if (uint16_t unit = orderable(0x3ABA); unit != 0) {
            battle_call(battle_halt_unit, 0x3AC6, {unit});
            order_move(unit, battle_unit16(unit, UNIT_TARGET_X), battle_unit16(unit, UNIT_TARGET_Y),
                       heading_to_cursor(unit, 0x3AE6));
        }
        break;
    case '+':
    case '=':
        if (uint16_t unit = orderable(0x3B0E); unit != 0) {
            order_move(unit, battle_ds16(BATTLE_CURSOR_X), battle_ds16(BATTLE_CURSOR_Y),
                       heading_to_cursor(unit, 0x3B3E));
        }
        break;
    case '0':
        if (battle_ds16(BATTLE_SELECTED_UNIT) == 0) {
            select_number(battle_call(battle_nearest_player_unit, 0x3B70), true);
        }
        break;
    case 'R':
    case 'r':
        battle_set_ds16(BATTLE_WITHDREW, 1);
        battle_call(battle_withdraw_army, 0x3BE2);
        break;
    default:
        if (c >= '1' && c <= '9') {
            select_number(static_cast<uint16_t>(c - '0'), false);
        }
        break;
    }
}

} // namespace

void battle_order_input()
{
    battle_enter(battle_id(0x3920));
    BattleFrame f(6);
    uint16_t key = battle_call(battle_get_key, 0x3929);
    if (key != 0 && !whole_key(key, 0x3940)) {
        uint16_t scan = key >> 8;
        static constexpr int8_t STEPS[11][2] = {{-1, -1}, {0, -1}, {1, -1}, {0, 0}, {-1, 0}, {0, 0},
                                                {1, 0},   {0, 0},  {-1, 1}, {0, 1}, {1, 1}};
        if (scan >= 71 && scan <= 81 && scan != 74 && scan != 76 && scan != 78) {
            const int8_t* step = STEPS[scan - 71];
            battle_call(battle_move_cursor, 0x39C2,
                        {static_cast<uint16_t>(step[0]), static_cast<uint16_t>(step[1])});
        } else {
            scale_cursor(true);
            character_key(static_cast<uint8_t>(key));
            scale_cursor(false);
        }
    }
    f.leave();
    battle_return();
}

// (dx, dy): steps of 4 pixels, kept on the screen, shown at once.
void battle_move_cursor()
{
    battle_enter(battle_id(0x3C08));
    BattleFrame f;
    auto x = static_cast<int16_t>(battle_ds16s(BATTLE_CURSOR_X) + 4 * f.sarg(0));
    auto y = static_cast<int16_t>(battle_ds16s(BATTLE_CURSOR_Y) + 4 * f.sarg(1));
    x = x < BATTLE_CURSOR_LEFT ? BATTLE_CURSOR_LEFT : x > BATTLE_CURSOR_RIGHT ? BATTLE_CURSOR_RIGHT : x;
    y = y < BATTLE_CURSOR_TOP ? BATTLE_CURSOR_TOP : y > BATTLE_CURSOR_BOTTOM ? BATTLE_CURSOR_BOTTOM : y;
    battle_set_ds16(BATTLE_CURSOR_X, static_cast<uint16_t>(x));
    battle_set_ds16(BATTLE_CURSOR_Y, static_cast<uint16_t>(y));
    battle_call(battle_draw_frame, 0x3C58);
    f.leave();
    battle_return();
}

// The player's unit nearest the cursor (in 1/16 pixel); ties keep the
// lower number, 0 when there is none.
void battle_nearest_player_unit()
{
    battle_enter(battle_id(0x3C5C));
    BattleFrame f(6);
    uint16_t best = 0;
    int16_t best_distance = static_cast<int16_t>(BATTLE_NOT_SEEN);
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t i = 1; i <= n; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if (side_of(unit) != 0 || state_of(unit) == UNIT_OFF_FIELD ||
            battle_unit16(unit, UNIT_X) > BATTLE_FIELD_WIDTH ||
            battle_unit16(unit, UNIT_Y) > BATTLE_FIELD_HEIGHT) {
            continue;
        }
        uint16_t d = battle_call(battle_distance_within, 0x3CC2,
                                 {sub(battle_unit16(unit, UNIT_X), battle_ds16(BATTLE_CURSOR_X)),
                                  sub(battle_unit16(unit, UNIT_Y), battle_ds16(BATTLE_CURSOR_Y)), 1024});
        auto pixels = static_cast<int16_t>(static_cast<int16_t>(d) >> 4);
        if (pixels < best_distance) {
            best_distance = pixels;
            best = static_cast<uint16_t>(i);
        }
    }
    cpu.ax = best;
    f.leave();
    battle_return();
}

// (unit): in melee or meeting an attacker no order is taken; the line
// blinks.
void battle_order_refused()
{
    battle_enter(battle_id(0x3CEC));
    BattleFrame f;
    uint16_t state = state_of(f.arg(0));
    cpu.ax = 0;
    if (state == UNIT_MELEE || state == UNIT_MEET_ATTACKER) {
        battle_set_ds16(BATTLE_CURSOR_BLINK, BATTLE_REFUSED_BLINK);
        cpu.ax = 1;
    }
    f.leave();
    battle_return();
}

// (unit, point): the angle to the point, or the facing when the point is
// less than 2 pixels from the centre.
void battle_heading_to_point()
{
    battle_enter(battle_id(0x3D0E));
    BattleFrame f(2);
    uint16_t unit = f.arg(0), point = f.arg(1);
    uint16_t a = battle_call(battle_point_angle, 0x3D22, {static_cast<uint16_t>(unit + UNIT_X), point});
    uint16_t result = battle_unit16(unit, UNIT_FACING);
    if (a != 0xFFFF) {
        uint16_t d =
            battle_call(battle_distance_within, 0x3D50,
                        {sub(battle_unit16(unit, UNIT_X), battle_ds16(point)),
                         sub(battle_unit16(unit, UNIT_Y), battle_ds16(static_cast<uint16_t>(point + 2))), 0});
        if ((static_cast<int16_t>(d) >> 4) >= 2) {
            result = a;
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// The opening's keys: the formation within its group of three, its
// mirror form, and the start (1).
void battle_formation_keys()
{
    battle_enter(battle_id(0x3D68));
    BattleFrame f(2);
    uint16_t key = battle_call(battle_get_key, 0x3D71);
    uint16_t result = 0;
    if (key != 0 && !whole_key(key, 0x3D88)) {
        uint8_t c = static_cast<uint8_t>(key);
        if (c == 13 || c == '+') {
            result = 1;
        } else {
            uint16_t scan = key >> 8;
            auto formation = battle_ds16s(BATTLE_PLAYER_FORMATION);
            if (scan == SCAN_UP) {
                ++formation;
            }
            if (scan == SCAN_LEFT || scan == SCAN_RIGHT) {
                battle_set_ds8(BATTLE_PLAYER_MIRROR,
                               static_cast<uint8_t>(battle_ds8(BATTLE_PLAYER_MIRROR) ^ 1));
            }
            if (scan == SCAN_DOWN) {
                --formation;
            }
            if (formation == 2 && scan == SCAN_DOWN) {
                formation = 5;
            }
            if (formation == 3 && scan == SCAN_UP) {
                formation = 0;
            }
            if (formation < 0) {
                formation = 2;
            }
            if (formation > 5) {
                formation = 3;
            }
            battle_set_ds16(BATTLE_PLAYER_FORMATION, static_cast<uint16_t>(formation));
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}
