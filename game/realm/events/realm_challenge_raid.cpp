// A challenge to a duel (event 135) and a raid on another house (event
// 139). The challenged rival weighs yielding against fighting on a copy of
// the persons before it answers; a raid is measured against the house's
// defence figure, and a rival's raid on the player starts as a demand of
// troops that a refusal turns into a plan.
#include "game/realm/events/family_events_kit.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_family_events.h"

using namespace realm_family_events;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr uint16_t DEFENCE_BONUS = REALM_LAND_GAIN_TALLY; // 1564, a word per slot

int16_t sword(uint16_t p)
{
    return live_s(p, REALM_PERSON_SWORDSMANSHIP);
}

// Takes the source before the destination. Swapping the two when restoring would overwrite the
// live persons with the wrong copy.
void copy_area(uint16_t ret, uint16_t from, uint16_t to)
{
    realm_call_far(realm_copy_person_area, ret, {from, to});
}

// j's score in the state the what-if reached: its honor share of the
// comparison score realm_strongest_army leaves.
int16_t score(uint16_t j, int16_t honor, uint16_t ret)
{
    // The margin read below is what this call leaves, so it has to run again after each trial
    // change; a margin from an earlier state would score the wrong outcome.
    realm_call_far(realm_strongest_army, ret);
    // The honor weight counts in 128ths: a weight of 96 and a margin of 40 give 3840 / 128 = 30.
    return idiv(mul16(honor, live_s(j, REALM_PERSON_STRENGTH_MARGIN)), 128,
                static_cast<uint16_t>(ret + 0x10));
}

// Clears the first relation word in both directions between challenger k and challenged j. If j's
// word toward k was positive, k is charged twice that in honor: a 10 asks for a change of -20,
// while zero or a negative value costs nothing.
void settle_pacts(uint16_t k, uint16_t j)
{
    auto e = static_cast<int16_t>(relation(j, REALM_PERSON_RELATION1, k));
    if (e > 0) {
        rule(realm_change_honor, 0x1A9A, k, static_cast<int16_t>(-2 * e));
    }
    set_relation(j, REALM_PERSON_RELATION1, k, 0);
    set_relation(k, REALM_PERSON_RELATION1, j, 0);
}

// Fights the player's duel and settles it from the outcome words the fight leaves. With none of
// the three set to 1, nothing is settled here.
void duel_with_player(uint16_t opponent)
{
    realm_set_hand_over16(hand_over::DUEL_WOUNDED, 0);
    realm_call_far(realm_start_duel, 0x1926, {2, opponent, live(opponent, REALM_PERSON_SWORDSMANSHIP)});
    if (fight_word(hand_over::FIGHT_WON) == 1) {
        tell(0x1940, 102);
        person_event(0x1950, opponent, FALL, 1);
        player_ties_reset(0x1958);
    } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
        // The player is sent home only when the level message answers 1 and his location is not 5.
        if (rule(realm_level_message, 0x196C, 0) == 1 && live(0, REALM_PERSON_LOCATION) != 5) {
            player_ties_reset(0x1984);
        }
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x19A2, 0, -32);
        tell(0x19AE, 58);
        rule(realm_change_troops_told, 0x19BA, 0);
    }
}

