// What the battle form's files share: the cells of a point, the kind
// words, a unit's box by its figures and its frame.
#pragma once

#include <cstdint>

#include "unwired/headless_battle.h"

namespace headless_battle {

constexpr uint16_t KIND_TABLE = 5378, KIND_SIZE = 12;
constexpr uint16_t KIND_SPEED = 0, KIND_TURN = 2, KIND_MORALE = 6, KIND_RANK = 10;
constexpr uint16_t BOX_U_MIN = 5498, BOX_U_MAX = 5516, BOX_V_MIN = 5534, BOX_V_MAX = 5552;
constexpr uint16_t CENTRING_U = 5462, CENTRING_V = 5480;
constexpr uint16_t IMAGE_BASES = 5792;
constexpr uint16_t PLAYER_LISTS = 5182, ENEMY_LISTS = 5280;
constexpr int16_t FIELD_X = 5120, FIELD_Y = 3200;
constexpr uint16_t ANGLE_NEAR = 546;

enum : int16_t {
    STATE_NONE = 0,
    STATE_STANDING = 1,
    STATE_HALTED = 2,
    STATE_SELECTED = 3,
    STATE_DEPLOYING = 4,
    STATE_MOVING = 5,
    STATE_APPROACH = 6,
    STATE_WHEEL = 7,
    STATE_ATTACKED = 8,
    STATE_ADVANCE = 10,
    STATE_ROUT = 11,
    STATE_CHARGE = 12,
    STATE_FIGHT = 13,
    STATE_SHOOT = 14,
};

inline int16_t kind_of(const BattleUnit& u)
{
    return static_cast<int16_t>(u.kind & 7);
}

inline bool is_enemy(const BattleUnit& u)
{
    return (u.kind & 8) != 0;
}

inline int16_t kind_word(int16_t kind, uint16_t word)
{
    return headless_battle_data_word(static_cast<uint16_t>(KIND_TABLE + KIND_SIZE * kind + word));
}

inline bool near_angle(uint16_t a)
{
    auto v = static_cast<int16_t>(a);
    return v > -static_cast<int16_t>(ANGLE_NEAR) && v < static_cast<int16_t>(ANGLE_NEAR);
}

inline bool on_field(const BattleUnit& u)
{
    return u.x >= 0 && u.y >= 0 && u.x <= FIELD_X && u.y <= FIELD_Y;
}

// A cell of a point in 1/16 pixel; false off the grid.
inline bool cell_of(int16_t x, int16_t y, int* column, int* row)
{
    int c = ((x >> 4) >> 2) + 2, r = ((y >> 4) >> 2) + 2;
    if (c < 0 || r < 0 || c >= HEADLESS_BATTLE_COLUMNS || r >= HEADLESS_BATTLE_ROWS) {
        return false;
    }
    *column = c;
    *row = r;
    return true;
}

// The terrain code at a point, 255 off the grid.
inline uint8_t terrain_at(const HeadlessBattleState* s, int16_t x, int16_t y)
{
    int c = 0, r = 0;
    return cell_of(x, y, &c, &r) ? s->terrain[r][c] : 255;
}

// Figures drawn for the men, at most 8.
inline int16_t figures(const BattleUnit& u)
{
    int16_t per = kind_word(kind_of(u), KIND_RANK);
    if (per <= 0) {
        return 1;
    }
    int n = (u.men + per - 1) / per;
    return static_cast<int16_t>(n < 1 ? 1 : n > 8 ? 8 : n);
}

struct Box {
    int16_t u_min, v_min, u_max, v_max;
};

// The unit's rectangle in its own frame (u along the facing), 1/16 pixel.
inline Box box_of(const BattleUnit& u)
{
    auto word = [&](uint16_t table) {
        return static_cast<int16_t>(headless_battle_data_word(static_cast<uint16_t>(table + 2 * figures(u))) *
                                    16);
    };
    return {word(BOX_U_MIN), word(BOX_V_MIN), word(BOX_U_MAX), word(BOX_V_MAX)};
}

// A point of the unit's frame on the field, and a field point in the frame.
inline void to_field(const BattleUnit& u, int16_t pu, int16_t pv, int16_t* x, int16_t* y)
{
    *x = static_cast<int16_t>(u.x + headless_battle_scaled_cosine(pu, u.facing) -
                              headless_battle_scaled_sine(pv, u.facing));
    *y = static_cast<int16_t>(u.y + headless_battle_scaled_sine(pu, u.facing) +
                              headless_battle_scaled_cosine(pv, u.facing));
}

inline void to_frame(const BattleUnit& u, int16_t x, int16_t y, int16_t* pu, int16_t* pv)
{
    auto dx = static_cast<int16_t>(x - u.x), dy = static_cast<int16_t>(y - u.y);
    auto r = static_cast<uint16_t>(0u - u.facing);
    *pu = static_cast<int16_t>(headless_battle_scaled_cosine(dx, r) - headless_battle_scaled_sine(dy, r));
    *pv = static_cast<int16_t>(headless_battle_scaled_sine(dx, r) + headless_battle_scaled_cosine(dy, r));
}

inline bool contains(const BattleUnit& u, int16_t x, int16_t y)
{
    int16_t pu = 0, pv = 0;
    to_frame(u, x, y, &pu, &pv);
    Box b = box_of(u);
    return pu >= b.u_min && pu <= b.u_max && pv >= b.v_min && pv <= b.v_max;
}

} // namespace headless_battle
