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

// Characters, movement, noticing and fights.
MELEE_NOT_NATIVE(melee_character_falls, 0x13B8)
MELEE_NOT_NATIVE(melee_take_out_fallen, 0xAAAE)
MELEE_NOT_NATIVE(melee_hero_objective_step, 0x68D0)
MELEE_NOT_NATIVE(melee_pending_engage, 0xA424)
MELEE_NOT_NATIVE(melee_attack_step, 0xA5C6)
MELEE_NOT_NATIVE(melee_same_tag_as_remembered_room, 0x82E0)
MELEE_NOT_NATIVE(melee_post_character, 0x1CE4)
MELEE_NOT_NATIVE(melee_action_tick, 0x0A62)
MELEE_NOT_NATIVE_UNNUMBERED(melee_update_music_mode)
MELEE_NOT_NATIVE_UNNUMBERED(melee_settle_mission_flag)
