// Drawing the two fighters: two drawing pages, each restored only where it
// was drawn last (a dirty rectangle per page), the opponent drawn before
// the player, the wound marks on top, then the page shown.
#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_entry.h"

namespace {

// Each redraw picks a drawing page, copies the rectangle last drawn there back from the background
// page, then draws again while new bounds are gathered. duel_drawing_setup has to run first, since
// duel_redraw starts from the page number and rectangles it leaves. Fighter images widen the
// current page's rectangle as they are drawn; the wound marks bypass that step. Images are looked
// up by record number, so duel_setup_scene must have filled the image table before either kind is
// drawn.
constexpr int16_t EMPTY_LOW = 9999;

// A bound takes one word per page, page 0 first: for page 1 the word is 2 bytes past the corner's
// offset. A page number above 1 would land in other data.
uint16_t rect_word(uint16_t corner, uint16_t page)
{
    return static_cast<uint16_t>(corner + 2 * page);
}

int16_t rect(uint16_t corner, uint16_t page)
{
    return static_cast<int16_t>(duel_ds16(rect_word(corner, page)));
}

void set_rect(uint16_t corner, uint16_t page, int16_t value)
{
    duel_set_ds16(rect_word(corner, page), static_cast<uint16_t>(value));
}

void set_whole_rect(uint16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    set_rect(DUEL_DIRTY_X0, page, x0);
    set_rect(DUEL_DIRTY_Y0, page, y0);
    set_rect(DUEL_DIRTY_X1, page, x1);
    set_rect(DUEL_DIRTY_Y1, page, y1);
}

uint16_t draw_page_record()
{
    return duel_ds16(DUEL_DRAW_PAGE_RECORD);
}

void copy_from_background(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t ret)
{
    duel_gate(GFX_COPY_RECT, ret,
              {duel_ds16(DUEL_BACKGROUND_PAGE_RECORD), x, y, width, height, draw_page_record(), x, y});
}

void draw_fighter(uint16_t image, int16_t x, int16_t y, uint16_t side, uint16_t ret)
{
    duel_call(duel_draw_fighter_image, ret,
              {image, static_cast<uint16_t>(x), static_cast<uint16_t>(y), side});
}

} // namespace

// Counts from 1 because duel_setup_scene cuts the first record before it tests for the end mark.
// The two loops must stop at the same record, or a number accepted here could have no image behind
// it.
uint16_t duel_images_cut()
{
    uint16_t n = 1;
    while (n < DUEL_IMAGE_RECORDS_MAX &&
           duel_ds16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + DUEL_IMAGE_RECORD_SIZE * n)) != 0xFFFF) {
        ++n;
    }
    return n;
}

void duel_drawing_setup()
{
    for (uint16_t page = 0; page < 2; ++page) {
        set_whole_rect(page, 0, 0, 319, 199);
    }
    // The copy is handed only the record's address, so the page it writes to is chosen by this
    // first word, which has to change before each copy.
    duel_set_ds16(draw_page_record(), 0);
    copy_from_background(0, 0, 320, 200, 0x05EE);
    duel_set_ds16(draw_page_record(), 1);
    copy_from_background(0, 0, 320, 200, 0x0612);
    // Written as a word so that the high byte is 0: duel_redraw flips the low byte alone but reads
    // the whole word back as an index. Starting at 1, the first flip leads to page 0.
    duel_set_ds16(DUEL_DRAW_PAGE, 1);
}

