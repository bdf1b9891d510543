// The moving things of the view drawn onto a page: each character's figure
// from its mode, pose, walk frame and facing, the missiles at their
// waypoints (flying, a point, or a blinking point), the engaged character
// last. A mode or kind without a figure set gives figure 0, which is not
// drawn and covers an empty rectangle.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

// Draws the characters and missiles onto the page given as argument. melee_draw_actors starts the
// pass; for each thing drawn, a figure number is worked out and stored with its pixel position in
// shared tables, then the figure is drawn and its rectangle marked. Missiles use the same tables
// as characters, at slots moved up by MELEE_MISSILE_SLOT. The routines call one another over the
// emulated stack and answer in AX.
uint8_t byte_of(uint16_t table, uint16_t i)
{
    return melee_ds8(static_cast<uint16_t>(table + i));
}
uint16_t word_of(uint16_t table, uint16_t i)
{
    // The index counts words, so entry 3 lies 6 bytes into the table.
    return melee_ds16(static_cast<uint16_t>(table + 2 * i));
}
void set_word_of(uint16_t table, uint16_t i, uint16_t value)
{
    melee_set_ds16(static_cast<uint16_t>(table + 2 * i), value);
}

} // namespace

void melee_draw_actors()
{
    // When the hook answers non-zero, the routine returns without popping anything: the stack is
    // then the hook's business. The other routines below follow the same rule.
    if (melee_enter(melee_id(0xA1FA))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    // The order decides what covers what: characters are drawn over missiles, and the wall pass
    // comes last, on top of both.
    melee_call(melee_draw_missiles, 0xA204, {page});
    melee_call(melee_draw_characters, 0xA20C, {page});
    melee_call(melee_redraw_walls_near_characters_hooked, 0xA214, {page});
    f.leave();
    melee_return();
}

void melee_draw_characters()
{
    if (melee_enter(melee_id(0xA27E))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint8_t engaged = melee_ds8(MELEE_ENGAGED_CHARACTER);
    auto draw = [page](uint16_t i, uint16_t ret) {
        if (melee_call(melee_character_shown, ret, {i}) != 0) {
            // The second return offset lies 10 bytes after the first: A29Ah gives A2A4h, and A2CAh
            // gives A2D4h.
            melee_call(melee_draw_character, static_cast<uint16_t>(ret + 10), {page, i});
            melee_set_ds8(static_cast<uint16_t>(MELEE_OUT_MARK + i), 2);
        }
    };
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        if (i != engaged) {
            draw(i, 0xA29A);
        }
    }
    // An engaged number outside the character range means nobody was left out of the loop, so
    // nothing remains to draw.
    if (engaged < MELEE_CHARACTER_COUNT) {
        draw(engaged, 0xA2CA);
    }
    f.leave();
    melee_return();
}

void melee_draw_character()
{
    if (melee_enter(melee_id(0x929C))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t i = f.arg8(1);
    uint16_t figure = melee_call(melee_character_figure, 0x92A8, {i});
    set_word_of(MELEE_FIGURE, i, figure);
    melee_call(melee_draw_figure, 0x92CC,
               {page, figure, word_of(MELEE_PIXEL_X, i), word_of(MELEE_PIXEL_Y, i)});
    // Only the index is passed, so the figure and position tables must be up to date by now.
    melee_call(melee_mark_character_rect, 0x92D8, {i});
    f.leave();
    melee_return();
}

void melee_character_figure()
{
    if (melee_enter(melee_id(0x9258))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    uint16_t base = melee_call(melee_figure_base_by_mode, 0x9262, {i});
    uint16_t figure = 0;
    if (base != 0) {
        uint8_t pose = byte_of(MELEE_POSE, i);
        // With base 89, a pose offset of 4 and a frame answer of 2, the figure is 95. A base of 0
        // skips this sum, so the result stays 0.
        figure = static_cast<uint16_t>(base + byte_of(MELEE_POSE_FIGURE_OFFSET, pose) +
                                       melee_call(melee_character_frame, 0x9280, {i}));
    }
    set_word_of(MELEE_FIGURE, i, figure);
    cpu.ax = figure;
    f.leave();
    melee_return();
}

void melee_figure_base_by_mode()
{
    if (melee_enter(melee_id(0x9486))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    uint8_t mode = byte_of(MELEE_MODE, i);
    uint16_t base = 0;
    // Bit 3 of the timer switches character 0 between two sources: at 5 it is clear and mode 0
    // gives 1, at 12 it is set and mode 0 gives 89.
    if (i == 0 && (word_of(MELEE_FALL_TIMER, 0) & 8u) == 0) {
        base = mode == 0 ? 1 : mode == 2 ? 45 : 0;
    } else {
        // The bases in this routine lie 44 apart, so pose offset plus frame must stay below 44 or
        // the sum runs into the next set.
        static constexpr uint16_t BASES[] = {89, 177, 133, 221};
        base = mode < 4 ? BASES[mode] : 0;
        if (byte_of(MELEE_ALT_FIGURES, i) != 0) {
            // This replaces the table's answer, even the 0 of a mode above 3.
            base = mode == 0 ? 265 : 309;
        }
    }
    cpu.ax = base;
    f.leave();
    melee_return();
}

void melee_character_frame()
{
    if (melee_enter(melee_id(0x922A))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    uint8_t pose = byte_of(MELEE_POSE, i);
    // Count minus one works as a wrap-around mask only for powers of two: with 4 frames, walk
    // frame 6 gives 3 & 6 = 2.
    auto mask = static_cast<uint8_t>(byte_of(MELEE_POSE_FRAME_COUNT, pose) - 1u);
    auto frame = static_cast<uint8_t>(mask & byte_of(MELEE_WALK_FRAME, i));
    uint8_t facing = byte_of(MELEE_FACING, i) & 7u;
    cpu.ax =
        static_cast<uint16_t>(frame + byte_of(MELEE_FACING_FIGURE_OFFSET, static_cast<uint16_t>(facing / 2)));
    f.leave();
    melee_return();
}

void melee_figure_base()
{
    if (melee_enter(melee_id(0x952C))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    // Chooses by kind alone, without the mode, fall timer or alternative figures that
    // melee_figure_base_by_mode considers. Kind 4 and those above 5 give 0.
    switch (byte_of(MELEE_KIND, i)) {
    case 0:
        cpu.ax = 89;
        break;
    case 1:
        cpu.ax = 177;
        break;
    case 2:
        cpu.ax = 133;
        break;
    case 3:
        cpu.ax = 221;
        break;
    case 5:
        cpu.ax = 265;
        break;
    default:
        cpu.ax = 0;
        break;
    }
    f.leave();
    melee_return();
}

void melee_draw_missiles()
{
    if (melee_enter(melee_id(0xA21A))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        auto room = static_cast<uint8_t>(melee_call(melee_waypoint_room, 0xA22A, {i}));
        // Only the low byte of the answer counts, so leftovers in AH cannot turn a 0 into a yes.
        if (static_cast<uint8_t>(melee_call(melee_room_present_hooked, 0xA236, {room})) == 0) {
            continue;
        }
        auto phase = static_cast<uint8_t>(melee_call(melee_action_phase_hooked, 0xA242, {i}));
        if (phase == 3) {
            melee_call(melee_draw_missile_by_facing, 0xA256, {page, i});
        } else if (phase == 4) {
            melee_call(melee_draw_missile_point, 0xA266, {page, i});
        }
    }
    f.leave();
    melee_return();
}

void melee_draw_missile_by_facing()
{
    if (melee_enter(melee_id(0x92E4))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(1);
    auto facing = static_cast<uint8_t>(melee_call(melee_waypoint_facing, 0x92EE, {i}));
    melee_call(melee_draw_missile, 0x9304,
               {f.arg(0), i, static_cast<uint16_t>(MELEE_MISSILE_FIGURE + ((facing & 7u) >> 1))});
    f.leave();
    melee_return();
}

void melee_draw_missile_point()
{
    if (melee_enter(melee_id(0x930C))) {
        return;
    }
    MeleeFrame f;
    melee_call(melee_draw_missile, 0x9320, {f.arg(0), f.arg8(1), MELEE_POINT_FIGURE});
    f.leave();
    melee_return();
}

void melee_draw_missile()
{
    if (melee_enter(melee_id(0x9328))) {
        return;
    }
    MeleeFrame f;
    uint16_t page = f.arg(0);
    uint16_t i = f.arg8(1);
    uint16_t figure = f.arg(2);
    // The shift keeps a character's missile from overwriting that character's own figure and
    // position.
    auto slot = static_cast<uint16_t>(i + MELEE_MISSILE_SLOT);
    set_word_of(MELEE_FIGURE, slot, figure);
    uint16_t x = melee_call(melee_waypoint_x, 0x9344, {i});
    set_word_of(MELEE_PIXEL_X, slot, x);
    uint16_t y = melee_call(melee_waypoint_y, 0x9356, {i});
    set_word_of(MELEE_PIXEL_Y, slot, y);
    if (byte_of(MELEE_ALT_FIGURES, i) == 0) {
        melee_call(melee_draw_figure, 0x9388, {page, figure, x, y});
    } else {
        melee_call(melee_draw_blinking_point, 0x93A8, {i, page, x, y, melee_ds16(MELEE_CLEAR_COLOUR)});
    }
    melee_call(melee_mark_character_rect, 0x93B2, {slot});
    f.leave();
    melee_return();
}

void melee_draw_blinking_point()
{
    if (melee_enter(melee_id(0x93BA))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    auto phase = static_cast<uint16_t>(MELEE_BLINK_PHASE + i);
    uint8_t lit = melee_ds8(phase);
    // All four plots hit the same point, so the last one decides what stays: phase 2 ends dim,
    // phase 3 ends lit.
    for (uint16_t j = 0; j < 4; ++j) {
        melee_call(melee_plot_lit_point, 0x9404,
                   {f.arg(1), f.arg(2), f.arg(3), j == lit ? uint16_t{1} : uint16_t{0}});
    }
    // The phase runs 0, 1, 2, 3 and back to 0, one step per drawing.
    melee_set_ds8(phase, static_cast<uint8_t>((lit + 1u) & 3u));
    f.leave();
    melee_return();
}

void melee_plot_lit_point()
{
    if (melee_enter(melee_id(0x944E))) {
        return;
    }
    MeleeFrame f;
    uint8_t kind = melee_ds8(MELEE_GRAPHICS_KIND);
    uint16_t colour = word_of(f.arg(3) != 0 ? MELEE_POINT_COLOUR_LIT : MELEE_POINT_COLOUR_DIM, kind);
    // The far routine gets the window's offset, not a page, so the page must be written into the
    // window first. It stays there afterwards.
    melee_set_ds16(MELEE_COPY_SOURCE_WINDOW + WINDOW_PAGE, f.arg(0));
    melee_call_far(melee_plot_pixel, 0x947C, {MELEE_COPY_SOURCE_WINDOW, f.arg(1), f.arg(2), colour});
    f.leave();
    melee_return();
}

void melee_character_is_gone()
{
    if (melee_enter(melee_id(0x8CAE))) {
        return;
    }
    MeleeFrame f;
    uint16_t i = f.arg8(0);
    // An inactive character answers 0 even if its alert state reads as gone.
    cpu.ax = byte_of(MELEE_ACTIVE, i) != 0 && byte_of(MELEE_ALERT_STATE, i) == MELEE_ALERT_GONE ? 1 : 0;
    f.leave();
    melee_return();
}
