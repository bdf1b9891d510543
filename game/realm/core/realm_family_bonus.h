// The family bonus of one member: the honor rule and the removal of a
// member both count a member only when it has a name and its house bits
// name the person.
#pragma once

#include <cstdint>

#include "game/realm/core/realm_entry.h"

// True, with the bonus word of the member's kind, when the member whose
// slot low word is `s` counts for person k.
inline bool realm_member_counts(uint16_t k, uint16_t s, uint16_t* bonus)
{
    if ((s & 0x7F) == 0 || ((s & 0x380) >> 7) != k) {
        return false;
    }
    *bonus = realm_ds16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * ((s >> 10) & 7)));
    return true;
}
