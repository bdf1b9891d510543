// The second form's room tests, routes, noticing, alarm and floor change. Placeholders until built.
#include "unwired/headless_melee_internal.h"

int headless_melee_room_has_marked_tag(int)
{
    hm_pending("headless_melee_room_has_marked_tag");
}

int headless_melee_room_exit_open(int, int)
{
    hm_pending("headless_melee_room_exit_open");
}

int headless_melee_way_blocked(int, int)
{
    hm_pending("headless_melee_way_blocked");
}

int headless_melee_route_direction(int)
{
    hm_pending("headless_melee_route_direction");
}

void headless_melee_route_build_advance()
{
    hm_pending("headless_melee_route_build_advance");
}

void headless_melee_spread_alert(int, int)
{
    hm_pending("headless_melee_spread_alert");
}

void headless_melee_look_around(int, int)
{
    hm_pending("headless_melee_look_around");
}

void headless_melee_raise_alarm_all()
{
    hm_pending("headless_melee_raise_alarm_all");
}

void headless_melee_place_hostile_in_room(int, int)
{
    hm_pending("headless_melee_place_hostile_in_room");
}

void headless_melee_place_other()
{
    hm_pending("headless_melee_place_other");
}

void headless_melee_enter_floor(int)
{
    hm_pending("headless_melee_enter_floor");
}
