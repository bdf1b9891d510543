// The battle's system routines: the drivers' jump table, the frame timer
// measured between retraces and hooked on interrupt 8 (the machine runs the
// handler on the battle's timer block), the tick counter, the video BIOS
// calls, the screen's pages and colour sets, and the scenery's random
// numbers.
#include <cstdio>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/battle/battle_rules.h"
#include "game/common/common_timer.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr TraceId asm_id(uint16_t offset)
{
    return battle_id(offset, 0x1883);
}

bool enter(TraceId id)
{
    battle_enter(id);
    return false;
}

void exit_program(int status)
{
    mod_battle_exit(status);
}

TimerFamily make_timer()
{
    TimerFamily m{};
    m.program = "warfield";
    m.data_segment = BATTLE_DATA_SEGMENT;
    m.enter = enter;
    m.exit = exit_program;
    m.read_count = battle_read_pit_counter;
    m.driver_table = BATTLE_DRIVER_JUMP_TABLE;
    m.driver_entries = BATTLE_DRIVER_JUMP_ENTRIES;
    m.timer_base = BATTLE_TIMER_TOTAL;
    m.divider_follows_class = false;
    m.id_fill_table = asm_id(0x0413);
    m.id_measure = asm_id(0x022E);
    m.id_read_count = asm_id(0x02C3);
    m.ret_measure_first = 0x0248;
    m.ret_measure_loop = 0x0252;
    m.divide_offset = 0x02A8;
    m.read_count_far = true;
    m.measure = battle_calibrate_frame_timer;
    m.id_start = asm_id(0x00D2);
    m.id_stop = asm_id(0x0110);
    m.ret_start_measure = 0x00F2;
    m.timer_installed = BATTLE_TIMER_INSTALLED;
    m.timer_segment = BATTLE_ASM_SEGMENT;
    m.saved_timer = BATTLE_SAVED_TIMER_OFFSET;
    m.timer_handler = BATTLE_TIMER_HANDLER_POINTER;
    return m;
}

const TimerFamily timer = make_timer();

// Without its pages the battle has nowhere to draw: the timer stopped,
// text mode, a line naming the page, then 255.
[[noreturn]] void page_failure(uint16_t page)
{
    battle_call_far(battle_stop_frame_timer, 0x0C9A);
    battle_call(battle_bios_video_mode, 0x0CA2, {3});
    std::fprintf(stderr, "warfield: no memory for page %u\n", page);
    battle_exit(MODULE_EXIT_FAILURE);
}

} // namespace

// ---- Driver table and frame timer -------------------------------------------------

void battle_fill_driver_table()
{
    common_fill_driver_table(timer);
}

void battle_calibrate_frame_timer()
{
    common_measure_frame(timer);
}

void battle_read_pit_counter()
{
    common_retrace_timer_count(timer);
}

void battle_start_frame_timer()
{
    common_start_frame_timer(timer);
}

void battle_stop_frame_timer()
{
    common_stop_frame_timer(timer);
}

// The tick counter once the frames that are due have run.
void battle_ticks()
{
    battle_enter(battle_id(0x681E));
    mod_battle_wait_counter();
    cpu.ax = battle_ds16(BATTLE_TICK_COUNTER);
    battle_return();
}

void battle_reset_ticks()
{
    battle_enter(battle_id(0x6822));
    mod_battle_poll_notify();
    battle_set_ds16(BATTLE_TICK_COUNTER, 0);
    cpu.ax = 0;
    battle_return();
}

// ---- Video BIOS --------------------------------------------------------------------

// (mode).
void battle_bios_video_mode()
{
    battle_enter(battle_id(0x6811));
    BattleFrame f;
    cpu.ax = f.arg(0) & 0x00FF;
    pc_soft_interrupt(0x10);
    f.leave();
    battle_return();
}

