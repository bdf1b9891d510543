// The melee's last screen before the strategic game: unless a duel follows,
// the resident graphics driver takes the screen again and, while the
// strategic program's file cannot be found, a framed two-line prompt waits
// for a key or the joystick button. Alt+Q there ends the game. The lines
// are copied bounded to their 30-byte buffers; the wait asks the run-time's
// key question, which yields the frame.
#include "game/common/common_disk.h"
#include "game/common/common_prompt.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_melee.h"

namespace {

constexpr uint16_t LINE_BUFFER = 30;

void clear_screen(uint16_t window, uint16_t ret)
{
    melee_call_far(melee_fill_rect, ret, {window, 0, 0, 320, 200, 0});
}

bool key_waits()
{
    return melee_call(rtl_melee_key_available, 0xDA32) != 0;
}

const PromptFamily& prompt()
{
    static const PromptFamily m{MELEE_DATA_SEGMENT,
                                mod_melee_driver_gate,
                                melee_fill_rect,
                                melee_draw_line,
                                melee_text_width_hooked,
                                key_waits,
                                GFX_DRAW_TEXT,
                                MELEE_CALL_READ_KEY,
                                MELEE_CALL_JOYSTICK_BUTTON,
                                LINE_BUFFER - 1,
                                LINE_BUFFER - 1,
                                0xD92A,
                                0xD958,
                                0xD974,
                                0xD982,
                                0xD9A8,
                                {0xD9D0, 0xD9EE, 0xDA0C, 0xDA2A},
                                0xDA3B,
                                0xDA6E};
    return m;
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
    melee_gate(GFX_ALLOC_PAGE, 0xD8AE, {0});
    melee_gate(GFX_SET_MODE_13H, 0xD8BE, {melee_hand_over16(hand_over::VIDEO_MODE_FLAGS)});
    melee_gate(GFX_SHOW_PAGE, 0xD8C8, {0});
    clear_screen(window, 0xD8E4);
    melee_gate(GFX_SCREEN_ON, 0xD8EB);
    for (;;) {
        melee_call_far(melee_find_file, 0xD8F8, {MELEE_REALM_FILE_NAME, 0});
        if (cpu.ax != 0xFFFF) {
            break;
        }
        const PromptFamily& m = prompt();
        common_prompt_copy_line(m, line1, MELEE_PROMPT_LINE_1, m.line1_max);
        common_prompt_copy_line(m, line2, MELEE_PROMPT_LINE_2, m.line2_max);
        common_prompt_draw(m, window, line1, line2);
        if (common_prompt_wait(m, melee_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) == MELEE_KEY_ALT_Q) {
            melee_gate(SDRV_STOP, 0xDA48);
            melee_exit(MODULE_EXIT_QUIT);
        }
        clear_screen(window, 0xDA90);
    }
    f.leave();
    melee_return();
}
