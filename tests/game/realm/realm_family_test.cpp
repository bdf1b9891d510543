// Family, ties and relations: counting and searching the family slots, the
// removal of a member, the relation pair rules, the way home, the plan step
// with its countdown.
#include <gtest/gtest.h>

#include <string>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "tests/support/realm_person_kit.h"

namespace {

// Packs a member into 32 bits: name in bits 0 to 6, house from bit 7, kind from bit 10, and 30
// from bit 13. member(3, 2, HEIR) is 3 + 100h + 400h + 3C000h = 3C503h, so the value reaches into
// the high word. A name of 128 or more, or a house above 7, would spill into the next field.
constexpr uint32_t member(uint32_t name, uint32_t house, uint32_t kind_bits)
{
    return name | house << 7 | kind_bits | 30u << 13;
}
// WIFE contains the WOMAN bit plus 1000h, and it is the 1000h bit that the wife search looks for.
constexpr uint32_t HEIR = 0x400, WOMAN = 0x800, WIFE = 0x1800;
// Three different amounts, so the honor lost tells which table entry the removal used.
constexpr uint16_t HEIR_BONUS = 8, WIFE_BONUS = 12, DAUGHTER_BONUS = 5;

class RealmFamilyTest : public RealmPersonRig {
  protected:
    RealmFamilyTest()
    {
        // The table of words is indexed by the kind bits shifted down by ten: 400h gives 1, 800h
        // gives 2 and 1800h gives 6.
        put16(REALM_HONOR_BONUS_TABLE + 2 * 1, HEIR_BONUS);
        put16(REALM_HONOR_BONUS_TABLE + 2 * 2, DAUGHTER_BONUS);
        put16(REALM_HONOR_BONUS_TABLE + 2 * 6, WIFE_BONUS);
    }
    PersonRecord with_family(std::array<uint32_t, 4> family, int16_t honor = 60)
    {
        PersonRecord p;
        p.honor = honor;
        p.family = family;
        return p;
    }
    // The searches report "none" as -1, which comes back as FFFFh and has to be read as signed.
    int16_t word_result(void (*routine)(), uint16_t k)
    {
        return static_cast<int16_t>(call_far(routine, {k}));
    }

    // The four name texts of person 0's members, 21 bytes each.
    static constexpr uint16_t NAME_TEXTS = 9600;
    // Fills both the table of text addresses and the texts themselves, 21 bytes apart from 9600
    // on, so the fourth starts at 9663. Rewriting them before a case undoes the moves of the one
    // before.
    void name_texts(const std::array<const char*, 4>& names)
    {
        for (uint16_t i = 0; i < 4; ++i) {
            put16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * i),
                  static_cast<uint16_t>(NAME_TEXTS + 21 * i));
            put_text(static_cast<uint16_t>(NAME_TEXTS + 21 * i), names[i]);
        }
        // The text that appears in the name slot freed by a removal.
        put_text(1400, "-");
    }
    // Reads the fixed addresses rather than the address table, so a removal passes if it moves the
    // characters and not merely the pointers.
    std::array<std::string, 4> names()
    {
        std::array<std::string, 4> out;
        for (uint16_t i = 0; i < 4; ++i) {
            out[i] = text_at(static_cast<uint16_t>(NAME_TEXTS + 21 * i));
        }
        return out;
    }
};

