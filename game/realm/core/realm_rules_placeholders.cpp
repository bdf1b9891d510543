// Routines of the persons and their rules that are not native yet: each
// ends the run with its "recode: " line until it is built. They are weak so
// that a test of the routines that call them can stand in for them.
#include "game/realm/core/realm.h"
#include "machine/pc/fatal.h"

#define REALM_NOT_NATIVE(name)                                                                               \
    __attribute__((weak)) void name()                                                                        \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

REALM_NOT_NATIVE(realm_copy_person_area)
REALM_NOT_NATIVE(provinces_owned)
REALM_NOT_NATIVE(realm_random_free_neighbour)
REALM_NOT_NATIVE(realm_change_troops)
REALM_NOT_NATIVE(realm_change_swordsmanship)
REALM_NOT_NATIVE(realm_change_generalship)
REALM_NOT_NATIVE(realm_change_land)
REALM_NOT_NATIVE(realm_change_honor)
REALM_NOT_NATIVE(realm_honor_without_family)
REALM_NOT_NATIVE(realm_set_attributes_min)
REALM_NOT_NATIVE(set_attributes_max)
REALM_NOT_NATIVE(realm_scale_by_stage)
REALM_NOT_NATIVE(realm_supported_troops)
REALM_NOT_NATIVE(realm_troops_times_generalship)
REALM_NOT_NATIVE(realm_count_family)
REALM_NOT_NATIVE(realm_find_family_flag1000)
REALM_NOT_NATIVE(realm_find_family_flag400)
REALM_NOT_NATIVE(realm_remove_family_member)
REALM_NOT_NATIVE(realm_change_relation1)
REALM_NOT_NATIVE(realm_change_relation3)
REALM_NOT_NATIVE(realm_change_relation2)
REALM_NOT_NATIVE(realm_send_person_home)
REALM_NOT_NATIVE(realm_countdown_step)
REALM_NOT_NATIVE(realm_plan_marked)
REALM_NOT_NATIVE(army_strength)
REALM_NOT_NATIVE(realm_strongest_army)
REALM_NOT_NATIVE(realm_effective_strength)
REALM_NOT_NATIVE(rivals_evaluation)
REALM_NOT_NATIVE(realm_change_troops_told)
REALM_NOT_NATIVE(realm_cap_troops_told)
REALM_NOT_NATIVE(realm_send_player_home)
REALM_NOT_NATIVE(realm_tell_signed_change)
REALM_NOT_NATIVE(realm_level_message)
REALM_NOT_NATIVE(realm_show_emblem)
REALM_NOT_NATIVE(realm_show_emblem_panel)
