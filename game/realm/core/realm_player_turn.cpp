// One participant's turn: the wait, the plan step, the choice (the
// player's menus, or a rival's look-ahead that tries each decision of the
// table in simulation and scores what it leaves), the stage rules, the
// place of the decision, and either the decision carried out or the
// participant sent on its way.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"

using namespace realm_words;

namespace {

// Plays one participant's turn, from the wait to the decision or the journey towards it. The kept
// person area is the lasting state and the live area a working copy: copying kept to live throws
// away trial changes, and copying live to kept makes changes last, so the order of the copies
// matters. A choice is a table entry with a target; it comes from the player's menus, a pending
// decision or look_ahead, may be replaced by rules, and then yields a place. The decision is
// dispatched if the participant is there in a fitting travel mode, otherwise set_out moves it.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x106A, offset);
}

constexpr int16_t NO_SCORE = -30000;
constexpr uint16_t NO_TARGET = 0xFFFF;
constexpr uint16_t FALLBACK_ENTRY = 16; // the entry the replacement rules give with code 18
// Added to a stored place to mark that the participant goes on there despite being recalled home:
// 135 means place 7.
constexpr uint16_t SENT_ON = 128;
constexpr uint16_t MESSAGE_HOME = 110, MESSAGE_MODE_0 = 11, MESSAGE_MODE_1 = 10, MESSAGE_MODE_2 = 12;

// An entry's words are the code at 0, the travel mode needed at 2, the place rule at 4 and the
// wait afterwards at 6.
uint16_t entry_word(uint16_t entry, uint16_t offset)
{
    return realm_ds16(
        static_cast<uint16_t>(REALM_DECISION_TABLE + REALM_DECISION_ENTRY_SIZE * entry + offset));
}
uint16_t entry_code(uint16_t entry)
{
    return entry_word(entry, 0);
}

// The first entry holding the code; a code the table does not hold takes
// the first entry of code 18 (the fallback entry when none).
uint16_t entry_of(uint16_t code)
{
    for (uint16_t i = 0; i < REALM_DECISION_ENTRIES_COUNT; ++i) {
        if (entry_code(i) == code) {
            return i;
        }
    }
    for (uint16_t i = 0; i < REALM_DECISION_ENTRIES_COUNT; ++i) {
        if (entry_code(i) == REALM_DECISION_NONE) {
            return i;
        }
    }
    return FALLBACK_ENTRY;
}

// The copy routine takes the source first, then the destination.
void live_from_kept(uint16_t ret)
{
    realm_call_far(realm_copy_person_area, ret, {REALM_KEPT_PERSONS, REALM_PERSONS});
}
void kept_from_live(uint16_t ret)
{
    realm_call_far(realm_copy_person_area, ret, {REALM_PERSONS, REALM_KEPT_PERSONS});
}

uint16_t whim(uint16_t k)
{
    return static_cast<uint16_t>(REALM_WHIM_COUNTDOWNS + 2 * k);
}

int8_t table_byte(uint16_t table, uint16_t entry)
{
    return static_cast<int8_t>(realm_ds8(static_cast<uint16_t>(table + entry)));
}

// What the simulated outcome of entry i is worth to rival k, in the 16-
// and 32-bit steps of the program; the low word is the score.
int16_t score(uint16_t k, uint16_t i)
{
    // Only the low 16 bits of the product are kept, and they are then read as signed.
    auto weight = static_cast<uint16_t>(
        static_cast<uint32_t>(realm_ds16(static_cast<uint16_t>(REALM_DECISION_WEIGHTS + 2 * i))) *
        live(k, REALM_PERSON_NATURE));
    int32_t l = static_cast<int16_t>(weight);
    uint16_t limit = realm_ds16(REALM_PERIOD_LIMIT);
    auto left = static_cast<int16_t>(limit - realm_ds16(REALM_PERIOD_COUNTER));
    // Scales the weight by the part of the period still left, multiplying first to keep precision:
    // weight 200 with limit 40 and counter 10 gives 200 * 30 / 40 = 150.
    l = long_multiply(l, left, 0x0300);
    l = long_divide(l, static_cast<int16_t>(limit), 0x0310);
    auto q = static_cast<int16_t>(live_s(k, REALM_PERSON_HONOR) / 8);
    int8_t factor = table_byte(REALM_DECISION_HONOR_FACTORS, i);
    // An expired countdown swaps in the other factors and starts again at 1 to 5, so the scores
    // that follow use the usual factors until it runs out again.
    if (realm_ds16s(whim(k)) < 0) {
        factor = table_byte(REALM_DECISION_ALT_HONOR_FACTORS, i);
        realm_set_ds16(whim(k), static_cast<uint16_t>(random_below(5, 0x0330) + 1));
    }
    // Honor counts in eighths around 11: with factor 3, honor 96 adds 3 and honor 72 takes off 6.
    // The table bytes are signed.
    auto c = static_cast<int16_t>(static_cast<uint16_t>(table_byte(REALM_DECISION_BASES, i) +
                                                        static_cast<uint16_t>(factor * (q - 11))));
    l += c;
    // With 128 as the neutral point, a sum of 0 leaves the margin plus 3000 as it is. At margin
    // 200, a sum of 64 gives 192 * 3200 / 128 = 4800.
    l += 128;
    auto m = static_cast<int16_t>(static_cast<uint16_t>(live(k, REALM_PERSON_STRENGTH_MARGIN) + 3000));
    int32_t s = long_multiply(l, m, 0x0350);
    s = long_divide(s, 128, 0x0360);
    auto low = static_cast<uint16_t>(s);
    set_live(k, REALM_PERSON_STRENGTH_MARGIN, low);
    return static_cast<int16_t>(low);
}

