// How every routine of the battle program enters, calls and returns: the
// one entry that sets CS and reports the routine's TraceId to the battle's
// trace and override hooks (the battle ignores the override's answer), and
// the calls made as the DOS program made them, with their return addresses
// on the emulated stack.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"

#include "game/battle/battle_calls.h"
#include "game/battle/battle_data.h"
#include "game/battle/battle_members.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_module.h"

// A TraceId of segment 1000 (the default) or 1883.
constexpr TraceId battle_id(uint16_t offset, uint16_t segment = 0x1000)
{
    return trace_id(segment, offset);
}

// Sets CS for the routine's segment and reports its TraceId; the routine
// always runs.
//     battle_enter(battle_id(0x0130));
inline void battle_enter(TraceId id)
{
    cpu.cs = static_cast<uint16_t>(id >> 16) == 0x1883 ? BATTLE_ASM_SEGMENT : BATTLE_CODE_SEGMENT;
    pc_hooks_enter(runtime_hooks.battle_trace_hook, runtime_hooks.battle_override_hook, id);
}

struct BattleFrame : ProgramFrame {
    explicit BattleFrame(uint16_t locals = 0, bool far_routine = false) : ProgramFrame(locals, far_routine) {}
};

// The near return pops the offset; the far return the offset and segment.
inline void battle_return()
{
    pc_pop();
}
inline void battle_far_return()
{
    pc_pop();
    pc_pop();
}

// A near call (return offset `ret`): the caller removes the arguments; CS
// is the caller's again afterwards. Answers AX.
inline uint16_t battle_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_call(routine, ret, args);
}

// A near call of a run-time member that removes its own arguments.
inline void battle_call_member(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args)
{
    uint16_t cs = cpu.cs;
    program_push_args(args);
    pc_push(ret);
    routine();
    cpu.cs = cs;
}

// A far call: the return address is the caller's segment and `ret`.
inline void battle_call_far(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call_far(routine, cpu.cs, ret, args);
}

// A call through the dispatcher by code offset, as a near call.
void battle_dispatch(uint16_t offset);
inline uint16_t battle_call_offset(uint16_t offset, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_call([offset] { battle_dispatch(offset); }, ret, args);
}

// A call of the module's driver gate with a BattleCall number; answers AX.
inline uint16_t battle_gate(int number, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_gate(mod_battle_driver_gate, number, ret, args);
}

// Words of the battle's data segment.
inline uint16_t battle_ds16(uint16_t offset)
{
    return pc_battle_mem_read16(BATTLE_DATA_SEGMENT, offset);
}
inline int16_t battle_ds16s(uint16_t offset)
{
    return static_cast<int16_t>(battle_ds16(offset));
}
inline uint8_t battle_ds8(uint16_t offset)
{
    return pc_battle_mem_read8(BATTLE_DATA_SEGMENT, offset);
}
inline void battle_set_ds16(uint16_t offset, uint16_t value)
{
    pc_battle_mem_write16(BATTLE_DATA_SEGMENT, offset, value);
}
inline void battle_set_ds8(uint16_t offset, uint8_t value)
{
    pc_battle_mem_write8(BATTLE_DATA_SEGMENT, offset, value);
}

// A unit's record offset from its number (0 gives the never-live record).
inline uint16_t battle_unit(uint16_t number)
{
    return static_cast<uint16_t>(BATTLE_UNITS + (number << 6));
}
inline uint16_t battle_unit16(uint16_t unit, uint16_t field)
{
    return battle_ds16(static_cast<uint16_t>(unit + field));
}
inline int16_t battle_unit16s(uint16_t unit, uint16_t field)
{
    return static_cast<int16_t>(battle_unit16(unit, field));
}
inline void battle_set_unit16(uint16_t unit, uint16_t field, uint16_t value)
{
    battle_set_ds16(static_cast<uint16_t>(unit + field), value);
}

// The HandOverRecord through the far pointer DS:26266/26268.
inline uint16_t battle_hand_over16(uint16_t field)
{
    return pc_battle_mem_read16(battle_ds16(BATTLE_HAND_OVER_POINTER + 2),
                                static_cast<uint16_t>(battle_ds16(BATTLE_HAND_OVER_POINTER) + field));
}
inline void battle_set_hand_over16(uint16_t field, uint16_t value)
{
    pc_battle_mem_write16(battle_ds16(BATTLE_HAND_OVER_POINTER + 2),
                          static_cast<uint16_t>(battle_ds16(BATTLE_HAND_OVER_POINTER) + field), value);
}

// The run-time's exit, done natively: the status pushed, its callbacks
// below SP - 4.
[[noreturn]] inline void battle_exit(int code)
{
    pc_push(static_cast<uint16_t>(code));
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_battle_exit(code);
}
