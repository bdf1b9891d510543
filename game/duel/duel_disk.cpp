// The game-disk prompt on the way back to the strategic game: the file is
// looked for on the current drive, on drive A and on the other floppy;
// while it is missing a framed two-line prompt waits for a key or the
// joystick button. Alt+Q there ends the game.
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_duel.h"

namespace {

constexpr uint16_t KEY_ALT_Q = 0x1000;
constexpr uint16_t BUFFER_SIZE = 36;

void dos(uint16_t ax)
{
    cpu.ax = ax;
    pc_soft_interrupt(0x21);
}

void clear_flag()
{
    pc_duel_mem_write16(DUEL_ASM_SEGMENT, DUEL_CRITICAL_FLAG, 0);
}

uint16_t flag()
{
    return pc_duel_mem_read16(DUEL_ASM_SEGMENT, DUEL_CRITICAL_FLAG);
}

// DOS function 11h on the control block: AL 0 when found.
bool search()
{
    cpu.dx = DUEL_DISK_FCB;
    dos(0x1100);
    return pc_lo(cpu.ax) == 0;
}

void fill_screen(uint16_t record, uint16_t ret)
{
    duel_call_far(duel_fill_box, ret, {record, 0, 0, 320, 200, 0});
}

} // namespace

// (name, drive): 0 when found, FFFFh when not. A critical error during a
// search counts as not found; the machine raises none.
void duel_find_file()
{
    if (duel_enter(duel_id(0x0394, 0x1533))) {
        return;
    }
    DuelFrame f(0, true);
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.es);
    uint16_t name = f.arg(0);
    uint8_t drive = static_cast<uint8_t>(f.arg(1));
    dos(0x3524);
    duel_set_ds16(DUEL_SAVED_CRITICAL_SEGMENT, cpu.es);
    duel_set_ds16(DUEL_SAVED_CRITICAL_OFFSET, cpu.bx);
    uint16_t ds = cpu.ds;
    cpu.ds = DUEL_ASM_SEGMENT;
    cpu.dx = DUEL_CRITICAL_HANDLER;
    dos(0x2524);
    cpu.ds = ds;

    cpu.si = name;
    cpu.es = cpu.ds;
    cpu.di = DUEL_DISK_FCB;
    dos(0x2900);
    uint16_t result = 0xFFFF;
    clear_flag();
    if (search()) {
        result = 0;
    } else {
        cpu.dx = drive;
        dos(0x0E00);
        clear_flag();
        if (search() && flag() == 0) {
            result = 0;
        } else {
            pc_soft_interrupt(0x11);
            if ((cpu.ax & 0x00C0) != 0) {
                clear_flag();
                dos(0x1900);
                cpu.dx = static_cast<uint16_t>(pc_lo(cpu.ax) ^ 1);
                dos(0x0E00);
                bool found = search();
                result = flag() != 0 || !found ? 0xFFFF : 0;
            }
        }
    }

    ds = cpu.ds;
    cpu.ds = duel_ds16(DUEL_SAVED_CRITICAL_SEGMENT);
    cpu.dx = duel_ds16(DUEL_SAVED_CRITICAL_OFFSET);
    dos(0x2524);
    cpu.ds = ds;
    cpu.ax = result;
    cpu.es = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    duel_far_return();
}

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
        duel_call(duel_text_width, 0x03E4, {record, buffer2});
        auto w2 = static_cast<int16_t>(cpu.ax);
        auto x2 = static_cast<int16_t>((320 - w2) / 2);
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
                if (duel_gate(DUEL_CALL_READ_KEY, 0x04F2) == KEY_ALT_Q) {
                    duel_exit(MODULE_EXIT_QUIT);
                }
                break;
            }
            if (duel_hand_over16(hand_over::JOYSTICK_PRESENT) == 1 &&
                duel_gate(DUEL_CALL_JOYSTICK_BUTTON, 0x0517, {0}) == 1) {
                break;
            }
        }
        fill_screen(record, 0x0537);
    }
    cpu.ax = 0;
    f.leave();
    duel_return();
}
