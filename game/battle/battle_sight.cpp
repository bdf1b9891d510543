// What a unit sees: lines walked through the occupancy grid in steps of 4
// pixels, stopping at the first cell of another unit, friend or foe; the
// missile troops' fan of nine lines; and the five feelers from one edge
// of a unit's footprint.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

uint16_t ray(uint16_t x, uint16_t y, uint16_t angle, uint16_t result, uint16_t ret)
{
    return battle_call(battle_ray_distance, ret, {x, y, angle, result});
}

// A cell value that names a unit record.
bool names_unit(uint8_t number)
{
    return number >= 1 && number <= BATTLE_LAST_RECORD;
}

uint16_t look_offset(uint16_t unit)
{
    return table_word(BATTLE_LOOK_DIRECTIONS, battle_unit16(unit, UNIT_STEP_COUNTER) & 3);
}

} // namespace

// (x, y, angle, result byte): the pixels to the first other unit met, the
// cells of the looking unit's own number not counted; 999 off the grid or
// beyond 22 free steps. The byte holds the cell where the walk stopped.
void battle_ray_distance()
{
    battle_enter(battle_id(0x2D8E));
    BattleFrame f(8);
    uint16_t x = f.arg(0), y = f.arg(1), angle = f.arg(2), result = f.arg(3);
    uint8_t own = battle_ds8(result);
    uint16_t dx = cosine_of(64, angle, 0x2DA6), dy = sine_of(64, angle, 0x2DB8);
    uint16_t d = 0;
    for (;;) {
        x = add(x, dx);
        y = add(y, dy);
        auto cell = static_cast<uint8_t>(battle_call(battle_occupancy_at, 0x2DE0,
                                                     {static_cast<uint16_t>(static_cast<int16_t>(x) >> 4),
                                                      static_cast<uint16_t>(static_cast<int16_t>(y) >> 4)}));
        battle_set_ds8(result, cell);
        if (cell == BATTLE_OFF_GRID) {
            d = BATTLE_NOT_SEEN;
            break;
        }
        if (cell == own) {
            continue;
        }
        if (cell != 0) {
            break;
        }
        d = add(d, 4);
        if (d > BATTLE_SIGHT_REACH) {
            d = BATTLE_NOT_SEEN;
            break;
        }
    }
    cpu.ax = d;
    f.leave();
    battle_return();
}

// (unit, bearing word, number byte): the enemy best placed in the nine
// lines across the facing, the nearer and the straighter ahead the
// better; 999 and number 0 when none is seen. A halted unit turns its fan
// with its look direction.
void battle_find_enemy_in_fan()
{
    battle_enter(battle_id(0x2E1A));
    BattleFrame f(8);
    uint16_t unit = f.arg(0), bearing = f.arg(1), number = f.arg(2);
    uint16_t a = sub(battle_unit16(unit, UNIT_FACING), BATTLE_ANGLE_45);
    if (state_of(unit) == UNIT_HALTED) {
        a = add(a, look_offset(unit));
    }
    battle_set_ds8(number, 0);
    int16_t best_score = static_cast<int16_t>(BATTLE_NOT_SEEN);
    uint16_t best_distance = BATTLE_NOT_SEEN;
    uint16_t met = f.local_offset(2);
    for (int16_t i = 0; i <= 8; ++i) {
        battle_set_ds8(met, static_cast<uint8_t>(battle_unit16(unit, UNIT_NUMBER)));
        ray(battle_unit16(unit, UNIT_X), battle_unit16(unit, UNIT_Y), a, met, 0x2E80);
        uint8_t b = battle_ds8(met);
        if (names_unit(b) && side_of(battle_unit(b)) != side_of(unit)) {
            uint16_t other = battle_unit(b);
            uint16_t e = battle_call(battle_distance_within, 0x2EE0,
                                     {sub(battle_unit16(unit, UNIT_X), battle_unit16(other, UNIT_X)),
                                      sub(battle_unit16(unit, UNIT_Y), battle_unit16(other, UNIT_Y)), 0});
            auto pixels = static_cast<int16_t>(static_cast<int16_t>(e) >> 4);
            auto score = static_cast<int16_t>(pixels + 3 * (i > 4 ? i - 4 : 4 - i));
            if (score < best_score) {
                best_score = score;
                best_distance = static_cast<uint16_t>(pixels);
                battle_set_ds8(number, b);
                battle_set_ds16(bearing, a);
            }
        }
        a = add(a, 2048);
    }
    cpu.ax = best_distance;
    f.leave();
    battle_return();
}