// (colour): the overscan register.
void battle_set_border_colour()
{
    battle_enter(battle_id(0x6804));
    BattleFrame f;
    cpu.ax = 0x1001;
    cpu.bx = static_cast<uint16_t>((f.arg(0) & 0xFF) << 8 | (cpu.bx & 0xFF));
    pc_soft_interrupt(0x10);
    f.leave();
    battle_return();
}

// The old divide-error vector kept, the battle's handler in force. The
// machine runs no native form of that handler, so a divide error in the
// battle ends the run with its "recode: " line.
void battle_install_divide_handler()
{
    battle_enter(battle_id(0x6858));
    pc_battle_mem_write16(BATTLE_CODE_SEGMENT, BATTLE_SAVED_DIVIDE_VECTOR, pc_battle_mem_read16(0, 0));
    pc_battle_mem_write16(BATTLE_CODE_SEGMENT, BATTLE_SAVED_DIVIDE_VECTOR + 2, pc_battle_mem_read16(0, 2));
    pc_battle_mem_write16(0, 0, BATTLE_DIVIDE_HANDLER);
    pc_battle_mem_write16(0, 2, BATTLE_CODE_SEGMENT);
    cpu.ax = 0;
    battle_return();
}

// ---- Drivers and screen --------------------------------------------------------------

void battle_link_drivers()
{
    battle_enter(battle_id(0x0C28));
    battle_call_far(battle_fill_driver_table, 0x0C36, {battle_hand_over16(hand_over::GRAPHICS_SEGMENT)});
    battle_call_far(battle_fill_driver_table, 0x0C47, {battle_hand_over16(hand_over::SOUND_SEGMENT)});
    battle_call_far(battle_fill_driver_table, 0x0C58, {battle_hand_over16(hand_over::SERVICES_SEGMENT)});
    battle_return();
}

// The colour set, mode 13h, three clean pages and the field's colours.
void battle_setup_screen()
{
    battle_enter(battle_id(0x0C5A));
    BattleFrame f(2);
    battle_set_ds16(BATTLE_COLOUR_SET, battle_hand_over16(hand_over::DISPLAY_KIND) < 1 ? 1 : 0);
    battle_gate(GFX_SET_MODE_13H, 0x0C7A, {battle_hand_over16(hand_over::VIDEO_MODE_FLAGS)});
    for (uint16_t page = 0; page < BATTLE_PAGES; ++page) {
        uint16_t segment = battle_gate(GFX_ALLOC_PAGE, 0x0C8A, {page});
        if (segment == 0) {
            page_failure(page);
        }
        battle_gate(GFX_SET_PAGE_SEGMENT, 0x0CA6, {page, segment});
        battle_gate(GFX_FILL_PAGE, 0x0CB4, {page, 0});
    }
    battle_gate(GFX_SET_PAGE_PALETTE, 0x0CC8, {3, BATTLE_COLOUR_MAP});
    battle_gate(GFX_APPLY_PAGE_PALETTE, 0x0CD2, {3});
    f.leave();
    battle_return();
}

// ---- Scenery numbers ----------------------------------------------------------------

// The scenery's own generator on the 32-bit seed DS:5906, which is also
// the run-time's random state; the product through the run-time's long
// multiply.
void battle_scenery_random()
{
    battle_enter(battle_id(0x51B8));
    uint32_t seed =
        battle_ds16(BATTLE_SCENERY_SEED) | static_cast<uint32_t>(battle_ds16(BATTLE_SCENERY_SEED + 2)) << 16;
    seed = battle_rules::long_multiply(seed, 214013u, 0x51C8) + 2531011u;
    battle_set_ds16(BATTLE_SCENERY_SEED, static_cast<uint16_t>(seed));
    battle_set_ds16(BATTLE_SCENERY_SEED + 2, static_cast<uint16_t>(seed >> 16));
    cpu.ax = static_cast<uint16_t>((seed >> 16) & 0x7FFF);
    battle_return();
}
