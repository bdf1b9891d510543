// The AdLib driver's music player on synthetic sequences: note events,
// gates and gaps, the two loops, the end of a sequence and its completion
// routines, slides and volume steps, the voice and instrument programming,
// and the bound on events read in one tick.
#include <gtest/gtest.h>

#include "tests/sound/adlib_test_rig.h"

namespace {

constexpr uint16_t SEQ = 600; // free room between the instruments and the game's sequences

// Loads the image with `events` at SEQ, resets, starts record r on it.
void play(AdlibRig& rig, int r, const std::vector<uint8_t>& events, uint16_t on_end = 0)
{
    // The event bytes must go into the image before start() loads it; the record is started last
    // because the start resets the driver. With on_end left at 0, an FD event replays the sequence
    // instead of calling a routine.
    rig.image.sequence(SEQ, events);
    rig.start();
    adlibdrv_start_record(adlib_record(r), SEQ, on_end);
}

// The note the record holds after each of n ticks.
std::vector<int> notes_per_tick(AdlibRig& rig, int r, int n)
{
    // Sampling comes after each tick, so element 0 already shows the first event's note. A 0 in
    // the result marks the tick at which the closing pair 00 00 was read.
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        rig.tick();
        out.push_back(AdlibRig::rec8(r, ADLIB_REC_NOTE));
    }
    return out;
}

// The key bit of channel c after each of n ticks.
std::vector<int> key_per_tick(AdlibRig& rig, uint8_t c, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        rig.tick();
        // Bit 20h of registers B0 to B8 is the OPL2 key-on bit. It is read from the shadow copy,
        // so a tick that writes nothing still reports the state left by earlier ticks.
        out.push_back((AdlibRig::shadow(uint8_t(0xB0 + c)) & 0x20) != 0);
    }
    return out;
}

TEST(AdlibPlayer, StartedRecordReadsItsFirstEventAtTheNextTick)
{
    AdlibRig rig;
    play(rig, 0, {0xFC, 0x00, 0xF9, 0x3F, 3, 60, 0x00, 0x00});
    // Starting a record only sets its wait to 1 and touches no chip register. The next tick counts
    // that down to 0 and reads the instrument, the volume and the note in one go.
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 1);
    EXPECT_TRUE(rig.writes.empty());
    // A wait of 3 keeps the key down for ticks 1 to 3. Tick 4 reads the pair 00 00, which releases
    // the voice.
    EXPECT_EQ(key_per_tick(rig, 0, 5), (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0) << "a wait of 0 ends the record";
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_INSTRUMENT), 0);
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_VOLUME), 0x3F);
}

TEST(AdlibPlayer, LoopAPlaysItsStretchCountPlusOneTimes)
{
    AdlibRig rig;
    // FF 00 marks the start of the stretch and FF 02 asks for two more passes, so 60, 61 sounds
    // three times. The loop events take no tick of their own: 70 follows the last 61 directly.
    play(rig, 1, {1, 50, 0xFF, 0x00, 1, 60, 1, 61, 0xFF, 0x02, 1, 70, 0x00, 0x00});
    EXPECT_EQ(notes_per_tick(rig, 1, 9), (std::vector<int>{50, 60, 61, 60, 61, 60, 61, 70, 0}));
    EXPECT_EQ(AdlibRig::rec8(1, ADLIB_REC_WAIT), 0);
}

TEST(AdlibPlayer, LoopBAroundLoopA)
{
    AdlibRig rig;
    // FE 00 and FE 01 enclose the inner FF pair. The outer repeat has to run the inner loop
    // afresh, giving 40, 50, 50 twice before the 60.
    play(rig, 0, {0xFE, 0x00, 1, 40, 0xFF, 0x00, 1, 50, 0xFF, 0x01, 0xFE, 0x01, 1, 60, 0x00, 0x00});
    EXPECT_EQ(notes_per_tick(rig, 0, 8), (std::vector<int>{40, 50, 50, 40, 50, 50, 60, 0}));
    // The sequence has twelve bytes up to and including FE 01, so SEQ + 12 is the address of the
    // event pair 1, 60. Both loop starts have moved there, past the finished stretch.
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_LOOP_A), SEQ + 12) << "both loops end behind FE";
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_LOOP_B), SEQ + 12);
}

