// The second form's drawing bookkeeping, without a display. Placeholders until built.
#include "unwired/headless_melee_internal.h"

void headless_melee_copy_rect(int, int, int, int)
{
    hm_pending("headless_melee_copy_rect");
}

void headless_melee_copy_character_rect(int, int, int)
{
    hm_pending("headless_melee_copy_character_rect");
}

void headless_melee_mark_character_rect(int)
{
    hm_pending("headless_melee_mark_character_rect");
}

void headless_melee_draw_figure(int, int, int)
{
    hm_pending("headless_melee_draw_figure");
}

void headless_melee_draw_room_figure(int, int, int)
{
    hm_pending("headless_melee_draw_room_figure");
}

void headless_melee_draw_character(int, int)
{
    hm_pending("headless_melee_draw_character");
}

void headless_melee_draw_action_figure(int, int, int)
{
    hm_pending("headless_melee_draw_action_figure");
}

int headless_melee_character_shown(int)
{
    hm_pending("headless_melee_character_shown");
}

int headless_melee_room_floor_picture(int)
{
    hm_pending("headless_melee_room_floor_picture");
}

void headless_melee_draw_floor_picture(int, int, int, int, int, int)
{
    hm_pending("headless_melee_draw_floor_picture");
}

int headless_melee_wall_picture(int, int)
{
    hm_pending("headless_melee_wall_picture");
}

void headless_melee_draw_wall(int, int, int)
{
    hm_pending("headless_melee_draw_wall");
}

void headless_melee_draw_passage(int, int, int)
{
    hm_pending("headless_melee_draw_passage");
}

void headless_melee_draw_room_mark(int, int)
{
    hm_pending("headless_melee_draw_room_mark");
}

void headless_melee_draw_edge_piece(int, int, int, int, int)
{
    hm_pending("headless_melee_draw_edge_piece");
}

void headless_melee_draw_item(int, int)
{
    hm_pending("headless_melee_draw_item");
}

void headless_melee_draw_room_items(int, int)
{
    hm_pending("headless_melee_draw_room_items");
}

int headless_melee_view_top_for_y(int)
{
    hm_pending("headless_melee_view_top_for_y");
}

void headless_melee_show_page(int)
{
    hm_pending("headless_melee_show_page");
}

void headless_melee_redraw_view()
{
    hm_pending("headless_melee_redraw_view");
}
