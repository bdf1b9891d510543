// A small duel machine for the duel's routines called one at a time: the
// ClashBuilder's data segment (DS = SS, the stack high in it) with the
// hand-over pointer, the real DOS on a temporary game folder, the real
// picture decoder, a link whose keys, equipment word and waits follow
// scripts and whose exit throws ProgramExit, and recorders in place of the
// graphics driver, the sound driver and the resident services.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/duel/duel_data.h"
#include "tests/support/clash_builder.h"
#include "tests/support/game_folder.h"
#include "tests/support/module_rig.h"

using DuelGfxCall = RigGfxCall;

class DuelRig : public ModuleRig {
    friend struct DuelRigAccess;

  protected:
    DuelRig();
    ~DuelRig() override;

    // Copies the builder's data segment into memory (the constructor loads
    // the default one).
    void load(const ClashBuilder& clash);

    // Gate numbers in call order (graphics n, services 95-97, sound 100+).
    std::vector<int> gates;
    std::vector<DuelGfxCall> graphics;
    std::vector<DuelGfxCall> graphics_of(int entry) const;
    // The argument word of each sound call, by gate (101: the sound number).
    std::vector<std::pair<int, uint16_t>> sounds;
    std::vector<uint16_t> sound_args(int gate) const;
    // Key words the link delivers (90 says one waits, 91 takes it).
    std::deque<uint16_t> keys;
    // Answers of the services' calls, in turn (empty: 0).
    std::deque<uint16_t> services;
    // The equipment word of int 11h.
    uint16_t equipment = 0x0000;
    // Each wait adds this to tick_count.
    uint16_t ticks_per_wait = 1;
    int waits = 0;
    std::function<uint16_t(const DuelGfxCall&)> answer;
    // Rows entry 17 put, by page: 320 x 200 bytes each.
    std::vector<uint8_t> page_rows[4];

    // A far call from segment 1000; checks the far return.
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);
    int count(int gate) const;
    void hand_over(uint16_t field, uint16_t value);
    uint16_t hand_over(uint16_t field) const;

    GameFolder folder;
};
