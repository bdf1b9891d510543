// The calls the shared routines make as the DOS programs made them: a near
// call of a routine of the same program (return offset on the emulated
// stack, the caller removes the arguments) and a call of the program's
// driver gate. Private to the shared routines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "rtl/rtl_module.h"

using CommonEnter = bool (*)(TraceId id); // true: the override took the call
using CommonGate = void (*)(int number);
using CommonExit = void (*)(int code); // does not return

inline void common_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    uint16_t cs = cpu.cs;
    rtl_call(ret, args, routine);
    cpu.cs = cs;
}

inline uint16_t common_gate(CommonGate gate, int number, uint16_t ret,
                            std::initializer_list<uint16_t> args = {})
{
    uint16_t cs = cpu.cs;
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
    pc_push(cs);
    pc_push(ret);
    gate(number);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size());
    cpu.cs = cs;
    return cpu.ax;
}
