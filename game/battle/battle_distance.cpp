// Distances in 1/16 pixel: the exact integer root of dx² + dy², and the
// cheap approximation the rules call, exact only below a caller's limit.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"

namespace {

// Newton's root from a guess of half the bits; 0 from 2^31 on.
uint16_t exact_root(uint16_t dx, uint16_t dy)
{
    int32_t sx = static_cast<int16_t>(dx), sy = static_cast<int16_t>(dy);
    uint32_t n = static_cast<uint32_t>(sx * sx) + static_cast<uint32_t>(sy * sy);
    if ((n & 0x80000000u) != 0 || n == 0) {
        return 0;
    }
    int k = 31;
    while ((n >> k) == 0) {
        --k;
    }
    auto g = static_cast<uint16_t>(n >> (k / 2));
    for (;;) {
        auto q = static_cast<uint16_t>(n / g);
        auto next = static_cast<uint16_t>((static_cast<uint32_t>(g) + q) >> 1);
        if (next >= g) {
            return g;
        }
        g = next;
    }
}

} // namespace

// (dx, dy).
void battle_distance()
{
    battle_enter(battle_id(0x20D0));
    BattleFrame f;
    cpu.ax = exact_root(f.arg(0), f.arg(1));
    f.leave();
    battle_return();
}

// (dx, dy, exact_below): the larger side plus a quarter of the smaller,
// bent up near the diagonal and shaved by 1/32.
void battle_distance_within()
{
    battle_enter(battle_id(0x207E));
    BattleFrame f;
    uint16_t a = battle_rules::abs_u(f.arg(0)), b = battle_rules::abs_u(f.arg(1));
    uint16_t large = a > b ? a : b, small = a > b ? b : a;
    auto t = static_cast<uint16_t>(large + (small >> 2));
    auto twice = static_cast<uint16_t>(small << 1);
    if (twice > large) {
        t = static_cast<uint16_t>(t +
                                  (static_cast<uint16_t>(3u * static_cast<uint16_t>(twice - large)) >> 4));
    }
    t = static_cast<uint16_t>(t - (t >> 5));
    cpu.ax = t < f.arg(2) ? exact_root(f.arg(0), f.arg(1)) : t;
    f.leave();
    battle_return();
}
