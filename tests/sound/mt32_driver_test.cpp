// The MT-32 driver against the MPU-401 as it is on main: the start-up
// handshake and the upload, the silencing, tunes with their guard, and the
// modes, each as the exact MIDI byte stream the host receives; then the
// slides and data bytes held in the MIDI range, the running status after a
// system-exclusive message, the order of the byte times, and the refusals
// and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "sound/mpu401.h"
#include "sound/mt32_driver.h"
#include "tests/support/mrv_builder_drivers.h"
#include "tests/support/sha256.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Mt32Rig {
    DriverMachine machine{'R'};
    Mt32MrvBuilder image;

    uint16_t handler(uint16_t offset)
    {
        return machine.call(SDRV_COMMAND, Mt32MrvBuilder::command_for(offset));
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            mod_sound_driver_call(SDRV_TIMER_TICK);
        }
    }
    // Loads the image, queries and inits as the title does; the log starts after.
    void start()
    {
        image.load();
        EXPECT_EQ(machine.call(SDRV_QUERY), 0);
        machine.call(SDRV_INIT);
        machine.clear_recordings();
    }
    Bytes take()
    {
        Bytes b = machine.midi_bytes();
        machine.clear_recordings();
        return b;
    }
    static uint8_t rec8(int r, uint16_t field) { return pc_read8(MT32_DATA_SEGMENT, mt32_record(r) + field); }
};

Bytes sysex(int block)
{
    Bytes out = {0xF0, 0x41, 0x10, 0x16, 0x12};
    uint8_t sum = 0;
    for (uint8_t b : Mt32MrvBuilder::block_bytes(block)) {
        out.push_back(b);
        sum = static_cast<uint8_t>(sum + b);
    }
    out.push_back(static_cast<uint8_t>((0u - sum) & 0x7Fu));
    out.push_back(0xF7);
    return out;
}

Bytes silence()
{
    Bytes out;
    for (int c = 9; c >= 1; --c) {
        Bytes reset = {static_cast<uint8_t>(0xB0 + c), 0x7B, 0x00, 0x07, 0x64};
        out.insert(out.end(), reset.begin(), reset.end());
    }
    Bytes first = sysex(0);
    out.insert(out.end(), first.begin(), first.end());
    return out;
}

TEST(Mt32Driver, StartUpUploadsOnceAndInitSilences)
{
    Mt32Rig rig;
    rig.image.load();
    EXPECT_EQ(rig.machine.call(SDRV_QUERY), 0);
    Bytes expected = silence();
    for (int i = 0; i < MT32_BLOCK_COUNT; ++i) {
        Bytes b = sysex(i);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(rig.take(), expected);
    EXPECT_TRUE(mpu_state.uart_mode);
    EXPECT_EQ(mpu_state.in_count, 0) << "every acknowledge was read";
    EXPECT_EQ(pc_read8(MT32_DATA_SEGMENT, MT32_UPLOADED), 0xFF);
    EXPECT_NE(pc_read16(MT32_DATA_SEGMENT, MT32_SYSEX_PAUSE), 0);

    // A second query resets and enters UART mode again but uploads nothing.
    EXPECT_EQ(rig.machine.call(SDRV_QUERY), 0);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_TRUE(mpu_state.uart_mode);
    rig.machine.call(SDRV_INIT);
    EXPECT_EQ(rig.take(), silence());

    // Stop leaves UART mode; nothing reaches the host after it.
    EXPECT_EQ(rig.machine.call(SDRV_STOP), 0);
    EXPECT_FALSE(mpu_state.uart_mode);
    rig.machine.call(SDRV_INIT);
    EXPECT_TRUE(rig.take().empty());
}

TEST(Mt32Driver, NoAcknowledgeMeansNoUartModeAndNoUpload)
{
    Mt32Rig rig;
    rig.image.load();
    entry_points.mpu_port_read = nullptr; // nothing answers at 330h/331h
    EXPECT_EQ(rig.machine.call(SDRV_QUERY), MT32_NO_ANSWER);
    EXPECT_EQ(rig.machine.call(SDRV_STOP), MT32_NO_ANSWER);
    EXPECT_FALSE(mpu_state.uart_mode);
    EXPECT_EQ(pc_read8(MT32_DATA_SEGMENT, MT32_UPLOADED), 0);
    EXPECT_TRUE(rig.take().empty());
}

TEST(Mt32Driver, TuneMessagesAndTheTuneGuard)
{
    Mt32Rig rig;
    // Handler 1556 (tune 1): record 0 sets velocity and program and plays
    // note 60 for 4 ticks; record 1 sets its volume and rests; record 2 ends.
    rig.image.sequence(3660, {0xF9, 0x64, 0xFC, 0x05, 0x04, 0x3C, 0x00, 0x00});
    rig.image.sequence(3684, {0xF6, 0x50, 0x02, 0x00, 0x00, 0x00});
    rig.image.sequence(3728, {0x00, 0x00});
    rig.start();
    rig.handler(1556);
    EXPECT_TRUE(rig.take().empty()) << "a started record plays at the next tick";
    rig.ticks(1);
    EXPECT_EQ(rig.take(), (Bytes{0xC1, 0x05, 0x91, 0x3C, 0x64, 0xB2, 0x07, 0x50}));
    rig.ticks(3);
    EXPECT_TRUE(rig.take().empty());
    rig.ticks(1);
    EXPECT_EQ(rig.take(), (Bytes{0x91, 0x3C, 0x00}));
    rig.ticks(5);
    EXPECT_TRUE(rig.take().empty());

    // Tune 1 again is guarded; handler 1608 (tune 2) plays.
    rig.handler(1556);
    rig.ticks(3);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.rec8(0, MT_WAIT), 0);
    pc_write8(MT32_DATA_SEGMENT, 3740, 0x02);
    pc_write8(MT32_DATA_SEGMENT, 3741, 0x40);
    rig.handler(1608);
    rig.ticks(1);
    EXPECT_EQ(rig.take(), (Bytes{0x40, 0x64})) << "91h is still the running status";
}

