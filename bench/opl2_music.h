// Twenty seconds of nine-voice OPL2 music as the benchmark renders it: a
// plucked FM voice on every channel, a new chord every eighth frame, the
// register writes timed through the ports and the chip rendered in
// frame-sized blocks as the frame step does. The test that pins the chip's
// output renders the same music.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/opl2.h"

namespace opl2_music {

constexpr uint64_t FRAME_TICKS = 17024;
constexpr int RATE = static_cast<int>(OUTPUT_RATE);
constexpr double SECONDS = 20.0;
constexpr int BLOCK_MAX = 700;

inline const uint8_t SLOT[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// F-numbers of a scale at block 4.
inline const uint16_t NOTES[8] = {0x157, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5, 0x202};

struct Player {
    uint64_t bus_time = 0;

    void write(uint8_t reg, uint8_t value)
    {
        opl_port_write(OPL_INDEX_PORT, reg, bus_time);
        bus_time += 30;
        opl_port_write(OPL_DATA_PORT, value, bus_time);
        bus_time += 5;
    }

    // A plucked FM voice on every channel: feedback, a bright modulator with
    // vibrato, a decaying carrier with tremolo.
    void program_voices()
    {
        write(0x01, 0x20);
        write(0xBD, 0xC0);
        for (int c = 0; c < 9; ++c) {
            uint8_t m = SLOT[c];
            write(uint8_t(0x20 + m), 0x61);
            write(uint8_t(0x40 + m), 0x18);
            write(uint8_t(0x60 + m), 0xF3);
            write(uint8_t(0x80 + m), 0x54);
            write(uint8_t(0xE0 + m), uint8_t(c % 4));
            write(uint8_t(0x23 + m), 0xA1);
            write(uint8_t(0x43 + m), 0x0C); // 9 dB down: nine voices fit the range
            write(uint8_t(0x63 + m), 0xD4);
            write(uint8_t(0x83 + m), 0x36);
            write(uint8_t(0xE3 + m), 0x00);
            write(uint8_t(0xC0 + c), 0x0A);
        }
    }

    void note(int c, int step)
    {
        uint16_t f = NOTES[(step + c * 3) % 8];
        uint8_t block = uint8_t(3 + c % 3);
        write(uint8_t(0xB0 + c), 0x00);
        write(uint8_t(0xA0 + c), uint8_t(f & 0xFF));
        write(uint8_t(0xB0 + c), uint8_t(0x20 | (block << 2) | (f >> 8)));
    }

    static uint64_t frames() { return (uint64_t(SECONDS * OPL_TICK_RATE) + FRAME_TICKS - 1) / FRAME_TICKS; }

    // Resets the chip and programs the voices.
    void start()
    {
        opl_reset();
        bus_time = 0;
        program_voices();
    }

    // Frame f: its notes, then its samples into block; answers their count.
    int frame(uint64_t f, int16_t* block)
    {
        // Every eighth frame a new chord, one channel after another.
        if (f % 8 == 0) {
            bus_time = std::max(bus_time, f * FRAME_TICKS + 200);
            for (int c = 0; c < 9; ++c) {
                note(c, int(f / 8));
            }
        }
        uint64_t end = (f + 1) * FRAME_TICKS;
        int n = int(end * RATE / OPL_TICK_RATE - f * FRAME_TICKS * RATE / OPL_TICK_RATE);
        std::fill(block, block + n, int16_t(0));
        opl_render(end, RATE, block, n);
        return n;
    }
};

} // namespace opl2_music
