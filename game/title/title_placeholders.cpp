// Routines of the title program that are not native yet: each ends the run
// with its "recode: " line until it is built.
#include "game/title/title.h"
#include "machine/pc/fatal.h"

#define TITLE_NOT_NATIVE(name)                                                                               \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// The new-game screens.
TITLE_NOT_NATIVE(title_start_menu)
TITLE_NOT_NATIVE(title_name_screen)
TITLE_NOT_NATIVE(title_pick_region)
TITLE_NOT_NATIVE(title_difficulty_menu)
TITLE_NOT_NATIVE(title_attribute_bonus_menu)
