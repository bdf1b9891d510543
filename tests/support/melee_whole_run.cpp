// The whole melee's set-up: the folder, BRAWL.EXE, the fakes and the
// hero's key script.
#include "tests/support/melee_whole_run.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "drivers/drivers.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_registration.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "rtl/rtl_entry_points.h"
#include "rtl/rtl_melee.h"
#include "sound/sound_entry_points.h"
#include "tests/support/brawl_building_tables.h"
#include "tests/support/brawl_character_tables.h"
#include "tests/support/brawl_room_tables.h"
#include "tests/support/brawl_scene_tables.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/melee_image_set.h"
#include "tests/support/title_kit.h"

// Prepares a complete melee run and plays it from the keyboard side. prepare() writes the game
// folder, registers the entry points and installs the hook, and must come before run(); the
// settings it reads, such as `adjust` and `hero_guarded`, have to be set before it. During the run
// the hook's callback counts passes and reports floors to the test, which can then call the
// helpers to move characters in the data segment or script the hero's keys. Those helpers share
// one numbering of the map, cell = 77 * row + column, and one breadth-first search over it.
void melee_whole_run_register()
{
    // Held aside because the registrations below may fill this slot, and the run needs the fake
    // title.
    int (*fake_title)() = entry_points.rtl_title_startup;
    drivers_register_entry_points();
    rtl_register_entry_points();
    sound_register_entry_points();
    melee_register_entry_points();
    entry_points.rtl_title_startup = fake_title;
    entry_points.rtl_melee_startup = rtl_melee_startup;
}

MeleeWholeRunReset::MeleeWholeRunReset()
{
    machine_test_reset();
}

MeleeWholeRunKit::MeleeWholeRunKit()
{
    fakes.title_codes = {1};
    fakes.realm_steps = {{RealmStep::FIGHT, 3}, {RealmStep::EXIT, 0}};
    fakes.on_start = [this](const std::string& module) {
        // Only a start with no fight counted yet writes the request; a later one leaves the
        // hand-over area as the melee left it.
        if (module == "realm" && fakes.fights == 0) {
            pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_MISSION, mission);
            pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
            pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_FLOOR_INFO, floor_info);
            pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 0);
            pc_write16(HAND_OVER_SEGMENT, hand_over::MELEE_PLACE_SELECTOR, 0);
            for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
                pc_write16(HAND_OVER_SEGMENT, slot, hand_over::MELEE_NO_SEED);
            }
            pc_write8(HAND_OVER_SEGMENT, hand_over::MELEE_SEED_RING_INDEX, 0xFF);
            if (on_run_start) {
                on_run_start();
            }
        }
    };
    stand_ins.native_view = stand_ins.native_pictures = stand_ins.native_prompt = true;
    stand_ins.native_scene = stand_ins.native_characters = true;
    stand_ins.before = [this](TraceId id) {
        if (id == MAIN_LOOP) {
            // Separates the scene set-up from play: the limit on placings holds before this point,
            // the pass count runs after it.
            at_main_loop = true;
        } else if (id == PLACE_ONE_OTHER && !at_main_loop && others != 0) {
            uint8_t standing = 0;
            for (uint16_t i = 1; i < 7; ++i) {
                standing =
                    static_cast<uint8_t>(standing + (ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0));
            }
            if (standing >= others) {
                // Takes the placing as the hook's contract asks: the near return is popped here,
                // then 1 is returned. The other branches only watch and fall through to 0.
                pc_pop();
                return 1;
            }
        } else if ((id == SAVE_FLOOR || id == BUILD_FLOOR) && on_floor) {
            on_floor(id);
        } else if (id == WAIT_STEP && at_main_loop) {
            // Counted before the callback, so on_pass first gets 1.
            ++passes;
            if (on_pass) {
                on_pass(passes);
            }
        }
        return 0;
    };
}

