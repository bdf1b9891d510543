// The AdLib driver's entries: the probe and reset, the register writes with
// their shadow and delays, the command dispatch and its refusals, the tune
// handlers, the music modes with their wait, the timer entries and the two
// effect voices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sound/adlib_test_rig.h"
#include "tests/support/sha256.h"

namespace {

// Drives the AdLib sound driver through its entries and checks the chip register writes, the
// register shadow and the driver's variables. AdlibRig holds an image of the driver's data that a
// test patches before start() or load(), and then passes on commands, handlers and timer ticks.
// Handlers only set up playing records; the ticks afterwards advance them and write to the chip.
// The CPU registers, the emulated memory and parts of the rig are global, so each test begins with
// a fresh load. The mode tests also hook the driver's wait, so that music moves on while a mode
// change is blocking.
TEST(AdlibEntries, InitFindsTheChipAndClearsEveryRegister)
{
    AdlibRig rig;
    rig.load();
    EXPECT_EQ(rig.call(SDRV_INIT), 0);
    // The probe's timer writes, then 255 zeros from FFh down, then 01h := 20h.
    ASSERT_GE(rig.writes.size(), 256u);
    // Counted from the end, since the number of probe writes before it is left open. At k = 254
    // the loop reaches register 01h, which is written twice: first 0, then 20h. Register 00h is
    // not part of the reset.
    size_t reset = rig.writes.size() - 256;
    for (int k = 0; k < 255; ++k) {
        EXPECT_EQ(rig.writes[reset + k].reg, 0xFF - k);
        EXPECT_EQ(rig.writes[reset + k].value, 0);
    }
    EXPECT_EQ(rig.writes.back().reg, 0x01);
    EXPECT_EQ(rig.writes.back().value, 0x20);
    for (int r = 0; r < 256; ++r) {
        EXPECT_EQ(AdlibRig::shadow(uint8_t(r)), r == 1 ? 0x20 : 0) << r;
    }
    EXPECT_EQ(AdlibRig::data8(ADLIB_PLAYER_ENABLE), 0xFF);
}

TEST(AdlibEntries, QueryWithoutAChipAnswers65AndStillResets)
{
    AdlibRig rig;
    rig.load();
    AdlibRig::chip_present = false;
    // Gives the reset something to clear in record 3, so the 0 checked below shows that the reset
    // ran even though no chip answered.
    pc_write8(ADLIB_DATA_SEGMENT, adlib_record(3), 7);
    EXPECT_EQ(rig.call(SDRV_QUERY), ADLIB_CHIP_ABSENT);
    EXPECT_EQ(AdlibRig::rec8(3, ADLIB_REC_WAIT), 0);
    EXPECT_EQ(AdlibRig::writes.back().reg, 0x01);
}

TEST(AdlibEntries, RegisterWritesAre35TicksApart)
{
    AdlibRig rig;
    rig.load();
    // Each write is logged 35 ticks after the one before: 1000 + 35 = 1035, then 1070. The
    // driver's own delays move the emulated clock, so a shortened delay shows up here.
    emulated_now = 1000;
    adlibdrv_write_reg(0x20, 0x11);
    adlibdrv_write_reg(0x40, 0x22);
    ASSERT_EQ(rig.writes.size(), 2u);
    EXPECT_EQ(rig.writes[0].time, 1035u);
    EXPECT_EQ(rig.writes[1].time, 1070u);
    EXPECT_EQ(AdlibRig::shadow(0x20), 0x11);
    EXPECT_EQ(AdlibRig::shadow(0x40), 0x22);
}

TEST(AdlibEntries, StopAndEntrySevenLeaveEverythingAlone)
{
    AdlibRig rig;
    rig.start();
    // An arbitrary value in AX shows that both entries leave the register alone and do not answer
    // 0.
    cpu.ax = 0x4321;
    EXPECT_EQ(rig.call(SDRV_STOP), 0x4321);
    uint16_t sp = cpu.sp;
    sdrv_adlib_entry(7);
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.ax, 0x4321);
    EXPECT_TRUE(rig.writes.empty());
}

