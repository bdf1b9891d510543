// The honor, troop and relation settlements that several events reuse:
// joining another person's march (only a trial estimates an outcome), the
// player's honor setback weighed by his relation at stage 3, the end of an
// attempt of one person against another, and a new honor value given only
// where a trial shows the person's standing gains by it.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"

using namespace realm_events;

namespace {

// Settles honor, troops and relations on the live person records for events that share these
// outcomes. A failed attempt strips the one who made it, while a successful one charges its target
// according to the stage. At a stage above 2 that target's earlier honor is handed to
// realm_try_honor_change, which plays the change on the records, compares standing scores,
// restores the saved copy and then decides. That routine depends on its order of save, trial and
// restore, and reports in cpu.ax.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr uint16_t FALL = 128;
constexpr uint16_t MESSAGE_SUCCESS = 138, MESSAGE_HONOR_CHANGED = 18;
// Indexed by the attempt's fourth argument, which is checked against 3 before use.
constexpr uint16_t FAILURE_MESSAGES[] = {78, 79, 82};
// An honor gain of this size is accepted even when the standing score does not rise.
constexpr int16_t GAIN_ALWAYS_TAKEN = 48;

// Entries are 16-bit words, one per person, so the entry toward person 3 lies 6 bytes past the
// field.
uint16_t relation(uint16_t holder, uint16_t field, uint16_t toward)
{
    return live(holder, static_cast<uint16_t>(field + 2 * toward));
}

void person_event(uint16_t ret, uint16_t k)
{
    realm_call_far(realm_person_event, ret, {k, FALL, 1});
}

void copy_area(uint16_t ret, uint16_t from, uint16_t to)
{
    realm_call_far(realm_copy_person_area, ret, {from, to});
}

// The standing score realm_strongest_army leaves for k.
int16_t standing(uint16_t k, uint16_t ret)
{
    // Must run before the read, as it refreshes the margin field.
    realm_call_far(realm_strongest_army, ret);
    return live_s(k, REALM_PERSON_STRENGTH_MARGIN);
}

// -b × (64 - relation) / 128, the product a 16-bit one.
int16_t weighed_loss(int16_t base, uint16_t entry)
{
    // For base 40, relation 0 gives -20, relation 32 gives -10 and relation 64 gives 0; above 64
    // the sign turns and honor is gained.
    return static_cast<int16_t>(mul16(static_cast<int16_t>(-base), static_cast<int16_t>(64 - entry)) / 128);
}

} // namespace

// A dispatched march changes nothing here unless the stage is past 2 or j has no force, when k's
// attributes go to their minimum in either mode.
void realm_event_join_march()
{
    realm_enter(id(0x087C));
    RealmFrame f(8);
    uint16_t k = f.arg(0), j = f.arg(1);
    uint16_t met = live(j, REALM_PERSON_EVENT_FORCE);
    if (static_cast<int16_t>(stage()) > 2 || met == 0) {
        rule(realm_set_attributes_min, 0x08A4, k);
    } else if (!dispatching()) {
        int16_t t = troops(k);
        // k commits no more than j's event force: 200 troops against a force of 120 give e 120.
        auto e = static_cast<int16_t>(clamp(static_cast<uint16_t>(t), 0, static_cast<int16_t>(met), 0x08D6));
        realm_set_ds16(REALM_EVENT_FORCE_STRENGTH, static_cast<uint16_t>(e));
        realm_call_far(realm_change_relation1, 0x08F4, {k, j, static_cast<uint16_t>(e / 2)});
        t = troops(k);
        // Both troop counts and the generalship at 128 make 32768: the
        // strength and the divisor are formed in 32 bits.
        int32_t strength = (static_cast<int32_t>(troops(j)) + t) * live_s(j, REALM_PERSON_GENERALSHIP);
        // The word holds just the low 16 bits; the sums below go on with the full value.
        realm_set_ds16(REALM_EVENT_WORK_WORD, static_cast<uint16_t>(strength));
        int16_t loss = bounded_loss(static_cast<int16_t>(e - t), t);
        int32_t d = strength + 48 * static_cast<int32_t>(e);
        // With e 120, a loss of 80 and strength 19200, this is 5760 × 80 / 24960, so 18 troops are
        // lost.
        int32_t q = long_divide(long_multiply(48 * static_cast<int32_t>(e), loss, 0x0990), d, 0x09A4);
        rule(realm_change_troops, 0x09B8, k, static_cast<int16_t>(-q));
        rule(realm_change_honor, 0x09C6, k, 4);
        // Read after the relation change above, not from the state at entry.
        rule(realm_change_honor, 0x09DE, k, static_cast<int16_t>(relation(j, REALM_PERSON_RELATION1, k)));
    }
    f.leave();
    realm_return();
}

