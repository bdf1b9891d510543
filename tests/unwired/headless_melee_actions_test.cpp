// The melee form's actions, blows, objects and ending against the live
// routines: each case sets up the live melee's data segment on the
// characters' rig, runs the live routine, then runs the form on a copy of the
// segment as it stood before; both must leave the same bytes (outside the
// stack) and report the same routines in the same order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "tests/game/melee/melee_character_rig.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {

// The range is half open: bytes from 0xE000 up to but not including 0xF010 are left out of the
// comparison, since two implementations need not leave the same remains on the stack.
constexpr uint16_t STACK_LOW = 0xE000, STACK_HIGH = 0xF010;
// The form's count of rectangle copies, a word the live melee does not keep.

std::vector<uint16_t>* form_reports = nullptr;
// The hook is a plain function pointer without a context argument, so the target list is reached
// through `form_reports`. That pointer must be set before the hook goes in.
void record_form(uint32_t offset)
{
    form_reports->push_back(static_cast<uint16_t>(offset));
}

// `agree` is the core of the fixture. It takes the segment, runs the live routine on the rig,
// takes the segment again, then lets `form` run the other implementation on the first copy. The
// rig keeps the live result, so consecutive calls in a test build on each other.
class FormActions : public MeleeCharacterRig {
  protected:
    // The image pointer and the hook are saved once the rig's constructor has run, so `form` can
    // put back exactly what the live routines work with.
    FormActions() : saved_image_(data_segment_image), saved_hook_(runtime_hooks.headless_trace_hook)
    {
        // Wounds by level: row l holds 10 l + column.
        for (uint16_t k = 0; k < 40; ++k) {
            // For example k = 19 is row 2, column 3, and holds 23. Columns stop at 7, so no two
            // entries share a value and a wrong row or column shows up in the wounds.
            put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), static_cast<uint8_t>(10 * (k / 8) + k % 8));
        }
        for (uint16_t k = 0; k < 25; ++k) {
            put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + k), 1);
        }
        put16(MELEE_VIEW_TOP, 0);
        // A non-zero result word keeps the fight-over tests on the ordinary path;
        // AQuitEndsWithoutThePause puts 0 here to reach the other one.
        put16(MELEE_RESULT_WORD, 3);
        // Every live routine runs as built: nothing is taken.
        stand_ins.native_scene = true;
        stand_ins.native_view = true;
        set_seed(0x1234);
    }
    // Image, hook and report pointer are globals shared by the whole test program, so they must
    // not keep pointing at this fixture's data.
    ~FormActions() override
    {
        data_segment_image = saved_image_;
        runtime_hooks.headless_trace_hook = saved_hook_;
        form_reports = nullptr;
    }

    // The seed is stored as two words, low word first. A test that sets it gives both runs the
    // same draws, because the form starts from a copy taken before the live run.
    void set_seed(uint32_t seed)
    {
        put16(HM_RANDOM_SEED, static_cast<uint16_t>(seed));
        put16(HM_RANDOM_SEED + 2, static_cast<uint16_t>(seed >> 16));
    }
    std::vector<uint8_t> segment()
    {
        std::vector<uint8_t> bytes(65536);
        // The counter is wider than 16 bits on purpose: a uint16_t would wrap to 0 after 65535 and
        // never reach the end.
        for (uint32_t o = 0; o < bytes.size(); ++o) {
            bytes[o] = get8(static_cast<uint16_t>(o));
        }
        return bytes;
    }

    // The live routine's reports of segment 1000, less the run-time's rand
    // and the long multiply it uses.
    std::vector<uint16_t> live_reports(size_t from) const
    {
        std::vector<uint16_t> offsets;
        // `traced` grows over the whole test, so `from` skips the reports of earlier cases.
        // Entries hold the segment in the high word and the offset in the low word, and only the
        // offset is kept.
        for (size_t n = from; n < traced.size(); ++n) {
            auto offset = static_cast<uint16_t>(traced[n]);
            if ((traced[n] >> 16) == 0x1000 && offset != 0xFD0C && offset != 0xFE40) {
                offsets.push_back(offset);
            }
        }
        return offsets;
    }

    // What one run of the form leaves behind: its changed segment, its reports in order and its
    // answer cut to 16 bits, the width of the live routine's result.
    struct Outcome {
        std::vector<uint8_t> segment;
        std::vector<uint16_t> reports;
        uint16_t result;
    };

    // The form on a copy of `before`.
    Outcome form(const std::vector<uint8_t>& before, const std::function<int()>& body)
    {
        // The outcome owns a copy of `before`, so the rig's segment stays as the live routine left
        // it while the form writes to the copy.
        Outcome out{before, {}, 0};
        headless_melee_init(out.segment.data(), nullptr);
        form_reports = &out.reports;
        // The recording hook is in place just for the body, so reports made while setting up do
        // not enter the list.
        runtime_hooks.headless_trace_hook = record_form;
        out.result = static_cast<uint16_t>(body());
        runtime_hooks.headless_trace_hook = saved_hook_;
        // The global must go back to the rig's segment here. Otherwise it would still point into
        // the outcome's bytes after the caller has dropped them.
        data_segment_image = saved_image_;
        form_reports = nullptr;
        return out;
    }

    // Runs both and checks the segment and the reports; `prefix` are
    // reports the form makes ahead of the live routine's own.
    void agree(const std::string& what, void (*live)(), std::initializer_list<uint16_t> args,
               const std::function<int()>& body, bool compare_result = false,
               std::vector<uint16_t> prefix = {})
    {
        // This copy has to be taken before the live run, which changes the segment in place; the
        // form needs the same starting bytes, seed included.
        std::vector<uint8_t> before = segment();
        size_t from = traced.size();
        uint16_t live_result = run(live, args);
        std::vector<uint8_t> after = segment();
        // The expected list is the prefix followed by the live reports. The objective room test
        // needs the prefix because the form reports 0x221C before it does the live routine's work.
        std::vector<uint16_t> expected = prefix;
        std::vector<uint16_t> own = live_reports(from);
        expected.insert(expected.end(), own.begin(), own.end());
        Outcome out = form(before, body);
        EXPECT_EQ(out.reports, expected) << what;
        // At most eight differing bytes are printed per case, so one early divergence does not
        // flood the output with up to 64K failures.
        int shown = 0;
        for (uint32_t o = 0; o < 65536 && shown < 8; ++o) {
            // The copy count is a word, so both of its bytes are passed over along with the stack.
            if ((o >= STACK_LOW && o < STACK_HIGH) || o == HM_COPY_COUNT || o == HM_COPY_COUNT + 1u) {
                continue;
            }
            if (out.segment[o] != after[o]) {
                ADD_FAILURE() << what << ": DS:" << o << " live " << int(after[o]) << " form "
                              << int(out.segment[o]);
                ++shown;
            }
        }
        // Most bodies return a fixed 0 that says nothing about the live result. The hit test is
        // the one that asks for this comparison.
        if (compare_result) {
            EXPECT_EQ(out.result, live_result) << what;
        }
        // The next case starts from what the live routine left.
    }

    void set_mission(uint8_t kind) { put8(MELEE_MISSION_KIND, kind); }
    // The mission tables hold one byte per mission kind, so setting kind 3 in one of them leaves
    // the other kinds as they were.
    void mission_table(uint16_t table, uint8_t kind, uint8_t value)
    {
        put8(static_cast<uint16_t>(table + kind), value);
    }

  private:
    uint8_t* saved_image_;
    void (*saved_hook_)(uint32_t);
};

