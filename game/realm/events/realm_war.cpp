// War between two persons and the answer to the call to fight. Each runs
// as a trial (the expected outcome put straight on the live records, no
// draw, nothing shown) or carried out: the war as the player's mission,
// the final campaign, a war on a person who serves another, a field
// battle of the player, or two weighted draws; the answer as the player's
// duel or melee or a rival's two draws.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_plans.h"
#include "machine/programs/hand_over.h"

using namespace realm_events;

namespace {

// Turns a war or a challenge into changes of troops, honor, skill and relations. The war event
// applies fixed rules in a trial; when dispatched it goes to the mission, the final campaign or
// war(), which in turn chooses between an interactive battle, a pair of draws and no fight at all.
// The challenge event measures k's swordsmanship against a strength looked up by level. Battles,
// melees and duels report through shared hand-over words, so each result has to be used before the
// next fight starts.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr uint16_t FALL = 128;
// Used as person numbers; the war event also compares the campaign target with k's location.
constexpr uint16_t MISSION_TARGET = 4, CAMPAIGN_TARGET = 5;
// The mission and the player's own attack share setup 5, so that argument alone does not tell them
// apart.
constexpr uint16_t SETUP_MISSION = 5, SETUP_RIVAL_ATTACKS = 4, SETUP_PLAYER_ATTACKS = 5, SETUP_CAMPAIGN = 6;

uint16_t relation(uint16_t holder, uint16_t field, uint16_t toward)
{
    return live(holder, static_cast<uint16_t>(field + 2 * toward));
}
// Writes one direction only; ending a relation on both sides takes two calls, as at the end of the
// war event.
void set_relation(uint16_t holder, uint16_t field, uint16_t toward, uint16_t value)
{
    set_live(holder, static_cast<uint16_t>(field + 2 * toward), value);
}

uint16_t fight_word(uint16_t field)
{
    return realm_hand_over16(field);
}

// realm_message_wait_options with the words after its option word 0.
void box2(uint16_t ret, uint16_t style, uint16_t p, uint16_t b, uint16_t c, uint16_t w1, uint16_t w2)
{
    realm_link_call(&RealmLinks::realm_message_wait_options, ret,
                    {style, p, b, c, w1, w2, 0, 0, 0, 0, 0, 0, 0});
}

int16_t strength(uint16_t k, uint16_t ret)
{
    return static_cast<int16_t>(rule(realm_troops_times_generalship, ret, k));
}

// What a side keeps of its troops: the share roll / T, T its own troops
// times generalship; the 32-bit difference goes as two words.
void simulated_loss(uint16_t ret, uint16_t p, int32_t roll)
{
    // With 100 troops and T 5000, a roll of 2000 keeps 100 × 2000 / 5000, or 40, so the change is
    // -60. A higher roll keeps more, and a roll below T cannot add troops.
    int32_t big_t = strength(p, ret);
    int32_t t = troops(p);
    int32_t kept_troops = long_divide(long_multiply(t, roll, static_cast<uint16_t>(ret + 0x10)), big_t,
                                      static_cast<uint16_t>(ret + 0x20));
    int32_t change = kept_troops - t;
    // The low word goes first: -60 is passed as 0xFFC4 and 0xFFFF.
    realm_call_far(realm_change_troops, static_cast<uint16_t>(ret + 0x30),
                   {p, static_cast<uint16_t>(change), high_word_of(change)});
}

// realm_end_of_game must not come back: the compiler is told that nothing follows it, and a return
// would be undefined behavior.
[[noreturn]] void game_over(uint16_t ret)
{
    tell(ret, 135);
    realm_call_far(realm_end_of_game, static_cast<uint16_t>(ret + 0x0A));
    __builtin_unreachable();
}

// Three fights in a row, battle, melee and duel, where failing any one ends the game and winning
// the duel leads to the succession.
void final_campaign(uint16_t j)
{
    tell(0x3E20, 112, j, 0, 0);
    realm_call_far(realm_start_battle, 0x3E42,
                   {SETUP_CAMPAIGN, CAMPAIGN_TARGET, live(0, REALM_PERSON_TROOPS),
                    live(CAMPAIGN_TARGET, REALM_PERSON_TROOPS)});
    // The battle's losses are booked before its result is looked at.
    rule(realm_change_troops, 0x3E56, 0, static_cast<int16_t>(-fight_word(hand_over::OWN_LOSSES)));
    if (fight_word(hand_over::FIGHT_WON) != 1) {
        game_over(0x3E6A);
    }
    tell(0x3E7E, 165);
    // Saved and set to 0 for the melee, as this function starts the duel itself, then put back
    // once the duel is over. The game_over paths skip the restore because they do not return.
    uint16_t kept40 = fight_word(hand_over::DUEL_AFTER_MELEE);
    realm_set_hand_over16(hand_over::DUEL_AFTER_MELEE, 0);
    realm_call_far(
        realm_start_melee, 0x3EB0,
        {5, CAMPAIGN_TARGET, CAMPAIGN_TARGET, 1, live(CAMPAIGN_TARGET, REALM_PERSON_SWORDSMANSHIP), 0});
    // Going on to the duel takes both a melee not lost and a nonzero mode word.
    if (fight_word(hand_over::FIGHT_LOST) == 1 || fight_word(hand_over::DUEL_AFTER_MELEE_MODE) == 0) {
        uint16_t level = realm_ds16(REALM_LEVEL);
        bool told = false;
        // The extra message depends on the level: draws 0 to 33 show it at level 1, 0 to 66 at
        // level 2, and level 3 always shows it. The game ends either way.
        if (level == 1) {
            told = static_cast<int16_t>(random_below(100, 0x3EE4)) <= 33;
        } else if (level == 2) {
            told = static_cast<int16_t>(random_below(100, 0x3F04)) <= 66;
        } else if (level == 3) {
            told = true;
        }
        if (told) {
            tell(0x3F1C, 61);
        }
        game_over(0x3F28);
    }
    tell(0x3F3C, 136);
    realm_call_far(realm_start_duel, 0x3F56,
                   {2, CAMPAIGN_TARGET, live(CAMPAIGN_TARGET, REALM_PERSON_SWORDSMANSHIP)});
    realm_set_hand_over16(hand_over::DUEL_AFTER_MELEE, kept40);
    if (fight_word(hand_over::FIGHT_WON) == 1) {
        tell(0x3F80, 137);
        realm_call_far(realm_succession, 0x3F8E, {1});
    } else {
        tell(0x3F9E, 61);
        game_over(0x3FAA);
    }
}

void mission()
{
    tell(0x3250, 53, MISSION_TARGET, 0, 0);
    realm_call_far(realm_start_battle, 0x3272,
                   {SETUP_MISSION, MISSION_TARGET, live(0, REALM_PERSON_TROOPS),
                    live(MISSION_TARGET, REALM_PERSON_TROOPS)});
    rule(realm_change_troops, 0x3286, MISSION_TARGET,
         static_cast<int16_t>(-fight_word(hand_over::RIVALS_LOSSES)));
    rule(realm_change_troops, 0x329A, 0, static_cast<int16_t>(-fight_word(hand_over::OWN_LOSSES)));
    if (fight_word(hand_over::FIGHT_WON) == 1) {
        // Read after the target's losses are taken off, so the reward depends on the troops he has
        // left. With 80 left the player gains 10 honor and 40 land; with 200 left honor stops at
        // 12 and land is 100.
        uint16_t left = live(MISSION_TARGET, REALM_PERSON_TROOPS);
        rule(realm_change_honor, 0x32CA, 0,
             static_cast<int16_t>(clamp(static_cast<uint16_t>(left >> 3), 4, 12, 0x32BE)));
        rule(realm_change_land, 0x32DC, 0, static_cast<int16_t>(left >> 1));
        tell(0x32F0, 312, MISSION_TARGET, 0, static_cast<uint16_t>(left >> 1));
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x3312, 0, -32);
        tell(0x331E, 58);
    } else {
        tell(0x332E, 76, MISSION_TARGET);
    }
    // While this flag is 1 the war event treats the player's dispatched wars as the mission, so it
    // is cleared whatever the result.
    realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
    set_live(0, REALM_PERSON_PENDING_CODE, NO_ACTION);
    realm_call_far(realm_send_player_home, 0x3354);
    realm_set_hand_over16(hand_over::PROVINCE_SHOWN, 0);
}

