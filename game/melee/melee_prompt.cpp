// The melee's last screen before the strategic game: unless a duel follows,
// the resident graphics driver takes the screen again and, while the
// strategic program's file cannot be found, a framed two-line prompt waits
// for a key or the joystick button. Alt+Q there ends the game. The lines
// are copied bounded to their 30-byte buffers; the wait asks the run-time's
// key question, which yields the frame.
#include "game/common/common_disk.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_melee.h"

namespace {

constexpr uint16_t LINE_BUFFER = 30;

// At most 29 characters and the zero.
void copy_line(uint16_t to, uint16_t from)
{
    uint16_t i = 0;
    for (; i + 1 < LINE_BUFFER; ++i) {
        uint8_t c = melee_ds8(static_cast<uint16_t>(from + i));
        if (c == 0) {
            break;
        }
        pc_melee_mem_write8(cpu.ss, static_cast<uint16_t>(to + i), c);
    }
    pc_melee_mem_write8(cpu.ss, static_cast<uint16_t>(to + i), 0);
}

void clear_screen(uint16_t window, uint16_t ret)
{
    melee_call_far(melee_fill_rect, ret, {window, 0, 0, 320, 200, 0});
}

uint16_t centred(uint16_t width)
{
    return static_cast<uint16_t>(static_cast<int16_t>(320 - static_cast<int16_t>(width)) / 2);
}

} // namespace

void melee_find_file()
{
    static const DiskFamily disk{
        MELEE_DATA_SEGMENT,       MELEE_ASM_SEGMENT,         melee_enter,
        melee_id(0x0620, 0x1FE7), MELEE_SAVED_INT24_SEGMENT, MELEE_SAVED_INT24_OFFSET,
        MELEE_FIND_FCB,           MELEE_CRITICAL_FLAG,       MELEE_CRITICAL_HANDLER};
    common_find_file(disk);
}

void melee_end()
{
    if (melee_enter(melee_id(0xD87E))) {
        return;
    }
    MeleeFrame f(2 * LINE_BUFFER + 4);
    if (melee_hand_over16(hand_over::DUEL_AFTER_MELEE) != 0 &&
        melee_hand_over16(hand_over::DUEL_AFTER_MELEE_MODE) != 0) {
        f.leave();
        melee_return();
        return;
    }
    const uint16_t line1 = f.local_offset(LINE_BUFFER);
    const uint16_t line2 = f.local_offset(2 * LINE_BUFFER);
    uint16_t window = melee_ds16(MELEE_PROMPT_WINDOW_POINTER);
    melee_call_far(melee_fill_driver_table, 0xD8A4, {melee_hand_over16(hand_over::GRAPHICS_SEGMENT)});
    melee_gate(MELEE_GFX_ALLOC_PAGE, 0xD8AE, {0});
    melee_gate(GFX_SET_MODE_13H, 0xD8BE, {melee_hand_over16(hand_over::VIDEO_MODE_FLAGS)});
    melee_gate(MELEE_GFX_SHOW_PAGE, 0xD8C8, {0});
    clear_screen(window, 0xD8E4);
    melee_gate(GFX_SCREEN_ON, 0xD8EB);
    for (;;) {
        melee_call_far(melee_find_file, 0xD8F8, {MELEE_REALM_FILE_NAME, 0});
        if (cpu.ax != 0xFFFF) {
            break;
        }
        copy_line(line1, MELEE_PROMPT_LINE_1);
        copy_line(line2, MELEE_PROMPT_LINE_2);
        uint16_t w2 = melee_call(melee_text_width_hooked, 0xD92A, {window, line2});
        uint16_t x2 = centred(w2);
        melee_call_far(melee_fill_rect, 0xD958,
                       {window, static_cast<uint16_t>(x2 - 5), 87, static_cast<uint16_t>(w2 + 10), 27, 4});
        melee_set_ds16(static_cast<uint16_t>(window + WINDOW_TEXT_COLOUR), 15);
        melee_gate(MELEE_GFX_DRAW_TEXT, 0xD974, {window, x2, 101, line2});
        uint16_t w1 = melee_call(melee_text_width_hooked, 0xD982, {window, line1});
        melee_gate(MELEE_GFX_DRAW_TEXT, 0xD9A8, {window, centred(w1), 91, line1});
        auto left = static_cast<uint16_t>(x2 - 4);
        auto right = static_cast<uint16_t>(x2 + w2 + 4);
        const uint16_t top = 88, bottom = 112;
        melee_call_far(melee_draw_line, 0xD9D0, {window, left, top, right, top, 12});
        melee_call_far(melee_draw_line, 0xD9EE, {window, right, top, right, bottom, 12});
        melee_call_far(melee_draw_line, 0xDA0C, {window, right, bottom, left, bottom, 12});
        melee_call_far(melee_draw_line, 0xDA2A, {window, left, bottom, left, top, 12});
        for (;;) {
            if (melee_call(rtl_melee_key_available, 0xDA32) != 0) {
                if (melee_gate(MELEE_CALL_READ_KEY, 0xDA3B) == MELEE_KEY_ALT_Q) {
                    melee_gate(SDRV_STOP, 0xDA48);
                    melee_exit(MODULE_EXIT_QUIT);
                }
                break;
            }
            if (melee_hand_over16(hand_over::JOYSTICK_PRESENT) == 1 &&
                melee_gate(MELEE_CALL_JOYSTICK_BUTTON, 0xDA6E, {0}) == 1) {
                break;
            }
        }
        clear_screen(window, 0xDA90);
    }
    f.leave();
    melee_return();
}