struct Choice {
    uint16_t entry;
    uint16_t target;
};

// Tries every entry on the live area and keeps the best score. The last trial's state is still in
// the live area on return, so the caller must copy kept to live before acting.
Choice look_ahead(uint16_t k)
{
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    int16_t best = NO_SCORE;
    Choice choice{18, NO_TARGET};
    auto try_one = [&](uint16_t i, uint16_t j) {
        // Each trial starts from the kept state, or the effects of the one before would count in
        // its score.
        live_from_kept(0x0380);
        realm_call_far(event_dispatch, 0x0390, {k, entry_code(i), j});
        int16_t s = score(k, i);
        // On equal scores the earlier entry and target stay.
        if (s > best) {
            best = s;
            choice = {i, j};
        }
    };
    for (uint16_t i = 0; i < REALM_DECISION_ENTRIES_COUNT; ++i) {
        // Codes with bit 0x80 set, such as 131, need a target and are tried against each other
        // active person; the rest are tried once without one.
        if ((entry_code(i) & 0x80) != 0) {
            for (uint16_t j = 0; j < person_count(); ++j) {
                if (active_flag(j) == 1 && j != k) {
                    try_one(i, j);
                }
            }
        } else {
            try_one(i, NO_TARGET);
        }
    }
    return choice;
}

// The code word, entry and target change together, since later steps read all three.
void replace_choice(Choice& c)
{
    realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
    c.entry = FALLBACK_ENTRY;
    c.target = NO_TARGET;
    realm_set_ds16(REALM_NEWS_FLAG, 1);
}

