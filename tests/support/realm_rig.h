// The strategic program's direct mode: one routine called as the program
// calls it (its words pushed, a far return), on the program's data segment
// with its stack, the HandOverRecord pointer set, and a bench
// RealmModuleLink: scripted random32 and keys, an exit that throws
// ProgramExit, a hand_over that returns or runs what the test gives it. The
// driver gate's graphics, services and sound calls are recorded with their
// words and answered from scripts; every TraceId the program reports is
// recorded. realm_links starts and ends empty.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "machine/programs/module_links.h"
#include "tests/support/module_rig.h"

struct RealmGateCall {
    int number;
    std::vector<uint16_t> words; // the arguments, first first
};

class RealmRig : public ModuleRig {
  protected:
    static constexpr uint16_t STACK = 0x9754;

    RealmRig();
    ~RealmRig() override;

    // A far call from segment 1000 (return 1000:CAFE); checks that the
    // routine left the stack as a far routine does and kept BP; answers AX.
    uint16_t call_far(void (*routine)(), std::initializer_list<uint16_t> args = {});
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);

  public:
    // The gate calls in order; graphics n, services 95-97, sound 100 + n.
    std::vector<RealmGateCall> gate_calls;
    std::vector<int> gates() const;
    int count(int gate) const;
    // What graphics entry n answers (default 0), the joystick button in
    // turn (empty: 0).
    std::function<uint16_t(int entry)> graphics_answer;
    std::deque<uint16_t> button;
    // The link's random32 answers in turn (empty: 0) and the keys waiting.
    std::deque<uint32_t> random32;
    std::deque<uint16_t> keys;
    // Ticks asked of the link's wait.
    std::vector<uint16_t> waits;
    // Runs as the link's hand_over; empty: it returns.
    std::function<void(int kind)> on_hand_over;
    std::vector<int> hand_overs;
    std::vector<TraceId> traces;
    int count_trace(TraceId id) const;

    RealmModuleLink link{};

    static RealmRig* current;
};
