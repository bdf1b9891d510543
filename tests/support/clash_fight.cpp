// The kit's small fight: twelve images on four sheets, a state table in
// which both fighters stand in stance 2, step left, right, forward and
// back, attack through a wind-up (70, or the heavy 66-67) to the strike
// 71, guard, parry, recoil, are hit (39) and fall (127-132); a move table
// for the steps; the skill masks; and two tactic tables: a passive one
// that only guards against a wind-up and an attacking one that closes in
// and strikes.
#include "tests/support/clash_fight.h"

#include <array>
#include <cstdint>

namespace {

constexpr uint16_t STATE_TABLE = 2700, ROW_SIZE = 24, ROWS = 133;
constexpr uint16_t MOVE_TABLE = 5892;
constexpr uint16_t TACTIC_TABLE = 6066, TACTIC_RECORD_SIZE = 50;
constexpr uint16_t SKILL_MASKS = 7780;

constexpr uint8_t NEXT = 0xFE; // the next state number
constexpr uint8_t STAY = 0xFD; // the previous state
constexpr uint8_t NO_BRANCH = 0xFF;

using Next = std::array<uint8_t, 9>;

constexpr Next all(uint8_t state)
{
    return {state, state, state, state, state, state, state, state, state};
}

void row(ClashBuilder& clash, uint16_t state, uint16_t image_a, uint16_t image_b, uint16_t hold,
         int16_t x_offset, int16_t y_offset, uint8_t branch, const Next& next)
{
    auto at = static_cast<uint16_t>(STATE_TABLE + ROW_SIZE * state);
    clash.put16(at, image_a);
    clash.put16(static_cast<uint16_t>(at + 2), image_b);
    clash.put16(static_cast<uint16_t>(at + 4), hold);
    clash.put16(static_cast<uint16_t>(at + 6), static_cast<uint16_t>(x_offset));
    clash.put16(static_cast<uint16_t>(at + 8), static_cast<uint16_t>(y_offset));
    clash.put8(static_cast<uint16_t>(at + 14), branch);
    for (uint16_t d = 0; d < 9; ++d) {
        clash.put8(static_cast<uint16_t>(at + 15 + d), next[d]);
    }
}

} // namespace