void realm_player_honor_setback()
{
    realm_enter(id(0x1428));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    auto base = static_cast<int16_t>(rule(realm_honor_without_family, 0x1436, 0));
    realm_set_ds16(REALM_HONOR_SNAPSHOT, static_cast<uint16_t>(base));
    // Both formulas agree at relation 0, where base 40 costs 20; past stage 2 a better relation
    // softens the loss.
    int16_t change = static_cast<int16_t>(stage()) > 2
                         ? weighed_loss(base, relation(0, REALM_PERSON_RELATION2, k))
                         : static_cast<int16_t>(-base / 2);
    rule(realm_change_honor, 0x1484, 0, change);
    f.leave();
    realm_return();
}

void realm_settle_attempt()
{
    realm_enter(id(0x148E));
    RealmFrame f(4);
    // j made the attempt on k. A nonzero third argument means it failed, and d then picks the
    // message.
    uint16_t k = f.arg(0), j = f.arg(1), d = f.arg(3);
    if (f.arg(2) != 0) {
        auto base = static_cast<int16_t>(rule(realm_honor_without_family, 0x149E, j));
        // Three quarters of the base, multiplied before dividing: 40 gives -120 / 4, or -30.
        rule(realm_change_honor, 0x14BA, j, static_cast<int16_t>(mul16(static_cast<int16_t>(-base), 3) / 4));
        if (d < 3) {
            tell(0x14F2, FAILURE_MESSAGES[d], j);
        }
        rule(realm_change_troops_told, 0x1530, j);
        int count = persons_counted();
        // Failure wipes j's relation1 entries toward all counted persons; success clears just k's
        // entry for j.
        for (int i = 0; i < count; ++i) {
            set_live(j, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * i), 0);
        }
    } else {
        tell(0x1566, MESSAGE_SUCCESS, k, j);
        rule(realm_send_person_home, 0x1570, k);
        // Saved before the loss below, so the late path can offer k his former honor back.
        uint16_t h0 = live(k, REALM_PERSON_HONOR);
        bool late = static_cast<int16_t>(stage()) > 2;
        if (late) {
            auto base = static_cast<int16_t>(rule(realm_honor_without_family, 0x1588, k));
            rule(realm_change_honor, 0x15AE, k, weighed_loss(base, relation(k, REALM_PERSON_RELATION2, j)));
        }
        set_live(k, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * j), 0);
        // Early on k simply falls; later realm_try_honor_change decides.
        if (!late) {
            person_event(0x15CA, k);
        } else {
            realm_call_far(realm_try_honor_change, 0x15DA, {k, h0});
        }
    }
    f.leave();
    realm_return();
}

void realm_try_honor_change()
{
    realm_enter(id(0x15E2));
    RealmFrame f(4);
    uint16_t k = f.arg(0), h = f.arg(1);
    // Without such a family member nothing is tried, and the answer 0 leaves the records
    // untouched.
    if (rule(realm_find_family_flag400, 0x15F0, k) == 0xFFFF) {
        cpu.ax = 0;
        f.leave();
        realm_return();
        return;
    }
    copy_area(0x1606, REALM_PERSONS, REALM_PERSON_AREA_SCRATCH);
    int16_t before = standing(k, 0x160E);
    // Drops whatever the scoring wrote, so the trial starts from the saved records.
    copy_area(0x1628, REALM_PERSON_AREA_SCRATCH, REALM_PERSONS);
    // The fall below has to run as a trial; the mode is set to 1 afterwards whatever it was
    // before.
    realm_set_ds16(REALM_DISPATCH_MODE, 0);
    set_live(k, REALM_PERSON_HONOR, h);
    person_event(0x165A, k);
    int16_t after = standing(k, 0x1662);
    // Must precede the comparison, which needs k's real honor and not the trial's.
    copy_area(0x167C, REALM_PERSON_AREA_SCRATCH, REALM_PERSONS);
    realm_set_ds16(REALM_DISPATCH_MODE, 1);
    // A higher standing is enough, and so is a gain of 48: h 90 against honor 40 is taken at once.
    if (after > before || static_cast<int16_t>(h - live(k, REALM_PERSON_HONOR)) >= GAIN_ALWAYS_TAKEN) {
        set_live(k, REALM_PERSON_HONOR, h);
        tell(0x16B8, MESSAGE_HONOR_CHANGED, k);
        person_event(0x16C6, k);
    }
    // Means the change was weighed, not that it was accepted.
    cpu.ax = 1;
    f.leave();
    realm_return();
}
