// The battle form's pass: each unit's ground, contact, movement and
// fighting by its state, the losses, morale, rally and rout, and the end.
#include <cstdlib>

#include "unwired/headless_battle.h"
#include "unwired/headless_battle_rules.h"

using namespace headless_battle;

namespace {

// 11 cells of 64. Pairs further apart on either axis skip the costly overlap test, so no two units
// may be large enough to touch beyond this distance.
constexpr int16_t NEAR_AXIS = 704;
constexpr int RETRIES = 4;
constexpr int WHEEL_TRIES = 11;
constexpr int16_t PROBE_STEP = 64;
// Marks a ray that met nothing new. It must stay above PROBE_REACH so that it cannot be mistaken
// for a measured distance.
constexpr int16_t PROBE_FAR = 999;
constexpr int16_t PROBE_REACH = 90;

int16_t abs16(int v)
{
    return static_cast<int16_t>(v < 0 ? -v : v);
}

int16_t clamp(int v, int lo, int hi)
{
    return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
}

// Shot records carry attached -1 and do not count as living, even in flight, so they are left out
// of targeting, morale and the count of men.
bool living(const BattleUnit& u)
{
    return u.state != STATE_NONE && u.attached != -1;
}

bool near_axes(const BattleUnit& a, const BattleUnit& b)
{
    return abs16(a.x - b.x) < NEAR_AXIS && abs16(a.y - b.y) < NEAR_AXIS;
}

int16_t point_distance(const BattleUnit& a, int16_t x, int16_t y)
{
    return headless_battle_distance(static_cast<int16_t>(x - a.x), static_cast<int16_t>(y - a.y), 512);
}

// The angle towards a point; -1 for the unit's own position.
int32_t angle_to(const BattleUnit& u, int16_t x, int16_t y)
{
    auto dx = static_cast<int16_t>(x - u.x), dy = static_cast<int16_t>(y - u.y);
    if (dx == 0 && dy == 0) {
        return -1;
    }
    return headless_battle_vector_angle(dx, dy);
}

// Whether the two rectangles overlap, widened by `margin`: an edge of one
// crossing the other's box.
bool overlap(const BattleUnit& a, const BattleUnit& b, int16_t margin)
{
    // Both roles are needed: when p lies wholly inside q, none of q's edges meets p's box, and
    // only the swapped pass finds the overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const BattleUnit& p = pass == 0 ? a : b;
        const BattleUnit& q = pass == 0 ? b : a;
        Box bp = box_of(p), bq = box_of(q);
        // The corners go round the rectangle in order, so that neighbours in the array form its
        // edges and the last joins the first.
        int16_t cu[4] = {bq.u_max, bq.u_max, bq.u_min, bq.u_min};
        int16_t cv[4] = {bq.v_max, bq.v_min, bq.v_min, bq.v_max};
        int16_t fu[4] = {}, fv[4] = {};
        for (int k = 0; k < 4; ++k) {
            int16_t x = 0, y = 0;
            to_field(q, cu[k], cv[k], &x, &y);
            to_frame(p, x, y, &fu[k], &fv[k]);
        }
        for (int k = 0; k < 4; ++k) {
            int j = (k + 1) & 3;
            if (headless_battle_segment_hits_box(
                    fu[k], fv[k], fu[j], fv[j], static_cast<int16_t>(bp.u_min - margin),
                    static_cast<int16_t>(bp.v_min - margin), static_cast<int16_t>(bp.u_max + margin),
                    static_cast<int16_t>(bp.v_max + margin))) {
                return true;
            }
        }
    }
    return false;
}

// Clearing the state is what takes the unit out of the battle, as living and the pass loops test
// it. Its number stays in use, and other units may still name it as their target.
void remove_unit(BattleUnit& u)
{
    u.state = STATE_NONE;
    u.men = 0;
    u.x = u.y = 0;
}

void step_along(BattleUnit& u, int16_t length)
{
    u.x = static_cast<int16_t>(u.x + headless_battle_scaled_cosine(length, u.facing));
    u.y = static_cast<int16_t>(u.y + headless_battle_scaled_sine(length, u.facing));
}

// Stepped by 16 along the facing until clear of other units; a man lost
// per blocked step. False when the unit lost its last man.
bool step_out(HeadlessBattleState* s, BattleUnit& u)
{
    // The loop must end, because each blocked step costs a man. A unit of 5 that comes clear after
    // three steps keeps 2.
    while (headless_battle_collides(s, &u) != 0) {
        step_along(u, 16);
        if (--u.men <= 0) {
            remove_unit(u);
            return false;
        }
    }
    return true;
}

// Returns null for target 0 or a number out of range, but not for a unit that has been removed;
// callers check the state themselves.
BattleUnit* opponent_of(HeadlessBattleState* s, const BattleUnit& u)
{
    int t = u.target_unit;
    return t > 0 && t < HEADLESS_BATTLE_UNITS ? &s->units[t] : nullptr;
}

void apply_keys(HeadlessBattleState* s, const HeadlessBattleKeys* keys, int16_t phase)
{
    if (keys != nullptr) {
        headless_battle_order_keys(s, keys, phase);
    }
}

