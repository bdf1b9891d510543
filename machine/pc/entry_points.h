// The one registration table through which the machine reaches the code
// built above it (graphics driver, resident services, C run-time start-ups,
// the programs' mains, sound chips and drivers, cheats). The program fills
// it at start; tests fill it with fakes. The dependency graph stays a tree.
#pragma once

#include <cstdint>

#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"

using MidiSink = void (*)(uint8_t byte, uint64_t time);
struct PictureDecoderLayout;

struct MachineEntryPoints {
    // Resident graphics driver, the melee's planar driver, resident services.
    void (*gfx_entry)(int entry);
    void (*melee_driver_entry)(int entry);
    void (*svc_entry)(uint8_t interrupt_number);
    // Installed as the graphics override hook for a run: answers non-zero
    // when it has done the graphics entry itself (the paced dissolve).
    int (*gfx_override)(int entry);
    // The picture decoder, called by the modules' picture stubs; the
    // results are the header's height or size word, and PIC_OK or
    // PIC_DAMAGED (machine/picture_layout.h).
    uint16_t (*pic_read_header)(const PictureDecoderLayout* layout);
    uint16_t (*pic_read_header_word)(const PictureDecoderLayout* layout);
    int (*pic_decode_pixels)(const PictureDecoderLayout* layout, uint16_t offset, uint16_t segment,
                             uint16_t count);
    // The decoder's state back to no picture, at machine reset.
    void (*pic_reset)();

    // The programs' C start-ups; each ends through its module's exit, and a
    // start-up that returns by itself answers its result.
    int (*rtl_title_startup)();
    int (*rtl_duel_startup)();
    int (*rtl_battle_startup)();
    int (*rtl_melee_startup)();

    // The battle's indirect-call dispatcher (a near code offset; the caller
    // pushed the return offset), through which its run-time calls stored
    // near routine pointers; far ones go through battle_picture_refill.
    void (*battle_dispatch)(uint16_t offset);
    // The melee's indirect-call dispatcher (a near code offset; the caller
    // pushed the return offset), through which its run-time calls stored
    // near routine pointers; far ones go through melee_picture_refill.
    void (*melee_dispatch)(uint16_t offset);

    // The programs' main routines.
    void (*title_main)();
    void (*duel_main_entry)();
    void (*battle_main)();
    void (*melee_main)();
    // The strategic program's main, started with the start-register record.
    void (*realm_main)();

    // The programs' far-call gates that refill the picture decoder's input.
    void (*title_picture_refill)(uint16_t segment, uint16_t offset);
    // The strategic game's far-call gate: the decoder's refill and its plans.
    void (*realm_far_call)(uint16_t segment, uint16_t offset);
    void (*duel_picture_refill)(uint16_t segment, uint16_t offset);
    void (*battle_picture_refill)(uint16_t segment, uint16_t offset);
    void (*melee_picture_refill)(uint16_t segment, uint16_t offset);

    // Sound drivers at D000h (entry 0-6) and the sound chips.
    void (*sdrv_speaker_entry)(int entry);
    void (*sdrv_tandy_entry)(int entry);
    void (*sdrv_adlib_entry)(int entry);
    void (*sdrv_mt32_entry)(int entry);
    void (*tandy_reset)();
    void (*opl_reset)();
    void (*mpu_reset)();
    int (*tandy_port_write)(uint16_t port, uint8_t value, uint64_t time);
    int (*opl_port_write)(uint16_t port, uint8_t value, uint64_t time);
    int (*mpu_port_write)(uint16_t port, uint8_t value, uint64_t time, MidiSink sink);
    int (*opl_port_read)(uint16_t port, uint64_t time, uint8_t* value);
    int (*mpu_port_read)(uint16_t port, uint8_t* value);
    void (*tandy_render)(uint64_t end_time, int rate, int16_t* samples, int count);
    void (*opl_render)(uint64_t end_time, int rate, int16_t* samples, int count);

    // The cheat appliers (installed as the modules' override hooks) and the
    // strategic game's per-frame applier.
    OverrideHook realm_cheat_override;
    OverrideHook duel_cheat_override;
    OverrideHook battle_cheat_override;
    OverrideHook melee_cheat_override;
    void (*realm_frame_cheats)();
    // The walk-map cheat's idle step of the strategic game: non-zero when it
    // has cut the idle wait short.
    int (*realm_idle_cheat)();
};

extern MachineEntryPoints entry_points;

// The slot, or the fatal "recode: " path when the program left it empty.
template <typename F>
inline F pc_entry(F slot, const char* name)
{
    if (slot == nullptr) {
        pc_fatal_missing_entry(name);
    }
    return slot;
}
#define PC_ENTRY(slot) pc_entry(entry_points.slot, #slot)
