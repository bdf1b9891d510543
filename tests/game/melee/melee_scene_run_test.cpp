// The scene set-up through the melee's real entry: the title and the
// strategic game are fakes that ask for a melee, BRAWL.EXE carries the
// kit's building, scene and figure tables and the image set, the view and
// pictures are native. For each building kind and mission the set-up's
// map, room records, character tables and route fronts match their hashes
// and the first frame its reference picture; the main loop is taken at its
// entry (the run goes on through the results and the exit), or it runs
// and a scripted Alt-Q ends it at the next pass with result 0. Independent
// of the hashes: the floor's cells where the rule of its building kind puts
// them from the rooms' passages, kinds and patterns (melee_floor_check).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/common/program_calls.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/brawl_building_tables.h"
#include "tests/support/brawl_character_tables.h"
#include "tests/support/brawl_room_tables.h"
#include "tests/support/brawl_scene_tables.h"
#include "tests/support/fake_adlib.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/melee_floor_check.h"
#include "tests/support/melee_image_set.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/planar_page.h"
#include "tests/support/reference_image.h"
#include "tests/support/sha256.h"
#include "tests/support/title_kit.h"

namespace {

// Each run prepares a game folder, starts the game in the fake host and lets the fake strategic
// game write the melee's parameters to the hand-over segment when it starts. The hook on this
// TraceId is the measuring point: at_main_loop stores the hashes and the first frame in the
// fixture and checks what holds for every building. The tests compare the stored values after the
// run. prepare has to come before run, because it sets the scene that the start callback reads.
constexpr TraceId MAIN_LOOP = 0x10000062;

// `id` names the test and its two reference files, so it must be unique and hold only letters,
// digits and underscores. `corridors` chooses the corridor templates instead of the uniform ones.
struct SceneCase {
    const char* id;
    uint8_t building, mission, floor_info;
    bool target, corridors;
};

std::vector<uint8_t> ds_bytes(uint16_t from, uint32_t count)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; ++i) {
        // The address is cut to 16 bits, so a range that passes 0xFFFF goes on at offset 0.
        out.push_back(melee_ds8(static_cast<uint16_t>(from + i)));
    }
    return out;
}

