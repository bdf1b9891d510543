// The melee's main loop: one pass a display frame of ten steps in a fixed
// order until the end flag is set, the wait with the ending's countdown
// and the TickTimers counted by timer ticks, the arrivals, the keyboard
// commands and the pause.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

constexpr uint16_t PAUSE_FIGURE = 452;
// The size equals the 64 by 28 image that the last picture set cuts. With x at 128 the middle lies
// at 128 + 32 = 160, the centre of a 320-pixel row.
constexpr uint16_t PAUSE_X = 128, PAUSE_WIDTH = 64, PAUSE_HEIGHT = 28;

// Every further waiting key of the frame is read and thrown away.
void drop_waiting_keys(uint16_t ret)
{
    // The gate answers 0 when a key is waiting, so the test reads the other way round from its
    // name.
    while (melee_gate(MELEE_CALL_KEY_READY, ret) == 0) {
        // The read has its own return offset, 8 past that of the test: 0xBC67 gives 0xBC6F.
        melee_gate(MELEE_CALL_READ_KEY, static_cast<uint16_t>(ret + 8));
    }
}

} // namespace

// The end flag is tested only between passes, so a step that sets it still lets the later steps of
// that pass run. The order counts too: keys are read near the end of a pass, and what they change
// reaches the characters in the next one.
void melee_main_loop()
{
    // A true answer from melee_enter means the body is skipped and melee_return is not called
    // here. Once past this test, a routine must reach melee_return on each path.
    if (melee_enter(melee_id(0x0062))) {
        return;
    }
    // melee_pause sets this byte to 0 while it waits and back to 1 afterwards; the loop leaves it
    // at 1 when it ends.
    melee_set_ds8(MELEE_TICK_COUNTING, 1);
    while (melee_ds8(MELEE_END_FLAG) == 0) {
        melee_call(melee_update_characters, 0x0070);
        melee_call(melee_routes_step, 0x0073);
        melee_call(melee_actions_step, 0x0076);
        melee_call(melee_redraw_step, 0x0079);
        melee_call(melee_wait_step, 0x007C);
        melee_call(melee_update_music_mode, 0x007F);
        melee_call(melee_arrivals_step, 0x0082);
        melee_call(melee_noticing_pass, 0x0085);
        melee_call(melee_keyboard_commands, 0x0088);
        // Display kind 0 gets its palette back once the flash timer has run down to 0. Clearing
        // the pending byte keeps the call from being repeated on each later pass.
        if (melee_ds8(MELEE_DISPLAY_KIND) == 0 && melee_ds8(MELEE_ALARM_FLASH_PENDING) != 0 &&
            melee_ds16(MELEE_ALARM_FLASH_TIMER) == 0) {
            melee_call(melee_set_cga_palette_1, 0x00A1);
            melee_set_ds8(MELEE_ALARM_FLASH_PENDING, 0);
        }
    }
    melee_return();
}

void melee_update_characters()
{
    if (melee_enter(melee_id(0x11EA))) {
        return;
    }
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        melee_call(melee_update_character, 0x11F4, {i});
    }
    melee_return();
}

void melee_routes_step()
{
    if (melee_enter(melee_id(0xC47E))) {
        return;
    }
    // MELEE_ROOM is a table with one byte per character, so reading it without an index gives the
    // room of character 0.
    melee_call(melee_update_route_slot, 0xC492, {0, melee_ds8(MELEE_ROOM), 7});
    melee_return();
}

void melee_actions_step()
{
    if (melee_enter(melee_id(0x0A2E))) {
        return;
    }
    // Phase and tick run for one character before the next is looked at, so a later character
    // already sees what an earlier one changed. A phase result of 0 leaves out the tick.
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        if (melee_call(melee_action_phase, 0x0A3A, {i}) != 0) {
            melee_call(melee_action_tick, 0x0A45, {i});
        }
    }
    melee_return();
}

