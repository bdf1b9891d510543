// The turn in direct mode: the rivals' look-ahead, the turn loop's entry,
// rotation and stage-3 step, the rank announcement, and the player's
// menus with their offered entries and results.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/hooks.h"
#include "tests/support/realm_core_kit.h"

namespace {

// Trace numbers of the routines whose runs are counted; a count shows whether a step of the turn
// was taken, and how often.
constexpr TraceId EVENT_DISPATCH = 0x1B280000, PLAYER_TURN = 0x106A01A8, ANNOUNCEMENT = 0x15680C3A,
                  RAISE_RIVALS = 0x133F0EBA, CLAN_TURN = 0x1B280EF6, BOX_NUMBER = 0x1CEC014E;
// A key word has the scan code in its high byte and the character in its low byte, here 0x1C and
// 0x0D.
constexpr uint16_t ENTER = 0x1C0D;

// The digit keys 1 to 9 have the scan codes 2 to 10 and 0 comes after them with 0x0B, so digit(1)
// is 0x0231 and digit(0) is 0x0B30.
uint16_t digit(int d)
{
    return static_cast<uint16_t>((d == 0 ? 0x0B : d + 1) << 8 | ('0' + d));
}

// Thrown by the turn hook to get out of a loop that does not return by itself.
struct StopLoop {};

// Prepares persons, decision table and keys, runs a turn, the turn loop or the player's menus, and
// then reads the results from the data segment. Unlike the loop tests, which are stopped by an
// exception from a hook, the menu tests run until the queued keys have answered each question. The
// keys must therefore stand in the order in which the boxes ask for them.
class RealmTurnTest : public RealmCoreRig {
  protected:
    // The hook is global and outlives the test, so it is taken out here; left in place, it would
    // throw into the next test that runs the loop.
    ~RealmTurnTest() override { runtime_hooks.realm_turn_hook = nullptr; }
    // All five strengths are equal, so one number settles how two lords compare. The lord stands
    // at his own seat, k.
    PersonRecord lord(int16_t strength, int k)
    {
        PersonRecord p;
        p.honor = p.troops = p.swordsmanship = p.generalship = p.land = strength;
        p.location = static_cast<int16_t>(k);
        p.travel_mode = 1;
        return p;
    }
    // A turn works with the person's record and the kept one, so both start out alike.
    void both(int k, const PersonRecord& p, bool active = true)
    {
        put_person(k, p, active);
        write_person(PersonAreaKind::kept, k, p);
    }
    // Runs the loop for the given passes.
    void loop_passes(int passes)
    {
        // The hook is a lambda without captures and can reach the count only because it is static.
        static int left;
        // The hook throws on call passes + 1. For one pass, the first call lowers 2 to 1 and lets
        // the pass run, and the second reaches 0 and stops the loop.
        left = passes + 1;
        runtime_hooks.realm_turn_hook = [] {
            if (--left == 0) {
                throw StopLoop{};
            }
        };
        try {
            call_far(realm_turn_loop);
        } catch (const StopLoop&) {
        }
    }
    // The nine flag words of each menu, read from its frame.
    std::vector<std::vector<uint16_t>> menus;
    void record_menus()
    {
        stand_ins.on_call = [this](const RealmStandInCall& call) {
            if (call.name == "realm_menu_choice") {
                std::vector<uint16_t> flags;
                for (int i = 0; i < 9; ++i) {
                    // In a far call's frame the first argument is at bp + 6, so bp + 12 is the
                    // fourth, where the flags begin.
                    flags.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 12 + 2 * i)));
                }
                menus.push_back(flags);
            }
        };
    }
    // Throws if no menu was recorded, instead of reading past the end.
    std::vector<uint16_t> menu_flags(size_t call = 0) { return menus.at(call); }
    void unowned()
    {
        for (int p = 1; p <= 48; ++p) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), PROVINCE_UNOWNED);
        }
    }
};