// States 1 to 3.
void stand(HeadlessBattleState* s, BattleUnit& u)
{
    // Touching a friend: a pixel forward along with it, which ends the step
    // when it is made.
    int touched = headless_battle_collides(s, &u);
    if (touched != 0 && is_enemy(s->units[touched]) == is_enemy(u) &&
        headless_battle_try_move(s, &u, headless_battle_scaled_cosine(16, u.facing),
                                 headless_battle_scaled_sine(16, u.facing), 0) != 0) {
        return;
    }
    // The contact check may have put the unit into a fight, a wheel or a charge; the rest applies
    // only if it is still in one of the three standing states.
    headless_battle_check_contact(s, &u);
    if (u.state < STATE_STANDING || u.state > STATE_SELECTED) {
        return;
    }
    int16_t kind = kind_of(u);
    // Kinds 3 and 4 look for something to shoot at and do not go on to the charge logic below.
    if (kind == 3 || kind == 4) {
        headless_battle_seek_gap(s, &u);
        return;
    }
    headless_battle_probe_ahead(s, &u);
    // Fresh pass_morale is worked out after the units have acted, so this is the value left by the
    // pass before.
    if (u.pass_morale <= 2) {
        return;
    }
    int best = 0;
    int16_t best_distance = 0;
    for (int k = 0; k < 5; ++k) {
        int n = s->probe_code[k];
        // Codes from HEADLESS_BATTLE_UNITS up are terrain. The distance must be tested as well,
        // since a ray that met nothing new leaves its old code in place.
        if (n == 0 || n >= HEADLESS_BATTLE_UNITS || s->probe_distance[k] == PROBE_FAR) {
            continue;
        }
        const BattleUnit& e = s->units[n];
        // An enemy with more than one and a half times the unit's men is left alone: 20 men take
        // on 30 but not 31.
        if (!living(e) || is_enemy(e) == is_enemy(u) || 2 * e.men > 3 * u.men) {
            continue;
        }
        // The two rays from the ends of the front count 4 further than the others, so at equal
        // distance an enemy ahead of the inner part is preferred.
        auto d = static_cast<int16_t>(s->probe_distance[k] + (k == 0 || k == 3 ? 8 : 4));
        if (best == 0 || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    if (best == 0) {
        return;
    }
    const BattleUnit& e = s->units[best];
    // A standing unit walks to where the enemy is now, while a halted one charges and follows it,
    // from a greater distance. A selected unit starts neither.
    if (u.state == STATE_STANDING && best_distance < 32) {
        u.state = STATE_APPROACH;
        u.target_unit = static_cast<int16_t>(best);
        u.target_x = e.x;
        u.target_y = e.y;
        int32_t a = angle_to(u, e.x, e.y);
        u.target_angle = a < 0 ? u.facing : static_cast<uint16_t>(a);
    } else if (u.state == STATE_HALTED && best_distance < 47) {
        u.state = STATE_CHARGE;
        u.target_unit = static_cast<int16_t>(best);
    }
}

// Turns the unit to face its attacker and then closes up. It holds only while the attacker is
// still fighting this very unit; otherwise the unit halts.
void attacked(HeadlessBattleState* s, BattleUnit& u)
{
    BattleUnit* a = opponent_of(s, u);
    if (a == nullptr || a->state != STATE_FIGHT || a->target_unit != u.number) {
        u.state = STATE_HALTED;
        return;
    }
    auto goal = static_cast<uint16_t>(a->facing + 0x8000);
    // The signed 16-bit difference gives the shorter way round. From facing 0x1000 to goal 0xF000
    // it is -8192, so the unit turns by -1024 in this pass.
    auto left = static_cast<int16_t>(goal - u.facing);
    if (!near_angle(static_cast<uint16_t>(left))) {
        auto turn = clamp(left, -1024, 1024);
        headless_battle_try_move(s, &u, 0, 0, turn);
        return;
    }
    // Up to 21 single pixels forward, stopping as soon as the two are in line and touching or
    // something blocks the way.
    for (int k = 0; k < 21 && !headless_battle_facing_contact(s, &u, a); ++k) {
        int16_t dx = headless_battle_scaled_cosine(16, u.facing),
                dy = headless_battle_scaled_sine(16, u.facing);
        if (headless_battle_try_move(s, &u, dx, dy, 0) == 0) {
            break;
        }
    }
}

void fight(HeadlessBattleState* s, BattleUnit& u)
{
    BattleUnit* o = opponent_of(s, u);
    if (o == nullptr || o->state == STATE_NONE) {
        // The opponent is gone, so the unit takes another enemy and goes back to moving.
        headless_battle_target_nearest_enemy(s, &u);
        return;
    }
    if (!headless_battle_facing_contact(s, &u, o)) {
        u.state = STATE_HALTED;
        return;
    }
    // Only added up here. The men are reduced by take_losses once every unit has acted, so units
    // later in the loop still meet the opponent's full number.
    o->losses = static_cast<int16_t>(o->losses + headless_battle_combat_losses(s, &u, o, 0));
}

// The shot rides the shooter's attached unit to the target's position; one
// shot in the air at a time. A shooter without such a unit holds its fire.
void shoot(HeadlessBattleState* s, BattleUnit& u)
{
    BattleUnit* o = opponent_of(s, u);
    if (o == nullptr || o->state == STATE_NONE) {
        u.state = STATE_HALTED;
        return;
    }
    // The shift turns 1/16 pixels into pixels. The limit of 64 matches the longest reach in
    // headless_battle_seek_gap.
    int16_t d = static_cast<int16_t>(point_distance(u, o->x, o->y) >> 4);
    if (d > 64) {
        u.state = STATE_HALTED;
        return;
    }
    BattleUnit* m =
        u.attached > 0 && u.attached < HEADLESS_BATTLE_UNITS && s->units[u.attached].attached == -1
            ? &s->units[u.attached]
            : nullptr;
    // The shot record's state doubles as the flag for a shot in the air; take_losses sets it back
    // to STATE_NONE once the shot has landed.
    if (m == nullptr || m->state != STATE_NONE) {
        return;
    }
    int32_t a = angle_to(u, o->x, o->y);
    m->state = STATE_APPROACH;
    m->speed = kind_word(kind_of(*m), KIND_SPEED);
    m->step_counter = 0;
    m->target_unit = o->number;
    m->x = u.x;
    m->y = u.y;
    m->target_x = o->x;
    m->target_y = o->y;
    m->facing = m->target_angle = a < 0 ? u.facing : static_cast<uint16_t>(a);
    // The effect is fixed when the shot is fired and travels in the shot's own losses. The aim
    // point is fixed too, so a target that moves does not bend the flight.
    m->losses = headless_battle_combat_losses(s, &u, o, d);
}

// An attached unit in flight: straight at its target point through every
// unit; within 16 of it (or with no speed) it lands, state 2.
void fly(BattleUnit& m)
{
    int32_t a = angle_to(m, m.target_x, m.target_y);
    if (a >= 0 && m.speed > 0) {
        auto angle = static_cast<uint16_t>(a);
        int16_t dx = headless_battle_scaled_cosine(m.speed, angle),
                dy = headless_battle_scaled_sine(m.speed, angle);
        int16_t rx = static_cast<int16_t>(m.target_x - m.x), ry = static_cast<int16_t>(m.target_y - m.y);
        // Each axis is held to the distance left, so the shot cannot overshoot its target and
        // swing back and forth.
        m.x = static_cast<int16_t>(m.x + (abs16(dx) > abs16(rx) ? rx : dx));
        m.y = static_cast<int16_t>(m.y + (abs16(dy) > abs16(ry) ? ry : dy));
    }
    if (a < 0 || m.speed <= 0 || point_distance(m, m.target_x, m.target_y) < 16) {
        // Seen by take_losses later in the same pass, which delivers the load.
        m.state = STATE_HALTED;
    }
}

void run_state(HeadlessBattleState* s, BattleUnit& u)
{
    switch (u.state) {
    case STATE_STANDING:
    case STATE_HALTED:
    case STATE_SELECTED:
        // try_move sets this flag when a friend passes through the unit; while it is set, the unit
        // does nothing of its own.
        if (u.pushed == 0) {
            stand(s, u);
        }
        return;
    case STATE_DEPLOYING:
    case STATE_MOVING:
        headless_battle_march(s, &u);
        return;
    case STATE_APPROACH:
        headless_battle_step_toward_target(s, &u);
        // Within one pixel counts as arrived.
        if (point_distance(u, u.target_x, u.target_y) < 16) {
            u.state = STATE_HALTED;
        }
        return;
    case STATE_WHEEL:
        headless_battle_wheel(s, &u);
        return;
    case STATE_ATTACKED:
        attacked(s, u);
        return;
    // Advancing and routing go straight ahead by 4 and 8 pixels a pass, whatever the unit's speed.
    case STATE_ADVANCE:
        headless_battle_try_move(s, &u, headless_battle_scaled_cosine(64, u.facing),
                                 headless_battle_scaled_sine(64, u.facing), 0);
        return;
    case STATE_ROUT:
        headless_battle_try_move(s, &u, headless_battle_scaled_cosine(128, u.facing),
                                 headless_battle_scaled_sine(128, u.facing), 0);
        // Fled off the field: out of the battle.
        if (!on_field(u)) {
            remove_unit(u);
        }
        return;
    case STATE_CHARGE:
        headless_battle_follow(s, &u);
        return;
    case STATE_FIGHT:
        fight(s, u);
        return;
    case STATE_SHOOT:
        shoot(s, u);
        return;
    default:
        return;
    }
}

// The ranks close when the figure rows change; the unit is turned a
// little each way until no enemy overlaps, or removed.
void close_ranks(HeadlessBattleState* s, BattleUnit& u, int16_t before, int16_t after)
{
    auto word = [](uint16_t table, int16_t n) {
        return static_cast<int16_t>(headless_battle_data_word(static_cast<uint16_t>(table + 2 * n)) * 16);
    };
    // The tables give the centre's offset for each figure count. The difference, turned into the
    // field's directions, is how far the centre must shift so that the remaining figures keep
    // their place.
    auto du = static_cast<int16_t>(word(CENTRING_U, before) - word(CENTRING_U, after));
    auto dv = static_cast<int16_t>(word(CENTRING_V, before) - word(CENTRING_V, after));
    int16_t x = 0, y = 0;
    to_field(u, du, dv, &x, &y);
    // The target moves by the same shift, so the way still to go is unchanged. This has to come
    // before x and y are altered, since it uses the old position: with x at 1000 and the point at
    // 1040, both lose 40.
    u.target_x = static_cast<int16_t>(u.target_x - (x - u.x));
    u.target_y = static_cast<int16_t>(u.target_y - (y - u.y));
    u.x = static_cast<int16_t>(2 * u.x - x);
    u.y = static_cast<int16_t>(2 * u.y - y);
    auto enemy_overlaps = [&] {
        int n = headless_battle_collides(s, &u);
        return n != 0 && is_enemy(s->units[n]) != is_enemy(u);
    };
    uint16_t facing = u.facing;
    int16_t turn = 1;
    // Turns of 1, 4, 16, 64, 256 and 1024 are tried to both sides, each from the original facing.
    for (int k = 0; k < 6 && enemy_overlaps(); ++k) {
        u.facing = static_cast<uint16_t>(facing + turn);
        if (!enemy_overlaps()) {
            return;
        }
        u.facing = static_cast<uint16_t>(facing - turn);
        if (!enemy_overlaps()) {
            return;
        }
        u.facing = facing;
        turn = static_cast<int16_t>(turn * 4);
    }
    if (enemy_overlaps()) {
        remove_unit(u);
    }
}

void take_losses(HeadlessBattleState* s, BattleUnit& u)
{
    if (u.attached == -1) {
        // A landed shot: its load goes to its target, taken at once.
        if (u.state == STATE_HALTED) {
            // The record is freed whether or not the target still exists. The test for -1 keeps a
            // load from going to another shot, so the recursion goes one level deep.
            BattleUnit* target = opponent_of(s, u);
            u.state = STATE_NONE;
            if (target != nullptr && target->attached != -1) {
                target->losses = static_cast<int16_t>(target->losses + u.losses);
                // The target may have a lower number and have had its turn in the losses loop
                // already; taken here, the load still counts in this pass.
                take_losses(s, *target);
            }
            u.losses = 0;
        }
        // In flight it keeps its load.
        return;
    }
    // Losses aimed at a unit that has since been removed are dropped, so they cannot linger in its
    // record.
    if (u.losses == 0 || u.state == STATE_NONE) {
        u.losses = 0;
        return;
    }
    int16_t before = figures(u);
    int men = u.men - u.losses;
    u.losses = 0;
    if (men <= 0) {
        remove_unit(u);
        return;
    }
    int start = u.starting_men > 0 ? u.starting_men : 1;
    // Morale falls by 10 for each tenth of the starting strength crossed. From 40 men down to 33
    // of 40, the tenths go from 10 to 8 and morale loses 20.
    int tenths = u.men * 10 / start - men * 10 / start;
    u.morale = static_cast<int16_t>(u.morale - 10 * tenths);
    u.men = static_cast<int16_t>(men);
    int16_t after = figures(u);
    // The shape is corrected only once 4 figures or fewer remain and the count has changed.
    if (after != before && after <= 4) {
        close_ranks(s, u, before, after);
    }
}

// Adjusts pass_morale only, which is copied afresh from morale each pass, so nothing here lasts
// beyond the pass. Effects add up: three enemies on one unit lower it three times.
void morale_effects(HeadlessBattleState* s)
{
    for (int n = 1; n <= s->unit_count; ++n) {
        BattleUnit& u = s->units[n];
        if (u.state == STATE_ADVANCE) {
            u.pass_morale = static_cast<int16_t>(u.pass_morale - 30);
        }
        BattleUnit* o = opponent_of(s, u);
        // Only units in states numbered from STATE_CHARGE up, with a living opponent, have an
        // effect on each other.
        if (!living(u) || u.state < STATE_CHARGE || o == nullptr || !living(*o)) {
            continue;
        }
        if (o->state == STATE_ROUT) {
            u.pass_morale = static_cast<int16_t>(u.pass_morale + 30);
        }
        if (u.men >= 2 * o->men) {
            u.pass_morale = static_cast<int16_t>(u.pass_morale + 20);
        }
        if (kind_of(u) == 2 && kind_of(*o) == 1) {
            o->pass_morale = static_cast<int16_t>(o->pass_morale - 15);
        }
        if (kind_of(u) == 2 && kind_of(*o) == 3) {
            o->pass_morale = static_cast<int16_t>(o->pass_morale - 30);
        }
        auto d = static_cast<uint16_t>(u.facing - o->facing);
        // Nearly the same facing means the opponent is being struck from behind and loses 40; a
        // quarter turn either way means its flank and costs 20. Head on, the difference is near
        // 0x8000 and nothing is taken.
        if (near_angle(d)) {
            o->pass_morale = static_cast<int16_t>(o->pass_morale - 40);
        } else if (near_angle(static_cast<uint16_t>(d - 0x4000)) ||
                   near_angle(static_cast<uint16_t>(d + 0x4000))) {
            o->pass_morale = static_cast<int16_t>(o->pass_morale - 20);
        }
    }
}

void rally_and_rout(HeadlessBattleState* s)
{
    for (int n = 1; n <= s->unit_count; ++n) {
        BattleUnit& u = s->units[n];
        if (!living(u)) {
            continue;
        }
        BattleUnit* o = opponent_of(s, u);
        if (u.state == STATE_ROUT) {
            // A routing unit recovers only more than 815 from its opponent, about 51 pixels, with
            // pass_morale above 0, on the field and clear of others. Its target becomes its own
            // position, so no old destination remains.
            bool far = o == nullptr || point_distance(u, o->x, o->y) > 815;
            if (u.pass_morale > 0 && far && on_field(u) && headless_battle_collides(s, &u) == 0) {
                u.state = STATE_HALTED;
                u.target_x = u.x;
                u.target_y = u.y;
            }
            continue;
        }
        // Only a unit under pressure breaks: its pass_morale must be below 0 and its opponent in a
        // state from STATE_CHARGE up. Advancing and shooting units are exempt here.
        if (u.state == STATE_ADVANCE || u.state == STATE_SHOOT || u.pass_morale >= 0 || o == nullptr ||
            o->state < STATE_CHARGE) {
            continue;
        }
        u.state = STATE_ROUT;
        // Taking the opponent's facing makes the unit run the way it is being pushed. step_out
        // then moves it clear at a man per pixel, which may remove it.
        u.facing = u.target_angle = o->facing;
        step_out(s, u);
    }
}

int16_t side_men(const HeadlessBattleState* s, bool enemy)
{
    int men = 0;
    for (int n = 1; n <= s->unit_count; ++n) {
        const BattleUnit& u = s->units[n];
        if (living(u) && is_enemy(u) == enemy) {
            men += u.men;
        }
    }
    return static_cast<int16_t>(men);
}

} // namespace

// Points on the border count as inside. The arguments must be in the box's own frame, where its
// sides are parallel to the axes.
bool headless_battle_segment_hits_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t u_min,
                                      int16_t v_min, int16_t u_max, int16_t v_max)
{
    auto code = [&](int32_t x, int32_t y) {
        return (x < u_min ? 1 : 0) | (x > u_max ? 2 : 0) | (y < v_min ? 4 : 0) | (y > v_max ? 8 : 0);
    };
    // Widened to 32 bits so that the sum of two coordinates below cannot overflow.
    int32_t ax = x0, ay = y0, bx = x1, by = y1;
    // Halving the segment until it lies inside or wholly to one side; a
    // point's outcode of 0 is inside.
    for (int k = 0; k < 32; ++k) {
        int ca = code(ax, ay), cb = code(bx, by);
        if (ca == 0 || cb == 0) {
            return true;
        }
        // Both ends lie beyond the same side, so the whole segment does.
        if ((ca & cb) != 0) {
            return false;
        }
        int32_t mx = (ax + bx) / 2, my = (ay + by) / 2;
        // The halves can shrink no further. When rounding puts the midpoint on the other end
        // instead, the limit of 32 rounds ends the loop.
        if (mx == ax && my == ay) {
            return false;
        }
        int cm = code(mx, my);
        if (cm == 0) {
            return true;
        }
        // The midpoint's outside bits come from one of the ends. If it shares a side with a, the
        // first half misses the box; otherwise it shares one with b, and the second half does.
        // From (-30,5) to (20,5) against a box of 0 to 10, a moves to (-5,5), and the next
        // midpoint (7,5) is inside.
        if ((cm & ca) != 0) {
            ax = mx;
            ay = my;
        } else {
            bx = mx;
            by = my;
        }
    }
    return false;
}

