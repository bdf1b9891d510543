// The rules on the parts of a person that are not attributes: the four
// family slots (count, search by kind, removal), the three relation arrays
// with their pair rules, a person's way home, and the plan step with its
// countdown. Nothing here shows anything; the callers tell the player.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_family_bonus.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x1568, offset);
}

constexpr int FAMILY_SLOTS = 4;
constexpr uint8_t KIND_WIFE = 0x10; // bit 12 of the slot, in its second byte
constexpr uint8_t KIND_HEIR = 0x04; // bit 10
constexpr uint16_t FREED_NAME_TEXT = 1400;
constexpr uint8_t PLAN_NONE = 18;
constexpr uint8_t PLAN_MARKED = 2;
// Words of a PersonPlan entry.
constexpr uint16_t PLAN_MAKER = 2; // byte
constexpr uint16_t PLAN_COUNTER_A = 8, PLAN_COUNTER_B = 10, PLAN_FLAG = 12;

uint16_t family_low_offset(uint16_t k, uint16_t i)
{
    return realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i));
}

uint16_t plan_entry(uint16_t v)
{
    return static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * v);
}

bool dispatching()
{
    return realm_ds16(REALM_DISPATCH_MODE) != 0;
}

uint16_t family_name_text(uint16_t slot)
{
    return realm_ds16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * slot));
}

// The first slot below `limit` whose kind byte has the bit; -1 when none.
uint16_t find_kind(uint16_t k, int limit, uint8_t bit)
{
    for (int i = 0; i < limit; ++i) {
        uint16_t kind_byte = static_cast<uint16_t>(family_low_offset(k, static_cast<uint16_t>(i)) + 1);
        if ((realm_ds8(kind_byte) & bit) != 0) {
            return static_cast<uint16_t>(i);
        }
    }
    return 0xFFFF;
}

// One balance held by two entries, of which at most one stays above 0:
// `up` gains delta, `down` loses it, the sign deciding which side holds it.
void pair_rule(uint16_t up_offset, uint16_t down_offset, uint16_t delta)
{
    uint16_t up = realm_ds16(up_offset), down = realm_ds16(down_offset);
    if (static_cast<int16_t>(up) > 0) {
        up = static_cast<uint16_t>(up + delta);
        if ((up & 0x8000) == 0) {
            down = 0;
        } else {
            down = static_cast<uint16_t>(0u - up);
            up = 0;
        }
    } else {
        down = static_cast<uint16_t>(down - delta);
        if ((down & 0x8000) == 0) {
            up = 0;
        } else {
            up = static_cast<uint16_t>(0u - down);
            down = 0;
        }
    }
    realm_set_ds16(up_offset, up);
    realm_set_ds16(down_offset, down);
}

uint16_t relation_offset(uint16_t holder, uint16_t field, uint16_t toward)
{
    return realm_person_field(holder, static_cast<uint16_t>(field + 2 * toward));
}

} // namespace

void realm_count_family()
{
    realm_enter(id(0x000A));
    RealmFrame f(2);
    uint16_t k = f.arg(0);
    uint16_t count = 0;
    for (uint16_t i = 0; i < FAMILY_SLOTS; ++i) {
        uint16_t low = family_low_offset(k, i);
        if ((realm_ds16(low) | realm_ds16(static_cast<uint16_t>(low + 2))) != 0) {
            ++count;
        }
    }
    cpu.ax = count;
    f.leave();
    realm_return();
}

void realm_find_family_flag1000()
{
    realm_enter(id(0x009C));
    RealmFrame f(2);
    cpu.ax = find_kind(f.arg(0), FAMILY_SLOTS, KIND_WIFE);
    f.leave();
    realm_return();
}

void realm_find_family_flag400()
{
    realm_enter(id(0x0048));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    int count = static_cast<int16_t>(realm_call_far(realm_count_family, 0x0056, {k}));
    cpu.ax = find_kind(k, count, KIND_HEIR);
    f.leave();
    realm_return();
}

void realm_remove_family_member()
{
    realm_enter(id(0x0F0A));
    RealmFrame f(4);
    uint16_t k = f.arg(0), i = f.arg(1);
    uint16_t n = realm_call_far(realm_count_family, 0x0F3A, {k});
    // Only an occupied slot is removed: a slot at or beyond the count would
    // shift nothing and clear the slot before the first member.
    if (i >= n) {
        f.leave();
        realm_return();
        return;
    }
    // The bonus comes off only where the honor rule had put it on: a
    // member of another house never added to this person's honor.
    uint16_t bonus = 0;
    realm_member_counts(k, realm_ds16(family_low_offset(k, i)), &bonus);
    uint16_t honor = realm_person_field(k, REALM_PERSON_HONOR);
    realm_set_ds16(honor, static_cast<uint16_t>(realm_ds16(honor) - bonus));
    for (uint16_t j = i; j + 1 < n; ++j) {
        uint16_t to = family_low_offset(k, j), from = family_low_offset(k, static_cast<uint16_t>(j + 1));
        realm_set_ds16(to, realm_ds16(from));
        realm_set_ds16(static_cast<uint16_t>(to + 2), realm_ds16(static_cast<uint16_t>(from + 2)));
        if (dispatching() && k == 0) {
            realm_call_far(rtl_realm_string_copy, 0x0F9C,
                           {family_name_text(j), family_name_text(static_cast<uint16_t>(j + 1))});
        }
    }
    uint16_t last = family_low_offset(k, static_cast<uint16_t>(n - 1));
    realm_set_ds16(last, 0);
    realm_set_ds16(static_cast<uint16_t>(last + 2), 0);
    if (dispatching() && k == 0) {
        realm_call_far(rtl_realm_string_copy, 0x0FD2,
                       {family_name_text(static_cast<uint16_t>(n - 1)), FREED_NAME_TEXT});
    }
    f.leave();
    realm_return();
}

