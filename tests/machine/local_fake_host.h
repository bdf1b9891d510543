// A small host for the time base, port and interrupt tests: a clock that
// only moves when slept on or stepped, and records of every frame, sample
// block, MIDI byte and hint the machine hands out.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "machine/host_interface.h"
#include "machine/run.h"

struct LocalFakeHost {
    uint64_t now = 0;
    // Added to the clock at every reading, as a host that falls behind.
    uint64_t now_step = 0;
    int frames = 0;
    std::vector<uint64_t> sleeps;
    std::vector<int> sample_counts;
    std::vector<std::pair<uint8_t, uint64_t>> midi;
    std::deque<uint16_t> keys;
    std::vector<int> hints;
    int32_t joystick_x = 0;
    int32_t joystick_y = 0;
    int32_t joystick_answer = 0;
    int joystick_reads = 0;
    HostInterface record{};

    static LocalFakeHost& of(void* user) { return *static_cast<LocalFakeHost*>(user); }

    // Fills the record (user_data is this fake) and installs it.
    void install(bool with_joystick = false)
    {
        record = HostInterface{};
        record.user_data = this;
        record.present_frame = [](void* user) { of(user).frames += 1; };
        record.now_us = [](void* user) {
            LocalFakeHost& host = of(user);
            uint64_t reading = host.now;
            host.now += host.now_step;
            return reading;
        };
        record.sleep_until = [](void* user, uint64_t deadline) {
            LocalFakeHost& host = of(user);
            host.sleeps.push_back(deadline);
            if (deadline > host.now) {
                host.now = deadline;
            }
        };
        record.key_available = [](void* user) { return of(user).keys.empty() ? 0 : 1; };
        record.key_read = [](void* user) -> uint16_t {
            LocalFakeHost& host = of(user);
            if (host.keys.empty()) {
                return 0;
            }
            uint16_t key = host.keys.front();
            host.keys.pop_front();
            return key;
        };
        record.sound_out = [](void* user, const int16_t*, int count) {
            of(user).sample_counts.push_back(count);
        };
        record.midi_out = [](void* user, uint8_t byte, uint64_t time) {
            of(user).midi.emplace_back(byte, time);
        };
        if (with_joystick) {
            record.joystick_read = [](void* user, int32_t* x, int32_t* y) {
                LocalFakeHost& host = of(user);
                host.joystick_reads += 1;
                if (host.joystick_answer >= 0) {
                    *x = host.joystick_x;
                    *y = host.joystick_y;
                }
                return host.joystick_answer;
            };
        }
        record.fast_poll_hint = [](void* user, int site) { of(user).hints.push_back(site); };
        host_interface = &record;
    }
};