void headless_battle_unit_corners(HeadlessBattleState* s, const BattleUnit* a, const BattleUnit* b)
{
    // Leaves a's box in corners 0 to 3 and b's in 4 to 7, each as u_min, v_min, u_max, v_max.
    // headless_battle_contact_point reads them by index, so the order must stay.
    Box ba = box_of(*a), bb = box_of(*b);
    const int16_t words[8] = {ba.u_min, ba.v_min, ba.u_max, ba.v_max, bb.u_min, bb.v_min, bb.u_max, bb.v_max};
    for (int k = 0; k < 8; ++k) {
        s->corners[k] = words[k];
    }
    // b's centre and facing in a's frame.
    to_frame(*a, b->x, b->y, &s->geometry[0], &s->geometry[1]);
    s->geometry[2] = static_cast<int16_t>(b->facing - a->facing);
}

bool headless_battle_facing_contact(HeadlessBattleState* s, const BattleUnit* a, const BattleUnit* b)
{
    // In line means within 1820, about 10 degrees, of any multiple of a quarter turn. A difference
    // of 17384 gives 2820 and passes; 8192 gives 10012 and fails.
    auto d = static_cast<uint16_t>(a->facing - b->facing);
    if (static_cast<uint16_t>((d + 1820) & 0x3FFF) > 3640) {
        return false;
    }
    headless_battle_unit_corners(s, a, b);
    // The margin of one pixel lets units count as in contact without overlapping, which try_move
    // would not allow.
    return overlap(*a, *b, 16);
}