void clash_default_fight(ClashBuilder& clash)
{
    // Opponent: bodies 0-3 (kind 4), second images 4-5 (kind 5); player:
    // bodies 6-9 (kind 2), second images 10-11 (kind 3). Each frame's inside
    // is 24 by 40 (seconds 24 by 12), anchored at its bottom centre; the
    // sheets keep y 162 and below for the wound marks.
    for (uint16_t k = 0; k < 4; ++k) {
        auto x0 = static_cast<uint16_t>(10 + 40 * k);
        clash.image(k, 4, x0, 10, x0 + 25, 51, x0 + 13, 51);
        clash.image(static_cast<uint16_t>(6 + k), 2, x0, 10, x0 + 25, 51, x0 + 13, 51);
    }
    for (uint16_t k = 0; k < 2; ++k) {
        auto x0 = static_cast<uint16_t>(10 + 40 * k);
        clash.image(static_cast<uint16_t>(4 + k), 5, x0, 70, x0 + 25, 83, x0 + 13, 83);
        clash.image(static_cast<uint16_t>(10 + k), 3, x0, 70, x0 + 25, 83, x0 + 13, 83);
    }
    clash.end_images(12);

    // Images: body 0 stance, 1 wind-up or guard, 2 strike, 3 hit or down;
    // second 0 the shadow, 1 the raised sword.
    for (uint16_t s = 0; s < ROWS; ++s) {
        row(clash, s, 0, 0, 0, 0, 0, NO_BRANCH, all(2));
    }
    // Stance: button 1 winds up; up-left the heavy wind-up, up forward,
    // left, right, down back; no direction stays.
    row(clash, 2, 0, 0, 0, 0, 0, static_cast<uint8_t>(-70), {66, 16, 2, 8, STAY, 12, 2, 6, 2});
    row(clash, 6, 0, 0, 0, 0, 0, NO_BRANCH, all(2));
    row(clash, 8, 0, 0, 0, 0, 0, NO_BRANCH, all(2));
    row(clash, 12, 0, 0, 0, 0, 0, NO_BRANCH, all(2));
    row(clash, 16, 0, 0, 0, 0, 0, NO_BRANCH, all(2));
    row(clash, 39, 3, 0, 2, 0, 0, NO_BRANCH, all(2));
    row(clash, 66, 1, 0, 0, 0, 0, NO_BRANCH, all(NEXT));
    row(clash, 67, 1, 1, 1, 0, 0, NO_BRANCH, all(71));
    row(clash, 70, 1, 1, 1, 0, 0, NO_BRANCH, all(NEXT));
    row(clash, 71, 2, 1, 1, 0, 4, NO_BRANCH, all(2));
    row(clash, 72, 3, 0, 1, 0, 0, NO_BRANCH, all(2));
    for (uint16_t s : {118, 120, 122}) {
        row(clash, s, 1, 1, 1, 0, 0, NO_BRANCH, all(2));
    }
    row(clash, 124, 1, 1, 0, 0, 0, NO_BRANCH, all(2));
    row(clash, 125, 1, 1, 0, -4, 0, NO_BRANCH, all(2));
    row(clash, 126, 1, 1, 0, 4, 0, NO_BRANCH, all(2));
    for (uint16_t s = 127; s <= 132; ++s) {
        row(clash, s, 3, 0, 0, 0, static_cast<int16_t>(-2 * (s - 126)), NO_BRANCH, all(NEXT));
    }

    // Moves: back, left, right, forward (the opponent's mirrored).
    const int16_t moves[][3] = {{6, 0, -8}, {8, -8, 0}, {12, 8, 0}, {16, 0, 8}};
    uint16_t at = MOVE_TABLE;
    for (const auto& m : moves) {
        clash.put16(at, static_cast<uint16_t>(m[0]));
        clash.put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(m[1]));
        clash.put16(static_cast<uint16_t>(at + 4), static_cast<uint16_t>(m[2]));
        at = static_cast<uint16_t>(at + 6);
    }
    clash.put16(at, 0xFFFF);

    // Instant guards: every pass at skill 6-7, every other 16 passes at
    // 4-5, one in four below.
    const uint16_t masks[4] = {3, 3, 1, 0};
    for (uint16_t k = 0; k < 4; ++k) {
        clash.put16(static_cast<uint16_t>(SKILL_MASKS + 2 * k), masks[k]);
    }
    clash_passive_tactics(clash);
}

void clash_tactics(ClashBuilder& clash, const std::vector<ClashTactic>& records)
{
    uint16_t at = TACTIC_TABLE;
    for (const ClashTactic& r : records) {
        clash.put16(at, r.key);
        for (uint16_t c = 0; c < 24; ++c) {
            clash.put16(static_cast<uint16_t>(at + 2 + 2 * c), r.goals[c]);
        }
        at = static_cast<uint16_t>(at + TACTIC_RECORD_SIZE);
    }
    clash.put16(at, 0xFFFF);
}

ClashTactic clash_tactic(uint16_t key, uint16_t in_reach, uint16_t out_of_reach)
{
    ClashTactic r{key, {}};
    for (uint16_t c = 0; c < 24; ++c) {
        r.goals[c] = c < 12 ? in_reach : out_of_reach;
    }
    return r;
}

void clash_passive_tactics(ClashBuilder& clash)
{
    // 24 leads nowhere from the stance: the opponent stands; a wind-up of
    // the player's asks for a guard (goal 0).
    clash_tactics(clash, {clash_tactic(0, 24, 24), clash_tactic(70, 0, 0), clash_tactic(72, 24, 24)});
}

void clash_attacking_tactics(ClashBuilder& clash)
{
    // Forward out of reach, the strike within it.
    clash_tactics(clash, {clash_tactic(0, 71, 16)});
}