TEST_F(RealmTurnTest, LookAheadTakesTheBestEntryAndActsAtOnce)
{
    for (int i = 0; i < 24; ++i) {
        // Entry 0 is made the worst with -128 and the other 23 are equal, so the first of the
        // equals, entry 1, has to win.
        write_decision_entry(writer(), i, {22, 0, 4, 3, 0, static_cast<int8_t>(i == 0 ? -128 : 0), 0, 0});
    }
    put16(REALM_PERIOD_LIMIT, 24);
    // The tables hold one word for each person, so person 1 is at offset 2. A countdown of 5 means
    // that no whim is due, and the turn makes no random draw.
    put16(REALM_WHIM_COUNTDOWNS + 2, 5);
    both(0, lord(30, 0));
    both(1, lord(40, 1));
    both(2, lord(40, 2), false);
    both(3, lord(40, 3), false);
    call_far(player_turn, {1});
    // 24 dispatches try the candidates and one more carries out the winner.
    EXPECT_EQ(count_trace(EVENT_DISPATCH), 25);
    EXPECT_EQ(random_draws(), 0);
    EXPECT_EQ(get16(REALM_DECISION_ENTRIES + 2), 1);
    EXPECT_EQ(kept_person(1).pending_code, 22);
    EXPECT_EQ(kept_person(1).decision_wait, 3);
    EXPECT_EQ(get16(REALM_DECISION_TARGETS + 2), 0xFFFF);
    // The trials leave no trace in the person's record: after the turn it equals the kept one.
    EXPECT_EQ(person(1).bytes(), kept_person(1).bytes());
}

TEST_F(RealmTurnTest, ACodeMissingFromTheTableTakesTheEntryOfCode18)
{
    tables();
    write_decision_entry(writer(), 1, {99, 1, 0, 0, 0, 0, 0, 0}); // no code 8 left
    unowned();
    both(0, lord(40, 0));
    for (uint16_t code16 : {18, 22}) {
        SCOPED_TRACE(code16);
        // The fallback goes by position and not by code: entry 16 is taken even when it holds 22,
        // and 22 then becomes the pending code.
        write_decision_entry(writer(), 16, {code16, 1, 0, 0, 0, 0, 0, 0});
        // Cleared on each round, so the 16 of the round before cannot stand in for a new result.
        put16(REALM_DECISION_ENTRIES, 0);
        keys = {digit(1)};
        call_far(player_turn, {0});
        EXPECT_EQ(get16(REALM_DECISION_ENTRIES), 16);
        EXPECT_EQ(kept_person(0).pending_code, code16);
    }
}

TEST_F(RealmTurnTest, PlaceRulesWithoutAnAimActAtTheOwnSeat)
{
    for (uint16_t rule : {1, 2, 3, 7}) {
        SCOPED_TRACE(rule);
        traces.clear();
        for (int i = 0; i < 24; ++i) {
            write_decision_entry(writer(), i, {22, 1, rule, 0, 0, 0, 0, 0});
        }
        PersonRecord p = lord(40, 2);
        p.location = 2;
        p.pending_code = 22;
        // A target of -1 is no aim. Each of these place rules must then give the person's own
        // number, 2, as the place.
        p.pending_target = -1;
        both(2, p);
        put16(REALM_WHIM_COUNTDOWNS + 4, 3);
        call_far(player_turn, {2});
        EXPECT_EQ(get16(REALM_DECISION_PLACES + 4), 2);
        EXPECT_EQ(count_trace(EVENT_DISPATCH), 1);
        EXPECT_EQ(kept_person(2).location, 2);
    }
}

TEST_F(RealmTurnTest, OnlyTheFirstCandidateTakesTheAlternativeFactors)
{
    // Honor 40: q - 11 = -6. Entry 0 is best by its alternative factor,
    // entry 2 would be by its own if every candidate took them.
    for (int i = 0; i < 24; ++i) {
        int8_t base = static_cast<int8_t>(i == 1 ? 60 : 0);
        // Times -6, the alternative factors give 120 for entry 0 and 180 for entry 2. Entry 0 wins
        // only because entry 2 is not judged by its own.
        int8_t alt = static_cast<int8_t>(i == 0 ? -20 : i == 2 ? -30 : 0);
        write_decision_entry(writer(), i, {22, 0, 4, 0, 0, base, 0, alt});
    }
    put16(REALM_PERIOD_LIMIT, 24);
    both(0, lord(30, 0));
    both(1, lord(40, 1));
    // At 0 the whim is due. The turn then makes a single draw and starts the countdown again with
    // 1 to 5.
    put16(REALM_WHIM_COUNTDOWNS + 2, 0);
    call_far(player_turn, {1});
    EXPECT_EQ(get16(REALM_DECISION_ENTRIES + 2), 0);
    EXPECT_EQ(random_draws(), 1);
    EXPECT_GE(get16(REALM_WHIM_COUNTDOWNS + 2), 1);
    EXPECT_LE(get16(REALM_WHIM_COUNTDOWNS + 2), 5);
}

