// The melee's driver loading, its timer and keyboard hand-over and its
// speed calibration.
#include <gtest/gtest.h>

#include <string>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/arena.h"
#include "machine/pc/pit.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_rig.h"
#include "tests/support/scripted_ports.h"

namespace {

class MeleeSystem : public MeleeRig {
  protected:
    // Loads the driver of the display kind as the start-up does.
    int load_driver(uint8_t kind)
    {
        put8(MELEE_DISPLAY_KIND, kind);
        // The result is the exit status if the loader ends the run, and -1 if it returns normally.
        return exit_status([this] { call(melee_load_driver, {}); });
    }
    // An entry of the jump table is a five-byte far jump: the opcode, the offset at byte 1 and the
    // segment at byte 3. Entry 2 therefore has its offset at byte 11 and its segment at byte 13.
    uint16_t entry_offset(int e) { return get16(static_cast<uint16_t>(MELEE_DRIVER_JUMP_TABLE + 5 * e + 1)); }
    uint16_t entry_segment(int e)
    {
        return get16(static_cast<uint16_t>(MELEE_DRIVER_JUMP_TABLE + 5 * e + 3));
    }
    // A resident driver's header at the segment.
    void header(uint16_t segment, uint16_t code_segment, uint8_t first, uint16_t count)
    {
        // The fill reads the code segment at byte 40, the first entry number at 46, the entry
        // count at 48 and one offset word per entry from 50 on. The offsets written here count up
        // from 0x100, so each entry can be told from its neighbours.
        pc_write16(segment, 40, code_segment);
        pc_write8(segment, 46, first);
        pc_write16(segment, 48, count);
        for (uint16_t k = 0; k < count && k < 60; ++k) {
            pc_write16(segment, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + k));
        }
    }
};

