// The view's redraw with dirty rectangles: on the composition page the
// background (page 4) comes back over what moved, then the objects,
// missiles and characters are drawn anew; then each changed rectangle
// goes from page 2 to the displayed page.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

// These are page numbers handed to the copy calls. The literal 0 in melee_redraw_view is the
// displayed page.
constexpr uint16_t BACKGROUND = 4, COMPOSITION = 2;

uint8_t byte_of(uint16_t table, uint16_t i)
{
    return melee_ds8(static_cast<uint16_t>(table + i));
}
// The index counts words, so it is doubled: entry 3 lies at table + 6.
uint16_t word_of(uint16_t table, uint16_t i)
{
    return melee_ds16(static_cast<uint16_t>(table + 2 * i));
}
// Only the low byte of the answer counts, and it is signed: 2 and above are in play, while 0, 1
// and FFh (-1) are not.
bool missile_in_play(uint16_t i, uint16_t ret)
{
    return static_cast<int8_t>(melee_call(melee_action_phase_hooked, ret, {i})) > 1;
}
// The box keeps its distance from the view top, so its row is worked out anew at each copy. Source
// and target have the same coordinates.
void copy_pause_box(uint16_t from, uint16_t to, uint16_t ret)
{
    auto y = static_cast<uint16_t>(melee_ds16(MELEE_VIEW_TOP) + MELEE_PAUSE_BOX_DY);
    melee_call(melee_copy_rect, ret,
               {from, MELEE_PAUSE_BOX_X, y, MELEE_PAUSE_BOX_WIDTH, MELEE_PAUSE_BOX_HEIGHT, to,
                MELEE_PAUSE_BOX_X, y});
}

} // namespace

// All erasing on page 2 comes before any drawing there; an erase that ran later could wipe a
// neighbour just drawn. Page 0 is written only after the drawing calls, so the half-erased picture
// stays off the screen.
void melee_redraw_view()
{
    if (melee_enter(melee_id(0x39B4))) {
        return;
    }
    if (melee_ds8(MELEE_PAUSE_SHOWN) != 0) {
        copy_pause_box(BACKGROUND, COMPOSITION, 0x39D8);
    }
    melee_call(melee_copy_pending_rect_to, 0x39E0, {COMPOSITION});
    melee_call(melee_erase_characters, 0x39E8, {COMPOSITION});
    melee_call(melee_erase_objects, 0x39F0, {COMPOSITION});
    melee_call(melee_draw_objects, 0x39F8, {COMPOSITION});
    melee_call(melee_draw_actors, 0x3A00, {COMPOSITION});
    // The flag is tested a second time because the first copy only repaired page 2. It is cleared
    // once page 0 has the area too, so the next redraw skips both copies.
    if (melee_ds8(MELEE_PAUSE_SHOWN) != 0) {
        copy_pause_box(COMPOSITION, 0, 0x3A28);
        melee_set_ds8(MELEE_PAUSE_SHOWN, 0);
    }
    melee_call(melee_copy_pending_rect, 0x3A3A, {COMPOSITION, 0});
    melee_call(melee_show_objects, 0x3A46, {COMPOSITION, 0});
    melee_call(melee_show_characters, 0x3A52, {COMPOSITION, 0});
    melee_return();
}

void melee_erase_characters()
{
    if (melee_enter(melee_id(0x8C2A))) {
        return;
    }
    MeleeFrame f;
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        melee_call(melee_erase_character, 0x8C42, {f.arg(0), i});
    }
    f.leave();
    melee_return();
}

