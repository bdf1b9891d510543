// The duel's system routines: the drivers' jump table, the frame timer
// measured between retraces and hooked on interrupt 8, the keyboard hooked
// on interrupt 9 (the machine runs both handlers on the duel's bytes), the
// joystick buttons and the retrace waits through the game and display
// ports.
#include "game/common/common_timer.h"
#include "game/common/program_calls.h"
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_duel.h"

namespace {

constexpr TraceId asm_id(uint16_t offset)
{
    return duel_id(offset, 0x1533);
}

void exit_program(int status)
{
    mod_duel_exit(status);
}

TimerFamily make_timer()
{
    TimerFamily m{};
    m.program = "clash";
    m.data_segment = DUEL_DATA_SEGMENT;
    m.enter = duel_enter;
    m.exit = exit_program;
    m.read_count = duel_read_pit_counter;
    m.driver_table = DUEL_DRIVER_JUMP_TABLE;
    m.driver_entries = DUEL_DRIVER_JUMP_ENTRIES;
    m.timer_base = DUEL_TIMER_TOTAL;
    m.divider_follows_class = false;
    m.id_fill_table = asm_id(0x0121);
    m.id_measure = asm_id(0x02C7);
    m.id_read_count = 0; // the counter read reports nothing of its own
    m.ret_measure_first = 0x02E0;
    m.ret_measure_loop = 0x02EA;
    m.divide_offset = 0x0330;
    m.measure = duel_calibrate_frame_timer;
    m.id_start = asm_id(0x0170);
    m.id_stop = asm_id(0x01AE);
    m.ret_start_measure = 0x0190;
    m.timer_installed = DUEL_TIMER_INSTALLED;
    m.timer_segment = DUEL_ASM_SEGMENT;
    m.saved_timer = DUEL_SAVED_TIMER_OFFSET;
    m.timer_handler = DUEL_TIMER_HANDLER_POINTER;
    return m;
}

const TimerFamily timer = make_timer();

uint8_t port_byte(uint16_t port, uint16_t ret)
{
    duel_call(rtl_duel_port_read_byte, ret, {port});
    return static_cast<uint8_t>(cpu.ax);
}

} // namespace

void duel_fill_driver_table()
{
    common_fill_driver_table(timer);
}

void duel_calibrate_frame_timer()
{
    common_measure_frame(timer);
}

void duel_read_pit_counter()
{
    cpu.cs = DUEL_ASM_SEGMENT;
    common_retrace_timer_count(timer);
}

void duel_start_frame_timer()
{
    common_start_frame_timer(timer);
}

void duel_stop_frame_timer()
{
    common_stop_frame_timer(timer);
}

// NumLock off, the keyboard bytes at rest, the vector to 15E6:0080.
void duel_hook_keyboard()
{
    if (duel_enter(duel_id(0x000E, 0x15E6))) {
        return;
    }
    pc_duel_mem_write8(0x40, 0x17, pc_duel_mem_read8(0x40, 0x17) & 0xDFu);
    duel_set_ds8(DUEL_KEY_HELD_DIRECTION, 0);
    duel_set_ds16(DUEL_KEY_LAST_TIME, 0);
    duel_set_ds8(DUEL_KEY_LAST_SCAN, 0);
    duel_set_ds8(DUEL_KEY_LAST_DIRECTION, 0);
    duel_set_ds8(DUEL_KEY_PREFIX_COUNTDOWN, 0);
    duel_set_ds8(DUEL_KEY_ENTER, 0);
    duel_set_ds8(DUEL_KEY_BACKSPACE, 0);
    duel_set_ds8(DUEL_KEY_HORIZONTAL, 128);
    duel_set_ds8(DUEL_KEY_VERTICAL, 128);
    pc_duel_mem_write16(DUEL_KEYBOARD_SEGMENT, DUEL_SAVED_KEYBOARD_OFFSET, pc_duel_mem_read16(0, 0x24));
    pc_duel_mem_write16(DUEL_KEYBOARD_SEGMENT, DUEL_SAVED_KEYBOARD_SEGMENT, pc_duel_mem_read16(0, 0x26));
    pc_duel_mem_write16(0, 0x24, DUEL_KEYBOARD_HANDLER);
    pc_duel_mem_write16(0, 0x26, DUEL_KEYBOARD_HANDLER_SEGMENT);
    duel_far_return();
}

void duel_unhook_keyboard()
{
    if (duel_enter(duel_id(0x0066, 0x15E6))) {
        return;
    }
    pc_duel_mem_write16(0, 0x24, pc_duel_mem_read16(DUEL_KEYBOARD_SEGMENT, DUEL_SAVED_KEYBOARD_OFFSET));
    pc_duel_mem_write16(0, 0x26, pc_duel_mem_read16(DUEL_KEYBOARD_SEGMENT, DUEL_SAVED_KEYBOARD_SEGMENT));
    duel_far_return();
}

// (n): 1 while button n is pressed; the game port reads 0 for a pressed one.
void duel_read_joystick_button()
{
    if (duel_enter(duel_id(0x1E40))) {
        return;
    }
    DuelFrame f;
    uint8_t v = port_byte(DUEL_JOYSTICK_PORT, 0x1E4E);
    unsigned bit = (v >> ((f.arg(0) + 4u) & 15u)) & 1u;
    cpu.ax = bit == 0 ? 1 : 0;
    f.leave();
    duel_return();
}

// (n): after n complete retraces.
void duel_wait_retraces()
{
    if (duel_enter(duel_id(0x1EBE))) {
        return;
    }
    DuelFrame f;
    for (uint16_t n = f.arg(0); n != 0; --n) {
        while ((port_byte(DUEL_STATUS_PORT, 0x1ED0) & 0x08) == 0) {
        }
        while ((port_byte(DUEL_STATUS_PORT, 0x1EDF) & 0x08) != 0) {
        }
    }
    f.leave();
    duel_return();
}

// ---- Sound ------------------------------------------------------------------

// (n): nothing while the shared switch +784 is 2.
void duel_play_sound()
{
    if (duel_enter(duel_id(0x02A0))) {
        return;
    }
    DuelFrame f;
    if (duel_hand_over16(hand_over::SOUND_EFFECTS_MODE) != 2) {
        duel_gate(SDRV_COMMAND, 0x02C6, {f.arg(0)});
    }
    f.leave();
    duel_return();
}

// Alt+V: the switch steps 0, 1, 2, 0; any larger value comes back to 0.
void duel_toggle_sound()
{
    if (duel_enter(duel_id(0x02CC))) {
        return;
    }
    DuelFrame f;
    auto mode = static_cast<uint16_t>(duel_hand_over16(hand_over::SOUND_EFFECTS_MODE) + 1);
    if (mode > 2) {
        mode = 0;
    }
    duel_set_hand_over16(hand_over::SOUND_EFFECTS_MODE, mode);
    if (mode == 0) {
        duel_call(duel_play_sound, 0x02F7, {78});
        duel_gate(SDRV_SET_MODE, 0x0301, {2});
    } else if (mode == 1) {
        duel_call(duel_play_sound, 0x0312, {2});
    }
    f.leave();
    duel_return();
}
