// The melee's dispatcher: the near code offsets its run-time holds in its
// data (routine tables, the exit routine, the banner and conversion
// hooks) turned into the native routines, by exact match over one sorted
// table of the built routines of segment 1000. A routine joins the table
// when it is built; any other offset is the fatal unknown call.
#include <algorithm>
#include <iterator>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/interrupts.h"
#include "rtl/rtl_melee.h"

namespace {

// Turns a near code offset into a call of the native routine built for it. melee_dispatch searches
// ROUTES by key, offers a key it lacks first to melee_building_dispatch and then to
// melee_characters_dispatch, and makes the unknown call when both answer false. For a key it
// finds, it calls the routine, with a trace report first where the entry asks for one. Arguments,
// return offset and results travel on the emulated stack and in the registers, so the dispatcher
// takes nothing but the offset and answers nothing. The table is constant and its order is checked
// at compile time.
struct Route {
    uint16_t key;
    void (*routine)();
    // The dispatcher reports the TraceId for routines that do not.
    bool reported_here;
};

// 66D4h: AX = the byte DS:3494h + n.
void byte_of_table_3494()
{
    // No melee_enter comes first, which is why the table marks this routine HERE: a call that
    // bypasses melee_dispatch would reach neither the trace hook nor the override hook.
    MeleeFrame f;
    // The byte is widened to a word, so AH becomes 0: a table byte of 80h gives AX = 0080h. The
    // cast wraps the sum to 16 bits, as an offset within the data segment.
    cpu.ax = melee_ds8(static_cast<uint16_t>(MELEE_BYTE_TABLE_3494 + f.arg8(0)));
    // The frame must be gone before the return, because melee_return pops a single word and
    // expects the return offset on top of the stack. The argument stays behind for the caller to
    // remove.
    f.leave();
    melee_return();
}

// SELF marks a routine that calls melee_enter itself, as melee_noop_h does; HERE marks one that
// leaves this to the dispatcher. A wrong mark does not stop the build: HERE on a self-reporting
// routine would run the hooks twice for one call, and SELF on a silent one would keep the call
// from the hooks and leave CS unset by melee_enter.
constexpr bool HERE = true, SELF = false;

// A new entry goes in at its place by key, not at the end. Only the keys must differ, not the
// routines: rtl_melee_long_to_text stands under both F6A8h and FC9Ah. As the dispatcher reports
// the offset it was given, those two entries still show up as different TraceIds.
constexpr Route ROUTES[] = {
    {0x0010, mod_melee_main_entry, SELF},
    {0x0062, melee_main_loop, SELF},
    {0x00AA, melee_read_handover, SELF},
    {0x0200, melee_clear_handover_results, SELF},
    {0x0252, melee_start, SELF},
    {0x0280, melee_write_results, SELF},
    {0x03A0, melee_bool_word, SELF},
    {0x03B2, melee_finish_results, SELF},
    {0x03C0, melee_stored_seed, SELF},
    {0x0430, melee_store_handover_slot, SELF},
    {0x04AA, melee_seed_is_new, SELF},
    {0x0534, melee_new_seed, SELF},
    {0x055A, melee_floor_count, SELF},
    {0x05BA, melee_record_withdrawal, SELF},
    {0x05C6, melee_fill_seed_ring, SELF},
    {0x0602, melee_next_ring_seed, SELF},
    {0x0676, melee_objective_room_flag, SELF},
    {0x068E, melee_noop_h, SELF},
    {0x0690, melee_load_driver, SELF},
    {0x0708, melee_calibrate_speed, SELF},
    {0x075A, melee_set_view_start, SELF},
    {0x0776, melee_set_display_start, SELF},
    {0x078E, melee_set_display_start_for_row, SELF},
    {0x07BA, melee_set_text_mode, SELF},
    {0x07C2, melee_tick_timers, SELF},
    {0x07E8, melee_clear_tick_timers, SELF},
    {0x0808, melee_set_border_colour, SELF},
    {0x081A, melee_set_cga_palette_0, SELF},
    {0x0827, melee_set_cga_palette_1, SELF},
    {0x0834, melee_scroll_view_to_hero, SELF},
    {0x0870, melee_view_top_for_y, SELF},
    {0x08B4, melee_view_top_extra, SELF},
    {0x08C4, melee_play_sound, SELF},
    {0x08F4, melee_cycle_sound_setting, SELF},
    {0x0948, melee_play_step_sound, SELF},
    {0x098C, melee_set_sound_mode, SELF},
    {0x09A4, melee_sound_mode_4, SELF},
    {0x09B0, melee_sound_mode_5, SELF},
    {0x09BC, melee_sound_mode_0, SELF},
    {0x09C6, melee_closing_sound_mode, SELF},
    {0x09EE, melee_start_music, SELF},
    {0x0A04, melee_print_fixed_text, SELF},
    {0x0A10, melee_print_repeat, SELF},
    {0x0A2E, melee_actions_step, SELF},
    {0x11EA, melee_update_characters, SELF},
    {0x39B4, melee_redraw_view, SELF},
    {0x3A70, melee_redraw_step, SELF},
    {0x3BB8, melee_wait_step, SELF},
    {0x3BFE, melee_pause, SELF},
    {0x46F6, melee_install_handlers, SELF},
    {0x4706, melee_remove_handlers, SELF},
    {0x4DEE, melee_arrivals_step, SELF},
    {0x66D4, byte_of_table_3494, HERE},
    {0x673A, melee_show_objects, SELF},
    {0x69EA, melee_pick_up_mission_object, SELF},
    {0x71AA, melee_set_object6_flag, SELF},
    {0x8C2A, melee_erase_characters, SELF},
    {0x8C52, melee_erase_character, SELF},
    {0x8CAE, melee_character_is_gone, SELF},
    {0x8CCC, melee_show_characters, SELF},
    {0x8D3C, melee_draw_figure, SELF},
    {0x8DDE, melee_draw_picture, SELF},
    {0x8E5E, melee_draw_figure_clipped, SELF},
    {0x8EA8, melee_draw_picture_clipped, SELF},
    {0x8F64, melee_mark_character_rect, SELF},
    {0x902E, melee_copy_rect, SELF},
    {0x9168, melee_copy_rect_unclipped, SELF},
    {0x91AC, melee_fill_page_rect, SELF},
    {0x91D8, melee_plot_view_point, SELF},
    {0x922A, melee_character_frame, SELF},
    {0x9258, melee_character_figure, SELF},
    {0x929C, melee_draw_character, SELF},
    {0x92E4, melee_draw_missile_by_facing, SELF},
    {0x930C, melee_draw_missile_point, SELF},
    {0x9328, melee_draw_missile, SELF},
    {0x93BA, melee_draw_blinking_point, SELF},
    {0x944E, melee_plot_lit_point, SELF},
    {0x9486, melee_figure_base_by_mode, SELF},
    {0x952C, melee_figure_base, SELF},
    {0x95C8, melee_draw_room_floor, SELF},
    {0x97A4, melee_reset_state, SELF},
    {0x9950, melee_define_image, SELF},
    {0x998A, melee_load_pictures, SELF},
    {0x9A00, melee_clear_screen, SELF},
    {0x9A0A, melee_load_picture_set_a, SELF},
    {0x9B78, melee_load_picture_set_b, SELF},
    {0x9E16, melee_load_picture_set_c, SELF},
    {0x9ECE, melee_load_picture_set_d, SELF},
    {0x9F12, melee_load_picture_sets, SELF},
    {0x9F4E, melee_read_fire_buttons, SELF},
    {0x9F8A, melee_read_stick_input, SELF},
    {0xA170, melee_copy_slot_prev_rect, SELF},
    {0xA19E, melee_copy_slot_rect, SELF},
    {0xA1CC, melee_copy_slot_both_rects, SELF},
    {0xA1FA, melee_draw_actors, SELF},
    {0xA21A, melee_draw_missiles, SELF},
    {0xA27E, melee_draw_characters, SELF},
    {0xA850, melee_settle_results, SELF},
    {0xBBFE, melee_pursuit_remains, SELF},
    {0xBC52, melee_keyboard_commands, SELF},
    {0xBD10, melee_show_object, SELF},
    {0xBD5C, melee_erase_object, SELF},
    {0xBD96, melee_erase_objects, SELF},
    {0xC47E, melee_routes_step, SELF},
    {0xD648, melee_clear_page, SELF},
    {0xD724, melee_copy_view_band, SELF},
    {0xD766, melee_view_line_top, SELF},
    {0xD770, melee_view_line_bottom, SELF},
    {0xD87E, melee_end, SELF},
    {0xDAA6, melee_text_width_hooked, SELF},
    {0xDAFE, melee_open_data_item, SELF},
    {0xDB5E, melee_create_file, SELF},
    {0xDB88, melee_close_file, SELF},
    {0xDBAC, melee_read_file, SELF},
    {0xDBF0, melee_read_file_far, SELF},
    {0xDC36, melee_write_file, SELF},
    {0xDC78, melee_load_picture, SELF},
    {0xDCD8, melee_load_picture_to_work, SELF},
    {0xDD46, melee_load_picture_by_name, SELF},
    {0xDD58, melee_load_picture_page, SELF},
    {0xDDB2, melee_decode_picture_from_memory, SELF},
    {0xDE14, melee_picture_from_file, SELF},
    {0xDE66, melee_picture_first_block, SELF},
    {0xDE9E, melee_fatal_error, SELF},
    {0xDEC0, melee_set_video_mode, SELF},
    {0xDEF0, melee_open_archive, SELF},
    {0xDF20, melee_close_archive, SELF},
    {0xDF46, melee_file_find_entry, SELF},
    {0xDFE2, melee_file_seek, SELF},
    // The melee's copy of the C run-time.
    {0xE0D6, rtl_melee_init, HERE},
    {0xE1F6, rtl_melee_restore_vectors, SELF},
    {0xE223, rtl_melee_run_routine_table, SELF},
    {0xE232, rtl_melee_run_far_routine_table, SELF},
    {0xE246, rtl_melee_error_banner, SELF},
    {0xE266, rtl_melee_fatal_error_exit, SELF},
    {0xE26C, rtl_melee_stack_check, HERE},
    {0xE282, rtl_melee_null_pointer_check, SELF},
    {0xE2A4, rtl_melee_parse_command_line, HERE},
    {0xE432, rtl_melee_build_environment, HERE},
    {0xE498, rtl_melee_message_text, HERE},
    {0xE4C3, rtl_melee_message_write, SELF},
    {0xE4EC, rtl_melee_startup_alloc, HERE},
    {0xE536, rtl_melee_dos_return_code, HERE},
    {0xE541, rtl_melee_dos_return_value, HERE},
    {0xE54E, rtl_melee_dos_error_return, SELF},
    {0xE554, rtl_melee_dos_error_to_errno, SELF},
    {0xE5B4, rtl_melee_format_print_entry, SELF},
    {0xE5F0, rtl_melee_stream_flush_char, SELF},
    {0xE786, rtl_melee_stream_temp_buffer, SELF},
    {0xE834, rtl_melee_stream_end_temp_buffer, SELF},
    {0xE8C2, rtl_melee_stream_flush, SELF},
    {0xE92A, rtl_melee_format_engine, HERE},
    {0xEBEE, rtl_melee_format_integer, SELF},
    {0xED24, rtl_melee_format_string_field, SELF},
    {0xEE12, rtl_melee_format_float, SELF},
    {0xEEB4, rtl_melee_format_put_char, SELF},
    {0xEEF6, rtl_melee_format_put_padding, SELF},
    {0xEF54, rtl_melee_format_put_text_entry, SELF},
    {0xEFBC, rtl_melee_format_number_field_entry, SELF},
    {0xF044, rtl_melee_format_char_in_set, SELF},
    {0xF082, rtl_melee_format_put_sign, SELF},
    {0xF09A, rtl_melee_format_put_hex_prefix, SELF},
    {0xF0C4, rtl_melee_format_read_number, HERE},
    {0xF16E, rtl_melee_file_seek, SELF},
    {0xF1E8, rtl_melee_file_write, SELF},
    {0xF28E, rtl_melee_file_write_raw, SELF},
    {0xF2CE, rtl_melee_file_write_finish, SELF},
    {0xF2DC, rtl_melee_file_write_binary, HERE},
    {0xF310, rtl_melee_stack_available, SELF},
    {0xF334, rtl_melee_heap_alloc, SELF},
    {0xF37D, rtl_melee_heap_search, HERE},
    {0xF460, rtl_melee_heap_expand, HERE},
    {0xF49A, rtl_melee_heap_grow_entry, SELF},
    {0xF4BC, rtl_melee_heap_get_memory, HERE},
    {0xF4DC, rtl_melee_heap_break, HERE},
    {0xF54A, rtl_melee_heap_resize_segment_entry, SELF},
    {0xF5A0, rtl_melee_string_copy, HERE},
    {0xF5D2, rtl_melee_string_length_entry, SELF},
    {0xF5EE, rtl_melee_string_copy_bounded, SELF},
    {0xF616, rtl_melee_string_compare_bounded, HERE},
    {0xF650, rtl_melee_text_to_long, SELF},
    {0xF654, rtl_melee_text_to_long_inner, SELF},
    {0xF6A8, rtl_melee_long_to_text, HERE},
    {0xF6B2, rtl_melee_find_environment_value, SELF},
    {0xF708, rtl_melee_is_device, SELF},
    {0xF72C, rtl_melee_print_error, HERE},
    {0xF7AA, rtl_melee_key_available, HERE},
    {0xF7D6, rtl_melee_interrupt_call, HERE},
    {0xF854, rtl_melee_dos_call, HERE},
    {0xF89C, rtl_melee_far_copy, SELF},
    {0xF8BA, rtl_melee_current_time, HERE},
    {0xF9A8, rtl_melee_set_time_zone, HERE},
    {0xFA58, rtl_melee_is_daylight_saving, SELF},
    {0xFB2C, rtl_melee_date_to_seconds, HERE},
    {0xFC42, rtl_melee_string_compare_nocase_bounded, HERE},
    {0xFC9A, rtl_melee_long_to_text, HERE},
    {0xFCFA, rtl_melee_random_seed, SELF},
    {0xFD0C, rtl_melee_random_next, HERE},
    {0xFD32, rtl_melee_dos_close, HERE},
    {0xFD47, rtl_melee_dos_create, HERE},
    {0xFD60, rtl_melee_dos_open, HERE},
    {0xFD78, rtl_melee_dos_read_entry, SELF},
    {0xFD7F, rtl_melee_dos_write, HERE},
    {0xFD9C, rtl_melee_long_divide, HERE},
    {0xFE40, rtl_melee_long_multiply, SELF},
};

constexpr bool sorted_and_unique()
{
    for (size_t i = 1; i < std::size(ROUTES); ++i) {
        // Equal neighbours fail as well as falling ones. With a key entered twice the binary
        // search would stop at the first of the two, and the second could not be reached. 0x09A4
        // followed by 0x09B0 passes; 0x09B0 followed by 0x09B0 or 0x09A4 does not.
        if (ROUTES[i - 1].key >= ROUTES[i].key) {
            return false;
        }
    }
    return true;
}
// The binary search in melee_dispatch gives right answers only on sorted keys, so a misplaced
// entry stops the build instead of making some offsets unfindable at run time.
static_assert(sorted_and_unique(), "the dispatcher's keys are sorted and unique");

} // namespace

