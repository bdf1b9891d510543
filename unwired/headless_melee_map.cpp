// The second form's building map and room construction. Placeholders until built.
#include "unwired/headless_melee_internal.h"

void headless_melee_map_put_border()
{
    hm_pending("headless_melee_map_put_border");
}

void headless_melee_map_put_post(int, int)
{
    hm_pending("headless_melee_map_put_post");
}

void headless_melee_map_open_side(int, int)
{
    hm_pending("headless_melee_map_open_side");
}

void headless_melee_map_wall_side(int, int, int)
{
    hm_pending("headless_melee_map_wall_side");
}

void headless_melee_map_close_side(int, int)
{
    hm_pending("headless_melee_map_close_side");
}

void headless_melee_show_room(int, int)
{
    hm_pending("headless_melee_show_room");
}

void headless_melee_show_yard_room(int, int)
{
    hm_pending("headless_melee_show_yard_room");
}

void headless_melee_show_hall_room(int, int)
{
    hm_pending("headless_melee_show_hall_room");
}
