// The host's strategic cheats on the program's own walk: no_encounters
// stops every offer, walk_map cuts the walk's waits but not the offer
// menu's.
#include <gtest/gtest.h>

#include <functional>

#include "game/common/program_calls.h"

#include "host/cheat_flags.h"
#include "host/cheats.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_module.h"
#include "tests/support/realm_maps_rig.h"

namespace {

int cut = 0, waited = 0, wait_calls = 0;
std::function<void(int call)> on_wait_call;

// The machine's idle wait: the cheat's answer, else a frame (one tick).
void idle_wait(void*, uint8_t)
{
    if (on_wait_call) {
        on_wait_call(++wait_calls);
    }
    if (entry_points.realm_idle_cheat != nullptr && entry_points.realm_idle_cheat() != 0) {
        ++cut;
        return;
    }
    ++waited;
    pc_write8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS,
              static_cast<uint8_t>(pc_read8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS) + 1));
}

class WalkCheats : public RealmMapsRig {
  protected:
    WalkCheats()
    {
        host_cheats_reset();
        cut = waited = wait_calls = 0;
        load_image();
        set_stage(1);
        set_person_word(0, REALM_PERSON_PROVINCE, 12);
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
        ProvinceFileBuilder file;
        file.grid.fill(53); // a single duel on every cell
        provinces[12] = file;
        write_files();
        EXPECT_EQ(exit_status([&] { call_far(realm_province_map_setup); }), -1);
        EXPECT_EQ(exit_status([&] { call_far(load_province_map, {12}); }), -1);
        set_ds16(REALM_HERO_X, 100);
        set_ds16(REALM_HERO_Y, 50);
        runtime_hooks.realm_override_hook = strategic_cheat_hook;
        entry_points.realm_idle_cheat = host_walk_map_cheat;
    }
    ~WalkCheats() override
    {
        host_cheats_reset();
        on_wait_call = nullptr;
    }
};

TEST_F(WalkCheats, NoEncountersStopsEveryOffer)
{
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on);
        cheat_flags.no_encounters = on;
        stand_ins.calls.clear();
        traces.clear();
        RealmDrawQueue queue;
        queue.draws = {0, 0, 0, 0}; // two tries that would meet a duel
        idle_calls = 0;
        on_idle = [this](int call) {
            if (call == 3 || call == 6) {
                clock_seconds += 10;
            }
            if (call == 9) {
                keys.push_back(0x1000);
            }
        };
        keys.clear();
        stand_ins.on_wait = [this](uint16_t) { keys.push_front('0'); }; // declined
        EXPECT_EQ(exit_status([&] { call_far(province_walk); }), 0);
        EXPECT_EQ(count_trace(0x27060C0A), 2);
        EXPECT_EQ(stand_ins.calls_of("realm_menu_choice").size(), on != 0 ? 0u : 2u);
        EXPECT_TRUE(queue.draws.empty());
    }
}

// The walk's waits while its frame holds the far return 3DE7:0214: at level
// 3 two of every three that begin a step are cut; the offer menu's waits,
// in frames of their own, never are.
TEST_F(WalkCheats, WalkMapCutsTheWalksWaitsOnly)
{
    cheat_flags.walk_map = 3;
    link.idle = idle_wait;
    int cut_at_offer = -1, waited_at_offer = -1, menu_cut = -1;
    stand_ins.on_wait = [&](uint16_t) {
        cut_at_offer = cut;
        waited_at_offer = waited;
        for (int i = 0; i < 3; ++i) {
            pc_write8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS, 0);
            mod_realm_idle();
        }
        menu_cut = cut - cut_at_offer;
        keys.push_front('0');
        keys.push_back(0x1000); // Alt+Q at the next step
    };
    RealmDrawQueue queue;
    queue.draws = {0, 0};
    // Nine steps without a key (15 waits), then the clock passes the
    // encounter deadline.
    on_wait_call = [this](int call) {
        if (call == 16) {
            clock_seconds += 10;
        }
    };
    EXPECT_EQ(exit_status([&] {
                  cpu.cs = 0x3DE7;
                  program_call_far(province_walk, 0x3DE7, 0x0214, {});
              }),
              0);
    EXPECT_EQ(cut_at_offer, 7);
    EXPECT_EQ(waited_at_offer, 9);
    EXPECT_EQ(menu_cut, 0);
}

} // namespace
