// The one implementation of the flag and memory helper family that every
// native module carries under its own names (a members header beside each
// module, e.g. drivers/gfx_members.h): the
// 8086 flags of an addition, subtraction, negation or shift, the 8086
// divides with their divide-error trap, and byte and word accesses of the
// emulated memory that send the A000h-AFFFh segments to the VGA planes
// while planar mode is on.
//
// Operands come in 32-bit unsigned integers of which only the operation's
// width counts; each helper writes only the flags named for it and never df.
#pragma once

#include <cstdint>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/traps.h"
#include "machine/pc/vga.h"

namespace pc_flags_detail {

inline uint8_t parity(uint32_t result)
{
    uint32_t p = result & 0xFFu;
    p ^= p >> 4;
    p ^= p >> 2;
    p ^= p >> 1;
    return static_cast<uint8_t>((~p) & 1u);
}

inline uint8_t bit(uint32_t value, unsigned n)
{
    return static_cast<uint8_t>((value >> n) & 1u);
}

inline void set_zsp8(uint32_t r)
{
    cpu.zf = (r & 0xFFu) == 0;
    cpu.sf = bit(r, 7);
    cpu.pf = parity(r);
}

inline void set_zsp16(uint32_t r)
{
    cpu.zf = (r & 0xFFFFu) == 0;
    cpu.sf = bit(r, 15);
    cpu.pf = parity(r);
}

inline uint32_t sign_extend16(uint32_t value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value & 0xFFFFu)));
}

// DX:AX as one 32-bit dividend.
inline uint32_t dividend()
{
    return (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax;
}

inline bool diverted(uint16_t segment)
{
    return planar_mode != 0 && segment >= 0xA000 && segment <= 0xAFFF;
}

// The second byte of a word: the next linear byte (the offset does not wrap
// within the segment), except in the hand-over block, which wraps within
// its 1 KB instead of reading past it.
inline uint8_t* second_byte(uint16_t segment, uint16_t offset, uint8_t* first)
{
    if (segment == hand_over_segment && (segment != current_data_segment || data_segment_image == nullptr)) {
        return pc_hand_over_block() + ((offset + 1u) & (HAND_OVER_SIZE - 1));
    }
    return first + 1;
}

} // namespace pc_flags_detail

// Additions.

inline uint32_t pc_add8_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFu, y = b & 0xFFu;
    uint32_t sum = x + y;
    uint32_t r = sum & 0xFFu;
    cpu.cf = sum > 0xFFu;
    cpu.of = bit((x ^ r) & (y ^ r), 7);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp8(r);
    return (b & ~0xFFu) | r;
}

inline uint32_t pc_add16_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu, y = b & 0xFFFFu;
    uint32_t sum = x + y;
    uint32_t r = sum & 0xFFFFu;
    cpu.cf = sum > 0xFFFFu;
    cpu.of = bit((x ^ r) & (y ^ r), 15);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp16(r);
    return (b & ~0xFFFFu) | r;
}

inline uint32_t pc_adc16_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu, y = b & 0xFFFFu;
    uint32_t sum = x + y + (cpu.cf & 1u);
    uint32_t r = sum & 0xFFFFu;
    cpu.cf = sum > 0xFFFFu;
    cpu.of = bit((x ^ r) & (y ^ r), 15);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp16(r);
    return sum;
}

// ADC a,0.
inline uint32_t pc_add_carry16_flags(uint32_t a)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu;
    uint32_t sum = x + (cpu.cf & 1u);
    uint32_t r = sum & 0xFFFFu;
    cpu.cf = sum > 0xFFFFu;
    cpu.of = bit(~x & r, 15);
    cpu.af = bit(x ^ r, 4);
    set_zsp16(r);
    return sum;
}

// Subtractions; the two plain ones also serve CMP.

inline uint32_t pc_sub8_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFu, y = b & 0xFFu;
    uint32_t r = (x - y) & 0xFFu;
    cpu.cf = x < y;
    cpu.of = bit((x ^ y) & (x ^ r), 7);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp8(r);
    return a - b;
}

inline uint32_t pc_sub16_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu, y = b & 0xFFFFu;
    uint32_t r = (x - y) & 0xFFFFu;
    cpu.cf = x < y;
    cpu.of = bit((x ^ y) & (x ^ r), 15);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp16(r);
    return a - b;
}

