// Revealing rooms: the hero looks from his room along the four main
// directions; each room he sees becomes present and is drawn, a hall all
// at once (one hall per look), and its area becomes the pending rectangle
// the next redraw copies. Looks also let the hero and the others notice
// each other. Opening a door turns it into a gap.
#include <algorithm>

#include "game/melee/scene/melee_scene_internal.h"

namespace {

// Turns a look into rooms made present, drawn pages and noticed characters. A view starts in the
// looker's own room, then walks the four even directions room by room, looking into each room it
// reaches. An untagged room is drawn directly on three pages, while a tagged one brings in its
// whole hall on page 4 and leaves a rectangle for a later copy. The routines share
// MELEE_REVEALED_THIS_STEP and MELEE_SOMEONE_NOTICED, which the start of a view clears.
constexpr uint8_t FLOORS_BUILDING = 1, HERO = 0, BOTTOM_ROW = MELEE_ROOM_ROWS - 1;
constexpr int16_t ROOM_PIXELS = 28, RECT_BEFORE = 8, RECT_BEYOND = 44, RECT_RIGHT = 319, RECT_BOTTOM = 399;

// ret moves on by 9 for each page, so the list 4, 2, 0 starting at 0x2E0C makes its calls with
// 0x2E0C, 0x2E15 and 0x2E1E.
void build_on(std::initializer_list<uint16_t> pages, uint8_t r, uint16_t ret)
{
    for (uint16_t page : pages) {
        melee_call(melee_build_room, ret, {page, r});
        ret = static_cast<uint16_t>(ret + 9);
    }
}

// The room beyond side d of r, or none where the step would leave the
// grid or wrap to the next row.
bool room_beyond(uint8_t r, uint8_t d, uint8_t& next)
{
    // The sum is cut to a byte, so a step up from the first row becomes a high number, which the
    // one upper test is there to reject as well. next is written even when the answer is false, so
    // it counts only after true.
    next = static_cast<uint8_t>(r + melee_room_step(d));
    if (next >= MELEE_ROOM_COUNT) {
        return false;
    }
    // Bit 1 is set in 2 and 6, the sideways steps, which must keep the row; 0 and 4 must keep the
    // column.
    bool across = (d & 2) != 0;
    return across ? next / MELEE_ROOM_COLUMNS == r / MELEE_ROOM_COLUMNS
                  : next % MELEE_ROOM_COLUMNS == r % MELEE_ROOM_COLUMNS;
}

// first and last are room numbers, the four edges are rows and columns, and both ends belong to
// the hall.
struct Hall {
    uint8_t count = 0, first = 0, last = 0, top = 0, bottom = 0, left = 0, right = 0;
};

Hall reveal_hall(uint8_t b, uint8_t tag)
{
    Hall h;
    // The bounds grow outward from b. count stays 0 here because the loop meets b itself, whose
    // tag the caller passes, so it ends at 1 or more and maybe_bring_in has a room to draw from.
    h.first = h.last = b;
    h.top = h.bottom = melee_call8(melee_room_row, 0x2B62, {b});
    h.left = h.right = melee_call8(melee_room_column, 0x2B70, {b});
    for (uint16_t j = 0; j < MELEE_ROOM_COUNT; ++j) {
        auto room = static_cast<uint8_t>(j);
        if (melee_call8(melee_room_tag, 0x2BA2, {j}) != tag) {
            continue;
        }
        ++h.count;
        melee_call(melee_set_room_present, 0x2BB8, {j, 1});
        // Built on page 4 alone; the pending rectangle set afterwards lets the copies carry the
        // hall to the other pages.
        melee_call(melee_build_room, 0x2BC4, {4, j});
        h.first = std::min(h.first, room);
        h.last = std::max(h.last, room);
        uint8_t row = melee_call8(melee_room_row, 0x2BF0, {j});
        uint8_t column = melee_call8(melee_room_column, 0x2BFC, {j});
        h.top = std::min(h.top, row);
        h.left = std::min(h.left, column);
        h.bottom = std::max(h.bottom, row);
        h.right = std::max(h.right, column);
    }
    return h;
}

// Only the picked room is tried, and only when it has no stairs.
void maybe_bring_in(const Hall& h, uint8_t tag)
{
    uint8_t pick = melee_scene_draw(h.count, 0x2C6A);
    uint8_t k = 0;
    // k numbers the hall's rooms in rising order, skipping rooms of other tags between first and
    // last, so pick 0 is the hall's lowest room.
    for (uint16_t j = h.first; j <= h.last; ++j) {
        if (melee_call8(melee_room_tag, 0x2C8A, {j}) != tag) {
            continue;
        }
        if (k == pick && melee_call8(melee_room_stairs, 0x2CA2, {j}) == 0) {
            // Level 3 gives 10 * 3 + 20 = 50, which a draw from 0 to 99 falls below half the time;
            // from level 8 on the value is at least 100 and the draw cannot miss.
            auto chance = static_cast<uint16_t>(10 * melee_ds8(MELEE_LEVEL) + 20);
            if (melee_call(melee_random_below, 0x2CB6, {100}) < chance) {
                uint8_t hero_room = melee_char8(MELEE_ROOM, HERO);
                // Nobody is brought into an occupied room, or into a hall the hero already stands
                // in.
                if (j != hero_room && melee_call(melee_room_has_character, 0x2CDE, {j}) == 0 &&
                    melee_call8(melee_room_tag, 0x2CEC, {hero_room}) != tag) {
                    melee_call(melee_bring_in_at_room, 0x2CFA, {j});
                }
                return;
            }
        }
        ++k;
    }
}

void set_pending_rect(const Hall& h)
{
    // For a hall in columns 2 to 4 the left edge is 56 - 8 = 48 and the right edge 112 + 44 = 156,
    // which is 16 pixels past the far side of column 4.
    auto from = [](uint8_t x) { return static_cast<int16_t>(ROOM_PIXELS * x); };
    melee_set_ds16(MELEE_PENDING_LEFT,
                   static_cast<uint16_t>(std::max<int16_t>(0, from(h.left) - RECT_BEFORE)));
    melee_set_ds16(MELEE_PENDING_TOP, static_cast<uint16_t>(std::max<int16_t>(0, from(h.top) - RECT_BEFORE)));
    melee_set_ds16(MELEE_PENDING_RIGHT,
                   static_cast<uint16_t>(std::min<int16_t>(RECT_RIGHT, from(h.right) + RECT_BEYOND)));
    melee_set_ds16(MELEE_PENDING_BOTTOM,
                   static_cast<uint16_t>(std::min<int16_t>(RECT_BOTTOM, from(h.bottom) + RECT_BEYOND)));
    melee_set_ds8(MELEE_PENDING_RECT_FLAG, 1);
}

} // namespace

