// Recorders of a program's driver calls for the tests. The graphics
// recorder sits in the graphics override slot and notes every entry with
// the registers and the stack words at its call, then passes it on to the
// override it replaced (the run's paced dissolve). The sound recorder is a
// fake sound driver entry: it notes the game's calls (entry and argument)
// apart from the timer's, answers sdrv_query with a chosen word and pops
// the far return as a driver does. Both add to one log of gate numbers
// (graphics entry n as n, sound entry n as 100 + n).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/pc/cpu.h"

struct GraphicsCall {
    int entry;
    CpuState registers;
    // SS:SP on: the far return address (offset, segment), then the arguments.
    std::vector<uint16_t> stack;
    uint16_t argument(int i) const { return stack[2 + i]; }
};

struct SoundCall {
    int entry;
    uint16_t argument;
};

struct GateRecorder {
    std::vector<int> gate_log;
    std::vector<GraphicsCall> graphics;
    std::vector<SoundCall> sound;
    // The sound driver's answer to sdrv_query (entry 5).
    uint16_t query_answer = 0;
    // Runs before each call is passed on (graphics) or answered (sound),
    // with its gate number: tests take screenshots here.
    std::function<void(int gate)> on_call;
    // Answers a graphics entry itself instead of passing it on: return true
    // with AX set (the return address is popped for it).
    std::function<bool(int entry)> answer;

    // Installs both: the graphics recorder in entry_points.gfx_override
    // (a run copies it into the hook slot), the sound driver as the AdLib
    // entry. One recorder at a time.
    void install();
    void uninstall();

    std::vector<int> graphics_entries() const;
    std::vector<uint16_t> sound_commands() const; // arguments of entry 1
    int count(int gate) const;
};
