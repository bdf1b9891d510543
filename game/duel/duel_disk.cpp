// The game-disk prompt on the way back to the strategic game: the file is
// looked for on the current drive, on drive A and on the other floppy;
// while it is missing a framed two-line prompt waits for a key or the
// joystick button. Alt+Q there ends the game.
#include "game/common/common_disk.h"
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_duel.h"

namespace {

constexpr uint16_t KEY_ALT_Q = 0x1000;
// Bytes per prompt line. The string copy is given no length, so each line with its terminating
// zero must fit in this.
constexpr uint16_t BUFFER_SIZE = 36;

// Paints the whole 320 by 200 screen in colour 0. The return offset is a parameter because each
// call site has its own.
void fill_screen(uint16_t record, uint16_t ret)
{
    duel_call_far(duel_fill_box, ret, {record, 0, 0, 320, 200, 0});
}

} // namespace

// (name, drive): 0 when found, FFFFh when not; the search the melee's
// prompt shares.
void duel_find_file()
{
    // Built once, on the first call; it hands the shared search this program's own segments,
    // offsets and entry routine.
    static const DiskFamily disk{
        DUEL_DATA_SEGMENT,           DUEL_ASM_SEGMENT,           duel_enter,    duel_id(0x0394, 0x1533),
        DUEL_SAVED_CRITICAL_SEGMENT, DUEL_SAVED_CRITICAL_OFFSET, DUEL_DISK_FCB, DUEL_CRITICAL_FLAG,
        DUEL_CRITICAL_HANDLER};
    common_find_file(disk);
}

// Returns only when the file is found, with AX = 0, unless the override hook takes over at entry.
// Each failed search redraws the prompt, waits for one answer and tries again.
void find_game_disk()
{
    if (duel_enter(duel_id(0x0361))) {
        return;
    }
    DuelFrame f(2 * BUFFER_SIZE + 8);
    const uint16_t buffer1 = f.local_offset(BUFFER_SIZE);
    const uint16_t buffer2 = f.local_offset(2 * BUFFER_SIZE);
    uint16_t record = duel_ds16(DUEL_PROMPT_RECORD);
    duel_gate(GFX_SHOW_PAGE, 0x0370, {0});
    fill_screen(record, 0x0389);
    duel_gate(GFX_SCREEN_ON, 0x038E);
    for (;;) {
        duel_call_far(duel_find_file, 0x039C, {DUEL_DISK_FILE_NAME, 0});
        if (cpu.ax != 0xFFFF) {
            break;
        }
        fill_screen(record, 0x03BA);
        duel_call(rtl_duel_string_copy, 0x03C8, {buffer1, DUEL_DISK_LINE_1});
        duel_call(rtl_duel_string_copy, 0x03D6, {buffer2, DUEL_DISK_LINE_2});
        // The second line is measured first because its width alone sizes the box and frame; the
        // first line is merely centred and has to fit inside.
        duel_call(duel_text_width, 0x03E4, {record, buffer2});
        auto w2 = static_cast<int16_t>(cpu.ax);
        auto x2 = static_cast<int16_t>((320 - w2) / 2);
        // Filled before the texts and lines, which it would otherwise cover. With a width of 200
        // the text starts at 60 and the box spans columns 55..264 and rows 87..113; the frame runs
        // from 56 to 264 and from 88 to 112.
        duel_call_far(duel_fill_box, 0x0412,
                      {record, static_cast<uint16_t>(x2 - 5), 87, static_cast<uint16_t>(w2 + 10), 27, 4});
        duel_gate(GFX_DRAW_TEXT, 0x0428, {record, static_cast<uint16_t>(x2), 101, buffer2});
        duel_call(duel_text_width, 0x0436, {record, buffer1});
        auto w1 = static_cast<int16_t>(cpu.ax);
        auto x1 = static_cast<int16_t>((320 - w1) / 2);
        duel_gate(GFX_DRAW_TEXT, 0x045C, {record, static_cast<uint16_t>(x1), 91, buffer1});
        auto left = static_cast<uint16_t>(x2 - 4);
        auto right = static_cast<uint16_t>(x2 + w2 + 4);
        const uint16_t top = 88, bottom = 112;
        duel_call_far(duel_draw_line, 0x0484, {record, left, top, right, top, 12});
        duel_call_far(duel_draw_line, 0x04A2, {record, right, top, right, bottom, 12});
        duel_call_far(duel_draw_line, 0x04C0, {record, right, bottom, left, bottom, 12});
        duel_call_far(duel_draw_line, 0x04DE, {record, left, bottom, left, top, 12});
        duel_gate(GFX_SCREEN_ON, 0x04E6);
        for (;;) {
            if (duel_gate(DUEL_CALL_KEY_READY, 0x04EB) == 0) {
                // Reading removes the key, so it cannot also answer the next prompt. A key other
                // than Alt+Q means search again.
                if (duel_gate(DUEL_CALL_READ_KEY, 0x04F2) == KEY_ALT_Q) {
                    duel_exit(MODULE_EXIT_QUIT);
                }
                break;
            }
            // The button is polled only if the hand-over record reports a joystick; without one,
            // only a key ends the wait.
            if (duel_hand_over16(hand_over::JOYSTICK_PRESENT) == 1 &&
                duel_gate(DUEL_CALL_JOYSTICK_BUTTON, 0x0517, {0}) == 1) {
                break;
            }
        }
        // Wipes the prompt before the search is repeated, so a successful one leaves a blank
        // screen behind.
        fill_screen(record, 0x0537);
    }
    cpu.ax = 0;
    f.leave();
    duel_return();
}
