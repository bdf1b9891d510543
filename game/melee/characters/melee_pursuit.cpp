// Hostile pursuit: a hostile character follows route slot 0 toward the
// hero's room and, once it has noticed him, chases him by its mode (0 and
// 1 face him off and close in on his trail, mode 1 keeping seven cells on
// his line; 2-4 engage when he may be attacked, else close in along a row
// or column). Also the pursuer's chance to want to engage.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Plays one turn of a hostile character, entered at melee_hostile_step, which sets the route,
// looks around and then hands over by mode to melee_other_engage or melee_other_chase. Either may
// let melee_pursuer_chance draw for the pending flag first, and moves the character afterwards
// only if its MELEE_FIGHT_AUX is 0. The odds and the backing off are measured to the hero's trail
// cell, not to the cell he stands on. Straight directions are 0 up, 2 right, 4 down and 6 left,
// and the facing set early in a chase is the line that its later steps follow or reverse.
constexpr uint8_t KIND6_TARGET = 6;
constexpr uint8_t MODE1_REACH = 7, MODE1_KEEP = 6, BACK_OFF_REACH = 7;
constexpr uint8_t NEAR_TRAIL = 2;

uint8_t between(uint8_t a, uint8_t b, uint16_t ret)
{
    return melee_call8(melee_direction_between, ret, {a, b});
}
uint8_t opposite(uint8_t d, uint16_t ret)
{
    return melee_call8(melee_opposite_direction, ret, {d});
}
uint16_t random_below(uint16_t n, uint16_t ret)
{
    return melee_call(melee_random_below, ret, {n});
}
void step_if_clear(uint8_t i, uint8_t d, uint16_t ret)
{
    melee_call(melee_step_if_clear, ret, {i, d});
}
// The order of the arguments matters: this takes the direction from the hero to the character and
// wants it equal to his facing, so a neighbouring direction does not count.
bool hero_faces(uint8_t i, uint16_t ret)
{
    return between(0, i, ret) == melee_char8(MELEE_FACING, 0);
}
// Facing and move direction are written together; melee_approach_step and melee_pursuer_move later
// read the facing as the way to the hero.
void face_hero(uint8_t i, uint16_t ret)
{
    uint8_t d = between(i, 0, ret);
    melee_set_char8(MELEE_FACING, i, d);
    melee_set_char8(MELEE_MOVE_DIR, i, d);
}

struct TrailOffset {
    uint8_t column, row, dc, dr;
};
// Splits the trail cell's index into column (remainder) and row (quotient), then takes the
// character's distance from each. The two difference calls pass ids 0x10 and 0x20 beyond ret, so
// 0xB750 leads to 0xB760 and 0xB770; a new caller's id has to suit all three calls.
TrailOffset trail_offset(uint8_t i, uint16_t ret)
{
    uint16_t t = melee_call(melee_hero_trail_cell, ret);
    TrailOffset o{};
    o.column = static_cast<uint8_t>(t % MELEE_MAP_COLUMNS);
    o.row = static_cast<uint8_t>(t / MELEE_MAP_COLUMNS);
    o.dc = melee_call8(melee_abs_difference, static_cast<uint16_t>(ret + 0x10),
                       {melee_char8(MELEE_COLUMN, i), o.column});
    o.dr = melee_call8(melee_abs_difference, static_cast<uint16_t>(ret + 0x20),
                       {melee_char8(MELEE_ROW, i), o.row});
    return o;
}

// The bytes are added as int before the cast to 16 bits, so even 255 + 255 does not wrap. The
// bound itself is excluded: 1 and 2 are not in a span of 3.
bool in_span(uint16_t n, uint8_t a, uint8_t b)
{
    return static_cast<uint16_t>(a + b) < n;
}

} // namespace

// ---- The pursuer's chance -----------------------------------------------------------------

void melee_mode1_near_trail()
{
    melee_char_routine(melee_id(0xAF30), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The mode is tested first, so the trail is looked up for mode 1 alone.
        melee_char_answer(melee_char8(MELEE_MODE, i) == 1 &&
                          melee_call(melee_near_hero_trail, 0xAF44, {MODE1_REACH, i}) != 0);
    });
}

