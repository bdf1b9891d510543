// The melee's second form: the melee program's game logic as structured
// code over its data segment, by DS offset, instead of over the emulated
// CPU and stack. It has no set-up, no files and no display: it advances a
// melee whose data segment the live melee has built. Nothing in the system
// calls it; a differential run keeps it in step with the live melee.
#pragma once

#include <cstdint>

// The caller's callbacks; the form keeps only a pointer (null: none).
struct HeadlessMeleeOps {
    uint32_t (*poll_direction)(uint64_t user_data); // DS:14732-14735, low byte first
    uint32_t (*poll_fire)(uint64_t user_data);      // the same four bytes
    uint16_t (*clock_millis)(uint64_t user_data);
    void (*seed_notify)(uint64_t user_data, uint16_t seed);
    uint64_t user_data;
};

constexpr uint32_t HEADLESS_MELEE_IMAGE_BYTES = 65536;

// The ticks the next timer pass runs.
extern uint8_t headless_pass_count;

// image: the melee data segment, 65536 bytes; the machine's
// data_segment_image points at it from here on (its users save and restore it).
void headless_melee_init(uint8_t* image, const HeadlessMeleeOps* ops);
// One frame with the ticks elapsed since the last; 1 once the melee is over.
int headless_melee_run(uint16_t elapsed);
void headless_melee_set_passes(uint8_t n);
void headless_melee_frame_pass();
void headless_melee_timer_pass();

uint16_t headless_melee_random();
int headless_melee_seed_random(uint16_t seed);
int headless_melee_clock_record(uint16_t offset);
void headless_melee_poll_input(int fire);

// The 26 constant entries, in their order.
uint32_t headless_melee_stub_1();
uint32_t headless_melee_stub_2();
uint32_t headless_melee_stub_3();
uint32_t headless_melee_stub_4();
uint32_t headless_melee_stub_5();
uint32_t headless_melee_stub_6();
uint32_t headless_melee_stub_7();
uint32_t headless_melee_stub_8();
uint32_t headless_melee_stub_9();
uint32_t headless_melee_stub_10();
uint32_t headless_melee_stub_11();
uint32_t headless_melee_stub_12();
uint32_t headless_melee_stub_13();
uint32_t headless_melee_stub_14();
uint32_t headless_melee_stub_15();
uint32_t headless_melee_stub_16(int ignored);
uint32_t headless_melee_stub_17();
uint32_t headless_melee_stub_18();
uint32_t headless_melee_stub_19();
uint32_t headless_melee_stub_20();
uint32_t headless_melee_stub_21();
uint32_t headless_melee_stub_22();
uint32_t headless_melee_stub_23();
uint32_t headless_melee_stub_24();
uint32_t headless_melee_stub_25();
uint32_t headless_melee_stub_26();
