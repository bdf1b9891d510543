// The building's and scene's routines as the melee dispatcher finds them
// by code offset: a second sorted table that it consults for an offset its
// own table does not hold. Every routine here reports its own TraceId.
#include <algorithm>
#include <iterator>

#include "game/melee/building/melee_building_internal.h"

namespace {

// Maps a 16-bit code offset to a native routine and runs it. The table is fixed at compile time
// and its order is checked there, which lets the dispatcher use a binary search with no set-up at
// run time. A lookup either runs the one routine whose key matches exactly or reports failure and
// leaves the next step to the caller. The two functions at the end expose the keys by position, so
// other code can walk them without seeing the table.
struct BuildingRoute {
    uint16_t key;
    void (*routine)();
};

// Insert a new route at its place in key order, not at the end. Keys are exact entry offsets, not
// ranges: 0x1FB0 and 0x1FB2 are separate routines, and 0x1FB1 belongs to neither. The same routine
// could stand under two keys, but one key cannot lead to two routines.
constexpr BuildingRoute ROUTES[] = {
    {0x170E, melee_random_below},
    {0x1726, melee_chance_percent},
    {0x1F1E, melee_special_character_test},
    {0x1FB0, melee_noop_b},
    {0x1FB2, melee_noop_c},
    {0x20F2, melee_passage_kind},
    {0x212E, melee_passage_open},
    {0x215C, melee_set_passage_kind},
    {0x21DC, melee_noop_e},
    {0x21DE, melee_neighbour_room},
    {0x221C, melee_room_present},
    {0x223E, melee_set_room_present},
    {0x2276, melee_room_tag},
    {0x2298, melee_set_room_tag},
    {0x22BC, melee_mark_room},
    {0x231A, melee_set_random_room_mark},
    {0x2346, melee_clear_room_mark},
    {0x2366, melee_room_mark},
    {0x2388, melee_set_room_stairs},
    {0x23AC, melee_room_stairs},
    {0x23FE, melee_clear_room_counter},
    {0x2420, melee_increment_room_counter},
    {0x2440, melee_room_counter},
    {0x2462, melee_plan_floors},
    {0x2504, melee_reset_row_list},
    {0x252A, melee_random_floor_template},
    {0x2540, melee_clear_floor_plan},
    {0x25B8, melee_plan_floor},
    {0x2622, melee_mark_floor_rooms},
    {0x2646, melee_list_top_floor_rooms},
    {0x2696, melee_room_in_top_floor_list},
    {0x26E8, melee_set_border_passages},
    {0x2840, melee_wall_room_sides},
    {0x2A6E, melee_count_doors},
    {0x2AA8, melee_count_closed_sides},
    {0x303A, melee_passage_from_character},
    {0x3064, melee_door_ahead},
    {0x30C4, melee_plan_half_floor},
    {0x32C4, melee_room_fall_weight},
    {0x32D4, melee_set_room_fall_weight},
    {0x32E8, melee_add_room_fall_weight},
    {0x32FC, melee_room_route_weight},
    {0x330C, melee_set_room_route_weight},
    {0x3320, melee_add_room_route_weight},
    {0x3334, melee_room_kind},
    {0x3434, melee_lay_out_kind3_rooms},
    {0x352A, melee_kind23_mark_column},
    {0x36EA, melee_init_room_fall_weights},
    {0x3740, melee_room_exit_open},
    {0x3D56, melee_is_stairs_room},
    {0x3D90, melee_floor_entry_room},
    {0x3E92, melee_at_stairs_up},
    {0x3EC8, melee_at_stairs_down},
    {0x3F42, melee_reset_stairs_rooms},
    {0x3F70, melee_make_up_stairs_room},
    {0x3FDC, melee_make_down_stairs_room},
    {0x4048, melee_up_stairs_room_fits},
    {0x40A4, melee_down_stairs_room_fits},
    {0x4102, melee_room_along_direction},
    {0x4124, melee_place_up_stairs},
    {0x41A6, melee_place_down_stairs},
    {0x4228, melee_in_stairs_down_room},
    {0x4252, melee_in_stairs_up_room},
    {0x427C, melee_room_mark_test},
    {0x432A, melee_mark_rooms},
    {0x4526, melee_plan_building},
    {0x454A, melee_plan_building_with_floors},
    {0x4E22, melee_building_has_floors},
    {0x4E5C, melee_seed_random},
    {0x4E7C, melee_seed_random_with},
    {0x5460, melee_in_marked_tag_room},
    {0x5478, melee_room_has_marked_tag},
    {0x59C2, melee_way_blocked},
    {0x5A9E, melee_door_toward},
    {0x5B42, melee_passage_closed},
    {0x5BF2, melee_map_open_room},
    {0x5C70, melee_map_put_room_posts},
    {0x5CAE, melee_map_put_post},
    {0x5D0A, melee_map_wall_top},
    {0x5D58, melee_map_wall_bottom},
    {0x5DA6, melee_map_wall_left},
    {0x5DF4, melee_map_wall_right},
    {0x5E44, melee_map_open_passage_top},
    {0x5E94, melee_map_open_passage_bottom},
    {0x5EE2, melee_map_open_passage_left},
    {0x5F32, melee_map_open_passage_right},
    {0x5F82, melee_map_open_passage},
    {0x6408, melee_map_wall_line},
    {0x6468, melee_map_wall_side},
    {0x64B6, melee_map_put_posts},
    {0x66B6, melee_mission_style},
    {0x66C4, melee_style_table_a},
    {0x66E4, melee_style_table_b},
    {0x6B42, melee_rooms_same_tag},
    {0x6C5C, melee_place_mission_object},
    {0x6DE8, melee_place_objective_room},
    {0x6ED4, melee_room_fits_mission},
    {0x6F54, melee_room_fits_objective},
    {0x7108, melee_kind6_target_test},
    {0x7122, melee_mission_table_b},
    {0x7130, melee_mission_has_target},
    {0x713E, melee_is_kind12_target},
    {0x7158, melee_is_mission_character},
    {0x7172, melee_mission_table_c},
    {0x7180, melee_mission_table_d},
    {0x718E, melee_mission_table_e},
    {0x719C, melee_mission_target_alerted},
    {0x71DC, melee_clear_floor_entry_bytes},
    {0x7464, melee_floor_entry_cell},
    {0x82E0, melee_room_tag_changed},
    {0x8A34, melee_room_of_cell},
    {0x8A72, melee_room_of_character},
    {0x8A88, melee_room_centre_cell},
    {0xA02A, melee_map_clear},
    {0xA054, melee_map_put_border},
    {0xA0A8, melee_map_open_cell},
    {0xA0BA, melee_map_set_cell},
    {0xA0DC, melee_map_get_cell},
    {0xA0EA, melee_map_wall_cell},
    {0xA0FC, melee_map_wall_at},
    {0xA114, melee_map_cell_index},
    {0xA122, melee_map_square_origin},
    {0xA146, melee_map_bad_cell},
    {0xA892, melee_byte_to_word},
    {0xA948, melee_kind6_target_test_b},
    {0xAD2C, melee_room_on_border},
    {0xAD7A, melee_room_border_side},
    {0xBBD0, melee_clear_floor_bytes_a},
    {0xBE2E, melee_place_object},
    {0xC324, melee_init_room_index_tables},
    {0xC380, melee_room_row},
    {0xC390, melee_room_column},
    {0xC3A0, melee_room_at},
    {0xC798, melee_new_floor_map},
    {0xCE7C, melee_lay_out_kind2_rooms},
};

constexpr bool sorted_and_unique()
{
    // Starts at 1 so that each entry is compared with the one before it. Checking neighbours is
    // enough, since a strict rise from each key to the next orders the whole table.
    for (size_t i = 1; i < std::size(ROUTES); ++i) {
        // Equality fails as well as a descent: with a repeated key the search would find the first
        // entry and the second could not be reached.
        if (ROUTES[i - 1].key >= ROUTES[i].key) {
            return false;
        }
    }
    return true;
}
// Turns a misplaced or repeated key into a build error. Without it the binary search could miss
// routes that are present, and the dispatcher would return false for them.
static_assert(sorted_and_unique(), "the building table's keys are sorted and unique");

} // namespace