// Stores the corner in a's own frame, so it stays the same point of the unit while
// headless_battle_wheel turns it.
void headless_battle_contact_point(HeadlessBattleState* s, BattleUnit* a, const BattleUnit* b)
{
    headless_battle_unit_corners(s, a, b);
    // The front corner on b's side, in a's frame.
    a->contact_x = s->corners[2];
    a->contact_y = s->geometry[1] <= 0 ? s->corners[1] : s->corners[3];
}

// Returns the number of a living unit, friend or enemy, whose rectangle overlaps u's, or 0. The
// caller may have moved u already; u is told apart by its number, so a unit does not hit itself.
int headless_battle_collides(HeadlessBattleState* s, const BattleUnit* u)
{
    auto hits = [&](int n) {
        if (n <= 0 || n >= HEADLESS_BATTLE_UNITS || n == u->number) {
            return false;
        }
        const BattleUnit& o = s->units[n];
        int16_t k = kind_of(o);
        return living(o) && k != 5 && k != 6 && near_axes(*u, o) && overlap(*u, o, 0);
    };
    // The last unit touched is tried first, so a lasting contact is found at once and reported the
    // same way even if a lower number overlaps too.
    if (hits(u->contact_unit)) {
        return u->contact_unit;
    }
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        if (hits(n)) {
            return n;
        }
    }
    return 0;
}

