// A unit as its figures: the images cut once from the figure picture, and
// the pass that places each figure, marks the occupancy grid under it,
// lists it for the frame and samples the ground for the unit's speed and,
// in melee, its footprint value.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

using namespace battle_rules;

namespace {

// One load fills the image table with 15 by 15 cut-outs from page 1, and the later passes pick
// from it by index, so battle_load_unit_images has to run before battle_unit_figure_pass. The pass
// turns formation offsets into screen pixels by the unit's facing, then into 4-pixel grid cells,
// and carries what the figures meet back into the unit's record as speed and footprint, or removes
// the unit. The figure list and the occupancy grid are shared between units: a pass adds to them
// and empties neither.
uint16_t grab(uint16_t x, uint16_t y, uint16_t ret)
{
    return battle_gate(GFX_GRAB_IMAGE, ret, {1, x, y, 15, 15});
}

void set_image(uint16_t index, uint16_t image)
{
    battle_set_ds16(static_cast<uint16_t>(BATTLE_FIGURE_IMAGES + 2 * index), image);
}

uint16_t image(uint16_t index)
{
    return table_word(BATTLE_FIGURE_IMAGES, index);
}

// An entry of the frame's figure list; the list holds no more than its
// room, further entries are dropped.
void list_figure(uint16_t picture, uint16_t number, uint16_t x, uint16_t y)
{
    uint16_t count = battle_ds16(BATTLE_FIGURE_COUNT);
    if (count >= BATTLE_FIGURE_LIST_ROOM) {
        return;
    }
    // Four words per entry, so entry 3 starts 24 bytes into the list.
    auto entry = static_cast<uint16_t>(BATTLE_FIGURE_LIST + 8 * count);
    battle_set_ds16(entry, picture);
    battle_set_ds16(static_cast<uint16_t>(entry + 2), number);
    battle_set_ds16(static_cast<uint16_t>(entry + 4), x);
    battle_set_ds16(static_cast<uint16_t>(entry + 6), y);
    battle_set_ds16(BATTLE_FIGURE_COUNT, add(count, 1));
}

struct Point {
    uint16_t x, y;
};

// A figure's pixel from its offset in the unit's frame.
Point figure_at(uint16_t unit, uint16_t ox, uint16_t oy)
{
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    // Positions are in 1/16 pixel. The signed shift keeps a unit beyond the left or top edge
    // negative: -40 becomes -3, not a large positive pixel.
    auto cx = static_cast<uint16_t>(battle_unit16s(unit, UNIT_X) >> 4);
    auto cy = static_cast<uint16_t>(battle_unit16s(unit, UNIT_Y) >> 4);
    return {add(cx, sub(cosine_of(ox, facing, 0x4B10), sine_of(oy, facing, 0x4B22))),
            add(cy, add(sine_of(ox, facing, 0x4B3A), cosine_of(oy, facing, 0x4B4C)))};
}

// The grid cell of pixel v + d: cells are 4 pixels wide and two border cells precede the screen.
// With d = -5 and 4, pixel 100 covers cells 25 to 28 and pixel 101 only 26 to 28. The result can
// be negative, which reads as a large unsigned number.
uint16_t cell_bound(uint16_t v, int16_t d)
{
    return static_cast<uint16_t>((static_cast<int16_t>(add(v, static_cast<uint16_t>(d))) >> 2) + 2);
}

} // namespace

// (name): the picture onto page 1, then the figure, marker and cursor
// images cut from it.
void battle_load_unit_images()
{
    battle_enter(battle_id(0x48EA));
    BattleFrame f(4);
    battle_gate(GFX_ALLOC_WORK_BUFFER, 0x48F4);
    battle_call(battle_load_picture, 0x4900, {1, f.arg(0)}); // (page, name)
    // Five rows of 16 images fill slots 16 to 95; slots 0 to 15 are not set here.
    uint16_t row_start = 16;
    for (uint16_t y = 37; y <= 101;
         y = static_cast<uint16_t>(y + 16), row_start = static_cast<uint16_t>(row_start + 16)) {
        uint16_t next = row_start;
        for (uint16_t x = 1; x <= 241; x = static_cast<uint16_t>(x + 16)) {
            set_image(next++, grab(x, y, 0x4934));
        }
    }
    battle_set_ds16(BATTLE_MARKER_IMAGE, 96);
    uint16_t marker = 96;
    // Nineteen markers, x = 1 to 289, take slots 96 to 114, directly below the cursor's 115. One
    // more would be overwritten by the cursor.
    for (uint16_t x = 1; x < 305; x = static_cast<uint16_t>(x + 16)) {
        set_image(marker++, grab(x, 117, 0x4982));
    }
    battle_set_ds16(BATTLE_CURSOR_IMAGE, 115);
    set_image(115, grab(33, 133, 0x49B6));
    battle_gate(GFX_RELEASE_WORK_BUFFER, 0x49C0);
    f.leave();
    battle_return();
}

