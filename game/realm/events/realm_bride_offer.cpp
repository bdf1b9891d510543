// The pursuit of a bride offer: a draw chooses between a melee that wins
// her and a contest among the suitors (the rivals without a wife whose
// honor lets them try), listed by rank; whoever stands first weds her. The
// offer closes whatever the outcome. Also the player's wedding, the core's
// wedding rule told by its own message.
#include "game/realm/events/family_events_kit.h"
#include "game/realm/events/realm_family_events.h"
#include "rtl/rtl_realm.h"

using namespace realm_family_events;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x119E, offset);
}

constexpr uint16_t SUITOR = 25;
constexpr uint16_t SUITOR_LINE_TEXT = 1038;
constexpr uint16_t OPPONENT_SKILLS = REALM_CHALLENGE_SKILL_TABLE; // by level
constexpr uint16_t NOBODY = 0xFFFF;
// The suitors' box has five lines.
constexpr int MOST_LISTED = 5;

void drop_plans_of(uint16_t k)
{
    int count = persons_counted();
    for (int i = 0; i < count; ++i) {
        uint16_t entry = plan_entry(i);
        if (realm_ds8(entry) != NO_ACTION && realm_ds8(static_cast<uint16_t>(entry + 2)) == k) {
            realm_set_ds8(entry, NO_ACTION);
        }
    }
}

void gather_suitors()
{
    uint16_t tie = realm_ds16(REALM_CANDIDATE_HOUSE);
    int count = persons_counted();
    for (uint16_t k = 1; k < count; ++k) {
        if (rule(realm_find_family_flag1000, 0x173A, k) != 0xFFFF ||
            rule(realm_plan_marked, 0x174A, k) != 0) {
            continue;
        }
        auto t = static_cast<int16_t>(realm_ds16(REALM_CANDIDATE_HONOR) - live(k, REALM_PERSON_HONOR) + 96);
        if (static_cast<int16_t>(random_below(128, 0x1776)) <= t) {
            set_live(k, REALM_PERSON_LOCATION, tie);
            set_live(k, REALM_PERSON_TRAVEL_MODE, 0);
            set_live(k, REALM_PERSON_PENDING_CODE, SUITOR);
            drop_plans_of(k);
        }
    }
}

void list_line(int m, uint16_t p, uint16_t ret)
{
    realm_call_far(rtl_realm_string_copy, ret, {REALM_TEXT_BUFFER, SUITOR_LINE_TEXT});
    realm_link_call(&RealmLinks::realm_compose_person_name, static_cast<uint16_t>(ret + 0x0A), {p});
    realm_call_far(rtl_realm_string_append, static_cast<uint16_t>(ret + 0x14),
                   {REALM_TEXT_BUFFER, REALM_NAME_ENTRY_TEXT});
    uint16_t slot_word = realm_ds16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOT + 2 * m));
    uint16_t slot = static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * slot_word);
    realm_link_call(&RealmLinks::realm_copy_string_to_far, static_cast<uint16_t>(ret + 0x24),
                    {realm_ds16(slot), realm_ds16(static_cast<uint16_t>(slot + 2)), REALM_TEXT_BUFFER});
}

// The suitors and the player in rank order; ranks nobody holds are passed
// over. Returns how many were listed.
int list_suitors(uint16_t (&listed)[MOST_LISTED])
{
    int count = persons_counted();
    uint16_t by_rank[REALM_PERSON_SLOTS + 2];
    for (uint16_t& p : by_rank) {
        p = NOBODY;
    }
    for (int k = 0; k < count; ++k) {
        uint16_t rank = live(k, REALM_PERSON_ARMY_RANK);
        if (rank < REALM_PERSON_SLOTS + 2) {
            by_rank[rank] = static_cast<uint16_t>(k);
        }
    }
    uint16_t tie = live(0, REALM_PERSON_LOCATION);
    int m = 0;
    for (int r = 1; r <= count; ++r) {
        uint16_t b = by_rank[r];
        if (b == NOBODY || (b != 0 && (live(b, REALM_PERSON_LOCATION) != tie ||
                                       live(b, REALM_PERSON_PENDING_CODE) != SUITOR))) {
            continue;
        }
        // A sixth suitor has no line (its text slot would be a word past
        // the five), but is freed all the same.
        if (m < MOST_LISTED) {
            list_line(m, b, static_cast<uint16_t>(0x1800 + 0x30 * m));
            listed[m++] = b;
        }
        set_live(b, REALM_PERSON_PENDING_CODE, NO_ACTION);
    }
    return m;
}