TEST_F(RealmTurnTest, AWaitingParticipantOnlyCountsDown)
{
    PersonRecord p = lord(40, 1);
    p.decision_wait = 3;
    both(1, p);
    // The count goes 3, 2, 1, 0, and even the turn that reaches 0 does nothing more.
    for (int16_t left : {2, 1, 0}) {
        call_far(player_turn, {1});
        EXPECT_EQ(kept_person(1).decision_wait, left);
    }
    EXPECT_EQ(count_trace(EVENT_DISPATCH), 0);
}

TEST_F(RealmTurnTest, LoopEntryDrawsTheWhimsAndTheRotationSkipsSlot0)
{
    tables();
    set_stage(2);
    set_person_count(6);
    for (int k = 0; k < 6; ++k) {
        both(k, lord(static_cast<int16_t>(20 + k), k));
    }
    // After slot 5 the rotation would come round to slot 0; it passes over it and ends at 1.
    put16(REALM_PARTICIPANT, 5);
    put16(REALM_TURN_COUNTER, 1);
    put16(REALM_LAST_RANK, 0xFFFF);
    seed(1);
    loop_passes(1);
    // These are the first six values of seed 1, each times 6 over 32768: 41 gives 0, 18467 gives
    // 3, 6334 gives 1. They are drawn in slot order, one for each person.
    const uint16_t whims[] = {0, 3, 1, 4, 3, 2};
    for (int k = 0; k < 6; ++k) {
        // Slot 1's turn counted its own down.
        EXPECT_EQ(get16(static_cast<uint16_t>(REALM_WHIM_COUNTDOWNS + 2 * k)), whims[k] - (k == 1 ? 1 : 0))
            << k;
    }
    EXPECT_EQ(get16(REALM_PERIOD_LIMIT), 24);
    EXPECT_EQ(get16(REALM_PARTICIPANT), 1);
    EXPECT_EQ(get16(REALM_TURN_COUNTER), 2);
    EXPECT_EQ(count_trace(PLAYER_TURN), 1);
    EXPECT_EQ(count_trace(ANNOUNCEMENT), 1);
}

TEST_F(RealmTurnTest, StageThreeStepOnThePlayersSlot)
{
    tables();
    set_stage(3);
    set_person_count(5);
    both(0, lord(30, 0));
    both(2, lord(30, 2));
    // The next slot after the last of five is 0, which at stage 3 is not passed over.
    put16(REALM_PARTICIPANT, 4);
    put16(REALM_NEW_RIVAL_DELAY, 3);
    // The words of clans 6 and 7. Both are lowered in the pass, to 0 and to -1, but only one clan
    // turn comes of it.
    put16(REALM_CLAN_COUNTDOWNS + 12, 1);
    put16(REALM_CLAN_COUNTDOWNS + 14, 0);
    put16(REALM_NEWS_FLAG, 0);
    // Without owners the player cannot hold all 48 provinces, which would end the loop before the
    // step is seen.
    unowned();
    loop_passes(1);
    EXPECT_EQ(get16(REALM_NEW_RIVAL_DELAY), 2);
    EXPECT_EQ(count_trace(RAISE_RIVALS), 0);
    EXPECT_EQ(get16(REALM_CLAN_COUNTDOWNS + 12), 0);
    EXPECT_EQ(static_cast<int16_t>(get16(REALM_CLAN_COUNTDOWNS + 14)), -1);
    EXPECT_EQ(count_trace(CLAN_TURN), 1);
    EXPECT_EQ(count_trace(PLAYER_TURN), 0);
    EXPECT_EQ(get16(REALM_PARTICIPANT), 0);
}

TEST_F(RealmTurnTest, TheLoopEndsWhenThePlayerHoldsEveryProvince)
{
    set_stage(3);
    set_person_count(5);
    both(0, lord(30, 0));
    for (int p = 1; p <= 48; ++p) {
        put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 0);
    }
    put16(REALM_PARTICIPANT, 4);
    put16(REALM_UPRISINGS_ENABLED, 1);
    // The final screens: box 269, the key after the final screen, the rank
    // box, no save of the table, then the quit.
    keys = {ENTER, ENTER, ENTER, digit(1), digit(1)};
    // A status of 0 shows that the loop itself ended the program, since a plain return would give
    // -1.
    EXPECT_EQ(exit_status([&] { call_far(realm_turn_loop); }), 0);
    EXPECT_EQ(count_trace(0x25670000), 1);
    EXPECT_EQ(get16(REALM_UPRISINGS_ENABLED), 0);
}