// ---- Delays, engaging and posting ----------------------------------------------------

TEST_F(FormActions, ActionDelayStopsAt255AsTheLiveOne)
{
    struct Case {
        uint8_t i, level, mode, wounds, mission;
        uint8_t level_term, mode_term, wound_term, random_term;
    } cases[] = {
        {0, 2, 1, 0, 0, 5, 3, 7, 2},       // the hero: no draw of 3
        {3, 1, 3, 1, 27, 4, 9, 6, 1},      // mode 3 halved in mission kind 27, wounds add
        {2, 3, 3, 0, 5, 4, 9, 6, 1},       // not halved elsewhere
        {5, 4, 2, 1, 0, 200, 40, 20, 250}, // every sum above 255 stops there
        {1, 0, 0, 0, 0, 250, 4, 0, 2},     // 250 + 4 + 2 + up to 2: 255 at most
    };
    for (const Case& c : cases) {
        put(c.i, 20, 20, 2, ALERT_HOSTILE);
        set_c8(MELEE_CHARACTER_LEVEL, c.i, c.level);
        set_c8(MELEE_MODE, c.i, c.mode);
        set_c8(MELEE_WOUNDS, c.i, c.wounds);
        set_mission(c.mission);
        put8(static_cast<uint16_t>(MELEE_LEVEL_DELAY_TERMS + c.level), c.level_term);
        put8(static_cast<uint16_t>(MELEE_MODE_DELAY_TERMS + c.mode), c.mode_term);
        put8(MELEE_WOUND_DELAY_TERM, c.wound_term);
        // A level's row has eight entries. Giving all eight the same value makes the sum
        // independent of the column drawn: level 4 fills offsets 32 to 39 with 250, and 200 + 40 +
        // 20 + 250 is well above the cap.
        for (int k = 0; k < 8; ++k) {
            put8(static_cast<uint16_t>(MELEE_RANDOM_DELAY_TERMS + 8 * c.level + k), c.random_term);
        }
        // The body returns 0 because the routine is judged by the timer it leaves in the segment
        // and by its reports.
        agree("delay of " + std::to_string(c.i), melee_set_action_delay, {c.i}, [&] {
            headless_melee_set_action_delay(c.i);
            return 0;
        });
    }
    // The capped sum: 12 * 255.
    EXPECT_EQ(c16(MELEE_ACTION_TIMER, 5), 12u * 255u);
}

TEST_F(FormActions, EngagePostAndLeaveAsTheLiveOnes)
{
    put(2, 20, 20, 2, ALERT_HOSTILE);
    put(6, 30, 20, 2, ALERT_HOSTILE);
    set_c8(MELEE_CHARACTER_LEVEL, 2, 1);
    set_c8(MELEE_PENDING_FLAG, 2, 1);
    agree("engage", melee_engage, {2}, [] {
        headless_melee_engage(2);
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENGAGED_CHARACTER), 2);

    // The wait's bias by level: a draw below it gives the first entry.
    for (uint16_t k = 0; k < 8; ++k) {
        // The eight waits differ, 90 to 97, so the timer shows which entry was taken.
        put8(static_cast<uint16_t>(MELEE_POST_WAIT_TABLE + k), static_cast<uint8_t>(90 + k));
    }
    for (uint8_t level : {0, 2, 7}) {
        set_c8(MELEE_CHARACTER_LEVEL, 2, level);
        // The bias is 0 at level 0, 4 at level 2 and 14 at level 7. With 0 no draw can lie below
        // it, so that level covers the case where the first entry is not forced.
        put8(static_cast<uint16_t>(MELEE_POST_WAIT_BIAS + level), static_cast<uint8_t>(2 * level));
        agree("post at level " + std::to_string(level), melee_post_character, {2}, [] {
            headless_melee_post_character(2);
            return 0;
        });
    }

    // Character 6 leaves under two mission kinds, then character 2 leaves under kind 4, which
    // stays set from the last round.
    for (uint8_t mission : {6, 4}) {
        set_mission(mission);
        agree("mission " + std::to_string(mission) + ": 6 leaves", melee_character_leaves, {6}, [] {
            headless_melee_character_leaves(6);
            return 0;
        });
    }
    agree("2 leaves", melee_character_leaves, {2}, [] {
        headless_melee_character_leaves(2);
        return 0;
    });
    EXPECT_EQ(c8(MELEE_OUT_MARK, 2), 2);
    agree("freeze", melee_freeze_everyone, {}, [] {
        headless_melee_freeze_everyone();
        return 0;
    });
}

// ---- The floor's saved state --------------------------------------------------------

