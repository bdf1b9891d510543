// The calls and the frame every program's routines use as their DOS code
// did, written once: arguments pushed last first, a near or far return
// address, the caller removing the arguments (a pascal routine removes its
// own), CS the caller's again afterwards; and the BP frame of a routine.
// Each program's entry header wraps these with its own names and segments.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "rtl/rtl_module.h"

inline void program_push_args(std::initializer_list<uint16_t> args)
{
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
}

// A near call through the run-time's one call helper; answers AX.
template <typename Routine>
inline uint16_t program_call(Routine routine, uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    uint16_t cs = cpu.cs;
    rtl_call(ret, args, routine);
    cpu.cs = cs;
    return cpu.ax;
}

// A far call returning to return_segment:ret; answers AX.
template <typename Routine>
inline uint16_t program_call_far(Routine routine, uint16_t return_segment, uint16_t ret,
                                 std::initializer_list<uint16_t> args, bool caller_pops = true)
{
    uint16_t cs = cpu.cs;
    program_push_args(args);
    pc_push(return_segment);
    pc_push(ret);
    routine();
    if (caller_pops) {
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size());
    }
    cpu.cs = cs;
    return cpu.ax;
}

// A far call of a program's driver gate with its call number; answers AX.
inline uint16_t program_gate(void (*gate)(int), int number, uint16_t ret,
                             std::initializer_list<uint16_t> args)
{
    return program_call_far([gate, number] { gate(number); }, cpu.cs, ret, args);
}

// Sets vector `number` to segment:offset through DOS (int 21h AH=25h),
// keeping DS.
inline void program_dos_set_vector(uint8_t number, uint16_t segment, uint16_t offset)
{
    uint16_t ds = cpu.ds;
    cpu.ax = static_cast<uint16_t>(0x2500 | number);
    cpu.ds = segment;
    cpu.dx = offset;
    pc_soft_interrupt(0x21);
    cpu.ds = ds;
}

// push bp; mov bp, sp; sub sp, locals ... mov sp, bp; pop bp.
struct ProgramFrame {
    ProgramFrame(uint16_t locals, bool far_routine) : far(far_routine)
    {
        pc_push(cpu.bp);
        cpu.bp = cpu.sp;
        cpu.sp = static_cast<uint16_t>(cpu.sp - locals);
    }
    // Argument i (0 = first) and a local at [BP - n].
    uint16_t arg_offset(int index) const { return static_cast<uint16_t>(cpu.bp + (far ? 6 : 4) + 2 * index); }
    uint16_t arg(int index) const { return pc_read16(cpu.ss, arg_offset(index)); }
    int16_t sarg(int index) const { return static_cast<int16_t>(arg(index)); }
    uint8_t arg8(int index) const { return static_cast<uint8_t>(arg(index)); }
    void set_arg(int index, uint16_t value) const { pc_write16(cpu.ss, arg_offset(index), value); }
    uint16_t local_offset(uint16_t n) const { return static_cast<uint16_t>(cpu.bp - n); }
    uint16_t local(uint16_t n) const { return pc_read16(cpu.ss, local_offset(n)); }
    void set_local(uint16_t n, uint16_t value) const { pc_write16(cpu.ss, local_offset(n), value); }
    void leave() const
    {
        cpu.sp = cpu.bp;
        cpu.bp = pc_pop();
    }
    bool far;
};
