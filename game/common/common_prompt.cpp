// The disk prompt's box and wait.
#include "game/common/common_prompt.h"

#include "machine/pc/flags.h"
#include "machine/pc/memory.h"

namespace {

// Copies prompt lines to the stack, draws them in a framed box and polls for an answer. The caller
// copies both lines first, as the drawing takes the offsets of the copies, and then waits.
// Positions assume a screen 320 pixels wide.
uint16_t centred(uint16_t width)
{
    // Signed, so a text wider than the screen starts left of it: 100 gives 110, 330 gives -5.
    return static_cast<uint16_t>(static_cast<int16_t>(320 - static_cast<int16_t>(width)) / 2);
}

void far_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args)
{
    program_call_far(routine, cpu.cs, ret, args);
}

// Byte offset of the text colour word within a window's record.
constexpr uint16_t WINDOW_TEXT_COLOUR = 12;

} // namespace

void common_prompt_copy_line(const PromptFamily& m, uint16_t to, uint16_t from, uint16_t max)
{
    uint16_t i = 0;
    for (; i < max; ++i) {
        uint8_t c = pc_mem_read8(m.data_segment, static_cast<uint16_t>(from + i));
        if (c == 0) {
            break;
        }
        pc_mem_write8(cpu.ss, static_cast<uint16_t>(to + i), c);
    }
    // The zero comes on top of `max`, so the target needs max + 1 bytes: with 20, a text of 25
    // characters leaves 20 and a zero at to + 20.
    pc_mem_write8(cpu.ss, static_cast<uint16_t>(to + i), 0);
}

void common_prompt_draw(const PromptFamily& m, uint16_t window, uint16_t line1, uint16_t line2)
{
    uint16_t w2 = program_call(m.text_width, m.ret_width2, {window, line2});
    uint16_t x2 = centred(w2);
    far_call(m.fill_rect, m.ret_box,
             {window, static_cast<uint16_t>(x2 - 5), 87, static_cast<uint16_t>(w2 + 10), 27, 4});
    pc_mem_write16(m.data_segment, static_cast<uint16_t>(window + WINDOW_TEXT_COLOUR), 15);
    common_gate(m.gate, m.gate_draw_text, m.ret_text2, {window, x2, 101, line2});
    uint16_t w1 = program_call(m.text_width, m.ret_width1, {window, line1});
    common_gate(m.gate, m.gate_draw_text, m.ret_text1, {window, centred(w1), 91, line1});
    auto left = static_cast<uint16_t>(x2 - 4);
    auto right = static_cast<uint16_t>(x2 + w2 + 4);
    const uint16_t top = 88, bottom = 112;
    // The four sides run clockwise, each starting where the last one ended.
    far_call(m.draw_line, m.ret_frame[0], {window, left, top, right, top, 12});
    far_call(m.draw_line, m.ret_frame[1], {window, right, top, right, bottom, 12});
    far_call(m.draw_line, m.ret_frame[2], {window, right, bottom, left, bottom, 12});
    far_call(m.draw_line, m.ret_frame[3], {window, left, bottom, left, top, 12});
}

uint16_t common_prompt_wait(const PromptFamily& m, bool joystick)
{
    for (;;) {
        // The key is read only once one waits, so the read does not hold up the joystick poll. A
        // key wins over a button pressed at the same time.
        if (m.key_waits()) {
            return common_gate(m.gate, m.gate_read_key, m.ret_read_key);
        }
        if (joystick && common_gate(m.gate, m.gate_joystick_button, m.ret_button, {0}) == 1) {
            return 0;
        }
    }
}