TEST_F(MeleeSystem, ThePlanarDriverOfDisplayKindFourLoadsAt4887)
{
    folder.write("EPLATES.BRL", eplates_overlay());
    EXPECT_EQ(load_driver(4), -1);
    EXPECT_EQ(get8(MELEE_GRAPHICS_KIND), 2);
    EXPECT_EQ(get16(MELEE_DRIVER_SEGMENT), 0x4887);
    EXPECT_EQ(get16(MELEE_OVERLAY_PARAMS), 0x4887);
    // Each entry takes its offset from the header of the loaded driver and the segment it was
    // loaded at, so the expected offsets are read back from memory and not written out here.
    for (int e = 0; e < 48; ++e) {
        EXPECT_EQ(entry_segment(e), 0x4887) << e;
        EXPECT_EQ(entry_offset(e), pc_read16(0x4887, static_cast<uint16_t>(50 + 2 * e))) << e;
    }
    EXPECT_EQ(get8(MELEE_DRIVER_JUMP_TABLE + 5 * 47), 0xEA); // the opcode stays
    // The block is shrunk to the driver's end and 8 paragraphs.
    uint16_t need = static_cast<uint16_t>(pc_read16(0x4887, 42) + (pc_read16(0x4887, 44) >> 4) - 0x4887 + 8);
    // Without this flag the test would pass if no block began at 0x4887, because the size check
    // would never run.
    bool found = false;
    for (int i = 0; i < dos_arena_count(); ++i) {
        if (dos_arena_blocks()[i].segment == 0x4887) {
            found = true;
            EXPECT_EQ(dos_arena_blocks()[i].size, need);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(MeleeSystem, DisplayKindThreeTakesModeArgumentFourAndOthersLoadNothing)
{
    folder.write("HPLATES.BRL", eplates_overlay());
    EXPECT_EQ(load_driver(3), -1);
    EXPECT_EQ(get8(MELEE_GRAPHICS_KIND), 0);
    EXPECT_EQ(get8(MELEE_VIDEO_MODE_ARG), 4);
    // Values the loader would not leave behind, so that a display kind without a driver can be
    // seen to change neither of them.
    put8(MELEE_GRAPHICS_KIND, 9);
    put16(MELEE_DRIVER_SEGMENT, 0);
    EXPECT_EQ(load_driver(6), -1);
    EXPECT_EQ(get8(MELEE_GRAPHICS_KIND), 9);
    EXPECT_EQ(get16(MELEE_DRIVER_SEGMENT), 0);
}

TEST_F(MeleeSystem, LoadFailuresEndWith255AndTheirTextWithNoEarlierResults)
{
    struct Case {
        const char* what;
        uint16_t arena_end; // 0: the file is missing
        bool write_file;
        size_t text;
    };
    // 4887h + 400h + a little: the block is too small for the driver.
    const Case cases[] = {{"missing", 0x9FFF, false, 2},
                          {"too big", 0x4886 + 0x400 + 0x40, true, 3},
                          {"no memory", 0x4886 + 0x200, true, 1}};
    // The second arena has room for 0x440 paragraphs, which is enough for the block but not for
    // the driver in it. The third has only 0x200, so the block itself cannot be had.
    for (const Case& c : cases) {
        if (c.write_file) {
            folder.write("EPLATES.BRL", eplates_overlay());
        } else {
            folder.remove("EPLATES.BRL");
        }
        dos_arena_reset(0x4886, c.arena_end);
        // A marker where the first offset word of the driver would land. It survives only if the
        // load fails before it writes to the block.
        pc_write8(0x4887, 50, 0x5A);
        hand_over(hand_over::DISPLAY_KIND, 4);
        hand_over8(hand_over::MELEE_MISSION, 1);
        // Both results start as the opposite of their presets, 0 and 1, so a run that ends without
        // presetting them is noticed.
        hand_over(hand_over::FIGHT_WON, 1);
        hand_over(hand_over::MELEE_FLOOR_RESULT, 0);
        testing::internal::CaptureStderr();
        // The whole hand-over is run, not just the loader, because the results have to be preset
        // even when the load ends the run.
        int status = exit_status([this] { call(melee_read_handover, {}); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 255) << c.what;
        EXPECT_NE(err.find("brawl: " + BrawlBuilder::load_failure_texts()[c.text]), std::string::npos)
            << c.what << ": " << err;
        EXPECT_EQ(hand_over(hand_over::FIGHT_WON), 0) << c.what;
        EXPECT_EQ(hand_over(hand_over::MELEE_FLOOR_RESULT), 1) << c.what;
        EXPECT_EQ(pc_read8(0x4887, 50), 0x5A) << c.what << ": nothing written";
    }
}

TEST_F(MeleeSystem, ADriverLoadedElsewhereThanThePlanarSegmentEndsWith255)
{
    folder.write("EPLATES.BRL", eplates_overlay());
    // The first block of an arena begins one paragraph after the arena's start, so this one gives
    // 0x5001 instead of the 0x4887 that the planar driver needs.
    dos_arena_reset(0x5000, 0x9FFF);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_driver(4), 255);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("brawl: the graphics driver was loaded at 5001"), std::string::npos) << err;
}

TEST_F(MeleeSystem, TheTableTakesTheHeadersEntriesAndRefusesABadHeader)
{
    // Three entries from number 10 on fill 10, 11 and 12. The marks in 9 and 13 show that nothing
    // is written on either side.
    header(0x6000, 0x1234, 10, 3);
    put16(MELEE_DRIVER_JUMP_TABLE + 5 * 9 + 1, 0x9999);
    put16(MELEE_DRIVER_JUMP_TABLE + 5 * 13 + 1, 0x9999);
    call_far(melee_fill_driver_table, {0x6000});
    EXPECT_EQ(entry_offset(9), 0x9999);
    EXPECT_EQ(entry_offset(13), 0x9999);
    for (int e = 10; e <= 12; ++e) {
        EXPECT_EQ(entry_offset(e), 0x100 + e - 10);
        EXPECT_EQ(entry_segment(e), 0x1234);
    }
    // A count of 0 is refused, and so is a range that runs past entry 106: 101 + 7 and 106 + 2
    // both come to 108. The header after the loop, 100 + 7 = 107, just fits and is accepted.
    for (auto [first, count] : std::vector<std::pair<uint8_t, uint16_t>>{{0, 0}, {101, 7}, {106, 2}}) {
        header(0x6000, 0x1234, first, count);
        testing::internal::CaptureStderr();
        int status = exit_status([this] { call_far(melee_fill_driver_table, {0x6000}); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 99);
        EXPECT_NE(err.find("brawl: the driver at segment 6000"), std::string::npos) << err;
    }
    header(0x6000, 0x1234, 100, 7);
    EXPECT_EQ(exit_status([this] { call_far(melee_fill_driver_table, {0x6000}); }), -1);
}

TEST_F(MeleeSystem, TheTimerHookMeasuresTheFrameOrFallsBack)
{
    // The count falls by two per tick of a 17024-tick frame.
    ScriptedPorts& ports = scripted_ports;
    ports = ScriptedPorts{};
    ports.step = 2 * 17024;
    runtime_hooks.port_in_hook = scripted_port_in;
    // The vector of interrupt 8, the timer, lies at 8 * 4 = 0x20 in segment 0, offset first and
    // segment second.
    pc_write16(0, 0x20, 0x1111);
    pc_write16(0, 0x22, 0xF000);
    call_far(melee_timer_hook, {});
    EXPECT_EQ(get16(MELEE_TIMER_FRAME_PERIOD), 17024);
    EXPECT_EQ(get16(MELEE_TIMER_RATE), 4);
    EXPECT_EQ(get8(MELEE_TIMER_SYNCHRONISED), 1);
    EXPECT_EQ(get16(MELEE_TIMER_DIVISOR), 17024);
    // The total is a 32-bit value with its low word first. 0x85000 is 32 times the frame of 17024
    // ticks.
    EXPECT_EQ(get16(MELEE_TIMER_TICK_TOTAL) | get16(MELEE_TIMER_TICK_TOTAL + 2) << 16, 0x00085000u);
    EXPECT_EQ(get8(MELEE_TIMER_INSTALLED), 1);
    EXPECT_EQ(pc_read16(0, 0x20), BrawlBuilder::TIMER_HANDLER);
    EXPECT_EQ(pc_read16(0, 0x22), MELEE_ASM_SEGMENT);

    // With a port that never changes no frame can be measured. The hook then takes a fixed period
    // of 19886 ticks, about 60 frames a second on the PIT's clock, and marks the timer as not
    // synchronised.
    ports.stuck = true;
    call_far(melee_timer_hook, {});
    EXPECT_EQ(get16(MELEE_TIMER_FRAME_PERIOD), 19886);
    EXPECT_EQ(get16(MELEE_TIMER_RATE), 5);
    EXPECT_EQ(get8(MELEE_TIMER_SYNCHRONISED), 0);
}

TEST_F(MeleeSystem, RemovingTheHandlersGivesBackTheVectorsAndTheBiosRate)
{
    // The vectors of interrupts 8 and 9, timer and keyboard, get four different words, so a
    // swapped offset, segment or vector would show after the removal.
    pc_write16(0, 0x20, 0x1111);
    pc_write16(0, 0x22, 0xF000);
    pc_write16(0, 0x24, 0x2222);
    pc_write16(0, 0x26, 0xF001);
    // Key state left from before, with Num Lock set in the BIOS flag byte at 0040:0017. Installing
    // the handlers must clear all of it, or a key would seem held from the start.
    put8(MELEE_KEY_STICK_X, 90);
    put8(MELEE_ENTER_HELD, 0xFF);
    pc_write8(0x40, 0x17, 0x20);
    call(melee_install_handlers, {});
    EXPECT_EQ(pc_read16(0, 0x24), MELEE_KEYBOARD_HANDLER);
    EXPECT_EQ(pc_read16(0, 0x26), MELEE_KEYBOARD_HANDLER_SEGMENT);
    EXPECT_EQ(get8(MELEE_KEY_STICK_X), 0);
    EXPECT_EQ(get8(MELEE_ENTER_HELD), 0);
    EXPECT_EQ(pc_read8(0x40, 0x17), 0);
    EXPECT_EQ(count(100), 1);
    call(melee_remove_handlers, {});
    EXPECT_EQ(pc_read16(0, 0x20), 0x1111);
    EXPECT_EQ(pc_read16(0, 0x22), 0xF000);
    EXPECT_EQ(pc_read16(0, 0x24), 0x2222);
    EXPECT_EQ(pc_read16(0, 0x26), 0xF001);
    EXPECT_EQ(get8(MELEE_TIMER_INSTALLED), 0);
    // The PIT takes a reload of 0 as 65536, which gives the BIOS rate of about 18.2 ticks a
    // second.
    EXPECT_EQ(pit_ch0_reload(), 0); // 65536
}

TEST_F(MeleeSystem, FifteenThousandCalibrationPassesAreAFastMachine)
{
    // The limit and the value just below it: 15000 passes still count as fast, 14999 as slow.
    for (uint32_t passes : {15000u, 14999u}) {
        wait_sites.clear();
        put8(MELEE_SLOW_MACHINE, 0);
        put8(MELEE_WALKING_STEP, 1);
        uint32_t n = 0;
        // Each wait of the calibration loop asks here. The answer is 0 until the chosen pass and
        // 15 on it, which ends the loop, so the test sets the pass count exactly.
        wait_answer = [&n, passes](uint16_t) { return static_cast<uint16_t>(++n == passes ? 15 : 0); };
        call(melee_calibrate_speed, {});
        EXPECT_EQ(n, passes);
        EXPECT_EQ(wait_sites.front(), 0x072B);
        EXPECT_EQ(get8(MELEE_SLOW_MACHINE), passes < 15000 ? 1 : 0);
        // A slow machine walks in steps of 2 in place of 1.
        EXPECT_EQ(get8(MELEE_WALKING_STEP), passes < 15000 ? 2 : 1);
        // The calibration must leave neither its counting nor its timer handler running.
        EXPECT_EQ(get8(MELEE_TICK_COUNTING), 0);
        EXPECT_EQ(get8(MELEE_TIMER_INSTALLED), 0);
    }
}

} // namespace
