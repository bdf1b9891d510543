// Routines of the battle program that are not native yet: each ends the
// run with its "recode: " line until it is built.
#include "game/battle/battle.h"
#include "machine/pc/fatal.h"

// Stands in for routines of the battle program with functions that take no arguments and return
// nothing, the shape battle_call expects, so callers compile and link before the real bodies
// exist. The macro pastes its argument in as the function's name and also turns it into a string,
// so battle_draw_text reports "recode: battle_draw_text is not native yet". A stub calls neither
// battle_enter nor battle_return as the native routines do, and so counts on pc_fatal not coming
// back. Each use expands to a whole definition and takes no semicolon. A program may hold one
// definition of each name, so a stub and its native body cannot be linked together.
#define BATTLE_NOT_NATIVE(name)                                                                              \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// Presentation and system.
BATTLE_NOT_NATIVE(battle_draw_text)
BATTLE_NOT_NATIVE(battle_draw_formation_panel)
BATTLE_NOT_NATIVE(battle_show_paths)
BATTLE_NOT_NATIVE(battle_plot_path_dot)
BATTLE_NOT_NATIVE(battle_plot_path)
BATTLE_NOT_NATIVE(battle_check_outcome)
BATTLE_NOT_NATIVE(battle_draw_frame)
BATTLE_NOT_NATIVE(battle_draw_cursor)
BATTLE_NOT_NATIVE(battle_show_grids)
BATTLE_NOT_NATIVE(battle_draw_occupancy)
BATTLE_NOT_NATIVE(battle_new_field)
BATTLE_NOT_NATIVE(battle_compose_field)
BATTLE_NOT_NATIVE(battle_field_colours_a)
BATTLE_NOT_NATIVE(battle_field_colours_b)
BATTLE_NOT_NATIVE(battle_scenery_layer_2)
BATTLE_NOT_NATIVE(battle_scenery_layer_3)
BATTLE_NOT_NATIVE(battle_scenery_layer_4)
BATTLE_NOT_NATIVE(battle_scenery_curve_pass)
BATTLE_NOT_NATIVE(battle_scenery_curve_piece)
BATTLE_NOT_NATIVE(battle_scenery_curve_step)
BATTLE_NOT_NATIVE(battle_scenery_curve_terrain)
BATTLE_NOT_NATIVE(battle_scenery_curve_random)
BATTLE_NOT_NATIVE(battle_scenery_curve_draw)
BATTLE_NOT_NATIVE(battle_scenery_layer_5)
BATTLE_NOT_NATIVE(battle_scenery_cluster_a)
BATTLE_NOT_NATIVE(battle_scenery_item_a)
BATTLE_NOT_NATIVE(battle_scenery_item_c)
BATTLE_NOT_NATIVE(battle_scenery_layer_6)
BATTLE_NOT_NATIVE(battle_scenery_cluster_b)
BATTLE_NOT_NATIVE(battle_scenery_item_b)
BATTLE_NOT_NATIVE(battle_scenery_layer_7)
BATTLE_NOT_NATIVE(battle_scenery_cluster_edge)
BATTLE_NOT_NATIVE(battle_scenery_layer_1)
BATTLE_NOT_NATIVE(battle_scenery_branch)
BATTLE_NOT_NATIVE(battle_scenery_layer_8)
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
