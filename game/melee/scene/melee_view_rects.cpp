// What lies in the view and is drawn, and the copies of the rectangles that
// changed (the revealed area, a drawable's old and new places); with the
// small words and counters the shell and the characters read: the redraw
// pause, the page-clearing colour, the hostile count, the per-floor slot.
#include "game/melee/building/melee_building_internal.h"

namespace {

// Answers what the 200-row view shows and copies changed rectangles between pages. The view tests
// build on each other: being shown needs a present room and a place in view, and noticing needs
// the stricter full view. Revealed areas arrive as a pending rectangle guarded by a flag, while a
// moving drawable has its old and new places joined into one copy. Answers are left in cpu.ax for
// the caller, and character tables are read by index, with the hero at 0.
constexpr uint16_t VIEW_ROWS = 200;

uint16_t pixel_y(uint8_t i)
{
    return melee_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * i));
}

uint8_t character8(uint16_t table, uint8_t i)
{
    return melee_ds8(static_cast<uint16_t>(table + i));
}

uint16_t view_top()
{
    return melee_ds16(MELEE_VIEW_TOP);
}

int16_t rect(uint16_t table, uint8_t k)
{
    return static_cast<int16_t>(melee_ds16(static_cast<uint16_t>(table + 2 * k)));
}

uint16_t smaller(uint16_t a, uint16_t b, uint16_t ret)
{
    return melee_call(melee_smaller, ret, {a, b});
}

uint16_t larger(uint16_t a, uint16_t b, uint16_t ret)
{
    return melee_call(melee_larger, ret, {a, b});
}

// The pending rectangle from page a to the same place of page b.
void copy_pending(uint8_t a, uint16_t b, uint16_t ret)
{
    uint16_t left = melee_ds16(MELEE_PENDING_LEFT), top = melee_ds16(MELEE_PENDING_TOP);
    // Right and bottom are end positions, so the size is a plain difference: 48 to 156 gives a
    // width of 108.
    auto width = static_cast<uint16_t>(melee_ds16(MELEE_PENDING_RIGHT) - left);
    auto height = static_cast<uint16_t>(melee_ds16(MELEE_PENDING_BOTTOM) - top);
    melee_call(melee_copy_rect, ret, {a, left, top, width, height, b, left, top});
}

} // namespace

