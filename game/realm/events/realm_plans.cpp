// The plan laid against a person and the action pending for it, carried
// out when its turn comes: the action first, then the plan's countdowns
// (two for the plans against the player, whose routines the far-call gate
// reaches, one for an attack), and the plans against the player that a
// rival carries out: the attempt to disgrace him and the attempt to carry
// off a member of his family.
#include "game/realm/events/realm_plans.h"
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/maps/maps.h"
#include "machine/programs/hand_over.h"

using namespace realm_events;

namespace {

// Drives a person's plan entry one turn at a time and settles the plans that come due.
// realm_run_pending_plan spends the action byte, then looks at the plan code: 145 counts down in
// place, while 133, 137 and 139 go through realm_step_plan, which calls the plan's routine by
// segment and offset. The routines of plans 145, 133 and 137 either fight the matter out with the
// player and read the outcome from the hand-over words, or compare two random rolls. The entry's
// code is cleared after the routine returns.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x119E, offset);
}

// Offsets in a plan entry: code, action and planner are bytes, the others words. The word at 4 is
// read by realm_resolve_threat as the strength of the threat.
constexpr uint16_t PLAN_CODE = 0, PLAN_ACTION = 1, PLAN_PLANNER = 2, PLAN_COUNTDOWN_A = 8,
                   PLAN_COUNTDOWN_B = 10, PLAN_HURRIED = 12;
// Marks both the code byte and the action byte as empty; it matches no case in
// realm_run_pending_plan.
constexpr uint8_t PLAN_NONE = 18;
// The loss handed to realm_person_event, in 128ths: the share kept there is 128 - 128 = 0, so in a
// trial a person without an heir keeps nothing of the five attributes.
constexpr uint16_t FALL = 128;
constexpr uint16_t PLANS_SEGMENT = 0x296A; // where the gate finds the plan routines
// The same offsets stand in the trace ids of realm_plan_code133, realm_plan_code137 and, for 139,
// realm_resolve_raid.
constexpr uint16_t PLAN133_OFFSET = 0x0898, PLAN137_OFFSET = 0x0BE6, PLAN139_OFFSET = 0x0A26;
// Address of a table of words indexed by the draw v in realm_plan_code133; the word becomes the
// first argument of the melee.
constexpr uint16_t PLAN133_MISSIONS = 1032;

uint16_t plan_word(int k, uint16_t field)
{
    return realm_ds16(static_cast<uint16_t>(plan_entry(k) + field));
}
void set_plan_word(int k, uint16_t field, uint16_t value)
{
    realm_set_ds16(static_cast<uint16_t>(plan_entry(k) + field), value);
}
uint8_t plan_byte(int k, uint16_t field)
{
    return realm_ds8(static_cast<uint16_t>(plan_entry(k) + field));
}
void set_plan_byte(int k, uint16_t field, uint8_t value)
{
    realm_set_ds8(static_cast<uint16_t>(plan_entry(k) + field), value);
}

bool own_master(int k)
{
    return live(k, REALM_PERSON_LOCATION) == static_cast<uint16_t>(k);
}

// The last argument, 1, keeps a trial from refilling the attributes out of the province's
// baselines.
void person_event(uint16_t ret, uint16_t k)
{
    realm_call_far(realm_person_event, ret, {k, FALL, 1});
}

uint16_t fight_word(uint16_t field)
{
    return realm_hand_over16(field);
}

// The melee in the player's house and the duel with the planner it may
// call for; true when the duel was called for.
bool defend_house(uint16_t ret, std::initializer_list<uint16_t> melee, uint16_t t)
{
    // The later return offsets are counted from ret, so a caller must have the same spacing:
    // 0x15DA gives 0x15EE for the message and 0x1604 for the duel.
    realm_call_far(realm_start_melee, ret, melee);
    bool duel = fight_word(hand_over::DUEL_AFTER_MELEE_MODE) == 1;
    // The duel is started here only while DUEL_AFTER_MELEE is 0, but the result is true whenever
    // the mode word is 1.
    if (duel && fight_word(hand_over::DUEL_AFTER_MELEE) == 0) {
        tell(static_cast<uint16_t>(ret + 0x14), 123, t);
        realm_call_far(realm_start_duel, static_cast<uint16_t>(ret + 0x2A),
                       {2, t, live(t, REALM_PERSON_SWORDSMANSHIP)});
    }
    return duel;
}

void withdrew(uint16_t ret)
{
    rule(realm_change_honor, ret, 0, -32);
    tell(static_cast<uint16_t>(ret + 0x0C), 58);
    rule(realm_change_troops_told, static_cast<uint16_t>(ret + 0x16), 0);
}