void duel_redraw()
{
    // When the lookup gives 0 there is no flip: drawing stays on one page, and a single rectangle
    // serves all the redraws.
    if (duel_gate(GFX_LOOKUP_WORD, 0x0850, {DUEL_GFX_INFO_FLIPS_PAGES}) != 0) {
        duel_set_ds8(DUEL_DRAW_PAGE, static_cast<uint8_t>(duel_ds8(DUEL_DRAW_PAGE) ^ 1));
        duel_set_ds16(draw_page_record(), duel_ds16(DUEL_DRAW_PAGE));
    }
    // Read after the flip, so the rectangle restored is the one left on this page by its own last
    // drawing, not the one of the page drawn just before.
    uint16_t page = duel_ds16(DUEL_DRAW_PAGE);
    int16_t x0 = rect(DUEL_DIRTY_X0, page), y0 = rect(DUEL_DIRTY_Y0, page);
    int16_t width = static_cast<int16_t>(rect(DUEL_DIRTY_X1, page) - x0);
    int16_t height = static_cast<int16_t>(rect(DUEL_DIRTY_Y1, page) - y0);
    // A page on which nothing was drawn has an empty rectangle: its sizes
    // would be copied as some 55000 rows of 55000 bytes.
    if (width > 0 && height > 0) {
        copy_from_background(static_cast<uint16_t>(x0), static_cast<uint16_t>(y0),
                             static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0x08A6);
    }
    // Low bounds start high and high bounds start at 0, so the first image replaces them: one at x
    // 140, 41 wide, gives 140 to 181. If nothing is drawn, the width comes out as -9999 and the
    // next restore is skipped.
    set_whole_rect(page, EMPTY_LOW, EMPTY_LOW, 0, 0);

    int16_t player_state = duel_fighter_word(DUEL_FIGHTER_STATE, 0);
    int16_t opponent_state = duel_fighter_word(DUEL_FIGHTER_STATE, 1);
    auto ya = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_Y, 0) -
                                   duel_state_word(player_state, DUEL_ROW_Y_OFFSET));
    auto yb = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_Y, 1) -
                                   duel_state_word(opponent_state, DUEL_ROW_Y_OFFSET));
    // Keeps the player's row about 8 below the opponent's by moving both apart equally. With ya
    // 100 and yb 98, d is 3 and they become 103 and 95. Halving drops a remainder, so a gap of 3
    // ends as 7.
    if (ya - yb < 8) {
        auto d = static_cast<int16_t>((8 - (ya - yb)) / 2);
        ya = static_cast<int16_t>(ya + d);
        yb = static_cast<int16_t>(yb - d);
    }
    // Called after the restore, which could otherwise wipe the marks, and before the fighters,
    // which are therefore drawn over them.
    duel_call(duel_draw_wound_marks, 0x0920);

    uint16_t image_b_base = duel_ds16(DUEL_IMAGE_B_BASE);
    auto ox = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_X, 1) +
                                   duel_state_word(opponent_state, DUEL_ROW_X_OFFSET));
    // The opponent's B image goes under the A image, while the player's A goes under the B. B
    // numbers in the state rows count from image_b_base, the first record of kind 5.
    draw_fighter(static_cast<uint16_t>(duel_state_word(opponent_state, DUEL_ROW_IMAGE_B) + image_b_base), ox,
                 yb, 1, 0x0960);
    draw_fighter(static_cast<uint16_t>(duel_state_word(opponent_state, DUEL_ROW_IMAGE_A)), ox, yb, 1, 0x0990);
    // The fighters use the same state rows mirrored: the X offset is subtracted here and added for
    // the opponent.
    auto px = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_X, 0) -
                                   duel_state_word(player_state, DUEL_ROW_X_OFFSET));
    draw_fighter(static_cast<uint16_t>(duel_state_word(player_state, DUEL_ROW_IMAGE_A)), px, ya, 0, 0x09C8);
    draw_fighter(static_cast<uint16_t>(duel_state_word(player_state, DUEL_ROW_IMAGE_B) + image_b_base), px,
                 ya, 0, 0x0A00);
    duel_call(duel_show_page, 0x0A10, {duel_ds16(DUEL_DRAW_PAGE)});
}