TEST(Mt32Driver, ModeSwitchesAtTheLoopPointAndWaitsForTheEnd)
{
    Mt32Rig rig;
    // Handler 1364: two looping sequences and the mode table at 5529.
    rig.image.sequence(2412, {0xF9, 0x40, 0x02, 0x30, 0xFD});
    rig.image.sequence(2466, {0x03, 0x00, 0xFD});
    rig.image.sequence(2500, {0x01, 0x34, 0x00, 0x00});
    rig.image.sequence(2510, {0x00, 0x00});
    rig.image.mode(5529, 5, 2500, 2510);
    rig.start();
    rig.handler(1364);
    uint64_t before = frame_index;
    rig.machine.call(SDRV_SET_MODE, 5);
    EXPECT_EQ(rig.take(), (Bytes{0x91, 0x30, 0x40, 0x30, 0x00, 0x34, 0x40, 0x34, 0x00}));
    EXPECT_EQ(rig.rec8(0, MT_WAIT), 0);
    EXPECT_EQ(rig.rec8(1, MT_WAIT), 0);
    EXPECT_LT(frame_index - before, 10u);

    // The mode in force, 6 and a negative mode: no change and no wait.
    before = frame_index;
    for (uint16_t m : {uint16_t{5}, uint16_t{6}, uint16_t{0xFFFF}, uint16_t{0x8000}}) {
        rig.machine.call(SDRV_SET_MODE, m);
        EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, MT32_MODE_ASKED), 5) << m;
    }
    EXPECT_EQ(frame_index, before);

    // A piece that never ends: the mode 0 wait gives up.
    pc_write16(MT32_DATA_SEGMENT, 5529 + 4, 2412);
    pc_write16(MT32_DATA_SEGMENT, 5529 + 6, 2466);
    pc_write16(MT32_DATA_SEGMENT, 5529, 2412);
    pc_write16(MT32_DATA_SEGMENT, 5531, 2466);
    rig.handler(1364);
    rig.machine.call(SDRV_SET_MODE, 1);
    before = frame_index;
    rig.machine.call(SDRV_SET_MODE, 0);
    EXPECT_EQ(frame_index - before, uint64_t{SDRV_WAIT_FRAMES_MAX});
}

