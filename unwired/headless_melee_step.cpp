// The per-character step of the melee's second form. Placeholders until built.
#include "unwired/headless_melee_internal.h"

void headless_melee_update_character(int)
{
    hm_pending("headless_melee_update_character");
}
