// A small melee machine for the melee's routines called one at a time: the
// BrawlBuilder's image (the data segment with the stack high in it, the
// second code segment), the hand-over pointer, the real DOS on a temporary
// game folder with a free arena from 4887h, a link whose keys and waits
// follow scripts and whose exit throws ProgramExit, recorders in place of
// the graphics drivers, the sound driver and the resident services, and
// the stand-ins that take the routines a test leaves out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/melee/melee_data.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/game_folder.h"
#include "tests/support/melee_stand_ins.h"
#include "tests/support/module_rig.h"

using MeleeGfxCall = RigGfxCall;

class MeleeRig : public ModuleRig {
    friend struct MeleeRigAccess;

  protected:
    MeleeRig();
    ~MeleeRig() override;

    // Copies the builder's image into memory (the constructor loads the
    // default one) and points the hand-over pointer at 1942h.
    void load(const BrawlBuilder& brawl);

    // Gate numbers in call order (graphics n, services 95-97, sound 100+).
    std::vector<int> gates;
    std::vector<MeleeGfxCall> graphics;
    std::vector<MeleeGfxCall> graphics_of(int entry) const;
    // A graphics entry's AX (empty: 0).
    std::function<uint16_t(const MeleeGfxCall&)> answer;
    // The argument word of each sound call, by gate (101: the sound number).
    std::vector<std::pair<int, uint16_t>> sounds;
    std::vector<uint16_t> sound_args(int gate) const;
    int count(int gate) const;
    // Key words the link delivers (90 says one waits, 91 takes it).
    std::deque<uint16_t> keys;
    // Keys that come one at a time: each "no key" answer lets the next in.
    std::deque<uint16_t> later_keys;
    // Answers of the services' calls, in turn (empty: 0).
    std::deque<uint16_t> services;
    // Each wait answers tick_count + this (or what `wait_answer` says).
    uint16_t ticks_per_wait = 1;
    std::function<uint16_t(uint16_t code_offset)> wait_answer;
    std::vector<uint16_t> wait_sites;
    // The link's random word.
    uint32_t random_word = 0;
    // Traced TraceIds, in order.
    std::vector<TraceId> traced;

    // A far call from segment 1000; checks the far return.
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);
    void hand_over(uint16_t field, uint16_t value);
    uint16_t hand_over(uint16_t field) const;
    void hand_over8(uint16_t field, uint8_t value);
    uint8_t hand_over8(uint16_t field) const;

    GameFolder folder;
    MeleeStandIns stand_ins;
};