TEST(AdlibEntries, CommandDispatchAndItsRefusals)
{
    // Handler 1752 starts record 3; it is put at n = 92, the highest.
    struct Case {
        uint16_t n;
        bool starts;
    } cases[] = {{92, true}, {93, false}, {94, false}, {0xFFFF, false}, {0xFFFE, false}, {0x8000, false}};
    // The range check has to come before the odd bit is dropped, otherwise 93 would play as 92.
    // The values from 8000h up are negative as signed numbers, and FFFEh, or -2, would pick the
    // word planted in front of the table.
    for (const Case& c : cases) {
        AdlibRig rig;
        rig.image.command(ADLIB_COMMAND_TABLE, 92, 1752);
        // Whatever lies in front of the table must never be used.
        rig.image.code16(ADLIB_COMMAND_TABLE - 2, 1752);
        rig.start();
        uint16_t ds = cpu.ds;
        // With this in AX beforehand, the 0 expected back cannot be a leftover. Started and
        // refused commands give the same answer, so only record 3 tells them apart.
        cpu.ax = 0x7777;
        EXPECT_EQ(rig.command(c.n), 0) << c.n;
        EXPECT_EQ(cpu.ds, ds);
        EXPECT_EQ(AdlibRig::rec8(3, ADLIB_REC_WAIT), c.starts ? 1 : 0) << c.n;
        EXPECT_EQ(AdlibRig::rec16(3, ADLIB_REC_START), c.starts ? 5376 : 0) << c.n;
    }
}

TEST(AdlibEntries, OddCommandPlaysAsTheEvenOneBelow)
{
    AdlibRig rig;
    rig.start();
    // Commands with a handler have even numbers, so adding one gives an odd number that must still
    // reach handler 1765.
    rig.command(AdlibMrvBuilder::command_for(1765) + 1);
    EXPECT_EQ(AdlibRig::rec16(2, ADLIB_REC_START), 5384);
    rig.command(91);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_START), 0) << "91 plays as 90, handler 2036 (restart record 2)";
    EXPECT_EQ(AdlibRig::rec16(2, ADLIB_REC_START), 5384);
}

TEST(AdlibEntries, HandlersStartTheirRecords)
{
    AdlibRig rig;
    rig.start();
    rig.handler(784);
    // Starting a record sets its wait to 1 and its position to the start of its sequence, and
    // clears the completion handler. One handler may do this for all six records.
    const uint16_t starts[6] = {5536, 5596, 5642, 5702, 5720, 5738};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(AdlibRig::rec8(r, ADLIB_REC_WAIT), 1);
        EXPECT_EQ(AdlibRig::rec16(r, ADLIB_REC_POSITION), starts[r]);
        EXPECT_EQ(AdlibRig::rec16(r, ADLIB_REC_ON_END), 0);
        EXPECT_EQ(AdlibRig::rec8(r, ADLIB_REC_VOLUME_PERIOD), 0xFF);
    }
    rig.handler(769);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_START), 5528);
    // The completion word holds a handler offset, here the 784 tried above, which is how one piece
    // is followed by another.
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_ON_END), 784);
    rig.handler(1711);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_LOOP_B), 960);
    EXPECT_EQ(AdlibRig::rec16(1, ADLIB_REC_LOOP_B), 1158);
    EXPECT_EQ(AdlibRig::rec16(2, ADLIB_REC_LOOP_B), 1364);
    rig.handler(1935);
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_ON_END), 1883);
    rig.handler(1962);
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_ON_END), 1909);
    // Handler 1962 changes the completion only. 5444 was set by a handler before it, and differs
    // from the 5738 that 784 gave this record.
    EXPECT_EQ(AdlibRig::rec16(5, ADLIB_REC_START), 5444) << "not restarted";
}