BrawlBuilder melee_kit_brawl(uint8_t mission, bool hero_guarded)
{
    BrawlBuilder brawl;
    brawl_step_tables(brawl);
    brawl_open_hall_templates(brawl);
    // Open halls and rooms: the walls are the rooms' sides.
    auto open = [](int, int, int) { return uint8_t{255}; };
    brawl_hall_patterns(brawl, open);
    brawl_room_patterns(brawl, open);
    brawl_kind_exit_masks(brawl, BRAWL_EXIT_MASKS);
    brawl_grown_kinds(brawl, BRAWL_GROWN_KINDS);
    brawl_building_figures(brawl);
    brawl_character_tables(brawl);
    BrawlSceneTables scene;
    scene.mode = 0;
    scene.quota_base = 1;
    brawl_scene_tables(brawl, scene);
    for (uint8_t m = 0; m < 28; ++m) {
        brawl.building_kind(m, m == mission ? 2 : 1);
        brawl.mission_table_b(m, 1);
    }
    // Every wound row fells with one blow; with `hero_guarded` the first
    // five columns deal none, so the hero (whose guard keeps his draws
    // there) never falls and an other falls to three blows in eight
    // (its guard is 0: no entry of the blow table is set).
    for (uint16_t k = 0; k < MELEE_BLOW_TABLE - MELEE_WOUND_TABLE; ++k) {
        // The condition is the whole of `hero_guarded && k % 8 < 5`. Guarded, k = 12 is column 4
        // and gets 0, k = 13 is column 5 and gets 2; unguarded, both get 2.
        brawl.put8(static_cast<uint16_t>(MELEE_WOUND_TABLE + k), hero_guarded && k % 8 < 5 ? 0 : 2);
    }
    for (uint16_t k = 0; k < 25; ++k) {
        brawl.put8(static_cast<uint16_t>(MELEE_BLOW_TABLE + k), 0);
    }
    return brawl;
}

void melee_kit_write_own(GameFolder& folder, const BrawlBuilder& brawl)
{
    folder.write("BRAWL.EXE", brawl.build());
    folder.write("EPLATES.BRL", eplates_overlay());
    melee_image_set_write(folder, true);
    folder.write(BrawlBuilder::REALM_FILE, {1});
}

void MeleeWholeRunKit::prepare()
{
    title_kit_write(folder);
    folder.add_program_files();
    BrawlBuilder brawl = melee_kit_brawl(MISSION, hero_guarded);
    // Has to come before the file is built, or the test's changes would not reach BRAWL.EXE.
    if (adjust) {
        adjust(brawl);
    }
    melee_kit_write_own(folder, brawl);
    host.host()->sound_letter = 'N';
    host.now_step = 10;
    melee_whole_run_register();
    // Done after the registrations so that none of them can replace the slot.
    stand_ins.install_as_cheat_slot();
}

int MeleeWholeRunKit::run(uint64_t budget)
{
    return host.run_game(budget);
}

uint8_t MeleeWholeRunKit::ds8(uint16_t o)
{
    // Names the segment outright, so it works whatever DS holds at the moment a hook or callback
    // runs.
    return pc_read8(MELEE_DATA_SEGMENT, o);
}

uint16_t MeleeWholeRunKit::ds16(uint16_t o)
{
    return pc_read16(MELEE_DATA_SEGMENT, o);
}

bool MeleeWholeRunKit::in_reach(int c, int target)
{
    // Three columns and one row off gives 1 and 4, in reach; four and one sums to 5, too far; two
    // and two fails on the smaller distance. The target's own cell, sum 0, doesn't count.
    int dc = std::abs(c % 77 - target % 77), dr = std::abs(c / 77 - target / 77);
    return std::min(dc, dr) <= 1 && dc + dr < 5 && dc + dr > 0;
}