TEST(AdlibPlayer, EndWithoutCompletionRoutinePlaysAgain)
{
    AdlibRig rig;
    // FD sits right behind the second note, and the third tick already holds 40 again, so going
    // back to the start costs no tick.
    play(rig, 2, {1, 40, 1, 41, 0xFD});
    EXPECT_EQ(notes_per_tick(rig, 2, 5), (std::vector<int>{40, 41, 40, 41, 40}));
}

TEST(AdlibPlayer, EndRunsTheCompletionRoutineAndReadsOn)
{
    AdlibRig rig;
    // Handler 1935 starts record 5 at 5444 with completion routine 1883,
    // which starts it again at the ending sequence; reading goes on there
    // in the same tick.
    rig.image.sequence(5444, {2, 45, 0xFD});
    // play() is not used here, because handler 1935 itself sets the record's start and completion
    // routine.
    rig.start();
    rig.handler(1935);
    EXPECT_EQ(notes_per_tick(rig, 5, 3), (std::vector<int>{45, 45, 0}));
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_START), ADLIB_END_SEQUENCE);
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_ON_END), 0);
    EXPECT_EQ(AdlibRig::rec8(5, ADLIB_REC_WAIT), 0);
    // The position is one two-byte event past the start of the ending sequence, which shows that
    // its 00 00 pair was read in the same tick as the FD.
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_POSITION), ADLIB_END_SEQUENCE + 2);
}

TEST(AdlibPlayer, EventsWithoutANoteStopTheRecordInsteadOfHoldingTheTick)
{
    // In each case reading can go round without meeting a wait, so only the limit on events per
    // tick ends it. The first case runs into that in its first tick; the other two play note 60
    // for one tick and reach FD in the second.
    struct Case {
        const char* name;
        std::vector<uint8_t> events;
        uint16_t on_end;
        bool sounds_first;
    } cases[] = {
        {"a sequence without a note", {0xFC, 0x00, 0xF9, 0x20, 0xFD}, 0, false},
        {"completion routine that returns at once", {1, 60, 0xFA, 0x00, 0xFD}, 521, true},
        {"completion routine that changes another record", {1, 60, 0xFD}, 1950, true},
    };
    for (const Case& c : cases) {
        AdlibRig rig;
        play(rig, 0, c.events, c.on_end);
        rig.tick();
        EXPECT_EQ((AdlibRig::shadow(0xB0) & 0x20) != 0, c.sounds_first) << c.name;
        rig.tick();
        EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0) << c.name;
        EXPECT_EQ(AdlibRig::shadow(0xB0) & 0x20, 0) << c.name << ": released";
        // This allows twenty register writes for each event of one tick's limit. A record that
        // kept looping past the limit would exceed it.
        EXPECT_LT(rig.writes.size(), 20 * SDRV_EVENTS_PER_TICK_MAX) << c.name;
        size_t writes = rig.writes.size();
        // A further tick must add no writes: a record stopped by the limit is left at wait 0 and
        // is not read again.
        rig.tick();
        EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0) << c.name;
        EXPECT_EQ(rig.writes.size(), writes) << c.name << ": stays stopped";
    }
}

TEST(AdlibPlayer, GateReleasesGapTicksBeforeTheNextEvent)
{
    AdlibRig rig;
    play(rig, 0, {0xFB, 0x02, 5, 60, 5, 62, 0x00, 0x00});
    // With a gap of 2, a wait of 5 counts 5, 4, 3 with the key down and releases on reaching 2.
    // That gives three ticks on and two off for each note, then silence.
    EXPECT_EQ(key_per_tick(rig, 0, 11), (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0}));
}

TEST(AdlibPlayer, WaitOneGapZeroReleasesAndKeysOnInTheSameTick)
{
    AdlibRig rig;
    play(rig, 0, {1, 60, 1, 62, 0x00, 0x00});
    rig.tick();
    // Clearing the log leaves just the second tick's writes, so the three B0 values below belong
    // to the change from note 60 to 62.
    rig.writes.clear();
    rig.tick();
    std::vector<uint8_t> b0 = AdlibRig::values_of(0xB0);
    ASSERT_EQ(b0.size(), 3u) << "release, frequency, key on";
    EXPECT_EQ(b0[0] & 0x20, 0);
    EXPECT_EQ(b0[2] & 0x20, 0x20);
}