TEST_F(FormActions, SaveFloorUsesSevenSlotsAFloorAndCountsTheAlerted)
{
    for (uint8_t floor : {0, 1, 2}) {
        // The slot of character k on a floor is 7 * floor + k. For floor 2 and character 6 that is
        // 20, and the cell table holds words, hence the byte offset 2 * (6 + 14) checked at the
        // end.
        put8(MELEE_CURRENT_FLOOR, floor);
        put(0, 10, 10 + floor, 2, ALERT_CALM);
        for (uint8_t k = 1; k < 7; ++k) {
            // Rows, alert states and levels depend on the floor, so a save into the wrong floor's
            // slots would leave different bytes. For character 2 the alert state is 2, 0 and 1 on
            // floors 0, 1 and 2.
            put(k, static_cast<uint8_t>(10 + 3 * k), static_cast<uint8_t>(20 + floor), k & 7,
                static_cast<uint8_t>((k + floor) % 3));
            set_c8(MELEE_MODE, k, static_cast<uint8_t>(k % 5));
            set_c8(MELEE_WOUNDS, k, static_cast<uint8_t>(k & 1));
            set_c8(MELEE_CHARACTER_LEVEL, k, static_cast<uint8_t>(k + floor));
            set_c8(MELEE_PURSUER_FLAG, k, static_cast<uint8_t>(k % 2));
        }
        // One character is put out of action so that the save and the count also meet an inactive
        // one.
        set_c8(MELEE_ACTIVE, 4, 0);
        agree("save floor " + std::to_string(floor), melee_save_floor, {}, [] {
            headless_melee_save_floor();
            return 0;
        });
        agree("alerted on floor " + std::to_string(floor), melee_count_alerted_on_floor, {}, [] {
            headless_melee_count_alerted_on_floor();
            return 0;
        });
    }
    // Floor 2's slot of character 6 lies past floor 1's.
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_SAVED_CELL + 2 * (6 + 14))), c16(MELEE_CELL, 6));
}

// ---- Objects -------------------------------------------------------------------------

TEST_F(FormActions, PlacingRecordTwoAlsoPlacesSeven)
{
    // A cell number is 77 * row + column, so this is row 31, column 45, or 2432.
    const uint16_t cell = 77 * 31 + 45;
    agree("place 2", melee_place_object, {2, 1, cell, 2}, [] {
        headless_melee_place_object(2, 1, 77 * 31 + 45, 2);
        return 0;
    });
    // Records are 8 bytes long. Bytes 2 and 3 hold the cell as a word and byte 4 holds the last
    // argument.
    const uint16_t record7 = MELEE_OBJECTS + 8 * 7;
    EXPECT_EQ(get8(record7), 1);
    EXPECT_EQ(get8(record7 + 1), 1);
    EXPECT_EQ(get16(record7 + 2), cell);
    EXPECT_EQ(get8(record7 + 4), 2);
    // The drawable of an object record is 14 plus its number, so record 7 uses slot 21 of the
    // pixel word tables. Pixels are 4 per cell: column 45 gives 180 and row 31 gives 124.
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * 21)), 4 * 45);
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * 21)), 4 * 31);
    // Record 5 is the ordinary case beside record 2; the full segment comparison would show a
    // second record written by one side alone.
    agree("place 5", melee_place_object, {5, 0, 123, 1}, [] {
        headless_melee_place_object(5, 0, 123, 1);
        return 0;
    });
}

TEST_F(FormActions, DropsPickUpAndObjectiveStepsAsTheLiveOnes)
{
    put(0, 30, 30, 2, ALERT_CALM);
    put(6, 40, 30, 6, ALERT_HOSTILE);
    put8(MELEE_CURRENT_FLOOR, 0);
    // Bytes 2 and 3 of record 5 get row 12, column 7, cell 931, a place away from both characters.
    put16(static_cast<uint16_t>(MELEE_OBJECTS + 8 * 5 + 2), 77 * 12 + 7);
    struct Case {
        uint8_t mission, table_b, table_d, table_e, style;
    } cases[] = {
        {9, 1, 0, 0, 1},  {9, 1, 0, 1, 2},  {3, 1, 1, 0, 3},
        {16, 0, 0, 0, 1}, {16, 0, 1, 0, 4}, {5, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        set_mission(c.mission);
        mission_table(MELEE_MISSION_TABLE_B, c.mission, c.table_b);
        mission_table(MELEE_MISSION_TABLE_D, c.mission, c.table_d);
        mission_table(MELEE_MISSION_TABLE_E, c.mission, c.table_e);
        mission_table(MELEE_MISSION_OBJECT_TABLE, c.mission, c.style);
        std::string what = "mission " + std::to_string(c.mission) + " d " + std::to_string(c.table_d);
        // The item is set again in each round because the steps below run one after another on the
        // same segment, and a pick-up or drop in the round before may have changed it.
        set_c8(MELEE_ITEM, 0, 1);
        agree(what + ": objective step", melee_hero_objective_step, {0}, [] {
            headless_melee_hero_objective_step(0);
            return 0;
        });
        agree(what + ": pick up", melee_pick_up_mission_object, {0}, [] {
            headless_melee_pick_up_mission_object(0);
            return 0;
        });
        // A standing character drops at its feet, a fallen one 3 cells ahead.
        for (uint8_t alert : {ALERT_HOSTILE, ALERT_NONE}) {
            set_c8(MELEE_ALERT_STATE, 6, alert);
            agree(what + ": drop, alert " + std::to_string(alert), melee_drop_object, {6, 4}, [] {
                headless_melee_drop_object(6, 4);
                return 0;
            });
        }
    }
}

// The form's effect is the live one's behind its room test.
TEST_F(FormActions, ObjectiveRoomEffectAsTheLiveOne)
{
    // The room number is arbitrary but has to agree in two places: the objective room byte and the
    // record whose presence mark the loop sets.
    constexpr uint8_t ROOM = 40;
    put8(MELEE_OBJECTIVE_ROOM, ROOM);
    put16(MELEE_OBJECTIVE_CELL, 77 * 20 + 30);
    struct Case {
        uint8_t mission, deed, alarm, present;
    } cases[] = {
        {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {4, 0, 0, 1}, {4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        set_mission(c.mission);
        put8(MELEE_DEED_DONE, c.deed);
        put8(MELEE_ALARM_RAISED, c.alarm);
        // The armed flag is cleared for each case, so a flag set by the previous one cannot hide a
        // missing write.
        put8(MELEE_OBJECTIVE_ROOM_ARMED, 0);
        set_record(0, ROOM, MELEE_ROOM_PRESENT, c.present);
        std::string what = "mission " + std::to_string(c.mission) + " deed " + std::to_string(c.deed) +
                           " alarm " + std::to_string(c.alarm) + " present " + std::to_string(c.present);
        if (c.present != 0) {
            agree(what, melee_alarm_objective_effect, {},
                  [] {
                      headless_melee_objective_room_effect();
                      return 0;
                  },
                  false, {0x221C});
        } else {
            // The live effect has no room test of its own, so there is nothing to compare with
            // when the room is absent. The form runs alone and must report its entry and leave the
            // segment byte for byte as it was.
            std::vector<uint8_t> before = segment();
            Outcome out = form(before, [] {
                headless_melee_objective_room_effect();
                return 0;
            });
            EXPECT_EQ(out.reports, std::vector<uint16_t>{0x221C}) << what;
            EXPECT_EQ(out.segment, before) << what;
        }
    }
    // Mission kind 1 with the alarm: only record 8 and the armed flag.
    set_mission(1);
    put8(MELEE_DEED_DONE, 0);
    put8(MELEE_ALARM_RAISED, 1);
    // Record 5 starts at 1 and record 3 at 0, so a write to either of them would be seen. The
    // check reads the outcome's copy, as the rig's own segment is not touched by this run.
    put8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * 5), 1);
    put8(static_cast<uint16_t>(MELEE_OBJECTS + 8 * 3), 0);
    set_record(0, ROOM, MELEE_ROOM_PRESENT, 1);
    Outcome out = form(segment(), [] {
        headless_melee_objective_room_effect();
        return 0;
    });
    EXPECT_EQ(out.segment[MELEE_OBJECTS + 8 * 8], 1);
    EXPECT_EQ(out.segment[MELEE_OBJECTS + 8 * 5], 1) << "record 5 stays";
    EXPECT_EQ(out.segment[MELEE_OBJECTS + 8 * 3], 0);
    EXPECT_EQ(out.segment[MELEE_OBJECTIVE_ROOM_ARMED], 1);
}

// ---- The end of the fight ------------------------------------------------------------

TEST_F(FormActions, FightOverInABuildingWithFloorsWaitsForTheHero)
{
    set_mission(3);
    mission_table(MELEE_MISSION_TABLE_B, 3, 1);
    put(0, 20, 20);
    put(2, 25, 20);
    // With the hero on his feet the check must leave the fight running, which gives the second
    // call a clean start.
    agree("hero standing", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STARTED), 0);
    // Clearing the hero's active byte is the only change between the two calls, so it alone brings
    // on stage 2 and the counter of 60.
    set_c8(MELEE_ACTIVE, 0, 0);
    agree("hero out", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STARTED), 1);
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 2);
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 60);
    // Once begun, nothing changes.
    put8(MELEE_ENDING_STAGE, 1);
    // The stage was moved to 1 by hand. A second start would put it back to 2, so the 1 that
    // remains shows that the check stops once the ending has begun.
    agree("begun", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 1);
}