// The honor cost of a war: 16 when j's honor is above 32 or j has no
// regard for k; true when it is paid.
bool war_costs_honor(uint16_t k, uint16_t j, uint16_t ret)
{
    if (live_s(j, REALM_PERSON_HONOR) > 32 || relation(j, REALM_PERSON_RELATION2, k) == 0) {
        rule(realm_change_honor, ret, k, -16);
        return true;
    }
    return false;
}

// Both callers have the player on one side, so side is 0 in either case and other is the rival he
// faces. k and j keep the roles of attacker and attacked for the honor cost.
void players_battle(uint16_t k, uint16_t j, uint16_t other, uint16_t side, uint16_t setup)
{
    uint16_t kept = live(other, REALM_PERSON_GENERALSHIP);
    if (k == 0 && live(j, REALM_PERSON_LOCATION) != j) {
        // A rival attacked by the player away from his own location fights at half generalship, 70
        // becoming 35. The kept value is put back right after the battle, so the cut lasts for
        // that fight alone.
        set_live(other, REALM_PERSON_GENERALSHIP, static_cast<uint16_t>(static_cast<int16_t>(kept) / 2));
    }
    realm_call_far(realm_start_battle, 0x3580,
                   {setup, other, live(0, REALM_PERSON_TROOPS), live(other, REALM_PERSON_TROOPS)});
    set_live(other, REALM_PERSON_GENERALSHIP, kept);
    rule(realm_change_troops, 0x35A0, other, static_cast<int16_t>(-fight_word(hand_over::RIVALS_LOSSES)));
    rule(realm_change_troops, 0x35B4, side, static_cast<int16_t>(-fight_word(hand_over::OWN_LOSSES)));
    if (fight_word(hand_over::FIGHT_WON) == 1) {
        realm_call_far(realm_recall_all_family_members, 0x35D4, {side, other});
        tell(0x35E4, 132, other);
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x3602, 0, -32);
        tell(0x360E, 58);
        rule(realm_change_troops_told, 0x361A, 0);
    } else {
        tell(0x362A, 76);
    }
    // Charged to the attacker k after the battle, whatever its result; the answer also picks the
    // closing message, which differs for a rival attacker and for the player.
    if (war_costs_honor(k, j, 0x3660)) {
        if (k != 0) {
            tell(0x3676, 87, k);
        } else {
            tell(0x3686, 89, j);
        }
    } else if (k != 0) {
        tell(0x369C, 86, k);
    } else {
        tell(0x36AC, 85, j);
    }
}