// Every handler, twice on a fresh driver: the driver's variables and
// records afterwards, byte for byte, as they always were.
TEST(AdlibEntries, EveryHandlersEffectIsPinned)
{
    std::vector<uint8_t> after;
    for (uint16_t h : adlib_handlers) {
        AdlibRig rig;
        rig.start();
        // The second call catches handlers that act differently when repeated, such as those that
        // start a tune once only.
        for (int call = 0; call < 2; ++call) {
            uint16_t ax = rig.handler(h);
            after.push_back(uint8_t(ax));
            after.push_back(uint8_t(ax >> 8));
        }
        // The range stops before the register shadow. Handlers write no chip register, which is
        // checked separately below.
        for (uint16_t at = ADLIB_MODE_ASKED; at < ADLIB_SHADOW; ++at) {
            after.push_back(AdlibRig::data8(at));
        }
        EXPECT_TRUE(rig.writes.empty()) << h << ": a handler writes no chip register";
    }
    // The digest covers the results in the order of adlib_handlers, so reordering or extending
    // that list changes it too. It tells that some byte differs but not which, and the field
    // checks in the next test help to narrow that down.
    EXPECT_EQ(sha256_hex(after), "14460e258d819b292f18b3ab5677f97b7adb6776e31de2e3c43fe710ebcfecdd");
}

// The handlers' other kinds of effect, worked out from their rules.
TEST(AdlibEntries, HandlersSetLoopsCompletionsModeTablesAndRestarts)
{
    struct Field {
        int record;
        uint16_t field;
        uint16_t value;
    };
    struct Case {
        uint16_t handler;
        std::vector<Field> fields;
        uint16_t mode_table; // 0: the file's
    };
    const Case cases[] = {
        {1700,
         {{0, ADLIB_REC_START, 930},
          {1, ADLIB_REC_START, 1100},
          {2, ADLIB_REC_START, 1348},
          {0, ADLIB_REC_LOOP_B, ADLIB_END_SEQUENCE},
          {1, ADLIB_REC_LOOP_B, ADLIB_END_SEQUENCE},
          {2, ADLIB_REC_LOOP_B, ADLIB_END_SEQUENCE}},
         0},
        {1883, {{5, ADLIB_REC_START, ADLIB_END_SEQUENCE}, {5, ADLIB_REC_ON_END, 0}}, 0},
        {1974, {{5, ADLIB_REC_ON_END, 1922}, {5, ADLIB_REC_WAIT, 0}}, 0},
        {1245, {{0, ADLIB_REC_START, 3660}, {1, ADLIB_REC_START, 3688}}, 6419},
        {1275, {{0, ADLIB_REC_START, 4030}, {1, ADLIB_REC_START, 4044}}, 6443},
        {1817, {{0, ADLIB_REC_WAIT, 0}, {5, ADLIB_REC_ON_END, 0}}, 0},
    };
    for (const Case& c : cases) {
        AdlibRig rig;
        rig.start();
        uint16_t table = AdlibRig::data16(ADLIB_MODE_TABLE);
        // A non-zero mode shows which handlers reset it: those that choose a mode table must bring
        // it to 0, and the others must leave the 3 in place.
        pc_write16(ADLIB_DATA_SEGMENT, ADLIB_MODE_IN_FORCE, 3);
        rig.handler(c.handler);
        for (const Field& f : c.fields) {
            // The wait is a single byte, so reading it as a word would mix in the field beside it.
            uint16_t value = f.field == ADLIB_REC_WAIT ? AdlibRig::rec8(f.record, f.field)
                                                       : AdlibRig::rec16(f.record, f.field);
            EXPECT_EQ(value, f.value) << c.handler << " record " << f.record << " field " << f.field;
        }
        EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_TABLE), c.mode_table != 0 ? c.mode_table : table) << c.handler;
        EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_IN_FORCE), c.mode_table != 0 ? 0 : 3) << c.handler;
    }

    // A restart starts the record again from its start.
    AdlibRig rig;
    rig.start();
    rig.handler(2022);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), 0) << "record 0 was never started";
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 1);
    rig.handler(1700);
    // Moves the position away from the start, so that the 1100 found after the restart must have
    // been set by it. Loop B held the ending sequence from handler 1700 and now takes the record's
    // start as well.
    pc_write16(ADLIB_DATA_SEGMENT, static_cast<uint16_t>(adlib_record(1) + ADLIB_REC_POSITION), 1111);
    rig.handler(2029);
    EXPECT_EQ(AdlibRig::rec16(1, ADLIB_REC_POSITION), 1100);
    EXPECT_EQ(AdlibRig::rec16(1, ADLIB_REC_LOOP_B), 1100) << "the restart starts the loops afresh";
}

