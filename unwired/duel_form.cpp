// The two-fighter form over its own record. Its tables are the duel's, read
// by DS offset from a copy of the duel's data segment; rows are addressed
// by 16-bit offsets and wrap inside it, as the duel's states do.
#include "unwired/duel_form.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint16_t FRAME_TABLE = 2704; // the hold word of frame 0
// A row holds the hold word at byte 0, the forced frame at byte 10 and nine next-frame entries,
// one per direction, at bytes 11 to 19.
constexpr uint16_t FRAME_ROW = 24;
constexpr uint16_t ROW_FORCED = 10;
constexpr uint16_t ROW_NEXT = 11;
// A record is three words: the two moves, then the frame that the following record belongs to. The
// first record has no predecessor to name its frame, so MOVE_CHAIN_FIRST supplies it.
constexpr uint16_t MOVE_CHAIN = 5894;
constexpr uint16_t MOVE_CHAIN_END = 6064; // the move table stops at the choice table
constexpr int16_t MOVE_CHAIN_FIRST = 10;
constexpr uint16_t CHOICE_TABLE = 6066;
// A row is a key word and 24 planned frames, 2 + 2 * 24 = 50 bytes. The table has room for (7616 -
// 6066) / 50 = 31 rows.
constexpr uint16_t CHOICE_ROW = 50;
constexpr uint16_t CHOICE_TABLE_END = 7616;

// These two bytes are instructions and not frames: go to the frame after the current one, or stay
// on it.
constexpr uint8_t NEXT_FOLLOWING = 0xFE;
constexpr uint8_t NEXT_STAY = 0xFD;
constexpr uint8_t NO_FORCED = 0xFF;

constexpr int16_t FRAME_STANCE = 2;
constexpr int16_t FRAME_HIT = 39;
constexpr int16_t FRAME_HISTORY_FILL = 62;
constexpr int16_t FRAME_FALLING = 127;
constexpr int16_t FRAME_DOWN = 132;

// With 65536 entries, any 16-bit offset is a valid index. The copy is shared by all records and is
// zero until duel_form_set_tables fills it.
std::array<uint8_t, 0x10000> tables{};

uint8_t byte_at(uint16_t offset)
{
    return tables[offset];
}

int16_t word_at(uint16_t offset)
{
    // The cast makes the high byte of a word at 0xFFFF come from offset 0.
    return static_cast<int16_t>(tables[offset] | tables[static_cast<uint16_t>(offset + 1)] << 8);
}

uint16_t row_of(int16_t frame)
{
    // The product is cut to 16 bits, so frame 124 gives 2704 + 24 * 124 = 5680 and frame -1 wraps
    // to 2680.
    return static_cast<uint16_t>(FRAME_TABLE + FRAME_ROW * static_cast<uint16_t>(frame));
}

bool one_of(int16_t v, std::initializer_list<int16_t> list)
{
    for (int16_t s : list) {
        if (v == s) {
            return true;
        }
    }
    return false;
}

