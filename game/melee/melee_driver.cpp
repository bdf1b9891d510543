// The melee's graphics driver: the file chosen by the display kind, loaded
// as a DOS overlay into a block of its own that is then shrunk to the
// driver's size, and the far jumps of the driver table filled from the
// headers of the loaded and the resident drivers.
#include <cstdio>

#include "game/common/common_timer.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "game/melee/melee_internal.h"
#include "machine/pc/interrupts.h"

namespace {

constexpr uint16_t HEADER_END_SEGMENT = 42, HEADER_END_OFFSET = 44;
constexpr uint16_t FREE_PARAGRAPHS_KEPT = 0x400; // 16 KB stay free

struct DriverChoice {
    uint16_t name;
    uint8_t graphics_kind;
};
constexpr DriverChoice DRIVERS[6] = {{MELEE_DRIVER_NAMES[0], 0}, {MELEE_DRIVER_NAMES[1], 1},
                                     {MELEE_DRIVER_NAMES[2], 2}, {MELEE_DRIVER_NAMES[3], 0},
                                     {MELEE_DRIVER_NAMES[4], 2}, {MELEE_DRIVER_NAMES[5], 0}};

bool enter_far(TraceId id)
{
    return melee_enter(id);
}

// The program printed the message and ended with 0, which ended the game;
// the strategic game goes on instead, as after the duel's failures.
[[noreturn]] void load_failure(uint16_t message)
{
    cpu.ds = MELEE_DATA_SEGMENT;
    cpu.dx = message;
    cpu.ax = 0x0900;
    pc_soft_interrupt(0x21);
    melee_failure_line(message, '$');
    melee_end_starting(MODULE_EXIT_FAILURE);
}

void int21()
{
    cpu.cf = 0;
    pc_soft_interrupt(0x21);
}

TimerFamily make_table_family();
const TimerFamily table_family = make_table_family();

TimerFamily make_table_family()
{
    TimerFamily m{};
    m.program = "brawl";
    m.data_segment = MELEE_DATA_SEGMENT;
    m.enter = enter_far;
    m.exit = melee_end_starting;
    m.driver_table = MELEE_DRIVER_JUMP_TABLE;
    m.driver_entries = MELEE_DRIVER_JUMP_ENTRIES;
    m.timer_base = MELEE_TIMER_TICK_TOTAL;
    m.id_fill_table = 0; // the callers report it
    return m;
}

} // namespace

void melee_load_driver()
{
    if (melee_enter(melee_id(0x0690))) {
        return;
    }
    uint8_t kind = melee_ds8(MELEE_DISPLAY_KIND);
    if (kind < 6) {
        melee_set_ds8(MELEE_GRAPHICS_KIND, DRIVERS[kind].graphics_kind);
        if (kind == 3) {
            melee_set_ds8(MELEE_VIDEO_MODE_ARG, 4);
        }
        if (melee_call_site(melee_id(0x0492, 0x1FE7))) {
            melee_call_far(melee_load_overlay, 0x06E0, {DRIVERS[kind].name});
        }
        uint16_t segment = cpu.ax;
        // The planar driver's native form works on its file at 4887h only.
        if (segment != MELEE_PLANAR_SEGMENT) {
            std::fprintf(stderr, "brawl: the graphics driver was loaded at %04X, not at %04X\n", segment,
                         MELEE_PLANAR_SEGMENT);
            melee_end_starting(MODULE_EXIT_FAILURE);
        }
        if (melee_call_site(melee_id(0x058B, 0x1FE7))) {
            melee_call_far(melee_fill_driver_table, 0x06EA, {segment});
        }
    }
    melee_return();
}

void melee_load_overlay()
{
    MeleeFrame f(0, true);
    uint16_t name = f.arg(0);
    uint16_t si = cpu.si, di = cpu.di;
    melee_set_ds8(MELEE_DRIVER_FLAG, 0);
    cpu.ax = 0x4800;
    cpu.bx = 0xFFFF;
    int21();
    if (cpu.cf == 0) {
        load_failure(MELEE_NO_HUGE_BLOCK_TEXT);
    }
    cpu.bx = static_cast<uint16_t>(cpu.bx - FREE_PARAGRAPHS_KEPT);
    melee_set_ds16(MELEE_DRIVER_BLOCK_SIZE, cpu.bx);
    cpu.ax = 0x4800;
    int21();
    if (cpu.cf != 0) {
        load_failure(MELEE_NO_BLOCK_TEXT);
    }
    melee_set_ds16(MELEE_DRIVER_SEGMENT, cpu.ax);
    melee_set_ds16(MELEE_OVERLAY_PARAMS, cpu.ax);
    melee_set_ds16(MELEE_OVERLAY_PARAMS + 2, cpu.ax);
    pc_melee_mem_write16(MELEE_ASM_SEGMENT, MELEE_LOADER_SAVED_SP, cpu.sp);
    cpu.ds = MELEE_DATA_SEGMENT;
    cpu.dx = name;
    cpu.es = MELEE_DATA_SEGMENT;
    cpu.bx = MELEE_OVERLAY_PARAMS;
    cpu.ax = 0x4B03;
    int21();
    if (cpu.cf != 0) {
        load_failure(cpu.ax == 2   ? MELEE_DRIVER_MISSING_TEXT
                     : cpu.ax == 8 ? MELEE_DRIVER_TOO_BIG_TEXT
                                   : MELEE_DRIVER_LOAD_TEXT);
    }
    cpu.sp = pc_melee_mem_read16(MELEE_ASM_SEGMENT, MELEE_LOADER_SAVED_SP);
    cpu.ds = cpu.es = MELEE_DATA_SEGMENT;
    uint16_t segment = melee_ds16(MELEE_DRIVER_SEGMENT);
    cpu.es = segment;
    auto need = static_cast<uint16_t>(pc_melee_mem_read16(segment, HEADER_END_SEGMENT) +
                                      (pc_melee_mem_read16(segment, HEADER_END_OFFSET) >> 4) - segment + 8);
    if (need > melee_ds16(MELEE_DRIVER_BLOCK_SIZE)) {
        load_failure(MELEE_DRIVER_SIZE_TEXT);
    }
    cpu.bx = need;
    cpu.ax = 0x4A00;
    int21();
    if (cpu.cf != 0) {
        load_failure(MELEE_DRIVER_SHRINK_TEXT);
    }
    cpu.es = cpu.ds = MELEE_DATA_SEGMENT;
    cpu.si = si;
    cpu.di = di;
    cpu.ax = segment;
    f.leave();
    melee_far_return();
}

void melee_fill_driver_table()
{
    melee_set_ds8(MELEE_DRIVER_FLAG, 0);
    common_fill_driver_table(table_family);
}
