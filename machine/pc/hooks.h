// The hook slots through which native game code reaches the machine's
// services without knowing who provides them, and the TraceId convention.
#pragma once

#include <cstdint>

// Code segment of the DOS program (numbered from 1000h) times 65536 plus
// the offset: 1000:24AA is 100024AAh.
using TraceId = uint32_t;
constexpr TraceId trace_id(uint16_t segment, uint16_t offset)
{
    return (static_cast<uint32_t>(segment) << 16) | offset;
}

using TraceHook = void (*)(TraceId id);
using OverrideHook = int (*)(TraceId id);

// Every slot is empty until set; an empty slot leaves its request unhandled.
struct RuntimeHooks {
    int (*interrupt_hook)(uint8_t interrupt_number);
    void (*wait_hook)();
    int (*graphics_override_hook)(int entry);
    int (*resident_services_hook)(int number);
    int (*sound_driver_hook)(int entry);
    int (*port_out_hook)(uint16_t port, uint8_t value);
    uint8_t (*port_in_hook)(uint16_t port);
    OverrideHook realm_override_hook;
    OverrideHook duel_override_hook;
    OverrideHook battle_override_hook;
    OverrideHook melee_override_hook;
    TraceHook realm_trace_hook;
    TraceHook duel_trace_hook;
    TraceHook battle_trace_hook;
    TraceHook melee_trace_hook;
    TraceHook title_trace_hook;
    void (*realm_turn_hook)();
    // The melee's second form reports bare 16-bit offsets here.
    void (*headless_trace_hook)(uint32_t offset);
};

extern RuntimeHooks runtime_hooks;

// The shared rule of a routine's entry: trace hook first, then the override
// hook; the answer says whether the override asked to skip the body. Each
// module wraps this once, with its own slots and its own use of the answer.
inline bool pc_hooks_enter(TraceHook trace, OverrideHook override_hook, TraceId id)
{
    if (trace != nullptr) {
        trace(id);
    }
    return override_hook != nullptr && override_hook(id) != 0;
}

// Empties the ten slots the run entry clears at the end of the sequence;
// interrupt_hook keeps what the last module left in it.
void pc_hooks_clear_at_end();
// Every slot empty.
void pc_hooks_reset();
