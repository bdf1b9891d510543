// The training, domain and personal decisions of the dispatcher. In
// simulation each applies its likely outcome to the live persons; for real
// it tells, fights the player's training fights through the hand-over and
// clears the pending code.
#include "game/realm/core/realm_decisions.h"

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/programs/hand_over.h"

using namespace realm_words;

namespace {

// Carries out single decisions for person k, where 0 is the player, in either of two modes. In
// simulation a decision changes the live fields at once, or marks itself worthless when it is not
// open to k. For real it also shows messages, may run a duel or battle for the player through the
// hand-over words, and resets the pending code. Training and land or honor trades test their
// limits first, before anything is changed.
constexpr int16_t TRAINED = 96;
constexpr uint16_t FALL = 128;

void tell(uint16_t ret, std::initializer_list<uint16_t> words)
{
    realm_link_call(&RealmLinks::realm_message_wait, ret, words);
}

void clear_pending(uint16_t k)
{
    set_live(k, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
}

// The signed amount travels as its 16-bit pattern, so -16 is pushed as FFF0h.
void change(RealmRoutine rule, uint16_t k, int16_t d, uint16_t ret)
{
    realm_call_far(rule, ret, {k, static_cast<uint16_t>(d)});
}

// Simulated training: +4 (or the stage's step), then more the weaker the
// skill still is.
void simulated_training(RealmRoutine rule, uint16_t field, uint16_t k, int16_t first)
{
    change(rule, k, first, 0x0300);
    if (live_s(k, field) < 64) {
        change(rule, k, 4, 0x0310);
    }
    if (live_s(k, field) < 32) {
        change(rule, k, 8, 0x0320);
    }
    if (live_s(k, field) < 16) {
        change(rule, k, 16, 0x0330);
    }
}

// Level 0 stays 0, since subtracting would wrap to 65535. Callers lower the level just before a
// training fight and write REALM_LEVEL back after it.
void lower_difficulty()
{
    uint16_t level = realm_hand_over16(hand_over::DIFFICULTY);
    if (level != 0) {
        realm_set_hand_over16(hand_over::DIFFICULTY, static_cast<uint16_t>(level - 1));
    }
}

bool early_stage()
{
    return static_cast<int16_t>(stage()) <= 2;
}

} // namespace

void realm_worthless_exit(uint16_t k)
{
    if (!dispatching()) {
        realm_worthless_direct(k);
    }
}

void realm_worthless_direct(uint16_t k)
{
    realm_call_far(realm_set_attributes_min, 0x0260, {k});
}

void realm_decision_raise_troops(uint16_t k)
{
    // Up to stage 2 the land itself is the ceiling for troops; later a separate routine supplies
    // it.
    uint16_t cap =
        stage() <= 2 ? live(k, REALM_PERSON_LAND) : realm_call_far(realm_supported_troops, 0x0200, {k});
    int16_t troops = live_s(k, REALM_PERSON_TROOPS);
    // Troops above the ceiling make this difference negative in 16 bits; the product and quotient
    // follow its sign, and the clamp then raises nobody.
    auto d = static_cast<uint16_t>(cap - static_cast<uint16_t>(troops));
    auto p =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(live(k, REALM_PERSON_HONOR)) * d));
    // The two divisions take honor/256 of the gap: honor 64, ceiling 80 and troops 16 give 64 * 64
    // = 4096, then 2048, then 16 raised. The upper bound keeps troops from passing 128.
    auto v = static_cast<int16_t>(static_cast<int16_t>(p / 2) / 128);
    uint16_t raised = clamp(static_cast<uint16_t>(v), 0, static_cast<int16_t>(128 - troops), 0x0220);
    realm_call_far(realm_change_troops, 0x0230, {k, raised});
    // Only the message and the test for nothing raised use the scaled figure; the troops were
    // changed by the unscaled one.
    uint16_t shown = realm_call_far(realm_scale_by_stage, 0x0238, {raised});
    uint16_t favoured = static_cast<uint16_t>(REALM_DECISION1_FAVOURED + 2 * k);
    if (!dispatching()) {
        // The favour is used up here: its word is cleared, so the maximum is not given again until
        // something sets it to 1.
        if (stage() == 3 && realm_ds16(favoured) == 1) {
            realm_call_far(set_attributes_max, 0x0248, {k});
            realm_set_ds16(favoured, 0);
        }
        // Nothing to raise: worthless to the look-ahead. For real the
        // person only hears "+0"; its attributes stay.
        if (shown == 0) {
            realm_worthless_direct(k);
        }
        return;
    }
    tell(0x0250, {static_cast<uint16_t>(k == 0 ? 233 : 234), k, 0, shown});
    clear_pending(k);
}

