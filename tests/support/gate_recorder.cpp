// The driver-call recorders.
#include "tests/support/gate_recorder.h"

#include <algorithm>
#include <cstdlib>

#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"

namespace {

// Both recording functions are plain functions without an object, so they reach the installed
// recorder through this pointer, which is null while none is installed.
GateRecorder* recorder = nullptr;
int (*passed_on)(int entry) = nullptr;

// Two words of return address and ten of arguments, so GraphicsCall::argument takes 0 to 9.
constexpr int STACK_WORDS = 12;

int record_graphics(int entry)
{
    GraphicsCall call{entry, cpu, {}};
    for (int i = 0; i < STACK_WORDS; ++i) {
        // The cast makes the offset wrap within the stack segment: from SP FFFEh the second word
        // is read at 0000h.
        call.stack.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 * i)));
    }
    // Noted before the callback runs, so on_call finds this call as the last entry.
    recorder->graphics.push_back(call);
    recorder->gate_log.push_back(entry);
    if (recorder->on_call) {
        recorder->on_call(entry);
    }
    if (recorder->answer && recorder->answer(entry)) {
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return 1;
    }
    return passed_on != nullptr ? passed_on(entry) : 0;
}

void fake_sound_entry(int entry)
{
    // The timer calls with the return address 1234h:0000h; the game
    // through its gate from its own code.
    bool from_timer =
        pc_read16(cpu.ss, cpu.sp) == 0x0000 && pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)) == 0x1234;
    // The timer's calls stay out of the logs and callbacks, so the counts hold the game's calls
    // alone.
    if (!from_timer) {
        uint16_t argument = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
        recorder->sound.push_back({entry, argument});
        recorder->gate_log.push_back(100 + entry);
        if (recorder->on_call) {
            recorder->on_call(100 + entry);
        }
    }
    // The chosen answer goes only to the game's query; the timer gets 0 even for entry 5. The
    // return address is popped for both.
    cpu.ax = entry == 5 && !from_timer ? recorder->query_answer : 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

} // namespace

void GateRecorder::install()
{
    // A second install would save record_graphics as its own successor, and passing a call on
    // would then recurse without end.
    if (recorder != nullptr) {
        std::abort();
    }
    recorder = this;
    passed_on = entry_points.gfx_override;
    entry_points.gfx_override = record_graphics;
    entry_points.sdrv_adlib_entry = fake_sound_entry;
}

void GateRecorder::uninstall()
{
    // Does nothing for a recorder that is not the installed one, so it may be called twice. The
    // earlier graphics override returns, while the sound entry is just cleared.
    if (recorder == this) {
        entry_points.gfx_override = passed_on;
        entry_points.sdrv_adlib_entry = nullptr;
        recorder = nullptr;
        passed_on = nullptr;
    }
}

std::vector<int> GateRecorder::graphics_entries() const
{
    std::vector<int> out;
    for (const GraphicsCall& c : graphics) {
        out.push_back(c.entry);
    }
    return out;
}

std::vector<uint16_t> GateRecorder::sound_commands() const
{
    std::vector<uint16_t> out;
    for (const SoundCall& c : sound) {
        if (c.entry == 1) {
            out.push_back(c.argument);
        }
    }
    return out;
}

int GateRecorder::count(int gate) const
{
    // Takes gate numbers: 5 counts graphics entry 5, and 105 counts sound entry 5.
    return static_cast<int>(std::count(gate_log.begin(), gate_log.end(), gate));
}
