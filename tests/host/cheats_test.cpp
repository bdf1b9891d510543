// The cheat appliers on synthetic data-segment bytes and stack words, called
// through the slots the machine installs as the modules' override hooks.
#include <gtest/gtest.h>

#include "host/cheats.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"

namespace {

// Drives the cheat hooks directly against hand-written memory. A test sets cheat flags, writes
// words into a module's data segment or the stack, calls a slot with the TraceId of a routine's
// entry, then checks the answer, the stack pointer and the changed words. An answer of 1 means the
// routine is skipped, and 0 means it runs, perhaps on words the hook has just altered. The hooks
// remember things between calls, such as a kept count or a mark on a unit, so the order of calls
// within a test is part of what it checks.
constexpr uint16_t STACK = 0x6000;

class Cheats : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Each test sets only the flags it needs and counts on this reset for the rest, since
        // flags and remembered values are global.
        host_cheats_reset();
        entry_points.realm_cheat_override = strategic_cheat_hook;
        entry_points.duel_cheat_override = duel_cheat_hook;
        entry_points.battle_cheat_override = battle_cheat_hook;
        entry_points.melee_cheat_override = melee_cheat_hook;
        entry_points.realm_frame_cheats = host_apply_stat_cheats;
        cpu.ss = STACK;
        cpu.sp = 0x1000;
        // The walk map cheat finds its caller through bp, at bp+2 and bp+4, while the other hooks
        // look at sp.
        cpu.bp = 0x1100;
    }
    // A routine's entry: the near return address at SS:SP, then the arguments.
    void enter(uint16_t first, uint16_t second = 0)
    {
        // The stack pointer is put back each time, because a skipped routine leaves it at 0x1002:
        // the two bytes of return address are gone and the arguments stay.
        cpu.sp = 0x1000;
        pc_write16(STACK, 0x1000, 0x4321);
        pc_write16(STACK, 0x1002, first);
        pc_write16(STACK, 0x1004, second);
    }
};

TEST_F(Cheats, AttributesHeldAt128OnlyInTheStrategicGame)
{
    cheat_flags.max_troops = 1;
    cheat_flags.max_land = 1;
    // The held words come in two pairs 6058 bytes apart: 25934 with 31992, and 25940 with 31998.
    // Whatever they held, the hook writes exactly 128.
    pc_write16(REALM_DATA_SEGMENT, 25934, 40);
    pc_write16(REALM_DATA_SEGMENT, 31992, 41);
    // With the duel's segment current the hook must leave the strategic words alone, so 40
    // survives the first call.
    current_data_segment = DUEL_DATA_SEGMENT;
    entry_points.realm_frame_cheats();
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25934), 40);
    current_data_segment = REALM_DATA_SEGMENT;
    entry_points.realm_frame_cheats();
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25934), 128);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 31992), 128);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25940), 128);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 31998), 128);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25932), 0) << "honor is off";
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 31996), 0) << "generalship is off";
    // SetUp does not touch this variable, so the test puts it back itself.
    current_data_segment = 0;
}

