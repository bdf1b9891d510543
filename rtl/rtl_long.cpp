// Long arithmetic (multiply, signed and unsigned divide, remainder, the
// assign forms), the integer-to-text conversion over a 32-bit stage, and the
// programs' one random seed with its step. The divides are done word by
// word on the CpuState as the library did, so that a divide by zero meets
// the program's divide-error handler at the very instruction and the
// routine goes on with what the handler left in AX and DX.
#include <initializer_list>
#include <utility>

#include "machine/pc/flags.h"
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

namespace {

uint32_t stack_long(uint16_t offset)
{
    return pc_read16(cpu.ss, offset) | (static_cast<uint32_t>(pc_read16(cpu.ss, rtl_add(offset, 2))) << 16);
}

void put_stack_long(uint16_t offset, uint32_t value)
{
    pc_write16(cpu.ss, offset, static_cast<uint16_t>(value));
    pc_write16(cpu.ss, rtl_add(offset, 2), static_cast<uint16_t>(value >> 16));
}

uint32_t dx_ax()
{
    return (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax;
}

void set_dx_ax(uint32_t value)
{
    cpu.ax = static_cast<uint16_t>(value);
    cpu.dx = static_cast<uint16_t>(value >> 16);
}

// A call of one of the module's own members: the code segment first where
// its members are far, then the return offset; the member removes both.
void call_member(const RtlModule& m, void (*member)(), uint16_t return_offset)
{
    if (m.far_members) {
        pc_push(m.code_segment != 0 ? m.code_segment : RTL_CODE_SEGMENT);
    }
    pc_push(return_offset);
    member();
}

// Negates a negative long argument in place; true when it was negative.
bool make_positive(uint16_t offset)
{
    uint32_t value = stack_long(offset);
    if ((value & 0x80000000u) == 0) {
        return false;
    }
    put_stack_long(offset, 0u - value);
    return true;
}

struct DivideAt {
    uint16_t high, low, shifted; // the code offsets of the three word divides
};

// The single-word path: the high word, then the remainder with the low
// word, each divide on DX:AX. A divisor of 0 leaves DX:AX as the divide
// errors did; false when the module's copy stops after the first error.
bool divide_by_word(uint32_t dividend, uint16_t divisor, const DivideAt& at)
{
    cpu.dx = 0;
    cpu.ax = static_cast<uint16_t>(dividend >> 16);
    pc_div16(divisor, at.high);
    if (divisor == 0 && at.low == 0) {
        return false;
    }
    cpu.bx = cpu.ax;
    cpu.ax = static_cast<uint16_t>(dividend);
    pc_div16(divisor, at.low);
    return true;
}

// The shifted path's estimate: divisor and dividend shifted right together
// until the divisor fits a word. The divide cannot fail.
uint16_t estimate(uint32_t dividend, uint32_t divisor, uint16_t at)
{
    while ((divisor >> 16) != 0) {
        divisor >>= 1;
        dividend >>= 1;
    }
    cpu.dx = static_cast<uint16_t>(dividend >> 16);
    cpu.ax = static_cast<uint16_t>(dividend);
    pc_div16(divisor, at);
    return cpu.ax;
}

struct Product {
    uint32_t value;
    bool carry; // the high-word addition carried out of 32 bits
};

Product estimate_product(uint16_t q, uint32_t divisor)
{
    uint32_t low = static_cast<uint32_t>(q) * static_cast<uint16_t>(divisor);
    uint32_t high =
        static_cast<uint16_t>(static_cast<uint32_t>(q) * static_cast<uint16_t>(divisor >> 16)) + (low >> 16);
    return {((high & 0xFFFF) << 16) | (low & 0xFFFF), high > 0xFFFF};
}

// Steps of the unsigned division shared by the divides: DX:AX = the
// quotient of the two non-negative values. False when the module's copy
// stopped at a divide error.
bool unsigned_quotient(const RtlModule& m, uint32_t dividend, uint32_t divisor, const DivideAt& at)
{
    if ((divisor >> 16) == 0) {
        if (!divide_by_word(dividend, static_cast<uint16_t>(divisor), at)) {
            return false;
        }
        cpu.dx = cpu.bx;
        return true;
    }
    uint16_t q = estimate(dividend, divisor, at.shifted);
    if (m.long_divide_multiply_return != 0) {
        // This copy asks its own multiply for q times the divisor and has
        // no carry test: its magnitudes stay within 2^31.
        pc_push(0);
        pc_push(q);
        pc_push(static_cast<uint16_t>(divisor >> 16));
        pc_push(static_cast<uint16_t>(divisor));
        call_member(m, m.long_multiply_member, m.long_divide_multiply_return);
        if (dx_ax() > dividend) {
            --q;
        }
    } else {
        Product p = estimate_product(q, divisor);
        if (p.carry || p.value > dividend) {
            --q;
        }
    }
    cpu.dx = 0;
    cpu.ax = q;
    return true;
}

void push_registers(std::initializer_list<uint16_t*> registers)
{
    for (uint16_t* r : registers) {
        pc_push(*r);
    }
}

void pop_registers(std::initializer_list<uint16_t*> registers)
{
    for (uint16_t* r : registers) {
        *r = pc_pop();
    }
}

} // namespace

void rtl_long_multiply(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_multiply)) {
        return;
    }
    RtlFrame f;
    uint32_t a = stack_long(rtl_add(cpu.bp, 4)), b = stack_long(rtl_add(cpu.bp, 8));
    set_dx_ax(rtl_long_product(a, b));
    cpu.bx = static_cast<uint16_t>(b);
    if ((a >> 16) != 0 || (b >> 16) != 0) {
        // CX holds the sum of the cross products; the one-product path leaves it.
        cpu.cx = static_cast<uint16_t>(static_cast<uint32_t>(a >> 16) * static_cast<uint16_t>(b) +
                                       static_cast<uint32_t>(static_cast<uint16_t>(a)) * (b >> 16));
    }
    f.leave();
    rtl_return(8);
}