void simulated_war(uint16_t k, uint16_t j)
{
    // Both rolls are made before either loss is applied. The range is troops times generalship, so
    // taking losses first would skew the second draw.
    int32_t roll_k = static_cast<int16_t>(random_below(static_cast<uint16_t>(strength(k, 0x36C4)), 0x36CC));
    int32_t roll_j = static_cast<int16_t>(random_below(static_cast<uint16_t>(strength(j, 0x36DA)), 0x36E2));
    simulated_loss(0x3700, j, roll_j);
    simulated_loss(0x3760, k, roll_k);
    // The two words go to the message as a pair, 1 and 0 when the war cost no honor, 0 and 1 when
    // it did.
    uint16_t w1 = 1, w2 = 0;
    if (war_costs_honor(k, j, 0x37E0)) {
        w1 = 0;
        w2 = 1;
    }
    // Equal rolls count as a win for j.
    bool k_won = roll_k > roll_j;
    if (j != 0) {
        uint16_t winner = k_won ? k : j, loser = k_won ? j : k;
        rule(realm_change_generalship, 0x3810, winner, 4);
        rule(realm_change_generalship, 0x381E, loser, -4);
        box2(0x3840, k_won ? 133 : 134, k, j, 0, w1, w2);
    } else {
        // Against the player just the attacker's generalship moves; the player's own stays as it
        // was.
        rule(realm_change_generalship, 0x3860, k, k_won ? 4 : -4);
        box2(0x3880, k_won ? 197 : 198, k, 0, 0, w1, w2);
    }
}