// Mode 0 close to the trail, mode 1 from a distance; a character not
// nearly in line with the trail cell has no chance.
void melee_pursuer_chance_percent()
{
    melee_char_routine(melee_id(0x1B80), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dc = f.arg8(1), dr = f.arg8(2);
        uint16_t p = 0;
        uint8_t mode = melee_char8(MELEE_MODE, i);
        // One small offset is enough. In mode 0, offsets 1 and 3 add up to 4 and give 70, while 2
        // and 2 have the same sum but fail here and give 0.
        if (dc < NEAR_TRAIL || dr < NEAR_TRAIL) {
            if (mode == 0) {
                p = in_span(3, dc, dr) ? 100 : in_span(5, dc, dr) ? 70 : 0;
            } else if (mode == 1 && melee_call(melee_mode1_near_trail, 0x1BC4, {i}) == 0) {
                // Sums up to 8 give 80, a sum of 9 gives 50, and from 10 on there is no chance.
                p = in_span(9, dc, dr) ? 80 : in_span(10, dc, dr) ? 50 : 0;
            }
        }
        cpu.ax = p;
    });
}

// A sure chance draws nothing.
void melee_chance_test()
{
    melee_char_routine(melee_id(0xB68A), [](MeleeFrame& f) {
        uint16_t p = melee_call(melee_pursuer_chance_percent, 0xB69E, {f.arg8(0), f.arg8(1), f.arg8(2)});
        // A chance of 0 still draws a number, and no unsigned number is below 0, so the answer is
        // no. Leaving that draw out would change how many random numbers a turn uses.
        melee_char_answer(p == 100 || random_below(100, 0xB6C0) < p);
    });
}

void melee_pursuer_chance()
{
    melee_char_routine(melee_id(0xB742), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t mode = melee_char8(MELEE_MODE, i);
        if (mode <= 1) {
            // Taken before the mode 1 tests, so these calls run even when the method then returns
            // without a draw.
            TrailOffset o = trail_offset(i, 0xB750);
            if (mode == 1) {
                uint8_t column = melee_char8(MELEE_COLUMN, i), row = melee_char8(MELEE_ROW, i);
                uint8_t hero_column = melee_char8(MELEE_COLUMN, 0), hero_row = melee_char8(MELEE_ROW, 0);
                // Mode 1 must share a row or column with the hero himself, although the odds below
                // use the offsets to his trail cell.
                if (column != hero_column && row != hero_row) {
                    return;
                }
                uint16_t apart =
                    static_cast<uint16_t>(melee_call8(melee_abs_difference, 0xB7A0, {hero_row, row}) +
                                          melee_call8(melee_abs_difference, 0xB7B0, {hero_column, column}));
                // Six cells apart is still too close; seven is the first distance that reaches the
                // draw.
                if (apart <= MODE1_KEEP) {
                    return;
                }
            }
            if (melee_call(melee_chance_test, 0xB7D4, {i, o.dc, o.dr}) == 1) {
                melee_call(melee_set_pending_flag, 0xB7E0, {i});
            }
        } else if (melee_call(melee_character_fully_in_view, 0xB7F0, {i}) == 1 &&
                   random_below(100, 0xB7FC) < 25) {
            // For modes above 1 distance plays no part: being fully in view and drawing 0 to 24
            // out of 100 is enough.
            melee_call(melee_set_pending_flag, 0xB80A, {i});
        }
    });
}

// ---- Pursuit ------------------------------------------------------------------------------

void melee_step_or_sidestep()
{
    melee_char_routine(melee_id(0xAE80), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), dir = f.arg8(1);
        // The wanted direction is tried first and the turned one only when that is closed, so at
        // most one step is asked for in a turn.
        if (melee_call(melee_step_closed, 0xAE90, {i, dir}) == 0) {
            step_if_clear(i, dir, 0xAE9E);
            return;
        }
        uint8_t d2 = melee_call8(melee_turn_by_preference, 0xAEAC, {i, dir});
        if (melee_call(melee_step_closed, 0xAEBA, {i, d2}) == 1) {
            // With both ways closed no step is taken, and the turn side flips unless the draw is
            // 0. Level 0 draws from two values and flips half the time; level 2 draws from four
            // and flips three times in four.
            if (random_below(static_cast<uint16_t>(melee_char8(MELEE_CHARACTER_LEVEL, i) + 2), 0xAED0) != 0) {
                melee_call(melee_flip_turn_side, 0xAEDC, {i});
            }
        } else {
            step_if_clear(i, d2, 0xAEEC);
        }
    });
}