void rtl_long_divide(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_divide)) {
        return;
    }
    RtlFrame f;
    push_registers({&cpu.di, &cpu.si, &cpu.bx});
    uint16_t pa = rtl_add(cpu.bp, 4), pb = rtl_add(cpu.bp, 8);
    // One negative operand negates the quotient; two cancel (the melee's
    // copy inverts DI per operand, the others count: the same outcome).
    bool negative = make_positive(pa);
    negative = make_positive(pb) != negative;
    const DivideAt at{m.long_divide_fault, m.long_divide_low_fault, m.long_divide_shifted_fault};
    if (unsigned_quotient(m, stack_long(pa), stack_long(pb), at) && negative) {
        set_dx_ax(0u - dx_ax());
    }
    pop_registers({&cpu.bx, &cpu.si, &cpu.di});
    f.leave();
    rtl_return(8);
}

void rtl_long_remainder(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_remainder)) {
        return;
    }
    RtlFrame f;
    push_registers({&cpu.bx, &cpu.di});
    uint16_t pa = rtl_add(cpu.bp, 4), pb = rtl_add(cpu.bp, 8);
    bool negative = make_positive(pa); // the remainder takes the dividend's sign
    make_positive(pb);
    uint32_t dividend = stack_long(pa), divisor = stack_long(pb);
    if ((divisor >> 16) == 0) {
        divide_by_word(dividend, static_cast<uint16_t>(divisor),
                       {m.long_remainder_fault, m.long_remainder_low_fault, 0});
        set_dx_ax(cpu.dx);
        if (negative) {
            set_dx_ax(0u - dx_ax());
        }
    } else {
        uint16_t q = estimate(dividend, divisor, m.long_remainder_shifted_fault);
        Product p = estimate_product(q, divisor);
        if (p.carry || p.value > dividend) {
            p.value -= divisor;
        }
        uint32_t r = p.value - dividend; // zero or negative
        set_dx_ax(negative ? r : 0u - r);
    }
    pop_registers({&cpu.di, &cpu.bx});
    f.leave();
    rtl_return(8);
}

