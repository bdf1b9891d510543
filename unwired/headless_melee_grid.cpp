// The second form's room grid, geometry and distance tests. Placeholders until built.
#include "unwired/headless_melee_internal.h"

int headless_melee_abs_difference(int, int)
{
    hm_pending("headless_melee_abs_difference");
}

int headless_melee_building_kind_row_test(int)
{
    hm_pending("headless_melee_building_kind_row_test");
}

int headless_melee_tagged_room_left()
{
    hm_pending("headless_melee_tagged_room_left");
}

int headless_melee_rooms_same_tag(int, int)
{
    hm_pending("headless_melee_rooms_same_tag");
}

int headless_melee_room_centre_cell(int)
{
    hm_pending("headless_melee_room_centre_cell");
}

int headless_melee_room_on_border(int)
{
    hm_pending("headless_melee_room_on_border");
}

int headless_melee_room_border_side(int)
{
    hm_pending("headless_melee_room_border_side");
}

int headless_melee_sight_test(int)
{
    hm_pending("headless_melee_sight_test");
}

int headless_melee_passage_kind(int, int)
{
    hm_pending("headless_melee_passage_kind");
}

void headless_melee_close_passage(int, int)
{
    hm_pending("headless_melee_close_passage");
}

void headless_melee_set_passage_left(int, int)
{
    hm_pending("headless_melee_set_passage_left");
}

void headless_melee_set_passage_right(int, int)
{
    hm_pending("headless_melee_set_passage_right");
}

void headless_melee_set_passage_below(int, int)
{
    hm_pending("headless_melee_set_passage_below");
}

void headless_melee_place_character(int)
{
    hm_pending("headless_melee_place_character");
}

void headless_melee_destination_pixels(int)
{
    hm_pending("headless_melee_destination_pixels");
}

void headless_melee_set_destination_here(int)
{
    hm_pending("headless_melee_set_destination_here");
}

int headless_melee_direction_between(int, int)
{
    hm_pending("headless_melee_direction_between");
}

int headless_melee_near_hero_trail(int, int)
{
    hm_pending("headless_melee_near_hero_trail");
}

int headless_melee_distance_to_hero(int)
{
    hm_pending("headless_melee_distance_to_hero");
}

int headless_melee_hero_within_8(int)
{
    hm_pending("headless_melee_hero_within_8");
}

int headless_melee_sees_character(int, int, int)
{
    hm_pending("headless_melee_sees_character");
}

int headless_melee_special_character_test(int, int)
{
    hm_pending("headless_melee_special_character_test");
}

int headless_melee_step_possible(int, int, int)
{
    hm_pending("headless_melee_step_possible");
}