void melee_approach_step()
{
    melee_char_routine(melee_id(0xB490), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_MODE, i) <= 1) {
            uint16_t t = melee_call(melee_hero_trail_cell, 0xB4A4);
            // Sharing either the column or the row is enough to go straight ahead. The step
            // follows the stored facing, so the caller must have turned the character to the hero
            // beforehand, as melee_other_chase does.
            if (melee_char8(MELEE_COLUMN, i) == t % MELEE_MAP_COLUMNS ||
                melee_char8(MELEE_ROW, i) == t / MELEE_MAP_COLUMNS) {
                step_if_clear(i, melee_char8(MELEE_FACING, i), 0xB4E4);
                return;
            }
        }
        melee_call(melee_line_up_with_trail, 0xB51C, {i});
    });
}

void melee_back_off_or_sidestep()
{
    melee_char_routine(melee_id(0xB526), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        TrailOffset o = trail_offset(i, 0xB534);
        auto sum = static_cast<int16_t>(melee_call8(melee_distance_term, 0xB560, {o.dc}) +
                                        melee_call8(melee_distance_term, 0xB56C, {o.dr}));
        // The limit goes through the same melee_distance_term as the two offsets, so both sides
        // are in the same measure. At or beyond the limit the character stays where it is.
        if (sum >= static_cast<int16_t>(melee_call8(melee_distance_term, 0xB578, {BACK_OFF_REACH}))) {
            return;
        }
        if (random_below(100, 0xB588) < 75) {
            step_if_clear(i, opposite(melee_char8(MELEE_FACING, i), 0xB59A), 0xB5A2);
        } else {
            melee_call(melee_step_off_trail_line, 0xB5B0, {i});
        }
    });
}

// Modes above 1 do nothing here.
void melee_pursuer_move()
{
    melee_char_routine(melee_id(0xB334), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t mode = melee_char8(MELEE_MODE, i);
        if (mode == 0) {
            // The level, the timer and backing off matter only while the hero looks straight at
            // the character; otherwise it simply approaches.
            if (!hero_faces(i, 0xB34C)) {
                melee_call(melee_approach_step, 0xB362, {i});
                return;
            }
            uint16_t r = random_below(100, 0xB370);
            // The chance to act at all grows with level: 60 in 100 at level 0, 75 at level 1, and
            // from level 3 the bound is 105, above every draw.
            auto bound = static_cast<uint16_t>(15 * melee_char8(MELEE_CHARACTER_LEVEL, i) + 60);
            if (r >= bound) {
                return;
            }
            // With the action timer at 0 the character approaches three times in four; while it is
            // running, only once in four.
            uint16_t threshold = melee_char16(MELEE_ACTION_TIMER, i) == 0 ? 75 : 25;
            if (random_below(100, 0xB3AA) < threshold) {
                melee_call(melee_approach_step, 0xB3BA, {i});
            } else {
                melee_call(melee_back_off_or_sidestep, 0xB3C6, {i});
            }
        } else if (mode == 1) {
            uint16_t t = melee_call(melee_hero_trail_cell, 0xB3D4);
            auto column = static_cast<uint8_t>(t % MELEE_MAP_COLUMNS),
                 row = static_cast<uint8_t>(t / MELEE_MAP_COLUMNS);
            uint8_t c = melee_char8(MELEE_COLUMN, i), w = melee_char8(MELEE_ROW, i);
            if (c != column && w != row) {
                melee_call(melee_line_up_with_trail, 0xB41C, {i});
                return;
            }
            // The character shares the trail's row or column here, so one difference is 0 and the
            // sum fits a byte.
            auto s = static_cast<uint8_t>(melee_call8(melee_abs_difference, 0xB430, {w, row}) +
                                          melee_call8(melee_abs_difference, 0xB440, {c, column}));
            uint8_t facing = melee_char8(MELEE_FACING, i);
            // At 6 cells it steps back and at 7 it steps forward, so it hovers around that
            // distance instead of standing still.
            step_if_clear(i, s < MODE1_REACH ? opposite(facing, 0xB45A) : facing, 0xB480);
        }
    });
}

void melee_other_chase()
{
    melee_char_routine(melee_id(0xB1C0), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_NOTICED_HERO, i) != 0 && !hero_faces(i, 0xB1D6)) {
            // This flag makes melee_other_turn call melee_other_turn_to_hero on later turns
            // instead of choosing a step.
            melee_set_char8(MELEE_FACES_HERO, i, 1);
            face_hero(i, 0xB1F4);
        }
        if (melee_call(melee_hero_within_8, 0xB20E, {0, i}) != 0) {
            melee_set_char8(MELEE_NEAR_HERO, i, 1);
            face_hero(i, 0xB228);
            if (melee_call(melee_mode1_near_trail, 0xB240, {i}) != 0) {
                melee_call(melee_step_or_sidestep, 0xB25C,
                           {i, opposite(melee_char8(MELEE_FACING, i), 0xB252)});
            } else {
                melee_call(melee_pursuer_chance, 0xB26A, {i});
                // Read after the chance has run, so a value set during that call already holds
                // back this turn's move.
                if (melee_char8(MELEE_FIGHT_AUX, i) == 0) {
                    melee_call(melee_pursuer_move, 0xB280, {i});
                }
            }
        } else {
            melee_set_char8(MELEE_NEAR_HERO, i, 0);
            melee_call(melee_hero_or_route_step, 0xB2A4, {i});
        }
    });
}

