// When two units touch: the overlap of their boxes (a corner of one inside
// the other, or a diagonal through it), the collision search that keeps the
// answer in the unit's contact words, and the square-on front contact the
// melee keeps a fight going by.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

// a's box in the pair geometry.
int16_t u_min()
{
    return battle_ds16s(BATTLE_PAIR_A_BOX);
}
int16_t v_min()
{
    return battle_ds16s(BATTLE_PAIR_A_BOX + 2);
}
int16_t u_max()
{
    return battle_ds16s(BATTLE_PAIR_A_BOX + 4);
}
int16_t v_max()
{
    return battle_ds16s(BATTLE_PAIR_A_BOX + 6);
}

int16_t corner_u(int k)
{
    return battle_ds16s(BATTLE_PAIR_CORNERS[k][0]);
}
int16_t corner_v(int k)
{
    return battle_ds16s(BATTLE_PAIR_CORNERS[k][1]);
}

uint16_t outcode(uint16_t u, uint16_t v, uint16_t ret)
{
    return battle_call(battle_box_outcode, ret, {u, v});
}

void set_point(uint16_t point, uint16_t u, uint16_t v)
{
    battle_set_ds16(point, u);
    battle_set_ds16(static_cast<uint16_t>(point + 2), v);
}

// Whether two centres lie within the searches' reach.
bool within_reach(uint16_t a, uint16_t b)
{
    auto dx = static_cast<int16_t>(sub(battle_unit16(b, UNIT_X), battle_unit16(a, UNIT_X)));
    auto dy = static_cast<int16_t>(sub(battle_unit16(b, UNIT_Y), battle_unit16(a, UNIT_Y)));
    int32_t ax = dx < 0 ? -static_cast<int32_t>(dx) : dx, ay = dy < 0 ? -static_cast<int32_t>(dy) : dy;
    return ax <= BATTLE_CONTACT_REACH && ay <= BATTLE_CONTACT_REACH;
}

// One search of units 1..n of one side for an overlap with u.
bool search_side(uint16_t u, bool enemies, uint16_t point)
{
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    for (int16_t j = 1; j <= n; ++j) {
        uint16_t other = battle_unit(static_cast<uint16_t>(j));
        if (other == u || (side_of(other) != side_of(u)) != enemies || state_of(other) == UNIT_OFF_FIELD ||
            !within_reach(u, other)) {
            continue;
        }
        if (battle_call(battle_units_overlap, 0x1C9A, {u, other, point}) == 1) {
            battle_set_unit16(u, UNIT_CONTACT_U, battle_ds16(point));
            battle_set_unit16(u, UNIT_CONTACT_V, battle_ds16(static_cast<uint16_t>(point + 2)));
            battle_set_unit16(u, UNIT_CONTACT_UNIT, static_cast<uint16_t>(j));
            return true;
        }
    }
    return false;
}

} // namespace

// (u, v): the outcode against a's box.
void battle_box_outcode()
{
    battle_enter(battle_id(0x1894));
    BattleFrame f;
    int16_t u = f.sarg(0), v = f.sarg(1);
    uint16_t code = 0;
    code |= u < u_min() ? 1 : 0;
    code |= u > u_max() ? 2 : 0;
    code |= v < v_min() ? 4 : 0;
    code |= v > v_max() ? 8 : 0;
    cpu.ax = code;
    f.leave();
    battle_return();
}