TEST(AdlibPlayer, GapEqualToTheWaitNeverReleases)
{
    AdlibRig rig;
    play(rig, 0, {0xFB, 0x03, 3, 60, 3, 62, 0x00, 0x00});
    rig.tick();
    rig.writes.clear();
    // The wait counts down from 3 to 2, 1, 0 and is not equal to the gap of 3 after any countdown.
    // These five ticks are the rest of the two notes' six; a seventh would reach the end of the
    // sequence.
    EXPECT_EQ(key_per_tick(rig, 0, 5), (std::vector<int>{1, 1, 1, 1, 1}));
    for (uint8_t v : AdlibRig::values_of(0xB0)) {
        EXPECT_EQ(v & 0x20, 0x20) << "the next note changes only the frequency";
    }
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_NOTE), 62);
}

TEST(AdlibPlayer, SlideKeepsGoingAfterTheSequenceEnds)
{
    AdlibRig rig;
    play(rig, 0, {0xFA, 0x05, 2, ADLIB_NOTE_A4, 0x00, 0x00});
    rig.tick(); // the note (F-number 241h), then the first slide step
    EXPECT_EQ(AdlibRig::shadow(0xA0), 0x46);
    // The note ends at the third tick, but all seven ticks add 5: 241h + 35 = 264h. The low byte
    // becomes 64h and the high bits stay 2.
    rig.ticks(6);
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0);
    EXPECT_EQ(AdlibRig::shadow(0xA0), 0x41 + 7 * 5);
    EXPECT_EQ(AdlibRig::shadow(0xB0), (4 << 2) | 0x02) << "released, block and high bits kept";
}

TEST(AdlibPlayer, NegativeSlideCarriesIntoTheHighBits)
{
    AdlibRig rig;
    // The slide byte is signed: C0h is -64 a tick. The second step takes 201h to 1C1h, so the
    // borrow must also reach the two high bits in B3, while the key bit and block 4 stay set.
    play(rig, 3, {0xFA, 0xC0, 50, ADLIB_NOTE_A4, 0x00, 0x00});
    rig.tick(); // 241h - 40h = 201h
    rig.tick(); // 1C1h
    EXPECT_EQ(AdlibRig::shadow(0xA3), 0xC1);
    EXPECT_EQ(AdlibRig::shadow(0xB3), 0x20 | (4 << 2) | 0x01);
}

TEST(AdlibPlayer, VolumeStepsEveryPeriod)
{
    AdlibRig rig;
    // F8 takes a period of 2 ticks and a signed step of FFh, or -1. The first step falls in the
    // tick that reads the event, so 30h is already 2Fh at the first sample.
    play(rig, 1, {0xF9, 0x30, 0xF8, 0x02, 0xFF, 60, 60, 0x00, 0x00});
    std::vector<int> levels;
    for (int i = 0; i < 6; ++i) {
        rig.tick();
        levels.push_back(AdlibRig::rec8(1, ADLIB_REC_VOLUME));
    }
    EXPECT_EQ(levels, (std::vector<int>{0x2F, 0x2F, 0x2E, 0x2E, 0x2D, 0x2D}));
    // Voice 1's carrier is operator 4 (offset 4): total level 63 - volume.
    EXPECT_EQ(AdlibRig::shadow(0x44) & 0x3F, 63 - 0x2D);
}

TEST(AdlibPlayer, NoteNumbersToBlockAndFNumber)
{
    // The block is the note divided by 12 and the remainder picks the F-number: note 12 repeats
    // note 0's 157h in block 1, so B2 is 1 * 4 + 1 = 05h. Note 95 is the last in block 7; for 96
    // the block is 8, and 8 * 4 + 1 = 21h reaches bit 20h.
    struct Case {
        uint8_t note;
        uint8_t a0, b0;
    } cases[] = {
        {0, 0x57, 0x01},  {11, 0x87, 0x02}, {12, 0x57, 0x05}, {ADLIB_NOTE_A4, 0x41, 0x12},
        {95, 0x87, 0x1E}, {96, 0x57, 0x21},
    };
    for (const Case& c : cases) {
        AdlibRig rig;
        rig.load();
        adlibdrv_set_note(2, c.note);
        EXPECT_EQ(AdlibRig::shadow(0xA2), c.a0) << int(c.note);
        EXPECT_EQ(AdlibRig::shadow(0xB2), c.b0) << int(c.note);
    }
}

TEST(AdlibPlayer, VoicesToChannels)
{
    // Voices 0 to 8 keep their own channel. Of the numbers above, 10 shares channel 7 and the rest
    // share channel 8.
    const uint8_t expected[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 8, 8, 8};
    for (uint8_t v = 0; v < 14; ++v) {
        EXPECT_EQ(adlibdrv_map_channel(v), expected[v]) << int(v);
    }
}