TEST_F(Cheats, StopAgeingStepsBackAgeAndCountedFamilySlots)
{
    const TraceId ageing = trace_id(0x1568, 0x013E);
    pc_write16(REALM_DATA_SEGMENT, 25920, 41);
    // The hook counts the nonzero entries here rather than matching them by position. Entries 0
    // and 2 are live, which makes two, so family slots 0 and 1 are looked at and slot 2 at 25950
    // is not.
    pc_write32(REALM_DATA_SEGMENT, 32000, 7); // two live family members
    pc_write32(REALM_DATA_SEGMENT, 32008, 9);
    // The age field starts at bit 13, so one year is 8192 and the low 13 bits must survive: 24581
    // becomes 16389. A field of 0 is left alone, as subtracting would borrow from nothing.
    pc_write32(REALM_DATA_SEGMENT, 25942, 3 * 8192 + 5);
    pc_write32(REALM_DATA_SEGMENT, 25946, 5);        // age field 0: untouched
    pc_write32(REALM_DATA_SEGMENT, 25950, 4 * 8192); // beyond the count
    entry_points.realm_cheat_override(ageing);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25920), 41) << "off: nothing";
    cheat_flags.stop_ageing = 1;
    // The answer is 0 although the age went from 41 to 40: the routine still runs, from the lower
    // age.
    EXPECT_EQ(entry_points.realm_cheat_override(ageing), 0);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25920), 40);
    EXPECT_EQ(pc_read32(REALM_DATA_SEGMENT, 25942), 2u * 8192 + 5);
    EXPECT_EQ(pc_read32(REALM_DATA_SEGMENT, 25946), 5u);
    EXPECT_EQ(pc_read32(REALM_DATA_SEGMENT, 25950), 4u * 8192);
    entry_points.realm_cheat_override(ageing);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25920), 40) << "a multiple of 10 stays";
    // The slip's segment is not the ageing routine.
    pc_write16(REALM_DATA_SEGMENT, 25920, 41);
    // The offset matches but the segment differs, so the hook must compare both halves of the id.
    entry_points.realm_cheat_override(trace_id(0x2568, 0x013E));
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 25920), 41);

    // Four live members: every kept slot steps back, the last one too.
    pc_write32(REALM_DATA_SEGMENT, 32004, 1);
    pc_write32(REALM_DATA_SEGMENT, 32012, 1);
    for (uint16_t j = 0; j < 4; ++j) {
        // Fields start at 2 to 5 so that none reaches 0, and the low bits hold j to show that they
        // are kept. Slot 3 goes from 40963 to 32771.
        pc_write32(REALM_DATA_SEGMENT, static_cast<uint16_t>(25942 + 4 * j), (j + 2u) * 8192 + j);
    }
    entry_points.realm_cheat_override(ageing);
    for (uint16_t j = 0; j < 4; ++j) {
        EXPECT_EQ(pc_read32(REALM_DATA_SEGMENT, static_cast<uint16_t>(25942 + 4 * j)), (j + 1u) * 8192 + j)
            << "slot " << j;
    }
}

TEST_F(Cheats, NoEncountersKeepsAndPutsBackTheCount)
{
    const TraceId encounter = trace_id(0x2706, 0x0C0A);
    const TraceId walk = trace_id(0x2706, 0x0000);
    pc_write16(REALM_DATA_SEGMENT, 15796, 1);
    cheat_flags.no_encounters = 1;
    entry_points.realm_cheat_override(encounter);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 15796), 3);
    // On this second call the word already holds 3. Keeping it again would lose the real count of
    // 1, so only the first value is kept.
    entry_points.realm_cheat_override(encounter);
    cheat_flags.no_encounters = 0;
    entry_points.realm_cheat_override(encounter);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 15796), 1) << "the first kept value comes back";
    // A walk begun since forgets the kept value.
    cheat_flags.no_encounters = 1;
    entry_points.realm_cheat_override(encounter);
    // The walk's entry drops the kept value. Without that, switching the cheat off would write the
    // old 1 over the 0 set below.
    entry_points.realm_cheat_override(walk);
    pc_write16(REALM_DATA_SEGMENT, 15796, 0);
    cheat_flags.no_encounters = 0;
    entry_points.realm_cheat_override(encounter);
    EXPECT_EQ(pc_read16(REALM_DATA_SEGMENT, 15796), 0);
}

