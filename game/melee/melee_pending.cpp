// Routines of the melee program that are not native yet: the building and
// scene, the characters, and the view, pictures and closing screen. Each
// reports its TraceId and ends the run with its "recode: " line until it
// is built.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/fatal.h"

#define MELEE_NOT_NATIVE(name, offset)                                                                       \
    void name()                                                                                              \
    {                                                                                                        \
        if (melee_enter(melee_id(offset))) {                                                                 \
            return;                                                                                          \
        }                                                                                                    \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// Building and scene.
MELEE_NOT_NATIVE(melee_scene_setup, 0x435E)
MELEE_NOT_NATIVE(melee_set_arrival_delay, 0x4E3E)
MELEE_NOT_NATIVE(melee_arrival_check, 0x4D14)

// Characters, movement, noticing and fights.
MELEE_NOT_NATIVE(melee_hero_fire_check, 0x6836)
MELEE_NOT_NATIVE(melee_hero_reaches_object_check, 0x687E)
MELEE_NOT_NATIVE(melee_hero_reaches_target_check, 0x6766)
MELEE_NOT_NATIVE(melee_other_turn, 0x159E)
MELEE_NOT_NATIVE(melee_set_action_delay, 0xA58C)
MELEE_NOT_NATIVE(melee_check_objective, 0xD858)
MELEE_NOT_NATIVE(melee_row_column_from_cell, 0x87E8)
MELEE_NOT_NATIVE(melee_clear_active_others, 0x4CA6)
MELEE_NOT_NATIVE(melee_reveal_view_from_room, 0xB86C)
MELEE_NOT_NATIVE(melee_place_others, 0x45CA)
MELEE_NOT_NATIVE(melee_reveal_room, 0x2B38)
MELEE_NOT_NATIVE(melee_raise_alarm_all, 0x3D1A)
MELEE_NOT_NATIVE(melee_notice_hero_pass, 0xBA90)
MELEE_NOT_NATIVE(melee_guarded_room_alarm, 0x85E2)
MELEE_NOT_NATIVE(melee_at_route_target, 0x849A)
MELEE_NOT_NATIVE(melee_same_tag_as_remembered_room, 0x82E0)
MELEE_NOT_NATIVE(melee_facing_way_out, 0x8462)
MELEE_NOT_NATIVE(melee_character_leaves, 0x8014)
MELEE_NOT_NATIVE(melee_move_into_room, 0x6006)
MELEE_NOT_NATIVE(melee_ending_step, 0x3B7C)
MELEE_NOT_NATIVE(melee_begin_ending, 0xA864)
MELEE_NOT_NATIVE(melee_check_fight_over, 0x4712)
MELEE_NOT_NATIVE(melee_objective_flag, 0xD782)
MELEE_NOT_NATIVE(melee_tagged_room_left, 0x4D4E)
MELEE_NOT_NATIVE(melee_count_active_others, 0x4DC0)
MELEE_NOT_NATIVE(melee_tick_arrival_delay, 0x4E32)

// The scene's and the characters' services of the view.
MELEE_NOT_NATIVE(melee_deactivate_gone_character, 0x8BB2)