void rtl_ulong_divide(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.ulong_divide)) {
        return;
    }
    RtlFrame f;
    push_registers({&cpu.bx, &cpu.si});
    const DivideAt at{m.ulong_divide_fault, m.ulong_divide_low_fault, m.ulong_divide_shifted_fault};
    unsigned_quotient(m, stack_long(rtl_add(cpu.bp, 4)), stack_long(rtl_add(cpu.bp, 8)), at);
    pop_registers({&cpu.si, &cpu.bx});
    f.leave();
    rtl_return(8);
}

// The assign forms: the long at the DS offset is the first operand; the
// operation is a call of the module's own member.
static void long_assign(const RtlModule& m, void (*member)(), uint16_t return_offset, bool high_first)
{
    RtlFrame f;
    uint16_t pointer = f.arg(0);
    cpu.bx = pointer;
    pc_push(f.arg(2));
    pc_push(f.arg(1));
    pc_push(rtl_read16(m, rtl_add(pointer, 2)));
    pc_push(rtl_read16(m, pointer));
    call_member(m, member, return_offset);
    cpu.bx = pointer;
    if (high_first) {
        rtl_write16(m, rtl_add(pointer, 2), cpu.dx);
        rtl_write16(m, pointer, cpu.ax);
    } else {
        rtl_write16(m, pointer, cpu.ax);
        rtl_write16(m, rtl_add(pointer, 2), cpu.dx);
    }
    f.leave();
    rtl_return(6);
}

void rtl_long_multiply_assign(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_multiply_assign)) {
        return;
    }
    long_assign(m, m.long_multiply_member, m.multiply_assign_return, false);
}

void rtl_long_divide_assign(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_divide_assign)) {
        return;
    }
    long_assign(m, m.long_divide_member, m.divide_assign_return, true);
}

// ---- Integer to text through the 32-bit conversion stage ----

void rtl_long_to_text_stage(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_to_text_core)) {
        return;
    }
    pc_push(cpu.di);
    cpu.es = cpu.ds;
    std::swap(cpu.ax, cpu.bx);
    uint16_t radix = cpu.cx;
    uint32_t value = (static_cast<uint32_t>(cpu.dx) << 16) | cpu.bx;
    cpu.si = rtl_put_long_digits(m, value, cpu.di, radix, pc_lo(cpu.ax) != 0);
    // The entry's end: the buffer, then its saved DI, SI and BP.
    cpu.ax = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.bp = pc_pop();
    rtl_return();
}

void rtl_int_to_text_by_stage(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.int_to_text)) {
        return;
    }
    RtlFrame f;
    pc_push(cpu.si);
    pc_push(cpu.di);
    uint16_t value = f.arg(0), buffer = f.arg(1), radix = f.arg(2);
    pc_set_lo(cpu.bx, 1); // signed in radix 10
    cpu.cx = radix;
    cpu.ax = value;
    cpu.dx = radix == 10 && (value & 0x8000) != 0 ? 0xFFFF : 0;
    cpu.di = buffer;
    rtl_long_to_text_stage(m);
}

// ---- Random numbers ----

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
    if (m.random_multiply_return == 0) {
        // A copy whose call of its multiply is not known here: the same step.
        cpu.ax = rtl_random_step(m);
        cpu.dx = rtl_read16(m, rtl_add(m.random_seed, 2));
        rtl_return();
        return;
    }
    pc_push(0x0003); // the multiplier 214013, high word first
    pc_push(0x43FD);
    pc_push(rtl_read16(m, rtl_add(m.random_seed, 2)));
    pc_push(rtl_read16(m, m.random_seed));
    call_member(m, m.long_multiply_member, m.random_multiply_return);
    uint32_t seed = dx_ax() + 2531011u;
    rtl_write16(m, m.random_seed, static_cast<uint16_t>(seed));
    rtl_write16(m, rtl_add(m.random_seed, 2), static_cast<uint16_t>(seed >> 16));
    cpu.dx = static_cast<uint16_t>(seed >> 16);
    cpu.ax = cpu.dx & 0x7FFF;
    rtl_return();
}
