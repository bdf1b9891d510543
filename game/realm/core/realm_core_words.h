// The words the turn, the dispatcher and the set-up work on, read and
// written by name: person fields of both areas, the shared words, and the
// calls of the run-time's long arithmetic and of the random source.
#pragma once

#include <cstdint>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "rtl/rtl_realm.h"

namespace realm_words {

// Gives typed access to words and bytes of the program's data segment and wraps a few far calls as
// plain functions. The accessors turn a person, slot or province number into an offset and read or
// write there without checking the number, so callers must keep it in range. The call wrappers
// pass their arguments as 16-bit words along with a return offset, and the 32-bit ones split and
// rejoin their values.
inline uint16_t live(int k, uint16_t field)
{
    return realm_ds16(realm_person_field(k, field));
}
inline int16_t live_s(int k, uint16_t field)
{
    return static_cast<int16_t>(live(k, field));
}
inline void set_live(int k, uint16_t field, uint16_t value)
{
    realm_set_ds16(realm_person_field(k, field), value);
}
inline uint16_t kept(int k, uint16_t field)
{
    return realm_ds16(realm_kept_person_field(k, field));
}
inline void set_kept(int k, uint16_t field, uint16_t value)
{
    realm_set_ds16(realm_kept_person_field(k, field), value);
}
inline uint32_t family_slot(int k, int i)
{
    // Slots lie 4 bytes apart, low word first: slot 2 starts at field 24 + 8 = 32. i must stay
    // within 0 to 3, as a fifth slot would fall on REALM_PERSON_LOCATION at 40.
    uint16_t at = realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i));
    return realm_ds16(at) | static_cast<uint32_t>(realm_ds16(static_cast<uint16_t>(at + 2))) << 16;
}
inline void set_family_slot(int k, int i, uint32_t value)
{
    uint16_t at = realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i));
    realm_set_ds16(at, static_cast<uint16_t>(value));
    realm_set_ds16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(value >> 16));
}
inline uint16_t active_flag(int k)
{
    return realm_ds16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k));
}
inline void set_active_flag(int k, uint16_t value)
{
    realm_set_ds16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), value);
}
inline uint16_t stage()
{
    return realm_ds16(REALM_GAME_STAGE);
}
inline uint16_t person_count()
{
    return realm_ds16(REALM_PERSON_COUNT);
}
inline bool dispatching()
{
    return realm_ds16(REALM_DISPATCH_MODE) != 0;
}
inline uint8_t owner(uint16_t province)
{
    // Provinces count from 1 and index the bytes directly, so province 1 is the second byte of the
    // array.
    return realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province));
}
inline void set_owner(uint16_t province, uint8_t who)
{
    realm_set_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province), who);
}

inline uint16_t random_below(uint16_t n, uint16_t ret)
{
    return realm_call_far(realm_random_below, ret, {n});
}
inline uint16_t clamp(uint16_t x, int16_t lo, int16_t hi, uint16_t ret)
{
    return realm_call_far(realm_clamp, ret, {x, static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)});
}

inline uint16_t high_word_of(int32_t value)
{
    // Shifting as unsigned gives the same bits for either sign: -2 yields FFFFh and 100000 yields
    // 1.
    return static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
}
// The run-time's signed 32-bit product and quotient (each removes its own
// arguments); DX:AX.
inline int32_t long_multiply(int32_t a, int32_t b, uint16_t ret)
{
    realm_call_far_pascal(
        rtl_realm_long_multiply, ret,
        {static_cast<uint16_t>(a), high_word_of(a), static_cast<uint16_t>(b), high_word_of(b)});
    // The registers must be read before another call overwrites them. DX is widened first so that
    // its bits survive the shift.
    return static_cast<int32_t>(cpu.ax | static_cast<uint32_t>(cpu.dx) << 16);
}
inline int32_t long_divide(int32_t dividend, int32_t divisor, uint16_t ret)
{
    realm_call_far_pascal(rtl_realm_long_divide, ret,
                          {static_cast<uint16_t>(dividend), high_word_of(dividend),
                           static_cast<uint16_t>(divisor), high_word_of(divisor)});
    return static_cast<int32_t>(cpu.ax | static_cast<uint32_t>(cpu.dx) << 16);
}

} // namespace realm_words