TEST(AdlibEntries, UnknownHandlerOffsetIsFatal)
{
    AdlibRig rig;
    // Command 4 leads to an offset that belongs to no handler. The image has to be changed before
    // start().
    rig.image.command(ADLIB_COMMAND_TABLE, 4, 0x0BAD);
    rig.start();
    EXPECT_DEATH(rig.command(4), "recode: call to D000:0BAD, which is not known");
}

TEST(AdlibEntries, TuneStartsOnceUntilTheNextReset)
{
    AdlibRig rig;
    rig.start();
    rig.handler(1509); // tune 2
    EXPECT_EQ(AdlibRig::data16(ADLIB_LAST_TUNE), 2);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), 4608);
    // Lets the record run on from 4608, so that a restart would be seen. The second request is
    // ignored because the last-tune word still holds 2, and only the reset that clears it lets the
    // same tune start again.
    rig.ticks(3);
    uint16_t position = AdlibRig::rec16(0, ADLIB_REC_POSITION);
    rig.handler(1509);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), position) << "not restarted";
    rig.call(SDRV_INIT);
    EXPECT_EQ(AdlibRig::data16(ADLIB_LAST_TUNE), 0);
    rig.handler(1509);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), 4608);
}

TEST(AdlibEntries, TuneSixSendsTheOtherRecordsToTheEnding)
{
    AdlibRig rig;
    rig.start();
    rig.handler(1315);
    // Only record 0 gets music. The other two are pointed at the ending sequence, so they do not
    // go on with an earlier tune.
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), 916);
    EXPECT_EQ(AdlibRig::rec16(1, ADLIB_REC_POSITION), ADLIB_END_SEQUENCE);
    EXPECT_EQ(AdlibRig::rec16(2, ADLIB_REC_POSITION), ADLIB_END_SEQUENCE);
}

TEST(AdlibEntries, TimerTickRunsOnTheDriversOwnStack)
{
    AdlibRig rig;
    rig.start();
    CpuState before = cpu;
    rig.tick();
    // SS and SP are saved in the driver's code segment, which is reachable through CS whatever DS
    // holds at the interrupt. The SP expected next is FFF0h - 14 = FFE2h.
    EXPECT_EQ(pc_read16(SDRV_CODE_SEGMENT, ADLIB_CS_SAVED_SS), 0x9000);
    // The tick saw the stack below the timer step's return address.
    EXPECT_EQ(pc_read16(SDRV_CODE_SEGMENT, ADLIB_CS_SAVED_SS + 2), 0xFFF0 - 4 - 10);
    EXPECT_EQ(AdlibRig::data16(ADLIB_TICK_COUNT), 1);
    EXPECT_EQ(cpu.sp, before.sp);
    EXPECT_EQ(cpu.ds, before.ds);
}