// Does its work only while MELEE_REVEALED_THIS_STEP is 0, so a second hall met in the same look
// stays absent and can be revealed by a later one. The fight-over check runs either way.
void melee_reveal_room()
{
    melee_char_routine(melee_id(0x2B38), [](MeleeFrame& f) {
        uint8_t b = f.arg8(0);
        if (melee_ds8(MELEE_REVEALED_THIS_STEP) == 0) {
            melee_set_ds8(MELEE_REVEALED_THIS_STEP, 1);
            uint8_t tag = melee_call8(melee_room_tag, 0x2B7C, {b});
            if (tag == 0) {
                // This call clears the flag again, so the looks made from the untagged room can
                // still reveal one hall.
                melee_call(melee_reveal_view_from_room, 0x2B8C, {HERO, b});
            } else {
                Hall h = reveal_hall(b, tag);
                maybe_bring_in(h, tag);
                set_pending_rect(h);
            }
        }
        melee_call(melee_check_fight_over, 0x2DC2);
    });
}

void melee_look_into_room()
{
    melee_char_routine(melee_id(0x2DC6), [](MeleeFrame& f) {
        uint8_t n = f.arg8(0), r = f.arg8(1);
        // Only the hero's look reveals; another character's look goes straight to the noticing
        // below.
        if (n == HERO && melee_call8(melee_room_present, 0x2DD8, {r}) == 0) {
            if (melee_call8(melee_room_tag, 0x2DE4, {r}) != 0) {
                melee_call(melee_reveal_room, 0x2DF0, {r});
            } else {
                melee_call(melee_set_room_present, 0x2E00, {r, 1});
                build_on({4, 2, 0}, r, 0x2E0C);
            }
        }
        for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            if (melee_char8(MELEE_ACTIVE, i) != 0 &&
                melee_call(melee_character_fully_in_view, 0x2E4C, {i}) == 1 && i != n &&
                melee_char8(MELEE_ROOM, i) == r) {
                // The lower index goes first, so character 3 seeing the hero and the hero seeing
                // character 3 both pass 0, 3.
                melee_call(melee_alert_character, 0x2E86, {std::min(n, i), std::max(n, i)});
            }
        }
        if (melee_ds8(MELEE_SOMEONE_NOTICED) != 0) {
            melee_call(melee_redraw_view, 0x2EA0);
            // Cleared after the redraw, so the next room of the same look redraws only if somebody
            // else is noticed.
            melee_set_ds8(MELEE_SOMEONE_NOTICED, 0);
        }
    });
}