// The hurry of a plan whose target serves another: B becomes 1 or 2, once.
void hurry(int k)
{
    set_plan_word(k, PLAN_COUNTDOWN_B, static_cast<uint16_t>(random_below(2, 0x0870) + 1));
    // Both branches of realm_step_plan test this flag first, so B is not drawn again on later
    // turns away from home, which could put the plan off.
    set_plan_word(k, PLAN_HURRIED, 1);
}

void step(uint16_t ret, uint16_t offset, uint16_t k)
{
    realm_call_far(realm_step_plan, ret, {offset, PLANS_SEGMENT, k});
}

} // namespace

void realm_run_pending_plan()
{
    realm_enter(id(0x06B2));
    RealmFrame f;
    uint16_t k = f.arg(0);
    // The mode goes back to 0 at the single exit below; a return added inside the switch would
    // leave it at 1.
    realm_set_ds16(REALM_DISPATCH_MODE, 1);
    uint8_t action = plan_byte(k, PLAN_ACTION);
    if (action == 2) {
        rule(realm_resolve_threat, 0x06E2, k);
    } else if (action == 15) {
        rule(realm_resolve_allied_battle, 0x06F8, k);
    }
    // Emptied once the action has run, so it is not repeated next turn. The plan code is read
    // after that and sees what the action may have changed.
    set_plan_byte(k, PLAN_ACTION, PLAN_NONE);
    switch (plan_byte(k, PLAN_CODE)) {
    case 133:
        step(0x0730, PLAN133_OFFSET, k);
        break;
    case 137:
        step(0x0748, PLAN137_OFFSET, k);
        break;
    case 139:
        step(0x0760, PLAN139_OFFSET, k);
        break;
    case 145: {
        auto a = static_cast<int16_t>(plan_word(k, PLAN_COUNTDOWN_A) - 1);
        set_plan_word(k, PLAN_COUNTDOWN_A, static_cast<uint16_t>(a));
        // A goes on falling below zero while k is away, so an overdue plan strikes on the first
        // turn that finds k at his own place.
        if (a <= 0 && own_master(k)) {
            rule(realm_plan_code145, 0x079C, k);
            realm_set_ds16(REALM_PLAN_COUNTDOWN, 2);
            set_plan_byte(k, PLAN_CODE, PLAN_NONE);
        }
        break;
    }
    default:
        break;
    }
    realm_set_ds16(REALM_DISPATCH_MODE, 0);
    f.leave();
    realm_return();
}

// Runs A down first and then B, one per turn. With A = 2 and B = 2 and k at home, the turns give A
// = 1, then A = 0 and B = 1, then A = -1 and B = 0, and the routine runs on the third turn. Unlike
// plan 145, it does not wait for k to be home.
void realm_step_plan()
{
    realm_enter(id(0x07BE));
    RealmFrame f;
    uint16_t offset = f.arg(0), segment = f.arg(1), k = f.arg(2);
    auto a = static_cast<int16_t>(plan_word(k, PLAN_COUNTDOWN_A) - 1);
    set_plan_word(k, PLAN_COUNTDOWN_A, static_cast<uint16_t>(a));
    bool hurried = plan_word(k, PLAN_HURRIED) != 0;
    if (a <= 0) {
        auto b = static_cast<int16_t>(plan_word(k, PLAN_COUNTDOWN_B) - 1);
        set_plan_word(k, PLAN_COUNTDOWN_B, static_cast<uint16_t>(b));
        if (b <= 0) {
            // The plans against the player are laid in entry 0 only: its
            // planner is the routine's word.
            uint16_t planner = plan_byte(0, PLAN_PLANNER);
            program_call_far([segment, offset] { realm_far_call(segment, offset); }, cpu.cs, 0x0834,
                             {planner});
            realm_set_ds16(REALM_PLAN_COUNTDOWN, 2);
            set_plan_byte(k, PLAN_CODE, PLAN_NONE);
        } else if (!own_master(k) && !hurried) {
            hurry(k);
        }
    } else if (!own_master(k) && !hurried) {
        // With A at 0 the next turn goes straight to B: a draw of 1 fires the plan on that turn, a
        // draw of 2 on the turn after.
        set_plan_word(k, PLAN_COUNTDOWN_A, 0);
        hurry(k);
    }
    f.leave();
    realm_return();
}

