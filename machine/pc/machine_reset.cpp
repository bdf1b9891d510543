// The machine's reset in its stated order (machine/pc/machine_reset.h).
#include "machine/pc/machine_reset.h"

#include <cstring>

#include "machine/pc/arena.h"
#include "machine/pc/bios.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/game_files.h"
#include "machine/pc/hooks.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/running_records.h"
#include "machine/pc/setup_state.h"
#include "machine/pc/time_base.h"
#include "machine/pc/vga.h"

namespace {
// Brings the emulated PC back to one known state by calling each part's own reset and setting the
// few globals that have none. Parts reached through the entry-point table are optional: a null
// slot is skipped, so the reset also works when nothing has been registered there.
void reset_if_registered(void (*reset)())
{
    if (reset != nullptr) {
        reset();
    }
}
} // namespace

void pc_machine_reset()
{
    pc_memory_reset();

    pc_cpu_clear();
    callback_stack_top = 0;

    // Hooks set before the reset are lost here, so a run must install its own afterwards.
    pc_hooks_reset();

    pc_ports_reset();
    pit_reset();
    vga_reset();
    // Without these two lines, int 10h AH=0Fh would still answer the previous run's mode.
    video_mode = 0x03;
    video_mode_keep = 0;
    reset_if_registered(entry_points.pic_reset);

    dos_reset();
    dos_arena_clear();
    mod_set_game_folder(nullptr);
    mod_game_file_checks_reset();
    mod_game_file_note_reset();
    bios_reset();

    pc_time_base_reset(0);
    generator_state = 0;
    std::memset(sample_block, 0, sizeof sample_block);

    pc_setup_state_reset();
    pc_running_records_reset();

    reset_if_registered(entry_points.tandy_reset);
    reset_if_registered(entry_points.opl_reset);
    reset_if_registered(entry_points.mpu_reset);
}