TEST_F(RealmTurnTest, RotationWithoutAnActiveSlotIsFatal)
{
    set_stage(3);
    set_person_count(5);
    // No person was put in, so the search for the next active slot could go round for ever; it has
    // to stop with this message.
    EXPECT_DEATH(loop_passes(1), "recode: the turn loop found no active person");
}

TEST_F(RealmTurnTest, RankAnnouncement)
{
    struct Case {
        const char* what;
        uint16_t stage, last;
        std::vector<int16_t> strengths; // persons 0 to 3
        std::vector<uint16_t> messages;
    };
    // Ranks count from 1 for the strongest. With 10 against 40, 30 and 20 the player is fourth:
    // coming from 1 he is told 232, coming from 4 nothing. A last rank of 0xFFFF means that there
    // is nothing to compare with.
    const Case cases[] = {
        {"none told yet", 1, 0xFFFF, {10, 40, 30, 20}, {}},
        {"unchanged", 1, 4, {10, 40, 30, 20}, {}},
        {"down to the last", 1, 1, {10, 40, 30, 20}, {232}},
        {"up to the first", 1, 3, {50, 40, 30, 20}, {230}},
        {"down to second at stage 3", 3, 1, {35, 40, 30, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        set_stage(c.stage);
        for (int k = 0; k < 4; ++k) {
            put_person(k, lord(c.strengths[k], k));
        }
        put16(REALM_LAST_RANK, c.last);
        keys = {ENTER};
        call_far(realm_rank_announcement);
        EXPECT_EQ(stand_ins.messages(), c.messages);
        if (c.messages == std::vector<uint16_t>{232}) {
            // Its words are the frame's: d, then r (the box draws its
            // scroll as it waits, so the box is the last call but those).
            auto box =
                std::find_if(stand_ins.calls.rbegin(), stand_ins.calls.rend(),
                             [](const RealmStandInCall& call) { return call.name != "draw_message_scroll"; });
            ASSERT_NE(box, stand_ins.calls.rend());
            // The change is the old rank less the new one, 1 - 4 = -3, which as a word is 0xFFFD.
            EXPECT_EQ(box->words[1], 0xFFFD);
            EXPECT_EQ(box->words[2], 4);
        }
        // The new rank is stored even when nothing was told, so the next announcement compares
        // with it.
        EXPECT_EQ(get16(REALM_LAST_RANK), person(0).army_rank);
    }
}

TEST_F(RealmTurnTest, RankDownTellsTheNumberInItsOwnBox)
{
    for (int k = 0; k < 4; ++k) {
        // The strengths are 35, 40, 25 and 20, which puts the player second, down from first.
        put_person(k, lord(static_cast<int16_t>(k == 1 ? 40 : 35 - 5 * k), k));
    }
    // The table has one byte for each rank. 0xFE is read as signed and reaches the sound word as
    // 0xFFFE.
    put8(REALM_RANK_NUMBERS + 2, 0xFE);
    put16(REALM_LAST_RANK, 1);
    keys = {0x3B00, ENTER};
    traces.clear();
    // The screens' box in its slot, over the stand-ins of the scroll and the
    // key reader.
    realm_links.realm_message_box_number = realm_message_box_number;
    call_far(realm_rank_announcement);
    EXPECT_EQ(count_trace(BOX_NUMBER), 1);
    // The box is drawn twice, but the scroll's two random draws are made just once.
    EXPECT_EQ(random_draws(), 2);
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM1), 2);
    EXPECT_EQ(get16(REALM_SCROLL_SOUND_OVERRIDE), 0xFFFE);
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM2), 0xFFFF);
    EXPECT_EQ(get16(REALM_MESSAGE_PARAM3), 2);
    // Drawn at first and again after F1.
    auto drawn = stand_ins.calls_of("draw_message_scroll");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].words[0], 231);
    EXPECT_EQ(stand_ins.calls_of("realm_read_key").at(0).words[0], 1);
}

