// What the family and raid events share: the outcome words a fight leaves,
// the land a loser pays, the demands' words and the plan entry against the
// player.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"

namespace realm_family_events {

using namespace realm_events;

// The demand each rival last made of the player (a code per slot).
constexpr uint16_t LAST_DEMAND = REALM_CHALLENGE_OFFERED;
// The plan entry against the player: its code and planner bytes, its two
// countdowns.
constexpr uint16_t PLAYER_PLAN = REALM_PERSON_PLANS;
constexpr uint16_t PLAYER_PLAN_PLANNER = PLAYER_PLAN + 2;
constexpr uint16_t PLAYER_PLAN_COUNTDOWN_A = PLAYER_PLAN + 8;
constexpr uint16_t PLAYER_PLAN_COUNTDOWN_B = PLAYER_PLAN + 10;
// The plan state of a rival whose refused demand now stands as a plan.
constexpr uint16_t DEMAND_PLANNED = 26;
constexpr uint16_t DEMAND_TIE = 2;
constexpr uint16_t FALL = 128;
constexpr uint16_t MISSION_FLAG = REALM_FIGHT_SETUP_FLAG;

inline uint16_t fight_word(uint16_t field)
{
    return realm_hand_over16(field);
}

inline bool own_master(uint16_t p)
{
    return live(p, REALM_PERSON_LOCATION) == p;
}

inline uint16_t relation(uint16_t holder, uint16_t field, uint16_t toward)
{
    return live(holder, static_cast<uint16_t>(field + 2 * toward));
}
inline void set_relation(uint16_t holder, uint16_t field, uint16_t toward, uint16_t value)
{
    set_live(holder, static_cast<uint16_t>(field + 2 * toward), value);
}

inline uint16_t demand_of(uint16_t k)
{
    return realm_ds16(static_cast<uint16_t>(LAST_DEMAND + 2 * k));
}
inline void set_demand(uint16_t k, uint16_t code)
{
    realm_set_ds16(static_cast<uint16_t>(LAST_DEMAND + 2 * k), code);
}

// The entry against the player holds `code` laid by k.
inline bool player_plan_is(uint16_t code, uint16_t k)
{
    return realm_ds8(PLAYER_PLAN) == code && realm_ds8(PLAYER_PLAN_PLANNER) == k;
}

// The land a loser pays: half of it up to x, else x.
inline int16_t land_paid(uint16_t p, int16_t x)
{
    int16_t land = live_s(p, REALM_PERSON_LAND);
    return land <= x ? static_cast<int16_t>(land / 2) : x;
}

inline uint16_t menu(uint16_t ret, std::initializer_list<uint16_t> words)
{
    return realm_link_call(&RealmLinks::realm_menu_choice, ret, words);
}

inline void person_event(uint16_t ret, uint16_t p, uint16_t chance, uint16_t flag)
{
    realm_call_far(realm_person_event, ret, {p, chance, flag});
}

inline void ties_reset(uint16_t ret, uint16_t p)
{
    rule(realm_send_person_home, ret, p);
}
inline void player_ties_reset(uint16_t ret)
{
    realm_call_far(realm_send_player_home, ret);
}

inline uint16_t strength_at_home(uint16_t j)
{
    if (!own_master(j)) {
        return 48;
    }
    return static_cast<uint16_t>(live(j, REALM_PERSON_SWORDSMANSHIP) + (j == 0 ? 32 : 0));
}

// The refused demand of k planned against the player: its plan state and
// tie word, then the two countdowns drawn as the event gives them.
inline bool plan_refused_demand(uint16_t k, uint16_t code, uint16_t ret)
{
    if (realm_call_far(realm_countdown_step, ret, {k, 0, code}) != 1) {
        return false;
    }
    set_live(k, REALM_PERSON_PENDING_CODE, DEMAND_PLANNED);
    set_live(k, REALM_PERSON_TRAVEL_MODE, DEMAND_TIE);
    return true;
}

// The melee asked for a duel as its second fight; the host may have fought
// it already. True when it was asked for.
inline bool second_fight(uint16_t opponent, uint16_t ret)
{
    if (fight_word(hand_over::DUEL_AFTER_MELEE_MODE) != 1) {
        return false;
    }
    if (fight_word(hand_over::DUEL_AFTER_MELEE) == 0) {
        tell(ret, 123, opponent);
        realm_call_far(realm_start_duel, static_cast<uint16_t>(ret + 0x16),
                       {2, opponent, live(opponent, REALM_PERSON_SWORDSMANSHIP)});
    }
    return true;
}

} // namespace realm_family_events
