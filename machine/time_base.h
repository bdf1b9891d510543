// The clock of the emulated PC: emulated time in interval-timer ticks, cut
// into frames paced against the host clock, the timer interrupts delivered
// to the running module, the link waits and the random sources.
#pragma once

#include <cstdint>

constexpr uint32_t PIT_HZ = 1193182;
constexpr uint32_t FRAME_TICKS = 17024;
constexpr uint32_t HALF_FRAME_TICKS = 8512;
constexpr uint32_t FRAME_US = 14268;
constexpr uint32_t OUTPUT_RATE = 44100;
constexpr int SAMPLE_BLOCK_MAX = 4096;

extern uint64_t emulated_now;
extern uint64_t last_timer_interrupt;
extern uint64_t frame_index;
extern uint64_t frame_deadline_us;
extern uint64_t run_start_us;
extern uint64_t generator_state;

// Resets the time base for a new run: time, frames and the deadline.
void pc_time_base_reset(uint64_t now_us);

// Runs every frame whose deadline has passed; answers the clamp floor.
uint64_t pc_catch_up();
// Sleeps until the next deadline when it is ahead and runs at least one
// frame; answers the clamp floor.
uint64_t pc_wait_next_frame();

// Link callbacks of the modules.
void mod_title_wait(void* user_data, uint16_t value);
void mod_duel_wait(void* user_data);
uint16_t mod_battle_wait(void* user_data);
uint16_t mod_melee_wait(void* user_data, uint16_t code_offset);
void mod_realm_idle_wait(void* user_data, uint8_t tick_byte);
void mod_realm_wait_ticks(void* user_data, uint16_t ticks);
uint32_t mod_title_random(void* user_data);
uint32_t mod_realm_random(void* user_data);
uint32_t mod_duel_random(void* user_data);
uint32_t mod_battle_random_ticks(void* user_data);
uint32_t mod_melee_random_tens(void* user_data);

// Hooks the run entry installs.
void pc_wait_hook_frame();
int mod_sound_timer_call(int entry);
int mod_resident_services_call(int number);
int gfx_dissolve_override(int entry);
uint8_t pc_port_in_router(uint16_t port);
int pc_port_out_router(uint16_t port, uint8_t value);