// Settles the planner's attack on k: by two rolls against swordsmanship for a rival, by a melee
// and perhaps a duel for the player. The planner t is read from k's own entry, which the caller
// clears only afterwards.
void realm_plan_code145()
{
    realm_enter(id(0x148E));
    RealmFrame f(2);
    uint16_t k = f.arg(0);
    uint16_t t = plan_byte(k, PLAN_PLANNER);
    set_live(t, REALM_PERSON_PENDING_CODE, NO_ACTION);
    if (k != 0) {
        auto a = static_cast<int16_t>(random_below(live(k, REALM_PERSON_SWORDSMANSHIP), 0x14B8));
        auto b = static_cast<int16_t>(random_below(live(t, REALM_PERSON_SWORDSMANSHIP), 0x14D0));
        // A tie goes to the defender k.
        if (b <= a) {
            tell(0x14F0, 120, k, t, 0);
            if (static_cast<int16_t>(stage()) <= 2) {
                person_event(0x1506, t);
            } else {
                // Kept from before the change, because realm_try_honor_change is given the old
                // honor.
                uint16_t h0 = live(t, REALM_PERSON_HONOR);
                auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x1520, t));
                // The worse t's relation to k, the dearer the failure: with a relation of 32 the
                // weight is 64, and an h of 64 costs 64 * 64 / 128 = 32 honor. A relation above 96
                // would turn the cost into a gain.
                auto weight = static_cast<int16_t>(
                    96 - live_s(t, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k)));
                rule(realm_change_honor, 0x1550, t,
                     static_cast<int16_t>(mul16(weight, static_cast<int16_t>(-h)) / 128));
                realm_call_far(realm_try_honor_change, 0x155E, {t, h0});
            }
            rule(realm_send_person_home, 0x156A, t);
        } else {
            rule(realm_change_honor, 0x1582, t, -16);
            tell(0x1594, 119, k, 0, 0);
            person_event(0x15A2, k);
            rule(realm_send_person_home, 0x15AE, t);
        }
    } else {
        tell(0x15C0, 56);
        bool duel = defend_house(0x15DA, {12, t, 0, 1, 0, 2}, t);
        if (duel && fight_word(hand_over::FIGHT_WON) == 1) {
            tell(0x1620, 102);
            person_event(0x162E, t);
        }
        // A won duel was settled just above; !duel keeps t from falling twice.
        if (fight_word(hand_over::FIGHT_WON) == 1 && !duel) {
            tell(0x1650, 121, t);
            person_event(0x165E, t);
        } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
            rule(realm_change_honor, 0x1676, t, -16);
            rule(realm_change_swordsmanship, 0x1684, t, 4);
            tell(0x1690, 61);
            person_event(0x169E, 0);
            rule(realm_send_person_home, 0x16AA, t);
        } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
            withdrew(0x16C2);
        }
    }
    f.leave();
    realm_return();
}

// Plan 133: the fight at the player's house, or two rolls when he is away. Whatever does not
// return early ends in realm_settle_attempt.
void realm_plan_code133()
{
    realm_enter(id(0x0898));
    RealmFrame f(6);
    uint16_t t = f.arg(0);
    set_live(t, REALM_PERSON_PENDING_CODE, NO_ACTION);
    uint16_t v = random_below(3, 0x08B6);
    // Tells that the defence failed, not the attempt: it stays 1 after a lost or abandoned fight
    // and becomes 0 when the absent player's roll holds.
    uint16_t failed = 1;
    if (live(0, REALM_PERSON_LOCATION) == 0) {
        tell(0x08D0, 56);
        uint16_t kind = realm_ds16(static_cast<uint16_t>(PLAN133_MISSIONS + 2 * v));
        bool duel = defend_house(0x08EA, {kind, t, 0, 1, 0, 2}, t);
        if (fight_word(hand_over::FIGHT_WON) == 1) {
            if (duel) {
                tell(0x0940, 102);
            } else {
                tell(0x094C, 121, t);
            }
            // With the planner fallen there is nothing left to settle, so this path leaves before
            // realm_settle_attempt.
            person_event(0x095A, t);
            f.leave();
            realm_return();
            return;
        }
        if (fight_word(hand_over::FIGHT_LOST) == 1) {
            if (rule(realm_level_message, 0x0976, 0) != 1) {
                // The player fell inside the level's message.
                f.leave();
                realm_return();
                return;
            }
        } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
            withdrew(0x099A);
        }
    } else {
        // The absent player rolls below a fixed 48, whatever his own swordsmanship; 20 against 20
        // still holds the planner off.
        auto a = static_cast<int16_t>(random_below(48, 0x09C6));
        auto b = static_cast<int16_t>(random_below(live(t, REALM_PERSON_SWORDSMANSHIP), 0x09DA));
        failed = b <= a ? 0 : 1;
    }
    // v is the draw that also chose the melee, so the settlement matches the fight that was
    // fought.
    realm_call_far(realm_settle_attempt, 0x0A1A, {t, 0, failed, v});
    f.leave();
    realm_return();
}

