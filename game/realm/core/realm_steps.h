// The small steps the seasons, the clans, the succession and the end of a
// life share: messages and menus through the links, the copies between
// the person areas, the far calls of the core's own routines, and the
// owners' province lists that the campaigns and the new rivals hand to the
// events' routines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"

namespace realm_steps {

constexpr uint16_t NONE = 0xFFFF;
constexpr uint16_t PLAN_NONE = 18;
constexpr uint16_t FALL = 128;

// Message n with its words (the waiting box of the screens).
inline void tell(uint16_t ret, std::initializer_list<uint16_t> words)
{
    realm_link_call(&RealmLinks::realm_message_wait, ret, words);
}
// The menu's chosen entry (0 the first).
inline uint16_t menu(uint16_t ret, std::initializer_list<uint16_t> words)
{
    return realm_link_call(&RealmLinks::realm_menu_choice, ret, words);
}
inline uint16_t call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return realm_call_far(routine, ret, args);
}
inline void load_kept(uint16_t ret)
{
    call(realm_copy_person_area, ret, {REALM_KEPT_PERSONS, REALM_PERSONS});
}
inline void store_kept(uint16_t ret)
{
    call(realm_copy_person_area, ret, {REALM_PERSONS, REALM_KEPT_PERSONS});
}
// Person k's attribute rule (realm_change_honor and the others) by d.
inline void change_by(void (*rule)(), uint16_t k, int16_t d, uint16_t ret)
{
    call(rule, ret, {k, static_cast<uint16_t>(d)});
}
inline bool is_none(uint16_t v)
{
    return v == NONE;
}
inline int16_t s16(uint16_t v)
{
    return static_cast<int16_t>(v);
}
// k falls: the person event takes 128 128ths of its standing.
inline void person_falls(uint16_t k, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_person_event, ret, {k, FALL, 1});
}
inline uint16_t plan_entry(int k)
{
    return static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * k);
}

// The owners' province lists: eight counts (words) right below eight rows
// of 48 words, row o at rows + 96 o, provinces in ascending order; owner 8
// is left out. The rows' offset is what the events' routines are handed.
constexpr uint16_t OWNER_ROWS = 8;
constexpr uint16_t OWNER_ROW_BYTES = 96;
constexpr uint16_t OWNER_LISTS_BYTES = 2 * OWNER_ROWS + OWNER_ROWS * OWNER_ROW_BYTES;
inline uint16_t owner_count(uint16_t rows, int o)
{
    return realm_ds16(static_cast<uint16_t>(rows - 2 * OWNER_ROWS + 2 * o));
}
inline uint16_t owner_province(uint16_t rows, int o, int i)
{
    return realm_ds16(static_cast<uint16_t>(rows + OWNER_ROW_BYTES * o + 2 * i));
}
void build_owner_lists(uint16_t rows);

} // namespace realm_steps