TEST_F(RealmFamilyTest, CountAndSearchOfTheSlots)
{
    struct Case {
        const char* what;
        std::array<uint32_t, 4> family;
        int16_t count, wife, heir;
    };
    // The third case has a low word of zero, so a slot must be tested on its full 32 bits. In the
    // gap case the count is 3 and slot 3 holds both flags: the heir search covers slots 0 to 2 and
    // finds none, while the wife search returns 3. With two heirs the lower slot wins.
    const Case cases[] = {
        {"empty", {}, 0, -1, -1},
        {"heir and wife", {member(3, 2, HEIR), member(9, 2, WIFE)}, 2, 1, 0},
        {"a high word alone counts", {0x00010000u}, 1, -1, -1},
        // The heir search stops at the count; the wife search looks at all four.
        {"behind a gap", {member(3, 2, 0), member(4, 2, WOMAN), 0, member(5, 2, HEIR | WIFE)}, 3, 3, -1},
        {"first of two", {member(3, 2, WIFE), member(4, 2, HEIR), member(5, 2, HEIR)}, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_person(2, with_family(c.family));
        EXPECT_EQ(word_result(realm_count_family, 2), c.count);
        EXPECT_EQ(word_result(realm_find_family_flag1000, 2), c.wife);
        EXPECT_EQ(word_result(realm_find_family_flag400, 2), c.heir);
    }
}

TEST_F(RealmFamilyTest, RemovalCompactsTheSlots)
{
    struct Case {
        const char* what;
        std::array<uint32_t, 4> family;
        uint16_t slot;
        std::array<uint32_t, 4> after;
        int16_t honor_after;
    };
    const uint32_t heir = member(3, 2, HEIR), wife = member(9, 2, WIFE), daughter = member(4, 2, WOMAN);
    const uint32_t guest = member(6, 1, WIFE); // of another house: no bonus here
    // Members behind the removed slot move down one and a zero fills the end. Honor falls by the
    // bonus of the member's kind, 60 - 8 = 52 for the heir, but only if the member's house is the
    // person's own. A slot equal to the count, or -1 passed as FFFFh, changes neither family nor
    // honor.
    const Case cases[] = {
        {"the first of two", {heir, wife}, 0, {wife}, 60 - HEIR_BONUS},
        {"the last", {heir, wife, daughter}, 2, {heir, wife}, 60 - DAUGHTER_BONUS},
        {"the middle of four", {heir, wife, daughter, heir}, 1, {heir, daughter, heir}, 60 - WIFE_BONUS},
        {"another house's member", {guest, heir}, 0, {heir}, 60},
        {"a slot beyond the count is refused", {heir, wife}, 2, {heir, wife}, 60},
        {"a negative slot is refused", {heir}, 0xFFFF, {heir}, 60},
        {"nobody to remove", {}, 0, {}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_person(2, with_family(c.family));
        call_far(realm_remove_family_member, {2, c.slot});
        EXPECT_EQ(person(2).family, c.after);
        EXPECT_EQ(person(2).honor, c.honor_after);
    }
}

TEST_F(RealmFamilyTest, RemovalMovesPlayerNamesOnlyWhileDispatching)
{
    const uint32_t heir = member(3, 0, HEIR), wife = member(9, 0, WIFE), daughter = member(4, 0, WOMAN);
    struct Case {
        uint16_t mode;
        std::array<std::string, 4> names;
    };
    // With three members and slot 0 removed, Hana and Emi move down and the third text becomes the
    // dash; the fourth lies beyond the old count and keeps Sen. In mode 0 the family is compacted
    // just the same while the texts stay, so a simulated removal cannot alter what the player
    // sees.
    const Case cases[] = {{1, {"Hana", "Emi", "-", "Sen"}}, {0, {"Oda", "Hana", "Emi", "Sen"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        set_dispatch_mode(c.mode);
        name_texts({"Oda", "Hana", "Emi", "Sen"});
        put_person(0, with_family({heir, wife, daughter}));
        call_far(realm_remove_family_member, {0, 0});
        EXPECT_EQ(person(0).family, (std::array<uint32_t, 4>{wife, daughter, 0, 0}));
        EXPECT_EQ(names(), c.names);
    }
    // Another person's removal never touches the player's texts.
    set_dispatch_mode(1);
    name_texts({"Oda", "Hana", "Emi", "Sen"});
    put_person(3, with_family({member(3, 3, HEIR), member(9, 3, WIFE)}));
    call_far(realm_remove_family_member, {3, 0});
    EXPECT_EQ(names(), (std::array<std::string, 4>{"Oda", "Hana", "Emi", "Sen"}));
}

// The two opposing entries before the call, the change applied, and both entries after it.
struct PairCase {
    int16_t e1, e2, delta, e1_after, e2_after;
};

TEST_F(RealmFamilyTest, RelationPairRules)
{
    // E1: b's entry for a; E2: a's entry for b (a = 1, b = 4).
    const PairCase first[] = {{3, 0, 5, 8, 0},  {3, 0, -5, 0, 2}, {0, 4, 10, 6, 0},      {0, 4, -3, 0, 7},
                              {-6, 4, 1, 0, 3}, {3, 0, -3, 0, 0}, {200, 0, 300, 500, 0}, {0, 0, 0, 0, 0}};
    // The same rule with the sides swapped. In the first array a positive change feeds b's entry,
    // a negative one a's; here it is the reverse. A change first uses up the opposing entry and
    // the rest goes over: 3 and 0 by -5 gives 0 and 2 in the first array. So at most one side is
    // left above zero. A negative entry is cleared, and there is no upper limit at 128: 200 by 300
    // gives 500.
    const PairCase third[] = {{3, 0, 5, 0, 2}, {3, 0, -5, 8, 0}, {0, 4, 3, 0, 7}, {0, 4, -10, 6, 0}};
    struct Rule {
        void (*routine)();
        // A pointer to member lets one loop test both relation arrays.
        std::array<int16_t, 6> PersonRecord::*array;
        const PairCase* cases;
        size_t count;
    };
    const Rule rules[] = {{realm_change_relation1, &PersonRecord::relation1, first, std::size(first)},
                          {realm_change_relation3, &PersonRecord::relation3, third, std::size(third)}};
    for (const Rule& r : rules) {
        for (size_t i = 0; i < r.count; ++i) {
            const PairCase& c = r.cases[i];
            PersonRecord a, b;
            (b.*r.array)[1] = c.e1;
            (a.*r.array)[4] = c.e2;
            (a.*r.array)[2] = 77; // other entries stay
            put_person(1, a);
            put_person(4, b);
            // The negative changes go through the cast as two's complement words, -5 as FFFBh.
            call_far(r.routine, {1, 4, static_cast<uint16_t>(c.delta)});
            EXPECT_EQ((person(4).*r.array)[1], c.e1_after) << c.e1 << "/" << c.e2 << " by " << c.delta;
            EXPECT_EQ((person(1).*r.array)[4], c.e2_after) << c.e1 << "/" << c.e2 << " by " << c.delta;
            EXPECT_EQ((person(1).*r.array)[2], 77);
        }
    }
}

TEST_F(RealmFamilyTest, SecondRelationIsClampedOnOneEntry)
{
    struct Case {
        int16_t entry, delta, after;
    };
    // The result is held between 0 and 128: 120 + 20 stops at 128 and 120 - 200 at 0. The last
    // case shows that even a change of 0 lifts a negative entry to 0.
    const Case cases[] = {{120, 20, 128}, {120, -200, 0}, {10, 5, 15}, {-5, 0, 0}};
    for (const Case& c : cases) {
        PersonRecord a, b;
        a.relation2[3] = c.entry;
        // The opposite entry must survive, as this relation is not kept as a pair.
        b.relation2[2] = 33;
        put_person(2, a);
        put_person(3, b);
        call_far(realm_change_relation2, {2, 3, static_cast<uint16_t>(c.delta)});
        EXPECT_EQ(person(2).relation2[3], c.after);
        EXPECT_EQ(person(3).relation2[2], 33);
    }
}

TEST_F(RealmFamilyTest, SendPersonHome)
{
    // Each of the four fields starts at a value other than the expected one, so a skipped write is
    // noticed.
    PersonRecord p;
    p.location = 0;
    p.travel_mode = 2;
    p.arrived = 0;
    p.turn_flag = 1;
    put_person(3, p);
    call_far(realm_send_person_home, {3});
    PersonRecord want = p;
    want.location = 3;
    want.travel_mode = 1;
    want.arrived = 1;
    want.turn_flag = 0;
    // Comparing the whole record also shows that no other field was touched.
    EXPECT_EQ(person(3).bytes(), want.bytes());
}

class RealmCountdownTest : public RealmFamilyTest {
  protected:
    // Person K wants to put CODE into the plan entry of person E, where MAKER is noted as the one
    // who planned before.
    static constexpr uint16_t K = 2, E = 3, MAKER = 1, CODE = 133;
    // Each person's plan takes 14 bytes; person 3's starts 42 bytes into the table.
    uint16_t plan(uint16_t v, uint16_t offset)
    {
        return static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * v + offset);
    }
    void set_up(int16_t countdown, uint8_t plan_code)
    {
        set_dispatch_mode(1);
        put16(REALM_PLAN_COUNTDOWN, static_cast<uint16_t>(countdown));
        // Covers the six plans of 14 bytes with 44h, so an untouched word reads 4444h and a
        // cleared one 0.
        for (uint16_t i = 0; i < 84; ++i) {
            put8(static_cast<uint16_t>(REALM_PERSON_PLANS + i), 0x44);
        }
        put8(plan(E, 0), plan_code);
        put8(plan(E, 1), 15);
        put8(plan(E, 2), MAKER);
        for (int k = 0; k < 4; ++k) {
            PersonRecord p;
            // Four different codes, 130 to 133, so that a change to 18 reveals whose decision was
            // dropped.
            p.pending_code = static_cast<int16_t>(130 + k);
            put_person(k, p);
        }
    }
    std::vector<int16_t> pending()
    {
        std::vector<int16_t> out;
        for (int k = 0; k < 4; ++k) {
            out.push_back(person(k).pending_code);
        }
        return out;
    }
};

TEST_F(RealmCountdownTest, EveryBranch)
{
    struct Case {
        const char* what;
        uint16_t mode;
        int16_t countdown;
        uint8_t plan_code;
        int coin; // the draw of realm_random_below(2); -1: none is made
        uint16_t result;
        int16_t countdown_after;
        bool entry_taken, counters_cleared;
        std::vector<int16_t> pending_after;
    };
    // An entry with code 18 counts as free and is taken without a draw. For an occupied one the
    // coin decides: 1 takes it over and the old maker drops to 18, 0 keeps it and K drops to 18.
    // Countdown 3 becomes 2 in both. Once it falls below zero K is refused; the counters are
    // cleared solely on the step from 0 to -1, and later steps just count on downwards.
    const Case cases[] = {
        {"simulation changes nothing", 0, 1, 18, -1, 0, 1, false, false, {130, 131, 132, 133}},
        {"a free entry", 1, 1, 18, -1, 1, 0, true, false, {130, 131, 132, 133}},
        {"an occupied entry taken over", 1, 3, 139, 1, 1, 2, true, false, {130, 18, 132, 133}},
        {"an occupied entry kept", 1, 3, 139, 0, 0, 2, false, false, {130, 131, 18, 133}},
        {"the countdown runs out", 1, 0, 18, -1, 0, -1, false, true, {130, 131, 18, 133}},
        {"the countdown has run out", 1, -1, 18, -1, 0, -2, false, false, {130, 131, 18, 133}},
        {"long run out", 1, -30, 18, -1, 0, -31, false, false, {130, 131, 18, 133}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(c.countdown, c.plan_code);
        // Has to follow set_up, which switches to mode 1 for every case.
        set_dispatch_mode(c.mode);
        traces.clear();
        // A draw is primed even where none is expected; the count of draws below then proves it
        // was not used.
        next_draw(2, c.coin < 0 ? 0 : static_cast<uint16_t>(c.coin));
        EXPECT_EQ(call_far(realm_countdown_step, {K, E, CODE}), c.result);
        EXPECT_EQ(random_draws(), c.coin < 0 ? 0 : 1);
        EXPECT_EQ(static_cast<int16_t>(get16(REALM_PLAN_COUNTDOWN)), c.countdown_after);
        EXPECT_EQ(pending(), c.pending_after);
        if (c.entry_taken) {
            EXPECT_EQ(get8(plan(E, 0)), CODE);
            EXPECT_EQ(get8(plan(E, 1)), 15);
            // Byte 2 changes to the new maker, while byte 1 keeps its 15 through the takeover.
            EXPECT_EQ(get8(plan(E, 2)), K);
            EXPECT_EQ(get16(plan(E, 12)), 0);
        } else {
            EXPECT_EQ(get8(plan(E, 0)), c.plan_code);
            EXPECT_EQ(get8(plan(E, 2)), MAKER);
            EXPECT_EQ(get16(plan(E, 12)), 0x4444);
        }
        // The two counter words are checked in person 0's plan, although the step was asked for
        // person E's.
        uint16_t counters = c.counters_cleared ? 0 : 0x4444;
        EXPECT_EQ(get16(plan(0, 8)), counters);
        EXPECT_EQ(get16(plan(0, 10)), counters);
    }
}

TEST_F(RealmCountdownTest, ACodeAbove255ReachesTheSecondByte)
{
    set_up(2, 18);
    EXPECT_EQ(call_far(realm_countdown_step, {K, E, 0x0291}), 1);
    // The code's low byte replaces 12h by 91h; in the second byte 0Fh OR 02h stays 0Fh.
    EXPECT_EQ(get16(plan(E, 0)), 0x0F91); // (0F12h AND FF00h) OR 0291h
}

TEST_F(RealmCountdownTest, PlanMarked)
{
    for (uint16_t v = 0; v < 6; ++v) {
        // Only the value 2 in byte 1 marks a plan; 15 and 18 do not. Byte 0 is set to 2 in all
        // six, so a routine looking at the wrong byte would report every plan as marked.
        put8(plan(v, 1), v == 4 ? 2 : (v == 2 ? 18 : 15));
        put8(plan(v, 0), 2);
    }
    for (uint16_t v = 0; v < 6; ++v) {
        EXPECT_EQ(call_far(realm_plan_marked, {v}), v == 4 ? 1 : 0) << v;
    }
}

} // namespace
