// The second form's behaviour of the others and its steering. Placeholders until built.
#include "unwired/headless_melee_internal.h"

void headless_melee_calm_step(int)
{
    hm_pending("headless_melee_calm_step");
}

void headless_melee_hostile_step(int)
{
    hm_pending("headless_melee_hostile_step");
}

int headless_melee_step_or_sidestep(int, int)
{
    hm_pending("headless_melee_step_or_sidestep");
}

int headless_melee_step_if_clear(int, int)
{
    hm_pending("headless_melee_step_if_clear");
}

int headless_melee_turn_if_open(int, int)
{
    hm_pending("headless_melee_turn_if_open");
}

int headless_melee_sidestep(int, int)
{
    hm_pending("headless_melee_sidestep");
}

int headless_melee_line_up_with_room_ahead(int)
{
    hm_pending("headless_melee_line_up_with_room_ahead");
}

int headless_melee_line_up_with_trail(int)
{
    hm_pending("headless_melee_line_up_with_trail");
}

int headless_melee_try_step(int, int)
{
    hm_pending("headless_melee_try_step");
}

int headless_melee_walk_unless_vetoed(int, int)
{
    hm_pending("headless_melee_walk_unless_vetoed");
}

int headless_melee_step_meets_someone(int, int)
{
    hm_pending("headless_melee_step_meets_someone");
}

int headless_melee_direction_closed(int, int)
{
    hm_pending("headless_melee_direction_closed");
}

int headless_melee_head_for_way_out(int)
{
    hm_pending("headless_melee_head_for_way_out");
}