TEST(AdlibEntries, GameCallOfTheTickKeepsTheCallersRegisters)
{
    AdlibRig rig;
    rig.start();
    // The registers get different values, so one restored from another's slot would be noticed as
    // well as one not restored. SS must also be back from the driver's own stack.
    cpu.ds = 0x2F4F;
    cpu.es = 0x1111;
    cpu.si = 0x2222;
    cpu.di = 0x3333;
    cpu.bp = 0x4444;
    rig.call(SDRV_TIMER_TICK);
    EXPECT_EQ(cpu.ds, 0x2F4F);
    EXPECT_EQ(cpu.es, 0x1111);
    EXPECT_EQ(cpu.si, 0x2222);
    EXPECT_EQ(cpu.di, 0x3333);
    EXPECT_EQ(cpu.bp, 0x4444);
    EXPECT_EQ(cpu.ss, 0x9000);
}

// Effect voices.

void effect_tune(AdlibRig& rig, uint16_t offset, std::vector<uint8_t> events)
{
    rig.image.sequence(offset, events);
}

TEST(AdlibEffects, RateRequestsFollowTheEffectVoices)
{
    AdlibRig rig;
    // Record 3 at 5376: the effect instrument, one note.
    effect_tune(rig, 5376, {0xFC, 0x01, 50, ADLIB_NOTE_A4, 0x00, 0x00});
    rig.start();
    // A rate request is given when the state changes, not on every tick: the first idle tick asks
    // for the normal rate and the next one answers 0.
    EXPECT_EQ(rig.tick(), SDRV_RATE_NORMAL) << "idle after the reset, told once";
    EXPECT_EQ(rig.tick(), 0);
    rig.handler(1752);
    EXPECT_EQ(rig.tick(), SDRV_RATE_FAST) << "the tick the effect starts";
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_COUNT), 9) << "count 10, one tick already";
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL), 3);
    std::vector<uint16_t> answers;
    for (int i = 0; i < 12; ++i) {
        answers.push_back(rig.tick());
    }
    // Nine more ticks count it out; the tick after reports the idle state.
    std::vector<uint16_t> expected(12, 0);
    // The count stands at 9, so indexes 0 to 8 use it up and index 9 is the first tick to find no
    // effect running.
    expected[9] = SDRV_RATE_NORMAL;
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(AdlibRig::values_of(0xB3).back(), 0) << "key off when the count runs out";
    // The base moved up by 4 on each of the ten ticks, from 1100h to 1128h.
    EXPECT_EQ(AdlibRig::data16(ADLIB_EFFECT_BASE), 0x1100 + 10 * 4);
}

TEST(AdlibEffects, SecondEffectTakesVoiceOneAndAThirdReplacesIt)
{
    AdlibRig rig;
    rig.start();
    AdlibInstrument slow;
    slow.modulator.level = 0;
    slow.modulator.effect_count = 100;
    slow.modulator.effect_base = 0x0800;
    slow.modulator.effect_mask = 0x00FF;
    rig.image.instrument(1, slow);
    // Loads again to bring the new instrument into the driver's memory. No reset follows, so the
    // player has to be enabled by hand below.
    rig.load();
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_PLAYER_ENABLE, 0xFF);
    adlibdrv_set_instrument(2, 1);
    adlibdrv_set_instrument(4, 1);
    adlibdrv_play_note(2, 50, 63);
    adlibdrv_play_note(4, 50, 63);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL), 2);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL + 1), 4);
    // Channel 5 gets its effect settings directly, without an instrument. Each channel has eight
    // bytes, with the count at +0 and the base at +4. With both voices taken, the new effect
    // replaces voice 1 and leaves channel 2 on voice 0.
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_VOICE_EFFECTS + 8 * 5 + 4, 0x0C00);
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_VOICE_EFFECTS + 8 * 5, 30);
    adlibdrv_play_note(5, 50, 63);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL), 2);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_CHANNEL + 1), 5);
    EXPECT_EQ(AdlibRig::data8(ADLIB_EFFECT_COUNT + 1), 30);
    EXPECT_EQ(AdlibRig::data16(ADLIB_EFFECT_BASE + 2), 0x0C00);
}

