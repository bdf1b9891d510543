// A silent fake AdLib for the whole-run tests: it drives no chip and claims
// only the chip's two ports. The machine's port router asks the sound
// devices before the VGA, so a fake that claimed every port would swallow
// the VGA's register writes (sequencer, graphics and attribute controllers,
// DAC, CRTC) and the pictures would not show what the program set.
#pragma once

#include <cstdint>

#include "machine/pc/entry_points.h"

inline void fake_adlib_install()
{
    entry_points.opl_render = [](uint64_t, int, int16_t*, int) {};
    entry_points.opl_port_write = [](uint16_t port, uint8_t, uint64_t) {
        return port == 0x388 || port == 0x389 ? 1 : 0;
    };
}
