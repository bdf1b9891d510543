// The whole melee through the real entry, set up once for every run that
// needs it: the title and the strategic game are fakes (the strategic one
// asks for a melee and records the result words on its resume), BRAWL.EXE
// carries the kit's building, scene, character and figure tables and the
// image set; everything of the melee runs natively. The hero's keys come as
// make and break codes by frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/pc/hooks.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_programs.h"
#include "tests/support/game_folder.h"
#include "tests/support/melee_stand_ins.h"

// The entry points of a melee run whole: the drivers, the run-time, sound
// and the melee with its real start-up, the fake title start-up kept.
void melee_whole_run_register();

// BRAWL.EXE with the kit's building, scene, character and figure tables:
// open halls and rooms, the mission's building of kind 2, every wound row
// felling with one blow (with `hero_guarded` the hero's guard columns deal
// none).
BrawlBuilder melee_kit_brawl(uint8_t mission, bool hero_guarded);
// The melee's own files: BRAWL.EXE, EPLATES.BRL, the image set and the
// file the prompt looks for.
void melee_kit_write_own(GameFolder& folder, const BrawlBuilder& brawl);

// Resets the machine before any member of the run is built.
struct MeleeWholeRunReset {
    MeleeWholeRunReset();
};

class MeleeWholeRunKit : private MeleeWholeRunReset {
  public:
    static constexpr TraceId MAIN_LOOP = 0x10000062, WAIT_STEP = 0x10003BB8, SAVE_FLOOR = 0x100071FC,
                             BUILD_FLOOR = 0x1000C7A8, PLACE_ONE_OTHER = 0x10004E9A;
    static constexpr uint8_t MISSION = 21;
    static constexpr uint8_t ENTER = 0x1C;

    MeleeWholeRunKit();

    // Writes the folder and BRAWL.EXE and registers the entries.
    void prepare();
    // The game run whole; -2 once `budget` frames are spent.
    int run(uint64_t budget = 6000);

    static uint8_t ds8(uint16_t o);
    static uint16_t ds16(uint16_t o);
    // A blow of a mode-0 striker reaches: one line off at most, the
    // distances' sum below 5.
    static bool in_reach(int c, int target);
    // The first straight step on a shortest way over cells that are not
    // walls from `from` to a cell where `goal` holds (8: there already or
    // no way); `target`'s cell is not crossed.
    static uint8_t way_to(int from, int target, const std::function<bool(int)>& goal);
    // The same to a cell beside character cell `target`.
    static uint8_t way_to(int from, int target);
    // The same to a `goal` cell by cells where a step meets nobody: none
    // within two rows and two columns of an active other who is on the
    // floor's watch (alert state not none).
    static uint8_t way_round_others(int from, const std::function<bool(int)>& goal);
    // The room of cell c on the floor now built.
    static uint8_t room_of(int c);
    // The hero onto the first open cell of `table`'s room (the stairs room
    // of the floor now built) whose row in the room passes `zone`, as a
    // step would leave him (cell, row, column and room).
    static bool set_hero_on(uint16_t table, const std::function<bool(int)>& zone);

    // Every active other onto an open free cell round the hero, hostile and
    // having noticed him, standing at the cell's start: the first two level
    // with him three cells to the right and to the left (as near as each
    // other, for the watchers), the others above, below and on the
    // diagonals; the hero faces up, towards none of them. Answers how many
    // were put.
    static int gather_others();

    // The hero's keypad direction held from the next frame on (8: none).
    void hold(uint8_t d);
    // One pass of the hero's fight: he goes for the lowest-numbered other
    // still standing along a shortest way over the open cells, turns to it
    // once it is within a blow's reach and presses Enter when he may engage.
    void fight_pass(uint64_t p);

    GameFolder folder;
    FakeHost host{folder.path()};
    FakePrograms fakes;
    MeleeStandIns stand_ins;
    std::function<void(BrawlBuilder&)> adjust;
    bool hero_guarded = false;
    uint8_t mission = MISSION, floor_info = 0;
    // The others the scene set-up places (0: as many as its attempts give).
    // Its attempts are 3 + a draw below 3 whatever the floor's quota, which
    // bounds only the newcomers; once `others` stand, the further attempts
    // are taken without a placing.
    uint8_t others = 0;
    std::function<void(uint64_t)> on_pass;
    std::function<void(TraceId)> on_floor;
    // Once the run has reset the machine, before the strategic game asks
    // for the melee (the place for hooks the reset would clear).
    std::function<void()> on_run_start;
    bool at_main_loop = false;
    uint64_t passes = 0;

  private:
    uint8_t held_ = 8;
    bool enter_down_ = false;
    uint64_t last_enter_ = 0;
};