// (pu, pv, qu, qv): one clipping step of the first end, no second one.
void battle_segment_meets_box()
{
    battle_enter(battle_id(0x18D6));
    BattleFrame f(4);
    uint16_t pu = f.arg(0), pv = f.arg(1), qu = f.arg(2), qv = f.arg(3);
    uint16_t cp = outcode(pu, pv, 0x18E8);
    uint16_t cq = outcode(qu, qv, 0x18F6);
    if ((cp & cq) != 0) {
        cpu.ax = 0;
    } else if (cp == 0 || cq == 0) {
        cpu.ax = 1;
    } else {
        // The end moves along the segment to the edge its first bit names.
        auto along = [&](uint16_t moved_diff, uint16_t edge_gap, uint16_t divisor, uint16_t ret) {
            uint32_t p = long_multiply(sign_extend(moved_diff), sign_extend(edge_gap), ret);
            return static_cast<uint16_t>(
                long_divide(p, sign_extend(divisor), static_cast<uint16_t>(ret + 10)));
        };
        if ((cp & 8) != 0) {
            pu = add(qu, along(sub(qu, pu), sub(static_cast<uint16_t>(v_max()), qv), sub(qv, pv), 0x1930));
            pv = static_cast<uint16_t>(v_max());
        } else if ((cp & 4) != 0) {
            pu = add(qu, along(sub(qu, pu), sub(static_cast<uint16_t>(v_min()), qv), sub(qv, pv), 0x1970));
            pv = static_cast<uint16_t>(v_min());
        } else if ((cp & 2) != 0) {
            pv = add(qv, along(sub(qv, pv), sub(static_cast<uint16_t>(u_max()), qu), sub(qu, pu), 0x19B0));
            pu = static_cast<uint16_t>(u_max());
        } else {
            pv = add(qv, along(sub(qv, pv), sub(static_cast<uint16_t>(u_min()), qu), sub(qu, pu), 0x19E8));
            pu = static_cast<uint16_t>(u_min());
        }
        cpu.ax = outcode(pu, pv, 0x1A00) == 0 ? 1 : 0;
    }
    f.leave();
    battle_return();
}

// (a, b, out): the pair geometry of a and b must stand already.
void battle_diagonals_meet_box()
{
    battle_enter(battle_id(0x1A08));
    BattleFrame f;
    set_point(f.arg(2), 0, 0);
    auto w = [](int k, int i) { return static_cast<uint16_t>(i == 0 ? corner_u(k) : corner_v(k)); };
    if (battle_call(battle_segment_meets_box, 0x1A2E, {w(0, 0), w(0, 1), w(2, 0), w(2, 1)}) == 0) {
        battle_call(battle_segment_meets_box, 0x1A4C, {w(1, 0), w(1, 1), w(3, 0), w(3, 1)});
    } else {
        cpu.ax = 1;
    }
    f.leave();
    battle_return();
}

// (a, b, out): the first corner of b inside a's box, edges included.
void battle_corner_in_box()
{
    battle_enter(battle_id(0x1A54));
    BattleFrame f;
    battle_call(battle_pair_geometry, 0x1A62, {f.arg(0), f.arg(1)});
    cpu.ax = 0;
    for (int k = 0; k < 4; ++k) {
        int16_t u = corner_u(k), v = corner_v(k);
        if (u_min() <= u && u <= u_max() && v_min() <= v && v <= v_max()) {
            set_point(f.arg(2), static_cast<uint16_t>(u), static_cast<uint16_t>(v));
            cpu.ax = static_cast<uint16_t>(k + 1);
            break;
        }
    }
    f.leave();
    battle_return();
}

// (a, b, out): out is a point of the contact in a's frame.
void battle_units_overlap()
{
    battle_enter(battle_id(0x1B46));
    BattleFrame f;
    uint16_t a = f.arg(0), b = f.arg(1), out = f.arg(2);
    uint16_t k = battle_call(battle_corner_in_box, 0x1B58, {b, a, out});
    if (k != 0) {
        // a is the second unit of that geometry: its box is b's words.
        const uint16_t corner[4][2] = {{BATTLE_PAIR_B_BOX + 4, BATTLE_PAIR_B_BOX + 6},
                                       {BATTLE_PAIR_B_BOX + 4, BATTLE_PAIR_B_BOX + 2},
                                       {BATTLE_PAIR_B_BOX, BATTLE_PAIR_B_BOX + 2},
                                       {BATTLE_PAIR_B_BOX, BATTLE_PAIR_B_BOX + 6}};
        set_point(out, battle_ds16(corner[k - 1][0]), battle_ds16(corner[k - 1][1]));
        cpu.ax = 1;
    } else if (battle_call(battle_corner_in_box, 0x1BB6, {a, b, out}) != 0) {
        cpu.ax = 1;
    } else {
        battle_call(battle_diagonals_meet_box, 0x1BD2, {a, b, out});
    }
    f.leave();
    battle_return();
}

