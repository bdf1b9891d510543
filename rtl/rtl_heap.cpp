// The near heap: first fit over a chain of blocks above the stack, merged
// while a search passes over free neighbours, split on allocation, grown
// through the break controller that moves the data segment's break and
// resizes the program's DOS block. Also the free-stack query.
#include "rtl/rtl_families.h"

namespace {

// Descriptor fields.
constexpr uint16_t H_START = 0, H_ROVER = 2, H_END = 6, H_LINK = 8, H_FIRST_SEGMENT = 10, H_LAST_SEGMENT = 14,
                   H_GRANULARITY = 16, H_BUDGET = 20;

constexpr uint32_t BREAK_FAILED = 0xFFFFFFFFu;

uint16_t seg_entry(const RtlModule& m, int i)
{
    return rtl_add(m.segment_table, 4 * i);
}

// Grow in place; false on failure, else the old break.
bool resize_segment(const RtlModule& m, uint16_t segment, uint16_t increment, uint16_t* old_break)
{
    rtl_enter(m, m.ids.heap_resize_segment);
    int found = -1;
    for (int i = 0; i < 20; ++i) {
        if (rtl_read16(m, rtl_add(seg_entry(m, i), 2)) == segment) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        return false;
    }
    uint16_t entry = seg_entry(m, found);
    uint16_t brk = rtl_read16(m, entry);
    uint32_t sum = static_cast<uint32_t>(brk) + increment;
    if (sum > 0xFFFF) {
        return false;
    }
    uint16_t new_break = static_cast<uint16_t>(sum);
    if (found != 0 || new_break > rtl_read16(m, m.data_size)) {
        uint16_t paragraphs = static_cast<uint16_t>((static_cast<uint32_t>(new_break) + 15) >> 4);
        uint16_t saved_es = cpu.es, saved_bx = cpu.bx;
        if (found == 0) {
            uint16_t psp = rtl_read16(m, m.psp_segment);
            cpu.es = psp;
            cpu.bx = static_cast<uint16_t>(paragraphs + m.data_segment - psp);
        } else {
            cpu.es = segment;
            cpu.bx = paragraphs;
        }
        cpu.ax = 0x4A00;
        bool failed = rtl_interrupt(0x21);
        cpu.es = saved_es;
        cpu.bx = saved_bx;
        if (failed) {
            return false;
        }
        if (found == 0) {
            rtl_write16(m, m.data_size, new_break);
        }
    }
    rtl_write16(m, entry, new_break);
    *old_break = brk;
    return true;
}

uint32_t open_segment(const RtlModule& m, uint16_t increment)
{
    uint16_t next = rtl_add(rtl_read16(m, m.segment_table_last), 4);
    if (next >= m.segment_table_last || increment == 0) {
        return BREAK_FAILED;
    }
    cpu.ax = 0x4800;
    cpu.bx = static_cast<uint16_t>((static_cast<uint32_t>(increment) + 15) >> 4);
    if (rtl_interrupt(0x21)) {
        return BREAK_FAILED;
    }
    uint16_t segment = cpu.ax;
    rtl_write16(m, next, increment);
    rtl_write16(m, rtl_add(next, 2), segment);
    rtl_write16(m, m.segment_table_last, next);
    return static_cast<uint32_t>(segment) << 16;
}

uint32_t break_controller(const RtlModule& m, uint16_t command, uint32_t increment, uint16_t segment)
{
    rtl_enter(m, m.ids.heap_break);
    if ((increment >> 16) != 0) {
        return BREAK_FAILED;
    }
    uint16_t inc = static_cast<uint16_t>(increment);
    uint16_t old_break = 0;
    if (command == 1) {
        if (!resize_segment(m, segment, inc, &old_break)) {
            return BREAK_FAILED;
        }
        return (static_cast<uint32_t>(segment) << 16) | old_break;
    }
    if (command == 2) {
        return open_segment(m, inc);
    }
    uint16_t last = rtl_read16(m, m.segment_table_last);
    if (last == m.segment_table) {
        return open_segment(m, inc);
    }
    uint16_t last_segment = rtl_read16(m, rtl_add(last, 2));
    if (resize_segment(m, last_segment, inc, &old_break)) {
        return (static_cast<uint32_t>(last_segment) << 16) | old_break;
    }
    return open_segment(m, inc);
}

// Get memory: the new memory's offset, or false with the break in *at.
bool get_memory(const RtlModule& m, uint16_t bytes, uint16_t* at)
{
    rtl_enter(m, m.ids.heap_get_memory);
    uint32_t result = break_controller(m, 1, bytes, m.data_segment);
    *at = static_cast<uint16_t>(result);
    if (static_cast<uint16_t>(result >> 16) == 0xFFFF) {
        *at = rtl_read16(m, m.segment_table);
        return false;
    }
    return bytes != 0;
}

bool grow(const RtlModule& m, uint16_t desc, uint16_t bytes, uint16_t* at)
{
    rtl_enter(m, m.ids.heap_grow);
    uint16_t memory = 0;
    if (!get_memory(m, bytes, &memory)) {
        *at = memory;
        return false;
    }
    uint16_t old_end = rtl_read16(m, rtl_add(desc, H_END));
    uint16_t new_end = rtl_add(memory, bytes);
    rtl_write16(m, rtl_add(new_end, -2), RTL_HEAP_END);
    rtl_write16(m, rtl_add(desc, H_END), new_end);
    rtl_write16(m, rtl_add(old_end, -2), static_cast<uint16_t>(new_end - old_end - 1));
    *at = old_end;
    return true;
}

// The first byte of the block in front of the end word.
uint16_t last_block(const RtlModule& m, uint16_t desc)
{
    uint16_t at = rtl_read16(m, rtl_add(desc, H_START));
    uint16_t last = rtl_add(at, 2);
    for (;;) {
        uint16_t header = rtl_read16(m, at);
        if (header == RTL_HEAP_END) {
            return last;
        }
        last = rtl_add(at, 2);
        at = rtl_add(last, header & ~1u);
    }
}

bool expand(const RtlModule& m, uint16_t desc, uint16_t size)
{
    rtl_enter(m, m.ids.heap_expand);
    uint16_t end = rtl_read16(m, rtl_add(desc, H_END));
    uint16_t last = last_block(m, desc);
    uint16_t header = rtl_read16(m, rtl_add(last, -2));
    uint32_t needed = (header & 1) != 0 && header != RTL_HEAP_END
                          ? static_cast<uint32_t>(static_cast<uint16_t>(size - (header & ~1u)))
                          : static_cast<uint32_t>(size) + 2;
    if ((header & 1) != 0 && (header & ~1u) >= size) {
        needed = 0;
    }
    uint16_t granularity = rtl_read16(m, rtl_add(desc, H_GRANULARITY));
    uint16_t mask = 0x7FFF;
    while (mask > granularity) {
        mask = static_cast<uint16_t>(mask >> 1);
    }
    for (;;) {
        if (end + needed > 0xFFFF) {
            return false;
        }
        uint32_t sum = end + needed + mask;
        if (sum <= 0xFFFF) {
            uint16_t target = static_cast<uint16_t>(sum & ~static_cast<uint32_t>(mask));
            uint16_t at = 0;
            if (grow(m, desc, static_cast<uint16_t>(target - end), &at)) {
                return true;
            }
        }
        uint16_t before = mask;
        mask = static_cast<uint16_t>(mask >> 1);
        if (before <= 1) {
            return false;
        }
    }
}

// The search; AX:DX as malloc, ZF set on failure.
void search(const RtlModule& m, uint16_t desc, uint16_t request)
{
    rtl_enter(m, m.ids.heap_search);
    uint16_t start = rtl_read16(m, rtl_add(desc, H_START));
    auto refuse = [&] {
        rtl_write16(m, rtl_add(desc, H_ROVER), start);
        cpu.ax = cpu.dx = 0;
        cpu.zf = 1;
    };
    if (request == 0xFFFF) {
        refuse();
        return;
    }
    uint16_t size = static_cast<uint16_t>((request + 1u) & ~1u);
    if (size >= RTL_HEAP_REQUEST_LIMIT) {
        refuse();
        return;
    }
    uint16_t at = rtl_read16(m, rtl_add(desc, H_ROVER));
    rtl_write8(m, rtl_add(desc, H_BUDGET), 2);
    for (;;) {
        uint16_t header = rtl_read16(m, at);
        if (header == RTL_HEAP_END) {
            uint8_t budget = static_cast<uint8_t>(rtl_read8(m, rtl_add(desc, H_BUDGET)) - 1);
            rtl_write8(m, rtl_add(desc, H_BUDGET), budget);
            if (budget != 0) {
                at = start;
                continue;
            }
            uint16_t brk = 0;
            grow(m, desc, 0, &brk);
            uint16_t end = rtl_read16(m, rtl_add(desc, H_END));
            if (brk != end) {
                uint16_t bridge = 0;
                if (!grow(m, desc, (brk & 1) != 0 ? 3 : 2, &bridge)) {
                    refuse();
                    return;
                }
                // The bridge over memory the heap does not own stays in use.
                uint16_t h = rtl_add(bridge, -2);
                rtl_write16(m, h, static_cast<uint16_t>(rtl_read16(m, h) & ~1u));
            }
            if (!expand(m, desc, size)) {
                refuse();
                return;
            }
            at = rtl_add(rtl_read16(m, rtl_add(desc, H_END)), -2);
            continue;
        }
        if ((header & 1) == 0) {
            at = rtl_add(at, 2 + header);
            continue;
        }
        uint16_t s = static_cast<uint16_t>(header & ~1u);
        uint16_t next = rtl_add(at, 2 + s);
        while (s < size) {
            uint16_t nh = rtl_read16(m, next);
            if ((nh & 1) == 0) {
                break;
            }
            s = static_cast<uint16_t>(s + (nh & ~1u) + 2);
            rtl_write16(m, at, static_cast<uint16_t>(s | 1));
            next = rtl_add(at, 2 + s);
        }
        if (s < size) {
            at = next;
            continue;
        }
        uint16_t q = rtl_add(at, 2);
        if (s == size) {
            rtl_write16(m, at, s);
        } else {
            rtl_write16(m, at, size);
            rtl_write16(m, rtl_add(q, size), static_cast<uint16_t>(s - size - 1));
        }
        rtl_write16(m, rtl_add(desc, H_ROVER), rtl_add(q, size));
        cpu.ax = q;
        cpu.dx = m.data_segment;
        cpu.zf = 0;
        return;
    }
}

} // namespace