// Works on the live area after the pending code was stored, so the final copy to kept replaces
// that code with none.
void call_off(uint16_t k, Choice& c, uint16_t& aim)
{
    set_live(k, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
    realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
    c.entry = entry_of(REALM_DECISION_NONE);
    aim = k;
    set_live(k, REALM_PERSON_TRAVEL_MODE, 1);
}

// Where the decision is carried out; a rule the table should not hold, or
// a target's seat without a target, is the participant's own seat.
uint16_t place(uint16_t k, Choice& c)
{
    uint16_t rule = entry_word(c.entry, 4);
    uint16_t code = realm_ds16(REALM_DECISION_CODE);
    uint16_t aim = k;
    // NO_TARGET fails this test, which keeps the rules below from reading a person slot that does
    // not exist.
    bool targeted = c.target < REALM_PERSON_SLOTS;
    if (rule == 1 && targeted) {
        if (c.target == 0 && code == 133 && live(0, REALM_PERSON_TRAVEL_MODE) == 2) {
            call_off(k, c, aim);
        } else {
            aim = c.target;
        }
    } else if (rule == 2 && targeted) {
        // Rule 2 goes where the target is now, while rule 1 goes to the target's own seat.
        aim = live(c.target, REALM_PERSON_LOCATION);
        if (live(c.target, REALM_PERSON_TRAVEL_MODE) == 2) {
            call_off(k, c, aim);
        }
    } else if (rule == 4) {
        aim = live(k, REALM_PERSON_LOCATION);
    } else if (rule == 5) {
        aim = 5;
    }
    return aim;
}

void send_home(uint16_t k)
{
    set_live(k, REALM_PERSON_LOCATION, k);
    set_live(k, REALM_PERSON_TURN_FLAG, 1);
    set_live(k, REALM_PERSON_TRAVEL_MODE, 1);
    // This flag stops player_turn from dispatching the decision in this turn.
    realm_set_ds16(REALM_RECALLED_HOME, 1);
}

// Fits a rival who is away from home to the mode the decision needs. Where only a start from home
// will do, it is recalled.
void away_from_home(uint16_t k, uint16_t need, uint16_t old_mode)
{
    uint16_t places = static_cast<uint16_t>(REALM_DECISION_PLACES + 2 * k);
    if (need == 0) {
        if (old_mode == 2) {
            set_live(k, REALM_PERSON_TRAVEL_MODE, 0);
        }
    } else if (need == 1) {
        if (old_mode != 1) {
            send_home(k);
        }
    } else if (need == 2) {
        if (old_mode == 0) {
            set_live(k, REALM_PERSON_TRAVEL_MODE, 2);
        } else if (old_mode == 1) {
            send_home(k);
            // Mode 1 cannot turn into 2 on the road, so the rival is recalled, but the mark lets
            // set_out still send it to the place.
            realm_set_ds16(places, static_cast<uint16_t>(realm_ds16(places) + SENT_ON));
        }
    }
}

void set_out(uint16_t k, uint16_t aim, uint16_t need)
{
    set_live(k, REALM_PERSON_TURN_FLAG, 1);
    // Only rivals take on the needed mode and are announced; person 0 keeps its mode.
    if (k > 0) {
        set_live(k, REALM_PERSON_TRAVEL_MODE, need);
        uint16_t message = 0;
        if (aim == k) {
            set_live(k, REALM_PERSON_LOCATION, k);
            message = MESSAGE_HOME;
        } else {
            uint16_t mode = live(k, REALM_PERSON_TRAVEL_MODE);
            message = mode == 0   ? MESSAGE_MODE_0
                      : mode == 1 ? MESSAGE_MODE_1
                      : mode == 2 ? MESSAGE_MODE_2
                                  : 0;
        }
        if (message != 0) {
            realm_link_call(&RealmLinks::realm_message_wait, 0x0700, {message, k});
        }
    }
    uint16_t places = realm_ds16(static_cast<uint16_t>(REALM_DECISION_PLACES + 2 * k));
    // Without a recall the participant moves to the aim. A marked place wins over the recall, and
    // a recall without the mark leaves it at home.
    if (realm_ds16(REALM_RECALLED_HOME) == 0 && places < SENT_ON) {
        set_live(k, REALM_PERSON_LOCATION, aim);
    } else if (places >= SENT_ON) {
        set_live(k, REALM_PERSON_LOCATION, static_cast<uint16_t>(places - SENT_ON));
    }
    // With no wait left, the participant acts again on its next call.
    set_live(k, REALM_PERSON_DECISION_WAIT, 0);
}

} // namespace