// Carries the challenge out: j's answer is reduced to two numbers, and j yields only if decision
// is greater than against. On a tie the duel is fought.
void challenge_for_real(uint16_t k, uint16_t j, uint16_t pk, uint16_t pj)
{
    if (k == 0) {
        realm_call_far(realm_change_relation3, 0x1730, {0, j, 12});
    }
    int16_t decision = 0, against = 0;
    if (j == 0) {
        // The menu's first choice, 0, does not exceed the 0 in against, so it means fighting; a
        // positive choice means yielding.
        decision = static_cast<int16_t>(menu(0x1752, {93, k, 0, 1, 1}));
    } else {
        // A rival tries both answers on the live persons, so they are saved first. The scratch
        // area must stay untouched until the second restore below.
        copy_area(0x1770, REALM_PERSONS, REALM_PERSON_AREA_SCRATCH);
        realm_set_ds16(REALM_DISPATCH_MODE, 0);
        // The honor price assumed in the trial has a floor that rises with the level: level 3
        // gives 32 + 18 = 50. The price actually charged further down has a fixed floor of 32.
        auto least = static_cast<int16_t>(32 + 6 * realm_ds16(REALM_LEVEL));
        rule(realm_change_honor, 0x17A4, j,
             static_cast<int16_t>(-clamp(live(k, REALM_PERSON_HONOR), least, 128, 0x1796)));
        // Yielding is weighted by what j's honor lacks to 128, fighting by the honor itself, so an
        // honorable rival leans toward the duel. Both weights are read after their trial's
        // changes.
        int16_t yield = score(j, static_cast<int16_t>(128 - live_s(j, REALM_PERSON_HONOR)), 0x17B0);
        // Without this restore the fight would be judged on top of the honor lost by yielding.
        copy_area(0x17E0, REALM_PERSON_AREA_SCRATCH, REALM_PERSONS);
        person_event(0x17F2, j, pk, 0);
        person_event(0x1802, k, pj, 1);
        int16_t fight = score(j, live_s(j, REALM_PERSON_HONOR), 0x180A);
        // Drops the fight's trial losses before the mode returns to 1 and the real outcome is
        // applied.
        copy_area(0x183A, REALM_PERSON_AREA_SCRATCH, REALM_PERSONS);
        realm_set_ds16(REALM_DISPATCH_MODE, 1);
        decision = yield;
        against = fight;
    }
    if (decision > against) {
        // Yielding costs j the challenger's honor, held between 32 and 128: a challenger with 20
        // still costs 32.
        rule(realm_change_honor, 0x1874, j,
             static_cast<int16_t>(-clamp(live(k, REALM_PERSON_HONOR), 32, 128, 0x1866)));
        if (j == 0) {
            tell(0x188A, 94, 0, 0, 0);
        } else if (k == 0) {
            box(0x18A4, 92, j, 0, 0, 1);
            player_ties_reset(0x18AC);
        } else {
            box(0x18C4, 88, k, j, 0, 1);
            ties_reset(0x18CE, k);
        }
        rule(realm_change_troops_told, 0x18DA, j);
    } else {
        if (k == 0) {
            tell(0x18F4, 91, j, 0, 0);
        }
        if (j == 0 || k == 0) {
            duel_with_player(k == 0 ? j : k);
        } else {
            // Two rivals settle it by one draw each, bounded by swordsmanship. The challenger must
            // draw strictly higher, so equal draws favor j.
            auto rj = static_cast<int16_t>(random_below(live(j, REALM_PERSON_SWORDSMANSHIP), 0x19D0));
            auto rk = static_cast<int16_t>(random_below(live(k, REALM_PERSON_SWORDSMANSHIP), 0x19E0));
            uint16_t winner = rk > rj ? k : j, loser = rk > rj ? j : k;
            rule(realm_change_swordsmanship, 0x1A00, winner, 4);
            tell(0x1A18, rk > rj ? 149 : 150, winner, loser, 0);
            // The challenger goes home whether he won or lost, and before the loser's fall is run.
            ties_reset(0x1A22, k);
            person_event(0x1A32, loser, FALL, 1);
        }
    }
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
}

} // namespace