TEST_F(Cheats, WalkMapCutsAllButEveryMthWaitOfTheWalk)
{
    // The return offset and segment of the one wait that may be cut. A wait reached from another
    // address is left alone, even one byte further on.
    pc_write16(STACK, 0x1102, 0x0214);
    pc_write16(STACK, 0x1104, 0x3DE7);
    cheat_flags.walk_map = 4;
    int answers[8];
    for (int& answer : answers) {
        // The wait's tick count starts at 0 for every turn. A cut wait gets 3 written here, and a
        // count that is already nonzero is not cut.
        pc_write8(REALM_DATA_SEGMENT, 12344, 0);
        answer = host_walk_map_cheat();
        if (answer != 0) {
            EXPECT_EQ(pc_read8(REALM_DATA_SEGMENT, 12344), 3);
        }
    }
    // With a setting of 4, three waits are cut and the fourth runs, then the cycle starts again.
    // The position in the cycle is kept between calls.
    const int expected[8] = {1, 1, 1, 0, 1, 1, 1, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(answers[i], expected[i]) << i;
    }
    pc_write8(REALM_DATA_SEGMENT, 12344, 1);
    EXPECT_EQ(host_walk_map_cheat(), 0) << "a tick already counted";
    pc_write8(REALM_DATA_SEGMENT, 12344, 0);
    pc_write16(STACK, 0x1102, 0x0215);
    EXPECT_EQ(host_walk_map_cheat(), 0) << "another caller's wait";
    pc_write16(STACK, 0x1102, 0x0214);
    // With a setting of 1 every wait is the one that runs, so nothing is cut.
    cheat_flags.walk_map = 1;
    EXPECT_EQ(host_walk_map_cheat(), 0);
}

TEST_F(Cheats, DuelWounds)
{
    const TraceId wound = trace_id(0x1000, 0x1624);
    // Both fighters start with one wound, so a changed word shows which of them the hook touched.
    // Fighter 0 is the player and 1 the opponent.
    pc_write16(DUEL_DATA_SEGMENT, 19896, 1);
    pc_write16(DUEL_DATA_SEGMENT, 19898, 1);
    cheat_flags.invulnerable_duel = 1;
    cheat_flags.one_blow_kills = 1;
    enter(0);
    EXPECT_EQ(entry_points.duel_cheat_override(wound), 1);
    EXPECT_EQ(cpu.sp, 0x1002) << "the skipped routine's return address is taken";
    EXPECT_EQ(pc_read16(DUEL_DATA_SEGMENT, 19896), 1);
    enter(1);
    EXPECT_EQ(entry_points.duel_cheat_override(wound), 0);
    EXPECT_EQ(cpu.sp, 0x1000);
    // The hook sets the count to 3 and lets the routine run, which then adds the fourth wound.
    EXPECT_EQ(pc_read16(DUEL_DATA_SEGMENT, 19898), 3);
    cheat_flags.invulnerable_duel = 0;
    enter(0);
    // The one-blow cheat is still on here, yet the player's wound is handled as usual.
    EXPECT_EQ(entry_points.duel_cheat_override(wound), 0);
    EXPECT_EQ(entry_points.duel_cheat_override(trace_id(0x1000, 0x1625)), 0);
}

// A battle unit record: its state, kind and side, speed and turn rate.
uint16_t battle_unit(int number, uint16_t state, uint16_t kind_side, uint16_t speed)
{
    // Records are 64 bytes apart, so unit 2 lies at 24234. Bit 0x0008 of the word at +4 marks the
    // enemy, and the low bits give the kind. The word at +34 is not set here: the hook writes it
    // from a table.
    uint16_t record = static_cast<uint16_t>(24106 + 64 * number);
    pc_write16(BATTLE_DATA_SEGMENT, record + 2, state);
    pc_write16(BATTLE_DATA_SEGMENT, record + 4, kind_side);
    pc_write16(BATTLE_DATA_SEGMENT, record + 32, speed);
    return record;
}

