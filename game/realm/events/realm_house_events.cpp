// Disgracing a person (event 133) and a grown member of another house
// joining one's own (event 132): the player's raid or request, a rival's
// demand or request of the player, and the draws between rivals.
#include "game/realm/events/family_events_kit.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_family_events.h"
#include "rtl/rtl_realm.h"

using namespace realm_family_events;

namespace {

// Handles two events between a person k and a person j, where 0 is the player. Each handler first
// asks dispatching(): a trial writes an expected outcome to the live records, while a real run
// branches on whether the player is k, j or neither. Disgrace is settled by a demand, by two draws
// or by the player's melee; joining a family is settled by a chance or by the player's answer and
// then carried out by realm_transfer_family_member. Outcomes pass through the fight's hand-over
// words, the pending code and a few shared data words, so the order of reading and clearing them
// matters.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr uint16_t LAST_RAID_FORM = 14926;
constexpr uint16_t FAILED_RAID = REALM_PLAYER_SENT_HOME; // 32572
constexpr uint16_t RAID_OPENINGS[] = {237, 51, 52}, RAID_SUCCESSES[] = {78, 79, 82};

void disgrace_trial(uint16_t k, uint16_t j)
{
    // While k's demand on the player stands, the trial ends here with realm_set_attributes_min
    // instead of an estimate.
    if (demand_of(k) == 133 && j == 0) {
        rule(realm_set_attributes_min, 0x0EBA, k);
        return;
    }
    auto sj = static_cast<int16_t>(strength_at_home(j));
    auto sk = live_s(k, REALM_PERSON_SWORDSMANSHIP);
    auto t = static_cast<int16_t>(sk + sj);
    auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x0F1C, j));
    // A success costs j three quarters of the honor he has without family, and the trial scales
    // this by k's share of the joint strength. With h 80, sk 60 and sj 40: -240 / 4 = -60, then
    // -60 × 60 / 100 = -36.
    int16_t loss = idiv(mul16(idiv(mul16(-3, h), 4, 0x0F2A), sk), t, 0x0F36);
    rule(realm_change_honor, 0x0F44, j, loss);
    if (static_cast<int16_t>(stage()) > 2) {
        auto hk = static_cast<int16_t>(rule(realm_honor_without_family, 0x0F58, k));
        auto regard = static_cast<int16_t>(64 - relation(k, REALM_PERSON_RELATION2, j));
        // From stage 3 on k also expects a loss, larger when his relation to j is low and weighted
        // by j's share of the strength. With hk 100, relation 32 and the shares 40 of 100: -100 ×
        // 32 / 128 = -25, then -10.
        int16_t a = idiv(mul16(static_cast<int16_t>(-hk), regard), 128, 0x0F76);
        rule(realm_change_honor, 0x0F94, k, idiv(mul16(a, sj), t, 0x0F8A));
    }
}

void rivals_disgrace_demand(uint16_t k)
{
    // A plan of this kind by k is already set against the player, so the demand is not made twice
    // and the pending code stays as it is.
    if (player_plan_is(133, k)) {
        return;
    }
    set_demand(k, 133);
    // Answer 0 gives in: 16 honor passes from the player to k and the matter is closed. Another
    // answer may turn into a plan that falls due later.
    if (menu(0x0FE2, {95, k, 0, 1, 1}) == 0) {
        rule(realm_change_honor, 0x0FFA, k, 16);
        rule(realm_change_honor, 0x1008, 0, -16);
        tell(0x1018, 97, k);
        rule(realm_change_troops_told, 0x1024, 0);
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        ties_reset(0x103A, k);
    } else if (plan_refused_demand(k, 133, 0x1050)) {
        // Each countdown is drawn separately from 2 to 6, and only when the refusal really led to
        // a plan.
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_A, static_cast<uint16_t>(random_below(5, 0x1076) + 2));
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_B, static_cast<uint16_t>(random_below(5, 0x108A) + 2));
    }
}

void rivals_disgrace_contest(uint16_t k, uint16_t j)
{
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    // A house whose master does not defend it himself counts as swordsmanship 48.
    uint16_t n = own_master(j) ? live(j, REALM_PERSON_SWORDSMANSHIP) : 48;
    auto x = static_cast<int16_t>(random_below(n, 0x10C4));
    auto y = static_cast<int16_t>(random_below(live(k, REALM_PERSON_SWORDSMANSHIP), 0x10D8));
    // Equal draws go to the defender, since k must draw strictly higher.
    uint16_t success = y > x ? 1 : 0;
    uint16_t form = random_below(3, 0x10F0);
    realm_call_far(realm_settle_attempt, 0x1104, {k, j, success, form});
}

