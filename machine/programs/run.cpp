// The run entry: resets the PC and the programs' layer, builds the emulated
// PC (memory, vectors, BIOS data, the resident files at their fixed
// segments, the hand-over record), starts the time base, installs the hooks,
// calibrates the joystick and runs the module sequence.
#include "machine/programs/run.h"

#include <cstring>

#include "machine/pc/bios.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/game_files.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_waits.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/sequence.h"

namespace {

// Builds the emulated PC in memory, joins it to the host and runs the game on it until the module
// sequence ends. mod_run_game resets both layers, then mod_load_machine fills the low memory, the
// vectors and the hand-over block and loads the resident programs. Time base, random seed and
// hooks follow once loading has succeeded, and the joystick calibration comes last because it
// calls into a loaded program. A failed load ends the run before any hook is set.
struct CalibrationStep {
    int32_t x, y;
    uint8_t interrupt_number;
};
constexpr CalibrationStep joystick_calibration_positions[3] = {
    {0, 0, 0x60}, {-32768, -32768, 0x61}, {32767, 32767, 0x61}};

// Each resident file must end before the next fixed segment.
bool load_program_at(const char* name, uint16_t segment, uint32_t limit, ExeLoadInfo* info)
{
    // limit is a segment, not a size: SUNDRY.EXE may fill the space from SERVICES_SEGMENT up to
    // NO_SOUND_SEGMENT.
    char path[GAME_PATH_MAX];
    return mod_open_game_file(name, path) && mod_load_exe_bounded(path, segment, limit, info);
}

void write_name(uint16_t offset, const char* name)
{
    size_t length = std::strlen(name);
    // Running to i == length takes the terminating zero along, so "PIXELDRV.EXE" writes 13 bytes.
    for (size_t i = 0; i <= length; ++i) {
        pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(name[i]));
    }
}

void set_vector(uint8_t number, uint16_t segment, uint16_t offset)
{
    // A vector is four bytes at segment 0, offset word first: number 24h puts its offset at 0090h
    // and its segment at 0092h.
    pc_write16(0, static_cast<uint16_t>(number * 4), offset);
    pc_write16(0, static_cast<uint16_t>(number * 4 + 2), segment);
}

void calibrate_joystick()
{
    calibrating = 1;
    // The calls below run on the shared cpu state, so the whole of it is saved here and put back
    // after the last step.
    CpuState saved = cpu;
    for (const CalibrationStep& step : joystick_calibration_positions) {
        // The stack is set up anew for each step, so a call does not depend on where the one
        // before left SP.
        cpu.ss = 0x9000;
        cpu.sp = 0xFFEE;
        calibration_x = step.x;
        calibration_y = step.y;
        pc_write16(0x9000, 0xFFEE, 0x1234);
        pc_push(0x0000);
        PC_ENTRY(svc_entry)(step.interrupt_number);
    }
    calibrating = 0;
    cpu = saved;
}

} // namespace

