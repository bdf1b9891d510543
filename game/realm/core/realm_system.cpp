// The small routines every part of the strategic program leans on: the ways
// out of the program, the two input waits, memory blocks, the delay, the
// random number in a range, the clamp and the decoder's palette callback.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_exit.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/callback_stack.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "machine/programs/realm_files.h"
#include "rtl/rtl_realm.h"

namespace {

// Routines the rest of the program calls through an emulated 16-bit stack: each names its place
// with realm_enter, opens a RealmFrame to reach its arguments, leaves any result in cpu.ax and
// ends with leave and realm_return. The ways out differ: they run realm_shutdown first, while the
// frame can still be used, and then realm_module_exit, which does not come back, so they need no
// leave on that path.
constexpr TraceId id_1000(uint16_t offset)
{
    return realm_trace_id(0x1000, offset);
}

// Back to text mode through int86, the register block at [BP - 14].
void text_mode(const RealmFrame& f)
{
    // The caller's frame must reserve these 14 bytes, as realm_shutdown does with f(14). The first
    // word is AX: AH 0 sets a video mode, AL 3 is 80x25 colour text. The same block takes the
    // registers that come back.
    uint16_t block = f.local_offset(14);
    pc_realm_mem_write16(cpu.ss, block, 0x0003);
    dos_realm_int86(0x10, block, block);
}

} // namespace

[[noreturn]] void realm_module_exit(int code)
{
    pc_push(static_cast<uint16_t>(code));
    // Taken after the push, so the top lies 4 bytes below the pushed code; with the two steps
    // swapped it would be 2 bytes higher.
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_realm_exit(code);
}

void realm_shutdown()
{
    realm_enter(id_1000(0x0574));
    RealmFrame f(14);
    realm_gate(REALM_SDRV_COMMAND, 0x0580, {0});
    mod_realm_empty_stub_b();
    // The timer is put back only if it was taken over.
    if (realm_ds8(REALM_TIMER_RUNNING) == 1) {
        mod_realm_restore_timer();
    }
    text_mode(f);
    f.leave();
    realm_return();
}

void realm_exit()
{
    realm_enter(id_1000(0x055E));
    RealmFrame f;
    realm_call_far(realm_shutdown, 0x0566);
    realm_gate(REALM_SDRV_STOP, 0x056B);
    realm_module_exit(MODULE_EXIT_QUIT);
}

void realm_abort_check()
{
    realm_enter(id_1000(0x04A8));
    RealmFrame f;
    if (realm_ds8(REALM_ABORT_FLAG) != 0) {
        realm_call_far(realm_shutdown, 0x04B6);
        realm_gate(REALM_SDRV_STOP, 0x04BB);
        realm_module_exit(MODULE_EXIT_QUIT);
    }
    f.leave();
    realm_return();
}

void realm_end_of_game()
{
    realm_enter(realm_trace_id(0x1568, 0x00E2));
    RealmFrame f;
    uint16_t choice = realm_link_call(&RealmLinks::realm_menu_choice, 0x00F4,
                                      {REALM_MESSAGE_END_OF_GAME, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    if (choice == 1) {
        realm_gate(REALM_SDRV_COMMAND, 0x0103, {0});
        realm_call_far(realm_shutdown, 0x0108);
        realm_gate(REALM_SDRV_STOP, 0x010D);
        realm_module_exit(MODULE_EXIT_QUIT);
    }
    // Any choice but 1 goes back to the title. The hand-over word must be set before the exit,
    // since nothing here runs after it.
    realm_set_hand_over16(hand_over::TITLE_SEEN, 1);
    realm_link_call(&RealmLinks::realm_check_disk, 0x0124, {1});
    realm_call_far(realm_shutdown, 0x0129);
    realm_module_exit(MODULE_EXIT_TITLE);
}

void realm_flush_keyboard()
{
    realm_enter(id_1000(0x05B8));
    RealmFrame f;
    for (;;) {
        realm_enter(id_1000(0x05BF));
        // A result of 0 means one more key is read and dropped; anything else ends the loop.
        if (realm_gate(REALM_CALL_KEY_READY, 0x05C3) != 0) {
            break;
        }
        realm_gate(REALM_CALL_READ_KEY, 0x05C7);
    }
    cpu.cs = realm_code_segment(0x1000);
    f.leave();
    realm_return();
}

void realm_wait_joystick_idle()
{
    realm_enter(id_1000(0x05CA));
    RealmFrame f;
    if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
        // Waits for release, pauses, then waits again, so a contact that bounces back to pressed
        // is not taken for a new press. Neither wait has a time limit.
        while (realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x05E0, {0}) == 1) {
        }
        // The delay of three ticks, inlined with its own TraceId.
        realm_enter(realm_trace_id(0x29F7, 0x0048));
        mod_realm_delay(3);
        // The inlined delay has no realm_return of its own, so CS is set back by hand before the
        // next gate.
        cpu.cs = realm_code_segment(0x1000);
        while (realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x05F6, {0}) == 1) {
        }
    }
    f.leave();
    realm_return();
}