void war(uint16_t k, uint16_t j)
{
    // Both entries are still in place here, since the war event clears them after this function
    // returns. This charge therefore comes on top of the one made there.
    int16_t pact = relation(j, REALM_PERSON_RELATION1, k);
    if (pact > 0) {
        rule(realm_change_honor, 0x3440, k, static_cast<int16_t>(-2 * pact));
    }
    if (k == 0) {
        realm_call_far(realm_change_relation3, 0x3458, {0, j, 30});
    }
    // The opponent as seen by the player. When both are rivals, side is j, but then the battle
    // paths that use it are not taken.
    uint16_t other = k != 0 ? k : j;
    uint16_t side = k != 0 ? j : 0;
    uint16_t linked = 0;
    if (j != 0) {
        // The result is kept for the end, where 1 brings an extra message if the player is the
        // attacker.
        linked = realm_call_far(realm_remove_family_members_at, 0x3480, {k, j});
    }
    // A j who is away in travel mode 1 is not fought at all. The attacker instead loses half of
    // his honor without family, 30 costing 15, and the message depends on which of the two is the
    // player.
    if (live(j, REALM_PERSON_LOCATION) != j && live(j, REALM_PERSON_TRAVEL_MODE) == 1) {
        auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x34A0, k));
        rule(realm_change_honor, 0x34B4, k, static_cast<int16_t>(-h / 2));
        if (k != 0 && j != 0) {
            box(0x34D0, 145, k, j, 0, 1);
        } else if (k != 0) {
            box(0x34E8, 144, 0, other, 0, 1);
        } else {
            box(0x3500, 143, 0, other, 0, 1);
        }
    } else if (k == 0) {
        tell(0x3520, 53, j, 0, 0);
        players_battle(k, j, other, side, SETUP_PLAYER_ATTACKS);
    } else if (j == 0 && live(0, REALM_PERSON_LOCATION) == 0) {
        // The player defends in person just when his location is 0; attacked elsewhere, the war is
        // settled by draws.
        tell(0x3540, 146, k, 0, 0);
        players_battle(k, j, other, side, SETUP_RIVAL_ATTACKS);
    } else {
        simulated_war(k, j);
    }
    if (linked == 1 && k == 0) {
        tell(0x38A0, 309, j);
    }
    // From here on the steps are common to all outcomes: k's troops are dealt with and k goes
    // home, the player through a call of his own.
    rule(realm_change_troops_told, 0x38AC, k);
    if (k != 0) {
        rule(realm_send_person_home, 0x38BA, k);
    } else {
        realm_call_far(realm_send_player_home, 0x38C6);
    }
}

} // namespace

