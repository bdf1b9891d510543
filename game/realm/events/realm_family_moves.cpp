// Family members between houses: tying a member to another house and
// bringing it home (its honor bonus moves with it), choosing which member
// a house sends or takes back, bringing every member home, removing the
// members another house holds, and a grown member joining another family
// for good. The messages that go with these are their callers'.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "rtl/rtl_realm.h"

using namespace realm_events;

namespace {

// Moves family members between houses by rewriting the tie bits in a member's slot, while the slot
// itself stays in its own house's record. The send and recall routines choose a member and pass
// the index to realm_give_family_member or realm_return_family_member, which change tie, honor and
// relation 2 together. Two further routines alter the records themselves: one removes members tied
// to a given house, the other copies a daughter into a new family and removes her from the old
// one. Arguments come from the emulated stack, and results go back in AX or REALM_PLACE_WORD.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr int FAMILY_SLOTS = 4;
constexpr uint32_t KIND_HEIR = 0x400, KIND_DAUGHTER = 0x800, KIND_WIFE = 0x1000;
constexpr uint16_t NONE = 0xFFFF;
constexpr int16_t GROWN_YEARS = 15;

uint32_t member(uint16_t k, uint16_t i)
{
    return family_slot(k, i);
}

bool tied(uint16_t k, uint16_t i, uint16_t to)
{
    return tie_of(member(k, i)) == to;
}

// The tie is a house number in bits 7 to 9, and the rest of the slot is kept. House 3 is written
// as 0x180; the mask with 7 keeps a larger number out of the bits above.
void set_tie(uint16_t k, uint16_t i, uint16_t to)
{
    uint32_t slot = member(k, i);
    set_family_slot(k, i, (slot & ~0x380u) | static_cast<uint32_t>(to & 7) << 7);
}

// Writes the live honor word directly, without realm_change_honor. The sum wraps in 16 bits, so a
// loss is passed as its two's complement: 0xFFFE takes away 2.
void add_honor(uint16_t k, uint16_t delta)
{
    set_live(k, REALM_PERSON_HONOR, static_cast<uint16_t>(live(k, REALM_PERSON_HONOR) + delta));
}

// Both routines read these words in the same order, but i is an index into b's family when giving
// and into a's family when returning.
void member_moves(void (*routine)(), uint16_t ret, uint16_t a, uint16_t b, uint16_t i, int16_t d)
{
    realm_call_far(routine, ret, {a, b, i, static_cast<uint16_t>(d)});
}

// A member's age in whole years: bits 13-27 over 10, unsigned.
uint32_t years_of(uint32_t slot, uint16_t ret)
{
    uint32_t age = (slot >> 13) & 0x7FFF;
    // The age is held in tenths of a year: 150 gives 15 and 149 gives 14. The 32-bit quotient
    // comes back in DX:AX, so it must be read before another call.
    realm_call_far_pascal(rtl_realm_ulong_divide, ret,
                          {static_cast<uint16_t>(age), static_cast<uint16_t>(age >> 16), 10, 0});
    return cpu.ax | static_cast<uint32_t>(cpu.dx) << 16;
}

} // namespace

void realm_give_family_member()
{
    realm_enter(id(0x2470));
    RealmFrame f(2);
    uint16_t a = f.arg(0), b = f.arg(1), i = f.arg(2);
    uint16_t kind = kind_of(member(b, i));
    realm_call_far(realm_change_relation2, 0x24A2, {a, b, f.arg(3)});
    set_tie(b, i, a);
    // House b loses the honor bonus of the member's kind while the member is away;
    // realm_return_family_member adds the same bonus back.
    add_honor(b, static_cast<uint16_t>(0u - honor_bonus(kind)));
    // The kind is left in shared data, where a caller can read who was moved. If the choosing
    // routine finds nobody, the word keeps its old value.
    realm_set_ds16(REALM_PLACE_WORD, kind);
    f.leave();
    realm_return();
}

void realm_send_family_member()
{
    realm_enter(id(0x236C));
    RealmFrame f(6);
    uint16_t a = f.arg(0), b = f.arg(1);
    auto n = static_cast<int16_t>(rule(realm_count_family, 0x2380, b));
    uint16_t heir = rule(realm_find_family_flag400, 0x238C, b);
    uint16_t wife = rule(realm_find_family_flag1000, 0x2398, b);
    // The heir is preferred, then the wife, then the first member in slot order, and one already
    // tied to another house is passed over. The heir changes relation 2 by 12, the others by 6.
    // With nobody at home nothing changes.
    if (heir != NONE && tied(b, heir, b)) {
        member_moves(realm_give_family_member, 0x23D4, a, b, heir, 12);
    } else if (wife != NONE && tied(b, wife, b)) {
        member_moves(realm_give_family_member, 0x2412, a, b, wife, 6);
    } else {
        for (uint16_t i = 0; static_cast<int16_t>(i) < n && i < FAMILY_SLOTS; ++i) {
            if (tied(b, i, b)) {
                member_moves(realm_give_family_member, 0x245E, a, b, i, 6);
                break;
            }
        }
    }
    f.leave();
    realm_return();
}

void realm_return_family_member()
{
    realm_enter(id(0x2C28));
    RealmFrame f(2);
    uint16_t a = f.arg(0), b = f.arg(1), i = f.arg(2);
    uint16_t kind = kind_of(member(a, i));
    realm_call_far(realm_change_relation2, 0x2C5A, {a, b, f.arg(3)});
    // A member tied to its own house is at home, which is what tied(b, i, b) tests before a member
    // is sent.
    set_tie(a, i, a);
    add_honor(a, honor_bonus(kind));
    realm_set_ds16(REALM_PLACE_WORD, kind);
    f.leave();
    realm_return();
}

