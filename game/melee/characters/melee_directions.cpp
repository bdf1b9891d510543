// Directions between characters and the small arithmetic the building and
// the view share with the characters' code: the opposite direction, the
// smaller and larger of two words, whether the hero faces a character.
#include "game/melee/building/melee_building_internal.h"

namespace {

uint8_t character8(uint16_t table, uint8_t i)
{
    return melee_ds8(static_cast<uint16_t>(table + i));
}

} // namespace

void melee_opposite_direction()
{
    if (melee_enter(melee_id(0x1C36))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = static_cast<uint16_t>((f.arg8(0) + 4) & 7);
    f.leave();
    melee_return();
}

void melee_larger()
{
    if (melee_enter(melee_id(0x1746))) {
        return;
    }
    MeleeFrame f;
    int16_t a = f.sarg(0), b = f.sarg(1);
    cpu.ax = static_cast<uint16_t>(a < b ? b : a);
    f.leave();
    melee_return();
}

void melee_smaller()
{
    if (melee_enter(melee_id(0x1756))) {
        return;
    }
    MeleeFrame f;
    int16_t a = f.sarg(0), b = f.sarg(1);
    cpu.ax = static_cast<uint16_t>(a > b ? b : a);
    f.leave();
    melee_return();
}

void melee_abs_difference()
{
    if (melee_enter(melee_id(0x1766))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0), b = f.arg8(1);
    uint16_t high = melee_call(melee_larger, 0x1774, {a, b});
    uint16_t low = melee_call(melee_smaller, 0x1782, {a, b});
    cpu.ax = static_cast<uint8_t>(high - low);
    f.leave();
    melee_return();
}

// Always orthogonal: on an exact diagonal (or one cell) a's facing & 6.
void melee_direction_between()
{
    if (melee_enter(melee_id(0x8986))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0), b = f.arg8(1);
    uint8_t ca = character8(MELEE_COLUMN, a), cb = character8(MELEE_COLUMN, b);
    uint8_t ra = character8(MELEE_ROW, a), rb = character8(MELEE_ROW, b);
    uint16_t dc = melee_call(melee_abs_difference, 0x89A6, {ca, cb});
    uint16_t dr = melee_call(melee_abs_difference, 0x89BC, {ra, rb});
    uint16_t d = 0;
    if (dc == dr) {
        d = character8(MELEE_FACING, a) & 6;
    } else if (dc < dr) {
        d = ra <= rb ? 4 : 0;
    } else {
        d = ca <= cb ? 2 : 6;
    }
    cpu.ax = d;
    f.leave();
    melee_return();
}

void melee_is_facing()
{
    if (melee_enter(melee_id(0x775C))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0);
    uint16_t d = melee_call(melee_direction_between, 0x776A, {a, f.arg8(1)});
    cpu.ax = d == character8(MELEE_FACING, a) ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_hero_faces()
{
    if (melee_enter(melee_id(0x7956))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_call(melee_is_facing, 0x7962, {0, f.arg8(0)});
    f.leave();
    melee_return();
}

// An empty hook point of the room-kind layout.
void melee_noop_a()
{
    if (melee_enter(melee_id(0xD4B4))) {
        return;
    }
    melee_return();
}
