// The strategic program's process layer. A fight runs nested inside the
// program's exit call; afterwards the program is loaded afresh, restores its
// parked image and jumps back to where it asked for the fight.
#include "machine/programs/realm_module.h"

#include <cstdio>
#include <cstdlib>

#include "machine/pc/arena.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/running_records.h"
#include "machine/pc/stack_memory.h"
#include "machine/programs/jumps.h"
#include "machine/programs/modules.h"

// Joins the strategic program to its host through a link of callbacks, which mod_realm_init stores
// and most services test for null before falling back to a default. An exit code of 1 to 3 while
// the hand-over is armed calls the host, restores the parked image and throws RealmResumeJump
// instead of ending the process. The hardware side works on the emulated ports and interrupt
// vectors, where each hook saves the old vector in the code segment for its counterpart to put
// back. Numbered driver calls go through one gate that tries the installed hooks before the native
// answers.
uint8_t realm_hand_over_armed = 0;
// Set by mod_realm_park_image and read by mod_realm_exit, so an image must be parked before an
// armed exit.
uint16_t realm_park_segment = 0;

namespace {
// Not owned: the host's object has to outlive its use here, until another init or the reset.
RealmModuleLink* realm_link = nullptr;
}

void mod_realm_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, RealmModuleLink* link)
{
    data_segment_image = image;
    current_data_segment = data_segment;
    hand_over_segment = hand_over;
    realm_link = link;
    // The strategic program's software interrupts go straight to the machine.
    runtime_hooks.interrupt_hook = nullptr;
}

RealmModuleLink* mod_realm_link()
{
    return realm_link;
}

// The image lies from offset 4 and the callback stack's top in the word at 0, so the segment needs
// REALM_IMAGE_SIZE + 4 bytes.
void mod_realm_park_image(uint16_t segment)
{
    realm_park_segment = segment;
    pc_copy_in(segment, 4, pc_mem(REALM_DATA_SEGMENT, 0), REALM_IMAGE_SIZE);
    pc_write16(segment, 0, callback_stack_top);
}

void mod_realm_restore_image(uint16_t segment)
{
    pc_copy_out(pc_mem(REALM_DATA_SEGMENT, 0), segment, 4, REALM_IMAGE_SIZE);
    // With resuming requested and the hand-over armed, control does not return to the caller;
    // otherwise this is a plain copy back.
    if (realm_link != nullptr && realm_link->resume_on_restore != 0 && realm_hand_over_armed) {
        throw RealmResumeJump{1};
    }
}

// Does not return: it ends in a throw or in std::exit. An armed code of 1 to 3 without a hand_over
// callback falls through to the ordinary exit.
void mod_realm_exit(int code)
{
    // Only the low 16 bits count, as a signed number: FFFFh becomes -1 and takes the ordinary
    // exit.
    int16_t signed_code = static_cast<int16_t>(code);
    if (signed_code >= 1 && signed_code <= 3 && realm_hand_over_armed) {
        if (realm_link == nullptr) {
            std::exit(signed_code);
        }
        if (realm_link->hand_over != nullptr) {
            realm_link->hand_over(realm_link->user_data, signed_code);
            dos_arena_free_owner(PROGRAM_PSP_SEGMENT);
            mod_realm_restore_image(realm_park_segment);
            // The restore above may already have thrown the same jump; this covers a link that
            // does not ask for resuming on restore.
            throw RealmResumeJump{1};
        }
    }
    if (realm_link != nullptr && realm_link->exit != nullptr) {
        realm_link->exit(realm_link->user_data, signed_code);
    }
    // Only an exit callback that came back, or none, gets here.
    std::exit(signed_code);
}

void mod_realm_out_of_memory(uint16_t text_offset, uint16_t second_text_offset)
{
    char first[256];
    char second[256];
    pc_copy_text(first, sizeof first, REALM_DATA_SEGMENT, text_offset);
    pc_copy_text(second, sizeof second, REALM_DATA_SEGMENT, second_text_offset);
    std::fprintf(stderr, "Insufficient system memory - %s%s\n", first, second);
    // A failure, not the code of the player's own quit.
    mod_realm_exit(MODULE_EXIT_FAILURE);
}

uint16_t dos_realm_alloc_block(uint16_t paragraphs)
{
    return dos_arena_alloc(paragraphs);
}

