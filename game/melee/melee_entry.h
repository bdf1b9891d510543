// How every routine of the melee program enters, calls and returns: the one
// entry that sets CS and reports the routine's TraceId to the melee's trace
// and override hooks (a non-zero answer skips the routine), and the calls
// made as the DOS program made them, with their return addresses on the
// emulated stack.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"

#include "game/melee/melee_calls.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_members.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_module.h"

// A TraceId of segment 1000 (the default) or 1FE7.
constexpr TraceId melee_id(uint16_t offset, uint16_t segment = 0x1000)
{
    return trace_id(segment, offset);
}

// Sets CS for the routine's segment and reports its TraceId. True when the
// override hook answered non-zero: the routine then returns at once and
// leaves the emulated stack as the hook left it.
//     if (melee_enter(melee_id(0x0252))) { return; }
inline bool melee_enter(TraceId id)
{
    cpu.cs = (id >> 16) == 0x1FE7 ? MELEE_ASM_SEGMENT : MELEE_CODE_SEGMENT;
    return pc_hooks_enter(runtime_hooks.melee_trace_hook, runtime_hooks.melee_override_hook, id);
}

// The hook test at a call site of a routine that does not report itself
// (the second code segment's timer, keyboard and driver routines): true
// when the call is to be made. CS stays the caller's.
inline bool melee_call_site(TraceId id)
{
    return !pc_hooks_enter(runtime_hooks.melee_trace_hook, runtime_hooks.melee_override_hook, id);
}

struct MeleeFrame : ProgramFrame {
    explicit MeleeFrame(uint16_t locals = 0, bool far_routine = false) : ProgramFrame(locals, far_routine) {}
};

// The near return pops the offset; the far return the offset and segment.
inline void melee_return()
{
    pc_pop();
}
inline void melee_far_return()
{
    pc_pop();
    pc_pop();
}

// A near call (return offset `ret`): the caller removes the arguments; CS
// is the caller's again afterwards. Answers AX.
inline uint16_t melee_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_call(routine, ret, args);
}

// A far call into segment 1FE7 from segment 1000: the return address is
// 27CCh and `ret`.
inline uint16_t melee_call_far(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_call_far(
        [routine] {
            cpu.cs = MELEE_ASM_SEGMENT;
            routine();
        },
        MELEE_CODE_SEGMENT, ret, args);
}

// A call of the module's driver gate with a MeleeCall number; answers AX.
inline uint16_t melee_gate(int number, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_gate(mod_melee_driver_gate, number, ret, args);
}

// Bytes and words of the melee's data segment.
inline uint16_t melee_ds16(uint16_t offset)
{
    return pc_melee_mem_read16(MELEE_DATA_SEGMENT, offset);
}
inline uint8_t melee_ds8(uint16_t offset)
{
    return pc_melee_mem_read8(MELEE_DATA_SEGMENT, offset);
}
inline void melee_set_ds16(uint16_t offset, uint16_t value)
{
    pc_melee_mem_write16(MELEE_DATA_SEGMENT, offset, value);
}
inline void melee_set_ds8(uint16_t offset, uint8_t value)
{
    pc_melee_mem_write8(MELEE_DATA_SEGMENT, offset, value);
}

// The HandOverRecord through `handover_ptr`.
inline uint16_t melee_hand_over16(uint16_t field)
{
    return pc_melee_mem_read16(melee_ds16(MELEE_HANDOVER_PTR + 2),
                               static_cast<uint16_t>(melee_ds16(MELEE_HANDOVER_PTR) + field));
}
inline uint8_t melee_hand_over8(uint16_t field)
{
    return pc_melee_mem_read8(melee_ds16(MELEE_HANDOVER_PTR + 2),
                              static_cast<uint16_t>(melee_ds16(MELEE_HANDOVER_PTR) + field));
}
inline void melee_set_hand_over16(uint16_t field, uint16_t value)
{
    pc_melee_mem_write16(melee_ds16(MELEE_HANDOVER_PTR + 2),
                         static_cast<uint16_t>(melee_ds16(MELEE_HANDOVER_PTR) + field), value);
}
inline void melee_set_hand_over8(uint16_t field, uint8_t value)
{
    pc_melee_mem_write8(melee_ds16(MELEE_HANDOVER_PTR + 2),
                        static_cast<uint16_t>(melee_ds16(MELEE_HANDOVER_PTR) + field), value);
}

// The module's exit with the code pushed, its callbacks below SP - 4.
[[noreturn]] inline void melee_exit(int code)
{
    pc_push(static_cast<uint16_t>(code));
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_melee_exit(code);
}
