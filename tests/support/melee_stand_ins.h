// Stand-ins for the melee's routines that a whole run leaves out (the building
// and scene, the characters, the view and pictures): an override hook that
// takes each with the least effect their services promise, so the shell
// runs whole. The ending step and the begin-ending end the loop as the
// characters' code would. Installed as the melee's cheat slot (mod_run_game copies it
// into the override hook) or straight into the override hook.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/pc/hooks.h"

class MeleeStandIns {
  public:
    MeleeStandIns();
    ~MeleeStandIns();
    MeleeStandIns(const MeleeStandIns&) = delete;
    MeleeStandIns& operator=(const MeleeStandIns&) = delete;

    // Into entry_points.melee_cheat_override (a run) or the override hook.
    void install_as_cheat_slot();
    void install_as_override();

    // Asked first: a non-zero answer takes the call (the hook then pops
    // nothing: the answer's owner has done the routine's return).
    std::function<int(TraceId)> before;
    // After this many passes of the hero's update the melee ends as a
    // fight that ended does (begin-ending with `result_word` kept); 0:
    // never.
    uint32_t end_after_passes = 0;
    uint32_t passes = 0;
    std::vector<TraceId> taken;
    // The view's own routines (redraw, figures, copies, bands) run natively
    // instead of being taken; the view's services stay stand-ins.
    bool native_view = false;
    // The characters' update runs natively (its pending callees are then
    // the test's to take through `before`).
    bool native_characters = false;
    // The start-up pictures and the return prompt run natively.
    bool native_pictures = false;
    bool native_prompt = false;
    // The scene set-up draws a striped building and places seven walking
    // characters (three with missiles); with the native view.
    bool scene = false;
    // The scene set-up, the arrivals, the objectives and the ending run
    // natively.
    bool native_scene = false;

    static MeleeStandIns* current;
};