class MeleeSceneSetUpRun : public MachineTest {
  protected:
    MeleeSceneSetUpRun()
    {
        fakes.title_codes = {1};
        // One fight, then the exit: the second step ends the game after the melee has come back.
        fakes.realm_steps = {{RealmStep::FIGHT, 3}, {RealmStep::EXIT, 0}};
        fakes.on_start = [this](const std::string& module) {
            // The parameters are written only before the first fight, so a later start does not
            // overwrite what the melee handed back.
            if (module == "realm" && fakes.fights == 0) {
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION, scene.mission);
                pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
                pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_FLOOR_INFO, scene.floor_info);
                pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 0);
                pc_write16(HAND_OVER_SEGMENT, hand_over::MELEE_PLACE_SELECTOR, 0);
                for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
                    pc_write16(HAND_OVER_SEGMENT, slot, 40);
                }
            }
        };
        stand_ins.native_view = stand_ins.native_pictures = stand_ins.native_prompt = true;
        stand_ins.native_scene = true;
        stand_ins.before = [this](TraceId id) {
            // Other routines are left alone; answering 1 for them would skip parts of the set-up
            // under test.
            if (id != MAIN_LOOP) {
                return 0;
            }
            // The state is read before the loop is taken or let go, so both kinds of run measure
            // it before the first pass.
            at_main_loop();
            if (take_main_loop) {
                // Taking the loop means popping one word and answering 1. The loop's body is then
                // skipped and control goes on behind its call.
                pc_pop();
                return 1;
            }
            return 0;
        };
    }
    // Done in the destructor so that the recorder is also removed when an assertion leaves a test
    // early.
    ~MeleeSceneSetUpRun() override { recorder.uninstall(); }

    void prepare(const SceneCase& c)
    {
        // Stored first: the start callback runs much later and reads the mission and the floor
        // byte from this copy.
        scene = c;
        title_kit_write(folder);
        folder.add_program_files();
        BrawlBuilder brawl;
        brawl_step_tables(brawl);
        if (c.corridors) {
            brawl_meeting_corridor_templates(brawl);
        } else {
            brawl_uniform_templates(brawl);
        }
        brawl_hall_patterns(brawl, brawl_walled_pattern_byte, {0, 3, 5, 1, 7, 2, 6, 9, 15});
        brawl_room_patterns(brawl, brawl_walled_pattern_byte);
        brawl_kind_exit_masks(brawl, BRAWL_EXIT_MASKS);
        brawl_grown_kinds(brawl, BRAWL_GROWN_KINDS);
        brawl_building_figures(brawl);
        brawl_character_tables(brawl);
        brawl_scene_tables(brawl);
        for (uint8_t m = 0; m < 28; ++m) {
            // Only the case's own mission gets its building kind. For kind3_mission23 entry 23 is
            // 3 and the other 27 are 1, so a set-up that used the wrong mission would build kind
            // 1. A mission of 28 or more would get no entry.
            brawl.building_kind(m, m == c.mission ? c.building : 1);
            brawl.mission_table_b(m, c.target ? 0 : 1);
        }
        folder.write("BRAWL.EXE", brawl.build());
        folder.write("EPLATES.BRL", eplates_overlay());
        melee_image_set_write(folder, true);
        folder.write(BrawlBuilder::REALM_FILE, {1});
        host.now_step = 10;
        melee_whole_run_register();
        recorder.install();
        fake_adlib_install();
        stand_ins.install_as_cheat_slot();
    }
    int run(uint64_t budget = 4000) { return host.run_game(budget); }

    // The set-up's state as the main loop finds it, and the checks that
    // hold in every run.
    void at_main_loop()
    {
        ++main_loops;
        uint8_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
        std::vector<uint8_t> characters;
        // Seven bytes a character: one from each of the five tables, then the cell with its low
        // byte first. Cell 2964 adds 148 and 11, as 11 * 256 + 148 is 2964. The order is part of
        // the hash, so changing it changes every reference.
        for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
            for (uint16_t table :
                 {MELEE_ROOM, MELEE_MODE, MELEE_ALERT_STATE, MELEE_ROUTE_SLOT, MELEE_ACTIVE}) {
                characters.push_back(melee_ds8(static_cast<uint16_t>(table + i)));
            }
            uint16_t cell = melee_ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i));
            characters.push_back(static_cast<uint8_t>(cell));
            characters.push_back(static_cast<uint8_t>(cell >> 8));
        }
        // The four front bytes are hashed ahead of the tables they name. Two slots that exchange
        // their tables therefore change the hash.
        std::vector<uint8_t> routes = ds_bytes(MELEE_ROUTE_FRONT_TABLE, 4);
        for (uint8_t t : ds_bytes(MELEE_ROUTE_FRONT_TABLE, 4)) {
            std::vector<uint8_t> table =
                ds_bytes(static_cast<uint16_t>(MELEE_ROUTE_TABLES + MELEE_ROUTE_TABLE_SIZE * (t & 7)),
                         MELEE_ROUTE_TABLE_SIZE);
            routes.insert(routes.end(), table.begin(), table.end());
        }
        // The id and the floor stand in clear text before the hashes, which shows in the reference
        // which case and floor it belongs to.
        hashes = std::string(scene.id) + " floor " + std::to_string(floor) + "\n map " +
                 sha256_hex(melee_map_bytes()) + "\n records " +
                 sha256_hex(ds_bytes(MELEE_ROOM_RECORDS,
                                     3 * MELEE_ROOM_RECORDS_PER_FLOOR * MELEE_ROOM_RECORD_SIZE)) +
                 "\n characters " + sha256_hex(characters) + "\n routes " + sha256_hex(routes) + "\n";
        first_frame = planar_screen_ppm();
        {
            SCOPED_TRACE(scene.id);
            expect_melee_floor_cells(floor);
        }

        // Character 0 is the hero, so his cell is the first word of the table.
        uint16_t hero_cell = melee_ds16(MELEE_CELL);
        EXPECT_NE(melee_ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + hero_cell)), MELEE_MAP_WALL)
            << scene.id;
        // The set starts with the hero's room. An insert that finds its room already there gives
        // false, which catches a character who shares with the hero or with an earlier character.
        std::set<uint8_t> rooms = {melee_ds8(MELEE_ROOM)};
        uint16_t placed = 0;
        for (uint16_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
            if (melee_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) == 0) {
                continue;
            }
            // Counts character 6 too, even when a target is exempt from the route check below.
            ++placed;
            uint8_t room = melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i));
            EXPECT_TRUE(rooms.insert(room).second) << scene.id << " " << i;
            // A mission target is moved to the entry room after the placing.
            if (i != 6 || !scene.target) {
                // A distance of 0 stands for no route, so a placed character must get another
                // answer.
                EXPECT_NE(program_call(melee_route0_distance, 0x0100, {room}), 0) << scene.id << " " << i;
            }
        }
        // The table holds one word a floor, hence twice the floor number: floor 2 is at offset 4.
        EXPECT_EQ(melee_ds16(static_cast<uint16_t>(MELEE_FLOOR_PEOPLE_PLACED + 2 * floor)), placed)
            << scene.id;
        EXPECT_EQ(melee_ds8(MELEE_ENDING_STAGE), 2) << scene.id;
        EXPECT_EQ(melee_ds8(MELEE_ENDING_STARTED), 0) << scene.id;
    }

    GameFolder folder;
    FakeHost host{folder.path()};
    GateRecorder recorder;
    FakePrograms fakes;
    MeleeStandIns stand_ins;
    SceneCase scene{};
    bool take_main_loop = true;
    int main_loops = 0;
    std::string hashes;
    std::vector<uint8_t> first_frame;
};

