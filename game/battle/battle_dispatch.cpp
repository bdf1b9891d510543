// The battle's indirect calls: a code offset of segment 1000 to the native
// routine that stands for it. The small routines that exist only here are
// written inline; an offset the program never stored is the fatal
// unknown-call report.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/game_files.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "rtl/rtl_battle.h"

namespace {

// Plain forwarder for offset 0x6F18. Unlike the other routines written here it has no
// battle_enter, frame or battle_return of its own; whatever bracketing the startup code needs is
// left to rtl_battle_startup.
void startup_entry()
{
    rtl_battle_startup();
}

// The handlers of states 0 and 9: a unit there stands still.
void battle_empty_state()
{
    // The id is the routine's own offset, the same number as its case label in battle_dispatch.
    // All the routines below that call battle_enter keep this pairing, so a changed offset has to
    // be changed in both places.
    battle_enter(battle_id(0x0010));
    battle_return();
}

// Does the same as battle_empty_state but answers to a different stored offset. Neither reads an
// argument, so neither builds a BattleFrame; battle_enter and battle_return must still be paired.
void battle_idle_state()
{
    battle_enter(battle_id(0x3542));
    battle_return();
}

// (x, y, value): the cell's byte; a point off the grid and its border
// writes nothing.
void battle_set_occupancy()
{
    battle_enter(battle_id(0x21BC));
    // The frame is built after battle_enter and closed with leave() before battle_return. The
    // routines here that take arguments all keep this order, and they read arguments and locals
    // only while the frame is open.
    BattleFrame f;
    // Four coordinate steps make one cell, and the grid has two extra cells before coordinate 0.
    // The argument is read as signed so that the border can be reached: x = 7 gives column 3, x =
    // 0 gives column 2, x = -8 gives column 0.
    auto column = static_cast<uint16_t>((f.sarg(0) >> 2) + 2);
    auto row = static_cast<uint16_t>((f.sarg(1) >> 2) + 2);
    // The cast to unsigned lets one comparison guard both ends. x = -9 gives -3 + 2 = -1, which
    // becomes 0xFFFF and fails the test just as a column past the right edge does.
    if (column < BATTLE_GRID_COLUMNS && row < BATTLE_GRID_ROWS) {
        // The grid is stored row after row, one byte per cell. Only the low byte of the value is
        // kept, so 0x0102 would be stored as 0x02.
        battle_set_ds8(static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + BATTLE_GRID_COLUMNS * row + column),
                       static_cast<uint8_t>(f.arg(2)));
    }
    f.leave();
    battle_return();
}

// (unit): morale starts each pass from the fighting value.
void battle_reset_morale()
{
    battle_enter(battle_id(0x2338));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    // Overwrites the morale left from before instead of adding to it, so earlier adjustments do
    // not pile up. The fighting value itself is only read here.
    battle_set_unit16(unit, UNIT_MORALE, battle_unit16(unit, UNIT_FIGHTING_VALUE));
    f.leave();
    battle_return();
}

// (unit): the state-5 move; a unit that arrived without meeting anyone
// looks for the nearest enemy.
void battle_state_group_move()
{
    battle_enter(battle_id(0x2974));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    // The ordinary move runs first because it may change the unit's state and contact; the test
    // below has to read both fields afresh from the record, not from copies taken before the call.
    battle_call(battle_state_move, 0x297E, {unit});
    // Contact 0 can stand for "nobody" because deployment numbers its units from 1. A unit that
    // halted against another keeps that contact and is not sent looking for a new enemy.
    if (battle_unit16(unit, UNIT_STATE) == UNIT_HALTED && battle_unit16(unit, UNIT_CONTACT_UNIT) == 0) {
        battle_call(battle_seek_nearest_enemy, 0x2994, {unit});
    }
    f.leave();
    battle_return();
}

// The handlers of states 1 and 3.
void battle_state_holding()
{
    battle_enter(battle_id(0x34BA));
    BattleFrame f;
    // The unit number is not looked at here: the argument goes on unchanged, and the shared step
    // does all the work for both states. A change to battle_formed_unit_step therefore affects
    // holding and selected units alike.
    battle_call(battle_formed_unit_step, 0x34C4, {f.arg(0)});
    f.leave();
    battle_return();
}