int16_t clamp(int16_t v, int16_t lo, int16_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The run-time's generator; random(n) as the duel scales it, 0..n-1.
int16_t random_below(DuelFormRecord* r, int16_t n)
{
    // The seed advances even when n is 0, which answers 0, so the number and order of calls decide
    // all later draws. With n = 4 a value of 20000 gives 80000 >> 15 = 2.
    r->seed = r->seed * 214013u + 2531011u;
    auto value = static_cast<int32_t>((r->seed >> 16) & 0x7FFF);
    return static_cast<int16_t>((value * n) >> 15);
}

// Pointers into one side's fields of the record, so the same code serves both fighters and writes
// go straight to the record. It is valid only while the record stays in place.
struct Fighter {
    int16_t* a;
    int16_t* b;
    int16_t* frame;
    int16_t* hits;
    int16_t* strike;
    int16_t* planned;
    int16_t* last;
    int16_t* hold;
    int16_t* mode;
    int16_t* history;
};

Fighter fighter(DuelFormRecord* r, int i)
{
    if (i == 0) {
        return {&r->a0,       &r->b0,    &r->frame0, &r->hits0, &r->strike0,
                &r->planned0, &r->last0, &r->hold0,  &r->mode0, r->history0};
    }
    return {&r->a1,       &r->b1,    &r->frame1, &r->hits1, &r->strike1,
            &r->planned1, &r->last1, &r->hold1,  &r->mode1, r->history1};
}

// The frame table's step from the current frame by direction index: the
// row's forced frame when its button condition holds, else the entry.
void transition(Fighter f, int16_t direction)
{
    *f.last = *f.frame;
    // The row is that of the frame being left, so it must be taken before the frame is replaced.
    uint16_t row = row_of(*f.frame);
    uint8_t forced = byte_at(static_cast<uint16_t>(row + ROW_FORCED));
    bool first_alone = *f.mode == 1;
    uint8_t next;
    // A forced byte of 0x80 or more applies in mode 1 and stands for 256 minus itself; a smaller
    // one applies in the other modes as it is. In mode 1, 0xD9 leads to frame 39. Neither form can
    // yield the two special codes tested below.
    if (forced != NO_FORCED && (forced >= 0x80) == first_alone) {
        next = forced >= 0x80 ? static_cast<uint8_t>(256 - forced) : forced;
    } else {
        next = byte_at(static_cast<uint16_t>(row + ROW_NEXT + direction));
    }
    int16_t frame = static_cast<int8_t>(next);
    if (next == NEXT_FOLLOWING) {
        frame = static_cast<int16_t>(*f.last + 1);
    } else if (next == NEXT_STAY) {
        frame = *f.last;
    }
    *f.frame = frame;
}

void apply_moves(DuelFormRecord* r, int i)
{
    Fighter f = fighter(r, i);
    int16_t current = MOVE_CHAIN_FIRST;
    // The moves are mirrored: a dy of 4 lowers fighter 0's b by 4 and raises fighter 1's by 4. The
    // walk goes on after a match, so further records for the same frame add up.
    for (uint16_t at = MOVE_CHAIN; at < MOVE_CHAIN_END; at = static_cast<uint16_t>(at + 6)) {
        int16_t dx = word_at(at), dy = word_at(static_cast<uint16_t>(at + 2));
        if (current == *f.frame) {
            *f.a = static_cast<int16_t>(*f.a + (i == 0 ? dx : -dx));
            *f.b = static_cast<int16_t>(*f.b + (i == 0 ? -dy : dy));
        }
        current = word_at(static_cast<uint16_t>(at + 4));
        if (current == -1) {
            break;
        }
    }
}

// Step 5: the hold, the falling frames, the strike flag. Answers false for
// a fighter that is falling (no blows are settled for it).
bool hold_step(DuelFormRecord* r, int i)
{
    Fighter f = fighter(r, i);
    // The transition has already put the new frame in place. With no hold left it is accepted and
    // its hold is loaded; otherwise the fighter goes back to its last frame. A hold word of 2
    // therefore shows a frame for three steps.
    if (*f.hold <= 0) {
        *f.hold = static_cast<int16_t>(*f.hold + word_at(row_of(*f.frame)));
    } else {
        --*f.hold;
        *f.frame = *f.last;
    }
    // A beaten fighter advances one frame per step whatever its hold, from 127 until
    // duel_form_step finds 132.
    if (*f.hits > 3) {
        *f.frame = static_cast<int16_t>(*f.last + 1);
        return false;
    }
    // The flag is raised on entry from the preceding frame, such as 66 to 67. A held step has
    // frame equal to last and does not raise it again.
    if (*f.frame == *f.last + 1 && one_of(*f.frame, {67, 79, 90})) {
        *f.strike = 1;
    }
    return true;
}

// The first two fields are the attacker's striking frames; recoil is the frame it is thrown into
// by a full parry. The landing range is in the units of the record's distance.
struct Blow {
    int16_t frame_a, frame_b;
    int16_t reach_offset; // the distance that the guard's reach needs, less that reach
    int16_t recoil;
    int16_t lands_low, lands_high;
};

// In the duel's order.
constexpr Blow BLOWS[3] = {
    {71, 71, 0, 72, -1, 1},
    {83, 111, 1, 84, 0, 1},
    {94, 116, -1, 95, -1, 0},
};

// Step 6 with fighter i as the defender; answers whether it parried.
bool blow_step(DuelFormRecord* r, int i)
{
    Fighter f = fighter(r, i), o = fighter(r, 1 - i);
    bool parried = false;
    for (const Blow& blow : BLOWS) {
        if (*o.frame != blow.frame_a && *o.frame != blow.frame_b) {
            continue;
        }
        int16_t frame = *f.frame;
        bool guarding = frame >= 124 && frame <= 126;
        int16_t reach = frame == 124 ? 0 : frame == 125 ? -1 : 1;
        // A guard works at one exact distance, after the attacker's strike flag has been cleared.
        // Against the second blow, frame 125 guards at -1 + 1 = 0 and frame 126 at 1 + 1 = 2.
        if (guarding && r->distance == reach + blow.reach_offset && *o.strike == 0) {
            *f.frame = static_cast<int16_t>(frame == 124 ? 118 : frame == 125 ? 120 : 122);
            // In mode 2 the attacker also recoils and is held for 4 steps against the defender's
            // 2, which leaves the defender free first.
            if (*f.mode == 2) {
                *o.frame = blow.recoil;
                *o.hold = 4;
                *f.hold = 2;
            }
            parried = true;
            continue;
        }
        bool apart = r->b0 - r->b1 > 23;
        if (!apart && r->distance >= blow.lands_low && r->distance <= blow.lands_high) {
            // This must come before the strike flag is cleared, because duel_form_take_blow reads
            // the flag to decide on a second hit.
            duel_form_take_blow(r, i);
        }
        *o.strike = 0;
    }
    return parried;
}

void fighter0_input(DuelFormRecord* r, uint8_t x, uint8_t y, uint8_t first, uint8_t second)
{
    Fighter f = fighter(r, 0);
    r->mode0 = 0;
    if (first != 0) {
        r->mode0 = 1;
        // Steps off the edge position, which duel_form_step counts towards leaving.
        if (r->b0 == 160) {
            r->b0 = 159;
        }
    }
    if (second != 0) {
        r->mode0 = 2;
    }
    int16_t column = x < 48 ? 0 : x <= 208 ? 1 : 2;
    int16_t row = y < 64 ? 0 : y <= 192 ? 1 : 2;
    transition(f, static_cast<int16_t>(3 * row + column));
    // Done after the transition, so last keeps the frame being left. Clearing the hold lets
    // hold_step accept the guard at once.
    if (r->mode0 == 2 && r->hits0 <= 3) {
        r->frame0 = static_cast<int16_t>(column == 1 ? 124 : column == 0 ? 125 : 126);
        r->hold0 = 0;
    }
}

void fighter1_choice(DuelFormRecord* r)
{
    // A new choice is drawn once in 16 steps: 0 to 3 less the bias, then 4 more at even odds. With
    // a bias of 2 the first draw gives 0, 0, 0 or 1.
    if ((r->step_count & 15) == 0) {
        int16_t low = clamp(static_cast<int16_t>(random_below(r, 4) - r->choice_bias), 0, 3);
        r->choice = static_cast<int16_t>(low + (random_below(r, 2) != 0 ? 4 : 0));
    }
    // A higher skill means a shorter delay. Skill 0 looks back 0 to 9 steps, skill 3 looks back 0
    // to 3, and from 5 on the newest entry is used. The limit of 15 keeps the look back inside the
    // 16 entries.
    int16_t look = clamp(static_cast<int16_t>(10 - 2 * r->look_back_skill), 0, 15);
    int16_t back = random_below(r, look);
    int16_t seen = r->history0[static_cast<uint16_t>(r->step_count - back) & 15];

    int16_t d = clamp(r->distance, -2, 2);
    // The columns come out as 0 to 11: distance -2 gives 0 to 3, 0 gives 4 to 7 and 2 gives 8 to
    // 11, while -1 and 1 span eight each. Fighters far apart use the second twelve.
    int16_t column = d == -1 || d == 1 ? static_cast<int16_t>(2 * d + r->choice + 2)
                                       : static_cast<int16_t>(2 * d + (r->choice & 3) + 4);
    int16_t gap = static_cast<int16_t>(r->a1 - r->a0);
    bool apart = r->b0 - r->b1 > 23;
    if (apart || gap > 23 || gap < -23) {
        column = static_cast<int16_t>(column + 12);
    }
    // The row with the largest key not above the frame seen; the table
    // ends at a FFFFh key or at its end.
    int16_t best = 999;
    uint16_t chosen = 0;
    for (uint16_t j = 0; CHOICE_TABLE + CHOICE_ROW * j < CHOICE_TABLE_END; ++j) {
        auto at = static_cast<uint16_t>(CHOICE_TABLE + CHOICE_ROW * j);
        int16_t key = word_at(at);
        if (key == -1) {
            break;
        }
        auto diff = static_cast<int16_t>(seen - key);
        // Of equal differences the earlier row wins. With keys 60 and 70 and frame 71 seen, the
        // row of 70 is taken. If no key qualifies, planned1 keeps its former value.
        if (diff >= 0 && diff < best) {
            best = diff;
            chosen = at;
            r->planned1 = word_at(static_cast<uint16_t>(at + 2 + 2 * column));
        }
    }
    int16_t close = static_cast<int16_t>(r->b0 - r->b1);
    if (close >= -23 && close <= 23 && one_of(r->planned1, {16, 24, 31})) {
        r->planned1 = 0;
    }
    if (r->planned1 != 0 || r->strike0 != 0 || r->strike1 != 0) {
        duel_form_next_frame(r, 1, false);
        return;
    }
    int16_t key = word_at(chosen);
    int16_t z = r->distance;
    if (one_of(key, {85, 90, 102, 113})) {
        ++z;
    } else if (one_of(key, {74, 79, 96, 108})) {
        --z;
    }
    r->planned1 = z > 0 ? 126 : z < 0 ? 125 : 124;
    r->mode1 = 2;
    int16_t skill = r->look_back_skill;
    // The masks test bits of the count of 16-step blocks. At skill 4 the mask is 1, so steps 16 to
    // 31 go without a guard and steps 32 to 47 may have one; from skill 6 on the mask withholds
    // none.
    uint16_t mask = skill <= 1 ? 2113 : skill <= 3 ? 257 : skill <= 5 ? 1 : 0;
    if (r->hits1 > 3 || (static_cast<uint16_t>(r->step_count >> 4) & mask) != 0) {
        r->planned1 = r->b1 < 160 ? 8 : 12;
        duel_form_next_frame(r, 1, true);
        return;
    }
    // The guard is entered without the frame table, but the hold is left running, so hold_step can
    // still put the old frame back.
    r->last1 = r->frame1;
    r->frame1 = r->planned1;
}

} // namespace