void players_disgrace_raid(uint16_t j)
{
    uint16_t form;
    // The form is drawn again until it differs from the last one, which is kept in data, so two
    // raids in a row do not use the same form. It picks the opening, the melee scene 9 to 11 and
    // the success message.
    do {
        form = random_below(3, 0x1120);
    } while (form == realm_ds16(LAST_RAID_FORM));
    realm_set_ds16(LAST_RAID_FORM, form);
    tell(0x1170, RAID_OPENINGS[form % 3], j);
    realm_call_far(
        realm_start_melee, 0x1198,
        {static_cast<uint16_t>(9 + form), j, j, static_cast<uint16_t>(own_master(j) ? 1 : 0), 0, 2});
    set_live(0, REALM_PERSON_PENDING_CODE, NO_ACTION);
    // This may lead to a further fight, so the hand-over words are read again after it instead of
    // being saved from the melee.
    bool second = second_fight(j, 0x11B4);
    if (second && fight_word(hand_over::FIGHT_WON) == 1) {
        tell(0x11E6, 164, j);
        person_event(0x11F6, j, FALL, 1);
        player_ties_reset(0x11FE);
    }
    // A pursuit counts as failure even when the fight was won; the success branch therefore needs
    // a win, no loss, no pursuit and no second fight.
    bool failed = fight_word(hand_over::MELEE_PURSUIT) == 1;
    if (!second && fight_word(hand_over::FIGHT_WON) == 1 && fight_word(hand_over::FIGHT_LOST) == 0 &&
        !failed) {
        auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x1232, j));
        // The full loss that the trial scales down: honor 80 without family gives -60.
        rule(realm_change_honor, 0x1250, j, static_cast<int16_t>(mul16(-3, h) / 4));
        tell(0x1270, RAID_SUCCESSES[form % 3], j);
        player_ties_reset(0x1278);
        rule(realm_change_troops_told, 0x1282, j);
        // The disgraced person's relation 1 toward everyone counted is cleared, his own entry
        // included.
        int count = persons_counted();
        for (int i = 0; i < count; ++i) {
            set_relation(j, REALM_PERSON_RELATION1, static_cast<uint16_t>(i), 0);
        }
        return;
    }
    if (fight_word(hand_over::FIGHT_LOST) == 1) {
        ties_reset(0x12B8, 0);
        realm_call_far(realm_player_honor_setback, 0x12C2, {0});
        set_relation(0, REALM_PERSON_RELATION1, j, 0);
        // Another result than 1 ends the raid here, before the failure message and without setting
        // FAILED_RAID.
        if (rule(realm_level_message, 0x12DA, 1) != 1) {
            return;
        }
        tell(0x12F0, 103, j);
        rule(realm_change_troops_told, 0x12FA, 0);
    } else if (failed || fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        realm_call_far(realm_player_honor_setback, 0x1320, {0});
        if (static_cast<int16_t>(stage()) > 2) {
            tell(0x1340, 189, j);
        } else {
            tell(0x1334, 90);
        }
    } else {
        // Reached with neither loss, pursuit nor withdrawal, for instance after a second fight was
        // won; the failure mark below must not be set then.
        return;
    }
    realm_set_ds16(FAILED_RAID, 1);
    player_ties_reset(0x1358);
}

} // namespace

// The trial test comes first, so a trial with the player as k or j opens no menu and starts no
// fight.
void realm_event_disgrace()
{
    realm_enter(id(0x0E7E));
    RealmFrame f(8);
    uint16_t k = f.arg(0), j = f.arg(1);
    if (!dispatching()) {
        disgrace_trial(k, j);
    } else if (k != 0 && j == 0) {
        rivals_disgrace_demand(k);
    } else if (k != 0) {
        rivals_disgrace_contest(k, j);
    } else {
        players_disgrace_raid(j);
    }
    f.leave();
    realm_return();
}

// ---- A member joins another house --------------------------------------------