void dos_realm_free_block(uint16_t segment)
{
    dos_arena_free_segment(segment);
}

int dos_realm_resize_block(uint16_t segment, uint16_t paragraphs)
{
    return dos_arena_resize(segment, paragraphs);
}

namespace {
constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t CODE_SEGMENT = REALM_CODE_SEGMENT;

// A place of the strategic game's timer block.
constexpr uint16_t timer_block(int offset)
{
    // The TIMER_ constants are distances from the calibration sum, which makes that long the base
    // of the block.
    return static_cast<uint16_t>(REALM_CALIBRATION_SUM + offset);
}

// A vector is four bytes in segment 0, the offset word before the segment word, at four times the
// interrupt's number: 20h belongs to interrupt 8 and 24h to interrupt 9.
void copy_vector_to(uint16_t vector_offset, uint16_t segment, uint16_t offset)
{
    pc_write16(segment, offset, pc_read16(0, vector_offset));
    pc_write16(segment, static_cast<uint16_t>(offset + 2),
               pc_read16(0, static_cast<uint16_t>(vector_offset + 2)));
}

void copy_vector_from(uint16_t vector_offset, uint16_t segment, uint16_t offset)
{
    pc_write16(0, vector_offset, pc_read16(segment, offset));
    pc_write16(0, static_cast<uint16_t>(vector_offset + 2),
               pc_read16(segment, static_cast<uint16_t>(offset + 2)));
}

uint8_t upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// One retrace wait and a read of timer counter 0; false when a poll ran out.
bool retrace_and_count(uint16_t& count)
{
    // The first loop lets a running retrace end and the second waits for the next to begin, so the
    // count is taken at a retrace's start. The poll limit keeps a display that never changes state
    // from hanging the program.
    uint32_t polls = 0;
    while ((pc_port_in(0x3DA) & 0x08) != 0) {
        if (++polls >= 0xFFFF) {
            return false;
        }
    }
    polls = 0;
    while ((pc_port_in(0x3DA) & 0x08) == 0) {
        if (++polls >= 0xFFFF) {
            return false;
        }
    }
    // Writing 0 latches counter 0, so the low and high bytes read next, in that order, belong to
    // the same moment.
    pc_port_out(0x43, 0x00);
    uint8_t low = pc_port_in(0x40);
    uint8_t high = pc_port_in(0x40);
    count = static_cast<uint16_t>(low | (high << 8));
    return true;
}
} // namespace

uint32_t mod_realm_clock_seconds(uint16_t offset)
{
    if (pc_read16(DS, 23476) == 0) {
        pc_write16(DS, 23476, 1);
    }
    uint32_t seconds = 0;
    if (realm_link != nullptr && realm_link->clock != nullptr) {
        seconds = realm_link->clock(realm_link->user_data);
    }
    // Offset 0 means the caller wants the return value alone.
    if (offset != 0) {
        pc_write32(DS, offset, seconds);
    }
    return seconds;
}

uint32_t mod_realm_random32()
{
    return realm_link != nullptr && realm_link->random32 != nullptr
               ? realm_link->random32(realm_link->user_data)
               : 0;
}

uint8_t mod_realm_idle()
{
    if (realm_link != nullptr && realm_link->idle != nullptr) {
        realm_link->idle(realm_link->user_data, pc_read8(DS, REALM_TICK_COUNTERS));
    }
    // Read again because the callback may have advanced the counter.
    return pc_read8(DS, REALM_TICK_COUNTERS);
}

void mod_realm_delay(uint16_t ticks)
{
    if (realm_link != nullptr && realm_link->wait_ticks != nullptr) {
        realm_link->wait_ticks(realm_link->user_data, ticks);
        return;
    }
    // Without a host to wait, both counters are moved on as if the time had passed. They are bytes
    // and wrap: 250 plus 10 gives 4.
    pc_write8(DS, REALM_TICK_COUNTERS, static_cast<uint8_t>(pc_read8(DS, REALM_TICK_COUNTERS) + ticks));
    pc_write8(DS, REALM_TICK_COUNTERS + 2,
              static_cast<uint8_t>(pc_read8(DS, REALM_TICK_COUNTERS + 2) + ticks));
}

