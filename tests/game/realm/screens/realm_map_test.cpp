// The Strategic Map in direct mode on the overview tables' 8 by 6 grid of
// provinces: what each mode lets the cursor enter and answers, the pacing
// of its passes and polls, the joystick's keys, the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_input.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/input_rig.h"
#include "tests/support/realm_overview_tables.h"
#include "tests/support/realm_stand_ins.h"

namespace {

constexpr TraceId PORTRAIT_WITH_NAME = 0x270609DC;
constexpr uint16_t HOME = 10; // row 1, column 1: every direction has a neighbour

class MapTest : public InputRig {
  protected:
    // The shared tables are written first and the owners, stage and player's province after them,
    // since those later writes replace table contents.
    MapTest()
    {
        realm_screens_register_links();
        RealmTableWriter w{[](uint16_t at, uint16_t v) { pc_write16(REALM_DATA_SEGMENT, at, v); },
                           [](uint16_t at, uint8_t v) { pc_write8(REALM_DATA_SEGMENT, at, v); }};
        write_realm_tables(w);
        write_overview_tables(w);
        pc_write16(REALM_DATA_SEGMENT, REALM_GAME_STAGE, 1);
        // Owner 8 is not a person, so at the start the player, owner 0, holds just HOME. Its
        // neighbours are then the provinces within reach in mode 23.
        for (uint16_t p = 1; p <= 48; ++p) {
            owner(p, 8);
        }
        owner(HOME, 0);
        pc_write16(REALM_DATA_SEGMENT, realm_person_field(0, REALM_PERSON_PROVINCE), HOME);
    }
    // The table is indexed by the province number itself, without subtracting 1; valid numbers are
    // 1 to 48.
    static void owner(uint16_t p, uint8_t k)
    {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), k);
    }
    uint16_t map(uint16_t mode, const std::vector<uint16_t>& ks)
    {
        // Two seconds apart: each poll (every 24 ticks) finds one key at most.
        uint32_t at = tick;
        // Times count from the current tick, because the clock runs on between the calls of one
        // test.
        for (uint16_t k : ks) {
            at += 2 * TICKS_PER_SECOND;
            timed_keys.push_back({at, k});
        }
        uint16_t r = call_far(realm_strategic_map, {mode});
        EXPECT_TRUE(timed_keys.empty());
        return r;
    }

    // Records the calls of replaced routines by name and passes them to on_call while the map is
    // still running, which the pacing test uses to sample its poll counter.
    RealmStandIns stand_ins;
};

TEST_F(MapTest, WhatEachModeLetsTheCursorEnterAndAnswers)
{
    using namespace keys;
    struct Case {
        const char* what;
        uint16_t mode;
        std::vector<uint16_t> keys;
        std::vector<std::pair<uint16_t, uint8_t>> owners;
        uint16_t answer;
    };
    // Mode 50 answers the province under the cursor, mode 51 its owner and mode 23 a province
    // within reach. A refused move leaves the cursor at home, so the answer tells: owner 6 in mode
    // 51 gives 0, the owner of HOME. With HOME given to owner 3 the player holds nothing, and mode
    // 23 refuses province 11.
    const Case cases[] = {
        {"look: Right, Enter", 50, {RIGHT, ENTER}, {}, 11},
        {"look: Esc ends", 50, {LEFT, ESC}, {}, 9},
        {"look: F2 ends", 50, {F2}, {}, HOME},
        {"look: an unknown key moves nothing", 50, {0x1E61, ENTER}, {}, HOME},
        {"person: the owner of the player's province", 51, {ENTER}, {{HOME, 3}}, 3},
        {"person: Right onto a person's province", 51, {RIGHT, ENTER}, {{11, 2}}, 2},
        {"person: Esc and F2 neither end nor move", 51, {ESC, F2, RIGHT, ENTER}, {{11, 4}}, 4},
        {"person: owner 6 refused", 51, {RIGHT, ENTER}, {{11, 6}}, 0},
        {"reach: a neighbour of a held province", 23, {ESC, F2, RIGHT, ENTER}, {}, 11},
        {"reach: out of reach refused", 23, {RIGHT, ENTER}, {{HOME, 3}}, HOME},
        {"another mode never moves", 7, {RIGHT, DOWN, ENTER}, {}, HOME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Owners changed by one case stay in memory, so the map is reset before the next case
        // applies its own.
        for (uint16_t p = 1; p <= 48; ++p) {
            owner(p, 8);
        }
        owner(HOME, 0);
        for (const auto& [p, k] : c.owners) {
            owner(p, k);
        }
        EXPECT_EQ(map(c.mode, c.keys), c.answer);
    }
}

TEST_F(MapTest, TheCursorStaysOnTheMap)
{
    // A neighbour byte above 48 is none.
    pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * HOME + 2), 60);
    // The changed byte is entry 2 of the eight belonging to HOME, the neighbour to the right;
    // without the change the answer would be 11.
    EXPECT_EQ(map(50, {keys::RIGHT, keys::ENTER}), HOME);
    // A player's province outside 1 to 48 starts the cursor at 1.
    for (uint16_t p : {0, 49, 0xFFFF}) {
        pc_write16(REALM_DATA_SEGMENT, realm_person_field(0, REALM_PERSON_PROVINCE), p);
        EXPECT_EQ(map(50, {keys::ENTER}), 1) << p;
        // Province 1 is in the top row, so Up finds no neighbour and the cursor stays.
        EXPECT_EQ(map(50, {keys::UP, keys::ENTER}), 1) << p;
    }
}

