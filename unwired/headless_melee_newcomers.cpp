// The second form's way-out rooms, route seed, reveals and newcomers. Placeholders until built.
#include "unwired/headless_melee_internal.h"

int headless_melee_exit_room()
{
    hm_pending("headless_melee_exit_room");
}

int headless_melee_in_way_out_room(int)
{
    hm_pending("headless_melee_in_way_out_room");
}

int headless_melee_way_out_direction(int)
{
    hm_pending("headless_melee_way_out_direction");
}

void headless_melee_route_build_seed(int)
{
    hm_pending("headless_melee_route_build_seed");
}

void headless_melee_set_up_character(int, int)
{
    hm_pending("headless_melee_set_up_character");
}

void headless_melee_place_in_room(int, int)
{
    hm_pending("headless_melee_place_in_room");
}

void headless_melee_reveal_room(int)
{
    hm_pending("headless_melee_reveal_room");
}

void headless_melee_reveal_and_alert(int, int)
{
    hm_pending("headless_melee_reveal_and_alert");
}

void headless_melee_reveal_view_from_room(int, int)
{
    hm_pending("headless_melee_reveal_view_from_room");
}
