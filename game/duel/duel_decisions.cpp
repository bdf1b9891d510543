// The opponent's decisions: a second joystick that looks at the player's
// state a few passes back (fewer for a skilled opponent), takes a goal
// state from the tactic table, turns a goal of 0 into a guard, and picks
// the stick direction and buttons that lead towards the goal.
#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_entry.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int OPPONENT = 1;
constexpr int PLAYER = 0;

uint16_t tactic_word(uint16_t record, int16_t word)
{
    return duel_ds16(static_cast<uint16_t>(DUEL_TACTIC_TABLE + DUEL_TACTIC_RECORD_SIZE * record + 2 * word));
}

int16_t goal()
{
    return duel_fighter_word(DUEL_FIGHTER_GOAL, OPPONENT);
}

void set_goal(int16_t value)
{
    duel_set_fighter_word(DUEL_FIGHTER_GOAL, OPPONENT, value);
}

} // namespace

bool duel_opponent_decision(DuelBout& b)
{
    auto skill = static_cast<int16_t>(duel_ds16(DUEL_OPPONENT_SKILL));
    if ((b.pass & 15) == 0) {
        int16_t low = duel_bout_random(4, 0x1100);
        low = duel_bout_clamp(
            static_cast<int16_t>(low - static_cast<int16_t>(duel_ds16(DUEL_OPPONENT_PLAN_BIAS))), 0, 3,
            0x1114);
        b.plan = static_cast<int16_t>(low + (duel_bout_random(2, 0x1120) != 0 ? 4 : 0));
    }
    // The reaction delay.
    int16_t delay =
        duel_bout_random(duel_bout_clamp(static_cast<int16_t>(10 - 2 * skill), 0, 15, 0x1150), 0x1158);
    int16_t observed = b.history[PLAYER][(b.pass - delay) & 15];

    int16_t lat = duel_bout_clamp(static_cast<int16_t>(duel_ds16(DUEL_LATERAL_STEPS)), -2, 2, 0x1180);
    int16_t column = 0;
    if (lat == -1 || lat == 1) {
        column = static_cast<int16_t>(2 * lat + b.plan + 2);
    } else {
        column = static_cast<int16_t>(2 * lat + (b.plan & 3) + 4);
    }
    if (!(b.reach != 0 && std::abs(b.dx) < 24)) {
        column = static_cast<int16_t>(column + 12);
    }

    // The record with the largest key not above the observed state; the
    // table ends at its FFFFh key or where the skill masks begin.
    int16_t best = 999;
    uint16_t chosen = 0;
    for (uint16_t j = 0; DUEL_TACTIC_TABLE + DUEL_TACTIC_RECORD_SIZE * j < DUEL_TACTIC_TABLE_END; ++j) {
        uint16_t key = tactic_word(j, 0);
        if (key == 0xFFFF) {
            break;
        }
        auto d = static_cast<int16_t>(observed - key);
        if (d >= 0 && d < best) {
            best = d;
            chosen = j;
            set_goal(static_cast<int16_t>(tactic_word(j, static_cast<int16_t>(1 + column))));
        }
    }

    bool guard_request = false;
    if (std::abs(b.dy) < 24 && duel_state_in(goal(), {16, 24, 31})) {
        set_goal(0);
    }
    if (goal() == 0 && duel_fighter_word(DUEL_FIGHTER_HEAVY, PLAYER) == 0 &&
        duel_fighter_word(DUEL_FIGHTER_HEAVY, OPPONENT) == 0) {
        auto key = static_cast<int16_t>(tactic_word(chosen, 0));
        int16_t side = 0;
        if (duel_state_in(key, {85, 90, 113, 102})) {
            side = 1;
        } else if (duel_state_in(key, {74, 79, 108, 96})) {
            side = -1;
        }
        auto g = static_cast<int16_t>(side + static_cast<int16_t>(duel_ds16(DUEL_LATERAL_STEPS)));
        set_goal(g == 0 ? DUEL_STATE_GUARD : (g > 0 ? DUEL_STATE_GUARD_RIGHT : DUEL_STATE_GUARD_LEFT));
        guard_request = true;
        b.attack[OPPONENT] = 2;
        if (duel_fighter_word(DUEL_FIGHTER_WOUNDS, OPPONENT) < 4) {
            auto mask = duel_ds16(static_cast<uint16_t>(DUEL_SKILL_MASKS + 2 * (skill / 2)));
            if ((static_cast<uint16_t>(b.pass >> 4) & mask) == 0) {
                // The guard is taken at once.
                b.previous[OPPONENT] = duel_fighter_word(DUEL_FIGHTER_STATE, OPPONENT);
                duel_set_fighter_word(DUEL_FIGHTER_STATE, OPPONENT, goal());
                return true;
            }
            set_goal(duel_fighter_word(DUEL_FIGHTER_X, OPPONENT) >= 160 ? 12 : 8);
        }
    }

    // The last direction that leads to the goal, else the first that lets
    // the animation run on, else none.
    int16_t state = duel_fighter_word(DUEL_FIGHTER_STATE, OPPONENT);
    uint16_t row = duel_state_row(state);
    int16_t direction = -1;
    for (int16_t j = 0; j < 9; ++j) {
        uint8_t byte = duel_ds8(static_cast<uint16_t>(row + DUEL_ROW_NEXT + j));
        int16_t next = static_cast<int8_t>(byte);
        if (next == goal()) {
            direction = j;
        }
        if ((next == state + 1 || byte == 0xFE) && direction == -1) {
            direction = j;
        }
    }
    b.direction = direction == -1 ? 4 : direction;

    int16_t target = goal();
    bool button_1 = target < 8 || target >= 62;
    b.attack[OPPONENT] = guard_request ? 2 : (button_1 ? 1 : 0);
    return false;
}
