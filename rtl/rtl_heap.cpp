// The near heap: first fit over a chain of blocks above the stack, merged
// while a search passes over free neighbours, split on allocation, grown
// through the break controller that moves the data segment's break and
// resizes the program's DOS block. Also the release of a block, the DOS
// block release and the free-stack query.
//
// The inner steps keep the DOS program's register interfaces: each is
// entered with its return offset pushed and pops it, so the melee's
// dispatcher can reach every one of them by its code offset.
#include "rtl/rtl_families.h"

namespace {

// Descriptor words, by offset from the descriptor (in the heap's segment).
constexpr uint16_t H_BASE = 0, H_ROVER = 2, H_END = 6, H_NEXT = 8;

// Return offsets inside the members, from each member's own offset: every
// program carries the same code for these steps.
constexpr uint16_t ALLOC_GET_MEMORY = 0x15, ALLOC_SEARCH = 0x40;
constexpr uint16_t SEARCH_PROBE = 0xB3, SEARCH_BRIDGE = 0xBF, SEARCH_EXPAND = 0xC7;
constexpr uint16_t EXPAND_GROW = 0x2E, GROW_GET_MEMORY = 0x05, GET_MEMORY_BREAK = 0x11;
constexpr uint16_t BREAK_RESIZE = 0x1B, BREAK_RESIZE_LAST = 0x34, FREE_MEMORY_MAP = 0x14;

uint16_t back(TraceId member, uint16_t delta)
{
    return rtl_add(static_cast<uint16_t>(member), delta);
}

// The heap's words live in its own segment (DS while the heap works).
uint16_t hr(uint16_t offset)
{
    return pc_read16(cpu.ds, offset);
}
void hw(uint16_t offset, uint16_t value)
{
    pc_write16(cpu.ds, offset, value);
}

// The entry table's last entry the resize looks at.
uint16_t last_entry(const RtlModule& m)
{
    return rtl_add(m.segment_table, 76);
}

// DI = the table, DX = the increment, segment named: carry clear with
// DX:AX = segment:old top, or carry set.
void resize_body(const RtlModule& m, uint16_t segment)
{
    cpu.cx = segment;
    uint16_t entry = m.heap_resize_takes_cx ? m.segment_table : cpu.di;
    bool found = false;
    while (entry <= last_entry(m)) {
        if (rtl_read16(m, rtl_add(entry, 2)) == segment) {
            found = true;
            break;
        }
        entry = rtl_add(entry, 4);
    }
    if (!found) {
        cpu.cf = 1;
        return;
    }
    uint16_t top = rtl_read16(m, entry);
    uint32_t sum = static_cast<uint32_t>(cpu.dx) + top;
    if (sum > 0xFFFF) {
        cpu.cf = 1;
        return;
    }
    uint16_t new_top = static_cast<uint16_t>(sum);
    cpu.bx = new_top;
    cpu.es = segment;
    bool first = entry == m.segment_table;
    if (!first || rtl_read16(m, m.data_size) < new_top) {
        cpu.bx = static_cast<uint16_t>((sum + 15) >> 4);
        if (first) {
            uint16_t psp = rtl_read16(m, m.psp_segment);
            cpu.bx = static_cast<uint16_t>(cpu.bx + segment - psp);
            cpu.es = psp;
        }
        cpu.ax = 0x4A00;
        if (rtl_interrupt(0x21)) {
            cpu.cf = 1;
            return;
        }
        if (first) {
            rtl_write16(m, m.data_size, new_top);
        }
    }
    rtl_write16(m, entry, new_top);
    cpu.dx = segment;
    cpu.ax = top;
    cpu.cf = 0;
}

// Called by the break controller: its segment argument is at [bp+12] of
// the controller's frame (the battle's copy takes it in CX).
void resize_from_frame(const RtlModule& m)
{
    uint16_t segment = m.heap_resize_takes_cx ? cpu.cx : pc_read16(cpu.ss, rtl_add(cpu.bp, 12));
    resize_body(m, segment);
    rtl_return();
}

void resize_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_resize_segment)) {
        return;
    }
    resize_from_frame(m);
}