inline uint32_t pc_sbb16_flags(uint32_t a, uint32_t b)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu, y = b & 0xFFFFu;
    uint32_t borrow = cpu.cf & 1u;
    uint32_t r = (x - y - borrow) & 0xFFFFu;
    cpu.cf = x < y + borrow;
    cpu.of = bit((x ^ y) & (x ^ r), 15);
    cpu.af = bit(x ^ y ^ r, 4);
    set_zsp16(r);
    return a - b - borrow;
}

inline uint32_t pc_neg16_flags(uint32_t a)
{
    using namespace pc_flags_detail;
    uint32_t x = a & 0xFFFFu;
    uint32_t r = (0u - x) & 0xFFFFu;
    cpu.cf = x != 0;
    cpu.of = x == 0x8000u;
    cpu.af = bit(x ^ r, 4);
    set_zsp16(r);
    return 0u - a;
}

// Shifts by a count (taken modulo 32; 0 changes nothing). AF is never
// written.

inline uint32_t pc_shl16_flags(uint32_t value, uint32_t count)
{
    using namespace pc_flags_detail;
    uint32_t n = count & 31u;
    if (n == 0) {
        return value;
    }
    uint32_t shifted = (value & 0xFFFFu) << n;
    cpu.cf = bit(shifted, 16);
    cpu.of = static_cast<uint8_t>(bit(shifted, 15) ^ cpu.cf);
    set_zsp16(shifted);
    return shifted;
}

inline uint32_t pc_shr16_flags(uint32_t value, uint32_t count)
{
    using namespace pc_flags_detail;
    uint32_t n = count & 31u;
    if (n == 0) {
        return value;
    }
    uint32_t v = value & 0xFFFFu;
    uint32_t r = n >= 16 ? 0 : v >> n;
    cpu.cf = n <= 16 ? bit(v, n - 1) : 0;
    cpu.of = n == 1 ? bit(v, 15) : 0;
    set_zsp16(r);
    return r;
}

inline uint32_t pc_shr8_flags(uint32_t value, uint32_t count)
{
    using namespace pc_flags_detail;
    uint32_t n = count & 31u;
    if (n == 0) {
        return value;
    }
    uint32_t v = value & 0xFFu;
    uint32_t r = n >= 8 ? 0 : v >> n;
    cpu.cf = n <= 8 ? bit(v, n - 1) : 0;
    cpu.of = n == 1 ? bit(v, 7) : 0;
    set_zsp8(r);
    return r;
}

inline uint32_t pc_sar16_flags(uint32_t value, uint32_t count)
{
    using namespace pc_flags_detail;
    uint32_t n = count & 31u;
    if (n == 0) {
        return value;
    }
    int32_t v = static_cast<int32_t>(sign_extend16(value));
    uint32_t r = static_cast<uint32_t>(n >= 16 ? v >> 15 : v >> n);
    cpu.cf = n >= 16 ? bit(static_cast<uint32_t>(v), 15) : bit(static_cast<uint32_t>(v), n - 1);
    cpu.of = 0;
    set_zsp16(r);
    return r;
}

inline uint32_t pc_shl16_one_flags(uint32_t value)
{
    using namespace pc_flags_detail;
    uint32_t r = (value << 1) & 0xFFFFu;
    cpu.cf = bit(value, 15);
    cpu.of = static_cast<uint8_t>(bit(value, 15) ^ bit(value, 14));
    set_zsp16(r);
    return (value & ~0xFFFFu) | r;
}

inline uint32_t pc_shr16_one_flags(uint32_t value)
{
    using namespace pc_flags_detail;
    uint32_t v = value & 0xFFFFu;
    uint32_t r = v >> 1;
    cpu.cf = bit(v, 0);
    cpu.of = bit(v, 15);
    set_zsp16(r);
    return r;
}

namespace pc_flags_detail {
inline uint32_t sar16_by(uint32_t value, unsigned k)
{
    int32_t v = static_cast<int32_t>(sign_extend16(value));
    uint32_t r = static_cast<uint32_t>(v >> k);
    cpu.cf = bit(static_cast<uint32_t>(v), k - 1);
    cpu.of = 0;
    set_zsp16(r);
    return r;
}
} // namespace pc_flags_detail

