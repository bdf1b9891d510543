// Seizing a member of another house who lives at home (event 137) and
// bringing a member of one's own house home from another (event 138): the
// player's raid in a melee, a rival's demand of the player or its melee
// against him, and a contest of swordsmanship between rivals.
#include "game/realm/events/family_events_kit.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_family_events.h"

using namespace realm_family_events;

namespace {

// Plays out two family raids: taking a member who lives with j, and bringing one of k's own
// members back from j. Both entry functions read k, who acts, and j, who is acted on, from the
// frame, with 0 standing for the player, and then pick a trial, a melee, a demand or a contest of
// draws. Melees report through the hand-over words, so those are read after the fight has run. A
// failed attempt can cost the loser land, honor and relations.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

// Bounds every walk over family_slot here, even if realm_count_family reports a higher number.
constexpr int FAMILY_SLOTS = 4;
// The seizure's loop keeps j's member count and its index in these words.
constexpr uint16_t FAMILY_COUNT = REALM_EVENT_WORK_WORD, FAMILY_INDEX = REALM_EVENT_FORCE_STRENGTH;

// Books one transfer as two separate changes. The same a goes to both sides, so any limit on what
// the payer can give has to be applied before the call.
void land_moves(uint16_t ret, uint16_t from, uint16_t to, int16_t a)
{
    rule(realm_change_land, ret, from, static_cast<int16_t>(-a));
    rule(realm_change_land, static_cast<uint16_t>(ret + 0x0E), to, a);
}

// A drawn contest: j's draw, then k's; true when k's is larger.
bool contest(uint16_t k, uint16_t j, uint16_t ret)
{
    // A j who is not his own master draws below a fixed bound, 32 in travel mode 1 and 48
    // otherwise, whatever his own swordsmanship is.
    uint16_t n = own_master(j) ? live(j, REALM_PERSON_SWORDSMANSHIP)
                               : (live(j, REALM_PERSON_TRAVEL_MODE) == 1 ? 32 : 48);
    // The order of the two draws decides which number each side gets, so swapping them would
    // change the outcome of a given random sequence.
    auto x = static_cast<int16_t>(random_below(n, ret));
    auto y = static_cast<int16_t>(
        random_below(live(k, REALM_PERSON_SWORDSMANSHIP), static_cast<uint16_t>(ret + 0x14)));
    // A tie goes to j: draws of 20 and 20 leave k the loser.
    return y > x;
}

// Counts j's members whose tie is j himself. With three members tied to j, to another person and
// to j, the result is 2; a result of 0 makes the event give up.
uint16_t home_count(uint16_t j)
{
    realm_set_ds16(FAMILY_COUNT, rule(realm_count_family, 0x1B80, j));
    uint16_t count = 0, i = 0;
    // The count is read back from its word on each pass and compared as signed, so zero or a
    // negative value gives no pass.
    for (; static_cast<int16_t>(i) < static_cast<int16_t>(realm_ds16(FAMILY_COUNT)) && i < FAMILY_SLOTS;
         ++i) {
        realm_set_ds16(FAMILY_INDEX, i);
        if (tie_of(family_slot(j, i)) == j) {
            ++count;
        }
    }
    // Leaves the number of slots walked, not the last slot looked at: three members leave 3.
    realm_set_ds16(FAMILY_INDEX, i);
    return count;
}

void seize_trial(uint16_t k, uint16_t j)
{
    // A k whose demand 137 already stands gets no new estimate against the player, just the same
    // minimum as when nobody can be seized.
    if (demand_of(k) == 137 && j == 0) {
        rule(realm_set_attributes_min, 0x1C16, k);
        return;
    }
    // Both strengths are taken before the member moves, so the shares below describe the sides as
    // they stood before the seizure.
    auto sk = live_s(k, REALM_PERSON_SWORDSMANSHIP);
    auto sj = static_cast<int16_t>(strength_at_home(j));
    // Records the slot of j's first member at home in the shared index word; the call that follows
    // gets just k and j as arguments.
    for (uint16_t i = 0; i < FAMILY_SLOTS; ++i) {
        if (tie_of(family_slot(j, i)) == j) {
            realm_set_ds16(FAMILY_INDEX, i);
            break;
        }
    }
    realm_call_far(realm_send_family_member, 0x1CA4, {k, j});
    auto t = static_cast<int16_t>(sk + sj);
    // The stake of 16 is scaled by j's share of the combined strength. With sk 60 and sj 40, t is
    // 100 and 640 / 100 gives 6, so k loses 6 land and j gains 6. The sum must not be 0, as it is
    // the divisor.
    rule(realm_change_land, 0x1CCA, k, idiv(mul16(-16, sj), t, 0x1CC0));
    rule(realm_change_land, 0x1CE6, j, idiv(mul16(16, sj), t, 0x1CDC));
    realm_call_far(realm_change_relation1, 0x1D04,
                   {j, k, static_cast<uint16_t>(idiv(mul16(16, sj), t, 0x1CF8))});
    // Half the honor is taken first and then scaled by the same share: h 20 gives -10, and -10 ×
    // 40 / 100 gives -4.
    auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x1D10, k));
    rule(realm_change_honor, 0x1D3A, k, idiv(mul16(static_cast<int16_t>(-h / 2), sj), t, 0x1D30));
}