TEST_F(RealmTurnTest, HomeMenuOffersByTheFlags)
{
    struct Case {
        const char* what;
        uint16_t stage, old_age;
        int16_t troops, age;
        int key;
        std::vector<uint16_t> flags;
        uint16_t code;
    };
    // Key n belongs to flag word n, counted from 0. Troops of 60 on land 60 take entry 0 away. Old
    // age leaves entry 6 alone, while an age of 510, which is 51 years in tenths, adds it to the
    // rest. At stage 3 entry 8 is offered and gives code 23.
    const Case cases[] = {
        {"young player", 1, 0, 20, 200, 1, {1, 1, 1, 1, 1, 1, 0, 0, 0}, 8},
        {"troops at the cap", 1, 0, 60, 200, 2, {0, 1, 1, 1, 1, 1, 0, 0, 0}, 20},
        {"old age", 1, 1, 20, 200, 6, {0, 0, 0, 0, 0, 0, 1, 0, 0}, 21},
        {"fifty-one years", 1, 0, 20, 510, 6, {1, 1, 1, 1, 1, 1, 1, 0, 0}, 21},
        {"stage 3 campaigns", 3, 1, 20, 200, 8, {0, 0, 0, 0, 0, 0, 1, 0, 1}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        set_stage(c.stage);
        PersonRecord p = lord(40, 0);
        p.land = 60;
        p.troops = c.troops;
        p.age = c.age;
        put_person(0, p);
        put16(REALM_PLAYER_OLD_AGE, c.old_age);
        unowned();
        keys = {digit(c.key)};
        // Emptied for each case, because menu_flags reads the first menu recorded.
        menus.clear();
        record_menus();
        call_far(realm_player_choices, {0});
        EXPECT_EQ(menu_flags(), c.flags);
        EXPECT_EQ(get16(REALM_DECISION_CODE), c.code);
        EXPECT_EQ(get16(REALM_MENU_RESULT), c.key);
    }
}

TEST_F(RealmTurnTest, SentHomeAtStagesOneAndTwoEndsTheGame)
{
    for (uint16_t stage : {1, 2}) {
        SCOPED_TRACE(stage);
        stand_ins.calls.clear();
        set_stage(stage);
        put_person(0, lord(40, 0));
        put16(REALM_PLAYER_SENT_HOME, 1);
        // 5 answers the home menu, Enter closes message 135, and 1 picks the quit in the closing
        // menu 263.
        keys = {digit(5), ENTER, digit(1)};
        EXPECT_EQ(exit_status([&] { call_far(realm_player_choices, {0}); }), 0);
        EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{1, 135, 263}));
    }
}

TEST_F(RealmTurnTest, StageThreeClaimGivesTheBattleAgainstAll)
{
    set_stage(3);
    put_person(0, lord(40, 0));
    // Provinces 5 to 28 are 24 of the 48.
    for (int p = 5; p <= 28; ++p) {
        put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 0);
    }
    put16(REALM_UPRISINGS_ENABLED, 1);
    put16(REALM_CAMPAIGN_MADE, 1);
    keys = {digit(7)};
    record_menus();
    call_far(realm_player_choices, {0});
    EXPECT_EQ(menu_flags()[7], 1);
    // With the campaign already made, entry 8 is not offered, unlike in the stage 3 case of the
    // home menu.
    EXPECT_EQ(menu_flags()[8], 0);
    EXPECT_EQ(get16(REALM_DECISION_CODE), 24);
    EXPECT_EQ(get16(REALM_UPRISINGS_ENABLED), 0);
    EXPECT_EQ(get16(REALM_CAMPAIGN_MADE), 0);
}

TEST_F(RealmTurnTest, MenusAtTheSeatsOfOthers)
{
    struct Case {
        const char* what;
        int16_t location, arrived;
        int key;
        uint16_t menu, code;
    };
    // Place and arrival together pick the menu: 41 or 29 with person 5, 40 or 42 with a lord. In
    // both places an arrived player's entry 1 gives code 134.
    const Case cases[] = {
        {"person 5 arrived", 5, 1, 1, 41, 134},
        {"person 5 visiting", 5, 0, 1, 29, 2},
        {"a lord arrived", 2, 1, 1, 40, 134},
        {"a lord not arrived", 2, 0, 2, 42, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins.calls.clear();
        set_stage(2);
        PersonRecord p = lord(40, 0);
        p.location = c.location;
        p.arrived = c.arrived;
        put_person(0, p);
        put16(REALM_THREAT_STRENGTH, 5);
        // Set before each call, so the codes 134 and 2 must come from the menu; the last case has
        // to end with 18 again.
        put16(REALM_DECISION_CODE, 18);
        keys = {digit(c.key)};
        call_far(realm_player_choices, {0});
        EXPECT_EQ(stand_ins.messages().at(0), c.menu);
        EXPECT_EQ(get16(REALM_DECISION_CODE), c.code);
        if (c.location == 2) {
            EXPECT_EQ(get16(REALM_CHOSEN_PERSON), 2);
        }
    }
}

} // namespace
