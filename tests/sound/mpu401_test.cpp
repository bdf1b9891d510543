// The MPU-401: status and acknowledge behaviour in command mode, UART mode
// and the MIDI bytes handed to the sink with their times.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "machine/pc/entry_points.h"
#include "machine/pc/pc_facts.h"
#include "sound/mpu401.h"

namespace {

std::vector<std::pair<uint8_t, uint64_t>> sunk;

void record_sink(uint8_t byte, uint64_t time)
{
    sunk.emplace_back(byte, time);
}

uint8_t read_port(uint16_t port)
{
    uint8_t value = 0x55;
    EXPECT_EQ(mpu_port_read(port, &value), 1);
    return value;
}

void command(uint8_t value)
{
    EXPECT_EQ(mpu_port_write(0x331, value, 0, record_sink), 1);
}

void data(uint8_t value, uint64_t time)
{
    EXPECT_EQ(mpu_port_write(0x330, value, time, record_sink), 1);
}

// Reads the acknowledges waiting, checking the status before each.
int drain_acks()
{
    int n = 0;
    while (read_port(0x331) == 0x3F) {
        EXPECT_EQ(read_port(0x330), 0xFE);
        ++n;
        if (n > 32) {
            break;
        }
    }
    return n;
}

// Every case starts from a reset device and an empty sink, so the cases
// also pass when the whole binary runs in one process.
class Mpu401 : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mpu_reset();
        sunk.clear();
        entry_points = MachineEntryPoints{};
    }
    void TearDown() override { entry_points = MachineEntryPoints{}; }
};

TEST_F(Mpu401, FitsTheMachineSlots)
{
    static_assert(std::is_same_v<MpuSink, MidiSink>);
    entry_points.mpu_reset = mpu_reset;
    entry_points.mpu_port_write = mpu_port_write;
    entry_points.mpu_port_read = mpu_port_read;
    uint8_t v = 0x12;
    EXPECT_EQ(entry_points.mpu_port_read(0x332, &v), 0);
    EXPECT_EQ(v, 0x12);
}

TEST_F(Mpu401, OtherPortsAreNotTaken)
{
    mpu_reset();
    for (uint16_t port : {0x32F, 0x332, 0x030, 0x388, 0xC0}) {
        EXPECT_EQ(mpu_port_write(port, 0xFF, 0, record_sink), 0);
        uint8_t v = 0x12;
        EXPECT_EQ(mpu_port_read(port, &v), 0);
        EXPECT_EQ(v, 0x12);
    }
    EXPECT_EQ(read_port(0x331), 0xBF);
}

TEST_F(Mpu401, StatusAndAcknowledgeOfTheResetCommand)
{
    mpu_reset();
    EXPECT_EQ(read_port(0x331), 0xBF);
    // Empty: the data port repeats the last byte read, FEh after reset.
    EXPECT_EQ(read_port(0x330), 0xFE);
    command(0xFF);
    EXPECT_EQ(read_port(0x331), 0x3F);
    EXPECT_EQ(read_port(0x330), 0xFE);
    EXPECT_EQ(read_port(0x331), 0xBF);
    EXPECT_EQ(read_port(0x330), 0xFE);
    // A second reset leaves just one acknowledge, whatever was waiting.
    command(0xAC);
    command(0xAD);
    command(0xFF);
    EXPECT_EQ(drain_acks(), 1);
}

TEST_F(Mpu401, CommandsAreAcknowledgedWhileTheRingHasRoom)
{
    mpu_reset();
    for (int i = 0; i < 17; ++i) {
        command(0xAC);
    }
    EXPECT_EQ(mpu_state.in_count, 16);
    EXPECT_EQ(drain_acks(), 16);
    // The ring keeps working once its head has moved on.
    command(0xFF);
    read_port(0x330);
    for (int i = 0; i < 20; ++i) {
        command(0xAC);
    }
    EXPECT_EQ(drain_acks(), 16);
}

TEST_F(Mpu401, UartModeCommand)
{
    mpu_reset();
    command(0x3F);
    EXPECT_TRUE(mpu_state.uart_mode);
    EXPECT_EQ(drain_acks(), 1);
    // In UART mode only the reset command is heard.
    command(0x3F);
    command(0xAC);
    EXPECT_TRUE(mpu_state.uart_mode);
    EXPECT_EQ(read_port(0x331), 0xBF);
    command(0xFF);
    EXPECT_FALSE(mpu_state.uart_mode);
    EXPECT_EQ(drain_acks(), 1);
}

TEST_F(Mpu401, DataBytesReachTheSinkOnlyInUartMode)
{
    mpu_reset();
    data(0x90, 10);
    command(0xFF);
    data(0x91, 20);
    EXPECT_TRUE(sunk.empty());
    command(0x3F);
    data(0x90, 1000);
    data(0x3C, 1000);
    data(0x7F, PIT_HZ);
    // Without a sink the byte is dropped, yet the port is taken.
    EXPECT_EQ(mpu_port_write(0x330, 0x80, 1200000, nullptr), 1);
    command(0xFF);
    data(0x40, 1300000);
    const std::vector<std::pair<uint8_t, uint64_t>> expected = {{0x90, 1000}, {0x3C, 1000}, {0x7F, PIT_HZ}};
    EXPECT_EQ(sunk, expected);
    // Data writes never queue anything to read.
    EXPECT_EQ(drain_acks(), 1);
}

// Emulated time can step back at a frame's retrace read; the MIDI stream
// keeps the latest time instead.
TEST_F(Mpu401, SinkTimesNeverStepBack)
{
    mpu_reset();
    command(0x3F);
    data(0x90, 5000);
    data(0x3C, 4990);
    data(0x7F, 4000);
    data(0x80, 6000);
    const std::vector<std::pair<uint8_t, uint64_t>> expected = {
        {0x90, 5000}, {0x3C, 5000}, {0x7F, 5000}, {0x80, 6000}};
    EXPECT_EQ(sunk, expected);
    // A new run starts its times afresh.
    mpu_reset();
    command(0x3F);
    data(0xC0, 10);
    EXPECT_EQ(sunk.back(), std::make_pair(uint8_t{0xC0}, uint64_t{10}));
}

} // namespace
