// Marking a room present on the current floor, which the floor plan, the
// floor build and revealing share; it keeps the count of rooms not yet
// present.
#include "game/melee/building/melee_building_internal.h"

// The count drops whenever the room was not present, whatever v is.
void melee_set_room_present()
{
    if (melee_enter(melee_id(0x223E))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    if (melee_byte_call(melee_room_present, 0x2248, {k}) == 0) {
        melee_set_ds8(MELEE_UNREVEALED_COUNT, static_cast<uint8_t>(melee_ds8(MELEE_UNREVEALED_COUNT) - 1));
    }
    melee_set_ds8(melee_room_field(k, MELEE_ROOM_PRESENT), f.arg8(1));
    f.leave();
    melee_return();
}

namespace {

constexpr uint16_t ORNAMENT_FIGURE = 371;

uint16_t mission_has_target(uint16_t ret)
{
    return melee_call(melee_mission_has_target_hooked, ret);
}

} // namespace

// The map first, the pages cleared, the view on the hero, the rooms, then
// page 4 copied to the view page and the screen.
void melee_build_floor()
{
    if (melee_enter(melee_id(0xC7A8))) {
        return;
    }
    melee_call(melee_new_floor_map, 0xC7AB);
    melee_call(melee_clear_page, 0xC7B2, {0});
    melee_call(melee_clear_page, 0xC7BB, {2});
    melee_call(melee_clear_page, 0xC7C4, {4});
    melee_call(melee_view_to_hero, 0xC7C9);
    melee_call(melee_build_floor_rooms, 0xC7CC);
    melee_call(melee_show_view_page_hooked, 0xC7D7, {4, 2});
    melee_call(melee_show_view_page_hooked, 0xC7E2, {4, 0});
    melee_call(melee_map_put_border, 0xC7E7);
    melee_return();
}

// Rows from the top, columns from the right: the order of the ornaments'
// draws in the melee's random sequence.
void melee_build_floor_rooms()
{
    if (melee_enter(melee_id(0x2898))) {
        return;
    }
    bool with_floors = melee_ds8(MELEE_BUILDING_KIND) == 1;
    for (uint8_t row = 0; row < MELEE_ROOM_ROWS; ++row) {
        for (int column = MELEE_ROOM_COLUMNS - 1; column >= 0; --column) {
            auto k =
                static_cast<uint8_t>(melee_call(melee_room_at, 0x28B4, {row, static_cast<uint8_t>(column)}));
            uint16_t mark = with_floors ? mission_has_target(0x28C8) : 1;
            if (mark != 0) {
                melee_call(melee_set_room_present, 0x28DA, {k, 1});
            }
            melee_call(melee_build_room, 0x28E6, {4, k});
            if (melee_byte_call(melee_room_present_hooked, 0x28EF, {k}) != 0) {
                melee_call(melee_build_room, 0x28FE, {2, k});
            }
            if (mission_has_target(0x2906) != 0 && melee_byte_call(melee_room_tag_hooked, 0x2912, {k}) == 0 &&
                melee_ds8(MELEE_BUILDING_KIND) == 1 &&
                melee_call(melee_count_doors_hooked, 0x292C, {k}) == 0 &&
                melee_call(melee_random_below_hooked, 0x2938, {3}) == 0) {
                melee_call(melee_draw_room_ornament, 0x2946, {k});
            }
        }
    }
    melee_return();
}

// The same ornament at the room's centre on pages 4, 2 and 0.
void melee_draw_room_ornament()
{
    if (melee_enter(melee_id(0x2986))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0);
    uint16_t r = melee_call(melee_random_below_hooked, 0x2990, {4});
    auto n = static_cast<uint16_t>(ORNAMENT_FIGURE + r);
    auto x = static_cast<uint16_t>(28 * melee_call(melee_room_column, 0x29A0, {k}) + 14);
    auto y = static_cast<uint16_t>(28 * melee_call(melee_room_row, 0x29B2, {k}) + 14);
    for (uint16_t page : {4, 2, 0}) {
        melee_call(melee_draw_figure, static_cast<uint16_t>(0x29C8 + page), {page, n, x, y});
    }
    f.leave();
    melee_return();
}

void melee_view_to_hero()
{
    if (melee_enter(melee_id(0xD6F0))) {
        return;
    }
    uint16_t top = melee_call(melee_view_top_for_y, 0xD6F8, {melee_ds16(MELEE_PIXEL_Y)});
    melee_set_ds16(MELEE_VIEW_TOP, top);
    melee_call(melee_set_view_start, 0xD701);
    melee_return();
}

// Page a onto page b, the whole 320 by 400 area in place.
void melee_show_view_page()
{
    if (melee_enter(melee_id(0xD620))) {
        return;
    }
    MeleeFrame f;
    melee_call(melee_copy_rect, 0xD63C, {f.arg8(0), 0, 0, 320, 400, f.arg8(1), 0, 0});
    f.leave();
    melee_return();
}