void realm_change_relation1()
{
    realm_enter(id(0x0670));
    RealmFrame f;
    uint16_t a = f.arg(0), b = f.arg(1);
    pair_rule(relation_offset(b, REALM_PERSON_RELATION1, a), relation_offset(a, REALM_PERSON_RELATION1, b),
              f.arg(2));
    f.leave();
    realm_return();
}

void realm_change_relation3()
{
    realm_enter(id(0x06FC));
    RealmFrame f;
    uint16_t a = f.arg(0), b = f.arg(1);
    // The mirrored rule: b's entry for a loses delta, a's entry for b gains it.
    pair_rule(relation_offset(b, REALM_PERSON_RELATION3, a), relation_offset(a, REALM_PERSON_RELATION3, b),
              static_cast<uint16_t>(0u - f.arg(2)));
    f.leave();
    realm_return();
}

void realm_change_relation2()
{
    realm_enter(id(0x0640));
    RealmFrame f;
    uint16_t entry = relation_offset(f.arg(0), REALM_PERSON_RELATION2, f.arg(1));
    uint16_t sum = static_cast<uint16_t>(realm_ds16(entry) + f.arg(2));
    realm_set_ds16(entry, realm_call_far(realm_clamp, 0x0664, {sum, 0, 128}));
    f.leave();
    realm_return();
}

void realm_send_person_home()
{
    realm_enter(id(0x0988));
    RealmFrame f;
    uint16_t k = f.arg(0);
    realm_set_ds16(realm_person_field(k, REALM_PERSON_LOCATION), k);
    realm_set_ds16(realm_person_field(k, REALM_PERSON_TRAVEL_MODE), 1);
    realm_set_ds16(realm_person_field(k, REALM_PERSON_ARRIVED), 1);
    realm_set_ds16(realm_person_field(k, REALM_PERSON_TURN_FLAG), 0);
    f.leave();
    realm_return();
}

void realm_countdown_step()
{
    realm_enter(id(0x089A));
    RealmFrame f(2);
    uint16_t k = f.arg(0), e = f.arg(1), code = f.arg(2);
    uint16_t result = 0;
    if (!dispatching()) {
        cpu.ax = 0;
        f.leave();
        realm_return();
        return;
    }
    uint16_t countdown = static_cast<uint16_t>(realm_ds16(REALM_PLAN_COUNTDOWN) - 1);
    realm_set_ds16(REALM_PLAN_COUNTDOWN, countdown);
    if (static_cast<int16_t>(countdown) == -1) {
        realm_set_ds16(static_cast<uint16_t>(plan_entry(0) + PLAN_COUNTER_A), 0);
        realm_set_ds16(static_cast<uint16_t>(plan_entry(0) + PLAN_COUNTER_B), 0);
    } else if (static_cast<int16_t>(countdown) >= 0) {
        uint16_t entry = plan_entry(e);
        if (realm_ds8(entry) == PLAN_NONE) {
            result = 1;
        } else if (realm_call_far(realm_random_below, 0x08F4, {2}) != 0) {
            // The plan already there is taken over: its maker drops it.
            uint16_t maker = realm_ds8(static_cast<uint16_t>(entry + PLAN_MAKER));
            realm_set_ds16(realm_person_field(maker, REALM_PERSON_PENDING_CODE), PLAN_NONE);
            result = 1;
        }
        if (result == 1) {
            realm_set_ds16(entry, static_cast<uint16_t>((realm_ds16(entry) & 0xFF00) | code));
            realm_set_ds8(static_cast<uint16_t>(entry + PLAN_MAKER), static_cast<uint8_t>(k));
            realm_set_ds16(static_cast<uint16_t>(entry + PLAN_FLAG), 0);
            cpu.ax = 1;
            f.leave();
            realm_return();
            return;
        }
    }
    realm_set_ds16(realm_person_field(k, REALM_PERSON_PENDING_CODE), PLAN_NONE);
    cpu.ax = result;
    f.leave();
    realm_return();
}

void realm_plan_marked()
{
    realm_enter(id(0x0FD8));
    RealmFrame f;
    cpu.ax = realm_ds8(static_cast<uint16_t>(plan_entry(f.arg(0)) + 1)) == PLAN_MARKED ? 1 : 0;
    f.leave();
    realm_return();
}