void break_body(const RtlModule& m)
{
    RtlFrame f;
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.es);
    uint16_t command = f.arg(0), increment = f.arg(1);
    bool done = false;
    if (f.arg(2) == 0) {
        cpu.di = m.segment_table;
        cpu.dx = increment;
        if (command == 1) {
            cpu.cx = f.arg(4);
            pc_push(back(m.ids.heap_break, BREAK_RESIZE));
            resize_entry(m);
            done = cpu.cf == 0;
        } else {
            cpu.si = rtl_read16(m, m.segment_table_last);
            if (command != 2 && cpu.si != m.segment_table) {
                uint16_t segment = rtl_read16(m, rtl_add(cpu.si, 2));
                pc_write16(cpu.ss, rtl_add(cpu.bp, 12), segment);
                cpu.cx = segment;
                pc_push(back(m.ids.heap_break, BREAK_RESIZE_LAST));
                resize_entry(m);
                done = cpu.cf == 0;
            }
            if (!done) {
                // A further DOS block, while the table has room.
                cpu.si = rtl_add(cpu.si, 4);
                if (cpu.si < m.segment_table_last && increment != 0) {
                    cpu.bx = static_cast<uint16_t>((static_cast<uint32_t>(increment) + 15) >> 4);
                    cpu.ax = 0x4800;
                    if (!rtl_interrupt(0x21)) {
                        rtl_write16(m, cpu.si, increment);
                        rtl_write16(m, rtl_add(cpu.si, 2), cpu.ax);
                        rtl_write16(m, m.segment_table_last, cpu.si);
                        cpu.dx = cpu.ax;
                        cpu.ax = 0;
                        done = true;
                    }
                }
            }
        }
    }
    if (!done) {
        cpu.ax = cpu.dx = 0xFFFF;
    }
    cpu.es = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    rtl_return();
}

void break_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_break)) {
        return;
    }
    break_body(m);
}

// AX bytes of the heap's segment (DS), the data segment in ES: AX = the
// new memory, DX = the count; ZF set on refusal or for a count of 0.
void get_memory_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_get_memory)) {
        return;
    }
    pc_push(cpu.bx);
    pc_push(cpu.ax);
    cpu.dx = 0;
    pc_push(cpu.ds); // the segment argument, popped back as DS
    pc_push(0);
    pc_push(0);
    pc_push(cpu.ax);
    pc_push(1);
    cpu.ds = cpu.es;
    pc_push(back(m.ids.heap_get_memory, GET_MEMORY_BREAK));
    break_entry(m);
    cpu.sp = rtl_add(cpu.sp, 8);
    bool refused = cpu.dx == 0xFFFF;
    if (refused && m.heap_refusal_answers_break) {
        cpu.ax = rtl_read16(m, m.segment_table);
    }
    cpu.ds = pc_pop();
    cpu.dx = pc_pop();
    cpu.bx = pc_pop();
    cpu.zf = refused || cpu.dx == 0 ? 1 : 0;
    rtl_return();
}

// AX bytes added behind the end SI of the descriptor BX: on success DI =
// the old end, SI = the new end, AX = the caller's DI; ZF set on failure.
void grow_body(const RtlModule& m)
{
    pc_push(cpu.dx);
    pc_push(cpu.cx);
    pc_push(back(m.ids.heap_grow, GROW_GET_MEMORY));
    get_memory_entry(m);
    if (cpu.zf == 0) {
        pc_push(cpu.di);
        cpu.di = cpu.si;
        cpu.si = rtl_add(cpu.ax, cpu.dx);
        hw(rtl_add(cpu.si, -2), RTL_HEAP_END);
        hw(rtl_add(cpu.bx, H_END), cpu.si);
        // One free block from the old end word up to the new one.
        hw(rtl_add(cpu.di, -2), static_cast<uint16_t>(cpu.si - cpu.di - 1));
        cpu.ax = pc_pop();
    }
    cpu.cx = pc_pop();
    cpu.dx = pc_pop();
    rtl_return();
}

void grow_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_grow)) {
        return;
    }
    grow_body(m);
}

void call_grow(const RtlModule& m, uint16_t return_offset)
{
    pc_push(return_offset);
    grow_entry(m);
}

// CX the rounded request, SI the end, DI the last block: grows by the
// quantum's multiples, retrying smaller ones; ZF clear when grown.
void expand_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_expand)) {
        return;
    }
    pc_push(cpu.cx);
    uint16_t header = hr(rtl_add(cpu.di, -2));
    uint32_t needed = static_cast<uint32_t>(cpu.cx) + 2;
    if ((header & 1) != 0) {
        uint16_t size = static_cast<uint16_t>(header - 1);
        needed = size < cpu.cx ? static_cast<uint32_t>(cpu.cx - size) : 0;
    }
    uint16_t quantum = rtl_read16(m, m.heap_quantum);
    uint16_t mask = 0x7FFF;
    while (mask > quantum) {
        mask = static_cast<uint16_t>(mask >> 1);
    }
    bool grown = false;
    for (;;) {
        if (cpu.si + needed > 0xFFFF) {
            break;
        }
        uint32_t sum = cpu.si + needed + mask;
        if (sum <= 0xFFFF) {
            uint16_t target = static_cast<uint16_t>(sum & ~static_cast<uint32_t>(mask));
            cpu.ax = static_cast<uint16_t>(target - cpu.si);
            call_grow(m, back(m.ids.heap_expand, EXPAND_GROW));
            if (cpu.zf == 0) {
                grown = true;
                break;
            }
        }
        uint16_t tried = mask;
        mask = static_cast<uint16_t>(mask >> 1);
        if (tried <= 1) {
            break;
        }
    }
    if (!grown) {
        cpu.ax = 0;
    }
    cpu.zf = grown ? 0 : 1;
    cpu.cx = pc_pop();
    rtl_return();
}

