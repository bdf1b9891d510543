// Routines of the battle program that are not native yet: each ends the
// run with its "recode: " line until it is built.
#include "game/battle/battle.h"
#include "machine/pc/fatal.h"

#define BATTLE_NOT_NATIVE(name)                                                                              \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// The rules' later parts.
BATTLE_NOT_NATIVE(battle_melee_step)
BATTLE_NOT_NATIVE(battle_firing_step)
BATTLE_NOT_NATIVE(battle_strike_value)
BATTLE_NOT_NATIVE(battle_apply_losses)
BATTLE_NOT_NATIVE(battle_try_turn)
BATTLE_NOT_NATIVE(battle_draw_text)
BATTLE_NOT_NATIVE(battle_draw_formation_panel)
BATTLE_NOT_NATIVE(battle_show_paths)
BATTLE_NOT_NATIVE(battle_plot_path_dot)
BATTLE_NOT_NATIVE(battle_plot_path)
BATTLE_NOT_NATIVE(battle_check_outcome)
BATTLE_NOT_NATIVE(battle_print)
BATTLE_NOT_NATIVE(battle_keys_reset)
BATTLE_NOT_NATIVE(battle_key_waiting)
BATTLE_NOT_NATIVE(battle_get_key)
BATTLE_NOT_NATIVE(battle_read_input)
BATTLE_NOT_NATIVE(battle_show_paused)
BATTLE_NOT_NATIVE(battle_ray_distance)
BATTLE_NOT_NATIVE(battle_find_enemy_in_fan)
BATTLE_NOT_NATIVE(battle_aim_missiles)
BATTLE_NOT_NATIVE(battle_cast_feelers)
BATTLE_NOT_NATIVE(battle_choose_charge)
BATTLE_NOT_NATIVE(battle_check_engagement)
BATTLE_NOT_NATIVE(battle_formed_unit_step)
BATTLE_NOT_NATIVE(battle_charge_step)
BATTLE_NOT_NATIVE(battle_back_away)
BATTLE_NOT_NATIVE(battle_march_ahead)
BATTLE_NOT_NATIVE(battle_meet_attacker)
BATTLE_NOT_NATIVE(battle_withdraw_army)
BATTLE_NOT_NATIVE(battle_order_input)
BATTLE_NOT_NATIVE(battle_move_cursor)
BATTLE_NOT_NATIVE(battle_nearest_player_unit)
BATTLE_NOT_NATIVE(battle_order_refused)
BATTLE_NOT_NATIVE(battle_heading_to_point)
BATTLE_NOT_NATIVE(battle_formation_keys)

// Presentation and system.
BATTLE_NOT_NATIVE(battle_draw_frame)
BATTLE_NOT_NATIVE(battle_draw_cursor)
BATTLE_NOT_NATIVE(battle_show_grids)
BATTLE_NOT_NATIVE(battle_draw_occupancy)
BATTLE_NOT_NATIVE(battle_await_realm_disk)
BATTLE_NOT_NATIVE(battle_text_width)
BATTLE_NOT_NATIVE(battle_divide_error_handler)
BATTLE_NOT_NATIVE(battle_print_hex_word)
BATTLE_NOT_NATIVE(battle_print_hex_byte)
BATTLE_NOT_NATIVE(battle_print_hex_digit)
BATTLE_NOT_NATIVE(battle_print_char)
BATTLE_NOT_NATIVE(battle_print_newline)
BATTLE_NOT_NATIVE(battle_print_space)
BATTLE_NOT_NATIVE(rtl_battle_divide_error_skip)