void melee_redraw_step()
{
    if (melee_enter(melee_id(0x3A70))) {
        return;
    }
    // The word counts passes without a redraw. With 2 in it, this pass leaves 1, the next leaves
    // 0, and the third one draws.
    uint16_t pause = melee_ds16(MELEE_REDRAW_PAUSE);
    if (pause != 0) {
        melee_set_ds16(MELEE_REDRAW_PAUSE, static_cast<uint16_t>(pause - 1));
    } else {
        melee_call(melee_redraw_view, 0x3A80);
        // Written after the redraw, so a pause that the redraw itself might have set is dropped.
        melee_set_ds16(MELEE_REDRAW_PAUSE, 0);
    }
    melee_return();
}

// The ticks since the last pass are an 8-bit difference: a stall of more
// than 255 ticks loses whole multiples of 256.
void melee_wait_step()
{
    if (melee_enter(melee_id(0x3BB8))) {
        return;
    }
    melee_set_ds16(MELEE_FRAME_COUNT, static_cast<uint16_t>(melee_ds16(MELEE_FRAME_COUNT) + 1));
    uint16_t count = mod_melee_wait_counter(0x3BC2);
    // The byte casts keep the difference right when the counter wraps: a last count of 250 and a
    // new one of 4 give 4 - 250 = -246, which is 10 as a byte.
    auto elapsed = static_cast<uint8_t>(static_cast<uint8_t>(count) -
                                        static_cast<uint8_t>(melee_ds16(MELEE_LAST_TICK_COUNT)));
    melee_set_ds16(MELEE_LAST_TICK_COUNT, count);
    // Called once per pass with the whole number of ticks, even when it is 0, and before the
    // timers move.
    melee_call(melee_ending_step, 0x3BDA, {elapsed});
    // The timers are stepped once for each elapsed tick, so their speed follows the clock and not
    // the frame rate. With no tick elapsed they stand still.
    for (uint8_t n = elapsed; n != 0; --n) {
        melee_set_ds16(MELEE_TICK_TOTAL, static_cast<uint16_t>(melee_ds16(MELEE_TICK_TOTAL) + 1));
        melee_call(melee_tick_timers, 0x3BEE);
    }
    melee_return();
}

// Sets DS to the melee's data segment for its own work and gives the caller's value back before it
// returns, so it does not depend on the segment the caller had loaded.
void melee_tick_timers()
{
    if (melee_enter(melee_id(0x07C2))) {
        return;
    }
    uint16_t ds = cpu.ds;
    cpu.ds = MELEE_DATA_SEGMENT;
    mod_melee_calibrate_notify();
    // The word holds the address of the timer table, not the first timer.
    uint16_t base = melee_ds16(MELEE_TICK_TIMERS_PTR);
    for (uint16_t i = 0; i < MELEE_TICK_TIMER_COUNT; ++i) {
        auto at = static_cast<uint16_t>(base + 2 * i);
        uint16_t v = melee_ds16(at);
        // A timer stops at 0; without the test it would wrap to 65535 and start a long new run.
        if (v != 0) {
            melee_set_ds16(at, static_cast<uint16_t>(v - 1));
        }
    }
    cpu.ds = ds;
    melee_return();
}

void melee_clear_tick_timers()
{
    if (melee_enter(melee_id(0x07E8))) {
        return;
    }
    uint16_t base = melee_ds16(MELEE_TICK_TIMERS_PTR);
    for (uint16_t i = 0; i < MELEE_TICK_TIMER_COUNT; ++i) {
        melee_set_ds16(static_cast<uint16_t>(base + 2 * i), 0);
    }
    melee_return();
}