// Nothing is pushed here. A near routine pops its own return offset when it is done, so the
// arguments and then a return offset must already lie on the emulated stack when this is called.
void melee_dispatch(uint16_t offset)
{
    const Route* end = std::end(ROUTES);
    // Finds the first key that is not below the offset, which need not be the offset itself:
    // 0x0062 finds its own entry, 0x0063 lands on 0x00AA, and anything above 0xFE40 gives the end
    // of the table.
    const Route* found = std::lower_bound(std::begin(ROUTES), end, offset,
                                          [](const Route& r, uint16_t key) { return r.key < key; });
    // The test for the end comes first, because there is no entry to read a key from there.
    if (found == end || found->key != offset) {
        // The second dispatcher is asked only when the first answers false. An offset that either
        // one takes is finished here, so reported_here has no say in it and the hook report is
        // left to them.
        if (melee_building_dispatch(offset) || melee_characters_dispatch(offset)) {
            return;
        }
        // The lines below use the found entry without another test, so they rely on this call not
        // coming back.
        pc_unknown_far_call(cpu.cs, offset);
    }
    if (found->reported_here) {
        // Sets CS to the melee's code segment and runs the hooks. On a non-zero answer the routine
        // is skipped and nothing is popped here, since the override hook is then answerable for
        // the emulated stack.
        if (melee_enter(melee_id(offset))) {
            return;
        }
    }
    found->routine();
}

void melee_noop_h()
{
    if (melee_enter(melee_id(0x068E))) {
        return;
    }
    // Even a routine without work must take its return offset off the emulated stack; otherwise
    // the caller would find its stack one word too low. No frame is built, so there is none to
    // leave.
    melee_return();
}

// The dispatcher's keys, for the tests of the table.
size_t melee_dispatch_key_count()
{
    // Counts the entries of ROUTES alone; offsets served by the two other dispatchers are not
    // included.
    return std::size(ROUTES);
}
uint16_t melee_dispatch_key(size_t index)
{
    // The index is not checked and must be below melee_dispatch_key_count(). Keys come out in
    // rising order.
    return ROUTES[index].key;
}
