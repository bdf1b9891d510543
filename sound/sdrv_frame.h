// What the four resident sound drivers share: the seven entries of the
// sound-driver interface, the record that describes one driver (its entry
// offsets, command table and data segment), and the frame its native body
// runs in: the game's far call and the timer step's call, the argument on
// the emulated stack, the refusal of command numbers and modes that no
// table entry answers, the driver's own stack, the frame waits, and the
// fatal end at a code offset the body does not know.
#pragma once

#include <cstdint>

#include "machine/pc/pc_facts.h"

// The drivers' code lies at the sound driver's segment.
constexpr uint16_t SDRV_CODE_SEGMENT = SOUND_DRIVER_SEGMENT;
constexpr int SDRV_ENTRY_COUNT = 7;

// The entries, by index; game calls 100 + index reach them.
enum SdrvEntry : int {
    SDRV_INIT = 0,
    SDRV_COMMAND = 1,
    SDRV_TIMER_TICK = 2,
    SDRV_TIMER_SERVICE = 3,
    SDRV_SET_MODE = 4,
    SDRV_QUERY = 5,
    SDRV_STOP = 6,
};

// Answers of the timer tick to the timer step.
constexpr uint16_t SDRV_RATE_NONE = 0;
constexpr uint16_t SDRV_RATE_FAST = 1;
constexpr uint16_t SDRV_RATE_NORMAL = 0xFFFF;

// Music modes 0..5 of the set-mode entry.
constexpr int16_t SDRV_MODE_MAX = 5;

// A driver that waits for its music to end gives up after this many frames
// (about 30 seconds): a piece that loops forever must not hold the game.
constexpr uint32_t SDRV_WAIT_FRAMES_MAX = 2103;
// A play record reads at most this many events in one timer tick; a stretch
// without a note that loops or never ends stops the record instead of
// holding the timer interrupt.
constexpr uint32_t SDRV_EVENTS_PER_TICK_MAX = 1024;

// One driver as its file lays it out.
struct SoundDriverInterface {
    const char* file_name;
    uint16_t data_segment;
    // Code offsets of sdrv_init, sdrv_command, sdrv_timer_tick,
    // sdrv_timer_service, sdrv_set_mode, sdrv_query, sdrv_stop.
    uint16_t entry_offsets[SDRV_ENTRY_COUNT];
    // Code offset of the command table: one word per even command number.
    uint16_t command_table;
    int16_t highest_command;
    // The AdLib and MT-32 clear bit 0 of the number (an odd number plays
    // as the even one below it); the others take only even numbers.
    bool command_clears_bit0;
    // Runs the driver's code from a code offset until its far return
    // leaves the driver.
    void (*body)(uint16_t offset);
};

// Runs entry `index` of the driver; an index of 7 or more (as an unsigned
// number) does nothing.
void sdrv_run_entry(const SoundDriverInterface& driver, int index);

// The first word argument of an entry, above the caller's far return
// address: push BP; mov BP,SP; the word at [BP+6]. sdrv_leave_arg_frame
// pops BP again.
uint16_t sdrv_enter_arg_frame();
void sdrv_leave_arg_frame();

// Whether a command number selects no table entry: above the highest
// number, negative, or odd for a driver that does not clear bit 0.
bool sdrv_command_refused(const SoundDriverInterface& driver, uint16_t n);
// The handler offset the command table holds for an accepted number.
uint16_t sdrv_command_handler(const SoundDriverInterface& driver, uint16_t n);
// Whether a music mode lies outside 0..5 (negative included).
bool sdrv_mode_refused(uint16_t mode);
// The set-mode entry of the drivers with music modes: the argument, when it
// is a mode, goes to set_mode with DS at the driver's data segment.
void sdrv_set_mode_entry(uint16_t data_segment, void (*set_mode)(uint16_t mode));

// The far return that ends every body: pops the offset and the segment.
// Answers true (with the offset) when the segment is the driver's own, so
// that dispatching goes on inside the driver.
bool sdrv_far_return(uint16_t* offset);

// The timer tick's own stack: the caller's SS and SP are kept in the code
// segment at save_offset and save_offset + 2.
void sdrv_switch_stack(uint16_t save_offset, uint16_t segment, uint16_t sp);
void sdrv_restore_stack(uint16_t save_offset);

// Lets one emulated frame pass (the machine's wait hook); answers false
// when no hook is installed, so nothing could change while waiting.
bool sdrv_wait_frame();
// Waits frame by frame until done() answers true, at most
// SDRV_WAIT_FRAMES_MAX frames; answers whether it became true.
bool sdrv_wait_until(bool (*done)());

// A code offset without a case: "recode: call to D000:xxxx ...".
[[noreturn]] void sdrv_unknown_offset(uint16_t offset);
