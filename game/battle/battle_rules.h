// Small helpers the rules' routines share: the trigonometry and the
// run-time's long arithmetic called as the program called them, a unit's
// kind and side, and 16-bit absolute values.
#pragma once

#include <cstdint>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "rtl/rtl_battle.h"

namespace battle_rules {

inline uint16_t cosine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_cosine, ret, {length, angle});
}

inline uint16_t sine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_sine, ret, {length, angle});
}

inline uint16_t add(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a + b);
}

inline uint16_t sub(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a - b);
}

inline uint16_t neg(uint16_t a)
{
    return static_cast<uint16_t>(0u - a);
}

// The 16-bit absolute value taken as unsigned: -32768 stays 32768.
inline uint16_t abs_u(uint16_t a)
{
    return (a & 0x8000) != 0 ? neg(a) : a;
}

// The signed 16-bit absolute value (-32768 stays negative).
inline int16_t abs_s(uint16_t a)
{
    return static_cast<int16_t>(abs_u(a));
}

inline uint16_t kind_of(uint16_t unit)
{
    return battle_unit16(unit, UNIT_KIND) & UNIT_KIND_MASK;
}

inline uint16_t side_of(uint16_t unit)
{
    return battle_unit16(unit, UNIT_KIND) & UNIT_ENEMY_SIDE;
}

inline uint16_t state_of(uint16_t unit)
{
    return battle_unit16(unit, UNIT_STATE);
}

inline uint16_t kind_word(uint16_t kind, uint16_t word)
{
    return battle_ds16(static_cast<uint16_t>(BATTLE_KIND_TABLE + BATTLE_KIND_SIZE * kind + word));
}

inline uint16_t table_word(uint16_t table, uint16_t index)
{
    return battle_ds16(static_cast<uint16_t>(table + 2 * index));
}

inline uint32_t sign_extend(uint16_t value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
}

// The run-time's signed 32-bit multiply and divide (they remove their
// arguments); DX:AX.
inline uint32_t long_op(void (*member)(), uint32_t a, uint32_t b, uint16_t ret)
{
    battle_call_member(member, ret,
                       {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                        static_cast<uint16_t>(b >> 16)});
    return static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
}

inline uint32_t long_multiply(uint32_t a, uint32_t b, uint16_t ret)
{
    return long_op(rtl_battle_long_multiply, a, b, ret);
}

inline uint32_t long_divide(uint32_t a, uint32_t b, uint16_t ret)
{
    return long_op(rtl_battle_long_divide, a, b, ret);
}

// The 8086's signed 16-bit divide of a by b (cwd; idiv): a zero divisor
// or a quotient that does not fit goes to the divide-error trap with the
// instruction's offset `at`.
inline int16_t divide(int16_t a, int16_t b, uint16_t at)
{
    cpu.ax = static_cast<uint16_t>(a);
    cpu.dx = a < 0 ? 0xFFFF : 0;
    pc_battle_idiv16(static_cast<uint16_t>(b), at);
    return static_cast<int16_t>(cpu.ax);
}

} // namespace battle_rules
