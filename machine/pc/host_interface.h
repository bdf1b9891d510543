// The record the host hands to the machine's run entry: the host's services
// as callbacks (each called with user_data first) and the run's start data.
#pragma once

#include <cstdint>

struct HostInterface {
    void (*present_frame)(void* user_data);
    uint64_t (*now_us)(void* user_data);
    void (*sleep_until)(void* user_data, uint64_t deadline_us);
    int (*key_available)(void* user_data);
    uint16_t (*key_read)(void* user_data);
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t hundredths;
    const char* game_folder;
    uint8_t no_title;
    void* user_data;
    char sound_letter;
    void (*sound_out)(void* user_data, const int16_t* samples, int count);
    void (*midi_out)(void* user_data, uint8_t byte, uint64_t sample_time);
    // Null when the joystick is switched off; -1 when no device answers.
    int32_t (*joystick_read)(void* user_data, int32_t* x, int32_t* y);
    uint64_t random_seed;
    // Null except in fast mode.
    void (*fast_poll_hint)(void* user_data, int poll_site);
    // Sleeps until the deadline or until an input event comes, whichever
    // is first (a program that waits by asking idles here); null: the
    // machine sleeps until the deadline.
    void (*idle_until)(void* user_data, uint64_t deadline_us);
};