// Sight runs room after room until a wall, a closed door or the grid's
// edge stops it.
void melee_look_along()
{
    melee_char_routine(melee_id(0xB8DA), [](MeleeFrame& f) {
        uint8_t n = f.arg8(0), cur = f.arg8(1), d = f.arg8(2);
        for (uint16_t steps = 0; steps < MELEE_ROOM_COUNT; ++steps) {
            // The side of the current room is tested before the step, so the starting room is not
            // looked into here; melee_reveal_view_from_room does that first.
            if (melee_call(melee_view_passes, 0xB8EC, {cur, d}) != 1) {
                return;
            }
            uint8_t next = 0;
            if (!room_beyond(cur, d, next)) {
                return;
            }
            cur = next;
            melee_call(melee_look_into_room, 0xB912, {n, cur});
        }
    });
}

void melee_reveal_view_from_room()
{
    melee_char_routine(melee_id(0xB86C), [](MeleeFrame& f) {
        uint8_t n = f.arg8(0), b = f.arg8(1);
        // The hero's new look forgets who had noticed him among all the others; another
        // character's look resets its own mark only.
        if (n == HERO) {
            for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
                melee_set_char8(MELEE_NOTICED_HERO, i, 0);
            }
        } else {
            melee_set_char8(MELEE_NOTICED_HERO, n, 0);
        }
        melee_set_ds8(MELEE_REVEALED_THIS_STEP, 0);
        melee_set_ds8(MELEE_SOMEONE_NOTICED, 0);
        melee_call(melee_look_into_room, 0xB8A6, {n, b});
        for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
            melee_call(melee_look_along, static_cast<uint16_t>(0xB8B6 + 4 * d), {n, b, d});
        }
    });
}

// Outside the building with floors every door is an outer one: walking
// into it is a withdrawal. The entry door below the bottom row ends the
// melee. After the ending has begun only this room's side of the doorway
// is opened.
void melee_open_door()
{
    melee_char_routine(melee_id(0x6006), [](MeleeFrame& f) {
        uint8_t r = f.arg8(0), d = f.arg8(1);
        if (melee_scene_building() != FLOORS_BUILDING) {
            melee_call(melee_record_withdrawal, 0x6018);
            melee_call(melee_begin_ending, 0x601B);
            return;
        }
        // Tested before the neighbour is worked out, since the step down from here would leave the
        // grid.
        if (melee_call8(melee_room_row, 0x6026, {r}) == BOTTOM_ROW && d == 4) {
            melee_call(melee_begin_ending, 0x6036);
            return;
        }
        uint8_t opp = melee_call8(melee_opposite_direction, 0x6042, {d});
        auto next = static_cast<uint8_t>(r + melee_room_step(d));
        // Read once, so the building, the map and the reveal below agree on whether the far room
        // is touched.
        bool far_side = melee_ds8(MELEE_ENDING_STARTED) == 0;
        // The kind changes before anything is drawn, because wall figures are picked by passage
        // kind and would otherwise still show the door.
        melee_call(melee_set_passage_kind_hooked, 0x6068, {r, d, PASSAGE_GAP});
        melee_call(melee_build_room, 0x6074, {4, r});
        if (far_side) {
            melee_call(melee_build_room, 0x6088, {4, next});
        }
        melee_call(melee_map_open_passage, 0x6094, {r, d});
        if (far_side) {
            melee_call(melee_map_open_passage, 0x60A8, {next, opp});
        }
        bool next_present = melee_call8(melee_room_present, 0x60B4, {next}) != 0;
        if (far_side && !next_present && r == melee_char8(MELEE_ROOM, HERO)) {
            melee_call(melee_reveal_room, 0x60D8, {next});
        }
        // Asked again because melee_reveal_room may just have made the room present; one present
        // side is enough for the doorway to be drawn.
        next_present = melee_call8(melee_room_present, 0x60E4, {next}) != 0;
        if (melee_call8(melee_room_present, 0x60F0, {r}) != 0 || next_present) {
            for (uint16_t page : {4, 2, 0}) {
                melee_call(melee_draw_door, static_cast<uint16_t>(0x6100 + page), {page, r, d});
            }
        }
    });
}
