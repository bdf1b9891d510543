// The title's shared system routines: emptying the keyboard, waiting for
// the joystick button to be let go, polling for a key or the button with
// the quit key, the ways of quitting, and a DOS allocation that ends the
// program when memory is short.
#include <cstdio>
#include <string>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "rtl/rtl_title.h"

namespace {

// Handles input and the ways out of the title. Polling reads the keyboard and button through the
// driver gate, and either the quit key or a pending break request ends the module from inside the
// poll, so callers may never get control back. Each way out first leaves graphics mode, which also
// restores the timer, and stops the sound driver or prints its message after that. The DOS
// allocation takes the same route when memory is short.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

constexpr uint16_t ALLOC_BUFFER_SIZE = 34;

// Only the value 1 counts as present; the button is not asked for otherwise.
bool joystick_present()
{
    return title_hand_over16(hand_over::JOYSTICK_PRESENT) == 1;
}

void wait_button_up(uint16_t ret)
{
    while (title_gate(TITLE_CALL_JOYSTICK_BUTTON, ret, {0}) == 1) {
    }
}

// Reads up to the zero byte, which is not copied; the offset wraps within the segment.
std::string ds_text(uint16_t offset)
{
    std::string text;
    for (uint8_t c; (c = title_ds8(offset)) != 0; offset = static_cast<uint16_t>(offset + 1)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace

void title_flush_keys()
{
    title_enter(id(0x049A));
    for (;;) {
        // Each pass reports the loop's own id to the trace hook, not just the entry to the
        // routine.
        pc_hooks_enter(runtime_hooks.title_trace_hook, nullptr, id(0x04A1));
        // The gate answers 0 while a key is waiting, so a nonzero answer means the keyboard is
        // empty.
        if (title_gate(TITLE_CALL_KEY_READY, 0x04A8) != 0) {
            break;
        }
        title_gate(TITLE_CALL_READ_KEY, 0x04B0);
    }
    title_return();
}

void title_wait_button_release()
{
    title_enter(id(0x08FF));
    if (joystick_present()) {
        wait_button_up(0x0911);
        title_call(title_wait_ticks, 0x091D, {3});
        // The second wait catches a button that closes again during the three ticks.
        wait_button_up(0x092B);
    }
    title_return();
}

// Answers 1 in AX for a key or a pressed button, otherwise 0. The key is taken from the keyboard
// and its value is not passed on.
void title_poll_input()
{
    title_enter(id(0x08AC));
    TitleFrame f(2);
    f.set_local(2, 0);
    if (title_gate(TITLE_CALL_KEY_READY, 0x08B9) == 0) {
        uint16_t key = title_gate(TITLE_CALL_READ_KEY, 0x08C2);
        f.set_local(2, 1);
        if (key == TITLE_KEY_QUIT) {
            title_call(title_quit, 0x08D2);
        }
    }
    if (joystick_present() && title_gate(TITLE_CALL_JOYSTICK_BUTTON, 0x08E6, {0}) == 1) {
        f.set_local(2, 1);
    }
    title_call(title_check_break, 0x08F3);
    // Loaded last, because the calls above overwrite AX.
    cpu.ax = f.local(2);
    f.leave();
    title_return();
}

void title_leave_graphics()
{
    title_enter(id(0x0460));
    TitleFrame f(14);
    title_gate(SDRV_COMMAND, 0x046D, {0});
    // The timer is restored only if it was installed, so leaving early is possible.
    if (title_ds8(TITLE_TIMER_INSTALLED) == 1) {
        title_call_far(title_restore_timer, 0x047A);
    }
    uint16_t block = f.local_offset(14);
    // The first word is AX for interrupt 10h: function 0, mode 3, the 80-column text screen. One
    // block serves as both input and output registers.
    pc_title_mem_write16(cpu.ss, block, 0x0003);
    title_call(rtl_title_interrupt_call, 0x0494, {0x10, block, block});
    f.leave();
    title_return();
}

void title_quit()
{
    title_enter(id(0x044E));
    title_call(title_leave_graphics, 0x0451);
    title_gate(SDRV_STOP, 0x0459);
    title_exit(MODULE_EXIT_QUIT);
}

// Does nothing unless a break was requested; otherwise it ends the module as title_quit does, but
// also puts the break handler back before the stop.
void title_check_break()
{
    title_enter(id(0x0321));
    if (title_ds8(TITLE_BREAK_REQUESTED) != 0) {
        title_call(title_leave_graphics, 0x032A);
        title_call_far(title_restore_break_handler, 0x032F);
        title_gate(SDRV_STOP, 0x0337);
        title_exit(MODULE_EXIT_QUIT);
    }
    title_return();
}

// Memory short: the program's DOS message, then the run ends as a failure
// with a line saying what could not be had. The message is bounded to the
// 34-byte buffer it is assembled in.
void title_alloc_or_exit()
{
    title_enter(id(0x4E52));
    TitleFrame f(ALLOC_BUFFER_SIZE);
    uint32_t size = f.arg(0) | static_cast<uint32_t>(f.arg(1)) << 16;
    uint16_t name = f.arg(2);
    // DOS allocates in 16-byte paragraphs, so a remainder takes one more: 100 bytes give 6, then
    // 7.
    uint32_t paragraphs = size >> 4;
    if ((size & 0x0F) != 0) {
        paragraphs += 1;
    }
    title_call_far(title_dos_alloc, 0x4E8B,
                   {static_cast<uint16_t>(paragraphs), static_cast<uint16_t>(paragraphs >> 16)});
    // DOS answers a segment, or on failure a small error code such as 8, so a value below 16 is
    // taken as failure.
    if (cpu.ax < 16) {
        title_call(title_leave_graphics, 0x4E98);
        uint16_t buffer = f.local_offset(ALLOC_BUFFER_SIZE);
        std::string item = ds_text(name), tail = ds_text(TITLE_TEXT_NO_MEMORY);
        // Strictly less, to leave room for the closing zero: 33 characters fill the 34 bytes.
        if (item.size() + tail.size() < ALLOC_BUFFER_SIZE) {
            title_call(rtl_title_string_copy, 0x4EA6, {buffer, name});
            title_call(rtl_title_string_append, 0x4EB4, {buffer, TITLE_TEXT_NO_MEMORY});
        } else {
            // The cut may lose the "$" at which DOS stops printing, so one is added: 32
            // characters, "$" and a zero make 34.
            std::string message = (item + tail).substr(0, ALLOC_BUFFER_SIZE - 2) + "$";
            for (size_t i = 0; i <= message.size(); ++i) {
                pc_title_mem_write8(cpu.ss, static_cast<uint16_t>(buffer + i),
                                    i < message.size() ? static_cast<uint8_t>(message[i]) : 0);
            }
        }
        title_call_far(title_dos_print, 0x4EC1, {buffer});
        title_call_far(title_dos_print, 0x4ECC, {TITLE_TEXT_NO_MEMORY_END});
        std::fprintf(stderr, "overture: not enough memory for %s (%u paragraphs)\n", item.c_str(),
                     static_cast<unsigned>(paragraphs));
        title_exit(MODULE_EXIT_FAILURE);
    }
    f.leave();
    title_return();
}

// Function 48h takes the paragraph count in BX and answers in AX, which is left for the caller;
// SI, DI and ES are kept across the interrupt.
void title_dos_alloc()
{
    title_enter(trace_id(0x1694, 0x0BEE));
    TitleFrame f(0, true);
    uint16_t si = cpu.si, di = cpu.di, es = cpu.es;
    cpu.bx = f.arg(0);
    cpu.ax = 0x4800;
    pc_soft_interrupt(0x21);
    cpu.si = si;
    cpu.di = di;
    cpu.es = es;
    f.leave();
    title_far_return();
}

void title_dos_print()
{
    title_enter(trace_id(0x1694, 0x07C8));
    TitleFrame f(0, true);
    // Function 9 prints from DS:DX and only DX is set here, so the offset must hold for the
    // current DS.
    cpu.dx = f.arg(0);
    cpu.ax = 0x0900;
    pc_soft_interrupt(0x21);
    f.leave();
    title_far_return();
}
