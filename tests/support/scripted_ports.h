// Scripted ports for a program's frame timer and retrace waits: 3DAh shows
// and hides the retrace by turns (or never, when stuck), 40h gives the
// latched count low byte first, falling by `step` per reading, 201h the
// game port; every write is noted.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct ScriptedPorts {
    bool retrace = false;
    bool stuck = false;
    uint16_t count = 0xFFFE, step = 0;
    bool high = false;
    uint8_t game_port = 0xFF;
    int status_reads = 0;
    std::vector<std::pair<uint16_t, uint8_t>> written;
};

// The ports the hooks below answer from (a case resets them).
extern ScriptedPorts scripted_ports;

uint8_t scripted_port_in(uint16_t port);
int scripted_port_out(uint16_t port, uint8_t value);
