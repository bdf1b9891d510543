// The screens' input rig.
#include "tests/game/realm/screens/input_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_segment.h"

InputRig* InputRig::input = nullptr;

namespace {

constexpr int WORDS_RECORDED = 12;

void spend(InputRig& rig)
{
    if (++rig.tick > rig.tick_budget) {
        ADD_FAILURE() << "the wait ran past its budget";
        throw ProgramExit{-3};
    }
}

// A poll is a tick of its own, unless a timer tick has just passed (the
// choice list looks at the keyboard once in each tick it waits for).
bool ticked = false;

int key_ready(void*)
{
    InputRig& rig = *InputRig::input;
    if (ticked) {
        ticked = false;
    } else {
        spend(rig);
    }
    return !rig.timed_keys.empty() && rig.timed_keys.front().tick <= rig.tick ? 1 : 0;
}

uint16_t read_key(void*)
{
    InputRig& rig = *InputRig::input;
    if (rig.timed_keys.empty() || rig.timed_keys.front().tick > rig.tick) {
        // Gate 91 waits for the next key.
        if (rig.timed_keys.empty()) {
            ADD_FAILURE() << "a key read with no key to come";
            throw ProgramExit{-2};
        }
        rig.tick = rig.timed_keys.front().tick;
    }
    uint16_t key = rig.timed_keys.front().key;
    rig.timed_keys.pop_front();
    if (rig.on_read) {
        rig.on_read(key);
    }
    return key;
}

uint32_t clock(void*)
{
    return InputRig::input->tick / InputRig::TICKS_PER_SECOND;
}

// One timer tick: each of the four tick bytes goes up by one.
void idle(void*, uint8_t)
{
    InputRig& rig = *InputRig::input;
    spend(rig);
    ticked = true;
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t at = static_cast<uint16_t>(REALM_TICK_COUNTERS + i);
        pc_write8(REALM_DATA_SEGMENT, at, static_cast<uint8_t>(pc_read8(REALM_DATA_SEGMENT, at) + 1));
    }
}

// Delays are recorded; they do not move the clock, so that a key the case
// gives next still comes after the flush that follows.
void wait_ticks(void*, uint16_t ticks)
{
    InputRig::input->waits.push_back(ticks);
}

int services(int number)
{
    InputRig& rig = *InputRig::input;
    RealmGateCall call{number, {}};
    for (int i = 0; i < 10; ++i) {
        call.words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    rig.gate_calls.push_back(call);
    cpu.ax = 0;
    if (number == 95 && !rig.button.empty()) {
        cpu.ax = rig.button.front();
        rig.button.pop_front();
    } else if (number == 97) {
        if (!rig.stick_answers.empty()) {
            cpu.ax = rig.stick_answers.front();
            rig.stick_answers.pop_front();
        } else {
            cpu.ax = rig.stick;
        }
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

void trace(TraceId id)
{
    InputRig& rig = *InputRig::input;
    rig.traces.push_back(id);
    InputRig::Call call{id, {}};
    for (int i = 0; i < WORDS_RECORDED; ++i) {
        call.words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    rig.routine_calls.push_back(call);
    rig.call_ticks.push_back(rig.tick);
}

// The map's province routines, which the maps build: each only reports
// itself; the reach test accepts every province.
template <TraceId ID, uint16_t AX>
void map_routine()
{
    realm_enter(ID);
    RealmFrame f;
    f.leave();
    cpu.ax = AX;
    realm_return();
}

} // namespace

InputRig::InputRig()
{
    realm_links.realm_fill_runs = map_routine<0x2339070C, 0>;
    realm_links.realm_draw_province = map_routine<0x23390522, 0>;
    realm_links.realm_province_reachable = map_routine<0x2339076E, 1>;
    input = this;
    ticked = false;
    link.key_ready = key_ready;
    link.read_key = read_key;
    link.clock = clock;
    link.idle = idle;
    link.wait_ticks = wait_ticks;
    runtime_hooks.resident_services_hook = services;
    runtime_hooks.realm_trace_hook = trace;
}

void InputRig::press(uint16_t key)
{
    timed_keys.push_back({tick, key});
}

void InputRig::press_at(uint32_t second, uint16_t key)
{
    timed_keys.push_back({second * TICKS_PER_SECOND, key});
}

void InputRig::soon(uint16_t key)
{
    uint32_t at = tick + TICKS_PER_SECOND;
    if (!timed_keys.empty()) {
        at = std::max(at, timed_keys.back().tick + TICKS_PER_SECOND);
    }
    timed_keys.push_back({at, key});
}

void InputRig::put_text(uint16_t offset, const std::string& text)
{
    put_far_text(REALM_DATA_SEGMENT, offset, text);
}

std::string InputRig::text_at(uint16_t offset) const
{
    std::string out;
    for (uint16_t p = offset; pc_read8(REALM_DATA_SEGMENT, p) != 0 && out.size() < 600; ++p) {
        out.push_back(static_cast<char>(pc_read8(REALM_DATA_SEGMENT, p)));
    }
    return out;
}

std::vector<InputRig::Call> InputRig::calls_of(TraceId id) const
{
    std::vector<Call> out;
    for (const Call& c : routine_calls) {
        if (c.id == id) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<TraceId> InputRig::order_of(const std::vector<TraceId>& wanted) const
{
    std::vector<TraceId> out;
    for (const Call& c : routine_calls) {
        if (std::find(wanted.begin(), wanted.end(), c.id) != wanted.end()) {
            out.push_back(c.id);
        }
    }
    return out;
}
