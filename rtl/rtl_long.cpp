// Long multiply and signed long divide (callee-popped arguments), and the
// programs' one random seed with its step.
#include "rtl/rtl_families.h"

uint32_t rtl_long_product(uint32_t a, uint32_t b)
{
    uint16_t al = static_cast<uint16_t>(a), ah = static_cast<uint16_t>(a >> 16);
    uint16_t bl = static_cast<uint16_t>(b), bh = static_cast<uint16_t>(b >> 16);
    uint32_t low = static_cast<uint32_t>(al) * bl;
    if (ah == 0 && bh == 0) {
        return low;
    }
    uint16_t cross = static_cast<uint16_t>(static_cast<uint32_t>(ah) * bl + static_cast<uint32_t>(al) * bh);
    uint16_t high = static_cast<uint16_t>((low >> 16) + cross);
    return (static_cast<uint32_t>(high) << 16) | (low & 0xFFFF);
}

static uint32_t stack_long(uint16_t offset)
{
    return pc_read16(cpu.ss, offset) | (static_cast<uint32_t>(pc_read16(cpu.ss, rtl_add(offset, 2))) << 16);
}

static void put_stack_long(uint16_t offset, uint32_t value)
{
    pc_write16(cpu.ss, offset, static_cast<uint16_t>(value));
    pc_write16(cpu.ss, rtl_add(offset, 2), static_cast<uint16_t>(value >> 16));
}

void rtl_long_multiply(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_multiply)) {
        return;
    }
    RtlFrame f;
    uint32_t a = stack_long(rtl_add(cpu.bp, 4)), b = stack_long(rtl_add(cpu.bp, 8));
    uint32_t product = rtl_long_product(a, b);
    cpu.ax = static_cast<uint16_t>(product);
    cpu.dx = static_cast<uint16_t>(product >> 16);
    cpu.cx = static_cast<uint16_t>(a); // the multiply leaves its operands' words in BX and CX
    cpu.bx = static_cast<uint16_t>(b);
    f.leave();
    rtl_return(8);
}

void rtl_long_divide(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_divide)) {
        return;
    }
    RtlFrame f;
    uint16_t pa = rtl_add(cpu.bp, 4), pb = rtl_add(cpu.bp, 8);
    int negatives = 0;
    uint32_t a = stack_long(pa), b = stack_long(pb);
    if ((a & 0x80000000u) != 0) {
        a = 0u - a;
        put_stack_long(pa, a);
        ++negatives;
    }
    if ((b & 0x80000000u) != 0) {
        b = 0u - b;
        put_stack_long(pb, b);
        ++negatives;
    }
    uint32_t q;
    if ((b >> 16) == 0) {
        uint16_t divisor = static_cast<uint16_t>(b);
        if (divisor == 0) {
            rtl_divide_error(m, m.long_divide_fault);
            // a handler's answer stands as the result
            f.leave();
            rtl_return(8);
            return;
        }
        uint16_t qh = static_cast<uint16_t>((a >> 16) / divisor);
        uint32_t rest = (static_cast<uint32_t>((a >> 16) % divisor) << 16) | (a & 0xFFFF);
        q = (static_cast<uint32_t>(qh) << 16) | static_cast<uint16_t>(rest / divisor);
    } else {
        uint32_t sa = a, sb = b;
        while ((sb >> 16) != 0) {
            sb >>= 1;
            sa >>= 1;
        }
        uint16_t estimate = static_cast<uint16_t>(sa / static_cast<uint16_t>(sb));
        uint64_t product = static_cast<uint64_t>(estimate) * b;
        if (product > 0xFFFFFFFFu || product > a) {
            --estimate;
        }
        q = estimate;
    }
    if (negatives == 1) {
        q = 0u - q;
    }
    cpu.ax = static_cast<uint16_t>(q);
    cpu.dx = static_cast<uint16_t>(q >> 16);
    f.leave();
    rtl_return(8);
}

uint16_t rtl_random_step(const RtlModule& m)
{
    uint32_t seed = rtl_read16(m, m.random_seed) |
                    (static_cast<uint32_t>(rtl_read16(m, rtl_add(m.random_seed, 2))) << 16);
    seed = rtl_long_product(seed, 214013u) + 2531011u;
    rtl_write16(m, m.random_seed, static_cast<uint16_t>(seed));
    rtl_write16(m, rtl_add(m.random_seed, 2), static_cast<uint16_t>(seed >> 16));
    return static_cast<uint16_t>((seed >> 16) & 0x7FFF);
}

void rtl_random_seed(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.random_seed)) {
        return;
    }
    RtlFrame f;
    uint16_t n = f.arg(0);
    rtl_write16(m, m.random_seed, n);
    rtl_write16(m, rtl_add(m.random_seed, 2), 0);
    cpu.ax = n;
    f.leave();
    rtl_return();
}

void rtl_random_next(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.random_next)) {
        return;
    }
    cpu.ax = rtl_random_step(m);
    rtl_return();
}
