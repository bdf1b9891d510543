// How every routine of the strategic program enters, calls and returns:
// the one entry that sets CS and reports the routine's TraceId to the
// program's trace hook and then to its override hook (whose answer the
// program never looks at), and the calls made as the DOS program made them,
// with their return addresses on the emulated stack.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"

#include "game/realm/core/realm_calls.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/realm_members.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_module.h"

// The program's code segments are numbered from 1000h and loaded at 27CCh.
constexpr uint16_t REALM_LOAD_SEGMENT = 0x27CC;
constexpr uint16_t realm_code_segment(uint16_t numbered)
{
    return static_cast<uint16_t>(REALM_LOAD_SEGMENT + numbered - 0x1000);
}

constexpr TraceId realm_trace_id(uint16_t segment, uint16_t offset)
{
    return trace_id(segment, offset);
}

inline void realm_enter(TraceId id)
{
    cpu.cs = realm_code_segment(static_cast<uint16_t>(id >> 16));
    pc_hooks_enter(runtime_hooks.realm_trace_hook, runtime_hooks.realm_override_hook, id);
}

// push bp; mov bp, sp; sub sp, locals ... mov sp, bp; pop bp. The program's
// routines are far: argument 0 lies at [BP + 6].
struct RealmFrame : ProgramFrame {
    explicit RealmFrame(uint16_t locals = 0, bool far_routine = true) : ProgramFrame(locals, far_routine) {}
};

// The far return pops offset and segment; the near one the offset.
inline void realm_return()
{
    pc_pop();
    pc_pop();
}
inline void realm_near_return()
{
    pc_pop();
}

// A near call (return offset `ret`): the caller removes the arguments; CS
// is the caller's again afterwards.
inline void realm_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    uint16_t cs = cpu.cs;
    program_push_args(args);
    pc_push(ret);
    routine();
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size());
    cpu.cs = cs;
}

// A far call: the return address is the caller's segment and `ret`; the
// result stays in AX.
inline uint16_t realm_call_far(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_call_far(routine, cpu.cs, ret, args);
}

// A far call of a routine that removes its own arguments (the long
// arithmetic of the run-time).
inline void realm_call_far_pascal(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args)
{
    program_call_far(routine, cpu.cs, ret, args, false);
}

// A call of the module's driver gate with a DriverCallNumber; answers AX.
inline uint16_t realm_gate(int number, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return program_gate(mod_realm_driver_gate, number, ret, args);
}

// Words of the program's data segment.
inline uint16_t realm_ds16(uint16_t offset)
{
    return pc_realm_mem_read16(REALM_DATA_SEGMENT, offset);
}
inline int16_t realm_ds16s(uint16_t offset)
{
    return static_cast<int16_t>(realm_ds16(offset));
}
inline uint8_t realm_ds8(uint16_t offset)
{
    return pc_realm_mem_read8(REALM_DATA_SEGMENT, offset);
}
inline void realm_set_ds16(uint16_t offset, uint16_t value)
{
    pc_realm_mem_write16(REALM_DATA_SEGMENT, offset, value);
}
inline void realm_set_ds8(uint16_t offset, uint8_t value)
{
    pc_realm_mem_write8(REALM_DATA_SEGMENT, offset, value);
}

// The HandOverRecord through `realm_handover_ptr`.
inline uint16_t realm_hand_over16(uint16_t field)
{
    return pc_realm_mem_read16(realm_ds16(REALM_HANDOVER_PTR + 2),
                               static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + field));
}
inline uint8_t realm_hand_over8(uint16_t field)
{
    return pc_realm_mem_read8(realm_ds16(REALM_HANDOVER_PTR + 2),
                              static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + field));
}
inline void realm_set_hand_over16(uint16_t field, uint16_t value)
{
    pc_realm_mem_write16(realm_ds16(REALM_HANDOVER_PTR + 2),
                         static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + field), value);
}

// A word of the screen descriptor whose near pointer the word DS:pointer holds.
inline uint16_t realm_screen_word(uint16_t screen_pointer, uint16_t field)
{
    return realm_ds16(static_cast<uint16_t>(realm_ds16(screen_pointer) + field));
}
inline void realm_set_screen_word(uint16_t screen_pointer, uint16_t field, uint16_t value)
{
    realm_set_ds16(static_cast<uint16_t>(realm_ds16(screen_pointer) + field), value);
}

// Person k's field f in the live and the kept area.
constexpr uint16_t realm_person_field(int k, uint16_t field)
{
    return static_cast<uint16_t>(REALM_PERSONS + REALM_PERSON_RECORD_SIZE * k + field);
}
constexpr uint16_t realm_kept_person_field(int k, uint16_t field)
{
    return static_cast<uint16_t>(REALM_KEPT_PERSONS + REALM_PERSON_RECORD_SIZE * k + field);
}
