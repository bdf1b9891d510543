// The program rig's gate recorder, key script and calls.
#include "tests/support/program_rig.h"

#include <algorithm>

#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"

namespace {

// Stands in for a program's drivers and services and logs what the program asks of them. The gates
// are plain static functions without an object, so they find their rig through this pointer; the
// constructor sets it and the destructor clears it, which allows one live rig at a time. Every
// gate adds its number to the shared gates list, so the order of calls across all drivers can be
// checked, and then sets AX from the rig's scripted answers.
ProgramRig* current = nullptr;

} // namespace

ProgramRig::ProgramRig(uint16_t data_segment, uint16_t code_segment)
    : data_segment_(data_segment), code_segment_(code_segment)
{
    current = this;
    use(data_segment, 0xF000);
}

ProgramRig::~ProgramRig()
{
    current = nullptr;
}

void ProgramRig::record_gates(bool services_too)
{
    entry_points.gfx_entry = graphics_gate;
    runtime_hooks.sound_driver_hook = sound_gate;
    if (services_too) {
        runtime_hooks.resident_services_hook = services_gate;
    }
}

void ProgramRig::graphics_gate(int entry)
{
    ProgramRig& r = *current;
    // The call is captured while the stack pointer still stands at the return address.
    // graphics_seen runs before the answer is chosen, so what it stores can shape that answer.
    RigGfxCall call = rig_gfx_call(entry);
    r.gates.push_back(entry);
    r.graphics.push_back(call);
    r.graphics_seen(call);
    cpu.ax = r.answer ? r.answer(call) : 0;
    // Drops the far return address, offset and segment, as the routine's own far return would.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

int ProgramRig::sound_gate(int entry)
{
    ProgramRig& r = *current;
    r.gates.push_back(100 + entry);
    // The first argument lies behind the 4-byte far return address, so it must be read before SP
    // moves.
    r.sounds.emplace_back(100 + entry, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
    cpu.ax = entry == 5 ? r.query_answer : 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

int ProgramRig::services_gate(int number)
{
    ProgramRig& r = *current;
    r.gates.push_back(number);
    cpu.ax = r.service_answer(number);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

uint16_t ProgramRig::service_answer(int)
{
    if (services.empty()) {
        return 0;
    }
    uint16_t answer_word = services.front();
    services.pop_front();
    return answer_word;
}

std::vector<RigGfxCall> ProgramRig::graphics_of(int entry) const
{
    std::vector<RigGfxCall> out;
    for (const RigGfxCall& c : graphics) {
        if (c.entry == entry) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<uint16_t> ProgramRig::sound_args(int gate) const
{
    std::vector<uint16_t> out;
    for (const auto& [g, argument] : sounds) {
        if (g == gate) {
            out.push_back(argument);
        }
    }
    return out;
}

int ProgramRig::count(int gate) const
{
    return static_cast<int>(std::count(gates.begin(), gates.end(), gate));
}

uint32_t ProgramRig::key_request(int request)
{
    gates.push_back(request);
    if (request == 90) {
        if (keys.empty()) {
            // The later key is let in, but this poll still says that none waits; the next poll
            // finds it.
            let_in_later_key();
            return 0xFFFF;
        }
        return 0;
    }
    return take_key();
}

uint16_t ProgramRig::take_key()
{
    // Unlike a poll, taking from an empty queue does not let a later key in.
    if (keys.empty()) {
        return 0;
    }
    uint16_t key = keys.front();
    keys.pop_front();
    return key;
}

bool ProgramRig::let_in_later_key()
{
    if (!keys.empty() || later_keys.empty()) {
        return false;
    }
    keys.push_back(later_keys.front());
    later_keys.pop_front();
    return true;
}

void ProgramRig::wait_ticks(uint16_t offset)
{
    ++waits;
    // The counter is 16 bits wide and wraps to 0 after FFFFh.
    pc_write16(data_segment_, offset,
               static_cast<uint16_t>(pc_read16(data_segment_, offset) + ticks_per_wait));
}

void ProgramRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, code_segment_, args, far_calls_keep_bp);
}

int ProgramRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

void ProgramRig::hand_over(uint16_t field, uint16_t value)
{
    pc_write16(HAND_OVER_SEGMENT, field, value);
}

uint16_t ProgramRig::hand_over(uint16_t field) const
{
    return pc_read16(HAND_OVER_SEGMENT, field);
}

void ProgramRig::hand_over8(uint16_t field, uint8_t value)
{
    pc_write8(HAND_OVER_SEGMENT, field, value);
}

uint8_t ProgramRig::hand_over8(uint16_t field) const
{
    return pc_read8(HAND_OVER_SEGMENT, field);
}