void realm_decision_sword_training(uint16_t k)
{
    // A skill of 96 or more closes the training. For real this exit changes nothing and also
    // leaves the pending code standing.
    if (live_s(k, REALM_PERSON_SWORDSMANSHIP) >= TRAINED) {
        realm_worthless_exit(k);
        return;
    }
    if (!dispatching()) {
        simulated_training(realm_change_swordsmanship, REALM_PERSON_SWORDSMANSHIP, k, 4);
        return;
    }
    if (k != 0) {
        // The dispatcher has just set this flag to 1 for a person other than the player; early
        // training takes it back.
        if (early_stage()) {
            realm_set_ds16(REALM_NEWS_FLAG, 0);
        }
        change(realm_change_swordsmanship, k, 4, 0x0360);
        clear_pending(k);
        return;
    }
    // The wound word is cleared and the level lowered before the duel, because both are in the
    // hand-over record when it starts.
    realm_set_hand_over16(hand_over::DUEL_WOUNDED, 0);
    lower_difficulty();
    realm_call_far(realm_start_duel, 0x0390,
                   {2, 0, static_cast<uint16_t>(live(0, REALM_PERSON_SWORDSMANSHIP) + 16)});
    // The level comes back from REALM_LEVEL, not by adding 1, which would be wrong after a level
    // of 0 that was never lowered.
    realm_set_hand_over16(hand_over::DIFFICULTY, realm_ds16(REALM_LEVEL));
    if (realm_hand_over16(hand_over::FIGHT_WON) == 1) {
        tell(0x03B0, {235, 0, 0, 0});
    } else {
        // A lost duel still teaches 7 points; the won branch adds nothing here.
        change(realm_change_swordsmanship, 0, 7, 0x03C0);
        tell(0x03C8, {313});
    }
    clear_pending(0);
}

void realm_decision_battle_training(uint16_t k)
{
    if (live_s(k, REALM_PERSON_GENERALSHIP) >= TRAINED) {
        realm_worthless_exit(k);
        return;
    }
    // One step serves both the simulation and the other persons' real training, so the look-ahead
    // and the outcome start from the same figure.
    int16_t step = early_stage() ? 4 : 8;
    if (!dispatching()) {
        simulated_training(realm_change_generalship, REALM_PERSON_GENERALSHIP, k, step);
        return;
    }
    if (k != 0) {
        if (early_stage()) {
            realm_set_ds16(REALM_NEWS_FLAG, 0);
        }
        change(realm_change_generalship, k, step, 0x0400);
        clear_pending(k);
        return;
    }
    uint16_t t = live(0, REALM_PERSON_TROOPS);
    // Both troop arguments of the battle are this number, so a player without troops still fights
    // with 1 against 1.
    if (t == 0) {
        t = 1;
    }
    lower_difficulty();
    uint16_t setup = static_cast<uint16_t>(random_below(2, 0x0420) + 8);
    realm_call_far(realm_start_battle, 0x0430, {setup, 0, t, t});
    realm_set_hand_over16(hand_over::DIFFICULTY, realm_ds16(REALM_LEVEL));
    if (realm_hand_over16(hand_over::FIGHT_WON) == 1) {
        // Defeat teaches more than victory: 7 against 2 up to stage 2, and 8 against 5 later.
        change(realm_change_generalship, 0, static_cast<int16_t>(early_stage() ? 2 : 5), 0x0450);
        tell(0x0458, {151});
    } else {
        change(realm_change_generalship, 0, static_cast<int16_t>(early_stage() ? 7 : 8), 0x0460);
        tell(0x0468, {313});
    }
    clear_pending(0);
}

void realm_decision_12(uint16_t k)
{
    if (dispatching()) {
        if (k == 0) {
            realm_set_ds16(REALM_PLAYER_SENT_HOME, 0);
            tell(0x0480, {15});
        } else {
            tell(0x0488, {18, k, 0, 0});
        }
        clear_pending(k);
    }
    // Runs in both modes, so the simulation feels the event too; for real the message and the
    // clearing come first.
    realm_link_call(&RealmLinks::realm_person_event, 0x0490, {k, FALL, 1});
}