TEST(AdlibPlayer, InstrumentProgramsBothOperators)
{
    AdlibRig rig;
    AdlibInstrument in;
    in.modulator = {1, 2, 3, 4, 1, 0, 10, 2, 3, 5, 6, 1, 0, 1, 0, 0, 0, 0};
    in.carrier = {7, 8, 9, 10, 0, 1, 60, 1, 1, 2, 3, 0, 1, 0, 0, 0, 0, 0};
    rig.image.instrument(2, in);
    // These two words show up as 80h in BD and 40h in 08, which are written again for each
    // operator. They are patched into the image, so they must be set before load().
    rig.image.data16(ADLIB_DEEP_TREMOLO, 1);
    rig.image.data16(ADLIB_NOTE_SELECT, 1);
    rig.load();
    adlibdrv_set_instrument(4, 2); // channel 4: operators at offsets 9 and 12
    std::vector<std::pair<int, int>> got;
    for (const ChipWrite& w : rig.writes) {
        got.push_back({w.reg, w.value});
    }
    // The order of writes is compared too. Levels are stored as loudness and inverted for the
    // chip: 63 - 10 = 53 and 63 - 60 = 3. Both operators write the channel's one C4 register, so
    // the carrier's value, written second, stays in force.
    std::vector<std::pair<int, int>> expected = {
        {0xBD, 0x80}, {0x08, 0x40}, {0x49, (2 << 6) | 53},   {0xC4, 6 << 1},
        {0x69, 0x12}, {0x89, 0x34}, {0x29, 0x80 | 0x20 | 5}, {0xE9, 3},
        {0xBD, 0x80}, {0x08, 0x40}, {0x4C, (1 << 6) | 3},    {0xC4, (3 << 1) | 1},
        {0x6C, 0x78}, {0x8C, 0x9A}, {0x2C, 0x40 | 0x10 | 2}, {0xEC, 1},
    };
    EXPECT_EQ(got, expected);
}

TEST(AdlibPlayer, OperatorWithoutARegisterIsSkipped)
{
    AdlibRig rig;
    rig.load();
    // A marker value in voice 7's eight-byte effect block reveals any copy of instrument
    // parameters. Operator 16 does have a register, yet it is not programmed either: one missing
    // operator skips the whole voice.
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_VOICE_EFFECTS + 8 * 7, 0x55);
    adlibdrv_set_instrument(7, 0); // operators 16 (offset 20) and 18 (none)
    EXPECT_TRUE(rig.writes.empty());
    EXPECT_EQ(AdlibRig::data8(ADLIB_VOICE_EFFECTS + 8 * 7), 0x55) << "effect parameters left as they were";
}

TEST(AdlibPlayer, EffectInstrumentTurnsNotesIntoEffectVoices)
{
    AdlibRig rig;
    play(rig, 2, {0xFC, 0x01, 4, 60, 4, 62, 0x00, 0x00});
    rig.tick();
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL), 2);
    for (uint8_t reg : {0xA2, 0xB2}) {
        EXPECT_TRUE(AdlibRig::values_of(reg).empty()) << "no note of its own";
    }
    // The first note was read at tick 1 with a wait of 4, so the second is read at tick 5, the
    // last of these four.
    rig.ticks(4);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL + 1), 2) << "the second note took effect voice 1";
}

TEST(AdlibPlayer, DrumVoiceKeysThroughBD)
{
    AdlibRig rig;
    rig.load();
    adlibdrv_play_note(6, 36, 63);
    // Voice 6 owns bit 10h of BD and voice 8 bit 04h. Keying one must keep the other's bit, hence
    // 14h with both down and 04h once voice 6 is released.
    EXPECT_EQ(AdlibRig::shadow(0xBD), 0x10);
    adlibdrv_play_note(8, 36, 63);
    EXPECT_EQ(AdlibRig::shadow(0xBD), 0x14);
    adlibdrv_key_off(6);
    EXPECT_EQ(AdlibRig::shadow(0xBD), 0x04);
}

TEST(AdlibPlayer, DisabledPlayerLeavesTheRecordsAlone)
{
    AdlibRig rig;
    play(rig, 0, {1, 60, 0x00, 0x00});
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_PLAYER_ENABLE, 0);
    rig.ticks(3);
    // The wait still holds its starting value of 1 after three ticks, so the disabled player does
    // not even count down.
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 1);
    EXPECT_TRUE(rig.writes.empty());
}

} // namespace