// Differs from battle_state_holding only in its entry id and the number given for the call. It
// stays a separate routine because each state is reached through its own offset, 0x34BA or 0x34C8.
void battle_state_selected()
{
    battle_enter(battle_id(0x34C8));
    BattleFrame f;
    battle_call(battle_formed_unit_step, 0x34D2, {f.arg(0)});
    f.leave();
    battle_return();
}

// (n): n display retraces; the argument is counted down to -1.
void battle_wait_retraces()
{
    battle_enter(battle_id(0x4F7C));
    BattleFrame f;
    for (;;) {
        // The argument slot itself is the loop counter. It is lowered before the test, so n = 2
        // waits twice while the slot goes 2, 1, 0, 0xFFFF, and n = 0 returns without waiting but
        // still leaves 0xFFFF behind.
        uint16_t n = f.arg(0);
        f.set_arg(0, static_cast<uint16_t>(n - 1));
        if (n == 0) {
            break;
        }
        // Bit 3 of the status port is set during vertical retrace. A retrace already under way is
        // allowed to finish first; without this loop a single long retrace could be counted
        // several times.
        while ((pc_port_in(BATTLE_STATUS_PORT) & 0x08) != 0) {
        }
        // Now the start of the next retrace is awaited, so each count ends just as a retrace
        // begins. Both loops poll with no limit and rely on the port showing both levels in turn.
        while ((pc_port_in(BATTLE_STATUS_PORT) & 0x08) == 0) {
        }
    }
    f.leave();
    battle_return();
}

// (low, high).
void battle_set_scenery_seed()
{
    battle_enter(battle_id(0x51A6));
    BattleFrame f;
    // A 32-bit seed split into words, the low one at the lower address. The seed 0x00012345
    // arrives as 0x2345 and 0x0001 and is stored in that order.
    battle_set_ds16(BATTLE_SCENERY_SEED, f.arg(0));
    battle_set_ds16(BATTLE_SCENERY_SEED + 2, f.arg(1));
    f.leave();
    battle_return();
}

// (r): the attribute palette register r moved on through the video BIOS.
void battle_adjust_palette_register()
{
    battle_enter(battle_id(0x67E0));
    BattleFrame f;
    uint16_t r = f.arg(0);
    // Video BIOS function 10h, subfunction 07h, reads one palette register: its number goes in BL
    // and its value comes back in BH.
    cpu.ax = 0x1007;
    // Only BL is replaced; the old BH is kept and then overwritten by the BIOS with the answer.
    cpu.bx = static_cast<uint16_t>((cpu.bx & 0xFF00) | (r & 0xFF));
    pc_soft_interrupt(0x10);
    // Adds 9 and keeps bits 0, 1, 2 and 4, so bit 3 is always dropped. A value of 0x00 becomes
    // 0x01, 0x07 becomes 0x10, and 0x14 becomes 0x1D and then 0x15. Each call moves on from the
    // register's current value, so repeated calls keep changing it.
    auto value = static_cast<uint8_t>(static_cast<uint8_t>((cpu.bx >> 8) + 9) & 0x17);
    // Register 14 always gets bit 1 as well, so a computed 0x01 is written as 0x03. The bit lies
    // inside the mask 0x17, so the result stays in the same range.
    if (r == 14) {
        value |= 0x02;
    }
    // Subfunction 00h writes the register back, with the number in BL and the new value in BH. BX
    // can be rebuilt only now, because until the value was computed it still held the BIOS's
    // answer.
    cpu.ax = 0x1000;
    cpu.bx = static_cast<uint16_t>(value << 8 | (r & 0xFF));
    pc_soft_interrupt(0x10);
    f.leave();
    battle_return();
}