uint16_t dos_realm_make_fcb_name(uint16_t name_offset)
{
    uint16_t vector_offset = pc_read16(0, 0x90);
    uint16_t vector_segment = pc_read16(0, 0x92);
    pc_write16(DS, 1492, vector_offset);
    pc_write16(DS, 1490, vector_segment);
    const uint16_t fcb = 1495;
    // Drive byte 0 means the default drive; the eleven blanks pad the name to 8 and the extension
    // to 3, so "save1.dat" becomes "SAVE1   DAT".
    pc_write8(DS, fcb, 0);
    pc_fill(DS, fcb + 1, ' ', 11);
    uint16_t at = name_offset;
    for (int i = 0;; ++at) {
        uint8_t c = pc_read8(DS, at);
        if (c == 0 || c == '.') {
            break;
        }
        // Characters after the eighth are skipped, but the scan goes on to the point so that the
        // extension is still found.
        if (i < 8) {
            pc_write8(DS, static_cast<uint16_t>(fcb + 1 + i++), upper(c));
        }
    }
    if (pc_read8(DS, at) == '.') {
        ++at;
        for (int i = 0; i < 3; ++i, ++at) {
            uint8_t c = pc_read8(DS, at);
            if (c == 0) {
                break;
            }
            pc_write8(DS, static_cast<uint16_t>(fcb + 9 + i), upper(c));
        }
    }
    pc_write16(0, 0x90, vector_offset);
    pc_write16(0, 0x92, vector_segment);
    return 0;
}

uint16_t dos_realm_answer_4607()
{
    return 4607;
}

void mod_realm_calibrate_timer()
{
    pc_write16(DS, timer_block(TIMER_INTERRUPTS_PER_CYCLE), 1);
    pc_write16(DS, timer_block(TIMER_COUNTDOWN), 1);
    pc_write32(DS, REALM_CALIBRATION_SUM, 0);
    pc_write8(DS, timer_block(TIMER_CYCLES_TO_REPROGRAM), 1);
    pc_write8(DS, timer_block(TIMER_FRAME_SYNC), 1);
    uint16_t previous = 0;
    if (!retrace_and_count(previous)) {
        previous = 0;
    }
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        uint16_t count = 0;
        if (retrace_and_count(count)) {
            // The counter runs down, so the elapsed count is previous minus current, and the
            // 16-bit cast handles a wrap: from 100 to 65000 is 636.
            sum += static_cast<uint16_t>(previous - count);
            previous = count;
        } else {
            // A timed-out wait counts as a reading of 0, which adds the whole previous value.
            sum += previous;
            previous = 0;
        }
    }
    pc_write32(DS, REALM_CALIBRATION_SUM, pc_read32(DS, REALM_CALIBRATION_SUM) + sum);
    // Sixteen intervals divided by 32 give half the mean interval. A sum of 636352 gives c =
    // 19886, then (1242 + 19886) / 3977 = 5, which is accepted.
    uint16_t c = static_cast<uint16_t>(sum >> 5);
    uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>((c >> 4) + c) / 3977);
    // Timed-out waits add little or nothing, and a sum of 0 gives q = 0. Such results are replaced
    // by a fixed period, with the frame sync switched off.
    if (q < 4 || q > 6) {
        pc_write8(DS, timer_block(TIMER_FRAME_SYNC), 0);
        c = 0x4DAE;
        q = 5;
    }
    pc_write16(DS, timer_block(TIMER_BASE_PERIOD), c);
    pc_write16(DS, timer_block(TIMER_SUM_HIGH), static_cast<uint16_t>(sum >> 16));
    pc_write16(DS, timer_block(TIMER_SUB_RATE), q);
    pc_write16(DS, timer_block(TIMER_NEXT_DIVISOR), c);
    pc_write16(DS, timer_block(TIMER_DIVISOR), c);
    // The old vector is saved before the new one replaces it. A second calibration without
    // mod_realm_restore_timer between would overwrite the saved vector with the program's own.
    copy_vector_to(0x20, CODE_SEGMENT, 0x0A49);
    copy_vector_from(0x20, CODE_SEGMENT, 0x09E1);
    pc_write8(DS, REALM_TIMER_RUNNING, 1);
}

