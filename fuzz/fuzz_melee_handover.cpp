// The melee's hand-over fed arbitrary saved copies: 820 bytes from the
// input become the hand-over record's saved part, and the melee reads it
// at start (the driver load taken by the override hook), writes its
// results and draws its building seeds from the place slots and the seed
// ring. Nothing outside the record's saved part may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_entry_points.h"

namespace {

struct Exit {};

MeleeModuleLink fuzz_link{};
uint32_t lcg = 1;

// The routines around the hand-over answer as little as they may; the
// driver load and the table fill are taken.
int take(TraceId id)
{
    auto pop_with = [](uint16_t ax) {
        cpu.ax = ax;
        pc_pop();
        return 1;
    };
    switch (id) {
    case 0x1FE7058B:
        return 1;
    case 0x10000690:
    case 0x10004E5C:
    case 0x1000BBF0:
        return pop_with(cpu.ax);
    case 0x10007122:
    case 0x10004E22:
    case 0x1000D782:
        return pop_with(0);
    case 0x10007130:
        return pop_with(static_cast<uint16_t>(lcg & 1));
    case 0x1000170E: {
        lcg = lcg * 214013u + 2531011u;
        uint16_t n = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
        auto v = static_cast<uint16_t>((lcg >> 16) & 0x7FFF);
        return pop_with(n != 0 ? static_cast<uint16_t>(v % n) : v);
    }
    default:
        return 0;
    }
}

void near(void (*routine)(), std::initializer_list<uint16_t> args = {})
{
    melee_call(routine, 0x0100, args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < hand_over::SAVED_SIZE) {
        return 0;
    }
    pc_machine_reset();
    mod_programs_reset();
    rtl_register_entry_points();
    fuzz_link = MeleeModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = "/nonexistent";
    mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fuzz_link);
    runtime_hooks.melee_override_hook = take;
    entry_points.gfx_entry = entry_points.melee_driver_entry = [](int) {
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    };
    cpu.ss = cpu.ds = cpu.es = MELEE_DATA_SEGMENT;
    cpu.sp = 0xF000;
    cpu.cs = MELEE_CODE_SEGMENT;
    callback_stack_top = cpu.sp;
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    for (uint16_t i = 0; i < hand_over::SAVED_SIZE; ++i) {
        pc_write8(HAND_OVER_SEGMENT, i, data[i]);
    }
    uint8_t after[1024 - hand_over::SAVED_SIZE];
    for (uint16_t i = 0; i < sizeof after; ++i) {
        after[i] = static_cast<uint8_t>(0xA5 ^ i);
        pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::SAVED_SIZE + i), after[i]);
    }
    lcg = size > hand_over::SAVED_SIZE ? data[hand_over::SAVED_SIZE] : 1;
    bool completed = false;
    try {
        near(melee_read_handover);
        near(melee_write_results);
        near(melee_floor_count);
        near(melee_stored_seed);
        near(melee_seed_is_new, {cpu.ax});
        near(melee_new_seed);
        near(melee_store_handover_slot, {cpu.ax});
        for (int k = 0; k < 12; ++k) {
            near(melee_next_ring_seed);
        }
        completed = true;
        near(melee_clear_handover_results);
    } catch (const Exit&) {
    }
    for (uint16_t i = 0; i < sizeof after; ++i) {
        if (pc_read8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::SAVED_SIZE + i)) != after[i]) {
            std::abort();
        }
    }
    // After the ring's draws its index is always one of its ten entries.
    if (completed && pc_read8(HAND_OVER_SEGMENT, hand_over::MELEE_SEED_RING_INDEX) > 9) {
        std::abort();
    }
    return 0;
}
