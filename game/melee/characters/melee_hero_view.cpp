// The hero's lines of view: the rooms on the four straight lines from his
// room through open passages, marked 2 on the line he faces and 1 on the
// others; slot 0's route costs them. Also the test whether a hunter would
// step into that view toward a room of many falls.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t MANY_FALLS = 5;

uint8_t view_mark(uint8_t room, uint16_t ret)
{
    return melee_call8(melee_room_view_mark, ret, {room});
}

} // namespace

// The room across side d of room r, when it lies on the grid in the same
// row or column; damaged step bytes cannot lead a walk elsewhere.
bool melee_room_across(uint8_t room, uint8_t d, uint8_t& next)
{
    if (room >= MELEE_ROOM_COUNT) {
        return false;
    }
    uint8_t row = room / MELEE_ROOM_COLUMNS, column = room % MELEE_ROOM_COLUMNS;
    auto n = static_cast<uint16_t>(room + melee_room_step(d));
    switch (d & 6) {
    case 0:
        if (row == 0 || n != room - MELEE_ROOM_COLUMNS) {
            return false;
        }
        break;
    case 2:
        if (column == MELEE_ROOM_COLUMNS - 1 || n != room + 1) {
            return false;
        }
        break;
    case 4:
        if (row == MELEE_ROOM_ROWS - 1 || n != room + MELEE_ROOM_COLUMNS) {
            return false;
        }
        break;
    default:
        if (column == 0 || n != room - 1) {
            return false;
        }
        break;
    }
    next = static_cast<uint8_t>(n);
    return true;
}

void melee_room_view_mark()
{
    melee_char_routine(melee_id(0x3356), [](MeleeFrame& f) {
        cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_ROOM_VIEW_MARK + f.arg8(0)));
    });
}

void melee_set_room_view_mark()
{
    melee_char_routine(melee_id(0x3366), [](MeleeFrame& f) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM_VIEW_MARK + f.arg8(0)), f.arg8(1));
    });
}

void melee_clear_room_view_marks()
{
    if (melee_enter(melee_id(0x3830))) {
        return;
    }
    for (uint16_t r = 0; r < MELEE_ROOM_COUNT; ++r) {
        melee_call(melee_set_room_view_mark, 0x3842, {r, 0});
    }
    melee_return();
}

// In building kind 2 a hall beyond the side hides what lies behind it.
void melee_view_passes()
{
    melee_char_routine(melee_id(0x2AE0), [](MeleeFrame& f) {
        uint8_t r = f.arg8(0), d = f.arg8(1);
        if (melee_ds8(MELEE_BUILDING_KIND) == 2) {
            auto next = static_cast<uint8_t>(r + melee_room_step(d));
            if (melee_call8(melee_room_tag, 0x2B04, {next}) != 0) {
                melee_char_answer(false);
                return;
            }
        }
        uint8_t kind = melee_call8(melee_passage_kind, 0x2B20, {r, static_cast<uint16_t>(d & 6)});
        melee_char_answer(kind == PASSAGE_OPEN || kind == PASSAGE_GAP);
    });
}

// A line ends at a closed side, at the grid's edge and after 13 rooms. In
// building kind 3 only the faced line is walked, with mark 0.
void melee_mark_hero_view()
{
    if (melee_enter(melee_id(0x3856))) {
        return;
    }
    melee_call(melee_clear_room_view_marks, 0x3859);
    uint8_t facing = melee_char8(MELEE_FACING, 0);
    bool kind3 = melee_ds8(MELEE_BUILDING_KIND) == 3;
    for (uint8_t d = 0; d < 8; d = static_cast<uint8_t>(d + 2)) {
        if (kind3 && d != facing) {
            continue;
        }
        uint8_t mark = kind3 ? 0 : facing == d ? 2 : 1;
        uint8_t room = melee_char8(MELEE_ROOM, 0);
        for (uint8_t n = 0; n < MELEE_ROOM_ROWS - 1; ++n) {
            uint8_t next = 0;
            if (melee_call(melee_view_passes, 0x3880, {room, d}) == 0 || !melee_room_across(room, d, next)) {
                break;
            }
            room = next;
            melee_call(melee_set_room_view_mark, 0x38A6, {room, mark});
        }
    }
    melee_return();
}

// A hunter about to step from outside the hero's view into it, toward a
// room where many have fallen. A neighbour off the grid is not in view.
void melee_route_towards_hero()
{
    melee_char_routine(melee_id(0x5B78), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0), d = f.arg8(1);
        uint8_t room = melee_char8(MELEE_ROOM, i), next = 0;
        if (melee_char8(MELEE_ALERT_STATE, i) != ALERT_HOSTILE || view_mark(room, 0x5B98) != 0 ||
            !melee_room_across(room, d, next) || view_mark(next, 0x5BB4) == 0) {
            melee_char_answer(false);
            return;
        }
        auto cell = static_cast<uint16_t>(melee_char16(MELEE_CELL, i) + melee_cell_step(d));
        uint8_t ahead = melee_call8(melee_room_of_cell, 0x5BD6, {cell});
        melee_char_answer(melee_call8(melee_room_counter, 0x5BE4, {ahead}) >= MANY_FALLS);
    });
}