// (unit): five lines from the edge the unit looks from (ahead, or in the
// formed states its look direction): two 45 degrees outward from the
// corners, three straight on from the corners and the middle.
void battle_cast_feelers()
{
    battle_enter(battle_id(0x2FCE));
    BattleFrame f(24);
    uint16_t unit = f.arg(0);
    uint16_t state = state_of(unit);
    uint16_t dir =
        state == UNIT_HOLDING || state == UNIT_HALTED ? battle_unit16(unit, UNIT_STEP_COUNTER) & 3 : 0;
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    uint16_t r = add(facing, table_word(BATTLE_LOOK_DIRECTIONS, dir));
    uint16_t n = battle_figure_count(unit);
    auto extent = [n](uint16_t table, int16_t inward) {
        return static_cast<uint16_t>(static_cast<int16_t>(table_word(table, n)) * 16 + inward);
    };
    uint16_t back = extent(BATTLE_BOX_U_MIN, 48), front = extent(BATTLE_BOX_U_MAX, -48);
    uint16_t left = extent(BATTLE_BOX_V_MIN, 48), right = extent(BATTLE_BOX_V_MAX, -48);
    const uint16_t corners[4][4] = {{front, left, front, right},
                                    {back, left, front, left},
                                    {front, right, back, right},
                                    {back, right, back, left}};
    const uint16_t* c = corners[dir];
    uint16_t ux = battle_unit16(unit, UNIT_X), uy = battle_unit16(unit, UNIT_Y);
    auto field_x = [&](uint16_t along, uint16_t across, uint16_t ret) {
        return add(
            ux, sub(cosine_of(along, facing, ret), sine_of(across, facing, static_cast<uint16_t>(ret + 8))));
    };
    auto field_y = [&](uint16_t along, uint16_t across, uint16_t ret) {
        return add(
            uy, add(sine_of(along, facing, ret), cosine_of(across, facing, static_cast<uint16_t>(ret + 8))));
    };
    uint16_t p1x = field_x(c[0], c[1], 0x30C0), p1y = field_y(c[0], c[1], 0x30E0);
    uint16_t p2x = field_x(c[2], c[3], 0x3100), p2y = field_y(c[2], c[3], 0x3120);
    auto mid = [](uint16_t a, uint16_t b) {
        return static_cast<uint16_t>(
            (static_cast<int32_t>(static_cast<int16_t>(a)) + static_cast<int16_t>(b)) / 2);
    };
    uint16_t mx = mid(p1x, p2x), my = mid(p1y, p2y);
    auto own = static_cast<uint8_t>(battle_unit16(unit, UNIT_NUMBER));
    for (uint16_t i = 0; i < BATTLE_FEELERS; ++i) {
        battle_set_ds8(static_cast<uint16_t>(BATTLE_FEELER_RESULTS + i), own);
    }
    const struct {
        uint16_t x, y, angle;
    } lines[BATTLE_FEELERS] = {{p1x, p1y, sub(r, BATTLE_ANGLE_45)},
                               {p1x, p1y, r},
                               {mx, my, r},
                               {p2x, p2y, r},
                               {p2x, p2y, add(r, BATTLE_ANGLE_45)}};
    uint16_t d = 0;
    for (uint16_t i = 0; i < BATTLE_FEELERS; ++i) {
        d = ray(lines[i].x, lines[i].y, lines[i].angle, static_cast<uint16_t>(BATTLE_FEELER_RESULTS + i),
                static_cast<uint16_t>(0x3180 + 0x18 * i));
        battle_set_ds16(static_cast<uint16_t>(BATTLE_FEELER_DISTANCES + 2 * i), d);
    }
    cpu.ax = d;
    f.leave();
    battle_return();
}