// The hero counts as in view without a test. For others a part is enough: with the view top at
// 100, y from 77 to 299 passes.
void melee_character_in_view()
{
    if (melee_enter(melee_id(0xB6CC))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint16_t result = 1;
    if (i != 0) {
        uint16_t y = pixel_y(i), top = view_top();
        result = static_cast<uint16_t>(y + 24) > top && y < static_cast<uint16_t>(top + VIEW_ROWS) ? 1 : 0;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

// Stricter than melee_character_in_view: with the view top at 100, only y from 101 to 291 passes.
// The hero again passes untested, which lets others notice him wherever the view stands.
void melee_character_fully_in_view()
{
    if (melee_enter(melee_id(0xB706))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint16_t result = 1;
    if (i != 0) {
        uint16_t y = pixel_y(i), top = view_top();
        result = y > top && static_cast<uint16_t>(y + 8) < static_cast<uint16_t>(top + VIEW_ROWS) ? 1 : 0;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

void melee_character_in_present_room()
{
    if (melee_enter(melee_id(0xA384))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint16_t result = 0;
    // The room is looked up only for an active character in building kind 1; other buildings give
    // 0.
    if (melee_ds8(MELEE_BUILDING_KIND) == 1 && character8(MELEE_ACTIVE, i) != 0 &&
        melee_byte_call(melee_room_present, 0xA3A4, {character8(MELEE_ROOM, i)}) != 0) {
        result = 1;
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

// A marked character is seen only near the hero, unless it is unaware,
// stands in a listed room of floor 2 or fights in mode 4.
void melee_character_shown()
{
    if (melee_enter(melee_id(0xA2F2))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    uint8_t room = character8(MELEE_ROOM, i);
    uint16_t result = 0;
    // These four tests outrank the rest: failing one hides the character whether it is marked or
    // not.
    if (character8(MELEE_ACTIVE, i) == 0 || character8(MELEE_ALERT_STATE, i) == ALERT_GONE ||
        melee_byte_call(melee_room_present, 0xA31A, {room}) == 0 ||
        melee_call(melee_character_in_view, 0xA32A, {i}) == 0) {
        result = 0;
    } else if (character8(MELEE_KIND19_MARK, i) == 0 ||
               melee_call(melee_room_in_top_floor_list, 0xA34A, {room}) == 1 ||
               (character8(MELEE_FIGHT_STATE, i) > 1 && character8(MELEE_MODE, i) == 4) ||
               character8(MELEE_ALERT_STATE, i) == ALERT_NONE) {
        result = 1;
    } else {
        // Returns the stored view state itself, so a caller should test for nonzero rather than
        // for 1.
        result = character8(MELEE_VIEW_STATE, i);
    }
    cpu.ax = result;
    f.leave();
    melee_return();
}

// All six are tested, whatever the earlier ones gave.
void melee_noticer_in_view()
{
    if (melee_enter(melee_id(0x79F0))) {
        return;
    }
    uint16_t result = 0;
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        if (character8(MELEE_ACTIVE, i) == 0 || character8(MELEE_NOTICED_HERO, i) == 0) {
            continue;
        }
        if (melee_call(melee_character_fully_in_view, 0x7A1A, {i}) != 1) {
            continue;
        }
        // MELEE_MODE without an index is the hero's entry. While it is 0 the noticer counts even
        // if the hero does not face it; otherwise he must face it.
        if (melee_call(melee_hero_faces, 0x7A2C, {i}) == 0 && melee_ds8(MELEE_MODE) != 0) {
            continue;
        }
        // A marked character counts only while its view state is nonzero.
        if (character8(MELEE_KIND19_MARK, i) == 0 || character8(MELEE_VIEW_STATE, i) != 0) {
            result = 1;
        }
    }
    cpu.ax = result;
    melee_return();
}

// The copy ends the pending state.
void melee_copy_pending_rect()
{
    if (melee_enter(melee_id(0x8BE6))) {
        return;
    }
    MeleeFrame f;
    if (melee_ds8(MELEE_PENDING_RECT_FLAG) != 0) {
        copy_pending(f.arg8(0), f.arg8(1), 0x8C26);
        melee_set_ds8(MELEE_PENDING_RECT_FLAG, 0);
    }
    f.leave();
    melee_return();
}

// Copies from page 4 and leaves the flag set, so several pages can be served. It has to run before
// melee_copy_pending_rect, which clears the flag and would leave nothing to copy.
void melee_copy_pending_rect_to()
{
    if (melee_enter(melee_id(0xA3EA))) {
        return;
    }
    MeleeFrame f;
    if (melee_ds8(MELEE_PENDING_RECT_FLAG) != 0) {
        copy_pending(4, f.arg(0), 0xA426);
    }
    f.leave();
    melee_return();
}

// The source place doubles as the target place, so only the page changes.
void melee_copy_rect_in_place()
{
    if (melee_enter(melee_id(0xA148))) {
        return;
    }
    MeleeFrame f;
    uint16_t x = f.arg(1), y = f.arg(2);
    melee_call(melee_copy_rect, 0xA168, {f.arg8(0), x, y, f.arg(3), f.arg(4), f.arg8(5), x, y});
    f.leave();
    melee_return();
}

// The union of the drawable's old and new rectangles; its left and top
// never fall below 1.
void melee_copy_drawable_rects()
{
    if (melee_enter(melee_id(0x8AD0))) {
        return;
    }
    MeleeFrame f;
    uint8_t k = f.arg8(0), a = f.arg8(1), b = f.arg8(2);
    auto x = static_cast<uint16_t>(rect(MELEE_RECT_X, k)),
         px = static_cast<uint16_t>(rect(MELEE_PREV_RECT_X, k));
    auto y = static_cast<uint16_t>(rect(MELEE_RECT_Y, k)),
         py = static_cast<uint16_t>(rect(MELEE_PREV_RECT_Y, k));
    // One copy over both places erases the old picture and shows the new one. With x = 50, an
    // earlier x = 46 and both widths 24, left is 46 and right is 74, so 28 columns are copied.
    uint16_t left = larger(1, smaller(x, px, 0x8AEA), 0x8AF2);
    uint16_t top = larger(1, smaller(y, py, 0x8B06), 0x8B0E);
    uint16_t right = larger(static_cast<uint16_t>(px + rect(MELEE_PREV_RECT_WIDTH, k)),
                            static_cast<uint16_t>(x + rect(MELEE_RECT_WIDTH, k)), 0x8B3E);
    uint16_t bottom = larger(static_cast<uint16_t>(py + rect(MELEE_PREV_RECT_HEIGHT, k)),
                             static_cast<uint16_t>(y + rect(MELEE_RECT_HEIGHT, k)), 0x8B6E);
    // Width and height are taken from the limited left and top, so raising an edge to 1 does not
    // push the far edge outward.
    melee_call(melee_copy_rect, 0x8B96,
               {a, left, top, static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top), b,
                left, top});
    // Drawable 0 also moves the view, after its copy is done.
    if (k == 0) {
        melee_call(melee_scroll_view_to_hero, 0x8BA4);
    }
    f.leave();
    melee_return();
}

void melee_redraw_pause()
{
    if (melee_enter(melee_id(0x3A88))) {
        return;
    }
    cpu.ax = melee_ds16(MELEE_REDRAW_PAUSE);
    melee_return();
}

// Gives 1 only once the pause has reached 0, the reverse of reading the pause itself.
void melee_redraw_due()
{
    if (melee_enter(melee_id(0x3A8C))) {
        return;
    }
    cpu.ax = melee_ds16(MELEE_REDRAW_PAUSE) == 0 ? 1 : 0;
    melee_return();
}

void melee_set_ending_stage_2()
{
    if (melee_enter(melee_id(0x3B28))) {
        return;
    }
    melee_set_ds8(MELEE_ENDING_STAGE, 2);
    melee_return();
}

void melee_set_display_word()
{
    if (melee_enter(melee_id(0xD6AA))) {
        return;
    }
    MeleeFrame f;
    uint8_t v = f.arg8(0);
    melee_set_ds16(MELEE_CLEAR_COLOUR, v);
    melee_set_ds8(MELEE_DISPLAY_BYTE_A, v);
    // Keeps the second byte within 0 to 3: 2 gives 3, and 3 goes round to 0.
    melee_set_ds8(MELEE_DISPLAY_BYTE_B, static_cast<uint8_t>((v + 1) & 3));
    f.leave();
    melee_return();
}

void melee_display_word()
{
    if (melee_enter(melee_id(0xD6C2))) {
        return;
    }
    cpu.ax = melee_ds16(MELEE_CLEAR_COLOUR);
    melee_return();
}

void melee_is_active_hostile()
{
    if (melee_enter(melee_id(0x6B70))) {
        return;
    }
    MeleeFrame f;
    uint8_t i = f.arg8(0);
    // Both tests are needed, since an inactive character may still hold an old alert state.
    cpu.ax = character8(MELEE_ACTIVE, i) != 0 && character8(MELEE_ALERT_STATE, i) == ALERT_HOSTILE ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_count_active_hostile()
{
    if (melee_enter(melee_id(0x6B8E))) {
        return;
    }
    uint8_t n = 0;
    // Starts at 1, so the hero is never counted.
    for (uint8_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
        if (melee_call(melee_is_active_hostile, 0x6BA0, {i}) == 1) {
            ++n;
        }
    }
    cpu.ax = n;
    melee_return();
}

// Seven slots a floor, as the per-floor save tables (21 bytes) are laid
// out: k + 3f would give two floors shared slots.
void melee_floor_slot()
{
    if (melee_enter(melee_id(0x725C))) {
        return;
    }
    MeleeFrame f;
    // Slot 3 on floor 2 is 3 + 7 * 2 = 17. The first argument must stay below 7, or it would reach
    // into the next floor's slots.
    cpu.ax = static_cast<uint16_t>(f.arg8(0) + MELEE_CHARACTER_COUNT * melee_ds8(MELEE_CURRENT_FLOOR));
    f.leave();
    melee_return();
}

void melee_sum_below()
{
    if (melee_enter(melee_id(0x1A5A))) {
        return;
    }
    MeleeFrame f;
    // Added as a word, so 200 + 100 stays 300 instead of wrapping to 44. The limit is the first
    // argument, and an equal sum gives 0.
    auto sum = static_cast<uint16_t>(f.arg8(1) + f.arg8(2));
    cpu.ax = sum < f.arg8(0) ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_sum_grade()
{
    if (melee_enter(melee_id(0x1A88))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0), b = f.arg8(1);
    uint16_t grade = 8;
    // Finds the lowest n that the sum is below, which is the sum plus 1: a sum of 0 gives 1 and 6
    // gives 7. From 7 up no n fits and the grade stays 8.
    for (uint8_t n = 0; n < 8; ++n) {
        if (melee_call(melee_sum_below, 0x1AA0, {n, a, b}) == 1) {
            grade = n;
            break;
        }
    }
    cpu.ax = grade;
    f.leave();
    melee_return();
}
