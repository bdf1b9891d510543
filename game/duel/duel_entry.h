// How every routine of the duel program enters, calls and returns: the one
// entry that sets CS and reports the routine's TraceId to the duel's trace
// and override hooks, and the calls made as the DOS program made them,
// with their return addresses on the emulated stack.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"

#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_members.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_module.h"

// A TraceId of segment 1000 (the default), 1533 or 15E6.
constexpr TraceId duel_id(uint16_t offset, uint16_t segment = 0x1000)
{
    return trace_id(segment, offset);
}

// Sets CS for the routine's segment and reports its TraceId. True when the
// override hook answered non-zero: the routine then returns at once and
// leaves the emulated stack as the hook left it.
//     if (duel_enter(duel_id(0x02A0))) { return; }
inline bool duel_enter(TraceId id)
{
    uint16_t segment = static_cast<uint16_t>(id >> 16);
    cpu.cs = segment == 0x1533   ? DUEL_ASM_SEGMENT
             : segment == 0x15E6 ? DUEL_KEYBOARD_SEGMENT
                                 : DUEL_CODE_SEGMENT;
    return pc_hooks_enter(runtime_hooks.duel_trace_hook, runtime_hooks.duel_override_hook, id);
}

struct DuelFrame : ProgramFrame {
    explicit DuelFrame(uint16_t locals = 0, bool far_routine = false) : ProgramFrame(locals, far_routine) {}
};

// The near return pops the offset; the far return the offset and segment.
inline void duel_return()
{
    pc_pop();
}
inline void duel_far_return()
{
    pc_pop();
    pc_pop();
}

// A near call (return offset `ret`): the caller removes the arguments; CS
// is the caller's again afterwards.
inline void duel_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call(routine, ret, args);
}

// A far call: the return address is the caller's segment and `ret`.
inline void duel_call_far(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call_far(routine, cpu.cs, ret, args);
}

// A call of the module's driver gate with a DuelCall number; answers AX.
inline uint16_t duel_gate(int number, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_gate(mod_duel_driver_gate, number, ret, args);
}

// Words of the duel's data segment.
inline uint16_t duel_ds16(uint16_t offset)
{
    return pc_duel_mem_read16(DUEL_DATA_SEGMENT, offset);
}
inline int16_t duel_ds16s(uint16_t offset)
{
    return static_cast<int16_t>(duel_ds16(offset));
}
inline uint8_t duel_ds8(uint16_t offset)
{
    return pc_duel_mem_read8(DUEL_DATA_SEGMENT, offset);
}
inline void duel_set_ds16(uint16_t offset, uint16_t value)
{
    pc_duel_mem_write16(DUEL_DATA_SEGMENT, offset, value);
}
inline void duel_set_ds8(uint16_t offset, uint8_t value)
{
    pc_duel_mem_write8(DUEL_DATA_SEGMENT, offset, value);
}

// The HandOverRecord through the far pointer DS:25094/25096.
inline uint16_t duel_hand_over16(uint16_t field)
{
    return pc_duel_mem_read16(duel_ds16(DUEL_HAND_OVER_POINTER + 2),
                              static_cast<uint16_t>(duel_ds16(DUEL_HAND_OVER_POINTER) + field));
}
inline void duel_set_hand_over16(uint16_t field, uint16_t value)
{
    pc_duel_mem_write16(duel_ds16(DUEL_HAND_OVER_POINTER + 2),
                        static_cast<uint16_t>(duel_ds16(DUEL_HAND_OVER_POINTER) + field), value);
}

// A word of the drawing record whose offset the pointer word holds.
inline uint16_t duel_record_word(uint16_t record_pointer, uint16_t field)
{
    return duel_ds16(static_cast<uint16_t>(duel_ds16(record_pointer) + field));
}
inline void duel_set_record_word(uint16_t record_pointer, uint16_t field, uint16_t value)
{
    duel_set_ds16(static_cast<uint16_t>(duel_ds16(record_pointer) + field), value);
}

// The module's exit, a far routine done natively: the status pushed, its
// callbacks below SP - 4.
[[noreturn]] inline void duel_exit(int code)
{
    pc_push(static_cast<uint16_t>(code));
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_duel_exit(code);
}