void duel_form_set_tables(const uint8_t* image)
{
    // Copies 65536 bytes, so the image must be a full segment. It has to be done before the first
    // step.
    std::memcpy(tables.data(), image, tables.size());
}

void duel_form_start(DuelFormRecord* r, int16_t look_back_skill, int16_t choice_bias, bool started_as_hit,
                     uint32_t seed)
{
    *r = DuelFormRecord{};
    r->a0 = r->a1 = 160;
    r->b0 = 120;
    r->b1 = 80;
    r->frame0 = r->frame1 = FRAME_STANCE;
    r->look_back_skill = look_back_skill;
    r->choice_bias = choice_bias;
    // No frame equals -1, so the first step counts both frames as changed.
    r->last0 = r->last1 = -1;
    for (int k = 0; k < 16; ++k) {
        r->history0[k] = r->history1[k] = FRAME_HISTORY_FILL;
    }
    if (started_as_hit) {
        r->hits0 = 1;
        r->frame0 = FRAME_HIT;
        r->b0 = 128;
    }
    // The seed must be set before the draw on the next line.
    r->seed = seed;
    r->choice = random_below(r, 8);
}

int16_t duel_form_step(DuelFormRecord* r, uint8_t x, uint8_t y, uint8_t first_button, uint8_t second_button)
{
    // 1: a fall ends the fight; the histories.
    if (r->frame0 == FRAME_DOWN) {
        r->result = 1;
    }
    // Tested second, so if both fighters are down the result is 2. The step still runs to its end.
    if (r->frame1 == FRAME_DOWN) {
        r->result = 2;
    }
    // The histories are written before any input is handled, so even the newest entry fighter 1
    // can see is fighter 0's frame from before this step.
    ++r->step_count;
    r->history0[r->step_count & 15] = r->frame0;
    r->history1[r->step_count & 15] = r->frame1;

    // 2: the moves of changed frames and the arena's bounds.
    if (r->frame0 != r->last0 || r->frame1 != r->last1) {
        for (int i = 0; i < 2; ++i) {
            Fighter f = fighter(r, i);
            if (*f.frame != *f.last) {
                apply_moves(r, i);
            }
        }
        r->a0 = clamp(r->a0, 48, 276);
        r->a1 = clamp(r->a1, 48, 276);
        // The two are kept 16 apart in b. Below 110 fighter 0 is moved: b0 = 105 and b1 = 100 give
        // b0 = 116. Otherwise fighter 1 gives way: b0 = 120 and b1 = 110 give b1 = 104.
        if (r->b0 < 110) {
            int16_t floor = static_cast<int16_t>(r->b1 + 16);
            r->b0 = r->b0 < floor ? floor : r->b0;
            r->b0 = r->b0 > 160 ? 160 : r->b0;
        } else {
            r->b0 = r->b0 > 160 ? 160 : r->b0;
            int16_t top = static_cast<int16_t>(r->b0 - 16);
            r->b1 = r->b1 > top ? top : r->b1;
        }
        r->b1 = r->b1 < 60 ? 60 : r->b1;
        if (r->b0 == 160) {
            ++r->edge_count;
            // Leaving never replaces a fall found in the same step.
            if (r->edge_count > 32 && r->result == 0) {
                r->result = 3;
            }
        }
    }

    // 3: the distance.
    int16_t gap = static_cast<int16_t>(r->a1 - r->a0);
    // Rounds the gap to units of 16. Division cuts towards zero, so negative gaps need the extra
    // step down: -9 gives 0 and then -1. Distance 0 covers -8 to 7 and distance 1 covers 8 to 23.
    r->distance = static_cast<int16_t>((gap + 8) / 16);
    if (gap < -8) {
        --r->distance;
    }

    // 4-6: fighter 0.
    if (r->control == 0) {
        fighter0_input(r, x, y, first_button, second_button);
    } else {
        duel_form_next_frame(r, 0, false);
    }
    bool parried = hold_step(r, 0) && blow_step(r, 0);
    // A parry ends the step before fighter 1 chooses, so its recoil frame stands and no random
    // numbers are drawn for it.
    if (parried) {
        return r->result;
    }
    // 7: fighter 1.
    fighter1_choice(r);
    if (hold_step(r, 1)) {
        blow_step(r, 1);
    }
    return r->result;
}

