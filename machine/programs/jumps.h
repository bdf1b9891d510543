// The non-local jumps of the DOS programs as C++ exceptions: one small type
// per target, thrown only where the program "does not return" and caught
// only at that target.
#pragma once

#include <cstdint>

// A module's exit unwinding back into its run routine.
struct TitleExitJump {};
struct DuelExitJump {};
struct BattleExitJump {};
struct MeleeExitJump {};

// The strategic program's end, back to the resume point in mod_realm_load.
struct RealmLoadJump {};

// Back to the point where the strategic program asked for a fight (the live
// frame of its first run, so nesting does not grow across fights).
struct RealmResumeJump {
    int value;
};

// The title program's longjmp, caught by the setjmp site with the same key.
struct TitleLongJump {
    uint16_t key;
    int value;
};