void headless_battle_unit_ground(HeadlessBattleState* s, BattleUnit* u)
{
    if (u->state == STATE_ATTACKED || u->state == STATE_FIGHT) {
        u->animation = static_cast<int16_t>((u->animation + 1) & 7);
    }
    int16_t kind = kind_of(*u);
    // Works on a copy, so that the half step ahead affects only which cells are marked and not the
    // unit's real position.
    BattleUnit probe = *u;
    if (u->pushed != 0) {
        // Counted half a step ahead.
        step_along(probe, static_cast<int16_t>(u->speed / 2));
        u->pushed = 0;
    }
    // The cells whose centres the rectangle holds.
    Box b = box_of(probe);
    int16_t xs[4] = {}, ys[4] = {};
    int16_t cu[4] = {b.u_max, b.u_max, b.u_min, b.u_min}, cv[4] = {b.v_max, b.v_min, b.v_min, b.v_max};
    int x_lo = 0x7FFF, x_hi = -0x8000, y_lo = 0x7FFF, y_hi = -0x8000;
    for (int k = 0; k < 4; ++k) {
        to_field(probe, cu[k], cv[k], &xs[k], &ys[k]);
        x_lo = xs[k] < x_lo ? xs[k] : x_lo;
        x_hi = xs[k] > x_hi ? xs[k] : x_hi;
        y_lo = ys[k] < y_lo ? ys[k] : y_lo;
        y_hi = ys[k] > y_hi ? ys[k] : y_hi;
    }
    int cells = 0, fields = 0, penalty = 0;
    int columns[64], rows[64];
    // Starts at the centre of the cell that holds the lowest corner: 100 gives 96, then 160. The
    // limit of 64 guards the two arrays.
    for (int y = (y_lo & ~63) + 32; y <= y_hi && cells < 64; y += 64) {
        for (int x = (x_lo & ~63) + 32; x <= x_hi && cells < 64; x += 64) {
            int c = 0, r = 0;
            auto px = static_cast<int16_t>(x), py = static_cast<int16_t>(y);
            if (!contains(probe, px, py) || !cell_of(px, py, &c, &r)) {
                continue;
            }
            columns[cells] = c;
            rows[cells] = r;
            ++cells;
            uint8_t code = s->terrain[r][c];
            fields += code == 247;
            penalty += code == 254 || code == 249 ? -2 : code == 253 ? -1 : 0;
        }
    }
    bool fighting = u->state == STATE_ATTACKED || u->state == STATE_FIGHT;
    // A unit with more than half its cells on 247 is not entered in the occupancy map, so the
    // probes and headless_battle_seek_gap cannot see it: 6 cells of 10 hide it, 5 do not. Fighting
    // reveals it, and collisions still find it.
    bool hidden = 2 * fields > cells && !fighting;
    if (kind != 5 && kind != 6 && !hidden) {
        for (int k = 0; k < cells; ++k) {
            s->occupancy[rows[k]][columns[k]] = static_cast<uint8_t>(u->number);
        }
    }
    if (fighting && cells > 0) {
        // The average penalty in eighths, from 0 down to -16. Three cells of 254 among ten give 8
        // * -6 / 10, which is -4.
        u->terrain = static_cast<int16_t>(8 * penalty / cells);
    }
    // The speed by the worst cell under the front.
    int16_t divisor = 1;
    if (kind != 5 && kind != 6) {
        // Samples the front edge every half cell, so that no cell under it is stepped over.
        for (int16_t v = b.v_min; v <= b.v_max; v = static_cast<int16_t>(v + 32)) {
            int16_t x = 0, y = 0;
            to_field(probe, b.u_max, v, &x, &y);
            int c = 0, r = 0;
            if (cell_of(x, y, &c, &r)) {
                int16_t d = headless_battle_cell_divisor(kind, s->terrain[r][c]);
                divisor = d > divisor ? d : divisor;
            }
        }
        int32_t a = angle_to(*u, u->target_x, u->target_y);
        // The unit already faces its target angle, yet the target point lies 15 degrees or more to
        // the side, so it goes at a quarter of its speed.
        if (u->state == STATE_MOVING && u->target_angle == u->facing && a >= 0 &&
            abs16(static_cast<int16_t>(static_cast<uint16_t>(a) - u->facing)) >= 2730) {
            divisor = 4;
        }
    }
    // Worked out anew from the kind's speed each pass, so slow ground does not add up. The divisor
    // starts at 1, so this cannot divide by zero.
    u->speed = static_cast<int16_t>(kind_word(kind, KIND_SPEED) / divisor);
}

// Rebuilds the occupancy map from nothing, so units that moved or were removed leave no trace. It
// must run before the units act, because their probes read the map and their steps use the speed
// set here.
void headless_battle_prepare_pass(HeadlessBattleState* s)
{
    for (auto& row : s->occupancy) {
        for (uint8_t& cell : row) {
            cell = 0;
        }
    }
    for (BattleUnit& u : s->units) {
        u.terrain = 0;
    }
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        if (s->units[n].state != STATE_NONE) {
            headless_battle_unit_ground(s, &s->units[n]);
        }
    }
    if (s->blink > 0) {
        --s->blink;
    }
    // A unit removed during the last pass must not stay selected.
    if (s->selected != 0 && s->units[s->selected].state == STATE_NONE) {
        s->selected = 0;
    }
}

