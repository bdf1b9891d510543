// The dispatcher's two decisive fights: war against all the other houses
// at once (decision 24), and the melee of one person against another
// (decision 145), which against slot 5 decides the succession. In
// simulation each only rates its decision.
#include "game/realm/core/realm_decisions.h"
#include "game/realm/core/realm_steps.h"
#include "machine/programs/hand_over.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

constexpr uint16_t DECISION_MELEE = 145;
// The pending code plan_pursuit stores; clear_pending overwrites it with PLAN_NONE.
constexpr uint16_t PLAN_PURSUE = 26;

uint16_t hand_over_word(uint16_t field)
{
    return realm_hand_over16(field);
}

bool fight_won()
{
    // Only the value 1 counts as won. The word is read anew at each call, so ask only after the
    // battle, melee or duel in question has run.
    return hand_over_word(hand_over::FIGHT_WON) == 1;
}

uint16_t troops(uint16_t k)
{
    return live(k, REALM_PERSON_TROOPS);
}

void clear_pending(uint16_t k)
{
    // An empty pending code is PLAN_NONE, not zero.
    set_live(k, REALM_PERSON_PENDING_CODE, PLAN_NONE);
}

void war_simulated(uint16_t k)
{
    // Up to stage 2 the war is rated worthless. Later it pays only for a person who owns at least
    // 24 provinces, number 28 among them; with less, nothing is changed and the decision stays
    // unrated.
    if (stage() <= 2) {
        realm_worthless_direct(k);
        return;
    }
    if (s16(call(provinces_owned, 0x0A00, {k})) >= 24 && owner(28) == k) {
        call(set_attributes_max, 0x0A10, {k});
        // Set after set_attributes_max, so 150 is the honor that stands whatever that call left
        // there.
        set_live(k, REALM_PERSON_HONOR, 150);
    }
}

// The others' share of a loss: each active person of slots 1 and up loses
// share(troops).
template <typename Share>
void share_losses(uint16_t from, uint16_t except, Share share, uint16_t ret)
{
    // The share is a signed change, negative for a loss, worked out from j's troops just before
    // they are altered. The total the share divides by must therefore be taken before this loop
    // starts.
    for (uint16_t j = from; j < person_count(); ++j) {
        if (j != except && active_flag(j) == 1) {
            change_by(realm_change_troops, j, share(troops(j)), ret);
        }
    }
}

} // namespace

