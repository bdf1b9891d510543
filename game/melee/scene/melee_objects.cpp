// The objects that lie on the floor (the mission's object among them):
// placing one puts its record and its drawable slot on the cell.
#include "game/melee/building/melee_building_internal.h"

namespace {

constexpr uint8_t PAIRED_RECORD = 2, PAIR_SECOND = 7;

} // namespace

// Records 2 and 7 are one object in two figures: placing 2 places 7.
void melee_place_object()
{
    if (melee_enter(melee_id(0xBE2E))) {
        return;
    }
    MeleeFrame f;
    uint8_t r = f.arg8(0), floor = f.arg8(1), state = f.arg8(3);
    uint16_t cell = f.arg(2);
    // A record is 8 bytes: active flag at 0, floor at 1, cell word at 2, state at 4, figure word
    // at 6. Record 7 thus starts at MELEE_OBJECTS + 56. The figure is not written here; it stays
    // as melee_reset_objects left it.
    auto record = static_cast<uint16_t>(MELEE_OBJECTS + 8 * r);
    melee_set_ds8(record, 1);
    melee_set_ds8(static_cast<uint16_t>(record + 1), floor);
    melee_set_ds16(static_cast<uint16_t>(record + 2), cell);
    auto slot = static_cast<uint16_t>(MELEE_OBJECT_SLOT + r);
    // The map is 77 cells wide and a cell is 4 pixels on a side. Cell 1000 is column 76 of row 12,
    // so x is 304 and y is 48. Positions are words, hence the doubled slot.
    melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * slot), static_cast<uint16_t>(4 * (cell % 77)));
    melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * slot), static_cast<uint16_t>(4 * (cell / 77)));
    melee_set_ds8(static_cast<uint16_t>(record + 4), state);
    // The second record goes to the same floor and cell in the same state. The call ends after one
    // level, since 7 is not the paired record.
    if (r == PAIRED_RECORD) {
        melee_call(melee_place_object, 0xBEA4, {PAIR_SECOND, floor, cell, state});
    }
    f.leave();
    melee_return();
}

namespace {

// Indexed by record number: record 0 gets figure 0, record 1 gets 368, record 8 gets 370.
constexpr uint16_t RESET_FIGURES[MELEE_OBJECT_COUNT] = {0, 368, 363, 365, 369, 366, 367, 364, 370};
// Only state 2 is drawn by melee_draw_object_if_shown, so state 1 and the 0 written by a reset
// both keep an object off the screen.
constexpr uint8_t SHOWN_STATE = 2, TAKEN_STATE = 1;
constexpr uint16_t TAKING_ACTION_TICKS = 30;

uint16_t record_field(uint8_t r, uint16_t field)
{
    return static_cast<uint16_t>(MELEE_OBJECTS + 8 * r + field);
}

// The body of the records' readers.
void answer_field(uint16_t offset, uint16_t field, bool word)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    uint16_t place = record_field(f.arg8(0), field);
    // The cell is the one field read as a word, as its number can pass 255; the byte fields come
    // back with a zero upper half.
    cpu.ax = word ? melee_ds16(place) : melee_ds8(place);
    f.leave();
    melee_return();
}

} // namespace

// Only the states and figures: where the objects lie stays as it was.
void melee_reset_objects()
{
    if (melee_enter(melee_id(0xBDBE))) {
        return;
    }
    for (uint8_t r = 0; r < MELEE_OBJECT_COUNT; ++r) {
        melee_set_ds8(record_field(r, 4), 0);
    }
    for (uint8_t r = 0; r < MELEE_OBJECT_COUNT; ++r) {
        melee_set_ds16(record_field(r, 6), RESET_FIGURES[r]);
    }
    melee_return();
}

void melee_object_active()
{
    answer_field(0xBE1A, 0, false);
}

void melee_object_floor()
{
    answer_field(0xBED6, 1, false);
}

void melee_object_cell()
{
    answer_field(0xBEEA, 2, true);
}

void melee_object_state()
{
    answer_field(0xBEC2, 4, false);
}

