// The frame every native driver body of this folder runs in (the resident
// graphics driver, the melee's planar driver, the resident services): a
// record per driver with its code segment, its labels and what its code
// reads differently; the dispatch over the labels, the far returns that end
// or continue it, the stack arguments and the GfxWindow record.
#pragma once

#include <cstdint>

// The words of a GfxWindow in the caller's data segment.
struct GfxWindow {
    uint16_t page, x0, y0, xmax, ymax, mode, colour, background, font;
};

using DriverBody = void (*)();

// Which of the caller's segment registers a driver reads a record through.
enum class DriverSegment { DS, SS };

struct DriverFrame {
    uint16_t code_segment;
    // The code offsets the body can be entered at and the native code of
    // each (null: no code there, the offset is no label).
    const uint16_t* offsets;
    const DriverBody* bodies;
    int label_count;
    // The stack arguments of an entry (SS for the graphics drivers, DS for
    // the services, which the game's modules keep equal to SS).
    DriverSegment arguments;
    // The GfxWindow records: the resident driver reads them through DS, the
    // planar driver through SS.
    DriverSegment windows;
    // The driver's memory helpers.
    uint16_t (*read16)(uint16_t segment, uint16_t offset);
    void (*write16)(uint16_t segment, uint16_t offset, uint16_t value);
};

// The plain memory words, for the drivers whose code needs no planar
// diversion.
uint16_t drv_plain_read16(uint16_t segment, uint16_t offset);
void drv_plain_write16(uint16_t segment, uint16_t offset, uint16_t value);

// The body of the entries that return at once and change nothing.
void drv_nop();

// Runs label i (below label_count) as a far call from the caller's code:
// the return address at SS:SP, stack arguments above it. Any other index
// does nothing.
void drv_run_entry(const DriverFrame& frame, int index);
// Runs the driver from a code offset until a far return leaves its code
// segment; a return into it goes on at the popped offset. An offset that is
// no label is the fatal unknown call.
void drv_run(const DriverFrame& frame, uint16_t code_offset);
// Stack argument i (0 = first) of the entry running.
uint16_t drv_arg(const DriverFrame& frame, int index);
GfxWindow drv_read_window(const DriverFrame& frame, uint16_t offset);
