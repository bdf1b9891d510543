// The melee's timer and keyboard: the display frame measured between
// retraces for the timer block, the int 08h and int 09h vectors handed to
// the melee's handlers (the machine runs both in native form on the
// melee's bytes) and back, and the speed calibration at start.
#include "game/common/common_timer.h"
#include "game/common/program_calls.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "game/melee/melee_internal.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"

namespace {

constexpr TraceId asm_id(uint16_t offset)
{
    return melee_id(offset, 0x1FE7);
}
constexpr TraceId TIMER_HOOK = asm_id(0x0216), PROGRAM_TIMER = asm_id(0x0254), HOOK_KEYBOARD = asm_id(0x0088),
                  UNHOOK_KEYBOARD = asm_id(0x00E0);
// The calibration loop in melee_calibrate_speed runs until the tick count reaches this value.
constexpr uint16_t CALIBRATION_TICKS = 15;

// Starts from a value-initialised family, so a field that is not assigned here keeps its default.
// The offsets and callbacks tie the shared timer code to the melee's own memory and routines.
TimerFamily make_timer()
{
    TimerFamily m{};
    m.program = "brawl";
    m.data_segment = MELEE_DATA_SEGMENT;
    m.enter = melee_enter;
    m.exit = melee_end_starting;
    m.read_count = melee_read_timer_at_retrace;
    m.driver_table = MELEE_DRIVER_JUMP_TABLE;
    m.driver_entries = MELEE_DRIVER_JUMP_ENTRIES;
    m.timer_base = MELEE_TIMER_TICK_TOTAL;
    m.divider_follows_class = true;
    m.id_fill_table = 0;
    m.id_measure = asm_id(0x0372);
    m.id_read_count = asm_id(0x0407);
    m.ret_measure_first = 0x0386;
    m.ret_measure_loop = 0x0390;
    m.divide_offset = 0x03E6;
    m.measure = melee_measure_frame;
    m.ret_start_measure = 0x0232;
    m.timer_installed = MELEE_TIMER_INSTALLED;
    m.timer_segment = MELEE_ASM_SEGMENT;
    m.saved_timer = MELEE_SAVED_TIMER_OFFSET;
    m.timer_handler = MELEE_TIMER_HANDLER_POINTER;
    return m;
}

const TimerFamily timer = make_timer();

// The routine runs only when melee_call_site answers true for the id; ret is the return offset
// handed to melee_call_far and differs at each call.
void far_call_reported(TraceId id, void (*routine)(), uint16_t ret)
{
    if (melee_call_site(id)) {
        melee_call_far(routine, ret);
    }
}

} // namespace

void melee_measure_frame()
{
    // The family also holds a pointer to this function as its measure callback, so the shared code
    // can come back through it.
    common_measure_frame(timer);
}

void melee_read_timer_at_retrace()
{
    common_retrace_timer_count(timer);
}

void melee_timer_hook()
{
    cpu.cs = MELEE_ASM_SEGMENT;
    common_start_frame_timer(timer);
}

void melee_program_timer()
{
    cpu.cs = MELEE_ASM_SEGMENT;
    common_stop_frame_timer(timer);
}

// NumLock off, the key state at rest, the vector to 37B3:00FA.
void melee_hook_keyboard()
{
    cpu.cs = MELEE_ASM_SEGMENT;
    // The mask clears bit 5 of the BIOS keyboard flags and keeps the others: 0xE0 becomes 0xC0.
    pc_melee_mem_write8(0x40, 0x17, pc_melee_mem_read8(0x40, 0x17) & 0xDFu);
    for (uint16_t offset : {MELEE_KEY_STICK_X, MELEE_KEY_STICK_Y, MELEE_ENTER_HELD, MELEE_BACKSPACE_HELD,
                            MELEE_KEY_HELD_DIRECTION, MELEE_KEY_LAST_SCAN, MELEE_KEY_LAST_DIRECTION,
                            MELEE_KEY_PREFIX_COUNTDOWN}) {
        melee_set_ds8(offset, 0);
    }
    melee_set_ds16(MELEE_KEY_LAST_TIME, 0);
    // Interrupt 9 has its vector at 9 * 4 = 0x24, offset first and segment at 0x26. The old pair
    // must be saved before it is overwritten, and each hook needs its unhook before the next one,
    // or the melee's own handler would be saved as the old vector.
    pc_melee_mem_write16(MELEE_ASM_SEGMENT, MELEE_SAVED_KEYBOARD_OFFSET, pc_melee_mem_read16(0, 0x24));
    pc_melee_mem_write16(MELEE_ASM_SEGMENT, MELEE_SAVED_KEYBOARD_SEGMENT, pc_melee_mem_read16(0, 0x26));
    pc_melee_mem_write16(0, 0x24, MELEE_KEYBOARD_HANDLER);
    pc_melee_mem_write16(0, 0x26, MELEE_KEYBOARD_HANDLER_SEGMENT);
    melee_far_return();
}

// Writes back whatever pair the hook saved, without a check, so it must run after
// melee_hook_keyboard. NumLock stays as it is.
void melee_unhook_keyboard()
{
    cpu.cs = MELEE_ASM_SEGMENT;
    pc_melee_mem_write16(0, 0x24, pc_melee_mem_read16(MELEE_ASM_SEGMENT, MELEE_SAVED_KEYBOARD_OFFSET));
    pc_melee_mem_write16(0, 0x26, pc_melee_mem_read16(MELEE_ASM_SEGMENT, MELEE_SAVED_KEYBOARD_SEGMENT));
    melee_far_return();
}

void melee_calibrate_speed()
{
    if (melee_enter(melee_id(0x0708))) {
        return;
    }
    far_call_reported(TIMER_HOOK, melee_timer_hook, 0x070D);
    // Counting goes on before the count is cleared, so a tick counted in between is wiped and the
    // loop starts from zero.
    melee_set_ds8(MELEE_TICK_COUNTING, 1);
    uint32_t passes = 0;
    melee_set_ds16(MELEE_TICK_COUNT, 0);
    // At least one pass is made. The faster the machine, the more passes fit into the same 15
    // ticks.
    do {
        ++passes;
    } while (static_cast<int16_t>(mod_melee_wait_counter(0x072B)) < static_cast<int16_t>(CALIBRATION_TICKS));
    melee_set_ds8(MELEE_TICK_COUNTING, 0);
    // Only a slow result is written; at or above the limit both bytes keep their earlier values.
    // The slow flag later picks the slot floor for newcomers.
    if (static_cast<int32_t>(passes) < static_cast<int32_t>(MELEE_FAST_MACHINE_PASSES)) {
        melee_set_ds8(MELEE_SLOW_MACHINE, 1);
        melee_set_ds8(MELEE_WALKING_STEP, 2);
    }
    far_call_reported(PROGRAM_TIMER, melee_program_timer, 0x0760);
    melee_return();
}

void melee_install_handlers()
{
    if (melee_enter(melee_id(0x46F6))) {
        return;
    }
    far_call_reported(TIMER_HOOK, melee_timer_hook, 0x46FB);
    far_call_reported(HOOK_KEYBOARD, melee_hook_keyboard, 0x4700);
    melee_gate(SDRV_INIT, 0x4705);
    melee_return();
}

void melee_remove_handlers()
{
    // Takes the keyboard back before the timer, the reverse of the order in
    // melee_install_handlers.
    if (melee_enter(melee_id(0x4706))) {
        return;
    }
    far_call_reported(UNHOOK_KEYBOARD, melee_unhook_keyboard, 0x470B);
    far_call_reported(PROGRAM_TIMER, melee_program_timer, 0x4710);
    melee_return();
}
