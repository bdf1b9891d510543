// The drivers' work buffer.
#include "drivers/gfx_work_buffer.h"

#include <initializer_list>

#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"

namespace {

uint16_t get(const WorkBuffer& b, uint16_t offset)
{
    return b.frame->read16(b.frame->code_segment, offset);
}
void set(const WorkBuffer& b, uint16_t offset, uint16_t value)
{
    b.frame->write16(b.frame->code_segment, offset, value);
}

void dos(uint8_t ah)
{
    pc_set_hi(cpu.ax, ah);
    pc_soft_interrupt(0x21);
}

void clear(const WorkBuffer& b)
{
    for (uint16_t word : {b.offset, b.segment, b.block, b.end, b.limit}) {
        set(b, word, 0);
    }
}

} // namespace

uint16_t work_largest_free()
{
    cpu.bx = 0xFFFF;
    dos(0x48);
    return cpu.bx;
}

uint16_t work_alloc(const WorkBuffer& b)
{
    uint16_t size = work_largest_free();
    if (size != 0) {
        cpu.bx = size;
        dos(0x48);
        if (cpu.cf == 0) {
            uint16_t segment = cpu.ax;
            set(b, b.offset, 0);
            set(b, b.segment, segment);
            set(b, b.block, segment);
            set(b, b.end, static_cast<uint16_t>(segment + size));
            return segment;
        }
    }
    clear(b);
    return 0;
}

uint16_t work_release(const WorkBuffer& b)
{
    uint16_t block = get(b, b.block);
    if (block == 0) {
        return 1;
    }
    if (get(b, b.end) == b.scratch_segment) {
        // Used up: every paragraph of the block holds images, none to give
        // back; the block stays the images' until the game frees it.
        clear(b);
        return 1;
    }
    uint16_t used = static_cast<uint16_t>(get(b, b.segment) - block);
    uint16_t saved_es = cpu.es;
    cpu.es = block;
    if (used != 0) {
        cpu.bx = used;
        dos(0x4A);
    } else {
        dos(0x49);
    }
    cpu.es = saved_es;
    // Whether it was shrunk, freed or refused, the buffer describes no
    // memory any more: images built now must not land in freed paragraphs.
    bool failed = cpu.cf != 0;
    clear(b);
    return failed ? 0 : 1;
}

uint16_t work_begin(const WorkBuffer& b, uint16_t width, uint16_t height)
{
    uint16_t segment = get(b, b.segment);
    uint16_t end = get(b, b.end);
    if (end > segment) {
        uint16_t room = static_cast<uint16_t>(end - segment);
        if (room > 4095) {
            room = 4095;
        }
        set(b, b.limit, static_cast<uint16_t>(16 * room));
    } else {
        // No buffer or a used-up one: the scratch paragraph takes the
        // image's header and no rows. The block of an exhausted buffer
        // stays known so that its release still settles it.
        segment = b.scratch_segment;
        set(b, b.segment, segment);
        set(b, b.end, segment);
        set(b, b.offset, 0);
        set(b, b.limit, 0);
    }
    uint16_t offset = get(b, b.offset);
    b.frame->write16(segment, offset, width);
    b.frame->write16(segment, static_cast<uint16_t>(offset + 2), height);
    set(b, b.offset, static_cast<uint16_t>(offset + 4));
    return segment;
}

uint16_t work_end(const WorkBuffer& b)
{
    uint16_t segment = get(b, b.segment);
    uint16_t offset = get(b, b.offset);
    set(b, b.segment, static_cast<uint16_t>(segment + (static_cast<uint32_t>(offset) + 15) / 16));
    set(b, b.offset, 0);
    return segment;
}