void rtl_heap_alloc(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.heap_alloc)) {
        return;
    }
    RtlFrame f;
    uint16_t size = f.arg(0);
    uint16_t desc = m.heap;
    bool ready = true;
    if (rtl_read16(m, rtl_add(desc, H_START)) == 0) {
        uint16_t memory = 0;
        if (!get_memory(m, 5, &memory)) {
            cpu.ax = cpu.dx = 0;
            ready = false;
        } else {
            uint16_t p = static_cast<uint16_t>((memory + 1u) & ~1u);
            rtl_write16(m, rtl_add(desc, H_START), p);
            rtl_write16(m, rtl_add(desc, H_ROVER), p);
            rtl_write16(m, p, 1);
            rtl_write16(m, rtl_add(p, 2), RTL_HEAP_END);
            rtl_write16(m, rtl_add(desc, H_END), rtl_add(p, 4));
        }
    }
    if (ready) {
        search(m, desc, size);
    }
    f.leave();
    rtl_return();
}

// Register interface: CX size, BX descriptor.
void rtl_heap_search(const RtlModule& m)
{
    search(m, cpu.bx, cpu.cx);
    rtl_return();
}

// CX size; ZF clear on success.
void rtl_heap_expand(const RtlModule& m)
{
    cpu.zf = expand(m, m.heap, cpu.cx) ? 0 : 1;
    rtl_return();
}

