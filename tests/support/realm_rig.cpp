// The strategic program's direct mode.
#include "tests/support/realm_rig.h"

#include <algorithm>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_module.h"

// Stands in for everything around the strategic program: driver gates, module link and trace hook.
// These are plain functions without an object, so they find the rig through this pointer, and one
// rig can be in use at a time. The constructor prepares memory and link, starts the module and
// then installs the gate fakes; from there each fake notes its call in the rig's lists and answers
// from the test's scripts.
RealmRig* RealmRig::current = nullptr;

namespace {

constexpr int WORDS_RECORDED = 10;

// The words above the far return address.
RealmGateCall take_call(int number)
{
    RealmGateCall call{number, {}};
    for (int i = 0; i < WORDS_RECORDED; ++i) {
        // Must be read before the fake moves SP. Ten words are noted whatever the entry takes, so
        // those past its real arguments are other stack contents.
        call.words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    return call;
}

void graphics_entry(int entry)
{
    RealmRig* rig = RealmRig::current;
    rig->gate_calls.push_back(take_call(entry));
    cpu.ax = rig->graphics_answer ? rig->graphics_answer(entry) : 0;
    // Drops the far return address alone; the caller removes its arguments.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

int services(int number)
{
    RealmRig* rig = RealmRig::current;
    rig->gate_calls.push_back(take_call(number));
    cpu.ax = 0;
    // Service 95 uses up one scripted button word per call and answers 0 once the script is empty.
    if (number == 95 && !rig->button.empty()) {
        cpu.ax = rig->button.front();
        rig->button.pop_front();
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

int sound(int entry)
{
    RealmRig* rig = RealmRig::current;
    // The offset of 100 keeps sound entries apart from graphics and services in the shared list:
    // entry 3 is noted as 103.
    rig->gate_calls.push_back(take_call(100 + entry));
    cpu.ax = 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

void trace(TraceId id)
{
    RealmRig::current->traces.push_back(id);
}

uint32_t scripted_random32(void*)
{
    RealmRig* rig = RealmRig::current;
    if (rig->random32.empty()) {
        return 0;
    }
    uint32_t value = rig->random32.front();
    rig->random32.pop_front();
    return value;
}

int key_ready(void*)
{
    return RealmRig::current->keys.empty() ? 0 : 1;
}

uint16_t read_key(void*)
{
    RealmRig* rig = RealmRig::current;
    // Unlike the random script, an empty key script is an error. The throw leaves the routine at
    // once, with status -2 to tell it from the -1 of a body that returned.
    if (rig->keys.empty()) {
        ADD_FAILURE() << "a key read with no key waiting";
        throw ProgramExit{-2};
    }
    uint16_t key = rig->keys.front();
    rig->keys.pop_front();
    return key;
}

void wait_ticks(void*, uint16_t ticks)
{
    RealmRig::current->waits.push_back(ticks);
}

void exit_throwing(void*, int code)
{
    // The throw unwinds out of the module, so code behind the exit call does not run.
    throw ProgramExit{code};
}

void hand_over(void*, int kind)
{
    RealmRig* rig = RealmRig::current;
    // Noted before the callback runs, so the entry is there even if the callback throws.
    rig->hand_overs.push_back(kind);
    if (rig->on_hand_over) {
        rig->on_hand_over(kind);
    }
}

} // namespace

RealmRig::RealmRig()
{
    // Comes first because the link functions handed to mod_realm_init read it.
    current = this;
    realm_links_reset();
    use(REALM_DATA_SEGMENT, STACK);
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    // A far pointer, offset word then segment word, to the start of the hand-over segment.
    pc_write16(REALM_DATA_SEGMENT, REALM_HANDOVER_PTR, 0);
    pc_write16(REALM_DATA_SEGMENT, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, 32, 0x1C72);
    link.key_ready = key_ready;
    link.read_key = read_key;
    link.random32 = scripted_random32;
    link.exit = exit_throwing;
    link.hand_over = hand_over;
    link.game_folder = ".";
    link.resume_on_restore = 1;
    link.wait_ticks = wait_ticks;
    mod_realm_init(pc_mem(REALM_DATA_SEGMENT, 0), REALM_DATA_SEGMENT, HAND_OVER_SEGMENT, &link);
    // The gates are set after mod_realm_init, so nothing it installs can replace these fakes.
    entry_points.gfx_entry = graphics_entry;
    runtime_hooks.resident_services_hook = services;
    runtime_hooks.sound_driver_hook = sound;
    runtime_hooks.realm_trace_hook = trace;
}

RealmRig::~RealmRig()
{
    // Takes out fakes the test put into the links, so the next test does not inherit them.
    realm_links_reset();
    current = nullptr;
}

uint16_t RealmRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    cpu.cs = 0x27CC;
    rig_call_far(routine, 0x27CC, args);
    return cpu.ax;
}

int RealmRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

std::vector<int> RealmRig::gates() const
{
    // Leaves out the words, so a test can compare the bare order of calls with a list of numbers.
    std::vector<int> out;
    for (const RealmGateCall& c : gate_calls) {
        out.push_back(c.number);
    }
    return out;
}

int RealmRig::count(int gate) const
{
    return static_cast<int>(std::count_if(gate_calls.begin(), gate_calls.end(),
                                          [gate](const RealmGateCall& c) { return c.number == gate; }));
}

int RealmRig::count_trace(TraceId id) const
{
    return static_cast<int>(std::count(traces.begin(), traces.end(), id));
}
