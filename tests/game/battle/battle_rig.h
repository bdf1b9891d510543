// A small battle machine for the battle's routines called one at a time:
// the WarfieldBuilder's data segment (DS = SS, the stack high in it) with
// the hand-over pointer, a link whose keys and waits follow scripts and
// whose exit throws ProgramExit, and recorders in place of the graphics
// driver and the sound driver.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "game/battle/battle_data.h"
#include "tests/support/game_folder.h"
#include "tests/support/module_rig.h"
#include "tests/support/warfield_builder.h"

using BattleGfxCall = RigGfxCall;

class BattleRig : public ModuleRig {
    friend struct BattleRigAccess;

  protected:
    BattleRig();
    ~BattleRig() override;

    // Copies the builder's image into memory (the constructor loads the
    // default one) and points DS:26266 at the hand-over record.
    void load(const WarfieldBuilder& warfield);

    // Gate numbers in call order (graphics n, keys 90-91, sound 100+).
    std::vector<int> gates;
    std::vector<BattleGfxCall> graphics;
    std::vector<BattleGfxCall> graphics_of(int entry) const;
    // Each sound call by gate with its argument word.
    std::vector<std::pair<int, uint16_t>> sounds;
    // Key words the link delivers (90 says one waits, 91 takes it).
    std::deque<uint16_t> keys;
    // Each wait adds this to the tick counter.
    uint16_t ticks_per_wait = 1;
    int waits = 0;
    // The joystick the resident services report: call 97's word (x low,
    // y high) and the buttons held (bit n, call 95 with n).
    uint16_t joystick = 0;
    uint16_t buttons = 0;
    std::function<uint16_t(const BattleGfxCall&)> answer;

    // A far call from segment 1000; checks the far return.
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);
    void hand_over(uint16_t field, uint16_t value);
    uint16_t hand_over(uint16_t field) const;
    // The link's random callback (the clock the battle reads), or none.
    void link_random(uint32_t (*random)(void*));

    // The game folder the link names, for the file layer.
    GameFolder folder;
};