void realm_event_challenge()
{
    realm_enter(id(0x16D0));
    RealmFrame f(10);
    uint16_t k = f.arg(0), j = f.arg(1);
    int16_t sk = sword(k), sj = sword(j);
    // The added 1 keeps the divisor above zero when both swords are 0. With 60 against 39 it is
    // 100, so pk = 7680 / 100 = 76 and pj = 49.
    auto s = static_cast<int16_t>(sk + sj + 1);
    auto pk = static_cast<uint16_t>(idiv(mul16(sk, 128), s, 0x16F4));
    auto pj = static_cast<uint16_t>(idiv(mul16(sj, 128), s, 0x1706));
    if (!dispatching()) {
        // In a trial each side takes the other's share, so a stronger challenger weighs more
        // heavily on j.
        person_event(0x171A, j, pk, 0);
        person_event(0x172A, k, pj, 1);
    } else {
        challenge_for_real(k, j, pk, pj);
    }
    // Runs after the trial as well as after the real challenge, so a planner's estimate includes
    // the honor cost of the broken relation.
    settle_pacts(k, j);
    f.leave();
    realm_return();
}

// ---- A raid ------------------------------------------------------------------

namespace {

int16_t bonus(uint16_t p)
{
    return static_cast<int16_t>(realm_ds16(static_cast<uint16_t>(DEFENCE_BONUS + 2 * p)));
}
void clear_bonus(uint16_t p)
{
    realm_set_ds16(static_cast<uint16_t>(DEFENCE_BONUS + 2 * p), 0);
}

int16_t general(uint16_t p)
{
    return live_s(p, REALM_PERSON_GENERALSHIP);
}

// Three quarters of p's honor without family.
int16_t honor_at_stake(uint16_t p, uint16_t ret)
{
    auto h = static_cast<int16_t>(rule(realm_honor_without_family, ret, p));
    return static_cast<int16_t>(mul16(3, h) / 4);
}

// Estimates the raid by applying proportional losses to both sides, without a fight or a message.
void raid_trial(uint16_t k, uint16_t j, int16_t b)
{
    // A rival that already made this demand of the player, or a target with fewer than 5 troops,
    // gets minimum attributes for k in place of an estimate.
    if ((demand_of(k) == 139 && j == 0) || troops(j) < 5) {
        rule(realm_set_attributes_min, 0x2D2E, k);
        return;
    }
    auto half_gj = static_cast<int16_t>(general(j) / 2);
    auto guard = static_cast<int16_t>(half_gj + sword(k));
    if (j == 0 && live(0, REALM_PERSON_LOCATION) == 0) {
        person_event(0x2D7A, k, static_cast<uint16_t>(idiv(mul16(half_gj, 128), guard, 0x2D6A)), 1);
    } else {
        int16_t hk = honor_at_stake(k, 0x2D8A);
        rule(realm_change_honor, 0x2DBA, k,
             idiv(static_cast<int16_t>(-mul16(hk, static_cast<int16_t>(general(k) / 2))), guard, 0x2DB0));
    }
    // With bonus 10 and b 20, taken is 5 + 10 + 20 = 35. If sword(k) is 70 and guard 100, j is
    // charged 2450 / 100 = 24 troops.
    auto taken = static_cast<int16_t>(bonus(j) / 2 + b / 2 + b);
    rule(realm_change_troops, 0x2DF0, j, idiv(static_cast<int16_t>(-mul16(sword(k), taken)), guard, 0x2DE6));
}

void players_raid(uint16_t j, int16_t b)
{
    // The bonus is spent whatever the melee brings; b was worked out beforehand and still includes
    // it.
    clear_bonus(j);
    tell(0x2E24, 108, j);
    realm_call_far(realm_start_melee, 0x2E3C, {6, 0, 0, 0, 0, 0});
    if (fight_word(hand_over::FIGHT_LOST) == 1) {
        if (rule(realm_level_message, 0x2E56, 3) == 1) {
            rule(realm_change_honor, 0x2E6E, 0, static_cast<int16_t>(-honor_at_stake(0, 0x2E62)));
            realm_call_far(realm_change_relation3, 0x2E80, {0, j, 6});
            box(0x2E98, 104, 0, j, 0, 1);
            player_ties_reset(0x2EA0);
            rule(realm_change_troops_told, 0x2EAA, 0);
        }
    } else if (fight_word(hand_over::FIGHT_WON) == 1) {
        rule(realm_change_troops, 0x2ECC, j, static_cast<int16_t>(-b));
        tell(0x2EE4, 131, j, 0, static_cast<uint16_t>(b));
        player_ties_reset(0x2EEC);
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x2F16, 0, static_cast<int16_t>(-honor_at_stake(0, 0x2F0A)));
        realm_call_far(realm_change_relation3, 0x2F28, {0, j, 6});
        player_ties_reset(0x2F30);
        rule(realm_change_troops_told, 0x2F3A, 0);
    }
}