// Makes the move and then looks for a collision. Returns 1 if the move stands and 0 if it was
// undone; contact_unit and the contact corner are then updated.
int headless_battle_try_move(HeadlessBattleState* s, BattleUnit* u, int16_t dx, int16_t dy, int16_t turn)
{
    BattleUnit saved = *u;
    u->x = static_cast<int16_t>(u->x + dx);
    u->y = static_cast<int16_t>(u->y + dy);
    u->facing = static_cast<uint16_t>(u->facing + turn);
    int n = headless_battle_collides(s, u);
    if (n == 0) {
        return 1;
    }
    BattleUnit& o = s->units[n];
    bool friend_unit = is_enemy(o) == is_enemy(*u);
    if (friend_unit) {
        int16_t k = kind_of(o);
        // Friends may pass through each other when both are halted, when this unit is advancing or
        // routing, or when the other is of kind 3 or 4. The other is marked as pushed and the
        // overlap stands.
        if ((u->state == STATE_HALTED && o.state == STATE_HALTED) || u->state == STATE_ADVANCE ||
            u->state == STATE_ROUT || k == 3 || k == 4) {
            o.pushed = 1;
            return 1;
        }
    }
    *u = saved;
    // Has to follow the restore, which would wipe it. The corner is likewise taken from the
    // position before the move.
    u->contact_unit = static_cast<int16_t>(n);
    headless_battle_contact_point(s, u, &o);
    if (friend_unit) {
        // Blocked by a friend, the unit slips one pixel sideways and slightly back, 100 degrees
        // off its facing, if that spot is free. The result is still 0, as the move asked for was
        // not made.
        auto side = static_cast<uint16_t>(u->contact_y <= 0 ? u->facing + 18204 : u->facing - 18204);
        u->x = static_cast<int16_t>(u->x + headless_battle_scaled_cosine(16, side));
        u->y = static_cast<int16_t>(u->y + headless_battle_scaled_sine(16, side));
        if (headless_battle_collides(s, u) == 0) {
            return 0;
        }
        u->x = saved.x;
        u->y = saved.y;
    }
    return 0;
}

// One step straight at the target point, whatever the facing. Returns 1 without moving if the unit
// is already there, otherwise what try_move says.
int headless_battle_step_toward_target(HeadlessBattleState* s, BattleUnit* u)
{
    int32_t a = angle_to(*u, u->target_x, u->target_y);
    if (a < 0) {
        return 1;
    }
    // Deploying units share the pace of the slowest, so the line arrives in order; without a
    // shared pace each uses its own speed.
    int length = u->state == STATE_DEPLOYING && s->march_speed > 0 ? s->march_speed : u->speed;
    if (u->state == STATE_ROUT) {
        length = length * 3 / 2;
    }
    auto angle = static_cast<uint16_t>(a);
    int16_t dx = headless_battle_scaled_cosine(static_cast<int16_t>(length), angle);
    int16_t dy = headless_battle_scaled_sine(static_cast<int16_t>(length), angle);
    int16_t rx = static_cast<int16_t>(u->target_x - u->x), ry = static_cast<int16_t>(u->target_y - u->y);
    // Held to the distance left on each axis, so the unit lands exactly on the target, which
    // headless_battle_move_unit tests for equality.
    if (abs16(dx) > abs16(rx)) {
        dx = rx;
    }
    if (abs16(dy) > abs16(ry)) {
        dy = ry;
    }
    return headless_battle_try_move(s, u, dx, dy, 0);
}

