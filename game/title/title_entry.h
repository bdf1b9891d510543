// How every routine of the title program enters, calls and returns: the
// one entry that sets CS and reports the routine's TraceId to the title's
// trace hook (the title has no override), and the calls made as the DOS
// program made them, with their return addresses on the emulated stack.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"

#include "game/title/title_calls.h"
#include "game/title/title_data.h"
#include "game/title/title_members.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_module.h"

// Segment 1000 runs at CS 27CCh, the assembly segment 1694 at 2E60h.
inline void title_enter(TraceId id)
{
    cpu.cs = (id >> 16) == 0x1694 ? TITLE_ASM_SEGMENT : TITLE_CODE_SEGMENT;
    pc_hooks_enter(runtime_hooks.title_trace_hook, nullptr, id);
}

struct TitleFrame : ProgramFrame {
    explicit TitleFrame(uint16_t locals = 0, bool far_routine = false) : ProgramFrame(locals, far_routine) {}
};

// The near return pops the offset; the far return the offset and segment.
inline void title_return()
{
    pc_pop();
}
inline void title_far_return()
{
    pc_pop();
    pc_pop();
}

// A near call from segment 1000 (return offset `ret`): the caller removes
// the arguments; CS is the caller's again afterwards.
inline void title_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call(routine, ret, args);
}

// A far call: the return address is the caller's segment and `ret`.
inline void title_call_far(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call_far(routine, cpu.cs, ret, args);
}

// A call of the module's driver gate with a DriverCallNumber; answers AX.
inline uint16_t title_gate(int number, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_gate(mod_title_driver_gate, number, ret, args);
}

// An image segment of 0 was never cut: drawing it would read the vector
// table as an image.
inline void title_draw_image(uint16_t window, uint16_t x, uint16_t y, uint16_t image, uint16_t ret)
{
    if (image != 0) {
        title_gate(GFX_DRAW_IMAGE, ret, {window, x, y, image});
    }
}

// pushf / popf: the flags as the 8086 stores them.
inline void title_pushf()
{
    uint16_t word = static_cast<uint16_t>(0x0002 | cpu.cf | cpu.pf << 2 | cpu.af << 4 | cpu.zf << 6 |
                                          cpu.sf << 7 | cpu.df << 10 | cpu.of << 11);
    pc_push(word);
}
inline void title_popf()
{
    uint16_t word = pc_pop();
    cpu.cf = word & 1;
    cpu.pf = (word >> 2) & 1;
    cpu.af = (word >> 4) & 1;
    cpu.zf = (word >> 6) & 1;
    cpu.sf = (word >> 7) & 1;
    cpu.df = (word >> 10) & 1;
    cpu.of = (word >> 11) & 1;
}

// Words of the title's data segment.
inline uint16_t title_ds16(uint16_t offset)
{
    return pc_title_mem_read16(TITLE_DATA_SEGMENT, offset);
}
inline uint8_t title_ds8(uint16_t offset)
{
    return pc_title_mem_read8(TITLE_DATA_SEGMENT, offset);
}
inline void title_set_ds16(uint16_t offset, uint16_t value)
{
    pc_title_mem_write16(TITLE_DATA_SEGMENT, offset, value);
}
inline void title_set_ds8(uint16_t offset, uint8_t value)
{
    pc_title_mem_write8(TITLE_DATA_SEGMENT, offset, value);
}

// The HandOverRecord through `hand_over_pointer`.
inline uint16_t title_hand_over16(uint16_t field)
{
    return pc_title_mem_read16(title_ds16(TITLE_HAND_OVER_POINTER + 2),
                               static_cast<uint16_t>(title_ds16(TITLE_HAND_OVER_POINTER) + field));
}
inline uint8_t title_hand_over8(uint16_t field)
{
    return pc_title_mem_read8(title_ds16(TITLE_HAND_OVER_POINTER + 2),
                              static_cast<uint16_t>(title_ds16(TITLE_HAND_OVER_POINTER) + field));
}
inline void title_set_hand_over16(uint16_t field, uint16_t value)
{
    pc_title_mem_write16(title_ds16(TITLE_HAND_OVER_POINTER + 2),
                         static_cast<uint16_t>(title_ds16(TITLE_HAND_OVER_POINTER) + field), value);
}

// A word of the TitleWindow whose offset the pointer word holds.
inline uint16_t title_window_word(uint16_t window_pointer, uint16_t field)
{
    return title_ds16(static_cast<uint16_t>(title_ds16(window_pointer) + field));
}
inline void title_set_window_word(uint16_t window_pointer, uint16_t field, uint16_t value)
{
    title_set_ds16(static_cast<uint16_t>(title_ds16(window_pointer) + field), value);
}

// The module's exit, a far routine done natively: the status pushed, its
// callbacks below SP - 4.
[[noreturn]] inline void title_exit(int code)
{
    pc_push(static_cast<uint16_t>(code));
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_title_exit(code);
}