// Closing in against the hero's own cell, backing away near his trail.
void melee_other_close_in()
{
    melee_char_routine(melee_id(0xAF4E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The direction from the hero to the character, which is the way to back off; its opposite
        // faces him.
        uint8_t dh = between(0, i, 0xAF5C);
        if (melee_call(melee_pursuer_near_trail, 0xAF6A, {i}) != 0) {
            melee_set_char8(MELEE_FACING, i, opposite(dh, 0xAF78));
            melee_call(melee_step_or_sidestep, 0xAF8A, {i, dh});
            return;
        }
        uint8_t column = melee_char8(MELEE_COLUMN, i), row = melee_char8(MELEE_ROW, i);
        uint8_t hero_column = melee_char8(MELEE_COLUMN, 0), hero_row = melee_char8(MELEE_ROW, 0);
        // 8 stands for no difference on that axis. At column 5 with the hero at column 9 in the
        // same row, h is 2 and v is 8, and the equal row picks h.
        uint8_t h = column == hero_column ? 8 : column < hero_column ? 2 : 6;
        uint8_t v = row == hero_row ? 8 : row < hero_row ? 4 : 0;
        uint8_t d = column == hero_column                  ? v
                    : row == hero_row                      ? h
                    : melee_char8(MELEE_TURN_SIDE, i) == 0 ? v
                                                           : h;
        // Turns a leftover 8 into 0, which happens when both share one cell; 0, 2, 4 and 6 stay as
        // they are.
        d &= 6;
        // The test looks along the direct line to the hero, not along d, yet it is d that gets
        // turned.
        if (melee_call(melee_way_blocked, 0xB04A, {i, between(i, 0, 0xB03C)}) != 0) {
            d = melee_call8(melee_turn_by_preference, 0xB058, {i, d});
        }
        melee_call(melee_walk_unless_vetoed, 0xB06E, {i, d});
    });
}

void melee_other_engage()
{
    melee_char_routine(melee_id(0xB2AE), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_hero_attackable, 0xB2BA, {i}) != 0) {
            melee_call(melee_pursuer_chance, 0xB2C6, {i});
            if (melee_char8(MELEE_FIGHT_AUX, i) == 0) {
                melee_call(melee_line_up_with_trail, 0xB2DA, {i});
            }
            return;
        }
        melee_call(melee_set_action_delay, 0xB2E6, {i});
        if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
            melee_call(melee_hero_or_route_step, 0xB2FC, {i});
        } else {
            melee_call(melee_other_close_in, 0xB30A, {i});
        }
    });
}

// Arrived at its route's target without having noticed the hero, a hunter
// gives up.
void melee_hostile_step()
{
    melee_char_routine(melee_id(0xB11A), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // Only the character in slot 6 can keep another route slot, and only while the mission
        // target is alerted.
        if (i != KIND6_TARGET || melee_call(melee_mission_target_alerted, 0xB128) == 0) {
            melee_call(melee_set_route_slot, 0xB13E, {i, 0});
        }
        melee_call(melee_look_around, 0xB150, {i, melee_char8(MELEE_ROOM, i)});
        // Checked after looking around, so a hero noticed in that call keeps the hunt going.
        if (melee_char8(MELEE_NOTICED_HERO, i) == 0 &&
            melee_call(melee_route_target_reached, 0xB160, {i}) != 0) {
            melee_set_char8(MELEE_HALL_COUNT, i, 0);
            melee_call(melee_set_alert_state, 0xB17C, {i, ALERT_CALM});
            return;
        }
        uint8_t mode = melee_char8(MELEE_MODE, i);
        if (mode >= 2 && mode <= 4) {
            melee_call(melee_other_engage, 0xB19A, {i});
            return;
        }
        // Modes above 4 still chase, but melee_pursuer_chance gives them the in-view draw and
        // melee_pursuer_move does nothing for them.
        if (mode > 4) {
            melee_call(melee_noop_h, 0xB1AC);
        }
        melee_call(melee_other_chase, 0xB1B6, {i});
    });
}