TEST_F(FormActions, AQuitEndsWithoutThePause)
{
    put16(MELEE_RESULT_WORD, 0);
    set_mission(3);
    mission_table(MELEE_MISSION_TABLE_B, 3, 1);
    // Stage and counter start at 7, so the zeros below must have been written by the check.
    put8(MELEE_ENDING_STAGE, 7);
    put8(MELEE_ENDING_COUNTER, 7);
    agree("quit", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 0);
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 0);
}

// ---- Blows and wounds ----------------------------------------------------------------

class FormBlows : public FormActions {
  protected:
    // a on (20, 20), b on (21, 20) facing a; both in view.
    void pair(uint8_t a, uint8_t b, bool a_faces_b)
    {
        // Facing 2 looks right, towards higher columns, and 6 looks left. So a with 2 looks at b,
        // and a with 0 looks up and has b at its side. Both get pixel row 4 * 20 = 80.
        put(a, 20, 20, a_faces_b ? 2 : 0, ALERT_HOSTILE);
        put(b, 21, 20, 6, ALERT_HOSTILE);
        set_c16(MELEE_PIXEL_Y, a, 80);
        set_c16(MELEE_PIXEL_Y, b, 80);
    }
    // The first character is the one struck and the second the striker; the wounds are read from
    // a.
    void blows(const std::string& what, uint8_t a, uint8_t b)
    {
        agree(what, melee_exchange_blows, {a, b}, [a, b] {
            headless_melee_exchange_blows(a, b);
            return 0;
        });
    }
};

TEST_F(FormBlows, ExchangesAsTheLiveOne)
{
    struct Case {
        const char* what;
        uint8_t a, b;
        bool faces;
        uint8_t fight_state, mode_a, mode_b, level_a, wounds_a, invulnerable, mission, table_c;
        uint16_t pixel_y;
    } cases[] = {
        {"parried by a ready fighter", 2, 1, true, 1, 0, 1, 2, 0, 0, 0, 0, 80},
        {"not ready: lands", 2, 1, true, 0, 0, 1, 2, 0, 0, 0, 0, 80},
        {"mode 2 striker: lands", 2, 1, true, 1, 0, 2, 3, 0, 0, 0, 0, 80},
        {"from behind: no guard", 2, 1, false, 1, 1, 1, 3, 0, 0, 0, 0, 80},
        {"out of view: nothing", 2, 1, true, 0, 0, 0, 2, 0, 0, 0, 0, 260},
        {"under the view top: nothing", 3, 1, true, 0, 0, 0, 2, 0, 0, 0, 0, 0},
        {"the hero hit", 0, 3, true, 0, 2, 0, 2, 0, 0, 0, 0, 80},
        {"the invulnerable hero: no draw", 0, 3, true, 0, 2, 0, 2, 0, 1, 0, 0, 80},
        {"the mission's character: guard 3", 6, 1, true, 0, 2, 2, 1, 0, 0, 4, 1, 80},
        {"mission kind 6 target falls: all frozen but it", 6, 0, true, 0, 2, 2, 0, 1, 0, 6, 0, 80},
        {"a guard of 9 draws below 1", 2, 1, true, 0, 2, 1, 9, 0, 0, 0, 0, 80},
    };
    for (const Case& c : cases) {
        pair(c.a, c.b, c.faces);
        // This has to follow `pair`, which puts both characters at 80. The values 260 and 0 then
        // place the struck one outside the view.
        set_c16(MELEE_PIXEL_Y, c.a, c.pixel_y);
        set_c8(MELEE_FIGHT_STATE, c.a, c.fight_state);
        set_c8(MELEE_FIGHT_STATE, c.b, 0);
        set_c8(MELEE_MODE, c.a, c.mode_a);
        set_c8(MELEE_MODE, c.b, c.mode_b);
        set_c8(MELEE_CHARACTER_LEVEL, c.a, c.level_a);
        set_c8(MELEE_WOUNDS, c.a, c.wounds_a);
        set_c16(MELEE_HURT_TIMER, c.a, 0);
        put8(MELEE_INVULNERABLE, c.invulnerable);
        set_mission(c.mission);
        mission_table(MELEE_MISSION_TABLE_C, c.mission, c.table_c);
        // The case with mission kind 6 freezes the others, so all seven marks are cleared before
        // each exchange.
        for (uint16_t k = 0; k < 7; ++k) {
            set_c8(MELEE_FROZEN, static_cast<uint8_t>(k), 0);
        }
        blows(c.what, c.a, c.b);
    }
}