// Charges for a broken relation, runs the trial or the carried-out war, and clears the relation1
// entries in both directions at the end, which happens in a trial too.
void realm_event_make_war()
{
    realm_enter(id(0x3132));
    RealmFrame f(20);
    uint16_t k = f.arg(0), j = f.arg(1);
    int16_t pact = relation(j, REALM_PERSON_RELATION1, k);
    if (pact > 0) {
        // A positive entry of j for k costs k twice its value, so 10 costs 20 honor; zero or less
        // costs nothing.
        rule(realm_change_honor, 0x3160, k, static_cast<int16_t>(-2 * pact));
    }
    if (!dispatching()) {
        if (static_cast<int16_t>(stage()) > 2) {
            rule(realm_set_attributes_min, 0x3180, k);
        } else {
            rule(realm_change_troops, 0x31A0, j, static_cast<int16_t>(-(troops(k) / 2)));
            // Reads j's troops after his own loss. With k at 100 and j at 80, j drops to 30 and k
            // then loses 15, not 40.
            rule(realm_change_troops, 0x31BA, k, static_cast<int16_t>(-(troops(j) / 2)));
            rule(realm_change_honor, 0x31C8, k, -16);
            realm_call_far(realm_remove_family_members_at, 0x31D6, {k, j});
            // Compared after the losses and the removal of family members. If k is at least as
            // strong, j's relation2 toward k drops to 0; otherwise it grows by half, 30 gaining
            // 15.
            if (strength(k, 0x31E2) >= strength(j, 0x31EC)) {
                set_relation(j, REALM_PERSON_RELATION2, k, 0);
            } else {
                realm_call_far(realm_change_relation2, 0x3222,
                               {j, k,
                                static_cast<uint16_t>(
                                    live_s(j, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k)) / 2)});
            }
        }
    } else if (realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1 && k == 0) {
        mission();
    } else {
        // At the campaign target just the player has a war to fight; a rival there merely has his
        // pending code cleared.
        if (live(k, REALM_PERSON_LOCATION) == CAMPAIGN_TARGET) {
            if (k == 0) {
                final_campaign(j);
            }
        } else {
            war(k, j);
        }
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    }
    set_relation(j, REALM_PERSON_RELATION1, k, 0);
    set_relation(k, REALM_PERSON_RELATION1, j, 0);
    f.leave();
    realm_return();
}

// ---- The call to fight -------------------------------------------------------

namespace {

// The numbers are messages: opening and won are for the player, succeeded and failed for a rival
// who answers the call. The duel flag decides which fight the player gets and whether a rival's
// skill changes.
struct CallKind {
    uint16_t opening, won, succeeded, failed;
    bool duel;
    uint16_t mission; // melee mission, or duel choice
};
// Indexed by the challenger kind. The bound of 5 in realm_event_fight has to match the number of
// rows.
constexpr CallKind CALL_KINDS[] = {
    {31, 55, 62, 59, false, 2}, {32, 63, 65, 64, true, 0}, {34, 69, 70, 71, false, 4},
    {33, 66, 67, 68, false, 3}, {36, 72, 73, 74, true, 2},
};

} // namespace