void realm_battle_against_all(uint16_t k, uint16_t)
{
    if (!dispatching()) {
        war_simulated(k);
        return;
    }
    // Runs before the scan, so that the opponent and the troop sum are taken from the state it
    // leaves.
    call(realm_raise_new_rivals, 0x0A40);
    int16_t best = -99;
    uint16_t chosen = NONE;
    int16_t sum = 0;
    for (uint16_t i = 0; i < person_count(); ++i) {
        if (i != k && active_flag(i) == 1) {
            sum = static_cast<int16_t>(sum + troops(i));
            // The comparison is strict: of two equal generals the lower slot is chosen. The sum
            // still takes in the troops of both.
            if (live_s(i, REALM_PERSON_GENERALSHIP) > best) {
                best = live_s(i, REALM_PERSON_GENERALSHIP);
                chosen = i;
            }
        }
    }
    // Nobody else is left to fight: the war is won without a battle.
    bool won = true;
    if (k == 0) {
        tell(0x0A80, {264});
        if (!is_none(chosen) && sum != 0) {
            // The third argument is the strength of the player's side and the fourth that of the
            // opponents; the two loss words read afterwards follow the same sides.
            call(realm_start_battle, 0x0A90, {8, chosen, troops(0), static_cast<uint16_t>(sum)});
            change_by(realm_change_troops, 0, static_cast<int16_t>(-hand_over_word(hand_over::OWN_LOSSES)),
                      0x0AA0);
            auto lost = static_cast<int16_t>(hand_over_word(hand_over::RIVALS_LOSSES));
            share_losses(
                1, 0,
                [&](uint16_t t) {
                    // Division cuts toward zero, so the shares can add up to less than the loss:
                    // 10 lost by troops of 33, 33 and 34 (sum 100) takes 3 from each, 9 in all.
                    return static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(-lost * t)) / sum);
                },
                0x0AB0);
            won = fight_won();
        }
        if (won) {
            // final_screens is called directly and not through call(), so its far return address
            // is pushed by hand, segment before offset.
            pc_push(cpu.cs);
            pc_push(0x0AC0);
            final_screens();
        }
        tell(0x0AD0, {270});
        call(realm_end_of_game, 0x0AD8);
        return;
    }
    tell(0x0AE0, {265, k});
    // The scan began at slot 0, so an active player's troops are in the sum here. The chosen
    // general serves only as a test that somebody is there, since the battle names k.
    if (!is_none(chosen) && sum != 0) {
        // The player's side now fields everyone but k, so OWN_LOSSES is the loss of that whole
        // side and RIVALS_LOSSES is k's.
        call(realm_start_battle, 0x0AF0, {8, k, static_cast<uint16_t>(sum), troops(k)});
        // k loses its own side's loss; the player and the others share
        // theirs by their troops.
        change_by(realm_change_troops, k, static_cast<int16_t>(-hand_over_word(hand_over::RIVALS_LOSSES)),
                  0x0B00);
        auto lost = static_cast<int16_t>(hand_over_word(hand_over::OWN_LOSSES));
        share_losses(
            0, k,
            [&](uint16_t t) {
                // The product is 32 bits wide: 200 lost, 300 troops of 600 gives -60000, too large
                // for a signed word, and then -100.
                int32_t product = long_multiply(-static_cast<int32_t>(lost), static_cast<int16_t>(t), 0x0B10);
                return static_cast<int16_t>(long_divide(product, sum, 0x0B18));
            },
            0x0B20);
        won = fight_won();
    }
    // The result is seen from the player's side: a win brings k down and the game goes on, a
    // defeat ends it.
    if (won) {
        tell(0x0B30, {132, k});
        person_falls(k, 0x0B38);
        return;
    }
    tell(0x0B40, {266, k});
    call(realm_end_of_game, 0x0B48);
}

namespace {

void melee_simulated(uint16_t k, uint16_t j)
{
    uint16_t offered = realm_ds16(static_cast<uint16_t>(REALM_CHALLENGE_OFFERED + 2 * k));
    uint16_t refused = realm_ds16(REALM_CHALLENGE_REFUSED);
    // A challenge k has already made to the player, or a refusal on record from anyone, makes the
    // decision worthless. Any other nonzero refusal word leaves it unrated.
    if ((offered == DECISION_MELEE && j == 0) || refused == 1) {
        realm_worthless_direct(k);
        return;
    }
    if (refused != 0) {
        return;
    }
    // The 32 enters only the divisor, which lowers the chance against the player. With 60 on both
    // sides p is 7680 / 120 = 64 of 128; against the player it is 7680 / 152 = 50. The product
    // fits a signed word up to a swordsmanship of 255, and a zero divisor gives 0.
    int16_t bonus = j == 0 ? 32 : 0;
    int16_t own = live_s(k, REALM_PERSON_SWORDSMANSHIP);
    auto odds = static_cast<int16_t>(own + live_s(j, REALM_PERSON_SWORDSMANSHIP) + bonus);
    auto p =
        odds != 0 ? static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(own * 128)) / odds) : 0;
    realm_link_call(&RealmLinks::realm_person_event, 0x0C10, {j, static_cast<uint16_t>(p), 0});
    // Read after the event, so half of the honor as it stands then is lost; 41 costs 20.
    auto h = s16(call(realm_honor_without_family, 0x0C20, {k}));
    change_by(realm_change_honor, k, static_cast<int16_t>(-h / 2), 0x0C28);
}

