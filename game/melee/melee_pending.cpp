// Routines of the melee program that are not native yet: the building and
// scene, the characters, and the view, pictures and closing screen. Each
// reports its TraceId and ends the run with its "recode: " line until it
// is built.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/fatal.h"

int (*melee_pending_override)(const char* name) = nullptr;

#define MELEE_NOT_NATIVE(name, offset)                                                                       \
    void name()                                                                                              \
    {                                                                                                        \
        if (melee_enter(melee_id(offset))) {                                                                 \
            return;                                                                                          \
        }                                                                                                    \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// No built Part gives these two a TraceId.
#define MELEE_NOT_NATIVE_UNNUMBERED(name)                                                                    \
    void name()                                                                                              \
    {                                                                                                        \
        cpu.cs = MELEE_CODE_SEGMENT;                                                                         \
        if (melee_pending_override != nullptr && melee_pending_override(#name) != 0) {                       \
            return;                                                                                          \
        }                                                                                                    \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// Building and scene.
MELEE_NOT_NATIVE(melee_scene_setup, 0x435E)
MELEE_NOT_NATIVE(melee_set_arrival_delay, 0x4E3E)
MELEE_NOT_NATIVE(melee_arrival_check, 0x4D14)

// Characters, movement, noticing and fights.
MELEE_NOT_NATIVE(melee_update_character, 0x1230)
MELEE_NOT_NATIVE(melee_wander_step, 0xABEE)
MELEE_NOT_NATIVE(melee_update_route_slot, 0xC498)
MELEE_NOT_NATIVE(melee_action_tick, 0x0A62)
MELEE_NOT_NATIVE(melee_ending_step, 0x3B7C)
MELEE_NOT_NATIVE(melee_begin_ending, 0xA864)
MELEE_NOT_NATIVE_UNNUMBERED(melee_update_music_mode)
MELEE_NOT_NATIVE_UNNUMBERED(melee_settle_mission_flag)
MELEE_NOT_NATIVE(melee_objective_flag, 0xD782)
MELEE_NOT_NATIVE(melee_tagged_room_left, 0x4D4E)
MELEE_NOT_NATIVE(melee_count_active_others, 0x4DC0)
MELEE_NOT_NATIVE(melee_tick_arrival_delay, 0x4E32)

// Pictures and the closing screen.
MELEE_NOT_NATIVE(melee_load_pictures, 0x998A)
MELEE_NOT_NATIVE(melee_end, 0xD87E)

// The scene's and the characters' services of the view.
MELEE_NOT_NATIVE(melee_deactivate_gone_character, 0x8BB2)
