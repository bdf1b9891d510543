// What the events' routines share: the message boxes they tell through
// (every box gets its nine option words, 0 where the event gives none),
// the core's attribute and tie rules called by name, a signed 16-bit
// divide with the module's divide-error trap, and a member's tie.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/events/events_data.h"

namespace realm_events {

using namespace realm_words;

constexpr uint16_t NO_ACTION = 18;
constexpr uint16_t MARCHING = 131;

// realm_message_wait(style, p, b, c).
inline void tell(uint16_t ret, uint16_t style, uint16_t p = 0, uint16_t b = 0, uint16_t c = 0)
{
    realm_link_call(&RealmLinks::realm_message_wait, ret, {style, p, b, c});
}
// realm_message_wait_options(style, p, b, c, option words 0 to 8).
inline void box(uint16_t ret, uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t option0)
{
    realm_link_call(&RealmLinks::realm_message_wait_options, ret,
                    {style, p, b, c, option0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// A core rule of two words (k, delta) or one (k).
inline uint16_t rule(void (*routine)(), uint16_t ret, uint16_t k, int16_t delta)
{
    return realm_call_far(routine, ret, {k, static_cast<uint16_t>(delta)});
}
inline uint16_t rule(void (*routine)(), uint16_t ret, uint16_t k)
{
    return realm_call_far(routine, ret, {k});
}

// n / d as the program's idiv: truncated toward zero; a divisor of 0 ends
// the program through the divide-error trap at `at`.
inline int16_t idiv(int16_t n, int16_t d, uint16_t at)
{
    cpu.ax = static_cast<uint16_t>(n);
    cpu.dx = n < 0 ? 0xFFFF : 0;
    pc_realm_idiv16(static_cast<uint16_t>(d), at);
    return static_cast<int16_t>(cpu.ax);
}

// A 16-bit product, truncated as the program's imul leaves AX.
inline int16_t mul16(int16_t a, int16_t b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
}

inline int16_t troops(int k)
{
    return live_s(k, REALM_PERSON_TROOPS);
}

// The persons a loop over the slots visits: the count, never more than the
// six records.
inline int persons_counted()
{
    int n = static_cast<int16_t>(person_count());
    return n < REALM_PERSON_SLOTS ? n : REALM_PERSON_SLOTS;
}

// Bits 7-9 of a family slot: the person the member is tied to.
inline uint16_t tie_of(uint32_t slot)
{
    return static_cast<uint16_t>((slot >> 7) & 7);
}
inline uint16_t kind_of(uint32_t slot)
{
    return static_cast<uint16_t>((slot >> 10) & 7);
}
inline uint16_t honor_bonus(uint16_t kind)
{
    return realm_ds16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * kind));
}

// The PendingOrder entry of person k.
inline uint16_t plan_entry(int k)
{
    return static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * k);
}

// The loss rule of the threats, the battles and the march: what the
// enemy's strength leaves over, kept between t/10 and 3t/4.
inline int16_t bounded_loss(int16_t loss, int16_t t)
{
    int16_t most = static_cast<int16_t>(mul16(3, t) / 4), least = static_cast<int16_t>(t / 10);
    if (loss > most) {
        return most;
    }
    if (loss < least) {
        return least;
    }
    return loss;
}

} // namespace realm_events
