// The resident services: keys, the shift-state reset and a scripted
// joystick with its calibration.
#include <gtest/gtest.h>

#include <deque>

#include "drivers/services.h"
#include "machine/pc/cpu.h"
#include "machine/pc/divide_handlers.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"

namespace {

constexpr uint16_t DS = 0x3109;

// The joystick's timers: each axis reads 1 for its count of polls.
struct Stick {
    uint16_t x = 0, y = 0;
    // Counts reads of port 201h since the last write to it, so both axes are timed from the same
    // trigger.
    uint32_t polls = 0;
    // Until the first write to 201h the axis bits stay 0 and the reads are not counted.
    bool started = false;
    uint8_t buttons = 0xF0; // bits 4-7, active low
};
Stick stick;

// A write to 201h restarts both timers whatever its value. Writes to other ports have no effect
// here, but the hook still answers 1 for them.
int port_out(uint16_t port, uint8_t)
{
    if (port == 0x201) {
        stick.polls = 0;
        stick.started = true;
    }
    return 1;
}

uint8_t port_in(uint16_t port)
{
    if (port != 0x201) {
        return 0;
    }
    uint8_t value = stick.buttons;
    if (stick.started) {
        // The count is tested before it goes up: an axis of 300 reads 1 for polls 0 to 299 and 0
        // from then on, so a polling loop measures 300.
        value |= stick.polls < stick.x ? 1 : 0;
        value |= stick.polls < stick.y ? 2 : 0;
        ++stick.polls;
    }
    return value;
}

std::deque<uint16_t> keys;
// AH = 01h of interrupt 16h peeks: it reports through ZF and leaves the key in the queue. Other
// values of AH take the key out, so the queue must not be empty then. Returns 0 for an interrupt
// it does not answer.
int interrupt(uint8_t number)
{
    if (number == 0x16) {
        if (pc_hi(cpu.ax) == 0x01) {
            cpu.zf = keys.empty() ? 1 : 0;
            if (!keys.empty()) {
                cpu.ax = keys.front();
            }
        } else {
            cpu.ax = keys.front();
            keys.pop_front();
        }
        return 1;
    }
    if (number == 0x21 && pc_hi(cpu.ax) == 0x01) {
        pc_set_lo(cpu.ax, 'k');
        return 1;
    }
    return 0;
}

void setup()
{
    drivers_test_reset();
    current_data_segment = DS;
    data_segment_image = pc_linear(static_cast<uint32_t>(DS) << 4);
    // The registers are cleared first, since the segments and the stack pointer set below would
    // otherwise be lost.
    pc_cpu_clear();
    cpu.ds = cpu.ss = DS;
    cpu.sp = 0xF000;
    runtime_hooks.port_out_hook = port_out;
    runtime_hooks.port_in_hook = port_in;
    runtime_hooks.interrupt_hook = interrupt;
    stick = Stick{};
    keys.clear();
}

// Runs one service as a far call would: the argument if there is one, then two words in the place
// of the return address. A negative argument means none, so 0 can still be passed.
uint16_t call(uint8_t number, int argument = -1)
{
    uint16_t sp = cpu.sp;
    if (argument >= 0) {
        pc_push(static_cast<uint16_t>(argument));
    }
    pc_push(0x1000);
    pc_push(0x2222);
    svc_entry(number);
    // The service must take off the two return words and leave the argument to its caller: with an
    // argument SP ends 2 below the start, without one level with it.
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp - (argument >= 0 ? 2 : 0)));
    cpu.sp = sp;
    return cpu.ax;
}

// Sets the two axis times and reads the stick: x comes back in AL, y in AH. The ranges widened by
// one reading stay for the next, so the order of the calls in a test matters.
uint16_t direction(uint16_t x, uint16_t y)
{
    stick.x = x;
    stick.y = y;
    return call(0x61);
}

uint16_t joy(uint16_t offset, int axis)
{
    return pc_read16(SVC_DS, static_cast<uint16_t>(offset + 2 * axis));
}

TEST(Services, Keys)
{
    setup();
    EXPECT_EQ(call(0x5A), 0xFFFF);
    keys.push_back(0x1E61);
    EXPECT_EQ(call(0x5A), 0);
    // The test for a key must not consume it; the read below does.
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(call(0x5B), 0x1E61);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(pc_lo(call(0x5C)), 'k');
    pc_write8(0x40, 0x17, 0x5F);
    call(0x5D);
    // 5Fh is 0101 1111: the low four bits go and the upper four stay, which leaves 50h.
    EXPECT_EQ(pc_read8(0x40, 0x17), 0x50);
    pc_write8(0x40, 0x17, 0xFF);
    call(0x5E);
    EXPECT_EQ(pc_read8(0x40, 0x17), 0xF0);
    cpu.ax = 0x7777;
    uint16_t sp = cpu.sp;
    svc_entry(0x62); // not a service: nothing, not even the return
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.ax, 0x7777);
}

