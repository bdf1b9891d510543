// The field's clusters, its marks and its frame: layer 5 grows blobs of
// texture a (terrain 247), layer 6 a cluster of texture-b cells where the
// band ran out of width (249), each closing single free gaps between its
// cells afterwards; layer 7 scatters small marks on free ground and layer 8
// draws the frame with a knot at each corner by a small pen program.
#include "game/battle/battle_scenery.h"

using namespace battle_scenery;

namespace {

uint16_t add(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a + b);
}

uint32_t ds32(uint16_t offset)
{
    return word(offset) | static_cast<uint32_t>(word(static_cast<uint16_t>(offset + 2))) << 16;
}

// Whether the texture has the page pixel: it repeats every 32 pixels across
// and 16 down from the page's origin.
bool textured(uint16_t texture, uint16_t x, uint16_t y)
{
    return (ds32(static_cast<uint16_t>(BATTLE_SCENERY_BIT_MASKS + 4 * (x & 31))) &
            ds32(static_cast<uint16_t>(texture + 4 * (y & 15)))) != 0;
}

uint16_t depth()
{
    return word(BATTLE_SCENERY_CLUSTER_DEPTH);
}

void set_depth(uint16_t value)
{
    set_word(BATTLE_SCENERY_CLUSTER_DEPTH, value);
}

// One 4 x 4 cell of the texture, then its terrain code.
void cell_item(uint16_t texture, uint16_t colour, uint16_t code, uint16_t ret)
{
    BattleFrame f(4);
    auto x0 = static_cast<uint16_t>(f.arg(0) & ~3u);
    auto y0 = static_cast<uint16_t>(f.arg(1) & ~3u);
    for (uint16_t row = y0; row != add(y0, 4); ++row) {
        for (uint16_t column = x0; column != add(x0, 4); ++column) {
            if (textured(texture, column, row)) {
                pixel(column, row, word(colour), ret);
            }
        }
    }
    set_terrain(x0, y0, code, static_cast<uint16_t>(ret + 0x20));
    f.leave();
    battle_return();
}

void pen_command(uint16_t op, uint16_t a, uint16_t b, uint16_t ret)
{
    battle_call(battle_scenery_branch, ret, {op, a, b});
}

} // namespace

// ---- Layer 5: blobs ---------------------------------------------------------------------

void battle_scenery_layer_5()
{
    battle_enter(battle_id(0x5C18));
    BattleFrame f(4);
    uint16_t x = remainder(random(0x5C1E), 320);
    uint16_t y = remainder(random(0x5C2B), 200);
    set_depth(0);
    battle_call(battle_scenery_cluster_a, 0x5C44, {x, y});
    if (terrain_byte(x, y, 0x5C50) == 0xF7) {
        uint16_t x2 = remainder(random(0x5C57), 320);
        uint16_t y2 = remainder(random(0x5C64), 200);
        set_depth(0);
        battle_call(battle_scenery_cluster_a, 0x5C7E, {x2, y2});
        battle_call(battle_scenery_cluster_edge, 0x5C88, {SCENERY_BLOB_CODE});
    }
    f.leave();
    battle_return();
}

// (x, y): a blob and its four neighbours 8 pixels away, to depth 10; the
// first level and those from 5 on go on with one chance in two.
void battle_scenery_cluster_a()
{
    battle_enter(battle_id(0x5C8C));
    BattleFrame f;
    uint16_t x = f.arg(0), y = f.arg(1);
    auto d = static_cast<int16_t>(depth());
    bool grow = d <= 10;
    if (grow && (d == 0 || d > 4)) {
        grow = (random(0x5CA7) & 1) == 0;
    }
    if (grow) {
        int16_t t = terrain_at(x, y, 0x5CB8);
        grow = t != -9 && t != -11 && t != -1;
    }
    if (grow) {
        set_depth(add(depth(), 1));
        battle_call(battle_scenery_item_a, 0x5CD6, {x, y});
        battle_call(battle_scenery_cluster_a, 0x5CE4, {add(x, 8), y});
        battle_call(battle_scenery_cluster_a, 0x5CF2, {static_cast<uint16_t>(x - 8), y});
        battle_call(battle_scenery_cluster_a, 0x5D00, {x, add(y, 8)});
        battle_call(battle_scenery_cluster_a, 0x5D0E, {x, static_cast<uint16_t>(y - 8)});
        set_depth(static_cast<uint16_t>(depth() - 1));
    }
    f.leave();
    battle_return();
}

