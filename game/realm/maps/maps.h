// The strategic program's files, maps and travel: its data-file layer and
// loaders, the Strategic Map's shapes, the province maps, the walk with its
// display and the road encounters. Far routines taking their words on the
// emulated stack (the first at [BP + 6]), results in AX.
#pragma once

#include <cstdint>

// Data files.
void realm_open_data_file();
void realm_close_data_file();
void realm_open_data_item();
void realm_find_archive_entry();
void realm_close_data_item();
void realm_seek_handle();
void realm_create_file();
[[noreturn]] void file_error_exit();
void realm_set_video_mode();

// Picture and file loading.
void realm_read_whole_file();
void realm_set_picture_source();
void realm_read_picture_chunk();
void realm_load_file_to_buffer();
void realm_load_picture();
void realm_load_picture_to_page();
// The gate's two entries that only it holds.
void realm_picture_memory_refill();
void realm_picture_source_and_refill();
// The room realm_read_whole_file reads into: the saved games' buffer, its
// only caller's.
constexpr uint16_t REALM_WHOLE_FILE_ROOM = 10200;

// The far-call gate: runs the routine at segment:offset (any of its three
// spellings) with the words its caller pushed.
void realm_far_call(uint16_t segment, uint16_t offset);

// Strategic Map.
void realm_load_strategic_map_data();
void realm_draw_province();
void realm_repaint_province();
void realm_fill_runs();
void realm_province_reachable();

// Province maps.
void realm_province_map_setup();
void load_province_map();
void realm_draw_province_map();
void realm_draw_place_marker();

// The walk.
void realm_terrain_at();
void realm_place_hero_on_code();
void realm_draw_walker();
void realm_show_place_card();
void realm_walk_redraw();
void road_encounter();
void realm_road_honor();
void realm_travel_to();
void realm_walk_setup();
void province_walk();

// Fills the core's links with these routines.
void realm_maps_register_links();
