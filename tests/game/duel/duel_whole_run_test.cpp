// The whole duel through mod_run_game and the duel's real entry: the
// kit's folder and fight, scripted keys, the results on the strategic
// program's resume.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "host/cheats.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/duel_run.h"
#include "tests/support/clash_fight.h"

namespace {

// PC keyboard scan codes without the 0x80 release bit, since script_scan takes press or release as
// its own argument.
constexpr uint8_t SCAN_ENTER = 0x1C, SCAN_UP = 0x48, SCAN_DOWN = 0x50;

// Drives the whole program rather than single routines. A test scripts its keys and inputs before
// prepare(), installs its hooks after it, then calls run() once and reads the results, the
// recorded sound calls and the duel's own words.
class DuelWholeRun : public DuelRun {
  protected:
    // By turns Up to close in within reach (each wound knocks the
    // opponent back), then the attack key held.
    void close_in_and_attack()
    {
        // Twenty rounds, at base 1, 301 and so on up to 5701. In the first, Up is down from 1 to
        // 61 and Enter from 62 to 300, and Up goes down again at 301, so the two keys are not held
        // together.
        for (uint64_t base = 1; base < 6000; base += 300) {
            host.script_scan(base, SCAN_UP, true);
            host.script_scan(base + 60, SCAN_UP, false);
            host.script_scan(base + 61, SCAN_ENTER, true);
            host.script_scan(base + 299, SCAN_ENTER, false);
        }
    }
    // Counts the recorded calls of one sound entry that carried this argument, which tells one
    // sound from another played through the same entry.
    int sounds(int entry, uint16_t argument) const
    {
        return static_cast<int>(
            std::count_if(recorder.sound.begin(), recorder.sound.end(),
                          [&](const SoundCall& c) { return c.entry == entry && c.argument == argument; }));
    }
    // Counts the calls of an entry whatever their argument, for checks that the entry was used at
    // all or not at all.
    int sounds(int entry) const
    {
        return static_cast<int>(std::count_if(recorder.sound.begin(), recorder.sound.end(),
                                              [&](const SoundCall& c) { return c.entry == entry; }));
    }
};

TEST_F(DuelWholeRun, AttacksHeldAgainstAPassiveOpponentWinWithFourWoundsGiven)
{
    close_in_and_attack();
    prepare();
    EXPECT_EQ(run(), 0);
    // An assertion that stops the test, because the flags below mean something only once the
    // strategic program has resumed.
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.won, 1);
    EXPECT_EQ(results.lost, 0);
    EXPECT_EQ(results.withdrew, 0);
    EXPECT_EQ(results.wounded, 0);
    EXPECT_EQ(sounds(1, 22), 4) << "each of the opponent's wounds";
    // The wounds are 16-bit words with the player's first, so the opponent's lies 2 bytes on. It
    // must agree with the count of sound 22 above.
    EXPECT_EQ(duel16(DUEL_FIGHTER_WOUNDS + 2), 4);
}

TEST_F(DuelWholeRun, AStrongAttackingOpponentFellsAPlayerWhoDoesNothing)
{
    // The same tactics and difficulty as in the invulnerable case below, so that the two runs
    // differ in the cheat and in the Alt+Q that ends the other one.
    clash_attacking_tactics(clash);
    inputs = {{hand_over::DIFFICULTY, 4}};
    prepare();
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.won, 0);
    EXPECT_EQ(results.lost, 1);
    EXPECT_EQ(results.withdrew, 0);
    EXPECT_EQ(results.wounded, 1);
    // The invulnerable run lasts until its key at 2000. Losing sooner than that here shows that
    // its unwounded player had time enough to be felled.
    EXPECT_LT(host.frames, 2000u) << "well within the invulnerable case's frames";
}

TEST_F(DuelWholeRun, HoldingDownWithdrawsAfterThe33rdCountedPass)
{
    // Pressed at 1 and not released, so the key stays down until the duel ends by itself.
    host.script_scan(1, SCAN_DOWN, true);
    prepare();
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.won, 0);
    EXPECT_EQ(results.lost, 0);
    EXPECT_EQ(results.withdrew, 1);
    // The pass count is left in the duel's data when the run ends, so it shows the very pass that
    // withdrew.
    EXPECT_EQ(duel16(19056), 33);
}

TEST_F(DuelWholeRun, AltQEndsTheGameWithTheHooksUndone)
{
    // A BIOS key word: scan code 0x10 for Q in the high byte and no character in the low one, as
    // Alt combinations give.
    host.script_key(0x1000, 200);
    prepare();
    // Start values that a vector is unlikely to hold, so the comparisons below fail if
    // before_fight is not called.
    uint16_t timer_offset = 0xFFFF, keyboard_offset = 0xFFFF;
    // Interrupt vectors take 4 bytes each from address 0, so the timer's, number 8, is at 0x20 and
    // the keyboard's, number 9, at 0x24. Their offsets are noted before the fight and must be back
    // after it.
    programs.before_fight = [&](int) {
        timer_offset = pc_read16(0, 0x20);
        keyboard_offset = pc_read16(0, 0x24);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(results.resumed);
    EXPECT_EQ(sounds(6), 1) << "sdrv_stop";
    EXPECT_EQ(pc_read16(0, 0x20), timer_offset);
    EXPECT_EQ(pc_read16(0, 0x24), keyboard_offset);
    // A reload of 0 makes the timer chip count the full 65536, the PC's usual rate of about 18.2
    // ticks a second.
    EXPECT_EQ(pit_ch0_reload(), 0u);
}

// What the run-time's write() wrote to handle 2, seen at its entry through
// the override slot (answering 0, so every routine runs).
std::string handle2;

int write_spy(TraceId id)
{
    // At the routine's entry the stack holds a one-word return address, then the handle at sp + 2,
    // the text's offset at sp + 4 and the count at sp + 6.
    if (id == trace_id(0x1000, 0x434C) && pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)) == 2) {
        uint16_t text = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
        uint16_t count = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6));
        // The text is copied by its count, not up to a zero byte, and the cast keeps the address
        // within the 64 KB segment.
        for (uint16_t i = 0; i < count; ++i) {
            handle2 += static_cast<char>(pc_read8(DUEL_DATA_SEGMENT, static_cast<uint16_t>(text + i)));
        }
    }
    return 0;
}