// The hero's blow gets through a ready guard about one time in three; the
// others' never.
TEST_F(FormBlows, TheHerosBlowGetsThroughSometimes)
{
    int through[2] = {0, 0};
    for (uint8_t striker : {0, 1}) {
        // The seed is not set inside the loop. Each exchange goes on from the seed the live one
        // left, which makes the 30 rounds different draws.
        for (int n = 0; n < 30; ++n) {
            pair(2, striker, true);
            set_c8(MELEE_FIGHT_STATE, 2, 1);
            set_c8(MELEE_MODE, 2, 0);
            set_c8(MELEE_MODE, striker, 0);
            set_c8(MELEE_WOUNDS, 2, 0);
            set_c8(MELEE_CHARACTER_LEVEL, 2, 1);
            blows("striker " + std::to_string(striker), 2, striker);
            // A parried blow leaves the striker in fight state 15 and the struck one without
            // wounds; anything else counts as through. Level 1 reads wound row 1, whose entries
            // are 10 to 17, so a blow that lands cannot leave 0.
            through[striker] += c8(MELEE_WOUNDS, 2) != 0 || c8(MELEE_FIGHT_STATE, striker) != 15 ? 1 : 0;
        }
    }
    EXPECT_GT(through[0], 3);
    EXPECT_LT(through[0], 20);
    EXPECT_EQ(through[1], 0);
}

// ---- Actions in flight ---------------------------------------------------------------

class FormFlight : public FormActions {
  protected:
    // Character 1 throws from (20, 30) to the right; the hero stands
    // `apart` cells on, `off` rows off the line.
    void throw_right(uint8_t phase, int apart, int off)
    {
        // The flight starts at the thrower's own cell, with the tick timer at 0 so that the first
        // tick acts. Callers that want another facing or timer must set it after this call, which
        // writes both.
        put(1, 20, 30, 2, ALERT_HOSTILE);
        put(0, static_cast<uint8_t>(20 + apart), static_cast<uint8_t>(30 + off), 6, ALERT_CALM);
        set_c16(MELEE_PIXEL_Y, 0, static_cast<uint16_t>(4 * (30 + off)));
        set_c8(MELEE_ACTION_PHASE, 1, phase);
        set_c16(MELEE_WAYPOINT_CELL, 1, cell_of(20, 30));
        set_c8(MELEE_WAYPOINT_FACING, 1, 2);
        set_c16(MELEE_ACTION_TICK_TIMER, 1, 0);
        set_c8(MELEE_WOUNDS, 0, 0);
    }
    void tick(const std::string& what, uint8_t i)
    {
        agree(what, melee_action_tick, {i}, [i] {
            headless_melee_action_tick(i);
            return 0;
        });
    }
};

TEST_F(FormFlight, HitTestsAsTheLiveOne)
{
    struct Case {
        const char* what;
        int apart, off;
        uint8_t phase, level, hider, in_fight, facing;
        uint16_t along, across;
    } cases[] = {
        {"straight ahead", 2, 0, 1, 0, 0, 0, 2, 2, 0},
        {"one row off", 2, 1, 1, 1, 0, 0, 2, 2, 1},
        {"two rows off", 2, 2, 1, 2, 0, 0, 2, 2, 2},
        {"beyond the stretch", 3, 0, 1, 2, 0, 0, 2, 3, 0},
        {"behind the thrower", -2, 0, 1, 2, 0, 0, 2, 2, 0},
        {"a hider out of a fight", 1, 0, 4, 3, 1, 0, 2, 1, 0},
        {"a hider in a fight", 1, 0, 4, 3, 1, 1, 2, 1, 0},
        {"waypoint facing down", 2, 0, 1, 2, 0, 0, 4, 2, 0},
    };
    for (const Case& c : cases) {
        // The outcome depends on a draw, so each position is tried with three seeds.
        for (uint32_t seed : {1u, 77u, 4242u}) {
            throw_right(c.phase, c.apart, c.off);
            set_c8(MELEE_WAYPOINT_FACING, 1, c.facing);
            set_c8(MELEE_CHARACTER_LEVEL, 1, c.level);
            set_c8(MELEE_HIDER, 0, c.hider);
            set_c8(MELEE_IN_FIGHT, 0, c.in_fight);
            set_seed(seed);
            // The distances along and across are handed in as arguments and not taken from
            // `apart`: the case behind the thrower passes 2 for a hero 2 cells to the left. The
            // final `true` also compares the answers.
            agree(
                std::string(c.what) + " seed " + std::to_string(seed), melee_action_hit_test,
                {1, 0, c.along, c.across},
                [&c] { return headless_melee_action_hit_test(1, 0, c.along, c.across); }, true);
        }
    }
}