enum class Walk { Try, Scan, Read, Grow, Fail };

// The first-fit search: BX the descriptor, CX the count, DS the heap's
// segment, ES the data segment. AX:DX the block or 0:0; ZF set on failure.
void search_entry(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_search)) {
        return;
    }
    const uint16_t data = m.data_segment;
    Walk step = Walk::Try;
    cpu.cx = rtl_add(cpu.cx, 1);
    if (cpu.cx == 0) {
        step = Walk::Fail;
    } else {
        cpu.cx = static_cast<uint16_t>(cpu.cx & ~1u);
        if (cpu.cx >= RTL_HEAP_REQUEST_LIMIT) {
            step = Walk::Fail;
        }
    }
    if (step != Walk::Fail) {
        cpu.si = hr(rtl_add(cpu.bx, H_ROVER));
        cpu.ax = hr(cpu.si);
        cpu.si = cpu.di = rtl_add(cpu.si, 2);
        if ((cpu.ax & 1) == 0) {
            step = Walk::Scan;
        }
    }
    bool scanning = false;
    auto start_scan = [&] {
        if (!scanning) {
            scanning = true;
            rtl_write8(m, m.heap_passes, 2);
        }
    };
    if (step == Walk::Scan) {
        start_scan();
    }
    for (;;) {
        switch (step) {
        case Walk::Try: {
            // A free block: AX its header, SI its data.
            uint16_t size = static_cast<uint16_t>(cpu.ax - 1);
            if (size >= cpu.cx) {
                cpu.di = rtl_add(cpu.si, cpu.cx);
                uint16_t header = rtl_add(cpu.si, -2);
                if (size == cpu.cx) {
                    hw(header, static_cast<uint16_t>(hr(header) & ~1u));
                } else {
                    hw(header, cpu.cx);
                    hw(cpu.di, static_cast<uint16_t>(size - cpu.cx - 1));
                }
                cpu.ax = cpu.si;
                cpu.dx = cpu.ds;
                if (cpu.ds != data) {
                    rtl_write16(m, m.far_heap_last, cpu.ds);
                }
                hw(rtl_add(cpu.bx, H_ROVER), cpu.di);
                cpu.zf = 0;
                rtl_return();
                return;
            }
            uint16_t next = hr(rtl_add(cpu.si, size));
            if ((next & 1) == 0) {
                cpu.ax = next;
                cpu.si = rtl_add(cpu.si, size + 2);
                start_scan();
                step = Walk::Scan;
                break;
            }
            cpu.ax = static_cast<uint16_t>(next + size + 2);
            hw(rtl_add(cpu.si, -2), cpu.ax);
            break;
        }
        case Walk::Scan:
            // AX the header just read, SI behind it.
            if (cpu.ax == RTL_HEAP_END) {
                uint16_t next = hr(rtl_add(cpu.bx, H_NEXT));
                if (next != 0) {
                    cpu.ds = next;
                    cpu.si = hr(rtl_add(cpu.bx, H_BASE));
                    step = Walk::Read;
                    break;
                }
                uint8_t passes = static_cast<uint8_t>(rtl_read8(m, m.heap_passes) - 1);
                rtl_write8(m, m.heap_passes, passes);
                if (passes == 0) {
                    step = Walk::Grow;
                    break;
                }
                if (cpu.ds != data) {
                    cpu.ds = rtl_read16(m, m.far_heap_first);
                }
                cpu.si = hr(rtl_add(cpu.bx, H_BASE));
                step = Walk::Read;
                break;
            }
            cpu.di = cpu.si;
            cpu.si = rtl_add(cpu.si, cpu.ax);
            step = Walk::Read;
            break;
        case Walk::Read:
            cpu.ax = hr(cpu.si);
            cpu.si = rtl_add(cpu.si, 2);
            if ((cpu.ax & 1) == 0) {
                step = Walk::Scan;
            } else {
                cpu.di = cpu.si;
                step = Walk::Try;
            }
            break;
        case Walk::Grow: {
            // The second arrival at the end: grow, bridging what lies
            // between the heap's end and the break with a block in use.
            cpu.si = hr(rtl_add(cpu.bx, H_END));
            cpu.ax = 0;
            call_grow(m, back(m.ids.heap_search, SEARCH_PROBE));
            if (cpu.ax != cpu.si) {
                cpu.ax = static_cast<uint16_t>(2 + (cpu.ax & 1));
                call_grow(m, back(m.ids.heap_search, SEARCH_BRIDGE));
                if (cpu.zf != 0) {
                    step = Walk::Fail;
                    break;
                }
                uint16_t bridge = rtl_add(cpu.di, -2);
                hw(bridge, static_cast<uint16_t>(hr(bridge) & ~1u));
            }
            pc_push(back(m.ids.heap_search, SEARCH_EXPAND));
            expand_entry(m);
            if (cpu.zf != 0) {
                step = Walk::Fail;
                break;
            }
            // Walk on from the last old block, so the new space merges with
            // it; the battle's copy walks on at the new end word instead.
            cpu.si = m.heap_walk_on_at_end ? rtl_add(hr(rtl_add(cpu.bx, H_END)), -2) : rtl_add(cpu.ax, -2);
            step = Walk::Read;
            break;
        }
        case Walk::Fail:
            rtl_enter(m, m.ids.heap_search_fail);
            if (cpu.ds != data) {
                rtl_write16(m, m.far_heap_last, cpu.ds);
            }
            hw(rtl_add(cpu.bx, H_ROVER), hr(rtl_add(cpu.bx, H_BASE)));
            cpu.ax = cpu.dx = 0;
            cpu.zf = 1;
            rtl_return();
            return;
        }
    }
}

} // namespace