// The delay is ticked on each pass, whether arrivals are possible or not. They need a nonzero
// answer from melee_mission_table_b or mission kind 19, and then a nonzero answer from
// melee_tagged_room_left.
void melee_arrivals_step()
{
    if (melee_enter(melee_id(0x4DEE))) {
        return;
    }
    melee_call(melee_tick_arrival_delay, 0x4DF1);
    bool arrivals = melee_call(melee_mission_table_b, 0x4DF4) != 0 || melee_ds8(MELEE_MISSION_KIND) == 19;
    if (arrivals && melee_call(melee_tagged_room_left, 0x4E03) != 0) {
        bool go = true;
        // With the delay at 0 the check goes ahead. While it still runs, the check comes early
        // only if both calls give 0: no floors and no other active character.
        if (melee_ds16(MELEE_ARRIVAL_DELAY) != 0) {
            go = melee_call(melee_building_has_floors, 0x4E0F) == 0 &&
                 melee_call(melee_count_active_others, 0x4E16) == 0;
        }
        if (go) {
            // The delay is set anew before the check, so the next arrival has to wait again.
            melee_call(melee_set_arrival_delay, 0x4E1B);
            melee_call(melee_arrival_check, 0x4E1E);
        }
    }
    melee_return();
}

void melee_keyboard_commands()
{
    if (melee_enter(melee_id(0xBC52))) {
        return;
    }
    if (melee_gate(MELEE_CALL_KEY_READY, 0xBC57) == 0) {
        uint16_t key = melee_gate(MELEE_CALL_READ_KEY, 0xBC60);
        // Only the first waiting key counts, so there is at most one command per pass and a held
        // key cannot pile up commands.
        drop_waiting_keys(0xBC67);
        switch (key) {
        case MELEE_KEY_ALT_Q:
            // Result 0 marks the quit: melee_main then leaves out melee_finish_results and
            // melee_end, goes to text mode and exits with code 0.
            melee_set_ds16(MELEE_RESULT_WORD, 0);
            melee_call(melee_play_sound, 0xBC8A, {0});
            melee_call(melee_begin_ending, 0xBC8D);
            break;
        case MELEE_KEY_ALT_J:
            if (melee_ds8(MELEE_STICK_PRESENT) != 0) {
                melee_gate(MELEE_CALL_JOYSTICK_CALIBRATE, 0xBCA0);
            }
            break;
        case MELEE_KEY_ALT_V:
            melee_call(melee_cycle_sound_setting, 0xBCA8);
            break;
        case MELEE_KEY_SPACE:
            melee_call(melee_pause, 0xBCB0);
            break;
        default:
            break;
        }
    }
    melee_return();
}

// Holds the main loop inside its keyboard step until Space is read, so no character, route or
// arrival moves meanwhile. Other keys are read and dropped.
void melee_pause()
{
    if (melee_enter(melee_id(0x3BFE))) {
        return;
    }
    melee_set_ds8(MELEE_TICK_COUNTING, 0);
    melee_call(melee_play_sound, 0x3C08, {0});
    // One y serves the drawing and both ends of the copy, so the copied rectangle is the one just
    // drawn, wherever the view stands.
    auto y = static_cast<uint16_t>(melee_ds16(MELEE_VIEW_TOP) + 90);
    melee_call(melee_draw_figure, 0x3C1E, {2, PAUSE_FIGURE, PAUSE_X, y});
    melee_call(melee_copy_rect, 0x3C3A, {2, PAUSE_X, y, PAUSE_WIDTH, PAUSE_HEIGHT, 0, PAUSE_X, y});
    melee_set_ds8(MELEE_PAUSE_SHOWN, 1);
    uint16_t key = 0;
    while (key != MELEE_KEY_SPACE) {
        while (melee_gate(MELEE_CALL_KEY_READY, 0x3C4A) != 0) {
        }
        key = melee_gate(MELEE_CALL_READ_KEY, 0x3C53);
        // Keys typed behind the one just read are dropped, a second Space among them, so they
        // cannot start a new pause on the next pass.
        drop_waiting_keys(0x3C5A);
    }
    // Calls the redraw directly and not through melee_redraw_step, so a redraw pause that is still
    // counting cannot hold it back.
    melee_call(melee_redraw_view, 0x3C6E);
    melee_call(melee_play_sound, 0x3C73, {82});
    melee_set_ds8(MELEE_TICK_COUNTING, 1);
    melee_return();
}
