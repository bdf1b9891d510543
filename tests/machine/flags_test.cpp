// The flag and memory helper family: one table of cases per operation, run
// over every module's member of that operation, so each copy is held to the
// same 8086 rules; the divide-error path as death tests; the memory members'
// planar diversion; the stack's words through the same rule.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "drivers/egagfx_members.h"
#include "drivers/gfx_members.h"
#include "game/battle/battle_members.h"
#include "game/duel/duel_members.h"
#include "game/melee/melee_members.h"
#include "game/realm/realm_members.h"
#include "game/title/title_members.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "sound/sound_members.h"
#include "tests/support/machine_fixture.h"

using StackWords = MachineTest;

namespace {

using Binary = uint32_t (*)(uint32_t, uint32_t);
using Unary = uint32_t (*)(uint32_t);
using Divide = void (*)(uint32_t, uint16_t);
using DivideConst = void (*)(uint16_t);
using Read8 = uint8_t (*)(uint16_t, uint16_t);
using Read16 = uint16_t (*)(uint16_t, uint16_t);
using Write = void (*)(uint16_t, uint16_t, uint32_t);
using WriteZero = void (*)(uint16_t, uint16_t);
using Fn = std::variant<Binary, Unary, Divide, DivideConst, Read8, Read16, Write, WriteZero>;

// One helper of one module. The op picks the rows of the case tables that apply, and the type held
// in fn decides how it is called, so a new helper needs only a row in MEMBERS if its op already
// has cases.
struct Member {
    // Becomes the test's name, so it must be unique and made only of letters, digits and
    // underscores.
    const char* name;
    // Has to match the op of a case row exactly or begin with "mem_"; otherwise no case runs and
    // the test fails.
    const char* op;
    // The 8-bit and 16-bit reads differ by return type, but both writes share the type Write and
    // are told apart by op.
    Fn fn;
};

// GoogleTest finds this by argument lookup and prints the helper's name for a parameter instead of
// its raw bytes.
void PrintTo(const Member& m, std::ostream* os)
{
    *os << m.name;
}

// Modules carry different sets of helpers, so the list is not a full grid. A helper left out here
// is not tested at all, as nothing else in these tests reaches it.
const Member MEMBERS[] = {
    {"title_add16_flags", "add16_flags", Fn{pc_title_add16_flags}},
    {"title_adc16_flags", "adc16_flags", Fn{pc_title_adc16_flags}},
    {"title_sub8_flags", "sub8_flags", Fn{pc_title_sub8_flags}},
    {"title_sub16_flags", "sub16_flags", Fn{pc_title_sub16_flags}},
    {"title_neg16_flags", "neg16_flags", Fn{pc_title_neg16_flags}},
    {"title_sar16_flags", "sar16_flags", Fn{pc_title_sar16_flags}},
    {"title_shl16_one_flags", "shl16_one_flags", Fn{pc_title_shl16_one_flags}},
    {"title_shr16_one_flags", "shr16_one_flags", Fn{pc_title_shr16_one_flags}},
    {"title_idiv16", "idiv16", Fn{pc_title_idiv16}},
    {"title_mem_read8", "mem_read8", Fn{pc_title_mem_read8}},
    {"title_mem_write8", "mem_write8", Fn{pc_title_mem_write8}},
    {"title_mem_read16", "mem_read16", Fn{pc_title_mem_read16}},
    {"title_mem_write16", "mem_write16", Fn{pc_title_mem_write16}},
    {"realm_add8_flags", "add8_flags", Fn{pc_realm_add8_flags}},
    {"realm_add16_flags", "add16_flags", Fn{pc_realm_add16_flags}},
    {"realm_adc16_flags", "adc16_flags", Fn{pc_realm_adc16_flags}},
    {"realm_add_carry16_flags", "add_carry16_flags", Fn{pc_realm_add_carry16_flags}},
    {"realm_sub8_flags", "sub8_flags", Fn{pc_realm_sub8_flags}},
    {"realm_sub16_flags", "sub16_flags", Fn{pc_realm_sub16_flags}},
    {"realm_sbb16_flags", "sbb16_flags", Fn{pc_realm_sbb16_flags}},
    {"realm_neg16_flags", "neg16_flags", Fn{pc_realm_neg16_flags}},
    {"realm_shl16_flags", "shl16_flags", Fn{pc_realm_shl16_flags}},
    {"realm_shr16_flags", "shr16_flags", Fn{pc_realm_shr16_flags}},
    {"realm_shl16_one_flags", "shl16_one_flags", Fn{pc_realm_shl16_one_flags}},
    {"realm_shr16_one_flags", "shr16_one_flags", Fn{pc_realm_shr16_one_flags}},
    {"realm_sar16_by2_flags", "sar16_by2_flags", Fn{pc_realm_sar16_by2_flags}},
    {"realm_sar16_by3_flags", "sar16_by3_flags", Fn{pc_realm_sar16_by3_flags}},
    {"realm_sar16_by7_flags", "sar16_by7_flags", Fn{pc_realm_sar16_by7_flags}},
    {"realm_idiv16", "idiv16", Fn{pc_realm_idiv16}},
    {"realm_div16", "div16", Fn{pc_realm_div16}},
    {"realm_idiv16_by10", "idiv16_by10", Fn{pc_realm_idiv16_by10}},
    {"realm_idiv16_by3", "idiv16_by3", Fn{pc_realm_idiv16_by3}},
    {"realm_mem_read8", "mem_read8", Fn{pc_realm_mem_read8}},
    {"realm_mem_write8", "mem_write8", Fn{pc_realm_mem_write8}},
    {"realm_mem_read16", "mem_read16", Fn{pc_realm_mem_read16}},
    {"realm_mem_write16", "mem_write16", Fn{pc_realm_mem_write16}},
    {"duel_add8_flags", "add8_flags", Fn{pc_duel_add8_flags}},
    {"duel_add16_flags", "add16_flags", Fn{pc_duel_add16_flags}},
    {"duel_adc16_flags", "adc16_flags", Fn{pc_duel_adc16_flags}},
    {"duel_sub8_flags", "sub8_flags", Fn{pc_duel_sub8_flags}},
    {"duel_sub16_flags", "sub16_flags", Fn{pc_duel_sub16_flags}},
    {"duel_neg16_flags", "neg16_flags", Fn{pc_duel_neg16_flags}},
    {"duel_shl16_one_flags", "shl16_one_flags", Fn{pc_duel_shl16_one_flags}},
    {"duel_shr16_one_flags", "shr16_one_flags", Fn{pc_duel_shr16_one_flags}},
    {"duel_mem_read8", "mem_read8", Fn{pc_duel_mem_read8}},
    {"duel_mem_write8", "mem_write8", Fn{pc_duel_mem_write8}},
    {"duel_mem_read16", "mem_read16", Fn{pc_duel_mem_read16}},
    {"duel_mem_write16", "mem_write16", Fn{pc_duel_mem_write16}},
    {"duel_mem_write8_zero", "mem_write8_zero", Fn{pc_duel_mem_write8_zero}},
    {"battle_add8_flags", "add8_flags", Fn{pc_battle_add8_flags}},
    {"battle_add16_flags", "add16_flags", Fn{pc_battle_add16_flags}},
    {"battle_adc16_flags", "adc16_flags", Fn{pc_battle_adc16_flags}},
    {"battle_sub8_flags", "sub8_flags", Fn{pc_battle_sub8_flags}},
    {"battle_sub16_flags", "sub16_flags", Fn{pc_battle_sub16_flags}},
    {"battle_sbb16_flags", "sbb16_flags", Fn{pc_battle_sbb16_flags}},
    {"battle_neg16_flags", "neg16_flags", Fn{pc_battle_neg16_flags}},
    {"battle_shl16_flags", "shl16_flags", Fn{pc_battle_shl16_flags}},
    {"battle_shr16_flags", "shr16_flags", Fn{pc_battle_shr16_flags}},
    {"battle_sar16_flags", "sar16_flags", Fn{pc_battle_sar16_flags}},
    {"battle_shl16_one_flags", "shl16_one_flags", Fn{pc_battle_shl16_one_flags}},
    {"battle_shr16_one_flags", "shr16_one_flags", Fn{pc_battle_shr16_one_flags}},
    {"battle_idiv16", "idiv16", Fn{pc_battle_idiv16}},
    {"battle_mem_read8", "mem_read8", Fn{pc_battle_mem_read8}},
    {"battle_mem_write8", "mem_write8", Fn{pc_battle_mem_write8}},
    {"battle_mem_read16", "mem_read16", Fn{pc_battle_mem_read16}},
    {"battle_mem_write16", "mem_write16", Fn{pc_battle_mem_write16}},
    {"melee_add8_flags", "add8_flags", Fn{pc_melee_add8_flags}},
    {"melee_add16_flags", "add16_flags", Fn{pc_melee_add16_flags}},
    {"melee_adc16_flags", "adc16_flags", Fn{pc_melee_adc16_flags}},
    {"melee_add_carry16_flags", "add_carry16_flags", Fn{pc_melee_add_carry16_flags}},
    {"melee_sub8_flags", "sub8_flags", Fn{pc_melee_sub8_flags}},
    {"melee_sub16_flags", "sub16_flags", Fn{pc_melee_sub16_flags}},
    {"melee_sbb16_flags", "sbb16_flags", Fn{pc_melee_sbb16_flags}},
    {"melee_neg16_flags", "neg16_flags", Fn{pc_melee_neg16_flags}},
    {"melee_shl16_flags", "shl16_flags", Fn{pc_melee_shl16_flags}},
    {"melee_shl16_one_flags", "shl16_one_flags", Fn{pc_melee_shl16_one_flags}},
    {"melee_shr16_one_flags", "shr16_one_flags", Fn{pc_melee_shr16_one_flags}},
    {"melee_div16", "div16", Fn{pc_melee_div16}},
    {"melee_div8", "div8", Fn{pc_melee_div8}},
    {"melee_div16_by77", "div16_by77", Fn{pc_melee_div16_by77}},
    {"melee_mem_read8", "mem_read8", Fn{pc_melee_mem_read8}},
    {"melee_mem_write8", "mem_write8", Fn{pc_melee_mem_write8}},
    {"melee_mem_read16", "mem_read16", Fn{pc_melee_mem_read16}},
    {"melee_mem_write16", "mem_write16", Fn{pc_melee_mem_write16}},
    {"gfx_add8_flags", "add8_flags", Fn{pc_gfx_add8_flags}},
    {"gfx_add16_flags", "add16_flags", Fn{pc_gfx_add16_flags}},
    {"gfx_sub8_flags", "sub8_flags", Fn{pc_gfx_sub8_flags}},
    {"gfx_sub16_flags", "sub16_flags", Fn{pc_gfx_sub16_flags}},
    {"gfx_shl16_flags", "shl16_flags", Fn{pc_gfx_shl16_flags}},
    {"gfx_shr16_one_flags", "shr16_one_flags", Fn{pc_gfx_shr16_one_flags}},
    {"gfx_mem_read8", "mem_read8", Fn{pc_gfx_mem_read8}},
    {"gfx_mem_write8", "mem_write8", Fn{pc_gfx_mem_write8}},
    {"gfx_mem_read16", "mem_read16", Fn{pc_gfx_mem_read16}},
    {"gfx_mem_write16", "mem_write16", Fn{pc_gfx_mem_write16}},
    {"egagfx_add8_flags", "add8_flags", Fn{pc_egagfx_add8_flags}},
    {"egagfx_add16_flags", "add16_flags", Fn{pc_egagfx_add16_flags}},
    {"egagfx_sub8_flags", "sub8_flags", Fn{pc_egagfx_sub8_flags}},
    {"egagfx_sub16_flags", "sub16_flags", Fn{pc_egagfx_sub16_flags}},
    {"egagfx_shl16_flags", "shl16_flags", Fn{pc_egagfx_shl16_flags}},
    {"egagfx_shr16_flags", "shr16_flags", Fn{pc_egagfx_shr16_flags}},
    {"egagfx_shr8_flags", "shr8_flags", Fn{pc_egagfx_shr8_flags}},
    {"egagfx_shr16_one_flags", "shr16_one_flags", Fn{pc_egagfx_shr16_one_flags}},
    {"egagfx_mem_read8", "mem_read8", Fn{pc_egagfx_mem_read8}},
    {"egagfx_mem_write8", "mem_write8", Fn{pc_egagfx_mem_write8}},
    {"egagfx_mem_read16", "mem_read16", Fn{pc_egagfx_mem_read16}},
    {"egagfx_mem_write16", "mem_write16", Fn{pc_egagfx_mem_write16}},
    {"spkdrv_add16_flags", "add16_flags", Fn{pc_spkdrv_add16_flags}},
    {"spkdrv_sub8_flags", "sub8_flags", Fn{pc_spkdrv_sub8_flags}},
    {"spkdrv_sub16_flags", "sub16_flags", Fn{pc_spkdrv_sub16_flags}},
    {"spkdrv_mem_read8", "mem_read8", Fn{pc_spkdrv_mem_read8}},
    {"spkdrv_mem_write8", "mem_write8", Fn{pc_spkdrv_mem_write8}},
    {"spkdrv_mem_read16", "mem_read16", Fn{pc_spkdrv_mem_read16}},
    {"spkdrv_mem_write16", "mem_write16", Fn{pc_spkdrv_mem_write16}},
    {"tandydrv_add16_flags", "add16_flags", Fn{pc_tandydrv_add16_flags}},
    {"tandydrv_sub8_flags", "sub8_flags", Fn{pc_tandydrv_sub8_flags}},
    {"tandydrv_sub16_flags", "sub16_flags", Fn{pc_tandydrv_sub16_flags}},
    {"tandydrv_mem_read8", "mem_read8", Fn{pc_tandydrv_mem_read8}},
    {"tandydrv_mem_write8", "mem_write8", Fn{pc_tandydrv_mem_write8}},
    {"tandydrv_mem_read16", "mem_read16", Fn{pc_tandydrv_mem_read16}},
    {"tandydrv_mem_write16", "mem_write16", Fn{pc_tandydrv_mem_write16}},
    {"adlibdrv_add8_flags", "add8_flags", Fn{pc_adlibdrv_add8_flags}},
    {"adlibdrv_add16_flags", "add16_flags", Fn{pc_adlibdrv_add16_flags}},
    {"adlibdrv_sub8_flags", "sub8_flags", Fn{pc_adlibdrv_sub8_flags}},
    {"adlibdrv_sub16_flags", "sub16_flags", Fn{pc_adlibdrv_sub16_flags}},
    {"adlibdrv_shl16_one_flags", "shl16_one_flags", Fn{pc_adlibdrv_shl16_one_flags}},
    {"adlibdrv_mem_read8", "mem_read8", Fn{pc_adlibdrv_mem_read8}},
    {"adlibdrv_mem_write8", "mem_write8", Fn{pc_adlibdrv_mem_write8}},
    {"adlibdrv_mem_read16", "mem_read16", Fn{pc_adlibdrv_mem_read16}},
    {"adlibdrv_mem_write16", "mem_write16", Fn{pc_adlibdrv_mem_write16}},
    {"mt32drv_add16_flags", "add16_flags", Fn{pc_mt32drv_add16_flags}},
    {"mt32drv_add1_16_flags", "add1_16_flags", Fn{pc_mt32drv_add1_16_flags}},
    {"mt32drv_sub8_flags", "sub8_flags", Fn{pc_mt32drv_sub8_flags}},
    {"mt32drv_sub16_flags", "sub16_flags", Fn{pc_mt32drv_sub16_flags}},
    {"mt32drv_mem_read8", "mem_read8", Fn{pc_mt32drv_mem_read8}},
    {"mt32drv_mem_write8", "mem_write8", Fn{pc_mt32drv_mem_write8}},
    {"mt32drv_mem_read16", "mem_read16", Fn{pc_mt32drv_mem_read16}},
    {"mt32drv_mem_write16", "mem_write16", Fn{pc_mt32drv_mem_write16}},
};

// A flag the helper must not write keeps this value.
constexpr uint8_t KEPT = 7;
// Lies outside 0 and 1, so it cannot be taken for a flag's value.
constexpr int U = -1;

// a, b (the count for shifts, unused for one-operand helpers), the carry
// going in (U: the helper does not read it), the result under the mask and
// the flags (U: not written).
struct FlagCase {
    const char* op;
    // Operands may have bits above the helper's width, to pin down what becomes of them. With
    // add8_flags, FFh + 1201h gives 1200h: the low bytes wrap to 00h, the 12h of b stays, and the
    // carry goes to CF only.
    uint32_t a, b;
    int cf_in;
    // The helper's return value is masked before the comparison, so the expected result may not
    // have bits outside the mask.
    uint32_t result, mask;
    int cf, zf, sf, of, pf, af;
};

// Compares the whole 32-bit return value, for helpers whose upper bits are part of the result.
// Rows with FFFFh or FFh check only the low word or byte.
constexpr uint32_t ALL = 0xFFFFFFFFu;

// The rows sit on the edges where flags go wrong. For sbb16_flags, 0000h - FFFFh - 1 gives 0000h
// with CF set, so the borrow must be worked out in more than 16 bits. Shift counts are taken
// modulo 32, so 33 shifts once: 8000h becomes 10000h, CF is 1 and the low word is zero. The sar
// rows extend the sign over 32 bits: 8000h by 20 gives FFFFFFFFh. PF looks at the low byte alone,
// so 8000h has even parity.
const FlagCase FLAG_CASES[] = {
    // op, a, b, carry in, result, mask, then cf zf sf of pf af
    {"add8_flags", 0xFF, 0x1201, U, 0x1200, ALL, 1, 1, 0, 0, 1, 1},
    {"add8_flags", 0x7F, 0x01, U, 0x80, ALL, 0, 0, 1, 1, 0, 1},
    {"add8_flags", 0x80, 0x80, U, 0x00, ALL, 1, 1, 0, 1, 1, 0},
    {"add16_flags", 0xFFFF, 0x30001, U, 0x30000, ALL, 1, 1, 0, 0, 1, 1},
    {"add16_flags", 0x7FFF, 0x0001, U, 0x8000, ALL, 0, 0, 1, 1, 1, 1},
    {"add16_flags", 0x1234, 0x4321, U, 0x5555, ALL, 0, 0, 0, 0, 1, 0},
    {"add1_16_flags", 0xFFFF, 0, U, 0x0000, 0xFFFF, 1, 1, 0, 0, 1, 1},
    {"add1_16_flags", 0x7FFF, 0, U, 0x8000, 0xFFFF, 0, 0, 1, 1, 1, 1},
    {"adc16_flags", 0xFFFF, 0x0000, 1, 0x10000, ALL, 1, 1, 0, 0, 1, 1},
    {"adc16_flags", 0x7FFF, 0x0000, 1, 0x8000, ALL, 0, 0, 1, 1, 1, 1},
    {"adc16_flags", 0x0001, 0x0002, 0, 0x0003, ALL, 0, 0, 0, 0, 1, 0},
    {"adc16_flags", 0xFFFF, 0xFFFF, 1, 0x1FFFF, ALL, 1, 0, 1, 0, 1, 1},
    {"add_carry16_flags", 0xFFFF, 0, 1, 0x10000, ALL, 1, 1, 0, 0, 1, 1},
    {"add_carry16_flags", 0x7FFF, 0, 1, 0x8000, ALL, 0, 0, 1, 1, 1, 1},
    {"add_carry16_flags", 0x1234, 0, 0, 0x1234, ALL, 0, 0, 0, 0, 0, 0},
    {"sub8_flags", 0x00, 0x01, U, 0xFF, 0xFF, 1, 0, 1, 0, 1, 1},
    {"sub8_flags", 0x80, 0x01, U, 0x7F, 0xFF, 0, 0, 0, 1, 0, 1},
    {"sub8_flags", 0x142, 0x42, U, 0x00, 0xFF, 0, 1, 0, 0, 1, 0},
    {"sub16_flags", 0x0000, 0x0001, U, 0xFFFF, 0xFFFF, 1, 0, 1, 0, 1, 1},
    {"sub16_flags", 0x8000, 0x0001, U, 0x7FFF, 0xFFFF, 0, 0, 0, 1, 1, 1},
    {"sub16_flags", 0x10005, 0x0005, U, 0x0000, 0xFFFF, 0, 1, 0, 0, 1, 0},
    {"sbb16_flags", 0x0000, 0x0000, 1, 0xFFFF, 0xFFFF, 1, 0, 1, 0, 1, 1},
    {"sbb16_flags", 0x0000, 0xFFFF, 1, 0x0000, 0xFFFF, 1, 1, 0, 0, 1, 1},
    {"sbb16_flags", 0x8000, 0x0000, 1, 0x7FFF, 0xFFFF, 0, 0, 0, 1, 1, 1},
    {"sbb16_flags", 0x0005, 0x0003, 0, 0x0002, 0xFFFF, 0, 0, 0, 0, 0, 0},
    {"neg16_flags", 0x0000, 0, U, 0x0000, 0xFFFF, 0, 1, 0, 0, 1, 0},
    {"neg16_flags", 0x8000, 0, U, 0x8000, 0xFFFF, 1, 0, 1, 1, 1, 0},
    {"neg16_flags", 0x0001, 0, U, 0xFFFF, 0xFFFF, 1, 0, 1, 0, 1, 1},

    // Shifts: counts 0 and 32 change nothing; 16 and 17 go past the word.
    {"shl16_flags", 0x4000, 1, U, 0x8000, ALL, 0, 0, 1, 1, 1, U},
    {"shl16_flags", 0x1234, 0, U, 0x1234, ALL, U, U, U, U, U, U},
    {"shl16_flags", 0x1234, 32, U, 0x1234, ALL, U, U, U, U, U, U},
    {"shl16_flags", 0x8001, 16, U, 0x80010000, ALL, 1, 1, 0, 1, 1, U},
    {"shl16_flags", 0xFFFF, 17, U, 0xFFFE0000, ALL, 0, 1, 0, 0, 1, U},
    {"shl16_flags", 0x8000, 33, U, 0x10000, ALL, 1, 1, 0, 1, 1, U},
    {"shl16_flags", 0x50001, 1, U, 0x0002, ALL, 0, 0, 0, 0, 0, U},
    {"shr16_flags", 0x8001, 16, U, 0x0000, ALL, 1, 1, 0, 0, 1, U},
    {"shr16_flags", 0xFFFF, 17, U, 0x0000, ALL, 0, 1, 0, 0, 1, U},
    {"shr16_flags", 0x8001, 1, U, 0x4000, ALL, 1, 0, 0, 1, 1, U},
    {"shr16_flags", 0xF0F0, 4, U, 0x0F0F, ALL, 0, 0, 0, 0, 1, U},
    {"shr16_flags", 0x1234, 0, U, 0x1234, ALL, U, U, U, U, U, U},
    {"shr16_flags", 0x1234, 32, U, 0x1234, ALL, U, U, U, U, U, U},
    {"shr8_flags", 0x81, 1, U, 0x40, ALL, 1, 0, 0, 1, 0, U},
    {"shr8_flags", 0x80, 8, U, 0x00, ALL, 1, 1, 0, 0, 1, U},
    {"shr8_flags", 0xFF, 9, U, 0x00, ALL, 0, 1, 0, 0, 1, U},
    {"shr8_flags", 0x1FF, 4, U, 0x0F, ALL, 1, 0, 0, 0, 1, U},
    {"shr8_flags", 0x12, 0, U, 0x12, ALL, U, U, U, U, U, U},
    {"shr8_flags", 0x12, 32, U, 0x12, ALL, U, U, U, U, U, U},
    {"sar16_flags", 0x8000, 20, U, 0xFFFFFFFF, ALL, 1, 0, 1, 0, 1, U},
    {"sar16_flags", 0x8000, 16, U, 0xFFFFFFFF, ALL, 1, 0, 1, 0, 1, U},
    {"sar16_flags", 0x4000, 17, U, 0x0000, ALL, 0, 1, 0, 0, 1, U},
    {"sar16_flags", 0xC001, 1, U, 0xFFFFE000, ALL, 1, 0, 1, 0, 1, U},
    {"sar16_flags", 0x0100, 9, U, 0x0000, ALL, 1, 1, 0, 0, 1, U},
    {"sar16_flags", 0x7FFF, 15, U, 0x0000, ALL, 1, 1, 0, 0, 1, U},
    {"sar16_flags", 0x1234, 0, U, 0x1234, ALL, U, U, U, U, U, U},
    {"sar16_flags", 0x1234, 32, U, 0x1234, ALL, U, U, U, U, U, U},
    {"shl16_one_flags", 0x4000, 0, U, 0x8000, ALL, 0, 0, 1, 1, 1, U},
    {"shl16_one_flags", 0x38000, 0, U, 0x30000, ALL, 1, 1, 0, 1, 1, U},
    {"shl16_one_flags", 0xC000, 0, U, 0x8000, ALL, 1, 0, 1, 0, 1, U},
    {"shr16_one_flags", 0x8001, 0, U, 0x4000, ALL, 1, 0, 0, 1, 1, U},
    {"shr16_one_flags", 0x0001, 0, U, 0x0000, ALL, 1, 1, 0, 0, 1, U},
    {"shr16_one_flags", 0x10002, 0, U, 0x0001, ALL, 0, 0, 0, 0, 0, U},
    {"sar16_by2_flags", 0x8003, 0, U, 0xFFFFE000, ALL, 1, 0, 1, 0, 1, U},
    {"sar16_by2_flags", 0x0004, 0, U, 0x0001, ALL, 0, 0, 0, 0, 0, U},
    {"sar16_by3_flags", 0x0004, 0, U, 0x0000, ALL, 1, 1, 0, 0, 1, U},
    {"sar16_by3_flags", 0xFFF8, 0, U, 0xFFFFFFFF, ALL, 0, 0, 1, 0, 1, U},
    {"sar16_by7_flags", 0x4040, 0, U, 0x0080, ALL, 1, 0, 0, 0, 0, U},
    {"sar16_by7_flags", 0xFF80, 0, U, 0xFFFFFFFF, ALL, 0, 0, 1, 0, 1, U},
};

// DX:AX in, the divisor (unused by the constant divides), and either the
// trap or AX and DX out.
struct DivideCase {
    // Compared with Member::op, like the op of a flag case.
    const char* op;
    // Wider than the operand on purpose: idiv16 by 10002h divides by 2, and div16 by 10000h or
    // div8 by 100h sees a zero divisor and traps.
    uint32_t divisor;
    uint16_t dx, ax;
    // When set, the two expected outputs are not looked at.
    bool trap;
    // The 16-bit divides leave the quotient in AX and the remainder in DX. div8 packs both into AX
    // and keeps DX: 100 / 7 is 14 remainder 2, so AX is 020Eh.
    uint16_t ax_out, dx_out;
};

// Pairs of rows mark the limit between a quotient that fits and a trap. Divided by 10, 0004:FFFF
// is 327679 and gives 32767 remainder 9; one more, 0005:0000, would give 32768 and traps. On the
// negative side -32768 still fits: FFFF:0000 is -65536, and by 2 it gives 8000h. Signed division
// rounds towards zero and the remainder takes the dividend's sign: -7 / 2 is -3 remainder -1.
const DivideCase DIVIDE_CASES[] = {
    {"idiv16", 2, 0xFFFF, 0xFFF9, false, 0xFFFD, 0xFFFF},
    {"idiv16", 0xFFF9, 0x0000, 0x0064, false, 0xFFF2, 0x0002},
    {"idiv16", 2, 0x0000, 0xFFFE, false, 0x7FFF, 0x0000},
    {"idiv16", 2, 0xFFFF, 0x0000, false, 0x8000, 0x0000},
    {"idiv16", 0x10002, 0x0000, 0x0007, false, 0x0003, 0x0001},
    {"idiv16", 0xFFFF, 0x8000, 0x0000, true, 0, 0},
    {"idiv16", 2, 0x0001, 0x0000, true, 0, 0},
    {"idiv16", 0, 0x0000, 0x0001, true, 0, 0},
    {"div16", 2, 0x0001, 0x0000, false, 0x8000, 0x0000},
    {"div16", 0x10, 0x0000, 0xFFFF, false, 0x0FFF, 0x000F},
    {"div16", 0xFFFF, 0xFFFE, 0xFFFF, false, 0xFFFF, 0xFFFE},
    {"div16", 2, 0x0002, 0x0000, true, 0, 0},
    {"div16", 0xFFFF, 0xFFFF, 0xFFFF, true, 0, 0},
    {"div16", 0x10000, 0x0000, 0x0001, true, 0, 0},
    {"div8", 2, 0x1234, 0x01FF, false, 0x01FF, 0x1234},
    {"div8", 7, 0x0000, 0x0064, false, 0x020E, 0x0000},
    {"div8", 0x105, 0x0000, 0x0019, false, 0x0005, 0x0000},
    {"div8", 2, 0x0000, 0x0200, true, 0, 0},
    {"div8", 0x100, 0x0000, 0x0001, true, 0, 0},
    {"div16_by77", 0, 0x004C, 0xFFFF, false, 0xFFFF, 76},
    {"div16_by77", 0, 0x0000, 0x0154, false, 0x0004, 0x0020},
    {"div16_by77", 0, 0x004D, 0x0000, true, 0, 0},
    {"idiv16_by10", 0, 0xFFFF, 0xFFF9, false, 0x0000, 0xFFF9},
    {"idiv16_by10", 0, 0xFFFF, 0xFF9C, false, 0xFFF6, 0x0000},
    {"idiv16_by10", 0, 0x0004, 0xFFFF, false, 0x7FFF, 0x0009},
    {"idiv16_by10", 0, 0xFFFA, 0xFFFF, false, 0x8000, 0xFFFF},
    {"idiv16_by10", 0, 0x0005, 0x0000, true, 0, 0},
    {"idiv16_by10", 0, 0xFFFA, 0xFFF6, true, 0, 0},
    {"idiv16_by3", 0, 0x0000, 0x000B, false, 0x0003, 0x0002},
    {"idiv16_by3", 0, 0xFFFF, 0xFFF5, false, 0xFFFD, 0xFFFE},
    {"idiv16_by3", 0, 0x0001, 0x7FFD, false, 0x7FFF, 0x0000},
    {"idiv16_by3", 0, 0x0001, 0x8000, true, 0, 0},
};

// Passed as the place of the divide. It appears in the message of a divide error, so the text
// expected in the death tests has to change with it.
constexpr uint16_t DIVIDE_OFFSET = 0x0A5C;

// Must run before each helper call. Flags start as 7, which no helper would store as a flag, so a
// write of either 0 or 1 to a flag that should be left alone shows up.
void preset_flags(int cf_in)
{
    // For U the carry goes in as 7 too, so a helper that reads a carry it should ignore is likely
    // to give a wrong result.
    cpu.cf = cf_in == U ? KEPT : static_cast<uint8_t>(cf_in);
    cpu.zf = cpu.sf = cpu.of = cpu.pf = cpu.af = cpu.df = KEPT;
}

// Turns U into the preset value: "not written" is checked as "still 7", which holds only after
// preset_flags. The name makes the failure say which flag differs.
void expect_flag(const char* name, uint8_t actual, int expected)
{
    EXPECT_EQ(actual, expected == U ? KEPT : expected) << name;
}

// For the divides, which leave every flag as it was. It needs preset_flags(U) beforehand, as a
// carry of 0 or 1 going in would fail the first check.
void expect_flags_kept()
{
    expect_flag("cf", cpu.cf, U);
    expect_flag("zf", cpu.zf, U);
    expect_flag("sf", cpu.sf, U);
    expect_flag("of", cpu.of, U);
    expect_flag("pf", cpu.pf, U);
    expect_flag("af", cpu.af, U);
    expect_flag("df", cpu.df, U);
}

// Loads DX:AX and calls the helper in whichever of the two divide forms it has. The results stay
// in cpu for the caller to compare; on a trap case the call does not return.
void divide(const Fn& fn, const DivideCase& c)
{
    cpu.ax = c.ax;
    cpu.dx = c.dx;
    if (auto f = std::get_if<Divide>(&fn)) {
        (*f)(c.divisor, DIVIDE_OFFSET);
    } else {
        // The constant divides have the divisor built in and take just the offset. If fn held any
        // other type, std::get would throw and the test would fail.
        std::get<DivideConst>(fn)(DIVIDE_OFFSET);
    }
}

// Fresh emulated memory state for the memory members.
void memory_fixture()
{
    // Turns planar mode off, which the first checks of each branch rely on; the branches switch it
    // on themselves part of the way through.
    vga_reset();
    // The 16-bit read cases map segment 3886h to an image through these two. Clearing both makes
    // each helper start without such a mapping.
    current_data_segment = 0;
    data_segment_image = nullptr;
}

// Picks the checks by the type in fn. Bytes are planted or inspected directly through pc_linear
// and vga_planes, so the helper under test is never used to check itself. The order of the
// branches matters: mem_write8 has to be caught before the plain Write branch, which takes what is
// left as mem_write16.
void run_memory_cases(const Member& m)
{
    memory_fixture();
    if (auto read8 = std::get_if<Read8>(&m.fn)) {
        *pc_linear(0x12345) = 0x5A;
        // 1234:0005 is 12340h + 5 = linear 12345h, the byte planted above.
        EXPECT_EQ((*read8)(0x1234, 0x0005), 0x5A);
        *pc_linear(0xA0010) = 0x33;
        EXPECT_EQ((*read8)(0xA000, 0x0010), 0x33); // planar mode off
        // Mode 0Dh is a 16-colour planar mode. From here on reads through A000h come from the
        // planes, and the different values 33h and 44h show which store answered.
        vga_set_mode(0x0D);
        vga_planes[0][0x0010] = 0x44;
        EXPECT_EQ((*read8)(0xA000, 0x0010), 0x44);
        // A001:0000 is the same place as A000:0010, so the segment's distance from A000h has to be
        // added to the offset within the plane.
        EXPECT_EQ((*read8)(0xA001, 0x0000), 0x44);
        // 9FFF:0020 is also linear A0010h, yet it reads plain memory.
        EXPECT_EQ((*read8)(0x9FFF, 0x0020), 0x33); // the segment decides, not the address
        // AFFF:0010 works out to plane offset 10000h, one past the 64 KB of a plane, and reads as
        // FFh.
        EXPECT_EQ((*read8)(0xAFFF, 0x0010), 0xFF); // past the planes' window
    } else if (auto write = std::get_if<Write>(&m.fn); write && std::string(m.op) == "mem_write8") {
        (*write)(0x1234, 0x0005, 0x1A5);
        // Only the low byte of 1A5h is stored.
        EXPECT_EQ(*pc_linear(0x12345), 0xA5);
        vga_set_mode(0x0D);
        (*write)(0xA000, 0x0010, 0x77);
        // One plane stands for the set that the write mask lets through after the mode is set.
        EXPECT_EQ(vga_planes[2][0x0010], 0x77);
        // The plain byte under the window is still zero, so the write went to the planes instead
        // of to both places.
        EXPECT_EQ(*pc_linear(0xA0010), 0);
        (*write)(0x9FFF, 0x0020, 0x66);
        // The same linear address reached through 9FFFh goes to plain memory, and the next line
        // shows the plane kept its 77h.
        EXPECT_EQ(*pc_linear(0xA0010), 0x66);
        EXPECT_EQ(vga_planes[2][0x0010], 0x77);
    } else if (auto zero = std::get_if<WriteZero>(&m.fn)) {
        *pc_linear(0x12345) = 0x5A;
        (*zero)(0x1234, 0x0005);
        EXPECT_EQ(*pc_linear(0x12345), 0);
        vga_set_mode(0x0D);
        // Nonzero beforehand, so the zero found afterwards must have been written by the helper.
        vga_planes[1][3] = 0x99;
        (*zero)(0xA000, 0x0003);
        EXPECT_EQ(vga_planes[1][3], 0);
    } else if (auto read16 = std::get_if<Read16>(&m.fn)) {
        *pc_linear(0x12345) = 0x34;
        *pc_linear(0x12346) = 0x12;
        // Words are stored low byte first: 34h, then 12h, reads as 1234h.
        EXPECT_EQ((*read16)(0x1234, 0x0005), 0x1234);
        // Offset FFFFh reaches the next linear byte.
        *pc_linear(0x2FFFF) = 0xCD;
        *pc_linear(0x30000) = 0xAB;
        *pc_linear(0x20000) = 0xEE;
        // The second byte comes from linear 30000h (ABh). The EEh at 20000h is the decoy that a
        // wrap to the start of the segment would pick up.
        EXPECT_EQ((*read16)(0x2000, 0xFFFF), 0xABCD);
        // The hand-over block wraps within its 1 KB.
        pc_hand_over_block()[0x3FF] = 0x02;
        pc_hand_over_block()[0] = 0x01;
        // The low byte is the last of the block and the high byte is its first, so 02h and 01h
        // read as 0102h.
        EXPECT_EQ((*read16)(HAND_OVER_SEGMENT, 0x03FF), 0x0102);
        // The data segment is served from its image.
        current_data_segment = 0x3886;
        // The image here is the segment's own place in memory, 3886h * 16 = 38860h, so the bytes
        // below are planted relative to the same base.
        data_segment_image = pc_linear(0x38860);
        *pc_linear(0x38860 + 0x40) = 0x78;
        *pc_linear(0x38860 + 0x41) = 0x56;
        EXPECT_EQ((*read16)(0x3886, 0x0040), 0x5678);
        // Planar: two byte reads, the second wrapping within the segment.
        vga_set_mode(0x0D);
        vga_planes[0][0xFFFF] = 0x11;
        vga_planes[0][0x0000] = 0x22;
        // Unlike the plain read at offset FFFFh above, the high byte comes from offset 0000h of
        // the same plane: 11h low and 22h high make 2211h.
        EXPECT_EQ((*read16)(0xA000, 0xFFFF), 0x2211);
    } else if (auto write16 = std::get_if<Write>(&m.fn)) {
        (*write16)(0x1234, 0x0005, 0x1BEEF);
        // Of 1BEEFh only BEEFh is stored, low byte first; the 1 above the word must not spill into
        // the third byte.
        EXPECT_EQ(*pc_linear(0x12345), 0xEF);
        EXPECT_EQ(*pc_linear(0x12346), 0xBE);
        EXPECT_EQ(*pc_linear(0x12347), 0x00);
        (*write16)(0x2000, 0xFFFF, 0xABCD);
        // As with the read, a plain write at offset FFFFh runs on to linear 30000h and leaves the
        // start of the segment untouched.
        EXPECT_EQ(*pc_linear(0x2FFFF), 0xCD);
        EXPECT_EQ(*pc_linear(0x30000), 0xAB);
        EXPECT_EQ(*pc_linear(0x20000), 0x00);
        (*write16)(HAND_OVER_SEGMENT, 0x03FF, 0x0102);
        // Here the high byte wraps to the start of the 1 KB block.
        EXPECT_EQ(pc_hand_over_block()[0x3FF], 0x02);
        EXPECT_EQ(pc_hand_over_block()[0], 0x01);
        vga_set_mode(0x0D);
        // Sequencer register 2 is the mask of planes that take writes: 07h lets through planes 0
        // to 2. That is why plane 3 is expected to stay zero below.
        vga_registers.sequencer[2] = 0x07;
        (*write16)(0xA000, 0xFFFF, 0x2211);
        EXPECT_EQ(vga_planes[0][0xFFFF], 0x11);
        // The high byte wraps to offset 0000h in the planes, the same rule as for the planar read.
        EXPECT_EQ(vga_planes[1][0x0000], 0x22);
        EXPECT_EQ(vga_planes[3][0x0000], 0x00);
    } else {
        // Reached when an op starts with "mem_" but its function type has no branch here; it fails
        // instead of passing with nothing checked.
        FAIL() << "no memory cases for " << m.name;
    }
}

// Joins the machine's set-up with a Member parameter, so every row of MEMBERS becomes a test of
// its own and one broken copy does not hide the others.
class FamilyMember : public MachineTest, public ::testing::WithParamInterface<Member> {};

// Runs the rows of both tables whose op matches, then the memory cases. Flag helpers return their
// result, while divides leave theirs in AX and DX, so the two tables need separate loops.
TEST_P(FamilyMember, FollowsTheFamilyRules)
{
    const Member& m = GetParam();
    // Counts what ran, so that a misspelt op fails at the end instead of passing with no case.
    int cases = 0;
    for (const FlagCase& c : FLAG_CASES) {
        // Built as a std::string because comparing two char pointers would compare addresses and
        // not text.
        if (std::string(c.op) != m.op) {
            continue;
        }
        // Adds the operands to every failure in this pass, since all rows of an op share one test.
        SCOPED_TRACE(testing::Message() << std::hex << "a=" << c.a << " b=" << c.b << " cf=" << c.cf_in);
        ++cases;
        preset_flags(c.cf_in);
        uint32_t result;
        if (auto binary = std::get_if<Binary>(&m.fn)) {
            result = (*binary)(c.a, c.b);
        } else {
            // One-operand helpers get only a; the b in their rows is a filler.
            result = std::get<Unary>(m.fn)(c.a);
        }
        EXPECT_EQ(result & c.mask, c.result) << std::hex << result;
        expect_flag("cf", cpu.cf, c.cf);
        expect_flag("zf", cpu.zf, c.zf);
        expect_flag("sf", cpu.sf, c.sf);
        expect_flag("of", cpu.of, c.of);
        expect_flag("pf", cpu.pf, c.pf);
        expect_flag("af", cpu.af, c.af);
        // DF is no arithmetic flag, so each flag helper has to leave it alone.
        expect_flag("df", cpu.df, U);
    }
    for (const DivideCase& c : DIVIDE_CASES) {
        if (std::string(c.op) != m.op) {
            continue;
        }
        SCOPED_TRACE(testing::Message()
                     << std::hex << "dx:ax=" << c.dx << ":" << c.ax << " by " << c.divisor);
        ++cases;
        preset_flags(U);
        if (c.trap) {
            // GoogleTest runs the divide in a child process and matches the message on its stderr,
            // so the test itself goes on. The brackets are escaped because the text is a regular
            // expression.
            EXPECT_DEATH(divide(m.fn, c), "recode: divide error at 0A5C \\(no handler\\)");
            // The child's registers are lost with it, so there is no AX or DX to compare.
            continue;
        }
        divide(m.fn, c);
        EXPECT_EQ(cpu.ax, c.ax_out);
        EXPECT_EQ(cpu.dx, c.dx_out);
        // CF is included here, because preset_flags(U) gave it the kept value as well.
        expect_flags_kept();
    }
    // rfind with position 0 can only match at the very start, so this is a test for the prefix
    // "mem_".
    if (std::string(m.op).rfind("mem_", 0) == 0) {
        ++cases;
        run_memory_cases(m);
    }
    EXPECT_GT(cases, 0) << "no cases for " << m.op;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, FamilyMember, ::testing::ValuesIn(MEMBERS),
                         [](const testing::TestParamInfo<Member>& info) {
                             // Gives readable test names, such as one ending in title_idiv16, in
                             // place of numbers, so a single helper can be picked with a filter.
                             return std::string(info.param.name);
                         });

// Push and pop go through the same segment rule as the memory helpers: a stack in A000h lands in
// plain memory until a planar mode is set, then in the planes.
TEST_F(StackWords, FollowThePlanarRule)
{
    memory_fixture();
    cpu.ss = 0xA000;
    cpu.sp = 0x0000;
    // SP wraps from 0000h to FFFEh, as a push lowers it by two before it stores the word.
    pc_push(0x1234); // at A000:FFFE in plain memory
    EXPECT_EQ(*pc_linear(0xAFFFE), 0x34);
    EXPECT_EQ(*pc_linear(0xAFFFF), 0x12);
    // Mode 12h is another 16-colour planar mode, so the rule is seen to hold for more than the 0Dh
    // used above.
    vga_set_mode(0x12);
    pc_push(0xBEEF); // at A000:FFFC in the planes
    // Checking the low byte in plane 0 and the high byte in plane 3 shows that the push reached
    // both ends of the plane set.
    EXPECT_EQ(vga_planes[0][0xFFFC], 0xEF);
    EXPECT_EQ(vga_planes[3][0xFFFD], 0xBE);
    // Plain memory at the same address stays zero, so the word was diverted and not written twice.
    EXPECT_EQ(*pc_linear(0xAFFFC), 0x00);
    // Graphics register 4 chooses the plane that reads come from, so the pop below takes both
    // bytes from plane 3.
    vga_registers.graphics[4] = 3; // read map 3
    EXPECT_EQ(pc_pop(), 0xBEEF);
    // One pop undoes the second push only; the first word, pushed before the mode was set, still
    // lies in plain memory.
    EXPECT_EQ(cpu.sp, 0xFFFE);
    // Other segments stay plain.
    cpu.ss = 0x9000;
    // The push lowers SP to 000Eh, which is linear 9000Eh. The planar mode is still on, so it is
    // the segment alone that keeps this word in plain memory.
    cpu.sp = 0x0010;
    pc_push(0x5566);
    EXPECT_EQ(*pc_linear(0x9000E), 0x66);
    EXPECT_EQ(pc_pop(), 0x5566);
}

} // namespace