TEST_F(Cheats, FasterTroopsForThePlayersUnitsOnly)
{
    const TraceId figure_pass = trace_id(0x1000, 0x49C8);
    const TraceId speed = trace_id(0x1000, 0x2802);
    pc_write16(BATTLE_DATA_SEGMENT, 9944, 100);
    // The turn rate table has 12 bytes for each kind, so the entry of kind 2 is at 5404.
    pc_write16(BATTLE_DATA_SEGMENT, 5380 + 12 * 2, 7);
    uint16_t enemy = battle_unit(1, 4, 0x0008 | 2, 50);
    uint16_t player = battle_unit(2, 4, 2, 60);
    uint16_t marching = battle_unit(3, 3, 2, 70);
    cheat_flags.faster_troops = 2;
    enter(enemy);
    entry_points.battle_cheat_override(speed);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, 9944), 100);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, enemy + 32), 50);
    enter(player);
    entry_points.battle_cheat_override(speed);
    // A setting of 2 doubles all three: the factor 100 to 200, the table's turn rate 7 to 14 and
    // the speed 60 to 120.
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, 9944), 200);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 34), 14);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 32), 120);
    entry_points.battle_cheat_override(speed);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 32), 120) << "once per set-up";
    enter(marching);
    entry_points.battle_cheat_override(speed);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, 9944), 100) << "not in state 4: the saved factor";
    // A new figure pass allows one more boost and saves the factor afresh.
    enter(player);
    entry_points.battle_cheat_override(figure_pass);
    entry_points.battle_cheat_override(speed);
    // The speed grows from its present value, 120 to 240, because this test does not set it up
    // anew between passes. The turn rate always comes from the table and cannot build up in that
    // way.
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 32), 240);
    // Switched off: the turn rate and the factor go back, the speed stays.
    cheat_flags.faster_troops = 1;
    entry_points.battle_cheat_override(figure_pass);
    pc_write16(BATTLE_DATA_SEGMENT, 9944, 100);
    entry_points.battle_cheat_override(speed);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, 9944), 100);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 34), 7);
    EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, player + 32), 240);
}

TEST_F(Cheats, BattleRecordsOutsideTheTableAreNeverMarked)
{
    cheat_flags.faster_troops = 8;
    pc_write16(BATTLE_DATA_SEGMENT, 9944, 10);
    // Offsets below and past the 25 records: no mark is read or written.
    for (uint16_t record : {uint16_t{100}, uint16_t{24106 + 64 * 25}, uint16_t{0xFFF0}}) {
        enter(record);
        entry_points.battle_cheat_override(trace_id(0x1000, 0x49C8));
        pc_write16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(record + 32), 3);
        entry_points.battle_cheat_override(trace_id(0x1000, 0x2802));
        EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(record + 32)), 3) << record;
    }
}

TEST_F(Cheats, LossesAndRoutOfThePlayersUnits)
{
    struct Case {
        uint16_t side;
        uint16_t state;
        uint16_t missile;
        int16_t morale;
        uint16_t losses_after;
        int16_t morale_after;
    };
    // Losses are cleared for the player's units unless the word at +56 is 0xFFFF. Negative morale
    // is raised to 0 unless the state is 11. The two rules are separate, so the routed unit still
    // has its losses cleared.
    const Case cases[] = {
        {0, 3, 0, -5, 0, 0},       // player's unit, engaged
        {0, 3, 0xFFFF, -5, 9, 0},  // a missile record keeps its losses
        {0, 11, 0, -5, 0, -5},     // routed already: morale stays
        {0x0008, 3, 0, -5, 9, -5}, // enemy
    };
    cheat_flags.invulnerable_troops = 1;
    cheat_flags.never_rout = 1;
    for (const Case& c : cases) {
        // All rows reuse record 4, so each word the hooks look at is written afresh for every row.
        uint16_t unit = battle_unit(4, c.state, c.side, 0);
        pc_write16(BATTLE_DATA_SEGMENT, unit + 56, c.missile);
        pc_write16(BATTLE_DATA_SEGMENT, unit + 42, 9);
        pc_write16(BATTLE_DATA_SEGMENT, unit + 48, static_cast<uint16_t>(c.morale));
        enter(unit);
        entry_points.battle_cheat_override(trace_id(0x1000, 0x0A1C));
        entry_points.battle_cheat_override(trace_id(0x1000, 0x2424));
        EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, unit + 42), c.losses_after);
        EXPECT_EQ(static_cast<int16_t>(pc_read16(BATTLE_DATA_SEGMENT, unit + 48)), c.morale_after);
    }
}