inline uint32_t pc_sar16_by2_flags(uint32_t value)
{
    return pc_flags_detail::sar16_by(value, 2);
}
inline uint32_t pc_sar16_by3_flags(uint32_t value)
{
    return pc_flags_detail::sar16_by(value, 3);
}
inline uint32_t pc_sar16_by7_flags(uint32_t value)
{
    return pc_flags_detail::sar16_by(value, 7);
}

// Divides of DX:AX (AX for div8). A zero divisor or a quotient that does
// not fit goes to the divide-error trap with the divide's code offset and
// nothing else is written; no flag is touched either way.

namespace pc_flags_detail {
inline void signed_divide(int32_t divisor, uint16_t offset)
{
    int64_t n = static_cast<int32_t>(dividend());
    if (divisor == 0) {
        pc_divide_error(offset);
        return;
    }
    int64_t q = n / divisor;
    if (q < -32768 || q > 32767) {
        pc_divide_error(offset);
        return;
    }
    cpu.ax = static_cast<uint16_t>(q);
    cpu.dx = static_cast<uint16_t>(n % divisor);
}

inline void unsigned_divide(uint32_t divisor, uint16_t offset)
{
    uint32_t n = dividend();
    if (divisor == 0 || n / divisor > 0xFFFFu) {
        pc_divide_error(offset);
        return;
    }
    cpu.ax = static_cast<uint16_t>(n / divisor);
    cpu.dx = static_cast<uint16_t>(n % divisor);
}
} // namespace pc_flags_detail

inline void pc_idiv16(uint32_t divisor, uint16_t offset)
{
    pc_flags_detail::signed_divide(static_cast<int16_t>(divisor & 0xFFFFu), offset);
}

inline void pc_div16(uint32_t divisor, uint16_t offset)
{
    pc_flags_detail::unsigned_divide(divisor & 0xFFFFu, offset);
}

inline void pc_div8(uint32_t divisor, uint16_t offset)
{
    uint32_t d = divisor & 0xFFu;
    if (d == 0 || cpu.ax / d > 0xFFu) {
        pc_divide_error(offset);
        return;
    }
    cpu.ax = static_cast<uint16_t>(((cpu.ax % d) << 8) | (cpu.ax / d));
}

// The melee's building-map cell number to row and column.
inline void pc_div16_by77(uint16_t offset)
{
    pc_flags_detail::unsigned_divide(77, offset);
}

inline void pc_idiv16_by10(uint16_t offset)
{
    pc_flags_detail::signed_divide(10, offset);
}

inline void pc_idiv16_by3(uint16_t offset)
{
    pc_flags_detail::signed_divide(3, offset);
}

// Memory. A word in planar video memory is two byte accesses, the high
// byte at the offset + 1 within the segment; elsewhere it is one access at
// the resolved place.

inline uint8_t pc_mem_read8(uint16_t segment, uint16_t offset)
{
    if (pc_flags_detail::diverted(segment)) {
        return vga_planar_read8(segment, offset);
    }
    return *pc_mem(segment, offset);
}

inline void pc_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    if (pc_flags_detail::diverted(segment)) {
        vga_planar_write8(segment, offset, static_cast<uint8_t>(value));
        return;
    }
    *pc_mem(segment, offset) = static_cast<uint8_t>(value);
}

// MOV BYTE ...,0.
inline void pc_mem_write8_zero(uint16_t segment, uint16_t offset)
{
    pc_mem_write8(segment, offset, 0);
}

inline uint16_t pc_mem_read16(uint16_t segment, uint16_t offset)
{
    using namespace pc_flags_detail;
    if (diverted(segment)) {
        uint8_t low = vga_planar_read8(segment, offset);
        uint8_t high = vga_planar_read8(segment, static_cast<uint16_t>(offset + 1));
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint8_t* p = pc_mem(segment, offset);
    return static_cast<uint16_t>(p[0] | (*second_byte(segment, offset, p) << 8));
}

inline void pc_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    using namespace pc_flags_detail;
    if (diverted(segment)) {
        vga_planar_write8(segment, offset, static_cast<uint8_t>(value));
        vga_planar_write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
        return;
    }
    uint8_t* p = pc_mem(segment, offset);
    p[0] = static_cast<uint8_t>(value);
    *second_byte(segment, offset, p) = static_cast<uint8_t>(value >> 8);
}