namespace {

// A breadth-first search over the map's open cells that `blocked` leaves.
uint8_t first_step(int from, const std::function<bool(int)>& goal, const std::function<bool(int)>& blocked)
{
    // Holds for each cell the first step of the way to it: -2 not reached yet, 8 the start,
    // otherwise 0, 2, 4 or 6.
    std::vector<int> first(MELEE_MAP_CELLS, -2);
    std::deque<int> queue{from};
    // The start is neither tested for a wall nor given to `blocked`, so a hero standing in a
    // blocked zone can still search his way out.
    first[static_cast<size_t>(from)] = 8;
    // Up, right, down, left, so that 2 * j is the facing of the step.
    const int steps[4] = {-77, 1, 77, -1};
    while (!queue.empty()) {
        int c = queue.front();
        queue.pop_front();
        // Tested when a cell leaves the queue, which happens in order of distance, so the first
        // hit is a nearest one. The start is tested too and gives 8.
        if (goal(c)) {
            return static_cast<uint8_t>(first[static_cast<size_t>(c)]);
        }
        for (int j = 0; j < 4; ++j) {
            int n = c + steps[j];
            // For the sideways steps, odd j, the row must stay the same: cell 76 plus 1 is 77, the
            // first column of the next row and no neighbour.
            if (n < 0 || n >= MELEE_MAP_CELLS || (j % 2 == 1 && n / 77 != c / 77) ||
                first[static_cast<size_t>(n)] != -2 ||
                pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_BUILDING_MAP + n)) ==
                    MELEE_MAP_WALL ||
                blocked(n)) {
                continue;
            }
            // Only the start's neighbours get their own direction; cells further on inherit it, so
            // the way needn't be traced back.
            first[static_cast<size_t>(n)] = c == from ? 2 * j : first[static_cast<size_t>(c)];
            queue.push_back(n);
        }
    }
    return 8;
}

} // namespace

uint8_t MeleeWholeRunKit::way_to(int from, int target, const std::function<bool(int)>& goal)
{
    return first_step(from, goal, [target](int n) { return n == target; });
}

uint8_t MeleeWholeRunKit::way_round_others(int from, const std::function<bool(int)>& goal)
{
    // Gathered once before the search, which asks about many cells while nobody moves.
    std::vector<int> others;
    for (uint16_t i = 1; i < 7; ++i) {
        if (ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0 &&
            ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i)) != ALERT_NONE) {
            others.push_back(ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i)));
        }
    }
    return first_step(from, goal, [&others](int n) {
        return std::any_of(others.begin(), others.end(), [n](int o) {
            return std::abs(n % 77 - o % 77) <= 2 && std::abs(n / 77 - o / 77) <= 2;
        });
    });
}

uint8_t MeleeWholeRunKit::way_to(int from, int target)
{
    // The goal is a blow's reach and not strictly the next cell, so the way may end up to four
    // cells off.
    return way_to(from, target, [target](int c) { return in_reach(c, target); });
}

uint8_t MeleeWholeRunKit::room_of(int c)
{
    // Rooms are 7 by 7 cells. Cell 1000 is row 12, column 76, hence room row 1, room column 10.
    return ds8(
        static_cast<uint16_t>(MELEE_ROOM_INDEX_TABLE + MELEE_ROOM_COLUMNS * (c / 77 / 7) + c % 77 / 7));
}

bool MeleeWholeRunKit::set_hero_on(uint16_t table, const std::function<bool(int)>& zone)
{
    // The table has one word for each floor; room numbers are compared as bytes.
    auto stairs = static_cast<uint8_t>(ds16(static_cast<uint16_t>(table + 2 * ds8(MELEE_CURRENT_FLOOR))));
    for (int c = 0; c < MELEE_MAP_CELLS; ++c) {
        // Cells go by row from the top and `zone` gets the row inside the room, 0 to 6. If no cell
        // fits, nothing is written and the answer is false.
        if (room_of(c) == stairs && zone(c / 77 % 7) &&
            ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c)) != MELEE_MAP_WALL) {
            pc_write16(MELEE_DATA_SEGMENT, MELEE_CELL, static_cast<uint16_t>(c));
            pc_write8(MELEE_DATA_SEGMENT, MELEE_ROW, static_cast<uint8_t>(c / 77));
            pc_write8(MELEE_DATA_SEGMENT, MELEE_COLUMN, static_cast<uint8_t>(c % 77));
            pc_write8(MELEE_DATA_SEGMENT, MELEE_ROOM, stairs);
            return true;
        }
    }
    return false;
}

