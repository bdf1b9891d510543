// Each native module's own members of the flag and memory helper family,
// as its code names them (pc_, the module word, the operation): thin
// wrappers over the one implementation in machine/flags.h, so every copy
// follows the same rules. A module carries only the members its code uses.
#pragma once

#include <cstdint>

#include "machine/flags.h"

// The title and new-game program.
inline uint32_t pc_title_add16_flags(uint32_t a, uint32_t b)
{
    // Both operands go on as 32-bit values, with no narrowing here: the cut to 16 bits and the
    // flags are the business of pc_add16_flags. Each module's add16 member ends there, so a change
    // to it reaches the programs and the drivers alike.
    return pc_add16_flags(a, b);
}
inline uint32_t pc_title_adc16_flags(uint32_t a, uint32_t b)
{
    // The carry coming in is no parameter, so it has to come from state that earlier operations
    // left. Moving another flag-setting call between the low-word addition and this one can change
    // the sum.
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_title_sub8_flags(uint32_t a, uint32_t b)
{
    // Unlike an addition, this depends on the order of its operands: 5 - 3 gives 2, while 3 - 5 in
    // 8 bits gives FEh and a borrow.
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_title_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_title_neg16_flags(uint32_t a)
{
    return pc_neg16_flags(a);
}
inline uint32_t pc_title_sar16_flags(uint32_t value, uint32_t count)
{
    // An arithmetic shift copies the sign bit down, a logical one brings in zeros: FFF8h shifted
    // right by 2 becomes FFFEh here, but 3FFEh with a logical shift. The choice between them
    // follows from whether the value is signed.
    return pc_sar16_flags(value, count);
}
inline uint32_t pc_title_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_title_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline void pc_title_idiv16(uint32_t divisor, uint16_t offset)
{
    // Neither takes a dividend nor returns a result: as with the x86 instruction, both live in
    // machine state outside the parameters. The caller sets that state up before the call and
    // reads it afterwards.
    pc_idiv16(divisor, offset);
}
inline uint8_t pc_title_mem_read8(uint16_t segment, uint16_t offset)
{
    // Segment and offset have the same type, so swapped arguments compile without a word. In real
    // mode 1234h:0010h is linear 12350h, while 0010h:1234h is 01334h.
    return pc_mem_read8(segment, offset);
}
inline void pc_title_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    // The value is passed on in its full 32 bits, which lets a caller hand over a flag helper's
    // result without a cast.
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_title_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_title_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The strategic game.
inline uint32_t pc_realm_add8_flags(uint32_t a, uint32_t b)
{
    // The 8-bit sum needs a member of its own because the carry leaves at another bit: F0h + 20h
    // gives 10h with carry in 8 bits, but 0110h without carry in 16.
    return pc_add8_flags(a, b);
}
inline uint32_t pc_realm_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_realm_adc16_flags(uint32_t a, uint32_t b)
{
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_realm_add_carry16_flags(uint32_t a)
{
    // Neither a second operand nor the carry is passed. This suits the high word of a sum whose
    // other operand has none: 0001FFFFh + 1 leaves 0000h in the low word, and the carry raises the
    // high word to 2.
    return pc_add_carry16_flags(a);
}
inline uint32_t pc_realm_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_realm_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_realm_sbb16_flags(uint32_t a, uint32_t b)
{
    // The high half of a wider subtraction, to be called while the borrow of the low half still
    // stands: for 00020000h - 1 the low words borrow, and the high words give 2 - 0 - 1 = 1.
    return pc_sbb16_flags(a, b);
}
inline uint32_t pc_realm_neg16_flags(uint32_t a)
{
    return pc_neg16_flags(a);
}
inline uint32_t pc_realm_shl16_flags(uint32_t value, uint32_t count)
{
    // On x86 a count of zero leaves the flags as they were, and the overflow flag is defined only
    // for a count of one. Before swapping this for shl16_one or back, check which flags the caller
    // reads.
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_realm_shr16_flags(uint32_t value, uint32_t count)
{
    return pc_shr16_flags(value, count);
}
inline uint32_t pc_realm_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_realm_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline uint32_t pc_realm_sar16_by2_flags(uint32_t a)
{
    // A right shift of a signed value rounds down, where a signed division rounds towards zero: -5
    // shifted by 2 gives -2, but -5 / 4 gives -1. The fixed-count shifts are therefore no
    // substitute for the idiv members on negative values.
    return pc_sar16_by2_flags(a);
}
inline uint32_t pc_realm_sar16_by3_flags(uint32_t a)
{
    return pc_sar16_by3_flags(a);
}
inline uint32_t pc_realm_sar16_by7_flags(uint32_t a)
{
    return pc_sar16_by7_flags(a);
}
inline void pc_realm_idiv16(uint32_t divisor, uint16_t offset)
{
    pc_idiv16(divisor, offset);
}
inline void pc_realm_div16(uint32_t divisor, uint16_t offset)
{
    // Unsigned, where idiv16 is signed: a divisor of FFFEh counts as 65534 here and as -2 there.
    pc_div16(divisor, offset);
}
inline void pc_realm_idiv16_by10(uint16_t offset)
{
    // Only the offset is passed; the divisor is fixed in the helper called. Another divisor needs
    // pc_realm_idiv16, which takes it as an argument.
    pc_idiv16_by10(offset);
}
inline void pc_realm_idiv16_by3(uint16_t offset)
{
    pc_idiv16_by3(offset);
}
inline uint8_t pc_realm_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_realm_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_realm_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_realm_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The duel.
inline uint32_t pc_duel_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_duel_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_duel_adc16_flags(uint32_t a, uint32_t b)
{
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_duel_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_duel_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_duel_neg16_flags(uint32_t a)
{
    // Negation subtracts from zero: 0001h becomes FFFFh, and 8000h stays 8000h, as +32768 does not
    // fit in a signed word. On x86 the carry is then set for any operand but zero.
    return pc_neg16_flags(a);
}
inline uint32_t pc_duel_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_duel_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline uint8_t pc_duel_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_duel_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_duel_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_duel_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}
inline void pc_duel_mem_write8_zero(uint16_t segment, uint16_t offset)
{
    // Takes no value, so it serves only for clearing a byte; other values go through
    // pc_duel_mem_write8.
    pc_mem_write8_zero(segment, offset);
}

// The field battle.
inline uint32_t pc_battle_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_battle_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_battle_adc16_flags(uint32_t a, uint32_t b)
{
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_battle_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_battle_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_battle_sbb16_flags(uint32_t a, uint32_t b)
{
    return pc_sbb16_flags(a, b);
}
inline uint32_t pc_battle_neg16_flags(uint32_t a)
{
    return pc_neg16_flags(a);
}
inline uint32_t pc_battle_shl16_flags(uint32_t value, uint32_t count)
{
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_battle_shr16_flags(uint32_t value, uint32_t count)
{
    // For unsigned values only: 8000h shifted right by one becomes 4000h, which turns a negative
    // word positive. Signed values belong to pc_battle_sar16_flags.
    return pc_shr16_flags(value, count);
}
inline uint32_t pc_battle_sar16_flags(uint32_t value, uint32_t count)
{
    return pc_sar16_flags(value, count);
}
inline uint32_t pc_battle_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_battle_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline void pc_battle_idiv16(uint32_t divisor, uint16_t offset)
{
    pc_idiv16(divisor, offset);
}
inline uint8_t pc_battle_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_battle_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_battle_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_battle_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The melee.
inline uint32_t pc_melee_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_melee_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_melee_adc16_flags(uint32_t a, uint32_t b)
{
    return pc_adc16_flags(a, b);
}
inline uint32_t pc_melee_add_carry16_flags(uint32_t a)
{
    return pc_add_carry16_flags(a);
}
inline uint32_t pc_melee_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_melee_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_melee_sbb16_flags(uint32_t a, uint32_t b)
{
    return pc_sbb16_flags(a, b);
}
inline uint32_t pc_melee_neg16_flags(uint32_t a)
{
    return pc_neg16_flags(a);
}
inline uint32_t pc_melee_shl16_flags(uint32_t value, uint32_t count)
{
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_melee_shl16_one_flags(uint32_t a)
{
    return pc_shl16_one_flags(a);
}
inline uint32_t pc_melee_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline void pc_melee_div16(uint32_t divisor, uint16_t offset)
{
    pc_div16(divisor, offset);
}
inline void pc_melee_div8(uint32_t divisor, uint16_t offset)
{
    // The 8-bit form has room for only a byte of quotient: on x86 0200h / 2 = 100h does not fit
    // and raises a divide error, though the same numbers are fine for the 16-bit form.
    pc_div8(divisor, offset);
}
inline void pc_melee_div16_by77(uint16_t offset)
{
    pc_div16_by77(offset);
}
inline uint8_t pc_melee_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_melee_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_melee_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_melee_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    // x86 words are little-endian: 1234h is stored as 34h at the offset and 12h in the byte after
    // it, which matters where the same data is also read with the 8-bit member.
    pc_mem_write16(segment, offset, value);
}

// The resident graphics driver.
inline uint32_t pc_gfx_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_gfx_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_gfx_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_gfx_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_gfx_shl16_flags(uint32_t value, uint32_t count)
{
    // This driver shifts left by a count but right only by one bit at a time, so a longer right
    // shift takes repeated calls, and the flags are then those of the last.
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_gfx_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline uint8_t pc_gfx_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_gfx_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_gfx_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_gfx_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The melee's planar graphics driver.
inline uint32_t pc_egagfx_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_egagfx_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_egagfx_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_egagfx_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_egagfx_shl16_flags(uint32_t value, uint32_t count)
{
    return pc_shl16_flags(value, count);
}
inline uint32_t pc_egagfx_shr16_flags(uint32_t value, uint32_t count)
{
    return pc_shr16_flags(value, count);
}
inline uint32_t pc_egagfx_shr8_flags(uint32_t value, uint32_t count)
{
    // The 8-bit width keeps bits of the high byte from sliding down: the low byte of 0180h,
    // shifted right by one, gives 40h, while the whole word would give C0h there.
    return pc_shr8_flags(value, count);
}
inline uint32_t pc_egagfx_shr16_one_flags(uint32_t a)
{
    return pc_shr16_one_flags(a);
}
inline uint8_t pc_egagfx_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_egagfx_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_egagfx_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_egagfx_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The speaker sound driver.
inline uint32_t pc_spkdrv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_spkdrv_sub8_flags(uint32_t a, uint32_t b)
{
    // An x86 compare is a subtraction whose result is dropped, so a caller may want only the flags
    // of this call: equal operands give zero and set the zero flag.
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_spkdrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_spkdrv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_spkdrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_spkdrv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_spkdrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The Tandy sound driver.
inline uint32_t pc_tandydrv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_tandydrv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
// With 0000h - 0001h the word wraps to FFFFh and the carry reports the borrow.
inline uint32_t pc_tandydrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_tandydrv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_tandydrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_tandydrv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_tandydrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The AdLib sound driver.
inline uint32_t pc_adlibdrv_add8_flags(uint32_t a, uint32_t b)
{
    return pc_add8_flags(a, b);
}
inline uint32_t pc_adlibdrv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_adlibdrv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_adlibdrv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint32_t pc_adlibdrv_shl16_one_flags(uint32_t a)
{
    // Doubles the word and moves its top bit into the carry: 8001h becomes 0002h with the carry
    // set.
    return pc_shl16_one_flags(a);
}
inline uint8_t pc_adlibdrv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_adlibdrv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_adlibdrv_mem_read16(uint16_t segment, uint16_t offset)
{
    return pc_mem_read16(segment, offset);
}
inline void pc_adlibdrv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}

// The MT-32 sound driver.
inline uint32_t pc_mt32drv_add16_flags(uint32_t a, uint32_t b)
{
    return pc_add16_flags(a, b);
}
inline uint32_t pc_mt32drv_add1_16_flags(uint32_t a)
{
    // Goes through the ordinary addition with 1 as second operand, so FFFFh becomes 0000h and the
    // carry is set. The x86 INC instruction leaves the carry alone, so the two are not
    // interchangeable where a later step reads it.
    return pc_add16_flags(a, 1);
}
inline uint32_t pc_mt32drv_sub8_flags(uint32_t a, uint32_t b)
{
    return pc_sub8_flags(a, b);
}
inline uint32_t pc_mt32drv_sub16_flags(uint32_t a, uint32_t b)
{
    return pc_sub16_flags(a, b);
}
inline uint8_t pc_mt32drv_mem_read8(uint16_t segment, uint16_t offset)
{
    return pc_mem_read8(segment, offset);
}
inline void pc_mt32drv_mem_write8(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write8(segment, offset, value);
}
inline uint16_t pc_mt32drv_mem_read16(uint16_t segment, uint16_t offset)
{
    // The unsigned 16-bit result widens with zeros when it goes into a 32-bit operand: FFFFh
    // arrives as 0000FFFFh, not as -1.
    return pc_mem_read16(segment, offset);
}
inline void pc_mt32drv_mem_write16(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_mem_write16(segment, offset, value);
}