TEST_F(DuelWholeRun, ASheetMissingEndsWith99AndHandsOnNoResults)
{
    // Handed in as 1, so the zeros expected at the end cannot be values that merely passed
    // through.
    inputs = {{hand_over::FIGHT_WON, 1}, {hand_over::FIGHT_LOST, 1}, {hand_over::FIGHT_WITHDREW, 1}};
    prepare({3});
    // The string is global and outlives a test, so text from an earlier run must go first.
    handle2.clear();
    entry_points.duel_cheat_override = write_spy;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // The duel's own line, then the host's naming the file to replace.
    EXPECT_NE(
        err.find("clash: SHEET3.PIC: No such file or directory\ntessarin: DUEL.DAT is damaged: it has no "
                 "item SHEET3.PIC: replace it with a fresh copy from the release disks\n"),
        std::string::npos)
        << err;
    EXPECT_EQ(handle2, "SHEET3.PIC: No such file or directory\n") << "the perror line";
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.won, 0);
    EXPECT_EQ(results.lost, 0);
    EXPECT_EQ(results.withdrew, 0);
}

// The sound mode the resume reads: as handed in when the sound is off and
// no key comes (and then no sound command plays, though the music mode is
// still set), switched by Alt+V.
struct SoundModeCase {
    // The mode handed to the duel, where 2 is sound off.
    uint16_t mode;
    bool alt_v;
    uint16_t resumed;
};

// The fixture is already a gtest test class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DuelSoundModeRun : public DuelWholeRun, public testing::WithParamInterface<SoundModeCase> {};

TEST_P(DuelSoundModeRun, ReachesTheResumeAsHandedInOrAsAltVSwitchedIt)
{
    const SoundModeCase& c = GetParam();
    inputs = {{hand_over::SOUND_EFFECTS_MODE, c.mode}};
    close_in_and_attack();
    if (c.alt_v) {
        // Falls inside the first held attack, 62 to 300, so the switch happens while the fight is
        // going on.
        host.script_key(0x2F00, 100);
    }
    prepare();
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.sound, c.resumed);
    // The same script lands blows as in the plain win, so silence on entry 1 comes from the mode
    // and not from a lack of events.
    if (c.mode == 2) {
        EXPECT_EQ(sounds(1), 0);
        EXPECT_GT(sounds(4), 0) << "the music mode is not the switch's";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DuelSoundModeRun,
                         testing::Values(SoundModeCase{2, false, 2}, SoundModeCase{0, true, 1}),
                         [](const testing::TestParamInfo<SoundModeCase>& info) {
                             // The suffix must be unique among the cases. alt_v is enough while
                             // there is just one case with it and one without.
                             return info.param.alt_v ? "AltV" : "SoundOff";
                         });

TEST_F(DuelWholeRun, OneBlowKillsEndsTheWonDuelAfterOneLandedBlow)
{
    // The cheat flags are global: cleared here for a known start, and again after the run so that
    // they do not leak into later tests.
    host_cheats_reset();
    cheat_flags.one_blow_kills = 1;
    close_in_and_attack();
    prepare();
    entry_points.duel_cheat_override = duel_cheat_hook;
    EXPECT_EQ(run(), 0);
    host_cheats_reset();
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.won, 1);
    // The plain win counts four of these sounds. The cheat must end the duel at the first.
    EXPECT_EQ(sounds(1, 22), 1) << "one landed blow";
}

TEST_F(DuelWholeRun, InvulnerableDuelKeepsTheLostScriptsPlayerUnwounded)
{
    host_cheats_reset();
    cheat_flags.invulnerable_duel = 1;
    clash_attacking_tactics(clash);
    inputs = {{hand_over::DIFFICULTY, 4}};
    // The player does nothing and cannot be wounded, so the key is what ends this run.
    host.script_key(0x1000, 2000);
    prepare();
    entry_points.duel_cheat_override = duel_cheat_hook;
    EXPECT_EQ(run(), 0);
    host_cheats_reset();
    EXPECT_FALSE(results.resumed) << "Alt+Q after 2000 frames";
    EXPECT_EQ(duel16(DUEL_FIGHTER_WOUNDS), 0);
    EXPECT_EQ(sounds(1, 26), 0) << "no wound of the player's";
    EXPECT_GE(host.frames, 2000u);
}

} // namespace