// (unit): the cached contact first when it is an enemy in states 1 to 9,
// then the enemies, then the friends, the lowest number first.
void battle_find_collision()
{
    battle_enter(battle_id(0x1BDA));
    BattleFrame f(4);
    uint16_t u = f.arg(0);
    uint16_t point = f.local_offset(4);
    uint16_t cached = battle_unit16(u, UNIT_CONTACT_UNIT);
    if (cached != 0) {
        uint16_t c = battle_unit(cached);
        uint16_t state = state_of(c);
        if (state >= 1 && state <= 9 && side_of(c) != side_of(u) &&
            battle_call(battle_units_overlap, 0x1C2A, {u, c, point}) == 1) {
            battle_set_unit16(u, UNIT_CONTACT_U, battle_ds16(point));
            battle_set_unit16(u, UNIT_CONTACT_V, battle_ds16(static_cast<uint16_t>(point + 2)));
            cpu.ax = 1;
            f.leave();
            battle_return();
            return;
        }
    }
    if (search_side(u, true, point) || search_side(u, false, point)) {
        cpu.ax = 1;
    } else {
        battle_set_unit16(u, UNIT_CONTACT_UNIT, 0);
        cpu.ax = 0;
    }
    f.leave();
    battle_return();
}

// (a, b): b stands square against a's front, within 2 pixels of its edge.
void battle_front_contact()
{
    battle_enter(battle_id(0x1D66));
    BattleFrame f;
    uint16_t a = f.arg(0), b = f.arg(1);
    uint16_t touches = 0;
    auto skew = static_cast<uint16_t>(
        add(sub(battle_unit16(a, UNIT_FACING), battle_unit16(b, UNIT_FACING)), BATTLE_ANGLE_10) & 0x3FFF);
    if (skew <= BATTLE_ANGLE_20) {
        battle_call(battle_pair_geometry, 0x1D92, {a, b});
        bool all_below = true, all_above = true;
        for (int k = 0; k < 4; ++k) {
            all_below = all_below && corner_v(k) < v_min();
            all_above = all_above && corner_v(k) > v_max();
        }
        if (!all_below && !all_above) {
            auto low = static_cast<int16_t>(sub(static_cast<uint16_t>(u_max()), 32));
            auto high = static_cast<int16_t>(add(static_cast<uint16_t>(u_max()), 32));
            for (int k = 0; k < 4; ++k) {
                if (low <= corner_u(k) && corner_u(k) <= high) {
                    touches = 1;
                    break;
                }
            }
        }
    }
    cpu.ax = touches;
    f.leave();
    battle_return();
}

// (unit): the number of the first enemy square against its front, or 0.
void battle_find_front_enemy()
{
    battle_enter(battle_id(0x1E30));
    BattleFrame f(2);
    uint16_t u = f.arg(0);
    auto n = battle_ds16s(BATTLE_UNIT_COUNT);
    uint16_t found = 0;
    for (int16_t j = 1; j <= n; ++j) {
        uint16_t other = battle_unit(static_cast<uint16_t>(j));
        if (state_of(other) == UNIT_OFF_FIELD || side_of(other) == side_of(u) || !within_reach(u, other)) {
            continue;
        }
        if (battle_call(battle_front_contact, 0x1E9C, {u, other}) == 1) {
            found = static_cast<uint16_t>(j);
            break;
        }
    }
    cpu.ax = found;
    f.leave();
    battle_return();
}
