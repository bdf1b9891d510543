// The AdLib driver's test rig: a synthetic AAUDIO.MRV at D000h, the ports
// 388h/389h wired to the OPL2 the way the machine's port routing does (a
// tick of emulated time per read), a log of the chip register writes, game
// and timer calls of the entries, and a small timer that ticks the driver
// and renders the chip frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/time_base.h"
#include "sound/adlib_driver.h"
#include "sound/opl2.h"
#include "tests/support/mrv_builder.h"

struct ChipWrite {
    uint8_t reg;
    uint8_t value;
    uint64_t time;
};

struct AdlibRig {
    static inline std::vector<ChipWrite> writes;
    static inline uint8_t index = 0;
    static inline bool chip_present = true;

    AdlibMrvBuilder image;

    static uint8_t port_in(uint16_t port)
    {
        if (port != 0x388 && port != 0x389) {
            return 0;
        }
        ++emulated_now;
        uint8_t value = 0xFF;
        if (chip_present) {
            opl_port_read(port, emulated_now, &value);
        }
        return value;
    }
    static int port_out(uint16_t port, uint8_t value)
    {
        if (port == 0x388) {
            index = value;
        } else if (port == 0x389) {
            writes.push_back({index, value, emulated_now});
        } else {
            return 0;
        }
        if (chip_present) {
            opl_port_write(port, value, emulated_now);
        }
        return 1;
    }

    AdlibRig()
    {
        writes.clear();
        chip_present = true;
        opl_reset();
        emulated_now = 0;
        runtime_hooks.port_in_hook = port_in;
        runtime_hooks.port_out_hook = port_out;
        cpu.ss = 0x9000;
        cpu.sp = 0xFFF0;
        cpu.ds = 0x41E2;
    }

    void load() { image.load(); }
    // Loads the image and runs sdrv_init; the log starts after it.
    void start()
    {
        load();
        EXPECT_EQ(call(SDRV_INIT), 0);
        writes.clear();
    }

    uint16_t call(int entry, uint16_t argument = 0)
    {
        return sdrv_game_call(sdrv_adlib_entry, entry, argument);
    }
    uint16_t command(uint16_t n) { return call(SDRV_COMMAND, n); }
    uint16_t handler(uint16_t offset) { return command(AdlibMrvBuilder::command_for(offset)); }
    uint16_t tick() { return sdrv_timer_call(sdrv_adlib_entry, SDRV_TIMER_TICK); }
    uint16_t service() { return sdrv_timer_call(sdrv_adlib_entry, SDRV_TIMER_SERVICE); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }

    static uint8_t data8(uint16_t offset) { return pc_read8(ADLIB_DATA_SEGMENT, offset); }
    static uint16_t data16(uint16_t offset) { return pc_read16(ADLIB_DATA_SEGMENT, offset); }
    static uint8_t rec8(int r, uint16_t field)
    {
        return data8(static_cast<uint16_t>(adlib_record(r) + field));
    }
    static uint16_t rec16(int r, uint16_t field)
    {
        return data16(static_cast<uint16_t>(adlib_record(r) + field));
    }
    static uint8_t shadow(uint8_t reg) { return data8(static_cast<uint16_t>(ADLIB_SHADOW + reg)); }

    // The writes to one register, in order.
    static std::vector<uint8_t> values_of(uint8_t reg)
    {
        std::vector<uint8_t> out;
        for (const ChipWrite& w : writes) {
            if (w.reg == reg) {
                out.push_back(w.value);
            }
        }
        return out;
    }

    // Plays with the driver ticked every `period` emulated ticks (the
    // normal rate; entry 3 `service_per_tick` times in between while the
    // driver asks for the fast rate) and renders the chip frame by frame.
    std::vector<int16_t> play(int frames, uint32_t period, int service_per_tick = 0)
    {
        std::vector<int16_t> out;
        static int16_t block[SAMPLE_BLOCK_MAX];
        bool fast = false;
        for (int f = 0; f < frames; ++f) {
            uint64_t frame_end = (frame_ + 1) * uint64_t(FRAME_TICKS);
            while (next_tick_ < frame_end) {
                emulated_now = std::max(emulated_now, next_tick_);
                int16_t rate = static_cast<int16_t>(tick());
                if (rate > 0) {
                    fast = true;
                } else if (rate < 0) {
                    fast = false;
                }
                for (int s = 0; fast && s < service_per_tick; ++s) {
                    service();
                }
                next_tick_ += period;
            }
            ++frame_;
            emulated_now = std::max(emulated_now, frame_end);
            std::fill(std::begin(block), std::end(block), int16_t(0));
            int n = opl_render_samples(frame_end, int{OUTPUT_RATE}, block, SAMPLE_BLOCK_MAX);
            out.insert(out.end(), block, block + n);
        }
        return out;
    }

    uint64_t frame_ = 0;
    uint64_t next_tick_ = 0;
};

// Measures of rendered audio.
struct Tone {
    double hz;
    double rms;
};

inline Tone measure(const std::vector<int16_t>& s, size_t from, size_t to, int rate = int{OUTPUT_RATE})
{
    to = std::min(to, s.size());
    int crossings = 0;
    size_t first = 0, last = 0;
    double sum = 0;
    for (size_t i = from + 1; i < to; ++i) {
        sum += double(s[i]) * s[i];
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    Tone t{0, to > from ? std::sqrt(sum / double(to - from)) : 0};
    if (crossings > 1) {
        t.hz = double(crossings - 1) * rate / double(last - first);
    }
    return t;
}

// Stretches of sound: (start, end) sample indices where the 10 ms RMS is
// above a threshold.
inline std::vector<std::pair<size_t, size_t>> sounding(const std::vector<int16_t>& s, double threshold = 500)
{
    std::vector<std::pair<size_t, size_t>> out;
    const size_t win = 441;
    bool on = false;
    for (size_t i = 0; i + win <= s.size(); i += win) {
        double sum = 0;
        for (size_t k = i; k < i + win; ++k) {
            sum += double(s[k]) * s[k];
        }
        bool loud = std::sqrt(sum / win) > threshold;
        if (loud && !on) {
            out.push_back({i, i + win});
        } else if (loud) {
            out.back().second = i + win;
        }
        on = loud;
    }
    return out;
}