bool mod_load_machine(HostInterface* host)
{
    host_interface = host;
    current_data_segment = 0;
    data_segment_image = nullptr;
    hand_over_segment = HAND_OVER_SEGMENT;
    mod_set_game_folder(host->game_folder);

    // Clearing has to come before everything below, since the vector table, the BIOS data and the
    // resident programs are written into this memory. The two ranges are the 640 KB of
    // conventional memory and the 64 KB at D0000h.
    std::memset(pc_linear(0), 0, 0xA0000);
    std::memset(pc_linear(0xD0000), 0, 0x10000);
    bios_reset();
    pc_ports_reset();
    std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE);

    set_vector(0x00, 0xF000, 0xCA60);
    set_vector(0x08, 0xF000, 0xFEA5);
    set_vector(0x09, 0xF000, 0xE987);
    set_vector(0x1B, 0xF000, 0xD1A0);
    // Vectors 22h to 24h are the three that build_psp copies into each program's PSP and
    // mod_module_end_cleanup puts back.
    set_vector(0x22, 0x189E, 0x0258);
    set_vector(0x23, 0x072F, 0x0128);
    set_vector(0x24, 0x072F, 0x0110);

    pc_write8(0x0040, 0x0049, 0x03);
    // Head and tail of the BIOS keyboard buffer are equal, which means that no key is waiting.
    pc_write16(0x0040, 0x001A, 0x001E);
    pc_write16(0x0040, 0x001C, 0x001E);

    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    pc_write16(0, 0x04F2, 0x0001);
    pc_write16(0, 0x04F4, 0x0000);

    ExeLoadInfo info{};
    if (!load_program_at("SUNDRY.EXE", SERVICES_SEGMENT, NO_SOUND_SEGMENT, &info) ||
        !load_program_at("NAUDIO.MRV", NO_SOUND_SEGMENT, GRAPHICS_SEGMENT, &info)) {
        return false;
    }
    loaded_sound_letter = 0;
    // A null answer means that there is no driver to load: NAUDIO.MRV, loaded above in either
    // case, is then the one named in the hand-over block.
    const char* driver = mod_sound_driver_file(host->sound_letter);
    if (driver != nullptr) {
        // The driver's limit is 1000h paragraphs above its start, which gives it 64 KB.
        if (!load_program_at(driver, SOUND_DRIVER_SEGMENT, SOUND_DRIVER_SEGMENT + 0x1000u, &info)) {
            return false;
        }
        loaded_sound_letter = host->sound_letter;
    }
    // The graphics driver and its fonts must stay clear of the park area,
    // which every fight overwrites.
    if (!load_program_at("PIXELDRV.EXE", GRAPHICS_SEGMENT, PARK_SEGMENT, &info)) {
        return false;
    }
    char path[GAME_PATH_MAX];
    // The fonts go directly behind the graphics driver. info is shared by all the loads and must
    // still hold the paragraph count of PIXELDRV.EXE here, so no other load may come in between.
    if (!mod_open_game_file("GLYPHS.MRV", path) ||
        !mod_load_raw_file_bounded(path, static_cast<uint16_t>(GRAPHICS_SEGMENT + info.paragraphs),
                                   PARK_SEGMENT, nullptr)) {
        return false;
    }

    write_name(hand_over::GRAPHICS_DRIVER_FILE, "PIXELDRV.EXE");
    write_name(hand_over::SOUND_DRIVER_FILE, driver != nullptr ? driver : "NAUDIO.MRV");
    pc_write16(HAND_OVER_SEGMENT, hand_over::GRAPHICS_SEGMENT, GRAPHICS_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, hand_over::SOUND_SEGMENT,
               driver != nullptr ? SOUND_DRIVER_SEGMENT : NO_SOUND_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, hand_over::SERVICES_SEGMENT, SERVICES_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, hand_over::PARK_SEGMENT, PARK_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);

    // joystick_attached says that the host has a read callback, while JOYSTICK_PRESENT says that
    // its first answer was not negative. Without a callback the byte keeps the zero from the
    // clearing above.
    joystick_attached = host->joystick_read != nullptr ? 1 : 0;
    if (joystick_attached) {
        int32_t x = 0, y = 0;
        int32_t answer = host->joystick_read(host->user_data, &x, &y);
        pc_write8(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, answer >= 0 ? 1 : 0);
    }

    pc_write8(HAND_OVER_SEGMENT, hand_over::NO_TITLE, host->no_title);
    pc_write8(HAND_OVER_SEGMENT, hand_over::RESERVED_53, 0);
    for (uint16_t at = 62; at <= 73; ++at) {
        pc_write8(HAND_OVER_SEGMENT, at, 0xFF);
    }
    pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_56, 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_758, 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_778, 1);
    pc_write8(HAND_OVER_SEGMENT, hand_over::BYTE_798, 0xFF);
    return true;
}

int mod_run_game(HostInterface* host)
{
    // The PC first, then the programs' layer above it: a run never sees
    // what an earlier run or a test left behind.
    pc_machine_reset();
    mod_programs_reset();
    if (!mod_load_machine(host)) {
        return -1;
    }
    // The host's clock is read after loading, so the time spent on the files lies before the time
    // base's starting point.
    pc_time_base_reset(host->now_us(host->user_data));
    generator_state = host->random_seed;

    runtime_hooks.port_in_hook = pc_port_in_router;
    runtime_hooks.port_out_hook = pc_port_out_router;
    runtime_hooks.sound_driver_hook = mod_sound_timer_call;
    runtime_hooks.wait_hook = pc_wait_hook_frame;
    // Depends on joystick_attached, which mod_load_machine has set by now.
    runtime_hooks.resident_services_hook = joystick_attached ? mod_resident_services_call : nullptr;
    runtime_hooks.realm_override_hook = entry_points.realm_cheat_override;
    runtime_hooks.duel_override_hook = entry_points.duel_cheat_override;
    runtime_hooks.battle_override_hook = entry_points.battle_cheat_override;
    runtime_hooks.melee_override_hook = entry_points.melee_cheat_override;
    runtime_hooks.graphics_override_hook = entry_points.gfx_override;
    if (joystick_attached) {
        calibrate_joystick();
    }

    int code = mod_run_sequence();
    pc_hooks_clear_at_end();
    return code;
}