void headless_battle_target_nearest_enemy(HeadlessBattleState* s, BattleUnit* u)
{
    int best = 0;
    int16_t best_distance = 0;
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& e = s->units[n];
        // The present target is passed over, so a unit that gives up on one enemy does not pick it
        // again at once.
        if (!living(e) || is_enemy(e) == is_enemy(*u) || n == u->target_unit) {
            continue;
        }
        int16_t d = point_distance(*u, e.x, e.y);
        if (best == 0 || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    u->state = STATE_MOVING;
    if (best == 0) {
        // With no other enemy left, the unit only gets a new angle, half a turn round; its target
        // point stays as it was.
        u->target_angle = static_cast<uint16_t>(u->facing + 0x8000);
        return;
    }
    const BattleUnit& e = s->units[best];
    u->target_unit = static_cast<int16_t>(best);
    int32_t a = angle_to(*u, e.x, e.y);
    u->target_angle = a < 0 ? u->facing : static_cast<uint16_t>(a);
    // The destination is only 16 pixels ahead, not the enemy itself, so the unit soon halts and
    // looks round again.
    u->target_x = static_cast<int16_t>(u->x + headless_battle_scaled_cosine(256, u->target_angle));
    u->target_y = static_cast<int16_t>(u->y + headless_battle_scaled_sine(256, u->target_angle));
}

void headless_battle_move_unit(HeadlessBattleState* s, BattleUnit* u)
{
    auto left = static_cast<int16_t>(u->target_angle - u->facing);
    int16_t turn = clamp(left, -u->turn_rate, u->turn_rate);
    // A turn that collides is retried smaller.
    int16_t made = 0;
    // A turn of 1000 is tried as 1000, 500, 250 and 125.
    for (int k = 0; k < RETRIES && turn != 0; ++k) {
        if (headless_battle_try_move(s, u, 0, 0, turn) != 0) {
            made = turn;
            break;
        }
        turn = static_cast<int16_t>(turn / 2);
    }
    // Until the facing is within 3 degrees of the target angle, the unit only turns in this pass.
    if (abs16(left - made) >= 546) {
        return;
    }
    // Both speeds are halved after each try, because the step uses one or the other depending on
    // the state. They must be restored: march_speed serves every deploying unit in the pass.
    int16_t saved_speed = u->speed, saved_march = s->march_speed;
    bool moved = false;
    for (int k = 0; k < RETRIES && !moved; ++k) {
        moved = headless_battle_step_toward_target(s, u) != 0;
        u->speed = static_cast<int16_t>(u->speed / 2);
        s->march_speed = static_cast<int16_t>(s->march_speed / 2);
    }
    u->speed = saved_speed;
    s->march_speed = saved_march;
    if (u->x == u->target_x && u->y == u->target_y) {
        bool deploying = u->state == STATE_DEPLOYING;
        u->state = STATE_HALTED;
        // A unit that has finished deploying goes straight on to look for an enemy, unless it
        // still overlaps another unit.
        if (deploying && headless_battle_collides(s, u) == 0) {
            headless_battle_target_nearest_enemy(s, u);
        }
    }
}

void headless_battle_march(HeadlessBattleState* s, BattleUnit* u)
{
    // The contact check comes first; if it changes the state, the unit does not move in this pass.
    headless_battle_check_contact(s, u);
    if (u->state == STATE_DEPLOYING || u->state == STATE_MOVING) {
        headless_battle_move_unit(s, u);
    }
}

void headless_battle_wheel(HeadlessBattleState* s, BattleUnit* u)
{
    BattleUnit* o =
        u->contact_unit > 0 && u->contact_unit < HEADLESS_BATTLE_UNITS ? &s->units[u->contact_unit] : nullptr;
    if (o == nullptr || !living(*o)) {
        u->state = STATE_HALTED;
        return;
    }
    // Shifting out the top two bits drops whole quarter turns, so the unit lines up with the
    // nearest side of the other: a difference of 0x4100 leaves 0x100. The result lies between
    // -8192 and 8191.
    auto left = static_cast<int16_t>(static_cast<int16_t>((o->facing - u->facing) << 2) >> 2);
    if (left == 0) {
        u->state = is_enemy(*o) != is_enemy(*u) ? STATE_FIGHT : STATE_HALTED;
        u->target_unit = static_cast<int16_t>(o->number);
        return;
    }
    int16_t turn = clamp(left, -u->turn_rate, u->turn_rate);
    for (int k = 0; k < WHEEL_TRIES && turn != 0; ++k) {
        // The corner stays where it is.
        int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Worked out again on each try, because a failed try_move may have changed the contact
        // corner or shifted the unit. The difference between the corner before and after the turn
        // is the move that holds it in place.
        to_field(*u, u->contact_x, u->contact_y, &x0, &y0);
        BattleUnit turned = *u;
        turned.facing = static_cast<uint16_t>(u->facing + turn);
        to_field(turned, u->contact_x, u->contact_y, &x1, &y1);
        if (headless_battle_try_move(s, u, static_cast<int16_t>(x0 - x1), static_cast<int16_t>(y0 - y1),
                                     turn) != 0) {
            return;
        }
        turn = static_cast<int16_t>(turn / 2);
    }
}

// Aims at the target's present position on every pass. If the target is gone or this unit has left
// the field, it takes another enemy instead.
void headless_battle_follow(HeadlessBattleState* s, BattleUnit* u)
{
    BattleUnit* t = opponent_of(s, *u);
    if (on_field(*u) && t != nullptr && t->state != STATE_NONE) {
        headless_battle_check_contact(s, u);
        if (u->state != STATE_CHARGE) {
            return;
        }
        u->target_x = t->x;
        u->target_y = t->y;
        int32_t a = angle_to(*u, t->x, t->y);
        u->target_angle = a < 0 ? u->facing : static_cast<uint16_t>(a);
        headless_battle_move_unit(s, u);
        // move_unit halts a unit at its destination, but a charge goes on until the contact check
        // or the loss of the target ends it.
        if (u->state == STATE_HALTED) {
            u->state = STATE_CHARGE;
        }
        return;
    }
    headless_battle_target_nearest_enemy(s, u);
}

// The checks run in order of weight: an enemy in line means a fight, then being fought by an
// enemy, then touching one out of line, and last being shot at. The first that applies sets the
// state.
void headless_battle_check_contact(HeadlessBattleState* s, BattleUnit* u)
{
    int touching = 0;
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        BattleUnit& e = s->units[n];
        if (!living(e) || is_enemy(e) == is_enemy(*u) || !near_axes(*u, e)) {
            continue;
        }
        if (!headless_battle_facing_contact(s, u, &e)) {
            // Only the first enemy touched out of line is remembered, while the loop goes on
            // looking for one in line.
            touching = touching == 0 && overlap(*u, e, 16) ? n : touching;
            continue;
        }
        {
            // A shooter that is reached stops shooting.
            if (e.state == STATE_SHOOT) {
                e.state = STATE_HALTED;
            }
            u->state = STATE_FIGHT;
            u->target_unit = static_cast<int16_t>(n);
            u->contact_unit = static_cast<int16_t>(n);
            headless_battle_contact_point(s, u, &e);
            return;
        }
    }
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& e = s->units[n];
        if (living(e) && is_enemy(e) != is_enemy(*u) && e.state == STATE_FIGHT &&
            e.target_unit == u->number) {
            u->state = STATE_ATTACKED;
            u->target_unit = static_cast<int16_t>(n);
            return;
        }
    }
    // Touching an enemy out of line: wheel about the corner into line.
    if (touching != 0 && u->state != STATE_WHEEL) {
        u->state = STATE_WHEEL;
        u->contact_unit = static_cast<int16_t>(touching);
        headless_battle_contact_point(s, u, &s->units[touching]);
        return;
    }
    // Being shot at is answered only while order is at least the number of men.
    if (u->order < u->men) {
        return;
    }
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& e = s->units[n];
        if (living(e) && is_enemy(e) != is_enemy(*u) && e.state == STATE_SHOOT &&
            e.target_unit == u->number) {
            int16_t kind = kind_of(*u);
            if (kind == 3 || kind == 4) {
                headless_battle_seek_gap(s, u);
            } else {
                u->state = STATE_CHARGE;
                u->target_unit = static_cast<int16_t>(n);
            }
            return;
        }
    }
}