void duel_draw_image()
{
    if (duel_enter(duel_id(0x1BC2))) {
        return;
    }
    DuelFrame f;
    uint16_t image = duel_ds16(static_cast<uint16_t>(DUEL_IMAGE_TABLE + 2 * f.arg(0)));
    duel_gate(GFX_DRAW_IMAGE, 0x1BDA, {draw_page_record(), f.arg(1), f.arg(2), image});
    f.leave();
    duel_return();
}

void duel_draw_fighter_image()
{
    if (duel_enter(duel_id(0x154C))) {
        return;
    }
    DuelFrame f;
    uint16_t n = f.arg(0);
    // Side 0 shifts the number to the player's own run of records, so both sides can share the
    // image numbers in the state rows.
    if (f.arg(3) == 0) {
        n = static_cast<uint16_t>(n + duel_ds16(DUEL_PLAYER_IMAGE_BASE));
    }
    // An image the scene set-up did not cut has no rectangle and no image.
    if (n < duel_images_cut()) {
        auto field = [n](uint16_t word) {
            return static_cast<int16_t>(duel_ds16(
                static_cast<uint16_t>(DUEL_IMAGE_RECORDS + 2 + DUEL_IMAGE_RECORD_SIZE * n + 2 * word)));
        };
        int16_t rx0 = field(0), ry0 = field(1), rx1 = field(2), ry1 = field(3);
        auto w = static_cast<int16_t>(rx1 - rx0 + 1);
        auto h = static_cast<int16_t>(ry1 - ry0 + 1);
        // Fields 4 and 5 are a point in sheet coordinates that must land on the position passed
        // in. With a frame starting at 40, the point at 60 and a requested x of 160, drawing
        // starts at 160 - 60 + 40 = 140.
        auto x = static_cast<int16_t>(static_cast<int16_t>(f.arg(1)) - field(4) + rx0);
        auto y = static_cast<int16_t>(static_cast<int16_t>(f.arg(2)) - field(5) + ry0);
        duel_call(duel_draw_image, 0x15B0, {n, static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
        uint16_t page = duel_ds16(DUEL_DRAW_PAGE);
        if (x < rect(DUEL_DIRTY_X0, page)) {
            set_rect(DUEL_DIRTY_X0, page, x);
        }
        if (y < rect(DUEL_DIRTY_Y0, page)) {
            set_rect(DUEL_DIRTY_Y0, page, y);
        }
        // The high bounds are one past the last column and row, so duel_redraw gets a size by
        // plain subtraction. The w used here counts the frame's edges, which duel_setup_scene
        // leaves out of the cut, so the rectangle is slightly larger than the image.
        if (rect(DUEL_DIRTY_X1, page) < x + w) {
            set_rect(DUEL_DIRTY_X1, page, static_cast<int16_t>(x + w));
        }
        if (rect(DUEL_DIRTY_Y1, page) < y + h) {
            set_rect(DUEL_DIRTY_Y1, page, static_cast<int16_t>(y + h));
        }
    }
    f.leave();
    duel_return();
}

void duel_draw_wound_marks()
{
    if (duel_enter(duel_id(0x1774))) {
        return;
    }
    DuelFrame f;
    int16_t opponent = duel_fighter_word(DUEL_FIGHTER_WOUNDS, 1);
    // The count itself selects the picture, and 0 draws nothing; it does not erase a mark already
    // on the page. The marks are cut 45 wide, so this one spans columns 270 to 314 and the
    // player's 2 to 46.
    if (opponent != 0) {
        duel_call(duel_draw_image, 0x178E,
                  {static_cast<uint16_t>(DUEL_OPPONENT_MARK_BASE + opponent), 270, 2});
    }
    int16_t player = duel_fighter_word(DUEL_FIGHTER_WOUNDS, 0);
    if (player != 0) {
        duel_call(duel_draw_image, 0x17A6, {static_cast<uint16_t>(DUEL_PLAYER_MARK_BASE + player), 2, 2});
    }
    f.leave();
    duel_return();
}