namespace {

constexpr uint16_t REQUEST_REFUSED = 1552;
constexpr int FAMILY_SLOTS = 4;
constexpr uint32_t KIND_DAUGHTER = 0x800, KIND_WIFE = 0x1000;
constexpr uint16_t NONE = 0xFFFF;

bool free_to_wed(uint16_t k)
{
    return rule(realm_find_family_flag1000, 0x09CA, k) == NONE;
}

// One word per person, set when the player turns down that person's request. The trial reads it to
// rate a repeated request at the minimum; the real run does not look at it.
uint16_t refused(uint16_t k)
{
    return realm_ds16(static_cast<uint16_t>(REQUEST_REFUSED + 2 * k));
}

// The first grown daughter of house j who is no wife, when k's family has
// a slot left for her; else NONE.
uint16_t eligible_member(uint16_t k, uint16_t j)
{
    if (static_cast<int16_t>(rule(realm_count_family, 0x0A02, k)) >= FAMILY_SLOTS) {
        return NONE;
    }
    uint16_t n = rule(realm_count_family, 0x0A10, j);
    for (uint16_t i = 0; i < n && i < FAMILY_SLOTS; ++i) {
        uint32_t slot = family_slot(j, i);
        if ((slot & KIND_DAUGHTER) == 0 || (slot & KIND_WIFE) != 0) {
            continue;
        }
        // Bits 13 to 27 hold the age in tenths of a year, so 150 is the first value that counts as
        // 15 and grown.
        uint32_t age = (slot & 0x0FFFE000u) >> 13;
        realm_call_far_pascal(rtl_realm_ulong_divide, 0x0A5E,
                              {static_cast<uint16_t>(age), static_cast<uint16_t>(age >> 16), 10, 0});
        if (static_cast<int16_t>(cpu.ax) >= 15) {
            return i;
        }
    }
    return NONE;
}

void join_trial(uint16_t k, uint16_t j)
{
    // A request needs a house without a wife, no earlier refusal by the player and an eligible
    // daughter; failing one of these, the trial rates it at the minimum.
    if (!free_to_wed(k) || (j == 0 && refused(k) != 0) || eligible_member(k, j) == NONE) {
        rule(realm_set_attributes_min, 0x0AA0, k);
        return;
    }
    auto hj = static_cast<int16_t>(rule(realm_honor_without_family, 0x0AB4, j));
    auto hk = static_cast<int16_t>(rule(realm_honor_without_family, 0x0AC0, k));
    // The same half of the honor gap that the real transfer applies: 60 against 100 gives -20. The
    // direct additions below come on top.
    rule(realm_change_honor, 0x0AD4, k, static_cast<int16_t>(static_cast<int16_t>(hj - hk) / 2));
    set_live(k, REALM_PERSON_HONOR, static_cast<uint16_t>(live(k, REALM_PERSON_HONOR) + 8));
    set_live(j, REALM_PERSON_HONOR, static_cast<uint16_t>(live(j, REALM_PERSON_HONOR) - 4));
    set_relation(k, REALM_PERSON_RELATION3, j,
                 static_cast<uint16_t>(0u - relation(k, REALM_PERSON_RELATION3, j)));
}

// The chance t of a request: success when a draw of 128 is at most t,
// compared unsigned.
bool request_granted(int16_t t, uint16_t ret)
{
    // Draws run from 0 to 127, so a t of 64 succeeds in 65 cases of 128 and a t of 127 succeeds
    // every time.
    return random_below(128, ret) <= static_cast<uint16_t>(t);
}

void join_for_real(uint16_t k, uint16_t j)
{
    if (!free_to_wed(k)) {
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        ties_reset(0x0B3A, k);
        return;
    }
    uint16_t m = eligible_member(k, j);
    // This return leaves k's pending code set, unlike the other ways out.
    if (m == NONE) {
        return;
    }
    if (k == 0) {
        // Honor and troops ahead of j raise the chance, and so does j's relation 3 toward the
        // player, while the player's own toward j lowers it. Leads of 10 and 10 with relations 10
        // and 5 give 64 + 10 + 10 - 5 + 10 = 89.
        auto t = static_cast<int16_t>(64 + (live(0, REALM_PERSON_HONOR) - live(j, REALM_PERSON_HONOR)) +
                                      (live(0, REALM_PERSON_TROOPS) - live(j, REALM_PERSON_TROOPS)) -
                                      relation(0, REALM_PERSON_RELATION3, j) +
                                      relation(j, REALM_PERSON_RELATION3, 0));
        if (request_granted(t, 0x0BB6)) {
            tell(0x0BCC, 291, j);
            realm_call_far(realm_transfer_family_member, 0x0BDA, {0, j});
            realm_call_far(realm_change_relation3, 0x0BEC, {0, j, static_cast<uint16_t>(-30)});
            tell(0x0BF8, 155);
            player_ties_reset(0x0C00);
        } else {
            tell(0x0C14, 154, j);
        }
    } else if (j == 0) {
        // The name is read before the transfer, which removes her slot from the player's family;
        // the message afterwards still needs it.
        auto name = static_cast<uint16_t>(family_slot(0, m) & 0x7F);
        if (menu(0x0C4C, {159, k, name, 1, 1}) != 0) {
            realm_set_ds16(static_cast<uint16_t>(REQUEST_REFUSED + 2 * k), 1);
        } else {
            // The transfer searches for the member itself by the same test, so it moves the one
            // whose name was shown.
            realm_call_far(realm_transfer_family_member, 0x0C7A, {k, 0});
            realm_call_far(realm_change_relation3, 0x0C8C, {0, k, static_cast<uint16_t>(-30)});
            tell(0x0CA2, 161, 0, k, name);
        }
    } else {
        // Between two rivals the relations play no part, and a refused request shows no message.
        auto t = static_cast<int16_t>(64 + (live(k, REALM_PERSON_HONOR) - live(j, REALM_PERSON_HONOR)) +
                                      (live(k, REALM_PERSON_TROOPS) - live(j, REALM_PERSON_TROOPS)));
        if (request_granted(t, 0x0CE4)) {
            realm_call_far(realm_transfer_family_member, 0x0CFA, {k, j});
            tell(0x0D0C, 280, k, j);
        }
    }
    // The request is used up whether it was granted or not, so it is not carried out again.
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
}

} // namespace

void realm_event_join_family()
{
    realm_enter(id(0x09B6));
    RealmFrame f(8);
    uint16_t k = f.arg(0), j = f.arg(1);
    if (!dispatching()) {
        join_trial(k, j);
    } else {
        join_for_real(k, j);
    }
    f.leave();
    realm_return();
}