TEST(Services, Buttons)
{
    setup();
    stick.buttons = 0xE0; // bit 4 clear: button 0 pressed
    EXPECT_EQ(call(0x5F, 0), 1);
    EXPECT_EQ(call(0x5F, 1), 0);
    stick.buttons = 0x70;
    // 70h has bit 7 clear, and button n is bit 4 + n, so button 3 is down.
    EXPECT_EQ(call(0x5F, 3), 1);
}

TEST(Services, CalibrateAndRead)
{
    setup();
    stick.x = 300;
    stick.y = 280;
    call(0x60);
    // Calibration takes the one reading as centre, minimum and maximum alike.
    EXPECT_EQ(joy(svc_var::JOY_CENTRE, 0), 300);
    EXPECT_EQ(joy(svc_var::JOY_MIN, 1), 280);
    EXPECT_EQ(joy(svc_var::JOY_MAX, 1), 280);
    EXPECT_EQ(direction(300, 280), 0);
    // Above the centre widens the maximum: 127, range 100.
    EXPECT_EQ(pc_lo(direction(400, 280)), 127);
    EXPECT_EQ(joy(svc_var::JOY_POS_RANGE, 0), 100);
    // 50 of a range of 100 is 63.5 of 127 and comes out as 64.
    EXPECT_EQ(pc_lo(direction(350, 280)), 64);
    // Below: widening gives -127, then half the range -64.
    uint16_t both = direction(350, 180);
    EXPECT_EQ(pc_lo(both), 64);
    // 81h is -127: y lies 100 below its centre of 280, which sets the negative range to 100.
    EXPECT_EQ(pc_hi(both), 0x81);
    EXPECT_EQ(joy(svc_var::JOY_NEG_RANGE, 1), 100);
    // 50 below of 100 is -63.5, taken down to -64, C0h.
    EXPECT_EQ(pc_hi(direction(300, 230)), 0xC0);
    EXPECT_EQ(pc_hi(direction(300, 279)), 0xFE); // rounds towards minus infinity
    EXPECT_EQ(pc_read8(SVC_DS, svc_var::JOY_RESULT + 1), 0xFE);
    // A new calibration keeps the ranges.
    stick.x = 310;
    stick.y = 290;
    call(0x60);
    EXPECT_EQ(joy(svc_var::JOY_POS_RANGE, 0), 100);
    EXPECT_EQ(joy(svc_var::JOY_CENTRE, 0), 310);
}

TEST(Services, StuckTimersEndAfter65535Polls)
{
    setup();
    stick.x = 0xFFFF;
    stick.y = 0xFFFF;
    call(0x60);
    EXPECT_EQ(joy(svc_var::JOY_COUNT, 0), 0xFFFF);
    // An axis of FFFFh still reads 1 at the last of these polls, so it is the limit on the count
    // that ends the loop.
    EXPECT_EQ(stick.polls, 0xFFFFu);
}

// A range of 0 on the side divided: the divide error of that divide, which
// a known handler of the game program answers (7F00h: 127 halved).
void zero_ranges()
{
    stick.x = 300;
    stick.y = 300;
    call(0x60);
    // x goes 100 above its centre and y 100 below, so both of the ranges cleared next have been
    // set.
    direction(400, 200); // widen both sides
    pc_write16(SVC_DS, svc_var::JOY_POS_RANGE, 0);
    // The ranges are one word an axis: + 2 is that of y.
    pc_write16(SVC_DS, svc_var::JOY_NEG_RANGE + 2, 0);
}

TEST(Services, ZeroRangeGoesToTheDivideHandler)
{
    setup();
    zero_ranges();
    // Interrupt 0 has its vector at 0000:0000, the offset first and the segment after it.
    pc_write16(0, 0, divide_handler_table[0].offset);
    pc_write16(0, 2, divide_handler_table[0].segment);
    pc_write16(DS, divide_handler_table[0].other_word, 0);
    uint16_t both = direction(350, 250);
    // 7F00h / 2 is 3F80h, whose high byte is 3Fh; negated it is C080h, high byte C0h.
    EXPECT_EQ(pc_lo(both), 0x3F);
    EXPECT_EQ(pc_hi(both), 0xC0); // -(7F00h / 2), high byte
}

TEST(ServicesDeathTest, ZeroRangeWithoutHandlerIsTheDivideError)
{
    setup();
    zero_ranges();
    pc_write16(0, 0, 0);
    pc_write16(0, 2, 0);
    // One axis rests on its centre in each call, so the address in the message tells which divide
    // failed. The call runs in a child process and leaves the state as it was for the second.
    EXPECT_DEATH(direction(350, 300), "recode: divide error at 00E6 \\(no handler\\)");
    EXPECT_DEATH(direction(300, 250), "recode: divide error at 0112 \\(no handler\\)");
}

TEST(ServicesDeathTest, UnknownOffsetIsFatal)
{
    setup();
    EXPECT_DEATH(svc_body(0x0055), "recode: call to 1983:0055, which is not known");
}

} // namespace