TEST_F(FormFlight, TicksAsTheLiveOne)
{
    struct Case {
        const char* what;
        uint8_t phase;
        int apart, off, wall_at;
        uint16_t timer, redraw_pause;
        uint8_t facing;
    } cases[] = {
        {"travels on", 3, 9, 0, -1, 0, 0, 2},          {"strikes the hero", 1, 2, 0, -1, 0, 0, 2},
        {"strikes one row off", 1, 2, 1, -1, 0, 0, 2}, {"meets a wall", 4, 9, 0, 22, 0, 0, 2},
        {"waits for its tick", 3, 9, 0, -1, 3, 0, 2},  {"over, redraw due", 2, 9, 0, -1, 0, 0, 2},
        {"over, redraw paused", 2, 9, 0, -1, 0, 5, 2}, {"diagonal: no strike", 3, 1, 1, -1, 0, 0, 3},
        {"upward scan", 1, 0, -2, -1, 0, 0, 0},        {"off the map's top", 4, 0, 5, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {3u, 99u}) {
            // Facing and timer are overridden right after this, since `throw_right` sets them to 2
            // and 0.
            throw_right(c.phase, c.apart, c.off);
            set_c8(MELEE_WAYPOINT_FACING, 1, c.facing);
            set_c16(MELEE_ACTION_TICK_TIMER, 1, c.timer);
            put16(MELEE_REDRAW_PAUSE, c.redraw_pause);
            // The thrower moves to row 1 and looks up, so the flight runs out of rows almost at
            // once. The waypoint must move along with it, because the flight is followed from
            // there.
            if (std::string(c.what) == "off the map's top") {
                put(1, 20, 1, 0, ALERT_HOSTILE);
                set_c16(MELEE_WAYPOINT_CELL, 1, cell_of(20, 1));
            }
            // The whole map is opened again for every run; otherwise the wall of one case would
            // still stand in the next.
            for (uint16_t k = 0; k < MELEE_MAP_CELLS; ++k) {
                put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + k), MELEE_MAP_OPEN);
            }
            // A negative column means no wall. Column 22 on row 30 is two cells ahead of the
            // thrower.
            if (c.wall_at >= 0) {
                wall(cell_of(static_cast<uint8_t>(c.wall_at), 30));
            }
            set_seed(seed);
            // Three ticks in a row follow the action through its changes of state, each one
            // starting from what the live tick before it left.
            for (int n = 0; n < 3; ++n) {
                tick(std::string(c.what) + " seed " + std::to_string(seed) + " tick " + std::to_string(n), 1);
            }
        }
    }
}

TEST_F(FormFlight, StartsActionsByModeAsTheLiveOne)
{
    struct Case {
        uint8_t i, mode, hero_mode, mission, phase;
        uint16_t timer;
    } cases[] = {
        {2, 4, 0, 0, 0, 0},  {2, 4, 0, 0, 0, 9}, {2, 2, 0, 0, 0, 0}, {2, 3, 0, 27, 0, 0}, {2, 1, 0, 0, 0, 0},
        {0, 0, 2, 27, 0, 0}, {0, 2, 3, 0, 0, 0}, {0, 3, 0, 0, 0, 0}, {3, 2, 0, 0, 3, 0},
    };
    // Two of the cases are in mission kind 27, yet the count ends at 3, so just one of them uses
    // up an action.
    put8(MELEE_KIND27_ACTION_COUNT, 4);
    for (const Case& c : cases) {
        put(c.i, 30, 30, 3, ALERT_HOSTILE);
        set_c8(MELEE_MODE, c.i, c.mode);
        put8(MELEE_HERO_MODE, c.hero_mode);
        set_mission(c.mission);
        set_c8(MELEE_ACTION_PHASE, c.i, c.phase);
        // The timer comes from the case table: the first two rows differ in it alone, 0 against 9.
        set_c16(MELEE_ACTION_TIMER, c.i, c.timer);
        agree("start " + std::to_string(c.i) + " mode " + std::to_string(c.mode), melee_start_action_by_mode,
              {c.i}, [&c] {
                  headless_melee_start_action_by_mode(c.i);
                  return 0;
              });
    }
    EXPECT_EQ(get8(MELEE_KIND27_ACTION_COUNT), 3);
}

// ---- The pose and the pursuer's chance -----------------------------------------------

TEST_F(FormFlight, ViewSlotPosesAsTheLiveOne)
{
    struct Case {
        const char* what;
        uint8_t i, item, noticed, alert, mode, hero_mode, hider, shown;
        uint16_t timer;
        uint8_t hero_facing;
        int trail_column;
    } cases[] = {
        {"carrying", 2, 4, 1, 2, 0, 0, 0, 0, 5, 2, 20},
        {"acting", 2, 0, 1, 2, 0, 0, 0, 0, 5, 2, 20},
        {"not noticed", 2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 20},
        {"posted", 2, 0, 1, 3, 0, 0, 0, 0, 0, 2, 20},
        {"mode 1 near the trail", 2, 0, 1, 2, 1, 0, 0, 0, 0, 2, 22},
        {"mode 2 near the trail", 2, 0, 1, 2, 2, 0, 0, 0, 0, 2, 22},
        {"mode 2 far from the trail", 2, 0, 1, 2, 2, 0, 0, 0, 0, 2, 60},
        {"hero facing a noticer", 0, 0, 1, 2, 0, 1, 0, 0, 0, 2, 20},
        {"hero turned away, mode 1", 0, 0, 1, 2, 0, 1, 0, 0, 0, 6, 20},
        {"hero turned away, mode 0", 0, 0, 1, 2, 0, 0, 0, 0, 0, 6, 20},
        {"a hidden hider", 0, 0, 1, 2, 0, 0, 1, 0, 0, 2, 20},
        {"a shown hider", 0, 0, 1, 2, 0, 0, 1, 1, 0, 2, 20},
    };
    for (const Case& c : cases) {
        // The hero stands at column 20 and character 2 four columns to the right, looking left. A
        // hero facing of 2 looks at that character and 6 looks away.
        put(0, 20, 30, c.hero_facing, ALERT_CALM);
        put(2, 24, 30, 6, c.alert);
        set_c16(MELEE_PIXEL_Y, 2, 120);
        set_c8(MELEE_MODE, 0, c.hero_mode);
        set_c8(MELEE_MODE, 2, c.mode);
        set_c8(MELEE_ITEM, c.i, c.item);
        set_c16(MELEE_ACTION_TIMER, c.i, c.timer);
        set_c8(MELEE_NOTICED_HERO, 2, c.noticed);
        set_c8(MELEE_HIDER, 2, c.hider);
        set_c8(MELEE_VIEW_STATE, 2, c.shown);
        // All eight trail entries get the same cell, so it does not matter which one is compared.
        // Column 22 is two cells from character 2 and column 60 is 36 away.
        for (uint8_t k = 0; k < 8; ++k) {
            set_c16(MELEE_HERO_TRAIL, k, cell_of(static_cast<uint8_t>(c.trail_column), 30));
        }
        agree(c.what, melee_update_view_slot, {c.i}, [&c] {
            headless_melee_update_view_slot(c.i);
            return 0;
        });
    }
}