// The page is the first argument here and the character the second, the reverse of
// melee_show_object, which takes its index first.
void melee_erase_character()
{
    if (melee_enter(melee_id(0x8C52))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t i = f.arg8(1);
    auto mark = static_cast<uint16_t>(MELEE_OUT_MARK + i);
    // The mark counts down the erasures left: 2 erases and becomes 1, 1 erases and becomes 0, and
    // 0 skips the step. The zero test also keeps the byte from wrapping to 255.
    // melee_show_characters reads the same byte later in the redraw.
    if (byte_of(MELEE_ACTIVE, i) != 0 && melee_ds8(mark) != 0) {
        melee_call(melee_copy_slot_rect, 0x8C7A, {i, BACKGROUND, page});
        melee_set_ds8(mark, static_cast<uint8_t>(melee_ds8(mark) - 1));
    }
    // The missile is tested apart from its character, so it is erased even when the character is
    // inactive or its mark has run out.
    if (missile_in_play(i, 0x8C8A)) {
        melee_call(melee_copy_slot_rect, 0x8CA4,
                   {static_cast<uint16_t>(i + MELEE_MISSILE_SLOT), BACKGROUND, page});
    }
    f.leave();
    melee_return();
}

void melee_erase_objects()
{
    if (melee_enter(melee_id(0xBD96))) {
        return;
    }
    MeleeFrame f;
    for (uint16_t r = 0; r < MELEE_OBJECT_COUNT; ++r) {
        melee_call(melee_erase_object, 0xBDAA, {f.arg(0), r});
    }
    f.leave();
    melee_return();
}

// The mission's object, once taken, is restored from the background.
void melee_erase_object()
{
    if (melee_enter(melee_id(0xBD5C))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = f.arg8(1);
    // The activity question is put only for the one index that equals the mission style; other
    // objects are left alone here.
    if (static_cast<uint8_t>(melee_call(melee_mission_style, 0xBD66)) == r &&
        static_cast<uint8_t>(melee_call(melee_object_active, 0xBD74, {r})) == 0) {
        melee_call(melee_copy_slot_rect, 0xBD8E,
                   {static_cast<uint16_t>(MELEE_OBJECT_SLOT + r), BACKGROUND, f.arg(0)});
    }
    f.leave();
    melee_return();
}

void melee_show_objects()
{
    if (melee_enter(melee_id(0x673A))) {
        return;
    }
    MeleeFrame f;
    for (uint16_t r = 0; r < MELEE_OBJECT_COUNT; ++r) {
        melee_call(melee_show_object, 0x6752, {r, f.arg(0), f.arg(1)});
    }
    f.leave();
    melee_return();
}

void melee_show_object()
{
    if (melee_enter(melee_id(0xBD10))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = f.arg8(0);
    // Any state but 0 copies the rectangle. State 1 is a single showing: it is copied and then set
    // to 0, while a state such as 2 stays and is copied again at the next redraw.
    if (static_cast<uint8_t>(melee_call(melee_object_state, 0xBD1A, {r})) != 0) {
        melee_call(melee_copy_slot_rect, 0xBD34,
                   {static_cast<uint16_t>(MELEE_OBJECT_SLOT + r), f.arg(1), f.arg(2)});
    }
    if (static_cast<uint8_t>(melee_call(melee_object_state, 0xBD40, {r})) == 1) {
        melee_call(melee_set_object_state, 0xBD50, {r, 0});
    }
    f.leave();
    melee_return();
}

void melee_show_characters()
{
    if (melee_enter(melee_id(0x8CCC))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0), dst = f.arg(1);
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        if (byte_of(MELEE_ACTIVE, i) != 0 && byte_of(MELEE_OUT_MARK, i) != 0) {
            // The copy precedes the deactivation call, so the character's rectangles have reached
            // the target page before that call can change its state.
            melee_call(melee_copy_drawable_rects_hooked, 0x8CF8, {i, page, dst});
            melee_call(melee_deactivate_gone_character, 0x8D04, {i});
        }
        // Both rectangles are needed for a missile: the previous one clears the place it left, the
        // current one shows where it is now.
        if (missile_in_play(i, 0x8D10)) {
            melee_call(melee_copy_slot_both_rects, 0x8D2C,
                       {static_cast<uint16_t>(i + MELEE_MISSILE_SLOT), page, dst});
        }
    }
    f.leave();
    melee_return();
}

// Arguments are slot, source page and target page. The slot picks one entry in each of four
// parallel word tables, and one position serves both pages.
void melee_copy_slot_rect()
{
    if (melee_enter(melee_id(0xA19E))) {
        return;
    }
    MeleeFrame f;
    uint16_t slot = f.arg8(0);
    melee_call(melee_copy_rect_in_place_hooked, 0xA1C4,
               {f.arg(1), word_of(MELEE_RECT_X, slot), word_of(MELEE_RECT_Y, slot),
                word_of(MELEE_RECT_WIDTH, slot), word_of(MELEE_RECT_HEIGHT, slot), f.arg(2)});
    f.leave();
    melee_return();
}

// Works as melee_copy_slot_rect does, but from the tables that hold the slot's previous rectangle.
void melee_copy_slot_prev_rect()
{
    if (melee_enter(melee_id(0xA170))) {
        return;
    }
    MeleeFrame f;
    uint16_t slot = f.arg8(0);
    melee_call(melee_copy_rect_in_place_hooked, 0xA196,
               {f.arg(1), word_of(MELEE_PREV_RECT_X, slot), word_of(MELEE_PREV_RECT_Y, slot),
                word_of(MELEE_PREV_RECT_WIDTH, slot), word_of(MELEE_PREV_RECT_HEIGHT, slot), f.arg(2)});
    f.leave();
    melee_return();
}

void melee_copy_slot_both_rects()
{
    if (melee_enter(melee_id(0xA1CC))) {
        return;
    }
    MeleeFrame f;
    // Where the two rectangles overlap, the same pixels are copied twice from the same page, which
    // does no harm.
    melee_call(melee_copy_slot_prev_rect, 0xA1E2, {f.arg(0), f.arg(1), f.arg(2)});
    melee_call(melee_copy_slot_rect, 0xA1F2, {f.arg(0), f.arg(1), f.arg(2)});
    f.leave();
    melee_return();
}