TEST_F(Cheats, StealthSkipsNoticingUntilTheAlarm)
{
    cheat_flags.stealth = 1;
    struct Case {
        uint16_t offset;
        uint16_t argument;
        int skipped;
    };
    // The same entry can be skipped or run depending on its argument, as the two rows for 0x85E2
    // show. The last row is an entry the cheat does not know.
    const Case cases[] = {
        {0x85E2, 0, 1}, {0x85E2, 1, 0}, {0x2EB6, 3, 1}, {0x3CCE, 0, 1},
        {0xBA4C, 2, 1}, {0x6AC8, 2, 1}, {0x1234, 0, 0},
    };
    for (const Case& c : cases) {
        enter(c.argument);
        // A nonzero start value shows that the hook itself puts 0 in ax, the answer the caller
        // reads when the routine is skipped.
        cpu.ax = 0x55;
        EXPECT_EQ(entry_points.melee_cheat_override(trace_id(0x1000, c.offset)), c.skipped) << c.offset;
        EXPECT_EQ(cpu.sp, c.skipped ? 0x1002 : 0x1000);
        if (c.offset == 0x6AC8) {
            EXPECT_EQ(cpu.ax, 0) << "not noticed";
        }
    }
    // Here the routine is not skipped. The hook rewrites its second argument on the stack, 2 to 1,
    // before it runs.
    enter(3, 2);
    EXPECT_EQ(entry_points.melee_cheat_override(trace_id(0x1000, 0xAA12)), 0);
    EXPECT_EQ(pc_read16(STACK, 0x1004), 1) << "hostile becomes calm";
    enter(0, 2);
    entry_points.melee_cheat_override(trace_id(0x1000, 0xAA24));
    EXPECT_EQ(pc_read16(STACK, 0x1004), 2) << "the hero's own state";
    // Once the alarm is raised everything runs as usual.
    pc_write8(MELEE_DATA_SEGMENT, 13364, 1);
    enter(2);
    EXPECT_EQ(entry_points.melee_cheat_override(trace_id(0x1000, 0x6AC8)), 0);
    enter(3, 2);
    entry_points.melee_cheat_override(trace_id(0x1000, 0xAA12));
    EXPECT_EQ(pc_read16(STACK, 0x1004), 2);
}

TEST_F(Cheats, MeleeBlows)
{
    const TraceId blow = trace_id(0x1000, 0xA7CC);
    pc_write8(MELEE_DATA_SEGMENT, 13671, 1);
    enter(0);
    entry_points.melee_cheat_override(blow);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 13671), 0) << "the game's switch follows the cheat";
    cheat_flags.invulnerable_melee = 1;
    cheat_flags.one_blow_kills = 1;
    // Cleared beforehand, so that a mark here could only come from the call with argument 7.
    pc_write8(MELEE_DATA_SEGMENT, 40472 + 7, 0);
    for (uint16_t i : {uint16_t{0}, uint16_t{3}, uint16_t{7}}) {
        enter(i);
        EXPECT_EQ(entry_points.melee_cheat_override(blow), 0);
    }
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 13671), 1);
    // Only characters 1 to 6 get the mark. The routine itself still runs for all three calls.
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 40472 + 3), 1);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 40472), 0) << "the hero is spared";
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 40472 + 7), 0) << "beyond the six others";
}

TEST_F(Cheats, MeleeWalkingStepForTheHeroOnly)
{
    const TraceId step = trace_id(0x1000, 0x876E);
    pc_write8(MELEE_DATA_SEGMENT, 13668, 1);
    pc_write16(MELEE_DATA_SEGMENT, 88, 10);
    pc_write8(MELEE_DATA_SEGMENT, 44796, 0);
    cheat_flags.walk_melee = 8;
    enter(0);
    entry_points.melee_cheat_override(step);
    // A setting of 8 is split in two: the step grows from 1 to 4 pixels and the wait shrinks by
    // the 2 left over, 10 to 5.
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 13668), 4);
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, 88), 5) << "the remaining factor 2 halves the wait";
    // Another character walks with the game's own step.
    enter(2);
    entry_points.melee_cheat_override(step);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 13668), 1);
    // Mid-step with 2 pixels to go the hero takes 2-pixel steps.
    pc_write8(MELEE_DATA_SEGMENT, 44796, 2);
    pc_write16(MELEE_DATA_SEGMENT, 88, 9);
    enter(0);
    entry_points.melee_cheat_override(step);
    EXPECT_EQ(pc_read8(MELEE_DATA_SEGMENT, 13668), 2);
    EXPECT_EQ(pc_read16(MELEE_DATA_SEGMENT, 88), 2);
}

} // namespace
