// The screens' routines in the core's table of links.
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"

// Stores the addresses of the screens' routines in the shared realm_links table, so that callers
// can reach them through a member, as realm_link_call does. It must run before the first call
// through one of these members. The routines declared in realm_screens.h have no C++ parameters
// and read their words from the emulated stack, so a wrong pairing here would still compile and
// show only when the routine reads its words. Members not set here, such as realm_open_data_file,
// which the message scroll calls, keep what they held.
void realm_screens_register_links()
{
    realm_links.realm_check_disk = realm_check_disk;
    realm_links.realm_setup_graphics_tables = realm_setup_graphics_tables;
    realm_links.realm_startup_pictures = realm_startup_pictures;
    realm_links.realm_redraw_after_restore = realm_redraw_after_restore;
    realm_links.realm_fill_rect = realm_fill_rect;
    realm_links.realm_draw_text = realm_draw_text;
    realm_links.realm_draw_text_centred = realm_draw_text_centred;
    realm_links.realm_string_width = realm_string_width;
    realm_links.realm_draw_line = realm_draw_line;
    realm_links.realm_set_border_colour = realm_set_border_colour;
    realm_links.realm_tile_cells = realm_tile_cells;
    realm_links.realm_number_to_text = realm_number_to_text;
    realm_links.long_to_grouped_text = long_to_grouped_text;
    realm_links.realm_copy_string_to_far = realm_copy_string_to_far;
    realm_links.realm_copy_string_from_far = realm_copy_string_from_far;
    realm_links.realm_compose_person_name = realm_compose_person_name;
    realm_links.realm_field_text = realm_field_text;
    realm_links.realm_add_weighted_score = realm_add_weighted_score;
    realm_links.draw_message_scroll = draw_message_scroll;
    realm_links.realm_read_key = realm_read_key;
    realm_links.realm_message_wait = realm_message_wait;
    realm_links.realm_message_wait_no_hotkeys = realm_message_wait_no_hotkeys;
    realm_links.realm_message_box_number = realm_message_box_number;
    realm_links.realm_message_wait_options = realm_message_wait_options;
    realm_links.realm_menu_choice = realm_menu_choice;
    realm_links.realm_report_fight_result = realm_report_fight_result;
    realm_links.realm_option_box = realm_option_box;
    // Member and routine differ in name here: a call through realm_options_menu runs
    // realm_choice_list.
    realm_links.realm_options_menu = realm_choice_list;
    realm_links.realm_edit_text = realm_edit_text;
    realm_links.realm_strategic_map = realm_strategic_map;
    realm_links.status_scroll = status_scroll;
    // The walk's card beside a seat is the portrait with its name.
    realm_links.realm_draw_person_card = realm_draw_portrait_with_name;
}
