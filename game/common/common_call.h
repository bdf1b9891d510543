// The calls the shared routines make as the DOS programs made them: a near
// call of a routine of the same program (return offset on the emulated
// stack, the caller removes the arguments) and a call of the program's
// driver gate. Private to the shared routines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/common/program_calls.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "rtl/rtl_module.h"

using CommonEnter = bool (*)(TraceId id); // true: the override took the call
using CommonGate = void (*)(int number);
using CommonExit = void (*)(int code); // does not return

inline void common_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    program_call(routine, ret, args);
}

inline uint16_t common_gate(CommonGate gate, int number, uint16_t ret,
                            std::initializer_list<uint16_t> args = {})
{
    return program_gate(gate, number, ret, args);
}
