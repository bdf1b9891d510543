// A stand-in for libmt32emu's C interface: it records the ROM files and
// machine ids offered, the bytes parsed with their times, and renders a
// known pattern. Built into the host tests and once more as a loadable
// module, so the run-time loading path is tested as well.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/mt32.h"

// A ROM file for the fake is a text: "control MACHINE" or "pcm MACHINE".
struct FakeMt32Record {
    std::vector<std::pair<std::string, std::string>> offered; // machine id, path
    std::vector<std::pair<uint8_t, uint32_t>> parsed;         // byte, synth time
    std::vector<std::string> opened;                          // machine ids
    int created = 0;
    int freed = 0;
    int version_seen = -1;
    double rate = 0;
    uint32_t rendered = 0;
};

extern "C" FakeMt32Record* fake_mt32_record();
// The fake's functions as the host's table.
Mt32Api fake_mt32_api();

// The pattern: frame k of all frames rendered, left k + 1, right -(k + 1).
inline int16_t fake_mt32_left(uint32_t frame)
{
    return static_cast<int16_t>(frame + 1);
}
// The synthesiser's time line: twice the output's, plus one.
inline uint32_t fake_mt32_synth_time(uint32_t output)
{
    return output * 2 + 1;
}
