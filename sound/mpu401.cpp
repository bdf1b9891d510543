// The MPU-401 interface: command mode with its acknowledge ring, UART mode
// passing data bytes to the MIDI sink.
#include "sound/mpu401.h"

// Answers the two ports from one shared state. A command write queues acknowledge bytes in a ring,
// data reads drain it oldest first, and the status read tells whether one waits. Data writes reach
// the sink only in UART mode; outside it they are accepted and dropped.
Mpu401State mpu_state;

void mpu_reset()
{
    // The ring's bytes stay as they are; only the count says what waits.
    mpu_state.uart_mode = false;
    mpu_state.in_count = 0;
    mpu_state.in_head = 0;
    // With the ring empty a data read repeats this byte, so the first read after a reset gives the
    // acknowledge value.
    mpu_state.in_last = MPU_ACK;
    mpu_state.last_time = 0;
}

static void mpu_command(uint8_t value)
{
    if (value == MPU_RESET) {
        mpu_state.uart_mode = false;
        mpu_state.in_head = 0;
        mpu_state.in_count = 1;
        mpu_state.in_ring[0] = MPU_ACK;
        return;
    }
    // UART mode ignores commands other than reset and queues no acknowledge for them.
    if (mpu_state.uart_mode) {
        return;
    }
    if (value == MPU_UART_MODE) {
        mpu_state.uart_mode = true;
    }
    if (mpu_state.in_count < MPU_RING_SIZE) {
        // Head 14 with 3 bytes waiting gives slot 17 % 16 = 1.
        mpu_state.in_ring[(mpu_state.in_head + mpu_state.in_count) % MPU_RING_SIZE] = MPU_ACK;
        mpu_state.in_count += 1;
    }
}

int mpu_port_write(uint16_t port, uint8_t value, uint64_t time, MpuSink sink)
{
    if (port == MPU_COMMAND_PORT) {
        mpu_command(value);
        return 1;
    }
    if (port != MPU_DATA_PORT) {
        return 0;
    }
    if (mpu_state.uart_mode && sink != nullptr) {
        if (time < mpu_state.last_time) {
            time = mpu_state.last_time;
        }
        mpu_state.last_time = time;
        sink(value, time);
    }
    return 1;
}

int mpu_port_read(uint16_t port, uint8_t* value)
{
    if (port == MPU_COMMAND_PORT) {
        *value = mpu_state.in_count != 0 ? MPU_STATUS_BYTE_WAITING : MPU_STATUS_EMPTY;
        return 1;
    }
    if (port != MPU_DATA_PORT) {
        return 0;
    }
    if (mpu_state.in_count != 0) {
        mpu_state.in_last = mpu_state.in_ring[mpu_state.in_head];
        mpu_state.in_head = (mpu_state.in_head + 1) % MPU_RING_SIZE;
        mpu_state.in_count -= 1;
    }
    *value = mpu_state.in_last;
    return 1;
}
