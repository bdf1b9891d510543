// The field picture: each battle's field is generated from the 32-bit
// scenery seed. The composer picks a colour set, fills page 0, draws the
// eight scenery layers (which write the terrain codes the rules read as
// they draw) and copies the result to the field page. Here: the seeding,
// the composer, the two colour sets, the ground dither and the corner
// picture.
#include "game/battle/battle_scenery.h"

using namespace battle_scenery;

// The clock's value becomes the seed, and its copy in the BIOS data area
// that the grid view prints.
void battle_new_field()
{
    battle_enter(battle_id(0x51DE));
    cpu.es = 0x0040;
    cpu.bx = 0x006C;
    mod_battle_read_clock();
    set_word(BATTLE_SCENERY_SEED, cpu.ax);
    set_word(BATTLE_SCENERY_SEED + 2, cpu.dx);
    pc_battle_mem_write16(0x0040, BATTLE_BIOS_SEED_COPY, cpu.ax);
    pc_battle_mem_write16(0x0040, BATTLE_BIOS_SEED_COPY + 2, cpu.dx);
    battle_call(battle_compose_field, 0x5200);
    battle_return();
}

void battle_compose_field()
{
    battle_enter(battle_id(0x5202));
    if (word(BATTLE_COLOUR_SET) == 0) {
        battle_call(battle_field_colours_a, 0x520C);
    } else {
        battle_call(battle_field_colours_b, 0x5211);
    }
    battle_gate(GFX_FILL_PAGE, 0x521D, {0, word(BATTLE_FILL_COLOUR)});
    battle_call(battle_scenery_layer_1, 0x522A, {0, word(BATTLE_GROUND_COLOUR)});
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        battle_set_ds8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + i), 0);
    }
    battle_call(battle_scenery_layer_2, 0x523F);
    battle_call(battle_scenery_layer_3, 0x5246, {BATTLE_BAND_PEN});
    battle_call(battle_scenery_layer_4, 0x524E, {BATTLE_BAND_PEN});
    battle_call(battle_scenery_layer_5, 0x5253);
    battle_call(battle_scenery_layer_6, 0x525A, {BATTLE_BAND_PEN});
    battle_call(battle_scenery_layer_7, 0x525F);
    battle_call(battle_scenery_layer_8, 0x5262);
    battle_gate(GFX_COPY_RECT, 0x5286, {BATTLE_SCREEN_WINDOW, 0, 0, 320, 200, BATTLE_FIELD_WINDOW, 0, 0});
    battle_return();
}

// Set A: one number gives the ground; the cursor and side lines are kept
// visible against it.
void battle_field_colours_a()
{
    battle_enter(battle_id(0x528A));
    uint16_t r = random(0x528D);
    uint16_t g = (r & 2) != 0 ? r & 15 : 10;
    set_word(BATTLE_GROUND_COLOUR, g);
    set_word(BATTLE_CURSOR_COLOUR, static_cast<int16_t>(g) > 13 ? 8 : 15);
    set_word(BATTLE_SIDE_LINE_COLOUR, (g & 8) != 0 ? 7 : 8);
    set_word(BATTLE_LAYER7_COLOUR, 2);
    set_word(BATTLE_FILL_COLOUR, 0);
    set_word(BATTLE_LAYER6_COLOUR, 9);
    set_word(BATTLE_LAYER5_COLOUR, 2);
    set_word(BATTLE_BAND_CENTRE_COLOUR, 1);
    set_word(BATTLE_BAND_COLOUR, 9);
    if (word(BATTLE_GROUND_COLOUR) == 10) {
        set_word(BATTLE_GROUND_COLOUR, 0);
    }
    battle_return();
}

void battle_field_colours_b()
{
    battle_enter(battle_id(0x5306));
    battle_gate(GFX_PICTURE_PALETTE, 0x5312, {BATTLE_SCENERY_PALETTE, 0});
    static const uint16_t grounds[4] = {0, 11, 13, 13};
    set_word(BATTLE_GROUND_COLOUR, grounds[random(0x5319) & 3]);
    set_word(BATTLE_CURSOR_COLOUR, 15);
    set_word(BATTLE_FILL_COLOUR, 0);
    set_word(BATTLE_SIDE_LINE_COLOUR, 15);
    set_word(BATTLE_LAYER5_COLOUR, 11);
    set_word(BATTLE_LAYER6_COLOUR, 15);
    set_word(BATTLE_BAND_CENTRE_COLOUR, 11);
    set_word(BATTLE_LAYER7_COLOUR, 0);
    set_word(BATTLE_BAND_COLOUR, 11);
    battle_return();
}

// (unused, colour): the diagonals x + y = k for even k, clipped to the
// page, over the fill colour.
void battle_scenery_layer_1()
{
    battle_enter(battle_id(0x6150));
    BattleFrame f;
    uint16_t colour = f.arg(1);
    for (int k = 0; k < 520; k += 2) {
        auto ax = static_cast<uint16_t>(k > 199 ? k - 199 : 0);
        auto ay = static_cast<uint16_t>(k < 199 ? k : 199);
        auto bx = static_cast<uint16_t>(k < 319 ? k : 319);
        auto by = static_cast<uint16_t>(k > 319 ? k - 319 : 0);
        line(ax, ay, bx, by, colour, 0x61B6);
    }
    f.leave();
    battle_return();
}

// The corner picture: cut once from page 1, drawn at a corner of page 0
// and marked 245 over its cells and the border beyond the screen's edge.
void battle_scenery_layer_2()
{
    battle_enter(battle_id(0x538E));
    BattleFrame f(4);
    uint16_t mode = word(BATTLE_CORNER_PICTURE_MODE);
    if (mode != 0) {
        int16_t x = (random(0x539D) & 0x800) != 0 ? 0 : 288;
        int16_t y = mode == 2 ? 0 : 180;
        if (word(BATTLE_CORNER_IMAGE) == 0) {
            battle_gate(GFX_ALLOC_WORK_BUFFER, 0x53CB);
            set_word(BATTLE_CORNER_IMAGE,
                     battle_gate(GFX_GRAB_IMAGE, 0x53E3,
                                 {1, static_cast<uint16_t>(x), static_cast<uint16_t>(y), 32, 20}));
            battle_gate(GFX_RELEASE_WORK_BUFFER, 0x53EB);
        }
        battle_gate(GFX_DRAW_IMAGE_CLIPPED, 0x5400,
                    {BATTLE_SCREEN_WINDOW, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                     word(BATTLE_CORNER_IMAGE)});
        x = x == 0 ? -4 : x;
        y = y == 0 ? -4 : y;
        for (int16_t j = 0; j <= 20; j = static_cast<int16_t>(j + 4)) {
            for (int16_t i = 0; i <= 32; i = static_cast<int16_t>(i + 4)) {
                set_terrain(static_cast<uint16_t>(x + i), static_cast<uint16_t>(y + j), SCENERY_CORNER_CODE,
                            0x5450);
            }
        }
    }
    f.leave();
    battle_return();
}
