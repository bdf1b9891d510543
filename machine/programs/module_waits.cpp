// The programs' waits and random sources behind their link records and the
// resident services' joystick calls: the places where a program waits for
// emulated time to pass.
#include "machine/programs/module_waits.h"

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/setup_state.h"
#include "machine/pc/time_base.h"
#include "machine/programs/battle_segment.h"
#include "machine/programs/melee_segment.h"
#include "machine/programs/realm_segment.h"

namespace {

constexpr uint32_t BIOS_TICKS_PER_DAY = 1573040;

} // namespace

void mod_title_wait(void*, uint16_t)
{
    pc_wait_next_frame();
}

void mod_duel_wait(void*)
{
    pc_wait_next_frame();
}

// The battle's passes and its 70-tick waits look at the tick word until it
// moves: a look that repeats its frame's answer idles.
uint16_t mod_battle_wait(void*)
{
    return static_cast<uint16_t>(pc_ask(
        PC_ASK_TICKS,
        [] {
            pc_catch_up();
            return static_cast<uint32_t>(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER));
        },
        PC_ANY_ANSWER));
}

// The main loop's wait (3BC2h) runs time to the frame's end, one pass a
// frame: its steps count frames. The calibration (072Bh) counts passes for
// 15 ticks: it keeps the catch-up, which never sleeps, so the count is a
// count of clock readings as on the machine it measures.
uint16_t mod_melee_wait(void*, uint16_t code_offset)
{
    if (code_offset == MELEE_FRAME_WAIT_SITE) {
        pc_wait_next_frame();
        return pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT);
    }
    if (host_interface != nullptr && host_interface->fast_poll_hint != nullptr) {
        host_interface->fast_poll_hint(host_interface->user_data, code_offset);
    }
    pc_catch_up();
    return pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT);
}

void mod_realm_idle_wait(void*, uint8_t)
{
    if (entry_points.realm_idle_cheat != nullptr && entry_points.realm_idle_cheat() != 0) {
        return;
    }
    pc_wait_next_frame();
}

// Waits until the strategic game's tick byte has counted n more ticks. A
// frame can hold several ticks, so the byte may pass the target value
// between two looks at it: the wait ends once the count is reached.
void mod_realm_wait_ticks(void*, uint16_t ticks)
{
    uint8_t start = pc_read8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS);
    uint8_t wanted = static_cast<uint8_t>(ticks);
    while (static_cast<uint8_t>(pc_read8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS) - start) < wanted) {
        if (pc_read8(REALM_DATA_SEGMENT, REALM_TIMER_RUNNING) == 0) {
            return;
        }
        pc_wait_next_frame();
    }
}

uint32_t mod_title_random(void*)
{
    pc_catch_up();
    return static_cast<uint32_t>(pc_random_next() >> 32);
}

uint32_t mod_realm_random(void*)
{
    pc_catch_up();
    return static_cast<uint32_t>(pc_random_next() >> 32);
}

uint32_t mod_duel_random(void*)
{
    uint64_t z = pc_random_next();
    return static_cast<uint32_t>(((z >> 48) << 16) | ((z >> 32) & 0x7FFFu));
}

uint32_t mod_battle_random_ticks(void*)
{
    return static_cast<uint32_t>((pc_random_next() >> 32) % BIOS_TICKS_PER_DAY);
}

uint32_t mod_melee_random_tens(void*)
{
    return static_cast<uint32_t>(((pc_random_next() >> 32) % 100) * 10);
}

int mod_resident_services_call(int number)
{
    if (number < 95 || number > 97) {
        return 0;
    }
    PC_ENTRY(svc_entry)(static_cast<uint8_t>(0x5F + (number - 95)));
    return 1;
}
