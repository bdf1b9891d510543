// The frame of a native sound driver, written once for the four drivers.
#include "sound/sdrv_frame.h"

#include "machine/pc/cpu.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"

// Gives the native driver bodies the emulated machine's calling conventions: arguments are read
// from its stack, far return addresses are popped from it, and a switched stack's old SS:SP is
// kept in its memory. An entry with an argument opens the frame, has the number checked, acts on
// it if accepted, and closes the frame on both paths. The waits advance only through an installed
// wait hook.
void sdrv_run_entry(const SoundDriverInterface& driver, int index)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(SDRV_ENTRY_COUNT)) {
        return;
    }
    driver.body(driver.entry_offsets[index]);
}

uint16_t sdrv_enter_arg_frame()
{
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    // After the push, [BP] holds the old BP, [BP+2] the return offset and [BP+4] the return
    // segment, so the argument starts at [BP+6].
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 6));
}

void sdrv_leave_arg_frame()
{
    cpu.bp = pc_pop();
}

bool sdrv_command_refused(const SoundDriverInterface& driver, uint16_t n)
{
    int16_t number = static_cast<int16_t>(n);
    if (number > driver.highest_command || number < 0) {
        return true;
    }
    return !driver.command_clears_bit0 && (n & 1u) != 0;
}

uint16_t sdrv_command_handler(const SoundDriverInterface& driver, uint16_t n)
{
    uint16_t index = driver.command_clears_bit0 ? static_cast<uint16_t>(n & 0xFFFEu) : n;
    // The number is itself the byte offset, as the table holds one word per even number: command 6
    // reads the fourth word.
    return pc_read16(SDRV_CODE_SEGMENT, static_cast<uint16_t>(driver.command_table + index));
}

bool sdrv_mode_refused(uint16_t mode)
{
    int16_t m = static_cast<int16_t>(mode);
    return m < 0 || m > SDRV_MODE_MAX;
}

void sdrv_set_mode_entry(uint16_t data_segment, void (*set_mode)(uint16_t mode))
{
    uint16_t m = sdrv_enter_arg_frame();
    if (!sdrv_mode_refused(m)) {
        pc_push(cpu.ds);
        cpu.ds = data_segment;
        set_mode(m);
        // DS must come off before the frame is closed, because sdrv_leave_arg_frame takes whatever
        // word is on top as BP.
        cpu.ds = pc_pop();
    }
    sdrv_leave_arg_frame();
}

bool sdrv_far_return(uint16_t* offset)
{
    uint16_t to = pc_pop();
    uint16_t segment = pc_pop();
    if (segment != SDRV_CODE_SEGMENT) {
        return false;
    }
    *offset = to;
    return true;
}

void sdrv_switch_stack(uint16_t save_offset, uint16_t segment, uint16_t sp)
{
    pc_write16(SDRV_CODE_SEGMENT, save_offset, cpu.ss);
    pc_write16(SDRV_CODE_SEGMENT, static_cast<uint16_t>(save_offset + 2), cpu.sp);
    cpu.ss = segment;
    cpu.sp = sp;
}

void sdrv_restore_stack(uint16_t save_offset)
{
    cpu.ss = pc_read16(SDRV_CODE_SEGMENT, save_offset);
    cpu.sp = pc_read16(SDRV_CODE_SEGMENT, static_cast<uint16_t>(save_offset + 2));
}

bool sdrv_wait_frame()
{
    if (runtime_hooks.wait_hook == nullptr) {
        return false;
    }
    pc_wait_frame_call();
    return true;
}

bool sdrv_wait_until(bool (*done)())
{
    for (uint32_t frames = 0; !done(); ++frames) {
        // done() is asked before the limit and the frame, so a condition already true costs no
        // frame.
        if (frames >= SDRV_WAIT_FRAMES_MAX || !sdrv_wait_frame()) {
            return false;
        }
    }
    return true;
}

void sdrv_unknown_offset(uint16_t offset)
{
    pc_fatal_unknown_call(SDRV_CODE_SEGMENT, offset);
}