TEST(Mt32Driver, SlidesAndDataBytesStayInTheMidiRange)
{
    Mt32Rig rig;
    // Handler 1852 (record 3, channel 4): volume 2 sliding down each tick;
    // handler 1865 (record 2, channel 3): bend 7Eh sliding up for 5 ticks,
    // then a note, velocity and volume above 7Fh.
    rig.image.sequence(4496, {0xF6, 0x02, 0xF8, 0x01, 0xFF, 0x20, 0x00});
    rig.image.sequence(4504, {0xF7, 0x7E, 0xFA, 0x01, 0x01, 0x05, 0xF9, 0xC8, 0xF6, 0xC8, 0x20, 0x90});
    rig.start();
    rig.handler(1852);
    rig.handler(1865);
    rig.ticks(8);
    Bytes bytes = rig.take();
    // Volume 2, 1, 0, then 0 again: never FFh.
    Bytes slide = {0xB4, 0x07, 0x02, 0x07, 0x01};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), slide.begin(), slide.end()), bytes.end());
    EXPECT_EQ(rig.rec8(3, MT_VOLUME), 0) << "the slide stops at 0";
    EXPECT_EQ(rig.rec8(2, MT_BEND), 0x7F) << "the bend stops at 127";
    EXPECT_EQ(rig.rec8(2, MT_BEND_STEP), 0) << "the bend ended after its duration";
    // Every byte after a status byte of a channel message is a data byte.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] >= 0x80) {
            EXPECT_TRUE(bytes[i] == 0xB3 || bytes[i] == 0xB4 || bytes[i] == 0xE3 || bytes[i] == 0x93)
                << "byte " << i << " = " << int(bytes[i]);
        }
    }
    // The note of 90h went out as 7Fh with velocity 7Fh.
    Bytes note = {0x93, 0x7F, 0x7F};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), note.begin(), note.end()), bytes.end());
}

TEST(Mt32Driver, BlockBytesAboveTheDataRangeAreMaskedAndSummedAsSent)
{
    Mt32Rig rig;
    rig.start();
    // The first block with two bytes of 80h or more; FFh still ends it.
    pc_write8(MT32_DATA_SEGMENT, MT32_FIRST_BLOCK, 0x41);
    pc_write8(MT32_DATA_SEGMENT, MT32_FIRST_BLOCK + 1, 0x85);
    pc_write8(MT32_DATA_SEGMENT, MT32_FIRST_BLOCK + 2, 0xC0);
    pc_write8(MT32_DATA_SEGMENT, MT32_FIRST_BLOCK + 3, 0xFF);
    rig.machine.call(SDRV_INIT);
    Bytes bytes = rig.take();
    // 41h + 05h + 40h = 86h: the checksum of what went out is 7Ah.
    const Bytes tail = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x41, 0x05, 0x40, 0x7A, 0xF7};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);
}

TEST(Mt32Driver, ANoteOfFFhIsReleasedAsTheNoteThatWasSent)
{
    Mt32Rig rig;
    // Handler 1852 (record 3, channel 4): note FFh for two ticks, then the end.
    rig.image.sequence(4496, {0xF9, 0x40, 0x02, 0xFF, 0x00, 0x00});
    rig.start();
    rig.handler(1852);
    rig.ticks(3);
    EXPECT_EQ(rig.take(), (Bytes{0x94, 0x7F, 0x40, 0x7F, 0x00}));
    EXPECT_EQ(pc_read8(MT32_DATA_SEGMENT, MT32_CHANNEL_NOTES + 4), 0xFF) << "no note sounds";
}

TEST(Mt32Driver, RunningStatusIsSentAgainAfterSystemExclusive)
{
    Mt32Rig rig;
    rig.image.sequence(4638, {0x02, 0x3C, 0x02, 0x3E, 0x00, 0x00});
    rig.image.sequence(4648, {0x00, 0x00});
    rig.start();
    rig.handler(905);
    rig.ticks(1);
    EXPECT_EQ(rig.take(), (Bytes{0x91, 0x3C, 0x00}));
    rig.machine.call(SDRV_INIT); // ends with a system-exclusive block
    rig.take();
    rig.handler(905);
    rig.ticks(1);
    Bytes after = rig.take();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], 0x91) << "the first message after the block carries its status";
}

TEST(Mt32Driver, MidiTimesNeverGoBackwards)
{
    Mt32Rig rig;
    rig.image.sequence(3660, {0x02, 0x3C, 0xFF, 0x00, 0x02, 0x3E, 0xFF, 0x03, 0x00, 0x00});
    rig.image.sequence(3684, {0x00, 0x00});
    rig.image.sequence(3728, {0x00, 0x00});
    rig.image.load();
    rig.machine.call(SDRV_QUERY);
    rig.machine.call(SDRV_INIT);
    rig.handler(1556);
    rig.machine.frames(30);
    // A retrace read puts emulated time back to the frame start; a byte sent then
    // must not be stamped before the last one.
    pc_port_in(0x3DA);
    pc_port_in(0x3DA);
    rig.machine.call(SDRV_INIT);
    ASSERT_GT(rig.machine.host.midi.size(), 300u);
    for (size_t i = 1; i < rig.machine.host.midi.size(); ++i) {
        ASSERT_GE(rig.machine.host.midi[i].second, rig.machine.host.midi[i - 1].second) << i;
    }
}