TEST(AdlibEffects, ServiceKeysEachVoiceOnWithARandomFrequency)
{
    AdlibRig rig;
    rig.start();
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_RANDOM, 0x1234);
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_COUNT, 5);
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_COUNT + 1, 5);
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_CHANNEL, 1);
    pc_write8(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_CHANNEL + 1, 4);
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_MASK, 0x00F0);
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_MASK + 2, 0x000F);
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_BASE, 0x1000);
    pc_write16(ADLIB_DATA_SEGMENT, ADLIB_EFFECT_BASE + 2, 0x0900);
    EXPECT_EQ(rig.service(), 0);
    // (1234h + 9248h) = A47Ch rotated right by 3 = 948Fh.
    EXPECT_EQ(AdlibRig::data16(ADLIB_RANDOM), 0x948F);
    // One random step serves both voices, the first through its inverted bits and the second as it
    // stands. That gives 70h + 1000h = 1070h and 0Fh + 0900h = 090Fh. The low byte goes to A0h
    // plus the channel, the high bits with key-on 20h to B0h plus the channel.
    uint16_t f0 = uint16_t((~0x948Fu & 0xF0u) + 0x1000);
    uint16_t f1 = uint16_t((0x948Fu & 0x0Fu) + 0x0900);
    ASSERT_EQ(rig.writes.size(), 4u);
    EXPECT_EQ(rig.writes[0].reg, 0xA1);
    EXPECT_EQ(rig.writes[0].value, f0 & 0xFF);
    EXPECT_EQ(rig.writes[1].reg, 0xB1);
    EXPECT_EQ(rig.writes[1].value, (f0 >> 8) | 0x20);
    EXPECT_EQ(rig.writes[2].reg, 0xA4);
    EXPECT_EQ(rig.writes[2].value, f1 & 0xFF);
    EXPECT_EQ(rig.writes[3].reg, 0xB4);
    EXPECT_EQ(rig.writes[3].value, (f1 >> 8) | 0x20);
}

// Music modes.

class AdlibModes : public ::testing::Test {
  protected:
    // The wait hook is a plain function without arguments, so it can reach the rig only through a
    // static pointer, which SetUp sets for each test.
    static inline AdlibRig* current = nullptr;
    static inline int frames = 0;
    // Stands for one frame of the driver's wait, with two timer ticks in it. Without the ticks the
    // records would not advance while SDRV_SET_MODE blocks, and the wait could end only at its
    // frame limit.
    static void frame_with_ticks()
    {
        ++frames;
        for (int i = 0; i < 2; ++i) {
            current->tick();
        }
    }
    void SetUp() override
    {
        frames = 0;
        // Mode table 6395 through handler 1215 (records 0 and 1 at 3284
        // and 3338, each looping with FF 00 ... FF 01 around one note).
        rig.image.sequence(3284, {0xFF, 0x00, 0x05, ADLIB_NOTE_A4, 0xFF, 0x01, 0x00, 0x00});
        rig.image.sequence(3338, {0xFF, 0x00, 0x05, ADLIB_NOTE_C5, 0xFF, 0x01, 0x00, 0x00});
        // Mode 0: both records end after one short note; mode 5: record 0
        // loops for ever; mode 3: a new melody.
        rig.image.sequence(3400, {0x03, ADLIB_NOTE_E5, 0x00, 0x00});
        rig.image.sequence(3410, {0x04, ADLIB_NOTE_E5, 0x00, 0x00});
        rig.image.sequence(3420, {0xFF, 0x00, 0x03, ADLIB_NOTE_E5, 0xFF, 0x7F, 0xFD});
        // The arguments are the table, the mode and the sequences for records 0 and 1. Mode 3 has
        // them the other way round from mode 0, so a mix-up of records or modes shows.
        rig.image.mode(6395, 0, 3400, 3410);
        rig.image.mode(6395, 3, 3410, 3400);
        rig.image.mode(6395, 5, 3420, 3410);
        rig.start();
        current = &rig;
        runtime_hooks.wait_hook = frame_with_ticks;
        rig.handler(1215);
        // Gets both records into their looped note before a test asks for another mode.
        rig.ticks(3);
    }
    AdlibRig rig;
};