// A rival's raid carried out; a success changes no attribute, only the
// message tells of it.
void rivals_raid(uint16_t k, uint16_t j, int16_t b)
{
    clear_bonus(j);
    ties_reset(0x2F66, k);
    auto rj = static_cast<int16_t>(random_below(live(j, REALM_PERSON_GENERALSHIP), 0x2F7A));
    auto rk = static_cast<int16_t>(random_below(live(k, REALM_PERSON_SWORDSMANSHIP), 0x2F8A));
    // The raider must draw strictly higher than the defender, so equal draws fail and cost k three
    // quarters of its honor without family.
    if (rk <= rj) {
        box(0x2FAE, 194, k, j, 0, 1);
        rule(realm_change_honor, 0x2FC6, k, static_cast<int16_t>(-honor_at_stake(k, 0x2FBA)));
    } else {
        tell(0x2FE4, 192, j, 0, static_cast<uint16_t>(b));
    }
}

void rivals_raid_demand(uint16_t k, int16_t b)
{
    auto h = static_cast<int16_t>(b / 2);
    if (h == 0) {
        h = 1;
    }
    // Recorded before the player answers, so even a paid demand makes raid_trial rule out another
    // raid by k on him while the code stands.
    set_demand(k, 139);
    // The scaled figure is only for the menu; the troops charged are the unscaled h.
    uint16_t shown = realm_call_far(realm_scale_by_stage, 0x3012, {static_cast<uint16_t>(h)});
    if (menu(0x302A, {98, k, shown, 1, 1}) == 0) {
        rule(realm_change_troops, 0x3044, 0, static_cast<int16_t>(-h));
        // Payment and a planned refusal both use up the bonus. If the plan cannot be laid, the
        // bonus stays and no countdown is drawn.
        clear_bonus(0);
    } else if (plan_refused_demand(k, 139, 0x3060)) {
        clear_bonus(0);
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_A, static_cast<uint16_t>(random_below(6, 0x3092) + 2));
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_B, static_cast<uint16_t>(random_below(5, 0x30A6) + 2));
    }
}

} // namespace

void realm_event_raid()
{
    realm_enter(id(0x2CA0));
    RealmFrame f(6);
    uint16_t k = f.arg(0), j = f.arg(1);
    auto r = static_cast<int16_t>(random_below(5, 0x2CB4));
    auto share = static_cast<int16_t>(mul16(static_cast<int16_t>(128 - general(j) / 2), troops(j)) / 2);
    // With generalship 64 and 40 troops, share is 96 * 40 / 2 = 1920, which gives 15; a bonus of
    // 10 adds 5, and a draw of 3 makes b 23.
    auto b = static_cast<int16_t>(share / 128 + bonus(j) / 2 + r);
    if (!dispatching()) {
        raid_trial(k, j, b);
    } else {
        // Must come before the branches: a refused demand sets this code to DEMAND_PLANNED, which
        // clearing it afterwards would erase.
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        if (k == 0) {
            // Against the player, k's raid runs only when the plan entry already holds it;
            // otherwise k first makes the demand.
            players_raid(j, b);
        } else if (j != 0 || player_plan_is(139, k)) {
            rivals_raid(k, j, b);
        } else {
            rivals_raid_demand(k, b);
        }
    }
    f.leave();
    realm_return();
}