// AX bytes, BX descriptor: DI old end, SI new end.
void rtl_heap_grow(const RtlModule& m)
{
    uint16_t at = 0;
    uint16_t desc = cpu.bx;
    if (grow(m, desc, cpu.ax, &at)) {
        cpu.di = at;
        cpu.si = rtl_read16(m, rtl_add(desc, H_END));
        cpu.zf = 0;
    } else {
        cpu.ax = at;
        cpu.zf = 1;
    }
    rtl_return();
}

// AX bytes: AX offset, DX count.
void rtl_heap_get_memory(const RtlModule& m)
{
    uint16_t bytes = cpu.ax;
    uint16_t at = 0;
    bool ok = get_memory(m, bytes, &at);
    cpu.ax = at;
    cpu.dx = bytes;
    cpu.zf = ok ? 0 : 1;
    rtl_return();
}

// command, increment (32 bits), far pointer naming the segment.
void rtl_heap_break(const RtlModule& m)
{
    RtlFrame f;
    uint32_t increment = f.arg(1) | (static_cast<uint32_t>(f.arg(2)) << 16);
    uint32_t result = break_controller(m, f.arg(0), increment, f.arg(4));
    cpu.ax = static_cast<uint16_t>(result);
    cpu.dx = static_cast<uint16_t>(result >> 16);
    f.leave();
    rtl_return();
}

// CX segment, DX increment: carry on failure, else AX old break, DX segment.
void rtl_heap_resize_segment(const RtlModule& m)
{
    uint16_t old_break = 0;
    uint16_t segment = cpu.cx;
    if (resize_segment(m, segment, cpu.dx, &old_break)) {
        cpu.ax = old_break;
        cpu.dx = segment;
        cpu.cf = 0;
    } else {
        cpu.cf = 1;
    }
    rtl_return();
}

void rtl_stack_available(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stack_available)) {
        return;
    }
    uint16_t return_offset = pc_pop();
    uint16_t limit = rtl_read16(m, m.stack_limit);
    cpu.ax = limit < cpu.sp ? static_cast<uint16_t>(cpu.sp - limit) : 0;
    (void)return_offset;
}
