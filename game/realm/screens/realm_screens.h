// The strategic program's screens, part 1: the drawing layer, texts and
// numbers, person names, border and sounds, the message scroll with its
// text fields, background and portraits, the graphics tables and the tiled
// cells. Far routines take their words on the emulated stack (the first at
// [BP + 6]); the near ones are called from inside their routine.
#pragma once

#include <cstdint>

#include "game/realm/screens/realm_input.h"

// Drawing layer.
void realm_fill_rect();
void realm_clear_spans(); // near
void realm_draw_line();
void realm_clip_line();    // near; carry set when nothing was drawn
void realm_clip_outcode(); // near; BX = x, BP = y; AL = outcode, ZF
void realm_copy_string_to_far();
void realm_copy_string_from_far();

// Texts and numbers.
void realm_draw_text();
void realm_draw_text_centred();
void realm_string_width();
void realm_draw_text_wrapped();
void realm_measure_text_wrapped();
void realm_number_to_text();
void long_to_grouped_text();

// Names, border and sounds.
void realm_compose_person_name();
void realm_given_name_text();
void realm_set_border_colour();
void realm_play_sound();

// The message scroll.
void draw_message_scroll();
void realm_expand_text();
void realm_field_text();
// No field found yet: the state a run starts with.
void realm_fields_reset();
void realm_find_field();
void realm_field_value();
void realm_value_band();
void realm_size_band_text();
void realm_paint_scroll_background();
void realm_paint_cell_list();
void realm_draw_scroll_portrait();
void realm_draw_portrait_name();
void realm_dissolve_scroll_portrait();
// The black band and the name under a 64-pixel portrait at (x, y) of the
// main screen, shared with the overview screens' portraits; answers the
// name's x.
int realm_portrait_name_band(uint16_t person, uint16_t x, uint16_t y, uint16_t ret);

// Graphics tables and set-up.
void realm_setup_graphics_tables();
void realm_load_stage_tables();
void realm_resize_paragraphs();
void realm_startup_pictures();
void realm_redraw_after_restore();
void realm_free_province_map();
void realm_check_disk();

// Tiled cells and the score.
void realm_tile_cells();
void realm_add_weighted_score();

// The overview screens: portraits with names, icon columns, the person
// status page and its age words.
void realm_draw_portrait_with_name(); // (k, x, y) -> AX the pointer's x
void realm_draw_icon_column();        // (value, x, y, image)
void realm_person_status_page();      // (k) -> AX 011Bh after Esc, else 0
void realm_age_class_text();          // (age, buffer)

// The Strategic Map's drawing and panel.
void realm_draw_strategic_map();
void realm_show_province_info();      // (province)
void realm_province_held_by_person(); // (province) -> AX

// Fills the core's links with these routines.
void realm_screens_register_links();