void realm_event_fight()
{
    realm_enter(id(0x0002));
    RealmFrame f(12);
    uint16_t k = f.arg(0);
    // No challenger is waiting: a dispatched k goes home with his action cleared, and a trial gets
    // the minimum.
    if (realm_ds16(REALM_CHALLENGER_STRENGTH) == 0) {
        if (dispatching()) {
            rule(realm_send_person_home, 0x0022, k);
            set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        } else {
            rule(realm_set_attributes_min, 0x0036, k);
        }
        f.leave();
        realm_return();
        return;
    }
    uint16_t c = realm_ds16(REALM_CHALLENGER_KIND);
    // One 16-bit word per level, so level 2 reads 4 bytes into the table.
    uint16_t v = realm_ds16(static_cast<uint16_t>(REALM_CHALLENGE_SKILL_TABLE + 2 * realm_ds16(REALM_LEVEL)));
    uint16_t s = live(k, REALM_PERSON_SWORDSMANSHIP);
    auto margin = static_cast<int16_t>(static_cast<int16_t>(v - s) >> 4);
    // The honor at stake grows with the challenger's lead, one point per 16 of skill. Strength 96
    // against 32 gives 4 + 16, or 20; 32 against 128 gives -6 + 16, which is raised to 12.
    auto g = static_cast<int16_t>(clamp(static_cast<uint16_t>(margin + 16), 12, 24, 0x0070));
    if (!dispatching()) {
        if (static_cast<int16_t>(stage()) > 2) {
            rule(realm_set_attributes_min, 0x0090, k);
        } else {
            rule(realm_change_honor, 0x00A2, k, g);
            // V << 7 divided unsigned by s + V; a divisor of 0 (a person of
            // no skill against no opponent) is the divide error.
            cpu.ax = static_cast<uint16_t>(v << 7);
            // The high half of the dividend, which has to be 0 for the quotient to be that of v <<
            // 7 alone.
            cpu.dx = 0;
            pc_realm_div16(static_cast<uint16_t>(s + v), 0x00C0);
            // The quotient is the challenger's share on a scale of 128, and half of it goes to the
            // event: v 96 and s 32 give 12288 / 128, or 96, so 48 is passed where a certain fall
            // passes 128.
            auto e = static_cast<int16_t>(cpu.ax);
            realm_call_far(realm_person_event, 0x00D0, {k, static_cast<uint16_t>(e / 2), 1});
        }
        f.leave();
        realm_return();
        return;
    }
    // Carried out, the stake is half of the trial's, 6 to 12.
    g = static_cast<int16_t>(g / 2);
    // A kind of 5 or more has no row: no messages are shown and no fight is started, but a rival
    // still draws for the outcome.
    const CallKind* kind = c < 5 ? &CALL_KINDS[c] : nullptr;
    if (k == 0) {
        // Set to 0 so that a loss from an earlier fight is not read as the result of this one.
        realm_set_hand_over16(hand_over::FIGHT_LOST, 0);
        if (kind != nullptr) {
            if (static_cast<int16_t>(stage()) <= 2) {
                tell(0x0120, kind->opening);
            }
            if (kind->duel) {
                realm_set_hand_over16(hand_over::DUEL_WOUNDED, 0);
                realm_call_far(realm_start_duel, 0x0150, {kind->mission, 0, v});
            } else {
                realm_call_far(realm_start_melee, 0x0170, {kind->mission, 0, 0, 0, v, 0});
            }
        }
    }
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    if (k != 0) {
        // The challenger draws first, below v, then k below his swordsmanship. A tie goes to k,
        // unlike in the simulated war, where it goes to the one attacked.
        auto x = static_cast<int16_t>(random_below(v, 0x0260));
        auto y = static_cast<int16_t>(random_below(s, 0x0270));
        if (y >= x) {
            rule(realm_change_honor, 0x0290, k, g);
            if (kind != nullptr) {
                box(0x02B0, kind->succeeded, k, 0, 0, 1);
                // In the duel kinds a rival's swordsmanship moves by 4 with the result; the melee
                // kinds leave it alone.
                if (kind->duel) {
                    rule(realm_change_swordsmanship, 0x02C8, k, 4);
                }
            }
            rule(realm_send_person_home, 0x02D4, k);
        } else {
            if (kind != nullptr) {
                tell(0x02F0, kind->failed, k, 0, 0);
                if (kind->duel) {
                    rule(realm_change_swordsmanship, 0x0308, k, -4);
                }
            }
            realm_call_far(realm_person_event, 0x0318, {k, FALL, 1});
        }
    } else if (fight_word(hand_over::FIGHT_WON) == 1) {
        rule(realm_change_honor, 0x0340, 0, g);
        if (kind != nullptr) {
            box(0x0360, kind->won, 0, 0, 0, 1);
        }
    } else if (fight_word(hand_over::FIGHT_WITHDREW) == 1) {
        rule(realm_change_honor, 0x0380, 0, -32);
        tell(0x038C, 58);
        rule(realm_change_troops_told, 0x0398, 0);
    } else if (fight_word(hand_over::FIGHT_LOST) == 1) {
        // A defeat costs the player swordsmanship in melee and duel alike, and no honor here.
        rule(realm_change_swordsmanship, 0x03B0, 0, -4);
        rule(realm_level_message, 0x03BA, 0);
    }
    // Marks the challenge as answered, so the next call takes the early exit at the top. A trial
    // returns before this line and leaves the challenger waiting.
    realm_set_ds16(REALM_CHALLENGER_STRENGTH, 0);
    f.leave();
    realm_return();
}