void plan_pursuit(uint16_t k)
{
    // Call this only after realm_countdown_step has answered 1, when the plan entry belongs to k.
    set_live(k, REALM_PERSON_PENDING_CODE, PLAN_PURSUE);
    set_live(k, REALM_PERSON_TRAVEL_MODE, 2);
}

// The stage-3 honor loss of a player who escaped or withdrew.
void honor_loss(uint16_t j)
{
    if (stage() != 3) {
        return;
    }
    realm_set_ds16(REALM_HONOR_SNAPSHOT, call(realm_honor_without_family, 0x0D00, {0}));
    auto h = s16(call(realm_honor_without_family, 0x0D08, {0}));
    auto r = live_s(0, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j));
    // The closer the relation, the smaller the loss: honor 100 and relation 32 give -6400 / 128 =
    // -50. Above 96 the sign turns, and relation 112 gives a gain of 12.
    auto x = static_cast<int16_t>(static_cast<uint16_t>(-h * static_cast<int16_t>(96 - r)));
    change_by(realm_change_honor, 0, static_cast<int16_t>(x / 128), 0x0D10);
}

void send_home(uint16_t ret)
{
    call(realm_send_player_home, ret);
}

void players_melee(uint16_t j)
{
    uint16_t flag = realm_ds16(REALM_FIGHT_SETUP_FLAG);
    tell(0x0E00, {static_cast<uint16_t>(flag == 0 ? 111 : 314), j});
    call(realm_start_melee, 0x0E10, {1, j, live(0, REALM_PERSON_LOCATION), 1, 0, 2});
    bool dueled = false;
    // A melee can leave the decision to a duel. The outcome words are read only after this block,
    // so they are the ones standing once the duel is over.
    if (hand_over_word(hand_over::DUEL_AFTER_MELEE_MODE) == 1 &&
        hand_over_word(hand_over::DUEL_AFTER_MELEE) == 0) {
        if (s16(j) < 5) {
            tell(0x0E20, {123, j});
        } else {
            tell(0x0E28, {136});
        }
        call(realm_start_duel, 0x0E30, {2, j, live(j, REALM_PERSON_SWORDSMANSHIP)});
        dueled = true;
    }
    clear_pending(0);
    bool after = false; // the outcomes that end with j's fall when won
    // Victory needs all three words to agree. Otherwise defeat is tested before withdrawal, and
    // when neither is 1 only the closing steps run.
    if (fight_won() && hand_over_word(hand_over::FIGHT_LOST) == 0 &&
        hand_over_word(hand_over::FIGHT_WITHDREW) == 0) {
        if (j == 5) {
            tell(0x0E50, {137});
            realm_set_ds16(REALM_STAGE_CHANGE_KIND, 2);
            call(realm_succession, 0x0E58, {0});
        } else {
            tell(0x0E60, {static_cast<uint16_t>(dueled ? 119 : 164), j});
            person_falls(j, 0x0E68);
            if (realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1) {
                // Cleared here because the closing test would otherwise send the player home a
                // second time.
                realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
                change_by(realm_change_honor, 0, 8, 0x0E70);
                realm_link_call(&RealmLinks::realm_message_wait_options, 0x0E78,
                                {311, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
            }
            send_home(0x0E80);
            call(realm_change_troops_told, 0x0E88, {0});
        }
    } else if (hand_over_word(hand_over::FIGHT_LOST) == 1) {
        if (realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1) {
            tell(0x0EA0, {61});
            person_falls(0, 0x0EA8);
            realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
        } else if (j == 5) {
            // The level sets how often message 61 comes first: never at 0, for draws up to 33 at
            // 1, up to 66 at 2, and always above. The game ends in each case.
            uint16_t level = realm_ds16(REALM_LEVEL);
            if (level == 1) {
                if (s16(random_below(100, 0x0EC0)) <= 33) {
                    tell(0x0EC8, {61});
                }
            } else if (level == 2) {
                if (s16(random_below(100, 0x0ED0)) <= 66) {
                    tell(0x0ED8, {61});
                }
            } else if (level != 0) {
                tell(0x0EE0, {61});
            }
            tell(0x0EE8, {135});
            call(realm_end_of_game, 0x0EF0);
        } else {
            uint16_t t = call(realm_level_message, 0x0F00, {1});
            if (t == 1) {
                honor_loss(j);
                tell(0x0F10, {103, j});
                realm_set_ds16(REALM_PLAYER_SENT_HOME, 1);
                send_home(0x0F18);
            }
            // Set whatever the answer was: FIGHT_WON can be 1 beside FIGHT_LOST, and then j falls
            // as well.
            after = true;
        }
    } else if (hand_over_word(hand_over::FIGHT_WITHDREW) == 1) {
        if (j == 5) {
            tell(0x0F30, {189, 5});
            call(realm_install_successor, 0x0F38, {1});
            tell(0x0F40, {135});
            call(realm_end_of_game, 0x0F48);
        } else if (realm_ds16(REALM_FIGHT_SETUP_FLAG) == 0) {
            if (stage() == 3) {
                honor_loss(j);
                tell(0x0F58, {189, j});
            } else {
                tell(0x0F60, {90});
            }
            realm_set_ds16(REALM_PLAYER_SENT_HOME, 1);
            send_home(0x0F68);
        } else {
            auto h = s16(call(realm_honor_without_family, 0x0F70, {0}));
            // A quarter of the honor without family goes, cut toward zero: 50 costs 12.
            change_by(realm_change_honor, 0, static_cast<int16_t>(-h / 4), 0x0F78);
            tell(0x0F80, {58});
            realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
            send_home(0x0F88);
        }
        after = true;
    }
    if (after && fight_won()) {
        person_falls(j, 0x0FA0);
    }
    // Catches the flag where the branch taken did not clear it, as after a win over slot 5.
    if (realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1) {
        send_home(0x0FB0);
        realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
    }
    realm_set_hand_over16(hand_over::WORD_116, 0);
}

} // namespace

void realm_melee_against_person(uint16_t k, uint16_t j)
{
    if (!dispatching()) {
        melee_simulated(k, j);
        return;
    }
    if (k != 0 && j != 0) {
        // When the step refuses, it has already set k's pending code to PLAN_NONE, so nothing
        // needs undoing here.
        if (call(realm_countdown_step, 0x0C80, {k, j, DECISION_MELEE}) == 1) {
            realm_set_ds16(static_cast<uint16_t>(plan_entry(j) + 8), random_below(1, 0x0C90));
            plan_pursuit(k);
        }
        return;
    }
    if (k != 0) {
        // Noted before the player answers, so melee_simulated rates a repeat by k as worthless
        // even if this one is accepted.
        realm_set_ds16(static_cast<uint16_t>(REALM_CHALLENGE_OFFERED + 2 * k), DECISION_MELEE);
        uint16_t c = menu(0x0CB0, {99, k, 0, 1, 1});
        if (c == 0) {
            // One word serves all challengers: after a refusal melee_simulated finds a melee
            // worthless for every person.
            realm_set_ds16(REALM_CHALLENGE_REFUSED, 1);
        } else if (c == 1 && call(realm_countdown_step, 0x0CC0, {k, 0, DECISION_MELEE}) == 1) {
            plan_pursuit(k);
            // Written after the step, which has just made the entry k's. The draw from 3 plus 2
            // gives 2 to 4.
            realm_set_ds16(static_cast<uint16_t>(plan_entry(0) + 8),
                           static_cast<uint16_t>(random_below(3, 0x0CD0) + 2));
        }
        return;
    }
    players_melee(j);
}
