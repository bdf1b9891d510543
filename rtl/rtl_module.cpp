// Entering members, reaching DOS, calls through stored pointers and the end
// of a program: the rules every run-time member shares.
#include "rtl/rtl_module.h"

#include "machine/pc/fatal.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/traps.h"

bool rtl_enter(const RtlModule& m, TraceId id)
{
    // Set before the id is tested, so members that report nothing still run with the right CS.
    cpu.cs = m.code_segment != 0 ? m.code_segment : RTL_CODE_SEGMENT;
    if (id == 0) {
        return false; // reported by its callers
    }
    // A record may leave override_hook null, but trace_hook is used unchecked below and must be
    // set.
    OverrideHook override_hook = m.override_hook != nullptr ? runtime_hooks.*m.override_hook : nullptr;
    bool taken = pc_hooks_enter(runtime_hooks.*m.trace_hook, override_hook, id);
    // Without override_skips the answer is dropped and the member's body runs.
    return taken && m.override_skips;
}

uint16_t RtlFrame::arg(int index) const
{
    // The saved BP lies at BP and the return offset at BP+2, so argument 0 is at BP+4 and argument
    // 2 at BP+8.
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 4 + 2 * index));
}

bool rtl_interrupt(uint8_t number)
{
    pc_soft_interrupt(number);
    return cpu.cf != 0;
}

void rtl_call_near_pointer(const RtlModule& m, uint16_t offset, uint16_t return_offset)
{
    if (m.near_call == nullptr) {
        pc_fatal_unknown_call(0xFFFF, offset);
    }
    pc_push(return_offset);
    m.near_call(offset);
}

void rtl_call_far_pointer(const RtlModule& m, uint16_t segment, uint16_t offset, uint16_t return_offset)
{
    if (m.far_call == nullptr) {
        pc_fatal_unknown_call(segment, offset);
    }
    // Segment first, so that a far return pops the offset and then the segment.
    pc_push(RTL_CODE_SEGMENT);
    pc_push(return_offset);
    m.far_call(segment, offset);
}

void rtl_exit_program(const RtlModule& m, uint8_t status)
{
    cpu.ax = static_cast<uint16_t>(0x4C00 | status);
    pc_soft_interrupt(0x21);
    // Reached only if the interrupt came back.
    pc_fatal("recode: the %s program's exit with status %u did not end it\n", m.name, status);
}

void rtl_divide_error(const RtlModule&, uint16_t code_offset)
{
    pc_divide_error(code_offset);
}