void realm_alloc_paragraphs()
{
    realm_enter(realm_trace_id(0x29FD, 0x000A));
    RealmFrame f;
    uint64_t size = f.arg(0) | static_cast<uint64_t>(f.arg(1)) << 16;
    // Rounded up to whole 16-byte paragraphs: 16 bytes take 1, 17 take 2. In 64 bits the added 15
    // cannot wrap.
    uint64_t paragraphs = (size + 15) / 16;
    // A size of a megabyte or more cannot be had: kept to 16 bits it would
    // ask for a small block and report success.
    uint16_t segment = paragraphs > 0xFFFF ? 0 : dos_realm_alloc_block(static_cast<uint16_t>(paragraphs));
    if (segment <= 15) {
        // A DOS error code, not a segment; the end reports a failure.
        mod_realm_out_of_memory(f.arg(2), REALM_ALLOC_FAILURE_TEXT);
    }
    cpu.ax = segment;
    f.leave();
    realm_return();
}

void realm_free_paragraphs()
{
    realm_enter(realm_trace_id(0x29FD, 0x0098));
    RealmFrame f;
    dos_realm_free_block(f.arg(0));
    cpu.ax = 0;
    f.leave();
    realm_return();
}

void realm_delay_ticks()
{
    realm_enter(realm_trace_id(0x29F7, 0x0048));
    RealmFrame f;
    // Read as signed: zero or a negative count returns at once.
    if (f.sarg(0) > 0) {
        mod_realm_delay(f.arg(0));
    }
    cpu.ax = 0;
    f.leave();
    realm_return();
}

void realm_random_below()
{
    realm_enter(realm_trace_id(0x29F7, 0x000E));
    RealmFrame f;
    uint16_t value = realm_call_far(rtl_realm_random_next, 0x0016);
    uint16_t n = f.arg(0);
    // The sign of n is carried into the high word for the 32-bit multiply.
    uint16_t n_high = (n & 0x8000) != 0 ? 0xFFFF : 0;
    realm_call_far_pascal(rtl_realm_long_multiply, 0x0024, {n, n_high, value, 0});
    uint32_t product = cpu.ax | static_cast<uint32_t>(cpu.dx) << 16;
    // Scales by value / 32768: n = 100 with value 16384 gives 50, and with 32767 gives 99, so n
    // itself is not reached for values up to 32767.
    cpu.ax = static_cast<uint16_t>(product >> 15);
    f.leave();
    realm_return();
}

void realm_clamp()
{
    realm_enter(realm_trace_id(0x29F7, 0x0030));
    RealmFrame f;
    int16_t x = f.sarg(0), lo = f.sarg(1), hi = f.sarg(2);
    // The lower bound is tested first and wins if the bounds cross: x = 7, lo = 10, hi = 5 gives
    // 10.
    int16_t result = x < lo ? lo : (x > hi ? hi : x);
    cpu.ax = static_cast<uint16_t>(result);
    f.leave();
    realm_return();
}

void pic_realm_palette_thunk(uint16_t word)
{
    pic_realm_palette(word);
}