void melee_set_object_state()
{
    if (melee_enter(melee_id(0xBEFC))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(record_field(f.arg8(0), 4), f.arg8(1));
    f.leave();
    melee_return();
}

// Only the active byte is cleared. Floor, cell and state can still be read afterwards, so test the
// flag before relying on them.
void melee_deactivate_object()
{
    if (melee_enter(melee_id(0xBEAE))) {
        return;
    }
    MeleeFrame f;
    melee_set_ds8(record_field(f.arg8(0), 0), 0);
    f.leave();
    melee_return();
}

// Only the mission's record changes: taking record 2 leaves record 7.
void melee_object_taken()
{
    if (melee_enter(melee_id(0x69B6))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0);
    // The mission's table entry names the record, so the caller passes just the character who
    // takes it.
    auto s = static_cast<uint8_t>(melee_call(melee_mission_style, 0x69BE));
    melee_call(melee_set_object_state, 0x69C8, {s, TAKEN_STATE});
    melee_call(melee_deactivate_object_hooked, 0x69D0, {s});
    // The item kept for the character is the record number itself, and the action timer then
    // starts at 30 ticks.
    melee_set_ds8(static_cast<uint16_t>(MELEE_ITEM + a),
                  static_cast<uint8_t>(melee_call(melee_mission_style, 0x69D6)));
    melee_set_ds16(static_cast<uint16_t>(MELEE_ACTION_TIMER + 2 * a), TAKING_ACTION_TICKS);
    f.leave();
    melee_return();
}

void melee_draw_object()
{
    if (melee_enter(melee_id(0xBCCC))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint8_t r = f.arg8(1);
    auto slot = static_cast<uint16_t>(MELEE_OBJECT_SLOT + r);
    uint16_t n = melee_ds16(record_field(r, 6));
    // The record's figure is copied into the drawable slot before the drawing. The pixel position
    // is only read here, so melee_place_object must have filled it for this slot.
    melee_set_ds16(static_cast<uint16_t>(MELEE_FIGURE + 2 * slot), n);
    melee_call(melee_draw_figure, 0xBCFE,
               {page, n, melee_ds16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * slot)),
                melee_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * slot))});
    melee_call(melee_mark_character_rect, 0xBD0C, {static_cast<uint8_t>(slot)});
    f.leave();
    melee_return();
}

// Active, on this floor, in a revealed room and in the shown state.
void melee_draw_object_if_shown()
{
    if (melee_enter(melee_id(0xBF12))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0), r = f.arg8(1);
    // The tests run in this order and stop at the first failure: the cell is turned into a room
    // only for an active object on the current floor, so the old cell of a deactivated record is
    // never looked up.
    if (melee_byte_call(melee_object_active, 0xBF1C, {r}) != 0 &&
        melee_byte_call(melee_object_floor, 0xBF2C, {r}) == melee_ds8(MELEE_CURRENT_FLOOR)) {
        uint16_t cell = melee_call(melee_object_cell, 0xBF40, {r});
        uint16_t room = melee_call(melee_room_of_cell, 0xBF48, {cell});
        if (melee_byte_call(melee_room_present, 0xBF52, {static_cast<uint8_t>(room)}) != 0 &&
            melee_byte_call(melee_object_state, 0xBF62, {r}) == SHOWN_STATE) {
            melee_call(melee_draw_object_hooked, 0xBF74, {page, r});
        }
    }
    f.leave();
    melee_return();
}

// From record 8 down: a lower record lies over a higher one.
void melee_draw_objects()
{
    if (melee_enter(melee_id(0x6714))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0);
    // The counter is a signed int because the loop ends by going below 0; an unsigned one would
    // wrap round and never stop.
    for (int r = MELEE_OBJECT_COUNT - 1; r >= 0; --r) {
        melee_call(melee_draw_object_if_shown_hooked, 0x6728, {page, static_cast<uint8_t>(r)});
    }
    f.leave();
    melee_return();
}

// Figure 8 of the facing's group of 11 in the fallen's figure set; the
// walls near it are drawn again over it.
void melee_draw_fallen()
{
    if (melee_enter(melee_id(0x961C))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0);
    uint16_t j = f.arg(1);
    uint16_t base = melee_call(melee_figure_base_hooked, 0x9628, {j});
    uint8_t facing = melee_ds8(static_cast<uint16_t>(MELEE_FALLEN_FACING + j));
    // Facings are halved to pick the group, so facing 4 gives group 2 and figure base + 22 + 8,
    // that is base + 30.
    auto n = static_cast<uint16_t>(base + 11 * (facing / 2) + 8);
    uint16_t cell = melee_ds16(static_cast<uint16_t>(MELEE_FALLEN_CELL + 2 * j));
    auto row = static_cast<uint8_t>(cell / MELEE_MAP_COLUMNS);
    auto column = static_cast<uint16_t>(cell % MELEE_MAP_COLUMNS);
    melee_call(melee_draw_figure, 0x9690,
               {page, n, static_cast<uint16_t>(4 * column), static_cast<uint16_t>(4 * row)});
    melee_call(melee_redraw_walls_near_cell_hooked, 0x96A0, {page, cell});
    f.leave();
    melee_return();
}