// (x, y): a 12 x 12 blob with cut corners over the 3 x 3 cells around the
// point's cell, every cell marked 247.
void battle_scenery_item_a()
{
    battle_enter(battle_id(0x5D28));
    BattleFrame f(8);
    auto x0 = static_cast<uint16_t>((f.arg(0) & ~3u) - 4);
    auto y0 = static_cast<uint16_t>((f.arg(1) & ~3u) - 4);
    for (uint16_t i = 0; i < 12; ++i) {
        uint16_t inset = word(static_cast<uint16_t>(BATTLE_BLOB_ROW_INSETS + 2 * i));
        uint16_t py = add(y0, i);
        for (auto px = add(x0, inset); static_cast<int16_t>(px) <= static_cast<int16_t>(x0 + 11 - inset);
             ++px) {
            set_terrain(px, py, SCENERY_BLOB_CODE, 0x5D7A);
            if (textured(BATTLE_SCENERY_TEXTURE_A, px, py)) {
                pixel(px, py, word(BATTLE_LAYER5_COLOUR), 0x5DB6);
            }
        }
    }
    f.leave();
    battle_return();
}

// (x, y): layer 5's gap item.
void battle_scenery_item_c()
{
    battle_enter(battle_id(0x5DDE));
    cell_item(BATTLE_SCENERY_TEXTURE_A, BATTLE_LAYER5_COLOUR, SCENERY_BLOB_CODE, 0x5E4A);
}

// ---- Layer 6: cells where the band ended --------------------------------------------------

// (pen): nothing when the band kept its start, whose heading is its base.
void battle_scenery_layer_6()
{
    battle_enter(battle_id(0x5E82));
    BattleFrame f;
    uint16_t p = f.arg(0);
    if (pen(p, PEN_HEADING) != pen(p, PEN_BASE)) {
        set_depth(0);
        battle_call(battle_scenery_cluster_b, 0x5EAA, {to_pixels(pen(p, PEN_X)), to_pixels(pen(p, PEN_Y))});
        battle_call(battle_scenery_cluster_edge, 0x5EB4, {SCENERY_CELL_CODE});
    }
    f.leave();
    battle_return();
}

// (x, y): a cell and its four neighbours, to depth 30, into free cells
// only after the first; from the sixth level on with one chance in two.
void battle_scenery_cluster_b()
{
    battle_enter(battle_id(0x5EBA));
    BattleFrame f;
    uint16_t x = f.arg(0), y = f.arg(1);
    auto d = static_cast<int16_t>(depth());
    bool grow = d <= 30;
    if (grow && d > 4) {
        grow = (random(0x5ED2) & 0x200) == 0;
    }
    if (grow && d > 0) {
        grow = terrain_at(x, y, 0x5EE6) == 0;
    }
    if (grow) {
        set_depth(add(depth(), 1));
        battle_call(battle_scenery_item_b, 0x5F02, {x, y});
        battle_call(battle_scenery_cluster_b, 0x5F10, {add(x, 4), y});
        battle_call(battle_scenery_cluster_b, 0x5F1E, {static_cast<uint16_t>(x - 4), y});
        battle_call(battle_scenery_cluster_b, 0x5F2C, {x, add(y, 4)});
        battle_call(battle_scenery_cluster_b, 0x5F3A, {x, static_cast<uint16_t>(y - 4)});
        set_depth(static_cast<uint16_t>(depth() - 1));
    }
    f.leave();
    battle_return();
}

void battle_scenery_item_b()
{
    battle_enter(battle_id(0x5F4A));
    cell_item(BATTLE_SCENERY_TEXTURE_B, BATTLE_LAYER6_COLOUR, SCENERY_CELL_CODE, 0x5FB6);
}

// (code): a single free cell between two cells of the code becomes one,
// along the rows and then down the columns of the picture; the item comes
// through its stored routine pointer.
void battle_scenery_cluster_edge()
{
    battle_enter(battle_id(0x6078));
    BattleFrame f(10);
    auto code = static_cast<int16_t>(f.arg(0));
    uint16_t item = code == -9 ? 0x5DDE : 0x5F4A;
    for (int pass = 0; pass < 2; ++pass) {
        bool rows = pass == 0;
        for (int16_t outer = 0; outer < (rows ? 200 : 320); outer = static_cast<int16_t>(outer + 4)) {
            int16_t last = -99;
            for (int16_t inner = 0; inner < (rows ? 320 : 200); inner = static_cast<int16_t>(inner + 4)) {
                auto x = static_cast<uint16_t>(rows ? inner : outer);
                auto y = static_cast<uint16_t>(rows ? outer : inner);
                int16_t t = terrain_at(x, y, rows ? 0x60A4 : 0x6110);
                if (t == code) {
                    if (last + 8 == inner) {
                        battle_call_offset(item, rows ? 0x60C6 : 0x6132,
                                           {rows ? static_cast<uint16_t>(x - 4) : x,
                                            rows ? y : static_cast<uint16_t>(y - 4)});
                    }
                    last = inner;
                } else if (t != 0) {
                    last = -99;
                }
            }
        }
    }
    f.leave();
    battle_return();
}