TEST_F(AdlibModes, ModeChangeTakesEffectAtTheNextLoopEvent)
{
    EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_TABLE), 6395);
    EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_IN_FORCE), 0);
    rig.call(SDRV_SET_MODE, 3);
    EXPECT_EQ(frames, 0) << "only modes 0 and 5 wait";
    EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_IN_FORCE), 3);
    // The change is only prepared here: record 0 gets the new sequence as its loop target and
    // keeps playing. At its next loop event it jumps to 3410, and after the two bytes of the first
    // note its position is 3412.
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_LOOP_A), 3410);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_COUNT_A), 2);
    EXPECT_EQ(AdlibRig::rec16(1, ADLIB_REC_START), 3400);
    rig.ticks(5);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), 3412) << "jumped into the new sequence";
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_NOTE), ADLIB_NOTE_E5);
}

TEST_F(AdlibModes, SameModeAgainDoesNothing)
{
    rig.call(SDRV_SET_MODE, 3);
    uint16_t position = AdlibRig::rec16(0, ADLIB_REC_POSITION);
    // Puts the count at 0 by hand. A repeated request that was not ignored would set it to 2
    // again.
    pc_write16(ADLIB_DATA_SEGMENT, adlib_record(0) + ADLIB_REC_COUNT_A, 0);
    rig.call(SDRV_SET_MODE, 3);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_COUNT_A), 0);
    EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_POSITION), position);
    // Mode 0 is in force after the table was chosen: no wait at all.
    rig.call(SDRV_SET_MODE, 3);
    frames = 0;
    // Choosing the table puts mode 0 in force, so the request for mode 0 that follows is a repeat
    // and returns without waiting.
    rig.handler(1215);
    rig.call(SDRV_SET_MODE, 0);
    EXPECT_EQ(frames, 0);
}

TEST_F(AdlibModes, ModeZeroWaitsUntilBothRecordsEnd)
{
    // Mode 0 is already in force after SetUp, and asking for it then would do nothing. Going
    // through mode 3 first makes the second call a real change that has to wait.
    rig.call(SDRV_SET_MODE, 3);
    rig.call(SDRV_SET_MODE, 0);
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 40);
    EXPECT_EQ(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0);
    EXPECT_EQ(AdlibRig::rec8(1, ADLIB_REC_WAIT), 0);
    EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_ASKED), 0);
}

TEST_F(AdlibModes, ModeFiveWaitGivesUpOnATuneThatNeverEnds)
{
    rig.call(SDRV_SET_MODE, 5);
    // Record 0 loops without end in mode 5, so only the frame limit can stop the wait. The mode
    // remains in force although the record is still playing.
    EXPECT_EQ(frames, int(SDRV_WAIT_FRAMES_MAX));
    EXPECT_NE(AdlibRig::rec8(0, ADLIB_REC_WAIT), 0) << "still playing";
    EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_IN_FORCE), 5);
}

TEST_F(AdlibModes, NegativeAndLargeModesAreRefused)
{
    // Modes 0 to 5 are valid. FFFBh is -5, so a check of the upper bound alone on a signed number
    // would let it through. The refusal must come before anything is stored, hence the three zero
    // checks.
    for (uint16_t m : {6, 0xFFFF, 0x8000, 0xFFFB}) {
        rig.call(SDRV_SET_MODE, m);
        EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_ASKED), 0) << m;
        EXPECT_EQ(AdlibRig::data16(ADLIB_MODE_IN_FORCE), 0) << m;
        EXPECT_EQ(AdlibRig::rec16(0, ADLIB_REC_COUNT_A), 0) << m;
    }
    EXPECT_EQ(frames, 0);
}

} // namespace