void rtl_heap_alloc(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_alloc)) {
        return;
    }
    RtlFrame f;
    pc_push(cpu.si);
    pc_push(cpu.di);
    uint16_t ds = cpu.ds;
    uint16_t base = static_cast<uint16_t>(m.ids.heap_alloc);
    cpu.bx = m.heap;
    bool ready = true;
    if (hr(rtl_add(cpu.bx, H_BASE)) == 0) {
        cpu.es = cpu.ds;
        cpu.ax = 5;
        pc_push(rtl_add(base, ALLOC_GET_MEMORY));
        get_memory_entry(m);
        if (cpu.zf != 0) {
            cpu.ax = cpu.dx = 0;
            ready = false;
        } else {
            cpu.ax = static_cast<uint16_t>((cpu.ax + 1u) & ~1u);
            hw(rtl_add(cpu.bx, H_BASE), cpu.ax);
            hw(rtl_add(cpu.bx, H_ROVER), cpu.ax);
            hw(cpu.ax, 1);
            hw(rtl_add(cpu.ax, 2), RTL_HEAP_END);
            hw(rtl_add(cpu.bx, H_END), rtl_add(cpu.ax, 4));
        }
    }
    if (ready) {
        cpu.cx = f.arg(0);
        cpu.es = cpu.ds;
        pc_push(rtl_add(base, ALLOC_SEARCH));
        search_entry(m);
    }
    cpu.ds = ds;
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    f.leave();
    rtl_return();
}

void rtl_heap_free(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_free)) {
        return;
    }
    RtlFrame f;
    uint16_t block = f.arg(0);
    if (block != 0) {
        // Only marked free: a later search merges it with its neighbours.
        uint16_t header = rtl_add(block, -2);
        pc_write8(cpu.ds, header, static_cast<uint8_t>(pc_read8(cpu.ds, header) | 1));
    }
    f.leave();
    rtl_return();
}

void rtl_heap_search(const RtlModule& m)
{
    search_entry(m);
}

void rtl_heap_expand(const RtlModule& m)
{
    expand_entry(m);
}

void rtl_heap_grow(const RtlModule& m)
{
    grow_entry(m);
}

void rtl_heap_grow_body(const RtlModule& m)
{
    grow_body(m);
}

void rtl_heap_get_memory(const RtlModule& m)
{
    get_memory_entry(m);
}

void rtl_heap_break(const RtlModule& m)
{
    break_entry(m);
}

void rtl_heap_resize_segment(const RtlModule& m)
{
    resize_entry(m);
}

void rtl_heap_resize_segment_body(const RtlModule& m)
{
    resize_from_frame(m);
}

void rtl_dos_free_memory(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_free_memory)) {
        return;
    }
    RtlFrame f;
    cpu.es = f.arg(0);
    cpu.ax = 0x4900;
    if (rtl_interrupt(0x21)) {
        pc_push(cpu.ax);
        pc_push(rtl_add(static_cast<uint16_t>(m.ids.dos_free_memory), FREE_MEMORY_MAP));
        rtl_dos_error_to_errno(m);
        cpu.sp = rtl_add(cpu.sp, 2);
        cpu.ax = 0xFFFF;
    } else {
        cpu.ax = 0;
    }
    f.leave();
    rtl_return();
}

void rtl_stack_available(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stack_available)) {
        return;
    }
    // It returns through CX: the return offset is off the stack first.
    cpu.cx = pc_pop();
    uint16_t limit = rtl_read16(m, m.stack_limit);
    cpu.ax = limit < cpu.sp ? static_cast<uint16_t>(cpu.sp - limit) : 0;
}