// The cases with floors are all of kind 1; kinds 2 and 3 pass 0 in the floor byte. A new case
// needs both of its reference files.
const SceneCase CASES[] = {
    {"kind1_uniform_1floor_target", 1, 2, 1, true, false},
    {"kind1_uniform_3floors", 1, 3, 3, false, false},
    {"kind1_corridors_2floors", 1, 4, 2, false, true},
    {"kind1_corridors_3floors_target", 1, 7, 3, true, true},
    {"kind2_mission27", 2, 27, 0, false, false},
    {"kind2_mission8", 2, 8, 0, false, false},
    {"kind3_mission23", 3, 23, 0, false, false},
    {"kind3_mission10", 3, 10, 0, false, false},
};

class MeleeSceneSetUpCases : public MeleeSceneSetUpRun, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(MeleeSceneSetUpCases, TheSetUpMatchesItsHashesAndItsFirstFrame)
{
    const SceneCase& c = GetParam();
    prepare(c);
    EXPECT_EQ(run(), 0);
    // The "resume" entry shows that the strategic game was started again after the melee.
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm", "resume"}));
    // Ends the test if the loop was not entered, since the hashes and the frame would still be
    // empty.
    ASSERT_EQ(main_loops, 1);
    expect_reference_image(std::string("tests/game/melee/reference/scene_setup_") + c.id + ".txt",
                           std::vector<uint8_t>(hashes.begin(), hashes.end()));
    expect_reference_image(std::string("tests/game/melee/reference/scene_setup_") + c.id + ".ppm",
                           first_frame);
}

INSTANTIATE_TEST_SUITE_P(EveryBuildingKind, MeleeSceneSetUpCases, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             return std::string(info.param.id);
                         });

TEST_F(MeleeSceneSetUpRun, AltQEndsTheRunningSceneAtTheNextPassWithResultZero)
{
    // The case is chosen by its position, here the corridor building with two floors. A row put in
    // before it would change the building.
    prepare(CASES[2]);
    // The hook still measures at the entry but then answers 0, so the real loop runs and can read
    // the key.
    take_main_loop = false;
    // Alt-Q as the BIOS reports it: scan code 0x10 in the high byte and no character in the low
    // one.
    host.script_key(0x1000, 20);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"title", "realm"})); // the quit ends the game
    EXPECT_EQ(main_loops, 1);
    EXPECT_EQ(melee_ds16(MELEE_RESULT_WORD), 0);
    EXPECT_EQ(melee_ds8(MELEE_END_FLAG), 5);
    EXPECT_EQ(melee_ds8(MELEE_ENDING_STARTED), 1);
}

} // namespace