// Every handler, twice on a fresh driver: what the entry answers, and the
// driver's variables and records afterwards, byte for byte, as they always
// were.
TEST(Mt32Driver, EveryHandlersEffectIsPinned)
{
    std::vector<uint8_t> after;
    for (uint16_t h : mt32_handlers) {
        Mt32Rig rig;
        rig.start();
        for (int call = 0; call < 2; ++call) {
            uint16_t ax = rig.handler(h);
            after.push_back(uint8_t(ax));
            after.push_back(uint8_t(ax >> 8));
        }
        for (uint16_t at = 4590; at < MT32_CHANNEL + 1; ++at) {
            after.push_back(pc_read8(MT32_DATA_SEGMENT, at));
        }
        EXPECT_TRUE(rig.take().empty()) << h << ": a handler sends nothing";
    }
    EXPECT_EQ(sha256_hex(after), "25509efefc11a9420ade3d161114ebf7cfdaa17487c5ac5f701ee2bf7a0bd292");
}

// The handlers' byte toggles, parking and loop returns, worked out from
// their rules.
TEST(Mt32Driver, HandlersToggleParkAndSetLoops)
{
    // 1917 flips DS:4603 between 41 and 36 before it starts record 4.
    for (uint8_t held : {uint8_t{41}, uint8_t{7}}) {
        Mt32Rig rig;
        rig.image.data8(4603, held);
        rig.start();
        std::vector<uint8_t> seen;
        for (int i = 0; i < 3; ++i) {
            rig.handler(1917);
            seen.push_back(pc_read8(MT32_DATA_SEGMENT, 4603));
        }
        EXPECT_EQ(seen, (held == 41 ? Bytes{36, 41, 36} : Bytes{41, 36, 41}));
        EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(4) + MT_START), 4598);
        EXPECT_EQ(pc_read8(MT32_DATA_SEGMENT, 4611), 0) << "1943's byte stays";
    }

    // 1466 (tune 6, parks) leaves record 2 on the park sequence; 2098 uses
    // tune 6 too and does nothing after it.
    Mt32Rig rig;
    rig.start();
    rig.handler(1466);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(0) + MT_POSITION), 80);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(1) + MT_POSITION), 88);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(2) + MT_POSITION), MT32_PARK_SEQUENCE);
    rig.handler(2098);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(0) + MT_START), 80);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, MT32_TUNE), 6);

    // 1811 sets the loop B returns after starting; 2074 only names record
    // 5's completion.
    rig.handler(1811);
    const uint16_t starts[3] = {96, 270, 522};
    const uint16_t loop_b[3] = {124, 328, 536};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(r) + MT_START), starts[r]) << r;
        EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(r) + MT_LOOP_B), loop_b[r]) << r;
    }
    rig.handler(2074);
    EXPECT_EQ(pc_read16(MT32_DATA_SEGMENT, mt32_record(5) + MT_ON_END), 2021);
    EXPECT_EQ(rig.rec8(5, MT_WAIT), 0);
}

TEST(Mt32Driver, RefusedCommandsAndEndlessMetaEvents)
{
    Mt32Rig rig;
    // Handler 1995 (record 5): meta events that loop back to the start.
    rig.image.sequence(714, {0xF9, 0x10, 0xFD});
    rig.start();
    for (uint16_t n : {uint16_t{88}, uint16_t{0xFFFE}, uint16_t{0x8001}}) {
        cpu.ax = 0x4242;
        EXPECT_EQ(rig.machine.call(SDRV_COMMAND, n), 0x4242) << n;
    }
    EXPECT_EQ(rig.rec8(5, MT_WAIT), 0);
    // An odd number plays the handler of the even one below it.
    rig.machine.call(SDRV_COMMAND, static_cast<uint16_t>(Mt32MrvBuilder::command_for(1995) + 1));
    EXPECT_EQ(rig.rec8(5, MT_WAIT), 1);
    rig.ticks(1);
    EXPECT_EQ(rig.rec8(5, MT_WAIT), 0) << "the record stops instead of reading for ever";
    EXPECT_TRUE(rig.take().empty());
}

} // namespace
