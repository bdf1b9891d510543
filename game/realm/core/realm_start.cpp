// The strategic program's main and its hand-over to the fights.
#include "game/realm/core/realm.h"
#include "machine/pc/fatal.h"

#define REALM_NOT_NATIVE(name)                                                                               \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

REALM_NOT_NATIVE(realm_main)
REALM_NOT_NATIVE(realm_init_random_and_video)
REALM_NOT_NATIVE(realm_start_duel)
REALM_NOT_NATIVE(realm_start_melee)
REALM_NOT_NATIVE(realm_start_battle)
REALM_NOT_NATIVE(start_fight)