// True means that a routine was found and has returned, not that it succeeded. The routines take
// no parameters and return nothing through this call, so arguments and results have to travel by
// other means.
bool melee_building_dispatch(uint16_t offset)
{
    const BuildingRoute* end = std::end(ROUTES);
    // Finds the first entry whose key is not below the offset, which need not be a match: 0x1FB1
    // stops at 0x1FB2, and 0x1000 stops at the first entry, 0x170E. The comparison takes an entry
    // on the left and a bare offset on the right, as lower_bound requires.
    const BuildingRoute* found = std::lower_bound(
        std::begin(ROUTES), end, offset, [](const BuildingRoute& r, uint16_t key) { return r.key < key; });
    // The end test has to come first. An offset above the last key, such as 0xCE7D after 0xCE7C,
    // gives end, and reading a key there would go past the array. The second test turns away
    // offsets that fall between two keys.
    if (found == end || found->key != offset) {
        return false;
    }
    // Runs before the result is returned, so a caller that gets true must not run the routine
    // again.
    found->routine();
    return true;
}

// Taken from the array itself, so it follows when routes are added or removed. It is the upper
// limit for the index of melee_building_dispatch_key.
size_t melee_building_dispatch_key_count()
{
    return std::size(ROUTES);
}

// The index must be below the key count; it is not checked, and a larger one reads outside the
// table. Keys come out in ascending order, from 0x170E at index 0 to 0xCE7C at the last, so a
// caller can compare them with another sorted list in one pass.
uint16_t melee_building_dispatch_key(size_t index)
{
    return ROUTES[index].key;
}