// (name): 1 with the archive's handle in DS:8728, 0 when it cannot be opened.
void battle_open_archive()
{
    battle_enter(battle_id(0x6DE6));
    // Two bytes of locals, one word, which the open call fills with the file handle.
    BattleFrame f(2);
    // The open call returns its status in AX, zero for success, and delivers the handle through
    // the address in the third argument. The handle must therefore be fetched from the local, not
    // from AX.
    battle_call(rtl_battle_dos_open, 0x6DF9, {f.arg(0), 0x8000, f.local_offset(2)});
    // Kept for the host, which names the archive of an item that fails.
    char name[GAME_NOTE_MAX] = {};
    // Stops at the terminating zero or one short of GAME_NOTE_MAX. As the buffer starts out
    // zeroed, a name cut short still ends in a zero.
    for (uint16_t i = 0; i + 1 < GAME_NOTE_MAX && battle_ds8(static_cast<uint16_t>(f.arg(0) + i)) != 0; ++i) {
        name[i] = static_cast<char>(battle_ds8(static_cast<uint16_t>(f.arg(0) + i)));
    }
    // Called for failed opens too, with the second argument telling which it was. It has to come
    // before AX is turned into this routine's own result, and it must leave AX alone, since the
    // next test reads it again.
    mod_note_game_archive(name, cpu.ax == 0);
    // The meaning of AX is turned round here: the open call's 0 for success becomes 1 for the
    // caller, and any error code becomes 0.
    if (cpu.ax != 0) {
        cpu.ax = 0;
    } else {
        // Stored only on success, so a failed open leaves the previous archive handle in place.
        // The local must be read before leave() closes the frame.
        battle_set_ds16(BATTLE_ARCHIVE_HANDLE, f.local(2));
        cpu.ax = 1;
    }
    f.leave();
    battle_return();
}

} // namespace