void player_turn()
{
    realm_enter(id(0x01A8));
    RealmFrame f(16);
    uint16_t k = f.arg(0);
    auto t = static_cast<int16_t>(kept(k, REALM_PERSON_DECISION_WAIT));
    set_kept(k, REALM_PERSON_DECISION_WAIT, static_cast<uint16_t>(t - 1));
    // The test uses the wait before it was lowered, so a wait of 2 skips two calls and the third
    // one acts.
    if (t > 0) {
        f.leave();
        realm_return();
        return;
    }
    realm_set_ds16(REALM_BSS_START, 1);
    live_from_kept(0x01D0);
    realm_call_far(rivals_evaluation, 0x01D8);
    realm_link_call(&RealmLinks::realm_run_pending_plan, 0x01E0, {k});
    // Makes the plan step's result last; without this copy the next one from kept would undo it.
    kept_from_live(0x01EA);
    // A plan of the player's that is still pending takes up the whole turn.
    if (k == 0 && kept(0, REALM_PERSON_PENDING_CODE) != REALM_DECISION_NONE) {
        f.leave();
        realm_return();
        return;
    }

    Choice c{};
    if (k == 0) {
        realm_call_far(realm_player_choices, 0x0210, {0});
        kept_from_live(0x021A);
        c = {entry_of(realm_ds16(REALM_DECISION_CODE)), realm_ds16(REALM_CHOSEN_PERSON)};
    } else {
        realm_set_ds16(whim(k), static_cast<uint16_t>(realm_ds16(whim(k)) - 1));
        // A rival with a pending decision carries on with it and is not offered a new choice.
        if (live(k, REALM_PERSON_PENDING_CODE) == REALM_DECISION_NONE) {
            c = look_ahead(k);
        } else {
            realm_set_ds16(REALM_DECISION_CODE, kept(k, REALM_PERSON_PENDING_CODE));
            c = {entry_of(realm_ds16(REALM_DECISION_CODE)), kept(k, REALM_PERSON_PENDING_TARGET)};
        }
    }
    // look_ahead restarts an expired countdown while scoring; this covers a rival who kept a
    // pending decision and scored nothing.
    if (realm_ds16s(whim(k)) < 0) {
        realm_set_ds16(whim(k), static_cast<uint16_t>(random_below(5, 0x0400) + 1));
    }
    // The code is read back from the entry, so one the table does not hold becomes the code of the
    // entry that stands in for it.
    realm_set_ds16(REALM_DECISION_CODE, entry_code(c.entry));
    uint16_t code = realm_ds16(REALM_DECISION_CODE);
    if (stage() == 3 && k > 0 && (code == 131 || code == 134 || code == 150)) {
        replace_choice(c);
    }
    code = realm_ds16(REALM_DECISION_CODE);
    // Codes 0 and 2 need an opponent; a kept strength of zero means there is none to meet.
    if ((code == 0 && realm_ds16(REALM_KEPT_CHALLENGER_STRENGTH) == 0) ||
        (code == 2 && realm_ds16(REALM_KEPT_THREAT_STRENGTH) == 0)) {
        replace_choice(c);
    }
    code = realm_ds16(REALM_DECISION_CODE);
    // One time in five a rival's 137 or 145 against person 0 turns into 133. The draw comes last,
    // so no random number is used up unless the other conditions hold.
    if (k > 0 && (code == 137 || code == 145) && c.target == 0 && random_below(5, 0x0480) == 0) {
        realm_set_ds16(REALM_DECISION_CODE, 133);
        // The dispatch takes its code from the entry, so entry 5 has to be the one for code 133.
        // The target stays 0.
        c.entry = 5;
        realm_set_ds16(REALM_NEWS_FLAG, 1);
    }

    // Stored in kept before the copy, so that the live area gets the decision too and loses what
    // the trials left.
    set_kept(k, REALM_PERSON_PENDING_CODE, realm_ds16(REALM_DECISION_CODE));
    set_kept(k, REALM_PERSON_PENDING_TARGET, c.target);
    live_from_kept(0x04C0);
    // Read before place(), which may set the live mode to 1 when it calls the decision off.
    uint16_t old_mode = live(k, REALM_PERSON_TRAVEL_MODE);
    uint16_t aim = place(k, c);
    // Must be stored before away_from_home, which may add SENT_ON to it.
    realm_set_ds16(static_cast<uint16_t>(REALM_DECISION_PLACES + 2 * k), aim);
    realm_set_ds16(REALM_RECALLED_HOME, 0);
    uint16_t need = entry_word(c.entry, 2);
    if (k > 0 && live(k, REALM_PERSON_LOCATION) != k) {
        away_from_home(k, need, old_mode);
    }
    // The location is read again because a recall may just have changed it.
    if (live(k, REALM_PERSON_LOCATION) == aim &&
        static_cast<int16_t>(old_mode) >= static_cast<int16_t>(need) &&
        realm_ds16(REALM_RECALLED_HOME) == 0) {
        set_live(k, REALM_PERSON_TURN_FLAG, 0);
        realm_set_ds16(REALM_DISPATCH_MODE, 1);
        realm_call_far(event_dispatch, 0x0600, {k, entry_code(c.entry), c.target});
        if (realm_ds16(REALM_DISPATCH_DONE) == 1) {
            realm_set_ds16(REALM_LIVE_PARTICIPANT,
                           static_cast<uint16_t>(realm_ds16(REALM_LIVE_PARTICIPANT) - 1));
            realm_set_ds16(REALM_TURN_COUNTER, static_cast<uint16_t>(realm_ds16(REALM_TURN_COUNTER) + 1));
        }
        // The code word is read after the dispatch; a decision that was called off has code none
        // and brings no wait.
        if (realm_ds16(REALM_DECISION_CODE) != REALM_DECISION_NONE) {
            set_live(k, REALM_PERSON_DECISION_WAIT, entry_word(c.entry, 6));
        }
    } else {
        set_out(k, aim, need);
    }
    set_live(k, REALM_PERSON_PENDING_TARGET, c.target);
    realm_set_ds16(static_cast<uint16_t>(REALM_DECISION_ENTRIES + 2 * k), c.entry);
    realm_set_ds16(static_cast<uint16_t>(REALM_DECISION_TARGETS + 2 * k), c.target);
    // Makes the whole turn last; until here the results were only in the live area.
    kept_from_live(0x0680);
    f.leave();
    realm_return();
}