void duel_form_take_blow(DuelFormRecord* r, int i)
{
    Fighter f = fighter(r, i), o = fighter(r, 1 - i);
    if (*f.hits > 3) {
        return;
    }
    // The draw comes before the test of the hits, so it is used up even at 3 hits. With luck a
    // fighter on 2 hits goes straight to 4 and falls.
    if (*o.strike != 0 && random_below(r, 2) != 0 && *f.hits < 3) {
        ++*f.hits;
    }
    ++*f.hits;
    if (*f.hits >= 4) {
        *f.hits = 4;
        *f.frame = FRAME_FALLING;
    } else {
        *f.frame = FRAME_HIT;
        *f.b = static_cast<int16_t>(*f.b + (i == 0 ? 8 : -8));
    }
}

void duel_form_next_frame(DuelFormRecord* r, int i, bool second_button)
{
    Fighter f = fighter(r, i);
    uint16_t row = row_of(*f.frame);
    // The last direction that leads to the planned frame, else the first
    // that lets the animation run on, else the centre.
    int16_t direction = -1;
    for (int16_t j = 0; j < 9; ++j) {
        uint8_t byte = byte_at(static_cast<uint16_t>(row + ROW_NEXT + j));
        int16_t next = static_cast<int8_t>(byte);
        if (next == *f.planned) {
            direction = j;
        }
        if ((next == *f.frame + 1 || byte == NEXT_FOLLOWING) && direction == -1) {
            direction = j;
        }
    }
    // The mode selects which forced frames apply, so it must be set before the transition, which
    // may then override the direction found.
    int16_t planned = *f.planned;
    *f.mode = second_button ? 2 : (planned < 8 || planned >= 62 ? 1 : 0);
    transition(f, direction == -1 ? 4 : direction);
}