namespace {

void carried_off(uint16_t t, bool told)
{
    realm_call_far(realm_send_family_member, 0x0DA0, {t, 0});
    rule(realm_send_person_home, 0x0DAC, t);
    if (told) {
        tell(0x0DBC, 125, t);
    }
}

// The same amount leaves t and reaches the player; ret + 0x0E is the second call's return offset.
void land_to_player(uint16_t ret, uint16_t t, int16_t a)
{
    rule(realm_change_land, ret, t, static_cast<int16_t>(-a));
    rule(realm_change_land, static_cast<uint16_t>(ret + 0x0E), 0, a);
}

} // namespace

// Plan 137: when the attacker is beaten the player takes land from him, otherwise a family member
// is sent off with t.
void realm_plan_code137()
{
    realm_enter(id(0x0BE6));
    RealmFrame f(4);
    uint16_t t = f.arg(0);
    set_live(t, REALM_PERSON_PENDING_CODE, NO_ACTION);
    if (live(0, REALM_PERSON_LOCATION) == 0) {
        tell(0x0C08, 56);
        // Written out instead of using defend_house, whose spacing would give 0x0C36 for the
        // message where this call has 0x0C48.
        realm_call_far(realm_start_melee, 0x0C22, {13, 0, t, 1, 0, 2});
        if (fight_word(hand_over::DUEL_AFTER_MELEE_MODE) == 1 &&
            fight_word(hand_over::DUEL_AFTER_MELEE) == 0) {
            tell(0x0C48, 123, t);
            realm_call_far(realm_start_duel, 0x0C5E, {2, t, live(t, REALM_PERSON_SWORDSMANSHIP)});
        }
        if (fight_word(hand_over::FIGHT_WON) == 1) {
            auto r = static_cast<int16_t>(random_below(9, 0x0C80) + 20);
            int16_t land = live_s(t, REALM_PERSON_LAND);
            // r lies between 20 and 28. With r = 22, land of 25 gives up 22 and land of 21 gives
            // up 10, so a holder of land is never stripped of all of it.
            int16_t a = land <= r ? static_cast<int16_t>(land / 2) : r;
            land_to_player(0x0CAC, t, a);
            tell(0x0CC8, 190, t, 0, static_cast<uint16_t>(a));
        } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
            withdrew(0x0CE4);
            carried_off(t, true);
        } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
            rule(realm_send_person_home, 0x0D14, t);
            realm_call_far(realm_send_family_member, 0x0D22, {t, 0});
            // Any result but 1 means the player fell inside the level's message, and the news of
            // the loss is then left out.
            if (rule(realm_level_message, 0x0D2C, 0) == 1) {
                tell(0x0D40, 125, t);
            }
        } else {
            rule(realm_send_person_home, 0x0D56, t);
            realm_call_far(realm_send_family_member, 0x0D64, {t, 0});
            tell(0x0D74, 125, t);
        }
    } else {
        auto a = static_cast<int16_t>(random_below(48, 0x0E00));
        auto b = static_cast<int16_t>(random_below(live(t, REALM_PERSON_SWORDSMANSHIP), 0x0E14));
        if (b <= a) {
            int16_t land = live_s(t, REALM_PERSON_LAND);
            // The same rule with a fixed 16: land of 16 gives up 8, land of 17 gives up 16.
            int16_t x = land <= 16 ? static_cast<int16_t>(land / 2) : 16;
            land_to_player(0x0E40, t, x);
            box(0x0E64, 190, t, 0, static_cast<uint16_t>(x), 1);
            rule(realm_cap_troops_told, 0x0E70, t);
            set_live(t, REALM_PERSON_RELATION1, 0);
            auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x0E88, t));
            // Half of h, rounded toward zero: an h of 51 costs 25.
            rule(realm_change_honor, 0x0E9C, t, static_cast<int16_t>(-h / 2));
            realm_call_far(realm_change_relation1, 0x0EAE, {0, t, 16});
            rule(realm_send_person_home, 0x0EBA, t);
            rule(realm_change_troops_told, 0x0EC6, t);
        } else {
            carried_off(t, true);
        }
    }
    f.leave();
    realm_return();
}
