// The drivers' shared frame: dispatch over labels and the far returns.
#include "drivers/gfx_frame.h"

#include "machine/pc/cpu.h"
#include "machine/pc/fatal.h"
#include "machine/pc/memory.h"

namespace {

// SP at the entry running (its return address), for its arguments; an
// internal far call into another entry keeps the caller's around it.
uint16_t entry_sp;

// The first matching label wins. A null body makes its offset count as no match.
DriverBody label_at(const DriverFrame& frame, uint16_t code_offset)
{
    for (int i = 0; i < frame.label_count; ++i) {
        if (frame.bodies[i] != nullptr && frame.offsets[i] == code_offset) {
            return frame.bodies[i];
        }
    }
    return nullptr;
}

uint16_t segment_of(DriverSegment which)
{
    // The register is read at the moment of the call, so a body must fetch its records before it
    // changes DS or SS.
    return which == DriverSegment::DS ? cpu.ds : cpu.ss;
}

} // namespace

uint16_t drv_plain_read16(uint16_t segment, uint16_t offset)
{
    return pc_read16(segment, offset);
}

void drv_plain_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    pc_write16(segment, offset, value);
}

void drv_nop() {}

void drv_run_entry(const DriverFrame& frame, int index)
{
    if (index < 0 || index >= frame.label_count) {
        return;
    }
    drv_run(frame, frame.offsets[index]);
}

void drv_run(const DriverFrame& frame, uint16_t code_offset)
{
    // A body may start another run. The inner run overwrites entry_sp, and the outer body's
    // drv_arg needs its own value back afterwards.
    uint16_t saved_entry_sp = entry_sp;
    for (;;) {
        cpu.cs = frame.code_segment;
        DriverBody body = label_at(frame, code_offset);
        if (body == nullptr) {
            pc_fatal_unknown_call(frame.code_segment, code_offset);
        }
        // Taken while SP still points at the return address, so later pushes by the body do not
        // shift its arguments.
        entry_sp = cpu.sp;
        body();
        // The offset lies below the segment on the stack and is popped first. A body must leave SP
        // as it found it, or these pops take the wrong words. The arguments stay on the stack for
        // the caller.
        uint16_t return_offset = pc_pop();
        uint16_t return_segment = pc_pop();
        if (return_segment != frame.code_segment) {
            break;
        }
        code_offset = return_offset;
    }
    entry_sp = saved_entry_sp;
}

uint16_t drv_arg(const DriverFrame& frame, int index)
{
    // The return address takes 4 bytes: with entry_sp 0x0100, argument 0 is at 0x0104 and argument
    // 2 at 0x0108.
    return frame.read16(segment_of(frame.arguments), static_cast<uint16_t>(entry_sp + 4 + 2 * index));
}

GfxWindow drv_read_window(const DriverFrame& frame, uint16_t offset)
{
    uint16_t segment = segment_of(frame.windows);
    uint16_t w[9];
    for (int i = 0; i < 9; ++i) {
        w[i] = frame.read16(segment, static_cast<uint16_t>(offset + 2 * i));
    }
    // The words are matched to the fields by position, so the order of GfxWindow's fields is the
    // memory layout.
    return GfxWindow{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
}