// ---- Layer 7: marks on free ground ------------------------------------------------------------

void battle_scenery_layer_7()
{
    battle_enter(battle_id(0x5FEE));
    BattleFrame f(6);
    for (int round = 0; round < 50; ++round) {
        uint16_t x = remainder(random(0x5FFA), 320);
        uint16_t y = remainder(random(0x6007), 200);
        if (terrain_byte(x, y, 0x6018) == 0) {
            auto top = static_cast<uint16_t>(y & ~3u);
            auto left = static_cast<uint16_t>((x & ~3u) + 1);
            uint16_t colour = word(BATTLE_LAYER7_COLOUR);
            pixel(left, top, colour, 0x603A);
            pixel(add(left, 1), add(top, 1), colour, 0x6052);
            pixel(add(left, 2), top, colour, 0x6068);
        }
    }
    f.leave();
    battle_return();
}

// ---- Layer 8: the frame --------------------------------------------------------------------

// (op, a, b): one pen command.
void battle_scenery_branch()
{
    battle_enter(battle_id(0x61C4));
    BattleFrame f(4);
    uint16_t op = f.arg(0), a = f.arg(1), b = f.arg(2);
    switch (op) {
    case 1:
        if (a == 0xFFFE) {
            set_word(BATTLE_FRAME_PEN_SAVED_COLOUR, word(BATTLE_FRAME_PEN_COLOUR));
        } else if (a == 0xFFFF) {
            set_word(BATTLE_FRAME_PEN_COLOUR, word(BATTLE_FRAME_PEN_SAVED_COLOUR));
        } else if (static_cast<int16_t>(a) >= 0) {
            set_word(BATTLE_FRAME_PEN_COLOUR, a);
        }
        break;
    case 2:
        set_word(BATTLE_FRAME_PEN_X, a);
        set_word(BATTLE_FRAME_PEN_Y, b);
        break;
    case 3:
        set_word(BATTLE_FRAME_PEN_HEADING, a);
        break;
    case 4:
        set_word(BATTLE_FRAME_PEN_HEADING, add(word(BATTLE_FRAME_PEN_HEADING), a));
        break;
    case 5: {
        uint16_t heading = word(BATTLE_FRAME_PEN_HEADING);
        set_word(BATTLE_FRAME_PEN_X, add(word(BATTLE_FRAME_PEN_X), cosine_of(a, heading, 0x6238)));
        set_word(BATTLE_FRAME_PEN_Y, add(word(BATTLE_FRAME_PEN_Y), sine_of(a, heading, 0x624E)));
        break;
    }
    case 6: {
        uint16_t x = word(BATTLE_FRAME_PEN_X), y = word(BATTLE_FRAME_PEN_Y);
        pen_command(5, a, b, 0x6274);
        line(x, y, word(BATTLE_FRAME_PEN_X), word(BATTLE_FRAME_PEN_Y), word(BATTLE_FRAME_PEN_COLOUR), 0x629A);
        break;
    }
    default:
        break;
    }
    f.leave();
    battle_return();
}

// The frame: four sides of 315 and 195 pixels, the corner program after
// each, from (2, 0) heading right.
void battle_scenery_layer_8()
{
    battle_enter(battle_id(0x62A2));
    BattleFrame f(6);
    uint16_t b = 0;
    pen_command(1, 12, b, 0x62B0);
    pen_command(2, 2, 0, 0x62BE);
    pen_command(3, 0, b, 0x62CA);
    for (uint16_t side = 0; side < 4; ++side) {
        pen_command(6, static_cast<uint16_t>((side % 2 == 0 ? 320 : 200) - 5), b, 0x62EC);
        for (uint16_t at = BATTLE_FRAME_CORNER_PROGRAM;;) {
            uint16_t op = word(at);
            at = add(at, 2);
            if (op == 0) {
                break;
            }
            uint16_t a = word(at);
            at = add(at, 2);
            if (op == 2) {
                b = word(at);
                at = add(at, 2);
            }
            pen_command(op, a, b, 0x6342);
        }
    }
    f.leave();
    battle_return();
}