void players_raid(uint16_t j)
{
    tell(0x1D5C, 54, j, 0, 0);
    realm_call_far(realm_start_melee, 0x1D80, {8, j, j, static_cast<uint16_t>(own_master(j) ? 1 : 0), 0, 2});
    // Cleared before the outcome is examined, so no branch below can leave the raid pending.
    set_live(0, REALM_PERSON_PENDING_CODE, NO_ACTION);
    // Decides how a win is read below. It guards just the first win branch, so a second fight that
    // ends lost or withdrawn still reaches the penalties after j has gained his swordsmanship.
    bool second = second_fight(j, 0x1DB0);
    if (second) {
        if (fight_word(hand_over::FIGHT_WON) == 1) {
            tell(0x1DE2, 164, j);
            person_event(0x1DF2, j, FALL, 1);
            player_ties_reset(0x1DFA);
            if (realm_ds16(MISSION_FLAG) == 1) {
                realm_set_ds16(MISSION_FLAG, 0);
                rule(realm_change_honor, 0x1E1A, 0, 8);
                box(0x1E34, 311, 0, 0, 0, 1);
            }
        } else {
            rule(realm_change_swordsmanship, 0x1E4C, j, 4);
        }
    }
    // A plain win needs the lost word at 0 as well; with both words set, the raid counts as lost.
    if (!second && fight_word(hand_over::FIGHT_WON) == 1 && fight_word(hand_over::FIGHT_LOST) == 0) {
        // On the mission no member changes house: the win pays 8 honor instead.
        if (realm_ds16(MISSION_FLAG) == 1) {
            rule(realm_change_honor, 0x1E7A, 0, 8);
            box(0x1E94, 310, 0, 0, 0, 1);
            realm_set_ds16(MISSION_FLAG, 0);
            player_ties_reset(0x1EA2);
        } else {
            realm_call_far(realm_send_family_member, 0x1EB4, {0, j});
            ties_reset(0x1EBE, 0);
            tell(0x1ECE, 105, j);
            realm_call_far(realm_change_relation3, 0x1EE0, {0, j, 18});
        }
    } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
        if (realm_ds16(MISSION_FLAG) == 1) {
            tell(0x1F00, 61);
            person_event(0x1F10, 0, FALL, 1);
            realm_set_ds16(MISSION_FLAG, 0);
        } else if (rule(realm_level_message, 0x1F24, 0) == 1) {
            // Reached when realm_level_message returned 1; another value ends a lost raid without
            // this price. The draw gives x from 12 to 20.
            auto x = static_cast<int16_t>(random_below(9, 0x1F38) + 12);
            int16_t a = land_paid(0, x);
            land_moves(0x1F6C, 0, j, a);
            // The player's entry for j is wiped first, then the two relation calls below make
            // their own changes.
            set_relation(0, REALM_PERSON_RELATION1, j, 0);
            auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x1FA0, 0));
            rule(realm_change_honor, 0x1FB4, 0, static_cast<int16_t>(-h / 2));
            realm_call_far(realm_change_relation1, 0x1FC6, {j, 0, 16});
            realm_call_far(realm_change_relation3, 0x1FD8, {0, j, 18});
            ties_reset(0x1FE2, 0);
            box(0x1FFE, 166, 0, j, static_cast<uint16_t>(a), 1);
            rule(realm_cap_troops_told, 0x200A, 0);
        }
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        tell(0x202A, 189, j);
        ties_reset(0x2034, 0);
        // Withdrawing costs a quarter of this honor, where a lost raid costs half: h 30 gives -7
        // here and -15 there.
        auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x2040, 0));
        rule(realm_change_honor, 0x2054, 0, static_cast<int16_t>(-h / 4));
        realm_call_far(realm_change_relation3, 0x2066, {0, j, 18});
        rule(realm_change_troops_told, 0x2070, 0);
        if (realm_ds16(MISSION_FLAG) == 1) {
            player_ties_reset(0x2080);
            realm_set_ds16(MISSION_FLAG, 0);
        }
    }
    // Catches the raid that ended with none of the outcome words set; the branches above have
    // otherwise cleared the flag already.
    if (realm_ds16(MISSION_FLAG) == 1) {
        player_ties_reset(0x2098);
        realm_set_ds16(MISSION_FLAG, 0);
    }
    realm_set_hand_over16(hand_over::WORD_116, 0);
}