TEST_F(FormFlight, PursuersChanceAsTheLiveOne)
{
    struct Case {
        const char* what;
        uint8_t mode;
        int column, row, trail_column, trail_row;
        uint16_t pixel_y;
    } cases[] = {
        {"mode 0 on the trail", 0, 30, 30, 31, 30, 120},
        {"mode 0 four off", 0, 30, 30, 34, 30, 120},
        {"mode 0 far", 0, 30, 30, 40, 30, 120},
        {"mode 0 off both ways", 0, 30, 30, 33, 33, 120},
        {"mode 1 in line, 8 off", 1, 28, 30, 20, 30, 120},
        {"mode 1 in line, 9 off", 1, 29, 30, 20, 30, 120},
        {"mode 1 in line, 12 off", 1, 32, 30, 20, 30, 120},
        {"mode 1 too close", 1, 25, 30, 20, 30, 120},
        {"mode 1 out of line", 1, 30, 34, 20, 30, 120},
        {"mode 1 near the trail", 1, 30, 30, 26, 30, 120},
        {"mode 2 in view", 2, 30, 30, 20, 30, 120},
        {"mode 3 out of view", 3, 30, 30, 20, 30, 230},
    };
    put8(MELEE_LEVEL, 3);
    for (const Case& c : cases) {
        // Chance decides part of the result, so every position is run with three seeds.
        for (uint32_t seed : {5u, 6u, 700u}) {
            put(0, 20, 30, 2, ALERT_CALM);
            put(2, static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row), 6, ALERT_HOSTILE);
            set_c16(MELEE_PIXEL_Y, 2, c.pixel_y);
            set_c8(MELEE_MODE, 2, c.mode);
            // The flag is cleared before each run, so one left by the previous seed cannot pass
            // for the result of this one.
            set_c8(MELEE_PENDING_FLAG, 2, 0);
            // With all eight trail entries on one cell, the distance in each case is simply the
            // one in the table: in line at columns 28 and 29 against 20 gives 8 and 9.
            for (uint8_t k = 0; k < 8; ++k) {
                set_c16(MELEE_HERO_TRAIL, k,
                        cell_of(static_cast<uint8_t>(c.trail_column), static_cast<uint8_t>(c.trail_row)));
            }
            set_seed(seed);
            agree(std::string(c.what) + " seed " + std::to_string(seed), melee_pursuer_chance, {2}, [] {
                headless_melee_pursuer_chance(2);
                return 0;
            });
        }
    }
}

// Outside a building with floors, or with a target, or in mission kind 21:
// the fight is over once no tagged room is left to clear and nobody else
// stands.
TEST_F(FormActions, FightOverByTheOthersAndTheTaggedRooms)
{
    struct Case {
        uint8_t building, mission, table_b;
        bool others;
        uint16_t placed, limit;
    } cases[] = {
        {2, 3, 1, false, 0, 0}, {2, 3, 1, true, 0, 0},   {3, 3, 1, false, 1, 4},
        {1, 3, 0, false, 0, 0}, {1, 21, 1, false, 0, 0}, {1, 21, 1, false, 2, 5},
    };
    for (const Case& c : cases) {
        put8(MELEE_BUILDING_KIND, c.building);
        set_mission(c.mission);
        mission_table(MELEE_MISSION_TABLE_B, c.mission, c.table_b);
        put16(13368, c.placed);
        put16(13374, c.limit);
        // The check does nothing once an ending has begun, so the mark must be cleared or the
        // later cases would test nothing.
        put8(MELEE_ENDING_STARTED, 0);
        put8(MELEE_ENDING_STAGE, 0);
        put(0, 20, 20);
        // Everybody but the hero is taken out first, which also removes character 4 left by the
        // case with others.
        for (uint8_t k = 1; k < 7; ++k) {
            set_c8(MELEE_ACTIVE, k, 0);
        }
        if (c.others) {
            put(4, 30, 20);
        }
        agree("building " + std::to_string(c.building) + " mission " + std::to_string(c.mission) +
                  (c.others ? " with others" : ""),
              melee_check_fight_over, {}, [] {
                  headless_melee_check_fight_over();
                  return 0;
              });
    }
}

// The fallen are taken out through the view's redraw.
TEST_F(FormActions, TakesOutTheFallenAsTheLiveOne)
{
    struct Case {
        uint8_t i, mission, table_c;
    } cases[] = {{3, 2, 0}, {0, 2, 0}, {6, 4, 1}, {6, 6, 0}};
    for (const Case& c : cases) {
        set_mission(c.mission);
        mission_table(MELEE_MISSION_TABLE_C, c.mission, c.table_c);
        // Without this an ending begun by one case would carry over into the next.
        put8(MELEE_ENDING_STARTED, 0);
        put(0, 20, 20);
        // When the fallen one is the hero himself, this second call simply moves him to (30, 20).
        put(c.i, 30, 20);
        agree("take out " + std::to_string(c.i), melee_take_out_fallen, {c.i}, [&c] {
            headless_melee_take_out_fallen(c.i);
            return 0;
        });
    }
}