void weds(uint16_t ret)
{
    realm_call_far(realm_player_weds_bride, ret);
}

void contest()
{
    gather_suitors();
    realm_call_far(realm_strongest_army, 0x17C0);
    uint16_t listed[MOST_LISTED] = {};
    int m = list_suitors(listed);
    if (m == 1) {
        tell(0x18E0, 225);
        weds(0x18E8);
        return;
    }
    auto shown = [m](int n) { return static_cast<uint16_t>(m >= n ? 1 : 0); };
    realm_link_call(
        &RealmLinks::realm_message_wait_options, 0x1920,
        {224, listed[0], listed[1], 0, shown(1), shown(2), shown(3), shown(4), shown(5), 0, 0, 0, 0});
    if (listed[0] != 0) {
        tell(0x1938, 227, listed[0]);
        realm_call_far(realm_wedding, 0x1944, {listed[0]});
    } else {
        tell(0x1956, 226);
        weds(0x195E);
    }
}

void melee_offer()
{
    if (menu(0x1982, {223, 0, 0, 1, 1}) != 0) {
        return;
    }
    // The fight runs carried out; the mode the offer found is put back
    // afterwards, or the next rival's planning would carry out its first
    // trial for real.
    uint16_t mode = realm_ds16(REALM_DISPATCH_MODE);
    realm_set_ds16(REALM_DISPATCH_MODE, 1);
    uint16_t skill = realm_ds16(static_cast<uint16_t>(OPPONENT_SKILLS + 2 * realm_ds16(REALM_LEVEL)));
    realm_call_far(realm_start_melee, 0x19B4, {25, 0, 0, 0, skill, 0});
    if (fight_word(hand_over::FIGHT_LOST) == 1) {
        if (rule(realm_level_message, 0x19CE, 0) == 1 && live(0, REALM_PERSON_LOCATION) != 5) {
            player_ties_reset(0x19E4);
        }
    } else if (fight_word(hand_over::FIGHT_WON) == 1) {
        weds(0x19F8);
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x1A16, 0, -32);
        tell(0x1A22, 58);
        rule(realm_change_troops_told, 0x1A2E, 0);
    }
    realm_set_ds16(REALM_DISPATCH_MODE, mode);
}

} // namespace

void realm_pursue_bride_offer()
{
    realm_enter(id(0x16FE));
    RealmFrame f(20);
    realm_set_ds16(REALM_CANDIDATE_COUNTDOWN, 0xFFFF);
    if (static_cast<int16_t>(random_below(100, 0x1712)) >= 50) {
        contest();
    } else {
        melee_offer();
    }
    realm_set_ds16(REALM_DECISION_CODE, NO_ACTION);
    realm_set_ds16(REALM_CANDIDATE_NAME, 0);
    f.leave();
    realm_return();
}

// A family of four leaves no slot for the bride: the player then weds
// nobody, and the offer still closes.
void realm_player_weds_bride()
{
    realm_enter(realm_trace_id(0x23F7, 0x0D8C));
    RealmFrame f(4);
    if (realm_wed_candidate(0, 155, 0x0D8C)) {
        realm_set_ds16(REALM_PLAYER_JUST_MARRIED, 1);
    }
    f.leave();
    realm_return();
}
