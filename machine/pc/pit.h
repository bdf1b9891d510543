// The 8253 interval timer (three channels), the interrupt mask port 21h, the
// speaker control port 61h and the PC speaker's sound. Every access carries
// its emulated time in timer ticks; counters are computed from it instead of
// being stepped.
#pragma once

#include <cstdint>

struct PitChannel {
    uint8_t mode;        // 0-5
    uint8_t access;      // 1 low byte, 2 high byte, 3 low then high
    uint32_t reload;     // the count written; 0 stands for 65536
    uint8_t running;     // a count has been written and counts from start
    uint8_t low_written; // access 3: the high byte is awaited
    uint8_t read_phase;  // access 3: the high byte is read next
    uint8_t latched;     // a latch command froze latch
    uint8_t low_byte;    // the pending low byte of a count
    uint16_t latch;
    uint64_t start; // when the count was written (or channel 2's gate rose)
};

struct PitState {
    PitChannel channels[3];
    uint8_t pic_mask;     // port 21h
    uint8_t port61;       // bit 0 gate of channel 2, bit 1 speaker data
    uint64_t latest_time; // port writes never go back in time
};
extern PitState pit;

// The speaker as one state: port 61h bits 0-1, whether channel 2's square
// wave reaches it, its period and a time at which a period begins.
struct SpeakerState {
    uint64_t time;
    uint8_t bits;
    uint8_t tone;
    uint32_t period;
    uint64_t phase_ref;
};

// The state at machine set-up.
void pit_reset();

// Ports 21h, 40h-43h, 61h; false for any other port.
bool pit_port_write(uint16_t port, uint8_t value, uint64_t time);
// Channel 0 given a control word and a count by the timer interrupt's
// handler that runs at `time`. A frame's interrupts run at its end, after
// the interrupted program's port writes of that frame, so the count starts
// at the interrupt's own time, not at the latest write.
void pit_program_ch0_at(uint8_t control, uint16_t count, uint64_t time);
// Ports 21h, 40h-42h, 61h; false for any other port.
bool pit_port_read(uint16_t port, uint64_t time, uint8_t* value);

// Channel 0's next interrupt strictly after the time, or UINT64_MAX when it
// is masked or stopped.
uint64_t pit_next_irq0(uint64_t time);
bool pit_ch0_mode2();
uint16_t pit_ch0_reload();

// Recomputes the speaker state and queues it when it changed.
void speaker_update(uint64_t time);
// Renders the queued states up to the end time into mono samples at the
// rate; answers the number written (at most capacity).
int speaker_render(uint64_t end_time, int rate, int16_t* samples, int capacity);

// The last queued state and the number of states waiting for the renderer.
const SpeakerState& speaker_last_state();
uint32_t speaker_queued();
