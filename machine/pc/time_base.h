// The clock of the emulated PC: emulated time in interval-timer ticks, cut
// into frames paced against the host clock, the timer interrupts delivered
// to the running module, the sound driver's timer calls and the random
// source. The programs' waits on it are machine/programs/module_waits.h.
#pragma once

#include <cstdint>

#include "machine/pc/pc_facts.h"

constexpr uint32_t FRAME_TICKS = 17024;
constexpr uint32_t HALF_FRAME_TICKS = 8512;
constexpr uint32_t FRAME_US = 14268;
constexpr int SAMPLE_BLOCK_MAX = 4096;

extern uint64_t emulated_now;
extern uint64_t last_timer_interrupt;
extern uint64_t frame_index;
extern uint64_t frame_deadline_us;
extern uint64_t run_start_us;
extern uint64_t generator_state;
// 1 between a retrace read of port 3DAh and the next frame end.
extern uint8_t in_retrace;
// The frame's mono samples, filled anew at every frame end.
extern int16_t sample_block[SAMPLE_BLOCK_MAX];

// Resets the time base for a new run: time, frames and the deadline.
void pc_time_base_reset(uint64_t now_us);

// One frame: its timer interrupts, the per-frame cheats, the presentation,
// the deadline and the frame's sound.
void pc_frame_tick();
// Runs every frame whose deadline has passed, never sleeping; answers the
// floor emulated time was clamped to.
uint64_t pc_catch_up();
// Sleeps until the next deadline when it is ahead, runs at least one frame
// and every further one that is due; clamps like pc_catch_up.
uint64_t pc_wait_next_frame();

// The questions a program asks over and over while it waits: its key
// questions (gate 90, DOS 0Bh, the strategic game's key_ready, int 16h 01h)
// and its looks at a program's tick word. Each keeps its own last answer.
enum PcQuestion : uint8_t {
    PC_ASK_GATE_KEY,
    PC_ASK_DOS_KEY,
    PC_ASK_REALM_KEY,
    PC_ASK_BIOS_KEY,
    PC_ASK_TICKS,
    PC_QUESTIONS
};
// An idle answer that matches every answer (the tick words are 16 bits).
constexpr uint32_t PC_ANY_ANSWER = 0xFFFFFFFFu;

// The one rule for a program that waits by asking: when `question` had the
// same answer already in this frame with no question's answer changed since
// (the program is still in the same wait), that answer is the idle one (or
// any answer is) and the program has not waited for the frame, the host
// idles until the frame's deadline, the clock's next hundredth or an input
// event, whichever comes first, and `ask` (which runs the frames due)
// answers afresh. The game sees the answers a spinning host gives it, fewer
// times. Clock reads and loops that count their reads never come here.
uint32_t pc_ask(PcQuestion question, uint32_t (*ask)(), uint32_t idle_answer);
// The program waited for the frame now running (a frame wait, a retrace
// read, a timer-port crossing): its questions in this frame never idle.
void pc_frame_waited();

// The loaded sound driver's entry (0-6) as the timer calls it: the whole
// CpuState kept, a far return address 1234h:0000h pushed; answers its AX.
uint16_t mod_sound_driver_call(int entry);

// The MPU-401's data sink: the byte to the host's midi_out with its time in
// 44100 Hz samples.
void mod_midi_out(uint8_t byte, uint64_t time);

// The machine's random source, seeded from the host at the run's start.
uint64_t pc_random_next();

// The wait hook: one frame wait.
void pc_wait_hook_frame();
// The sound hook: the loaded sound driver's timer entry; 0 without a driver.
int mod_sound_timer_call(int entry);