TEST_F(MapTest, PollsEveryFourthPassAfterSixTicks)
{
    // Each pass ends with the cursor drawn; the polls (gate 90 with no key
    // waiting) come in passes 4, 8, 12 ...
    static int polls;
    // Static, because the replacement is a plain function pointer and its lambda can capture
    // nothing. The former function is kept and called, so keys still arrive.
    static int (*key_ready)(void*);
    polls = 0;
    key_ready = link.key_ready;
    link.key_ready = [](void* user) {
        ++polls;
        return key_ready(user);
    };
    std::vector<int> polls_at_draw;
    stand_ins.on_call = [&](const RealmStandInCall& call) {
        if (call.name == "realm_draw_province") {
            polls_at_draw.push_back(polls);
        }
    };
    // Ten seconds are 180 ticks, the end of pass 30 at six ticks a pass. The next poll falls in
    // pass 32, which returns before drawing, so 31 draws are counted.
    press_at(10, keys::ENTER);
    call_far(realm_strategic_map, {50});
    ASSERT_GE(polls_at_draw.size(), 12u);
    // Index i is pass i + 1, and its draw comes after its poll: draws 0 to 2 see no poll, draw 3
    // sees one, draw 7 two.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(polls_at_draw[i], static_cast<int>((i + 1) / 4)) << i;
    }
    // Six ticks a pass: the key at tick 180 is seen in pass 32.
    EXPECT_EQ(polls_at_draw.size(), 31u);
    // The blink alternates the phase on the cursor province.
    std::vector<RealmStandInCall> draws = stand_ins.calls_of("realm_draw_province");
    EXPECT_EQ(draws[0].words[1], 0);
    EXPECT_EQ(draws[1].words[1], 1);
    EXPECT_EQ(draws[2].words[1], 0);
}

TEST_F(MapTest, TheStickGivesTheDirectionKeysBeyondThirty)
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 1);
    struct Case {
        int8_t x, y;
        uint16_t answer;
    };
    // The limit is strict: 31 moves and 30 does not. Both axes count separately and add up, so
    // (-31,31) goes one left and one down, 10 - 1 + 8 = 17.
    const Case cases[] = {{31, 0, 11},   {30, 0, HOME}, {-30, -30, HOME}, {0, 31, 18},
                          {-31, -31, 1}, {31, 31, 19},  {-31, 31, 17},    {31, -31, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.x) << "," << int(c.y));
        // X is the low byte and Y the high byte. The casts to uint8_t stop a negative x from
        // filling the high byte with its sign: (-31,31) must give 1FE1h.
        uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(c.x) | static_cast<uint8_t>(c.y) << 8);
        // Deflected through the first poll, then centred; the button in
        // the second poll.
        stick_answers = {word, word, word, word};
        stick = 0;
        button = {0, 0, 0, 0, 0, 0, 0, 1};
        EXPECT_EQ(call_far(realm_strategic_map, {50}), c.answer);
        EXPECT_TRUE(button.empty());
    }
}

TEST_F(MapTest, PanelShowsTheTextsAndOnlyAPersonsPortrait)
{
    for (uint8_t k : {0, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(int(k));
        owner(12, k);
        routine_calls.clear();
        graphics.clear();
        call_far(realm_show_province_info, {12});
        std::vector<Call> portraits = calls_of(PORTRAIT_WITH_NAME);
        // Owners 0 to 4 are persons and get a portrait with their own number; 5 to 8 get none. The
        // held-by-person routine must draw the line at the same place.
        if (k < 5) {
            ASSERT_EQ(portraits.size(), 1u);
            EXPECT_EQ(portraits[0].words[0], k);
            EXPECT_EQ(portraits[0].words[1], 10);
            EXPECT_EQ(portraits[0].words[2], 0);
        } else {
            EXPECT_TRUE(portraits.empty());
        }
        std::vector<Drawn> texts = drawn_texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "P12 LAND");
        EXPECT_EQ(texts[0].y, 20);
        // The text has eight characters of 6 pixels, so it starts at 136 on a line of 320.
        EXPECT_EQ(texts[0].x, (320 - 6 * 8) / 2);
        EXPECT_EQ(texts[1].text, "H12 OF");
        EXPECT_EQ(texts[1].y, 30);
        EXPECT_EQ(call_far(realm_province_held_by_person, {12}), k <= 4 ? 1 : 0);
    }
}

TEST_F(MapTest, AltQEndsTheGameFromEveryMode)
{
    soon(keys::ALT_Q);
    // Mode 23 ignores Esc and F2, so this shows that Alt+Q gets through even where those keys do
    // not end the map.
    EXPECT_EQ(exit_status([&] { call_far(realm_strategic_map, {23}); }), 0);
}

} // namespace