void realm_decision_land_for_honor(uint16_t k)
{
    // Giving up 16 needs at least 17, so some land always remains.
    if (live_s(k, REALM_PERSON_LAND) <= 16) {
        realm_worthless_exit(k);
        return;
    }
    change(realm_change_land, k, -16, 0x04B0);
    // Gains a tenth of the distance to 128, rounded toward zero: honor 48 gains 8, while 119 to
    // 128 gains nothing.
    change(realm_change_honor, k, static_cast<int16_t>((128 - live_s(k, REALM_PERSON_HONOR)) / 10), 0x04C0);
    if (dispatching()) {
        if (k == 0) {
            realm_link_call(&RealmLinks::realm_message_wait_options, 0x04D0,
                            {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
            realm_call_far(realm_tell_signed_change, 0x04D8, {static_cast<uint16_t>(-16), 0});
        } else {
            realm_link_call(&RealmLinks::realm_message_wait_options, 0x04E0,
                            {3, k, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        }
        clear_pending(k);
    }
    // Comes last because the land has just shrunk and the troops have to be measured against the
    // new figure.
    realm_call_far(realm_cap_troops_told, 0x04F0, {k});
}

void realm_decision_honor_for_land(uint16_t k)
{
    // The test uses honor without the family's share, although the 8 points are then taken through
    // the ordinary honor change.
    if (static_cast<int16_t>(realm_call_far(realm_honor_without_family, 0x0500, {k})) <= 8) {
        realm_worthless_exit(k);
        return;
    }
    change(realm_change_honor, k, -8, 0x0510);
    // A sixth of the distance to 128: land 68 gains 10, and land from 123 to 128 gains 0.
    auto x = static_cast<int16_t>((128 - live_s(k, REALM_PERSON_LAND)) / 6);
    change(realm_change_land, k, x, 0x0520);
    if (dispatching()) {
        // One word per person, hence 2 * k. It grows by a flat 6 whatever x was, and only for
        // real.
        uint16_t tally = static_cast<uint16_t>(REALM_LAND_GAIN_TALLY + 2 * k);
        realm_set_ds16(tally, static_cast<uint16_t>(realm_ds16(tally) + 6));
        if (k == 0) {
            tell(0x0530, {4, 0, 0, 0});
            realm_call_far(realm_tell_signed_change, 0x0538, {static_cast<uint16_t>(x), 0});
        } else {
            tell(0x0540, {5, k, 0, 0});
        }
        clear_pending(k);
    }
    realm_call_far(realm_change_troops_told, 0x0550, {k});
}

void realm_decision_21(uint16_t k)
{
    if (dispatching()) {
        if (k == 0) {
            // FFFFh from the search means that nobody was found, which selects message 200, with k
            // in the third word instead of the second.
            tell(0x0560, {13});
        } else if (realm_call_far(realm_find_family_flag400, 0x0568, {k}) == 0xFFFF) {
            tell(0x0570, {200, 0, k});
        } else {
            tell(0x0578, {14, k, 0, 0});
        }
        clear_pending(k);
    }
    // Age is divided by ten, so a stored 900 counts as 90. From there on the simulation rates the
    // step as the best possible; for real the event follows at any age.
    auto years = static_cast<int16_t>(live_s(k, REALM_PERSON_AGE) / 10);
    if (!dispatching() && years >= 90) {
        realm_call_far(set_attributes_max, 0x0580, {k});
    } else {
        realm_link_call(&RealmLinks::realm_person_event, 0x0588, {k, FALL, 1});
    }
}

// Only the player can take this for real: the look-ahead always rates it worthless, and another
// person returns with the pending code untouched.
void realm_decision_150(uint16_t k, uint16_t j)
{
    if (!dispatching()) {
        realm_worthless_direct(k);
        return;
    }
    if (k != 0) {
        return;
    }
    realm_set_ds16(REALM_DECISION150_TAKEN, 1);
    clear_pending(0);
    auto r = static_cast<int16_t>(random_below(128, 0x05B0));
    // The lower the relation with j, the likelier the first outcome: relation 19 gives 64, so
    // draws 0 to 63 out of 128 succeed, and from 83 upward none does.
    auto c = static_cast<int16_t>(83 - live_s(0, static_cast<uint16_t>(REALM_PERSON_RELATION3 + 2 * j)));
    if (c > r) {
        realm_call_far(realm_change_relation3, 0x05C0, {0, j, static_cast<uint16_t>(-15)});
        tell(0x05C8, {113, j});
    } else {
        tell(0x05D0, {114, j});
    }
    if (live(0, REALM_PERSON_LOCATION) != 5) {
        realm_call_far(realm_send_player_home, 0x05E0);
    }
}