// The records hold 300 falls: the 301st falls all the same, unrecorded.
TEST_F(FormActions, AFallPastTheRecordsAsTheLiveOne)
{
    // The three counts sit just below, at and just above the limit. The last round starts at 301
    // and the count is still 301 afterwards, so it does not rise any further.
    for (uint16_t count : {299, 300, 301}) {
        put(0, 20, 20);
        put(3, 30, 20, 2, ALERT_HOSTILE);
        put(5, 32, 20, 6, ALERT_HOSTILE);
        // Character 5 stands two cells from the one who falls and has noticed the hero, so the
        // fall has an onlooker to deal with.
        set_c8(MELEE_NOTICED_HERO, 5, 1);
        set_c8(MELEE_WOUNDS, 3, 2);
        set_c8(MELEE_LAST_ATTACKER_MODE, 3, 0);
        put16(MELEE_FALLEN_COUNT, count);
        agree("fall after " + std::to_string(count), melee_update_character, {3}, [] {
            headless_melee_update_character(3);
            return 0;
        });
    }
    EXPECT_EQ(get16(MELEE_FALLEN_COUNT), 301);
}

// ---- The form alone, on a zeroed image -----------------------------------------------

using FormActionsAlone = HeadlessMeleeImage;

// Tables at the top of their range: the delay's sum stops at 255 before the
// factor 12, whatever the draws give.
TEST_F(FormActionsAlone, AnActionDelaySumAbove255)
{
    // Here the offsets are written out: byte tables take the character's number and word tables
    // twice that, so the timer of character 2 is at + 4.
    put8(MELEE_CHARACTER_LEVEL + 2, 1);
    put8(MELEE_MODE + 2, 3);
    put8(MELEE_WOUNDS + 2, 1);
    put8(MELEE_LEVEL_DELAY_TERMS + 1, 200);
    put8(MELEE_MODE_DELAY_TERMS + 3, 100);
    put8(MELEE_WOUND_DELAY_TERM, 90);
    for (int k = 0; k < 8; ++k) {
        put8(MELEE_RANDOM_DELAY_TERMS + 8 + k, 250);
    }
    headless_melee_set_action_delay(2);
    // The terms add up to 200 + 100 + 90 + 250 = 640. The stop at 255 comes before the factor,
    // giving 3060; the other order would give 255.
    EXPECT_EQ(get16(MELEE_ACTION_TIMER + 4), 12 * 255);
    EXPECT_EQ(take_reports(), (std::vector<uint16_t>{0xA58C, 0x1836, 0x1802, 0x170E, 0x170E}));
}

TEST_F(FormActionsAlone, PlaceObjectTwoFillsRecordSevenAndDrawableTwentyOne)
{
    const uint16_t cell = 77 * 31 + 45;
    headless_melee_place_object(2, 1, cell, 2);
    // Both records must be alike in every field. Their drawables are 14 + 2 = 16 and 14 + 7 = 21.
    for (int r : {2, 7}) {
        const int record = MELEE_OBJECTS + 8 * r;
        EXPECT_EQ(get8(record), 1) << r;
        EXPECT_EQ(get8(record + 1), 1) << r;
        EXPECT_EQ(get16(record + 2), cell) << r;
        EXPECT_EQ(get8(record + 4), 2) << r;
        EXPECT_EQ(get16(MELEE_PIXEL_X + 2 * (14 + r)), 4 * 45) << r;
        EXPECT_EQ(get16(MELEE_PIXEL_Y + 2 * (14 + r)), 4 * 31) << r;
    }
    // Record 3 lies right behind record 2, so a write running past the 8 bytes would show here.
    EXPECT_EQ(get8(MELEE_OBJECTS + 8 * 3), 0);
    EXPECT_EQ(take_reports(), (std::vector<uint16_t>{0xBE2E, 0xBE2E}));
}

// A level of 8 or more as the guard: the draw stays below 8 - 7 = 1, so the
// wound is the row's first byte and nothing divides by zero.
TEST_F(FormActionsAlone, AWoundDrawWithAGuardOf8OrMore)
{
    for (uint8_t level : {8, 9, 12}) {
        put8(MELEE_COLUMN + 2, 20);
        put8(MELEE_ROW + 2, 20);
        put8(MELEE_FACING + 2, 2);
        put8(MELEE_COLUMN + 1, 21);
        put8(MELEE_ROW + 1, 20);
        put16(MELEE_PIXEL_Y + 4, 80);
        put8(MELEE_MODE + 2, 2);
        put8(MELEE_MODE + 1, 0);
        put8(MELEE_CHARACTER_LEVEL + 2, level);
        // Entry 10 is the first of the third row of five, matching mode 2 for the struck character
        // and mode 0 for the striker.
        put8(MELEE_BLOW_TABLE + 5 * 2, 1);
        put8(MELEE_WOUNDS + 2, 0);
        // The row starts at 8 * level, so level 12 begins at offset 96. The first byte is 3 and
        // the second 200, which makes a draw of 1 instead of 0 plain to see.
        put8(MELEE_WOUND_TABLE + 8 * level, 3);
        put8(MELEE_WOUND_TABLE + 8 * level + 1, 200);
        for (uint32_t seed = 1; seed < 6; ++seed) {
            put16(20908, static_cast<uint16_t>(seed * 7919));
            // The wounds are cleared for each seed, as the exchange before left 3 and would make
            // the check pass by itself.
            put8(MELEE_WOUNDS + 2, 0);
            headless_melee_exchange_blows(2, 1);
            EXPECT_EQ(get8(MELEE_WOUNDS + 2), 3) << int(level);
            EXPECT_EQ(get16(MELEE_HURT_TIMER + 4), 0) << "felled: no hurt time";
            // The direction's two distances report 1766 with 1746 and 1756.
            const std::vector<uint16_t> direction = {0x8986, 0x1766, 0x1746, 0x1756, 0x1766, 0x1746, 0x1756};
            // The expected list follows the calls in order: three entry reports, the direction,
            // six more, the direction a second time, then the last two. A routine called early,
            // late or twice breaks the match even where the bytes agree.
            std::vector<uint16_t> expected = {0xA730, 0xB706, 0x775C};
            expected.insert(expected.end(), direction.begin(), direction.end());
            for (uint16_t offset : {0xA7CC, 0x08C4, 0x18C2, 0x1938, 0x7158, 0x190C}) {
                expected.push_back(offset);
            }
            expected.insert(expected.end(), direction.begin(), direction.end());
            expected.push_back(0x170E);
            expected.push_back(0x7108);
            EXPECT_EQ(take_reports(), expected) << int(level);
        }
    }
}

} // namespace