int MeleeWholeRunKit::gather_others()
{
    static constexpr int around[][2] = {{3, 0},  {-3, 0}, {0, 3}, {0, -3}, {3, 3}, {-3, -3},
                                        {-3, 3}, {3, -3}, {4, 0}, {-4, 0}, {0, 4}, {0, -4}};
    int hero = ds16(MELEE_CELL), put = 0;
    std::vector<int> taken{hero};
    // Kept from one other to the next, so no offset is tried twice. Once all twelve are used up,
    // those left over stay where they were and aren't counted.
    size_t next = 0;
    for (uint16_t i = 1; i < 7; ++i) {
        if (ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) == 0) {
            continue;
        }
        for (; next < std::size(around); ++next) {
            int column = hero % 77 + around[next][0], row = hero / 77 + around[next][1];
            int c = 77 * row + column;
            // The column is checked by itself because column -1 would fold into the end of the row
            // above and still give a valid cell number.
            if (column < 0 || column >= 77 || row < 0 || c >= MELEE_MAP_CELLS ||
                ds8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c)) == MELEE_MAP_WALL ||
                std::find(taken.begin(), taken.end(), c) != taken.end()) {
                continue;
            }
            auto at = [i](uint16_t table) { return static_cast<uint16_t>(table + i); };
            auto word = [i](uint16_t table) { return static_cast<uint16_t>(table + 2 * i); };
            pc_write16(MELEE_DATA_SEGMENT, word(MELEE_CELL), static_cast<uint16_t>(c));
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_ROW), static_cast<uint8_t>(row));
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_COLUMN), static_cast<uint8_t>(column));
            // A cell is 4 pixels each way; with the sub-step at 0 below, position and cell agree.
            pc_write16(MELEE_DATA_SEGMENT, word(MELEE_PIXEL_X), static_cast<uint16_t>(4 * column));
            pc_write16(MELEE_DATA_SEGMENT, word(MELEE_PIXEL_Y), static_cast<uint16_t>(4 * row));
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_ROOM), room_of(c));
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_SUB_STEP), 0);
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_ALERT_STATE), ALERT_HOSTILE);
            pc_write8(MELEE_DATA_SEGMENT, at(MELEE_NOTICED_HERO), 1);
            taken.push_back(c);
            ++put;
            ++next;
            break;
        }
    }
    pc_write8(MELEE_DATA_SEGMENT, MELEE_FACING, 0);
    return put;
}

void MeleeWholeRunKit::hold(uint8_t d)
{
    static constexpr uint8_t keypad[8] = {0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B, 0x47};
    // A key already down isn't sent again, so this can be called on every pass.
    if (d == held_) {
        return;
    }
    if (held_ < 8) {
        // The old key's release is scripted before the new key's press for the same frame.
        // Direction 8 has no key, hence both range checks.
        host.script_scan(host.frames + 1, keypad[held_], false);
    }
    if (d < 8) {
        host.script_scan(host.frames + 1, keypad[d], true);
    }
    held_ = d;
}

void MeleeWholeRunKit::fight_pass(uint64_t p)
{
    // Enter is let go on the pass after its press, and that pass does nothing else.
    if (enter_down_) {
        host.script_scan(host.frames + 1, ENTER, false);
        enter_down_ = false;
        return;
    }
    int target = -1;
    for (int i = 1; i < 7 && target < 0; ++i) {
        if (ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0 &&
            ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i)) != ALERT_NONE) {
            target = i;
        }
    }
    // Between two cells, or with nobody left to fight, the keys are released; a new direction is
    // chosen only at sub-step 0.
    if (target < 0 || ds8(MELEE_SUB_STEP) != 0) {
        hold(8);
        return;
    }
    int hero = ds16(MELEE_CELL), at = ds16(static_cast<uint16_t>(MELEE_CELL + 2 * target));
    if (!in_reach(hero, at)) {
        hold(way_to(hero, at));
        return;
    }
    int dc = at % 77 - hero % 77, dr = at / 77 - hero / 77;
    // The longer distance decides, and a tie goes to the vertical: 3 right and 1 up gives 2, 1
    // right and 3 up gives 0.
    uint8_t d = std::abs(dc) > std::abs(dr) ? (dc > 0 ? 2 : 6) : (dr > 0 ? 4 : 0);
    if (ds8(MELEE_FACING) != d) {
        hold(d);
        return;
    }
    hold(8);
    // At least five passes lie between two presses: after one on pass 10 the next can come on pass
    // 15.
    if (ds8(MELEE_IN_FIGHT) == 0 && ds16(MELEE_ACTION_TIMER) == 0 && p > last_enter_ + 4) {
        host.script_scan(host.frames + 1, ENTER, true);
        enter_down_ = true;
        last_enter_ = p;
    }
}