// Selects a routine by exact offset and runs it as if it had been called directly. Nothing is
// passed in C++: the routines find their arguments through their own BattleFrame, and a result
// such as battle_open_archive's stays in cpu.ax, so this function must not disturb the registers
// or the stack. A new indirect target needs a case here whose label matches the id given to
// battle_enter.
void battle_dispatch(uint16_t offset)
{
    // Only entry points match; an offset inside a routine, such as 0x0011, goes to the default.
    // Each case returns, so no handler runs on into the next.
    switch (offset) {
    case 0x0010:
        battle_empty_state();
        return;
    case 0x0012:
        battle_main();
        return;
    case 0x0130:
        battle_for_each_unit();
        return;
    case 0x017A:
        battle_run_unit_state();
        return;
    case 0x0192:
        battle_shut_down();
        return;
    case 0x01FE:
        battle_setup();
        return;
    case 0x03D8:
        battle_pick_army_layout();
        return;
    case 0x0446:
        battle_hand_over_results();
        return;
    case 0x04CA:
        battle_count_side_men();
        return;
    case 0x0526:
        battle_side_men();
        return;
    case 0x0576:
        battle_side_troops_left();
        return;
    case 0x05D4:
        battle_melee_step();
        return;
    case 0x069C:
        battle_firing_step();
        return;
    case 0x07F0:
        battle_strike_value();
        return;
    case 0x0A1C:
        battle_apply_losses();
        return;
    case 0x0BE0:
        battle_try_turn();
        return;
    case 0x0C28:
        battle_link_drivers();
        return;
    case 0x0C5A:
        battle_setup_screen();
        return;
    case 0x0CD8:
        battle_draw_text();
        return;
    case 0x0FC0:
        battle_draw_formation_panel();
        return;
    case 0x107E:
        battle_show_paths();
        return;
    case 0x11CC:
        battle_plot_path_dot();
        return;
    case 0x1220:
        battle_plot_path();
        return;
    case 0x13A6:
        battle_check_outcome();
        return;
    case 0x143E:
        battle_clamp();
        return;
    case 0x145C:
        battle_print();
        return;
    // battle_place_unit passes this routine the addresses of two x, y pairs and takes 0xFFFF to
    // mean that there is no angle between them, in which case it reuses the angle of the previous
    // leg.
    case 0x149E:
        battle_point_angle();
        return;
    case 0x14E2:
        battle_unit_to_field();
        return;
    case 0x1552:
        battle_field_to_unit();
        return;
    case 0x15C2:
        battle_point_in_unit();
        return;
    case 0x1658:
        battle_pair_geometry();
        return;
    case 0x1894:
        battle_box_outcode();
        return;
    case 0x18D6:
        battle_segment_meets_box();
        return;
    case 0x1A08:
        battle_diagonals_meet_box();
        return;
    case 0x1A54:
        battle_corner_in_box();
        return;
    case 0x1B46:
        battle_units_overlap();
        return;
    case 0x1BDA:
        battle_find_collision();
        return;
    case 0x1D66:
        battle_front_contact();
        return;
    case 0x1E30:
        battle_find_front_enemy();
        return;
    case 0x1EB6:
        battle_keys_reset();
        return;
    case 0x1ECC:
        battle_key_waiting();
        return;
    case 0x1EE0:
        battle_get_key();
        return;
    case 0x1F3E:
        battle_read_input();
        return;
    case 0x204A:
        battle_show_paused();
        return;
    case 0x207E:
        battle_distance_within();
        return;
    case 0x20D0:
        battle_distance();
        return;
    case 0x2134:
        battle_clear_pass();
        return;
    case 0x2172:
        battle_occupancy_at();
        return;
    // This handler lives in the unnamed namespace above, so other source files can reach it only
    // through this case. The same holds for the other routines defined in this file.
    case 0x21BC:
        battle_set_occupancy();
        return;
    case 0x2200:
        battle_terrain_at();
        return;
    case 0x224A:
        battle_set_terrain();
        return;
    case 0x228E:
        battle_terrain_slowdown();
        return;
    case 0x22E4:
        battle_off_course();
        return;
    case 0x2338:
        battle_reset_morale();
        return;
    case 0x234A:
        battle_adjust_morale();
        return;
    case 0x2424:
        battle_check_rout();
        return;
    case 0x24EE:
        battle_update_group_pace();
        return;
    case 0x2546:
        battle_step_toward_target();
        return;
    case 0x260C:
        battle_move_unit();
        return;
    case 0x2778:
        battle_step_forward();
        return;
    case 0x27BA:
        battle_step_back();
        return;
    case 0x2802:
        battle_turn_and_move();
        return;
    case 0x2938:
        battle_next_waypoint();
        return;
    case 0x2974:
        battle_state_group_move();
        return;
    // Also called directly by battle_state_group_move, which checks the unit's state and contact
    // once it returns.
    case 0x2998:
        battle_state_move();
        return;
    case 0x29F4:
        battle_state_direct_move();
        return;
    case 0x2A5E:
        battle_yields_to_friend();
        return;
    case 0x2AF4:
        battle_state_wheel();
        return;
    case 0x2C86:
        battle_halt_unit();
        return;
    case 0x2CDA:
        battle_remove_unit();
        return;
    case 0x2CFC:
        battle_align_to_contact();
        return;
    case 0x2D8E:
        battle_ray_distance();
        return;
    case 0x2E1A:
        battle_find_enemy_in_fan();
        return;
    case 0x2F26:
        battle_aim_missiles();
        return;
    case 0x2FCE:
        battle_cast_feelers();
        return;
    case 0x3226:
        battle_choose_charge();
        return;
    case 0x3354:
        battle_check_engagement();
        return;
    case 0x34BA:
        battle_state_holding();
        return;
    case 0x34C8:
        battle_state_selected();
        return;
    case 0x34D6:
        battle_formed_unit_step();
        return;
    case 0x3542:
        battle_idle_state();
        return;
    case 0x3544:
        battle_charge_step();
        return;
    case 0x35BE:
        battle_back_away();
        return;
    case 0x3686:
        battle_march_ahead();
        return;
    case 0x36D2:
        battle_meet_attacker();
        return;
    case 0x37AA:
        battle_withdraw_army();
        return;
    case 0x3818:
        battle_seek_nearest_enemy();
        return;
    case 0x3920:
        battle_order_input();
        return;
    case 0x3C08:
        battle_move_cursor();
        return;
    case 0x3C5C:
        battle_nearest_player_unit();
        return;
    case 0x3CEC:
        battle_order_refused();
        return;
    case 0x3D0E:
        battle_heading_to_point();
        return;
    case 0x3D68:
        battle_formation_keys();
        return;
    case 0x3E52:
        battle_choose_enemy_formation();
        return;
    // Resets the unit count, places the player's side and then the enemy's, and only afterwards
    // gives out missile records, which are numbered on from the last unit.
    case 0x3EF0:
        battle_deploy_armies();
        return;
    // Adds to the units already counted and does not reset the count, so calling it alone appends
    // a further list. It places the units first and then deals out the men.
    case 0x3F9E:
        battle_deploy_side();
        return;
    // Sets the unit's men to 0, so it must run before battle_distribute_men, which adds to that
    // field. Layout coordinates are stored times 16: y = 150 becomes 2400, and for side 0 it is
    // mirrored to 3184 - 2400 = 784.
    case 0x4056:
        battle_place_unit();
        return;
    // The caller raises the count of records in use first and passes the new number. A shooter of
    // kind 3 gets a record of kind 5, any other a record of kind 6.
    case 0x42BC:
        battle_attach_missile_record();
        return;
    // Deals in rounds. With 45 men, a figure worth 10 and two units, the first of kind 1, the
    // first round gives 20 and 10; the 15 left all go to the first unit, which ends with 35
    // against 10.
    case 0x4332:
        battle_distribute_men();
        return;
    // Does nothing unless the unit is in the group-move state. battle_place_unit calls it before
    // any mirroring, because the limit is measured in the layout's own coordinates, not in the
    // player's mirrored ones.
    case 0x43C8:
        battle_clip_advance_path();
        return;
    case 0x446E:
        battle_score_deployment();
        return;
    case 0x46E2:
        battle_sound_start();
        return;
    case 0x4706:
        battle_toggle_music();
        return;
    case 0x473A:
        battle_pause_music();
        return;
    case 0x4762:
        battle_volley_sound();
        return;
    case 0x47C4:
        battle_music_mood();
        return;
    case 0x486A:
        battle_music_ending();
        return;
    case 0x48CE:
        battle_load_sigils_picture();
        return;
    case 0x48E2:
        battle_clear_figure_list();
        return;
    case 0x48EA:
        battle_load_unit_images();
        return;
    case 0x49C8:
        battle_unit_figure_pass();
        return;
    case 0x4EDC:
        battle_draw_frame();
        return;
    case 0x4F7C:
        battle_wait_retraces();
        return;
    case 0x4FA4:
        battle_draw_cursor();
        return;
    case 0x502E:
        battle_show_grids();
        return;
    case 0x5140:
        battle_draw_occupancy();
        return;
    case 0x51A6:
        battle_set_scenery_seed();
        return;
    case 0x51B8:
        battle_scenery_random();
        return;
    case 0x51DE:
        battle_new_field();
        return;
    case 0x5202:
        battle_compose_field();
        return;
    case 0x528A:
        battle_field_colours_a();
        return;
    case 0x5306:
        battle_field_colours_b();
        return;
    case 0x538E:
        battle_scenery_layer_2();
        return;
    case 0x545C:
        battle_scenery_layer_3();
        return;
    case 0x5516:
        battle_scenery_layer_4();
        return;
    case 0x55F0:
        battle_scenery_curve_pass();
        return;
    case 0x5706:
        battle_scenery_curve_piece();
        return;
    case 0x5890:
        battle_scenery_curve_step();
        return;
    case 0x58F2:
        battle_scenery_curve_terrain();
        return;
    case 0x59CA:
        battle_scenery_curve_random();
        return;
    case 0x5A3A:
        battle_scenery_curve_draw();
        return;
    case 0x5C18:
        battle_scenery_layer_5();
        return;
    case 0x5C8C:
        battle_scenery_cluster_a();
        return;
    case 0x5D28:
        battle_scenery_item_a();
        return;
    case 0x5DDE:
        battle_scenery_item_c();
        return;
    case 0x5E82:
        battle_scenery_layer_6();
        return;
    case 0x5EBA:
        battle_scenery_cluster_b();
        return;
    case 0x5F4A:
        battle_scenery_item_b();
        return;
    case 0x5FEE:
        battle_scenery_layer_7();
        return;
    case 0x6078:
        battle_scenery_cluster_edge();
        return;
    case 0x6150:
        battle_scenery_layer_1();
        return;
    case 0x61C4:
        battle_scenery_branch();
        return;
    case 0x62A2:
        battle_scenery_layer_8();
        return;
    case 0x6393:
        battle_scaled_cosine();
        return;
    case 0x63AF:
        battle_scaled_sine();
        return;
    case 0x63CB:
        battle_cosine();
        return;
    case 0x63DA:
        battle_sine();
        return;
    case 0x63E5:
        battle_sine_lookup();
        return;
    case 0x6404:
        battle_vector_angle();
        return;
    case 0x656A:
        battle_await_realm_disk();
        return;
    case 0x678C:
        battle_text_width();
        return;
    case 0x67E0:
        battle_adjust_palette_register();
        return;
    case 0x6804:
        battle_set_border_colour();
        return;
    case 0x6811:
        battle_bios_video_mode();
        return;
    case 0x681E:
        battle_ticks();
        return;
    case 0x6822:
        battle_reset_ticks();
        return;
    case 0x6858:
        battle_install_divide_handler();
        return;
    case 0x687A:
        battle_divide_error_handler();
        return;
    case 0x690F:
        battle_print_hex_word();
        return;
    case 0x6916:
        battle_print_hex_byte();
        return;
    case 0x6923:
        battle_print_hex_digit();
        return;
    case 0x692D:
        battle_print_char();
        return;
    case 0x6934:
        battle_print_newline();
        return;
    case 0x693F:
        battle_print_space();
        return;
    case 0x694A:
        rtl_battle_divide_error_skip();
        return;
    case 0x697A:
        battle_open_data_item();
        return;
    case 0x69DC:
        battle_create_file();
        return;
    case 0x6A0A:
        battle_close_file();
        return;
    case 0x6A32:
        battle_read_file();
        return;
    case 0x6A7A:
        battle_read_file_sized();
        return;
    case 0x6AC4:
        battle_write_file();
        return;
    case 0x6B0A:
        battle_load_picture();
        return;
    case 0x6B6E:
        battle_load_picture_to_buffer();
        return;
    case 0x6BB2:
        battle_load_picture_to_work();
        return;
    case 0x6C24:
        battle_load_picture_default();
        return;
    case 0x6C3A:
        battle_load_picture_page();
        return;
    case 0x6C98:
        battle_decode_picture_from_memory();
        return;
    case 0x6CFE:
        battle_picture_from_file();
        return;
    case 0x6D58:
        battle_picture_first_block();
        return;
    case 0x6D94:
        battle_file_fatal_error();
        return;
    case 0x6DB6:
        battle_set_video_mode();
        return;
    case 0x6DE6:
        battle_open_archive();
        return;
    case 0x6E3C:
        battle_file_find_entry();
        return;
    case 0x6ED8:
        battle_file_seek();
        return;
    case 0x6F18:
        startup_entry();
        return;
    // Apart from 0x694A above, the runtime routines start with startup_entry's case; from here on
    // they are called by their own names with no wrapper in this file.
    case 0x6FCA:
        rtl_battle_init();
        return;
    case 0x70EA:
        rtl_battle_restore_vectors();
        return;
    case 0x7117:
        rtl_battle_run_routine_table();
        return;
    case 0x7126:
        rtl_battle_run_far_routine_table();
        return;
    case 0x713A:
        rtl_battle_error_banner();
        return;
    case 0x715A:
        rtl_battle_fatal_error_exit();
        return;
    case 0x7160:
        rtl_battle_stack_check();
        return;
    case 0x7176:
        rtl_battle_null_pointer_check();
        return;
    case 0x7198:
        rtl_battle_parse_command_line();
        return;
    case 0x7326:
        rtl_battle_build_environment();
        return;
    case 0x7394:
        rtl_battle_message_text();
        return;
    case 0x73BF:
        rtl_battle_message_write();
        return;
    case 0x73E8:
        rtl_battle_startup_alloc();
        return;
    case 0x7432:
        rtl_battle_error_code_return();
        return;
    case 0x743D:
        rtl_battle_minus_one_return();
        return;
    case 0x744A:
        rtl_battle_dos_error_return();
        return;
    case 0x7450:
        rtl_battle_dos_error_to_errno();
        return;
    case 0x74B0:
        rtl_battle_stream_flush_char();
        return;
    case 0x7606:
        rtl_battle_stream_get_buffer();
        return;
    case 0x7672:
        rtl_battle_stream_flush();
        return;
    case 0x76E0:
        rtl_battle_format_engine();
        return;
    case 0x79FE:
        rtl_battle_format_integer();
        return;
    case 0x7B34:
        rtl_battle_format_string_field();
        return;
    case 0x7C1C:
        rtl_battle_format_float();
        return;
    case 0x7CD8:
        rtl_battle_format_put_char();
        return;
    case 0x7D16:
        rtl_battle_format_put_padding();
        return;
    case 0x7D74:
        rtl_battle_format_put_text();
        return;
    case 0x7DDC:
        rtl_battle_format_number_field();
        return;
    case 0x7EBE:
        rtl_battle_format_put_sign();
        return;
    case 0x7ED6:
        rtl_battle_format_put_hex_prefix();
        return;
    case 0x7F00:
        rtl_battle_format_read_number();
        return;
    case 0x7F80:
        rtl_battle_format_char_in_set();
        return;
    case 0x7FA8:
        rtl_battle_file_seek();
        return;
    case 0x8022:
        rtl_battle_file_write();
        return;
    case 0x80C8:
        rtl_battle_file_write_raw();
        return;
    case 0x8108:
        rtl_battle_file_write_finish();
        return;
    case 0x8116:
        rtl_battle_file_write_binary();
        return;
    case 0x814A:
        rtl_battle_stack_available();
        return;
    case 0x816E:
        rtl_battle_heap_alloc();
        return;
    case 0x81B7:
        rtl_battle_heap_search();
        return;
    case 0x829A:
        rtl_battle_heap_expand();
        return;
    case 0x82D4:
        rtl_battle_heap_grow();
        return;
    case 0x82F6:
        rtl_battle_heap_get_memory();
        return;
    case 0x8316:
        rtl_battle_heap_break();
        return;
    case 0x8384:
        rtl_battle_heap_resize_segment();
        return;
    case 0x83DA:
        rtl_battle_string_length();
        return;
    case 0x83F6:
        rtl_battle_long_to_text();
        return;
    case 0x8400:
        rtl_battle_is_device();
        return;
    case 0x8424:
        rtl_battle_print_error();
        return;
    case 0x84A6:
        rtl_battle_read_key();
        return;
    case 0x84BE:
        rtl_battle_interrupt_call();
        return;
    case 0x853C:
        rtl_battle_format_to_string();
        return;
    case 0x8592:
        rtl_battle_format_to_string_va();
        return;
    case 0x85E0:
        rtl_battle_dos_call();
        return;
    case 0x8628:
        rtl_battle_far_copy();
        return;
    case 0x8646:
        rtl_battle_string_compare_nocase_bounded();
        return;
    case 0x869E:
        rtl_battle_long_to_text_core();
        return;
    case 0x86FE:
        rtl_battle_dos_close();
        return;
    case 0x8713:
        rtl_battle_dos_create();
        return;
    // battle_open_archive calls this routine directly with a name, a mode and the address for the
    // handle, so its contract of 0 in AX for success is relied on here as well as by indirect
    // callers.
    case 0x872C:
        rtl_battle_dos_open();
        return;
    case 0x8744:
        rtl_battle_dos_read();
        return;
    case 0x874B:
        rtl_battle_dos_write();
        return;
    case 0x8768:
        rtl_battle_long_divide();
        return;
    case 0x8804:
        rtl_battle_long_multiply();
        return;
    // Offset 0 has no case, so a call through a zero pointer also ends here. The segment plays no
    // part in the selection; cpu.cs is only passed on so that the report can give the full
    // address.
    default:
        pc_unknown_far_call(cpu.cs, offset);
    }
}
