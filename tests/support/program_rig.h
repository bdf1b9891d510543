// The module rig of one game program called a routine at a time: its data
// segment holds the stack, far calls come from its code segment, and one
// gate recorder stands in for the graphics driver, the sound driver and
// the resident services, logging every gate number (graphics n, keys 90-91,
// services 95-97, sound 100 + n). The link's key requests answer from a
// script. Each program's rig adds its own link, image and waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/support/module_rig.h"

class ProgramRig : public ModuleRig {
  protected:
    ProgramRig(uint16_t data_segment, uint16_t code_segment);
    ~ProgramRig() override;

    // Puts the recorder in the graphics entry, the sound driver hook and,
    // when asked, the resident services hook.
    void record_gates(bool services_too = true);
    // The recorder's graphics gate, for a second slot that takes it too.
    static void graphics_gate(int entry);

    // Gate numbers in call order.
    std::vector<int> gates;
    std::vector<RigGfxCall> graphics;
    std::vector<RigGfxCall> graphics_of(int entry) const;
    // A graphics entry's AX (empty: 0).
    std::function<uint16_t(const RigGfxCall&)> answer;
    // The argument word of each sound call, by gate (101: the sound number).
    std::vector<std::pair<int, uint16_t>> sounds;
    std::vector<uint16_t> sound_args(int gate) const;
    // What sound entry 5 (the driver query) answers.
    uint16_t query_answer = 0;
    // Answers of the services' calls, in turn (empty: 0).
    std::deque<uint16_t> services;
    int count(int gate) const;

    // Key words the link delivers (90 says one waits, 91 takes it).
    std::deque<uint16_t> keys;
    // Keys that come one at a time: each "no key" answer lets the next in.
    std::deque<uint16_t> later_keys;
    // The link's key requests 90 and 91, logged as gates.
    uint32_t key_request(int request);
    // The next key word (0 when none is left).
    uint16_t take_key();
    // Lets the next later key in when none waits; true when one came.
    bool let_in_later_key();

    // Each wait adds this to the program's tick counter.
    uint16_t ticks_per_wait = 1;
    int waits = 0;
    // A wait that adds ticks_per_wait to the 16-bit counter at `offset`.
    void wait_ticks(uint16_t offset);

    // A far call from the code segment; checks the far return (and that
    // BP is kept, unless the program's routines may leave it).
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    bool far_calls_keep_bp = true;
    // Runs until the module's exit; its status, -1 when the body returned.
    int exit_status(const std::function<void()>& body);
    void hand_over(uint16_t field, uint16_t value);
    uint16_t hand_over(uint16_t field) const;
    void hand_over8(uint16_t field, uint8_t value);
    uint8_t hand_over8(uint16_t field) const;

    // Sees each graphics call after it is logged (a rig that keeps more).
    virtual void graphics_seen(const RigGfxCall&) {}
    // What a resident service answers; by default the next of `services`.
    virtual uint16_t service_answer(int number);

  private:
    uint16_t data_segment_;
    uint16_t code_segment_;

    static int sound_gate(int entry);
    static int services_gate(int number);
};