void rivals_demand(uint16_t k)
{
    auto x = static_cast<int16_t>(random_below(9, 0x20C6) + 12);
    int16_t a = land_paid(k, x);
    // The demand is never for nothing: a computed 0 becomes 1 before it is shown and paid.
    if (a == 0) {
        a = 1;
    }
    // Set before the player answers; seize_trial looks for this value when k weighs another
    // seizure from the player.
    set_demand(k, 137);
    // Answer 0 means the player pays. The rival's action is then finished, so his pending code and
    // ties are cleared; on a refusal this function leaves both alone.
    if (menu(0x212A, {96, k, static_cast<uint16_t>(a), 1, 1}) == 0) {
        // The gain is booked before the payment, the reverse of the order in land_moves.
        rule(realm_change_land, 0x2148, k, a);
        rule(realm_change_land, 0x2158, 0, static_cast<int16_t>(-a));
        rule(realm_cap_troops_told, 0x2162, 0);
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        ties_reset(0x2178, k);
    } else if (plan_refused_demand(k, 137, 0x2190)) {
        // Countdown A starts at 3 to 7 and countdown B at 2 to 6, each from its own draw.
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_A, static_cast<uint16_t>(random_below(5, 0x21B6) + 3));
        realm_set_ds16(PLAYER_PLAN_COUNTDOWN_B, static_cast<uint16_t>(random_below(5, 0x21CA) + 2));
    }
}

void seize_contest(uint16_t k, uint16_t j)
{
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    // A won contest moves the member and costs k nothing; the rest of the function is the price of
    // losing, matching the player's lost raid.
    if (contest(k, j, 0x21F8)) {
        realm_call_far(realm_send_family_member, 0x2240, {k, j});
        tell(0x2252, 126, k, j);
        ties_reset(0x225C, k);
        return;
    }
    auto x = static_cast<int16_t>(random_below(9, 0x2270) + 12);
    int16_t a = land_paid(k, x);
    land_moves(0x22A4, k, j, a);
    box(0x22D0, 190, k, j, static_cast<uint16_t>(a), 1);
    rule(realm_cap_troops_told, 0x22DC, k);
    set_relation(k, REALM_PERSON_RELATION1, j, 0);
    auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x2300, k));
    rule(realm_change_honor, 0x2314, k, static_cast<int16_t>(-h / 2));
    realm_call_far(realm_change_relation1, 0x2326, {j, k, 16});
    ties_reset(0x2330, k);
    rule(realm_change_troops_told, 0x233C, k);
}

} // namespace

// Tests first whether j has anyone at home, since every other path assumes a member to take. The
// trial comes next, and k is tested for 0 before j, so the player as raider never reaches the
// demand.
void realm_event_seize_member()
{
    realm_enter(id(0x1B68));
    RealmFrame f(8);
    uint16_t k = f.arg(0), j = f.arg(1);
    if (home_count(j) == 0) {
        if (dispatching()) {
            set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
            ties_reset(0x1BEA, k);
        }
        // Applies to trial and dispatch alike; a dispatched k has also had his pending code and
        // ties cleared.
        rule(realm_set_attributes_min, 0x1BF6, k);
    } else if (!dispatching()) {
        seize_trial(k, j);
    } else if (k == 0) {
        players_raid(j);
    } else if (j == 0) {
        rivals_demand(k);
    } else {
        seize_contest(k, j);
    }
    f.leave();
    realm_return();
}

// ---- Bringing a member home -------------------------------------------------

