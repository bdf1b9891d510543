// What the melee's second form shares inside unwired/: the one accessor of
// the data image, the report, the random-modulo rule, the fields several
// files use, and every function of the form by the file that holds it.
// Arguments are plain values: character 0-6 (0 the hero), room 0-153,
// cell 0-7545, direction 0-7; tests answer 0 for no or open.
#pragma once

#include <cstdint>

#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "unwired/headless_melee.h"
#include "unwired/headless_melee_data.h"

// ---- The data image -----------------------------------------------------------
// Every access goes through these: the offset wraps at 65536 (a negative one
// addresses the top of the segment), words and double words little-endian.
inline uint8_t hm_u8(int offset)
{
    return data_segment_image[static_cast<uint16_t>(offset)];
}
inline void hm_set_u8(int offset, uint32_t value)
{
    data_segment_image[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(value);
}
inline uint16_t hm_u16(int offset)
{
    return static_cast<uint16_t>(hm_u8(offset) | (hm_u8(offset + 1) << 8));
}
inline void hm_set_u16(int offset, uint32_t value)
{
    hm_set_u8(offset, value & 0xFFu);
    hm_set_u8(offset + 1, (value >> 8) & 0xFFu);
}
inline uint32_t hm_u32(int offset)
{
    return static_cast<uint32_t>(hm_u16(offset)) | (static_cast<uint32_t>(hm_u16(offset + 2)) << 16);
}
inline void hm_set_u32(int offset, uint32_t value)
{
    hm_set_u16(offset, value & 0xFFFFu);
    hm_set_u16(offset + 2, value >> 16);
}
inline int8_t hm_s8(int offset)
{
    return static_cast<int8_t>(hm_u8(offset));
}
inline int16_t hm_s16(int offset)
{
    return static_cast<int16_t>(hm_u16(offset));
}

// A table by index: bytes at table + i, words at table + 2i.
inline uint8_t hm_u8_at(int table, int i)
{
    return hm_u8(table + i);
}
inline void hm_set_u8_at(int table, int i, uint32_t value)
{
    hm_set_u8(table + i, value);
}
inline uint16_t hm_u16_at(int table, int i)
{
    return hm_u16(table + 2 * i);
}
inline void hm_set_u16_at(int table, int i, uint32_t value)
{
    hm_set_u16(table + 2 * i, value);
}

// The bare offset of the live routine entered (code segment 1000h).
inline void hm_report(uint16_t offset)
{
    if (runtime_hooks.headless_trace_hook != nullptr) {
        runtime_hooks.headless_trace_hook(offset);
    }
}

// The live melee_random_below (1000:170E): a draw modulo n as the 8086's
// signed remainder; n = 0 gives 0, as the melee's divide handler leaves it.
int hm_random_below(int n);

// The host record given to headless_melee_init (may be null).
extern const HeadlessMeleeOps* hm_ops;

// The fields several files use are in headless_melee_data.h.

// ---- headless_melee_frame.cpp (frame, random, stubs) ---------------------------
// (public entries in headless_melee.h)
// Live leaves the frame writes out, for every caller in the form.
bool hm_room_has_character(int r);           // 1000:15E0: an active one, the hero too
void hm_set_alert_state_2(int i, int state); // 1000:AA24
void hm_set_alert_by_alarm(int i);           // 1000:54B8: hostile once the alarm is raised

// ---- headless_melee_step.cpp (per-character step) ------------------------------
void headless_melee_update_character(int i);
// Live leaves the step writes out, for every caller in the form.
int hm_action_phase(int i);       // 1000:38EA
int hm_smaller(int a, int b);     // 1000:1756: of two signed words
int hm_mission_style();           // 1000:66B6
uint16_t hm_object_cell(int r);   // 1000:BEEA
bool hm_hero_noticed(int i);      // 1000:6AC8
bool hm_character_in_view(int i); // 1000:B6CC: the hero always

// ---- headless_melee_behaviour.cpp (behaviour and steering) ---------------------
void headless_melee_calm_step(int i);
void headless_melee_hostile_step(int i);
int headless_melee_step_or_sidestep(int i, int dir);
int headless_melee_step_if_clear(int i, int dir);
int headless_melee_turn_if_open(int i, int dir);
int headless_melee_sidestep(int i, int dir);
int headless_melee_line_up_with_room_ahead(int i);
int headless_melee_line_up_with_trail(int i);
int headless_melee_try_step(int i, int dir);
int headless_melee_walk_unless_vetoed(int i, int dir);
int headless_melee_step_meets_someone(int i, int dir);
int headless_melee_direction_closed(int i, int dir);
int headless_melee_head_for_way_out(int i);
// The live melee_begin_ending (1000:A864) and melee_record_withdrawal
// (1000:05BA, the hand-over word +98), for every caller in the form.
void hm_begin_ending();
void hm_record_withdrawal();
// Live leaves the steering writes out, for every caller in the form (each
// reports its offset).
uint8_t hm_opposite_direction(int d);        // 1000:1C36
uint8_t hm_turn_left(int d);                 // 1000:1C46
uint8_t hm_turn_right(int d);                // 1000:1C56
uint8_t hm_turn_by_preference(int i, int d); // 1000:7C84
void hm_flip_turn_side(int i);               // 1000:7C54
uint8_t hm_distance_term(int k);             // 1000:1A26
uint16_t hm_hero_trail_cell();               // 1000:7C38
void hm_noop_h();                            // 1000:068E
uint8_t hm_map_get_cell(int c);              // 1000:A0DC
bool hm_cell_is_zero(int c);                 // 1000:7EB6: a cell off the map is a wall, unread
uint8_t hm_mission_table_b();                // 1000:7122
uint8_t hm_mission_target_alerted();         // 1000:719C
void hm_mark_route_map_stale();              // 1000:C492
void hm_set_route_slot(int i, int s);        // 1000:B84C
bool hm_route_target_reached(int i);         // 1000:C74C
void hm_rebuild_route_slot(int s, int room); // 1000:C722: seed, then advance until published
uint8_t hm_hero_or_route_direction(int i);   // 1000:AC64
void hm_hero_or_route_step(int i);           // 1000:AE62
void hm_row_column_from_cell(int i);         // 1000:87E8

// ---- headless_melee_rooms.cpp (rooms, routes, alarm and floor change) ----------
int headless_melee_room_has_marked_tag(int k);
int headless_melee_room_exit_open(int k, int dir);
int headless_melee_way_blocked(int i, int dir);
int headless_melee_route_direction(int i);
void headless_melee_route_build_advance();
void headless_melee_spread_alert(int i, int r);
void headless_melee_look_around(int i, int r);
void headless_melee_raise_alarm_all();
void headless_melee_place_hostile_in_room(int i, int r);
void headless_melee_place_other();
void headless_melee_enter_floor(int i);
// Leaves the rooms file writes out, for every caller in the form.
uint8_t hm_objective_room_flag();                        // 1000:0676 with 4E22, 7130
int hm_count_doors(int r);                               // 1000:2A6E
uint16_t hm_route_distance(int t, int room);             // 1000:C43E
void hm_set_route_distance(int t, int room, uint16_t v); // 1000:C45C
bool hm_view_passes(int r, int d);                       // 1000:2AE0: open or a gap, kind 2 not into a hall
// The room across side d of room r on the grid in r's row or column;
// false at the grid's edge or where the room step bytes disagree.
bool hm_room_across(uint8_t room, int d, uint8_t& next);

// ---- headless_melee_grid.cpp (room grid, geometry and distance tests) ----------
int headless_melee_abs_difference(int a, int b);
int headless_melee_building_kind_row_test(int k);
int headless_melee_tagged_room_left();
int headless_melee_rooms_same_tag(int a, int b);
int headless_melee_room_centre_cell(int k);
int headless_melee_room_on_border(int k);
int headless_melee_room_border_side(int k);
int headless_melee_sight_test(int i);
int headless_melee_passage_kind(int r, int dir);
void headless_melee_close_passage(int r, int dir);
void headless_melee_set_passage_left(int r, int v);
void headless_melee_set_passage_right(int r, int v);
void headless_melee_set_passage_below(int r, int v);
void headless_melee_place_character(int i);
void headless_melee_destination_pixels(int i);
void headless_melee_set_destination_here(int i);
int headless_melee_direction_between(int a, int b);
int headless_melee_near_hero_trail(int r, int i);
int headless_melee_distance_to_hero(int i);
int headless_melee_hero_within_8(int i);
int headless_melee_sees_character(int a, int b, int extra);
int headless_melee_special_character_test(int a, int b);
int headless_melee_step_possible(int i, int cell, int dir);
int hm_larger(int a, int b); // 1000:1746: of two signed words

// ---- headless_melee_drawing.cpp (drawing without a display) --------------------
void headless_melee_copy_rect(int from, int y, int height, int to);
void headless_melee_copy_character_rect(int d, int from, int to);
void headless_melee_mark_character_rect(int d);
void headless_melee_draw_figure(int page, int n, int y);
void headless_melee_draw_room_figure(int page, int row, int n);
void headless_melee_draw_character(int page, int i);
void headless_melee_draw_action_figure(int page, int i, int n);
int headless_melee_character_shown(int i);
int headless_melee_room_floor_picture(int r);
void headless_melee_draw_floor_picture(int page, int r, int x, int y, int w, int h);
int headless_melee_wall_picture(int k, int d);
void headless_melee_draw_wall(int page, int r, int d);
void headless_melee_draw_passage(int page, int r, int d);
void headless_melee_draw_room_mark(int page, int r);
void headless_melee_draw_edge_piece(int page, int row, int column, int kind, int base);
void headless_melee_draw_item(int page, int k);
void headless_melee_draw_room_items(int page, int r);
int headless_melee_view_top_for_y(int y);
void headless_melee_show_page(int page);
void headless_melee_redraw_view();
// The display start follows the view top (1000:075A): only its reports remain.
void headless_melee_set_view_start();

// ---- headless_melee_map.cpp (building map and room construction) ---------------
void headless_melee_map_put_border();
void headless_melee_map_put_post(int row, int column);
void headless_melee_map_open_side(int r, int side);
void headless_melee_map_wall_side(int row, int column, int side);
void headless_melee_map_close_side(int r, int side);
void headless_melee_show_room(int page, int r);
void headless_melee_show_yard_room(int page, int r);
void headless_melee_show_hall_room(int page, int r);
// Room leaves of the current floor, each reporting its live routine.
int headless_melee_room_record(int k, int field); // DS offset of RoomRecord byte +field
int headless_melee_room_row(int k);
int headless_melee_room_column(int k);
int headless_melee_room_at(int row, int column);
int headless_melee_room_present(int k);
int headless_melee_room_tag(int k);
void headless_melee_set_room_tag(int k, int tag);
int headless_melee_room_stairs(int k);
int headless_melee_room_kind(int k);
void headless_melee_set_room_present(int k, int v);
void headless_melee_build_room(int page, int k); // by building kind; rooms above 153 none

// ---- headless_melee_actions.cpp (actions, blows, objectives and the ending) -----
void headless_melee_set_action_delay(int i);
void headless_melee_engage(int i);
void headless_melee_start_action_by_mode(int i);
void headless_melee_post_character(int i);
void headless_melee_freeze_everyone();
void headless_melee_character_leaves(int i);
void headless_melee_save_floor();
void headless_melee_count_alerted_on_floor();
void headless_melee_update_view_slot(int i);
void headless_melee_exchange_blows(int a, int b);
int headless_melee_action_hit_test(int i, int k, int along, int across);
int headless_melee_pursuer_chance(int i);
void headless_melee_take_out_fallen(int i);
void headless_melee_check_fight_over();
void headless_melee_pick_up_mission_object(int a);
void headless_melee_place_object(int r, int floor, int cell, int state);
void headless_melee_drop_object(int i, int r);
void headless_melee_hero_objective_step(int a);
void headless_melee_objective_room_effect();
// The actions step's routine for one character with an action (live 1000:0A62).
void headless_melee_action_tick(int i);
// Leaves of the live melee written out once, for every file of the form:
// each reports its live offset and keeps the live one's DS writes.
bool hm_building_has_floors();             // 1000:4E22
bool hm_mission_has_target();              // 1000:7130: the objective is character 6
bool hm_is_mission_character(int i);       // 1000:7158
bool hm_kind6_target(int i);               // 1000:7108
bool hm_fully_in_view(int i);              // 1000:B706
void hm_play_sound();                      // 1000:08C4 (plays nothing)
void hm_set_sound_mode(int m);             // 1000:098C (DS:9006 only)
void hm_sound_mode_4();                    // 1000:09A4
void hm_set_object6_flag();                // 1000:71AA
void hm_set_alert_state(int i, int state); // 1000:AA12
void hm_freeze(int i);                     // 1000:3B0A
void hm_set_pending_flag(int i);           // 1000:A440
int hm_room_of_cell(int cell);             // 1000:8A34 with room_at

// ---- headless_melee_newcomers.cpp (way-out rooms, route seed, reveals, newcomers)
int headless_melee_exit_room();
int headless_melee_in_way_out_room(int i);
int headless_melee_way_out_direction(int i);
void headless_melee_route_build_seed(int r);
void headless_melee_set_up_character(int i, int b);
void headless_melee_place_in_room(int i, int b);
void headless_melee_reveal_room(int b);
void headless_melee_reveal_and_alert(int n, int b);
void headless_melee_reveal_view_from_room(int n, int b);
