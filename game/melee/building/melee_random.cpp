// The melee's random numbers: one run-time generator, seeded with single
// bytes, so the melee has at most 256 sequences and a plan seeded with a
// given byte repeats.
#include "game/melee/building/melee_building_internal.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_melee.h"

// The remainder of a signed divide (IDIV): below |n| for any non-zero n.
void melee_random_below()
{
    if (melee_enter(melee_id(0x170E))) {
        return;
    }
    MeleeFrame f;
    uint16_t x = melee_call(rtl_melee_random_next, 0x1716);
    cpu.ax = x;
    cpu.dx = (x & 0x8000u) != 0 ? 0xFFFF : 0; // cwd
    pc_melee_idiv16(f.arg(0), 0x171B);
    cpu.ax = cpu.dx;
    f.leave();
    melee_return();
}

void melee_chance_percent()
{
    if (melee_enter(melee_id(0x1726))) {
        return;
    }
    MeleeFrame f;
    uint16_t r = melee_call(melee_random_below, 0x172E, {100});
    cpu.ax = r < f.arg8(0) ? 1 : 0;
    f.leave();
    melee_return();
}

// From the clock's hundredths, or the link's random word when it has one.
void melee_seed_random()
{
    if (melee_enter(melee_id(0x4E5C))) {
        return;
    }
    MeleeFrame f(10);
    uint16_t record = static_cast<uint16_t>(cpu.bp - 10);
    melee_call(rtl_melee_current_time, 0x4E66, {record});
    uint8_t b = melee_ds8(static_cast<uint16_t>(record + 4));
    auto answer = static_cast<uint8_t>(mod_melee_random_word(b));
    melee_call(melee_seed_random_with, 0x4E77, {answer});
    f.leave();
    melee_return();
}

void melee_seed_random_with()
{
    if (melee_enter(melee_id(0x4E7C))) {
        return;
    }
    MeleeFrame f;
    uint16_t s = melee_call(melee_byte_to_word, 0x4E85, {f.arg8(0)});
    melee_call(rtl_melee_random_seed, 0x4E8B, {s});
    f.leave();
    melee_return();
}

void melee_byte_to_word()
{
    if (melee_enter(melee_id(0xA892))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = f.arg8(0);
    f.leave();
    melee_return();
}
