// The second form's actions, blows, objectives and ending. Placeholders until built.
#include "unwired/headless_melee_internal.h"

void headless_melee_set_action_delay(int)
{
    hm_pending("headless_melee_set_action_delay");
}

void headless_melee_engage(int)
{
    hm_pending("headless_melee_engage");
}

void headless_melee_start_action_by_mode(int)
{
    hm_pending("headless_melee_start_action_by_mode");
}

void headless_melee_post_character(int)
{
    hm_pending("headless_melee_post_character");
}

void headless_melee_freeze_everyone()
{
    hm_pending("headless_melee_freeze_everyone");
}

void headless_melee_character_leaves(int)
{
    hm_pending("headless_melee_character_leaves");
}

void headless_melee_save_floor()
{
    hm_pending("headless_melee_save_floor");
}

void headless_melee_count_alerted_on_floor()
{
    hm_pending("headless_melee_count_alerted_on_floor");
}

void headless_melee_update_view_slot(int)
{
    hm_pending("headless_melee_update_view_slot");
}

void headless_melee_exchange_blows(int, int)
{
    hm_pending("headless_melee_exchange_blows");
}

int headless_melee_action_hit_test(int, int, int, int)
{
    hm_pending("headless_melee_action_hit_test");
}

int headless_melee_pursuer_chance(int)
{
    hm_pending("headless_melee_pursuer_chance");
}

void headless_melee_take_out_fallen(int)
{
    hm_pending("headless_melee_take_out_fallen");
}

void headless_melee_check_fight_over()
{
    hm_pending("headless_melee_check_fight_over");
}

void headless_melee_pick_up_mission_object(int)
{
    hm_pending("headless_melee_pick_up_mission_object");
}

void headless_melee_place_object(int, int, int, int)
{
    hm_pending("headless_melee_place_object");
}

void headless_melee_drop_object(int, int)
{
    hm_pending("headless_melee_drop_object");
}

void headless_melee_hero_objective_step(int)
{
    hm_pending("headless_melee_hero_objective_step");
}

void headless_melee_objective_room_effect()
{
    hm_pending("headless_melee_objective_room_effect");
}
