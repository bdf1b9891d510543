// The strategic program run whole: a FakeHost (fixed seed, the key script
// and a frame budget that fails the case instead of hanging), a GameFolder
// with the resident files, REALM.EXE from a RealmBuilder and the fights,
// FakePrograms for the title (which leaves the HandOverRecord as the test
// says) and the fights (each writes its scripted outcome words), the real
// realm_main, stand-ins in every slot of the core's links, and recorders of
// the driver calls and TraceIds. A `realm_turn_hook` snapshots the data
// segment at each pass of the turn loop and can stop the run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/hooks.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/gate_recorder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_maps_kit.h"
#include "tests/support/realm_stand_ins.h"

using HandOverWords = std::vector<std::pair<uint16_t, uint16_t>>;

// One fight of the run: the outcome words it leaves and its exit code.
struct FightScript {
    HandOverWords outcome;
    int exit_code = 1;
};

// What a fake fight found in the HandOverRecord and the data segment.
struct FightSeen {
    std::string module;
    std::vector<uint16_t> hand_over; // every word, byte offset = 2 * index
};

struct RealmStopRun {};

// The realm's invariants in a data-segment image, as every pass of a run
// keeps them: the persons' attribute ranges and relation pairs, the packed
// family slots, the province owners, DS:896 at 0 and the live area equal
// to the kept one. Empty when they hold, else the faults found.
std::string realm_state_faults(const std::vector<uint8_t>& image);

class RealmBench : public MachineTest {
  protected:
    RealmBench();
    ~RealmBench() override;

    // The kit's synthetic tables in the builder's data segment.
    void write_tables();
    // Writes the folder (with the builder as it stands) and registers.
    void prepare();
    // mod_run_game's answer; -2 when the frame budget ran out, -3 when the
    // turn hook stopped the run.
    int run();
    uint16_t hand_over16(uint16_t offset) const;
    uint16_t realm16(uint16_t offset) const;

  public:
    GameFolder folder;
    RealmBuilder realm;
    FakeHost host{folder.path()};
    FakePrograms programs;
    GateRecorder recorder;
    RealmStandIns stand_ins;
    uint64_t frame_budget = 20000;
    // Stand-ins in every slot, then the program's own routines in the
    // slots of each part switched on. With the screens on, every box and
    // menu they show is recorded in `told` as it starts.
    bool real_screens = false;
    bool real_events = false;
    // The program's own files, maps and travel in their slots, on the
    // archives of the Strategic Map, the province files and the sprite
    // sheet that prepare() writes into the folder; otherwise stand-ins.
    bool real_maps = false;
    StrategicMapBuilder strategic_map = StrategicMapBuilder::small_realm();
    std::map<int, ProvinceFileBuilder> provinces;
    std::vector<uint8_t> sprite_sheet = realm_sprite_sheet_picture();
    // After prepare(): the resident graphics driver and fonts of the kit
    // in place of the recorder's answers, so that the screens draw and read
    // keys as the player's machine would.
    void resident_drivers();

    // The HandOverRecord words each run of the title leaves (the last entry
    // serves every later run).
    std::vector<HandOverWords> title_leaves{{}};
    std::deque<FightScript> fights;
    std::vector<FightSeen> fights_seen;
    // Every TraceId of the strategic program, in order.
    std::vector<TraceId> traces;
    int count_trace(TraceId id) const;
    // The turn hook's snapshots of the data segment; the hook throws
    // RealmStopRun after `stop_after_passes` passes (0: never).
    std::vector<std::vector<uint8_t>> pass_snapshots;
    int stop_after_passes = 0;
    // The data segment at the moment each fight started (the parked image).
    std::vector<std::vector<uint8_t>> parked_images;
    // Enter pressed after the given frames, repeatedly.
    void press(uint16_t key, int times = 1, uint64_t frames = 2);
    // A new game: the title's first run starts one at the difficulty, with
    // the hero in province 12.
    void new_game(uint16_t difficulty);
    // The player's menu keys over `passes` passes: sword training first
    // (one training duel, won), then land for honor and honor for land in
    // turn.
    void train_then_trade(int passes);
    // After prepare(): the boxes and key reads answered by `box` alone.
    static void boxes_answer(void (*box)());
    // After prepare(): the boxes answer at once, the key reads answer
    // Enter, and each menu takes the entry `menu_answer` gives it (by
    // default the first one offered); every box and menu is recorded with
    // its words in `told`.
    void quick_screens();
    struct Told {
        uint16_t message;
        std::vector<uint16_t> words; // the first ten words
        bool menu;
    };
    std::vector<Told> told;
    std::function<uint16_t(const Told& menu)> menu_answer;
    static uint16_t first_offered(const Told& menu);

    static RealmBench* current;

  private:
    void write_map_files();
    int title_runs_ = 0;
};
