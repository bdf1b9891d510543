// A small title machine for the main flow's set-up, the input routines and
// the shared waits: the title's data segment with its stack and the hand-
// over pointer, a link whose keys and waits follow scripts and whose exit
// throws ProgramExit, and fakes in place of the graphics driver, the sound
// driver and the resident services that log every gate number.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "game/title/title_data.h"
#include "tests/support/module_rig.h"

class TitleRig : public ModuleRig {
    friend struct TitleRigAccess;

  protected:
    TitleRig();

    // Gate numbers in call order (graphics n, services 95-97, sound 100+).
    std::vector<int> gates;
    // The argument word of each sound call (entry 1's command).
    std::vector<uint16_t> sound_args;
    std::deque<uint16_t> keys;
    // What the joystick button call answers, in turn (1 = down); empty: 0.
    std::deque<uint16_t> button;
    uint16_t query_answer = 0;
    // What the link's clock_random answers.
    uint32_t clock = 0;
    // Each wait callback adds this to the tick counter DS:7080.
    uint8_t ticks_per_wait = 0;
    int waits = 0;
    std::function<uint16_t(int entry)> graphics_answer;

    // A far call from segment 1000.
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);
    int count(int gate) const;
};
