// TEMPORARY until the blitters are merged: they report and draw nothing.
#include "game/battle/battle_scenery.h"

void battle_draw_line()
{
    battle_enter(battle_id(0x0866, 0x1883));
    battle_far_return();
}

void battle_plot_pixel()
{
    battle_enter(battle_id(0x08AB, 0x1883));
    battle_far_return();
}