namespace {

// True when one of k's first four slots is tied to j. It keeps its index in a local, unlike
// home_count, so the shared words stay untouched.
bool held_by(uint16_t k, uint16_t j)
{
    auto n = static_cast<int16_t>(rule(realm_count_family, 0x24FE, k));
    for (uint16_t i = 0; static_cast<int16_t>(i) < n && i < FAMILY_SLOTS; ++i) {
        if (tie_of(family_slot(k, i)) == j) {
            return true;
        }
    }
    return false;
}

void return_trial(uint16_t k, uint16_t j)
{
    if (!held_by(k, j)) {
        rule(realm_set_attributes_min, 0x2560, k);
        return;
    }
    // Taken before the recall, while k's swordsmanship is read after it.
    auto sj = static_cast<int16_t>(strength_at_home(j));
    realm_call_far(realm_recall_family_member, 0x25A6, {k, j});
    auto t = static_cast<int16_t>(live_s(k, REALM_PERSON_SWORDSMANSHIP) + sj);
    // Same share as in seize_trial but on a stake of 24, with no honor or relation change:
    // strengths 60 and 40 move 960 / 100, or 9 land.
    rule(realm_change_land, 0x25D2, k, idiv(mul16(-24, sj), t, 0x25C8));
    rule(realm_change_land, 0x25EE, j, idiv(mul16(24, sj), t, 0x25E4));
}

// Follows the raid's pattern without the mission flag. It does not clear the pending code, because
// the entry function has done so before calling it.
void players_rescue(uint16_t j)
{
    realm_call_far(realm_start_melee, 0x2616, {7, j, j, static_cast<uint16_t>(own_master(j) ? 1 : 0), 0, 2});
    bool second = second_fight(j, 0x2640);
    if (second) {
        if (fight_word(hand_over::FIGHT_WON) == 1) {
            tell(0x2672, 164, j);
            // The recall comes before j's fall is carried out.
            realm_call_far(realm_recall_family_member, 0x267E, {0, j});
            tell(0x268E, 106, j);
            person_event(0x269E, j, FALL, 1);
            player_ties_reset(0x26A6);
        } else {
            rule(realm_change_swordsmanship, 0x26BA, j, 4);
        }
    }
    if (!second && fight_word(hand_over::FIGHT_WON) == 1 && fight_word(hand_over::FIGHT_LOST) == 0) {
        realm_call_far(realm_recall_family_member, 0x26E6, {0, j});
        ties_reset(0x26F0, 0);
        tell(0x2700, 106, j);
    } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
        if (rule(realm_level_message, 0x271C, 0) == 1) {
            ties_reset(0x272A, 0);
            // Here x runs from 20 to 28, above the 12 to 20 of a failed seizure.
            auto x = static_cast<int16_t>(random_below(9, 0x273C) + 20);
            int16_t a = land_paid(0, x);
            land_moves(0x2770, 0, j, a);
            tell(0x27A0, 127, j, 0, static_cast<uint16_t>(a));
            rule(realm_cap_troops_told, 0x27AC, 0);
        }
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        // A flat 32 honor, not a share of what the player has.
        rule(realm_change_honor, 0x27CA, 0, -32);
        tell(0x27D6, 58);
        rule(realm_change_troops_told, 0x27E2, 0);
    }
}

void rivals_rescue(uint16_t k)
{
    tell(0x2808, 56);
    realm_call_far(realm_start_melee, 0x2826, {13, k, 0, 1, 0, 2});
    // The result is dropped because the branches below need just the outcome words.
    second_fight(k, 0x2840);
    // A win is the one way the player keeps the member. The rival then pays land and the function
    // returns before the recall; losing, withdrawing or no result at all sends the member back to
    // k.
    if (fight_word(hand_over::FIGHT_WON) == 1) {
        auto x = static_cast<int16_t>(random_below(9, 0x2890) + 20);
        int16_t a = land_paid(k, x);
        land_moves(0x28C4, k, 0, a);
        tell(0x28F4, 190, k, 0, static_cast<uint16_t>(a));
        return;
    }
    if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x2916, 0, -32);
        tell(0x2922, 58);
        rule(realm_change_troops_told, 0x292E, 0);
    } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
        rule(realm_level_message, 0x2946, 0);
    }
    realm_call_far(realm_recall_family_member, 0x2956, {k, 0});
    ties_reset(0x2960, k);
    tell(0x2970, 128, k);
}

void return_contest(uint16_t k, uint16_t j)
{
    bool won = contest(k, j, 0x29A0);
    // Done after the draw and whichever way it went.
    ties_reset(0x29E2, k);
    if (won) {
        realm_call_far(realm_recall_family_member, 0x29F8, {k, j});
        // A j of 0 gets here when the player is not his own master, so contest gave him the fixed
        // bound and he gets messages of his own.
        if (j != 0) {
            tell(0x2A10, 186, k, j);
        } else {
            tell(0x2A20, 128, k);
        }
        return;
    }
    auto x = static_cast<int16_t>(random_below(9, 0x2A34) + 20);
    int16_t a = land_paid(k, x);
    land_moves(0x2A68, k, j, a);
    if (j == 0) {
        tell(0x2A98, 129, k, 0, static_cast<uint16_t>(a));
    } else {
        tell(0x2AB0, 130, k, j, static_cast<uint16_t>(a));
    }
    rule(realm_cap_troops_told, 0x2ABC, k);
}

} // namespace

// Unlike the seizure, a dispatched return does not check again that j holds a member; held_by is
// asked in the trial alone.
void realm_event_return_member()
{
    realm_enter(id(0x24E8));
    RealmFrame f(10);
    uint16_t k = f.arg(0), j = f.arg(1);
    if (!dispatching()) {
        return_trial(k, j);
    } else {
        // Cleared ahead of the three carried-out paths, none of which does it itself.
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        if (k == 0) {
            players_rescue(j);
        } else if (j == 0 && own_master(0)) {
            rivals_rescue(k);
        } else {
            return_contest(k, j);
        }
    }
    f.leave();
    realm_return();
}