void realm_recall_family_member()
{
    realm_enter(id(0x2B28));
    RealmFrame f(4);
    uint16_t a = f.arg(0), b = f.arg(1);
    // The count is parked in shared data and read back for the last search, so the calls in
    // between must leave this word alone.
    realm_set_ds16(REALM_EVENT_WORK_WORD, rule(realm_count_family, 0x2B3C, a));
    uint16_t heir = rule(realm_find_family_flag400, 0x2B48, a);
    uint16_t wife = rule(realm_find_family_flag1000, 0x2B54, a);
    if (heir != NONE && tied(a, heir, b)) {
        member_moves(realm_return_family_member, 0x2B90, a, b, heir, -12);
    } else if (wife != NONE && tied(a, wife, b)) {
        member_moves(realm_return_family_member, 0x2BCE, a, b, wife, -6);
    } else {
        auto n = static_cast<int16_t>(realm_ds16(REALM_EVENT_WORK_WORD));
        for (uint16_t i = 0; static_cast<int16_t>(i) < n && i < FAMILY_SLOTS; ++i) {
            if (tied(a, i, b)) {
                member_moves(realm_return_family_member, 0x2C16, a, b, i, -12);
                break;
            }
        }
    }
    f.leave();
    realm_return();
}

void realm_recall_all_family_members()
{
    realm_enter(id(0x2A8E));
    RealmFrame f(6);
    uint16_t k = f.arg(0), j = f.arg(1);
    auto n = static_cast<int16_t>(rule(realm_count_family, 0x2AA2, k));
    uint16_t heir = rule(realm_find_family_flag400, 0x2AAE, k);
    for (uint16_t i = 0; static_cast<int16_t>(i) < n && i < FAMILY_SLOTS; ++i) {
        if (tied(k, i, j)) {
            member_moves(realm_return_family_member, 0x2AF8, k, j, i, i == heir ? -12 : -6);
        }
    }
    // This comes after the loop, so whatever the returns did to j's relation 2 toward k, it ends
    // at zero, even if no member was found.
    set_live(j, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k), 0);
    f.leave();
    realm_return();
}

void realm_remove_family_members_at()
{
    realm_enter(id(0x39F6));
    RealmFrame f(4);
    uint16_t k = f.arg(0), j = f.arg(1);
    uint16_t result = 0;
    // The index stays put after a removal, so the member now standing at i is tested too, and the
    // count is taken again on each pass because the family shrinks.
    for (uint16_t i = 0;
         static_cast<int16_t>(i) < static_cast<int16_t>(rule(realm_count_family, 0x3A0A, k)) &&
         i < FAMILY_SLOTS;) {
        if (tied(k, i, j)) {
            realm_call_far(realm_remove_family_member, 0x3A3C, {k, i});
            result = 1;
        } else {
            ++i;
        }
    }
    // The house keeps someone who can succeed: the first member who is no
    // daughter becomes the heir.
    if (rule(realm_find_family_flag400, 0x3A5A, k) == NONE) {
        for (uint16_t i = 0;
             static_cast<int16_t>(i) < static_cast<int16_t>(rule(realm_count_family, 0x3A6A, k)) &&
             i < FAMILY_SLOTS;
             ++i) {
            uint32_t slot = member(k, i);
            if ((slot & KIND_DAUGHTER) == 0) {
                // No slot has the heir bit at this point, so adding it is the same as setting it.
                set_family_slot(k, i, slot + KIND_HEIR);
                break;
            }
        }
    }
    // AX is 1 if at least one member was removed. It is set after the last call because called
    // routines return their values in AX.
    cpu.ax = result;
    f.leave();
    realm_return();
}

void realm_transfer_family_member()
{
    realm_enter(id(0x0D38));
    RealmFrame f(8);
    uint16_t k = f.arg(0), j = f.arg(1);
    // A family of four has no slot for the newcomer: the copy would land on
    // the record's next words.
    if (static_cast<int16_t>(rule(realm_count_family, 0x0D46, k)) >= FAMILY_SLOTS) {
        f.leave();
        realm_return();
        return;
    }
    auto their = static_cast<int16_t>(rule(realm_honor_without_family, 0x0D52, j));
    auto own = static_cast<int16_t>(rule(realm_honor_without_family, 0x0D5E, k));
    // House k moves halfway toward j's honor, both taken without family bonuses: 100 against 60
    // gives -20. The division drops the fraction toward zero.
    rule(realm_change_honor, 0x0D72, k, static_cast<int16_t>(static_cast<int16_t>(their - own) / 2));
    auto n = static_cast<int16_t>(rule(realm_count_family, 0x0D7E, j));
    uint16_t i = 0;
    for (; static_cast<int16_t>(i) < n && i < FAMILY_SLOTS; ++i) {
        uint32_t slot = member(j, i);
        if ((slot & KIND_DAUGHTER) != 0 && (slot & KIND_WIFE) == 0 &&
            years_of(slot, 0x0DC0) >= static_cast<uint32_t>(GROWN_YEARS)) {
            auto c = static_cast<uint16_t>(rule(realm_count_family, 0x0DE0, k));
            // She takes the slot after k's last member, at most index 3 after the check above. The
            // tie becomes k and the wife bit is added, while her name, age and daughter bit are
            // kept.
            set_family_slot(k, c, (slot & ~0x380u) | static_cast<uint32_t>(k & 7) << 7 | KIND_WIFE);
            break;
        }
    }
    // The copy has to be made first, since this takes her slot out of j's family; i is still where
    // the search stopped.
    realm_call_far(realm_remove_family_member, 0x0E3C, {j, i});
    add_honor(k, 4);
    add_honor(j, static_cast<uint16_t>(-2));
    rule(realm_send_person_home, 0x0E6C, j);
    f.leave();
    realm_return();
}
