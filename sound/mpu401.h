// The MPU-401 in front of the MT-32, at ports 330h (data) and 331h (status
// and command): only what the MT-32 driver uses, the reset and UART-mode
// commands, their acknowledge bytes and the status bits. In UART mode every
// data byte goes straight on to the MIDI sink with its emulated time.
#pragma once

#include <cstdint>

// Receives a MIDI byte and its emulated time in interval-timer ticks.
using MpuSink = void (*)(uint8_t byte, uint64_t time);

constexpr uint16_t MPU_DATA_PORT = 0x330;
constexpr uint16_t MPU_COMMAND_PORT = 0x331;
constexpr uint8_t MPU_ACK = 0xFE;
constexpr uint8_t MPU_RESET = 0xFF;
constexpr uint8_t MPU_UART_MODE = 0x3F;
// Status: bit 7 clear when a byte can be read; bit 6 clear, ready for a write.
constexpr uint8_t MPU_STATUS_BYTE_WAITING = 0x3F;
constexpr uint8_t MPU_STATUS_EMPTY = 0xBF;
constexpr int MPU_RING_SIZE = 16;

struct Mpu401State {
    bool uart_mode;
    int in_count;
    int in_head;
    uint8_t in_last;
    uint8_t in_ring[MPU_RING_SIZE];
    // The latest time handed to the sink: emulated time can step back at a
    // frame's retrace read, the MIDI stream must not.
    uint64_t last_time;
};

extern Mpu401State mpu_state;

void mpu_reset();
// Ports 330h and 331h only; answers whether the port was taken.
int mpu_port_write(uint16_t port, uint8_t value, uint64_t time, MpuSink sink);
int mpu_port_read(uint16_t port, uint8_t* value);