// Sends eight rays from 45 degrees on one side to about 34 on the other, 11.25 degrees apart, and
// takes the enemy met after the fewest steps. If none is in reach, the state is left alone.
void headless_battle_seek_gap(HeadlessBattleState* s, BattleUnit* u)
{
    int16_t reach = kind_of(*u) == 3 ? 64 : 48;
    int best = 0;
    int16_t best_steps = 0;
    for (int ray = 0; ray < 8; ++ray) {
        auto angle = static_cast<uint16_t>(u->facing - 8192 + 2048 * ray);
        int16_t x = u->x, y = u->y;
        for (int16_t k = 1; k <= PROBE_REACH / 4; ++k) {
            x = static_cast<int16_t>(x + headless_battle_scaled_cosine(PROBE_STEP, angle));
            y = static_cast<int16_t>(y + headless_battle_scaled_sine(PROBE_STEP, angle));
            int c = 0, r = 0;
            if (!cell_of(x, y, &c, &r)) {
                break;
            }
            int n = s->occupancy[r][c];
            if (n == 0 || n == u->number || n >= HEADLESS_BATTLE_UNITS) {
                continue;
            }
            const BattleUnit& e = s->units[n];
            // A step is 4 pixels, so a reach of 64 allows 16 steps and 48 allows 12.
            if (is_enemy(e) != is_enemy(*u) && living(e) && 4 * k <= reach && (best == 0 || k < best_steps)) {
                best = n;
                best_steps = k;
            }
            // Any other unit ends the ray, so a friend standing in front blocks the shot.
            break;
        }
    }
    if (best == 0) {
        return;
    }
    const BattleUnit& e = s->units[best];
    int32_t a = angle_to(*u, e.x, e.y);
    if (a < 0) {
        return;
    }
    u->target_unit = static_cast<int16_t>(best);
    // More than 6 degrees off, the unit has to turn first. With its own position as target, it
    // turns on the spot, halts, and comes back here to shoot.
    if (abs16(static_cast<int16_t>(static_cast<uint16_t>(a) - u->facing)) > 1092) {
        u->state = STATE_MOVING;
        u->target_angle = static_cast<uint16_t>(a);
        u->target_x = u->x;
        u->target_y = u->y;
    } else {
        u->state = STATE_SHOOT;
    }
}

// Sends four rays straight ahead from the ends and quarter points of the front and a fifth from
// its middle at 45 degrees. The results lie in the shared battle state and hold only until the
// next unit probes.
void headless_battle_probe_ahead(HeadlessBattleState* s, const BattleUnit* u)
{
    Box b = box_of(*u);
    const int16_t starts[5] = {b.v_min, static_cast<int16_t>(b.v_min / 2), static_cast<int16_t>(b.v_max / 2),
                               b.v_max, 0};
    for (int k = 0; k < 5; ++k) {
        auto angle = static_cast<uint16_t>(k == 4 ? u->facing + 0x2000 : u->facing);
        int16_t x = 0, y = 0;
        to_field(*u, b.u_max, starts[k], &x, &y);
        uint8_t previous = s->probe_code[k];
        s->probe_distance[k] = PROBE_FAR;
        for (int16_t d = 0; d <= PROBE_REACH; d = static_cast<int16_t>(d + 4)) {
            x = static_cast<int16_t>(x + headless_battle_scaled_cosine(PROBE_STEP, angle));
            y = static_cast<int16_t>(y + headless_battle_scaled_sine(PROBE_STEP, angle));
            int c = 0, r = 0;
            if (!cell_of(x, y, &c, &r)) {
                break;
            }
            uint8_t n = s->occupancy[r][c];
            // Another unit on the cell takes precedence over its terrain. The unit's own number
            // counts as bare ground.
            uint8_t code = n != 0 && n != u->number ? n : s->terrain[r][c];
            // The ray looks past the code it stored last and stops at the first different one, so
            // a distance below PROBE_FAR means something new.
            if (code != 0 && code != previous) {
                s->probe_distance[k] = d;
                s->probe_code[k] = code;
                break;
            }
        }
    }
}

void headless_battle_retreat_all(HeadlessBattleState* s)
{
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        BattleUnit& u = s->units[n];
        if (!living(u) || is_enemy(u)) {
            continue;
        }
        u.state = STATE_ROUT;
        // The player's units deploy facing 0xC000, so this turns them right round. With morale at
        // 0 they cannot rally unless morale_effects raises pass_morale above it.
        u.facing = u.target_angle = 0x4000;
        u.morale = u.pass_morale = 0;
        // The order ends at the first unit that loses its last man.
        if (!step_out(s, u)) {
            return;
        }
    }
}

int headless_battle_pass(HeadlessBattleState* s, const HeadlessBattleKeys* keys)
{
    // 1: the ground; the march speed of the pass.
    headless_battle_prepare_pass(s);
    int16_t march = 0;
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& u = s->units[n];
        // The slowest deploying unit sets the pace; units with speed 0 are left out, as they would
        // stop the whole line.
        if (u.state == STATE_DEPLOYING && u.speed > 0 && (march == 0 || u.speed < march)) {
            march = u.speed;
        }
    }
    s->march_speed = march > 1584 ? 1584 : march;

    // 2: every unit by its state.
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        // A shot record is numbered right after its shooter, so a shot fired here already flies in
        // the same pass.
        BattleUnit& u = s->units[n];
        if (living(u)) {
            run_state(s, u);
        } else if (u.attached == -1 && u.state == STATE_APPROACH) {
            fly(u);
        }
    }
    // 3: the losses.
    apply_keys(s, keys, 0);
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        take_losses(s, s->units[n]);
    }
    // 4, 5: morale.
    apply_keys(s, keys, 1);
    // Has to follow the losses, which lower morale, and come before morale_effects, which works on
    // this copy.
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        s->units[n].pass_morale = s->units[n].morale;
    }
    apply_keys(s, keys, 2);
    morale_effects(s);
    // 6: rally and rout.
    apply_keys(s, keys, 3);
    rally_and_rout(s);
    // 7: the trend.
    apply_keys(s, keys, 4);
    apply_keys(s, keys, 5);
    if (s->trend_off == 0) {
        // Compares the share of each side's starting troops still alive. With 60 percent against
        // 50 the trend is 2, a lead of 2 or 3 points gives 1, and a difference of 1 either way
        // gives 0.
        int player = s->player_base > 0 ? side_men(s, false) * 100 / s->player_base : 0;
        int enemy = s->enemy_base > 0 ? side_men(s, true) * 100 / s->enemy_base : 0;
        int t = player - enemy;
        s->trend = static_cast<int16_t>(t > 3 ? 2 : t > 1 ? 1 : t < -3 ? -2 : t < -1 ? -1 : 0);
    }
    // 8: the end.
    if (s->ended != 0) {
        return 1;
    }
    bool player = false, enemy = false;
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& u = s->units[n];
        if (living(u)) {
            (is_enemy(u) ? enemy : player) = true;
        }
    }
    if (player && enemy) {
        return 0;
    }
    // 1 means only the player has units left, 2 only the enemy, and 0 that both sides are gone.
    s->sides_left = static_cast<int16_t>((player ? 1 : 0) | (enemy ? 2 : 0));
    s->ended = 1;
    return 1;
}