// (unit): its figures for this pass. A unit none of whose figures lies on
// the grid has left the field.
void battle_unit_figure_pass()
{
    battle_enter(battle_id(0x49C8));
    BattleFrame f(32);
    uint16_t unit = f.arg(0);
    uint16_t state = state_of(unit);
    uint16_t kind = kind_of(unit);
    bool animated = state == UNIT_MEET_ATTACKER || state == UNIT_MELEE;
    if (animated) {
        uint16_t phase = add(battle_unit16(unit, UNIT_PHASE), 1);
        battle_set_unit16(unit, UNIT_PHASE, static_cast<int16_t>(phase) > 7 ? 0 : phase);
    }
    // The turn offset changes only which picture is shown; the figures' places still follow
    // UNIT_FACING.
    uint16_t offset = state == UNIT_MEET_ATTACKER ? battle_unit16(unit, UNIT_TURN_OFFSET) : 0;
    // Half an octant is added before the top three bits are taken, so the nearest of eight
    // directions wins: facing 7000 gives 11096 >> 13 = 1.
    auto octant = static_cast<uint16_t>(add(add(battle_unit16(unit, UNIT_FACING), offset), 4096) >> 13);
    uint16_t n = battle_figure_count(unit);
    int16_t divisor = 1, sum = 0, cells = 0;
    // Cleared by the first figure on the grid. A figure count of zero or less also leaves it set,
    // and the unit is removed.
    bool off_grid = true;
    auto number = static_cast<uint8_t>(battle_unit16(unit, UNIT_NUMBER));
    bool enemy = side_of(unit) != 0;
    for (uint16_t i = 0; static_cast<int16_t>(i) < static_cast<int16_t>(n); ++i) {
        uint16_t ox = sub(table_word(BATTLE_FIGURE_U, i), table_word(BATTLE_CENTRING_U, n));
        uint16_t oy = sub(table_word(BATTLE_FIGURE_V, i), table_word(BATTLE_CENTRING_V, n));
        Point at = figure_at(unit, ox, oy);
        uint16_t x0 = cell_bound(at.x, -5), x1 = cell_bound(at.x, 4);
        uint16_t y0 = cell_bound(at.y, -5), y1 = cell_bound(at.y, 4);
        // The unsigned comparison also catches negative cells. Only the near edges decide; a
        // figure overhanging the far edges is kept and clipped below, so that the loops stay
        // inside the grids.
        if (x0 >= BATTLE_GRID_COLUMNS || y0 >= BATTLE_GRID_ROWS) {
            continue;
        }
        x1 = static_cast<int16_t>(x1) > 83 ? 83 : x1;
        y1 = static_cast<int16_t>(y1) > 53 ? 53 : y1;
        off_grid = false;
        bool drawn = true;
        if (kind != 5 && kind != 6) {
            int16_t h = 0;
            for (uint16_t r = y0; static_cast<int16_t>(r) <= static_cast<int16_t>(y1); ++r) {
                for (uint16_t c = x0; static_cast<int16_t>(c) <= static_cast<int16_t>(x1); ++c) {
                    uint8_t code =
                        battle_ds8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + BATTLE_GRID_COLUMNS * r + c));
                    if (animated) {
                        ++cells;
                        // Marsh and code 254 cost 2 per cell, rough ground 1. Animated units leave
                        // h at 0, so they are drawn and hold their cells even in corn.
                        sum = static_cast<int16_t>(sum - (code == TERRAIN_MARSH || code == TERRAIN_254 ? 2
                                                          : code == TERRAIN_ROUGH                      ? 1
                                                                                                       : 0));
                    } else {
                        h = static_cast<int16_t>(h + (code == TERRAIN_FIELD ? 1 : -1));
                    }
                }
            }
            // Corn needs a strict majority: 8 corn cells of 16 give h = 0, and the figure still
            // marks its cells.
            if (h > 0) {
                // Mostly standing corn hides an enemy figure and lets a
                // player's be seen; neither holds its ground.
                drawn = !enemy;
            } else {
                for (uint16_t r = y0; static_cast<int16_t>(r) <= static_cast<int16_t>(y1); ++r) {
                    for (uint16_t c = x0; static_cast<int16_t>(c) <= static_cast<int16_t>(x1); ++c) {
                        battle_set_ds8(
                            static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + BATTLE_GRID_COLUMNS * r + c),
                            number);
                    }
                }
            }
        }
        if (drawn) {
            // Half the uncentred table offset is added again, which loosens the formation: U 10
            // with centring 6 moves from 4 to 9. The cells were marked before this, at the tight
            // position.
            if (state == UNIT_ROUTED || state == UNIT_BACK_AWAY ||
                battle_unit16(unit, UNIT_PASSED_THROUGH) != 0) {
                ox =
                    add(ox, static_cast<uint16_t>(static_cast<int16_t>(table_word(BATTLE_FIGURE_U, i)) >> 1));
                oy =
                    add(oy, static_cast<uint16_t>(static_cast<int16_t>(table_word(BATTLE_FIGURE_V, i)) >> 1));
                at = figure_at(unit, ox, oy);
            }
            if (animated) {
                // Adding i starts each figure at a different point of the jitter table, so they
                // don't move in step. The index reaches 7 + n - 1, beyond the phase's own range.
                auto a = static_cast<uint16_t>(battle_unit16(unit, UNIT_PHASE) + i);
                ox = add(ox, table_word(BATTLE_JITTER_X, a));
                oy = add(oy, table_word(BATTLE_JITTER_Y, a));
                at = figure_at(unit, ox, oy);
            }
            // Subtracting 7 centres the 15-pixel image on the figure: pixel 100 is covered from 93
            // to 107.
            list_figure(image(add(battle_unit16(unit, UNIT_IMAGE_BASE), octant)),
                        battle_unit16(unit, UNIT_NUMBER), sub(at.x, 7), sub(at.y, 7));
        }
        // Sampled at the shifted position if the figure was drawn, else at its formation place.
        // The slowest ground under any figure on the grid sets the divisor for the whole unit.
        auto slow = static_cast<int16_t>(battle_call(battle_terrain_slowdown, 0x4D9A, {kind, at.x, at.y}));
        divisor = slow > divisor ? slow : divisor;
    }
    if (off_grid) {
        battle_call(battle_remove_unit, 0x4DB2, {unit});
    } else {
        // Without counted cells the old footprint stays. Otherwise it is the mean cost times 8,
        // cut toward zero: 3 marsh cells of 9 give -6 * 8 / 9 = -5.
        if (cells > 0) {
            battle_set_unit16(unit, UNIT_FOOTPRINT,
                              static_cast<uint16_t>(static_cast<int16_t>(sum * 8) / cells));
        }
        if (battle_call(battle_off_course, 0x4DE0, {unit}) != 0) {
            // Replaces the ground's divisor rather than adding to it, even where that was larger.
            divisor = 4;
        }
        battle_set_unit16(unit, UNIT_SPEED,
                          static_cast<uint16_t>(static_cast<int16_t>(kind_word(kind, KIND_SPEED)) / divisor));
        // Cleared after the figures have used it, so the loosened formation lasts one pass unless
        // the flag is set again.
        battle_set_unit16(unit, UNIT_PASSED_THROUGH, 0);
        if (!enemy && kind <= 4) {
            // The record's position in the unit table selects the marker, so the table's order and
            // the marker images' order must agree.
            auto index =
                static_cast<uint16_t>(static_cast<int16_t>(sub(unit, BATTLE_UNITS)) / BATTLE_UNIT_SIZE);
            uint16_t x = sub(static_cast<uint16_t>(battle_unit16s(unit, UNIT_X) >> 4), 7);
            uint16_t y = sub(static_cast<uint16_t>(battle_unit16s(unit, UNIT_Y) >> 4), 7);
            // With one or three figures the marker moves 10 pixels from the unit's centre, against
            // its facing.
            if (n == 1 || n == 3) {
                uint16_t facing = battle_unit16(unit, UNIT_FACING);
                x = sub(x, cosine_of(10, facing, 0x4E7A));
                y = sub(y, sine_of(10, facing, 0x4E90));
            }
            list_figure(image(add(battle_ds16(BATTLE_MARKER_IMAGE), index)), battle_unit16(unit, UNIT_NUMBER),
                        x, y);
        }
    }
    f.leave();
    battle_return();
}