void mod_realm_restore_timer()
{
    // Selects counter 0, low byte then high byte, mode 3. The divisor 0 written next counts as
    // 65536, the PC's usual 18.2 ticks a second.
    pc_port_out(0x43, 0x36);
    pc_port_out(0x40, 0x00);
    pc_port_out(0x40, 0x00);
    copy_vector_from(0x20, CODE_SEGMENT, 0x0A49);
    pc_write8(DS, REALM_TIMER_RUNNING, 0);
}

void mod_realm_empty_stub_a() {}

void mod_realm_empty_stub_b() {}

void mod_realm_install_driver_entries(uint16_t driver_segment)
{
    uint8_t first = pc_read8(driver_segment, 0x2E);
    uint16_t count = pc_read16(driver_segment, 0x30);
    uint16_t segment_word = pc_read16(driver_segment, 0x28);
    for (uint16_t k = 0; k < count; ++k) {
        // Records are 5 bytes apart, so first = 2 and k = 1 give 12385 + 15 = 12400. Offset and
        // segment fill four bytes, and the fifth is left alone.
        uint16_t record = static_cast<uint16_t>(12385 + 5 * (first + k));
        pc_write16(DS, record, pc_read16(driver_segment, static_cast<uint16_t>(0x32 + 2 * k)));
        pc_write16(DS, static_cast<uint16_t>(record + 2), segment_word);
    }
}

void mod_realm_hook_keyboard()
{
    // Clears the Num Lock bit in the BIOS keyboard flags and leaves the others as they are.
    pc_write8(0x0040, 0x0017, static_cast<uint8_t>(pc_read8(0x0040, 0x0017) & ~0x20));
    pc_fill(DS, REALM_KEY_AXIS1, 0, 10);
    copy_vector_to(0x24, CODE_SEGMENT, 0x0EC0);
    pc_write16(0, 0x24, REALM_KEYBOARD_HANDLER);
    pc_write16(0, 0x26, CODE_SEGMENT);
}

void mod_realm_unhook_keyboard()
{
    // Valid only after mod_realm_hook_keyboard, which filled the place this vector comes from.
    copy_vector_from(0x24, CODE_SEGMENT, 0x0EC0);
}

void pic_realm_palette(uint16_t word)
{
    // The driver sees the far return address 4131h:0090h.
    pc_palette_through_driver(word, 4, 0x4131, 0x0090);
}

void mod_realm_driver_gate(int number)
{
    // A hook that returns 0 has declined the call, and the graphics entry then handles it.
    if (number >= 0 && number < 48) {
        if (runtime_hooks.graphics_override_hook == nullptr ||
            runtime_hooks.graphics_override_hook(number) == 0) {
            PC_ENTRY(gfx_entry)(number);
        }
        return;
    }
    // A declined or unhooked sound call goes on to the native service, where 102 and 105 answer 0.
    if (number >= 100 && number <= 106 && runtime_hooks.sound_driver_hook != nullptr &&
        runtime_hooks.sound_driver_hook(number - 100) != 0) {
        return;
    }
    if (number >= 95 && number <= 97 && runtime_hooks.resident_services_hook != nullptr &&
        runtime_hooks.resident_services_hook(number) != 0) {
        return;
    }
    // AX takes the native answer, and SP rises by 4, the size of a far return address.
    cpu.ax = mod_realm_native_service(number);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

uint16_t mod_realm_native_service(int number)
{
    switch (number) {
    case 90:
        // The answer is 0 when a key waits and FFFFh when none does, also without a callback.
        if (realm_link != nullptr && realm_link->key_ready != nullptr &&
            realm_link->key_ready(realm_link->user_data) != 0) {
            return 0;
        }
        return 0xFFFF;
    case 91: {
        if (realm_link == nullptr || realm_link->read_key == nullptr) {
            return 0;
        }
        uint16_t key = realm_link->read_key(realm_link->user_data);
        // Grey keys of the enhanced keyboard read as the plain ones.
        if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) {
            key = static_cast<uint16_t>(key & 0xFF00);
        }
        return key;
    }
    case 102:
    case 105:
        return 0;
    default:
        // Handing AX back makes the gate's assignment change nothing for a number without a
        // service.
        return cpu.ax;
    }
}

void mod_realm_module_reset()
{
    // With the link gone, services fall back to their defaults until mod_realm_init runs again;
    // the segments and the image pointer that init set are not cleared here.
    realm_link = nullptr;
    realm_hand_over_armed = 0;
    realm_park_segment = 0;
}
