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
#include "unwired/headless_melee_internal.h"

namespace {

constexpr uint16_t STACK_LOW = 0xE000, STACK_HIGH = 0xF010;
constexpr uint16_t RANDOM_SEED = 20908;

std::vector<uint16_t>* form_reports = nullptr;
void record_form(uint32_t offset)
{
    form_reports->push_back(static_cast<uint16_t>(offset));
}

class FormActions : public MeleeCharacterRig {
  protected:
    FormActions() : saved_image_(data_segment_image), saved_hook_(runtime_hooks.headless_trace_hook)
    {
        // Wounds by level: row l holds 10 l + column.
        for (uint16_t k = 0; k < 40; ++k) {
            put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), static_cast<uint8_t>(10 * (k / 8) + k % 8));
        }
        for (uint16_t k = 0; k < 25; ++k) {
            put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + k), 1);
        }
        put16(MELEE_VIEW_TOP, 0);
        put16(MELEE_RESULT_WORD, 3);
        // Every live routine runs as built: nothing is taken.
        stand_ins.native_scene = true;
        stand_ins.native_view = true;
        set_seed(0x1234);
    }
    ~FormActions() override
    {
        data_segment_image = saved_image_;
        runtime_hooks.headless_trace_hook = saved_hook_;
        form_reports = nullptr;
    }

    void set_seed(uint32_t seed)
    {
        put16(RANDOM_SEED, static_cast<uint16_t>(seed));
        put16(RANDOM_SEED + 2, static_cast<uint16_t>(seed >> 16));
    }
    std::vector<uint8_t> segment()
    {
        std::vector<uint8_t> bytes(65536);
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
        for (size_t n = from; n < traced.size(); ++n) {
            auto offset = static_cast<uint16_t>(traced[n]);
            if ((traced[n] >> 16) == 0x1000 && offset != 0xFD0C && offset != 0xFE40) {
                offsets.push_back(offset);
            }
        }
        return offsets;
    }

    struct Outcome {
        std::vector<uint8_t> segment;
        std::vector<uint16_t> reports;
        uint16_t result;
    };

    // The form on a copy of `before`.
    Outcome form(const std::vector<uint8_t>& before, const std::function<int()>& body)
    {
        Outcome out{before, {}, 0};
        headless_melee_init(out.segment.data(), nullptr);
        form_reports = &out.reports;
        runtime_hooks.headless_trace_hook = record_form;
        out.result = static_cast<uint16_t>(body());
        runtime_hooks.headless_trace_hook = saved_hook_;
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
        std::vector<uint8_t> before = segment();
        size_t from = traced.size();
        uint16_t live_result = run(live, args);
        std::vector<uint8_t> after = segment();
        std::vector<uint16_t> expected = prefix;
        std::vector<uint16_t> own = live_reports(from);
        expected.insert(expected.end(), own.begin(), own.end());
        Outcome out = form(before, body);
        EXPECT_EQ(out.reports, expected) << what;
        int shown = 0;
        for (uint32_t o = 0; o < 65536 && shown < 8; ++o) {
            if (o >= STACK_LOW && o < STACK_HIGH) {
                continue;
            }
            if (out.segment[o] != after[o]) {
                ADD_FAILURE() << what << ": DS:" << o << " live " << int(after[o]) << " form "
                              << int(out.segment[o]);
                ++shown;
            }
        }
        if (compare_result) {
            EXPECT_EQ(out.result, live_result) << what;
        }
        // The next case starts from what the live routine left.
    }

    void set_mission(uint8_t kind) { put8(MELEE_MISSION_KIND, kind); }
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
        for (int k = 0; k < 8; ++k) {
            put8(static_cast<uint16_t>(MELEE_RANDOM_DELAY_TERMS + 8 * c.level + k), c.random_term);
        }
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
        put8(static_cast<uint16_t>(MELEE_POST_WAIT_TABLE + k), static_cast<uint8_t>(90 + k));
    }
    for (uint8_t level : {0, 2, 7}) {
        set_c8(MELEE_CHARACTER_LEVEL, 2, level);
        put8(static_cast<uint16_t>(MELEE_POST_WAIT_BIAS + level), static_cast<uint8_t>(2 * level));
        agree("post at level " + std::to_string(level), melee_post_character, {2}, [] {
            headless_melee_post_character(2);
            return 0;
        });
    }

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
        put8(MELEE_CURRENT_FLOOR, floor);
        put(0, 10, 10 + floor, 2, ALERT_CALM);
        for (uint8_t k = 1; k < 7; ++k) {
            put(k, static_cast<uint8_t>(10 + 3 * k), static_cast<uint8_t>(20 + floor), k & 7,
                static_cast<uint8_t>((k + floor) % 3));
            set_c8(MELEE_MODE, k, static_cast<uint8_t>(k % 5));
            set_c8(MELEE_WOUNDS, k, static_cast<uint8_t>(k & 1));
            set_c8(MELEE_CHARACTER_LEVEL, k, static_cast<uint8_t>(k + floor));
            set_c8(MELEE_PURSUER_FLAG, k, static_cast<uint8_t>(k % 2));
        }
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
    const uint16_t cell = 77 * 31 + 45;
    agree("place 2", melee_place_object, {2, 1, cell, 2}, [] {
        headless_melee_place_object(2, 1, 77 * 31 + 45, 2);
        return 0;
    });
    const uint16_t record7 = MELEE_OBJECTS + 8 * 7;
    EXPECT_EQ(get8(record7), 1);
    EXPECT_EQ(get8(record7 + 1), 1);
    EXPECT_EQ(get16(record7 + 2), cell);
    EXPECT_EQ(get8(record7 + 4), 2);
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * 21)), 4 * 45);
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * 21)), 4 * 31);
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
    agree("hero standing", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STARTED), 0);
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
    put8(MELEE_ENDING_STAGE, 7);
    put8(MELEE_ENDING_COUNTER, 7);
    agree("quit", melee_check_fight_over, {}, [] {
        headless_melee_check_fight_over();
        return 0;
    });
    EXPECT_EQ(get8(MELEE_ENDING_STAGE), 0);
    EXPECT_EQ(get8(MELEE_ENDING_COUNTER), 0);
}

} // namespace
