// The strategic program's device layer: timer calibration, the drive check,
// the driver entry table, the keyboard hook, the driver gate and the link
// services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_module.h"
#include "tests/support/machine_fixture.h"

using RealmLayer = MachineTest;

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;

// A display whose retrace comes every `period` timer ticks: port 3DAh shows
// the retrace bit on every other read, port 40h counts down.
uint16_t period = 17024;
uint16_t counter = 0;
bool in_retrace = false;
// Set after a read of port 40h that gave the low byte, so the next read gives the high byte. The
// PC timer hands out a 16-bit count in that order.
bool latched_high = false;

uint8_t fake_port_in(uint16_t port)
{
    if (port == 0x3DA) {
        in_retrace = !in_retrace;
        // The count drops only on the read that turns retrace on, so two successive retraces lie
        // exactly one period apart however often the timer is read. The subtraction wraps at 16
        // bits, but differences stay right: 0 - 40000 is stored as 25536, and 0 - 25536 is 40000
        // again.
        if (in_retrace) {
            counter = static_cast<uint16_t>(counter - period);
        }
        return in_retrace ? 0x09 : 0x00;
    }
    if (port == 0x40) {
        latched_high = !latched_high;
        return latched_high ? static_cast<uint8_t>(counter) : static_cast<uint8_t>(counter >> 8);
    }
    return 0;
}

std::vector<std::pair<uint16_t, uint8_t>> port_writes;
int record_port_out(uint16_t port, uint8_t value)
{
    port_writes.emplace_back(port, value);
    return 1;
}

// The link may be null. Tests that pass one change its members after this call and see the effect,
// so the module keeps the pointer and the link must outlive the last call into the module.
void start_realm(RealmModuleLink* link)
{
    mod_realm_init(pc_mem(DS, 0), DS, 0x1942, link);
    runtime_hooks.port_in_hook = fake_port_in;
    runtime_hooks.port_out_hook = record_port_out;
}

TEST_F(RealmLayer, CalibrationAtTheFrameRateFallsBack)
{
    start_realm(nullptr);
    // 0:20h is the vector of interrupt 8, the timer tick. Far pointers keep the offset in the low
    // word, so the vector starts as F000:FEA5 and 2E58:09E1 names the handler 2E58:0123 that
    // calibration puts in.
    pc_write32(0, 0x20, 0xF000FEA5);
    pc_write32(0x2E58, 0x09E1, 0x2E580123);
    mod_realm_calibrate_timer();
    // Sixteen periods of 17024 ticks: c = 8512, q = 2, outside 4-6.
    EXPECT_EQ(pc_read32(DS, 12352), 272384u);
    // c is the sum over 32, and q = (1250 + 8512) / 3977 = 2. The measured 8512 therefore gives
    // way to 4DAEh with a q of 5, and the byte at 12371 is 0; it is 1 when the measurement is
    // kept.
    EXPECT_EQ(pc_read16(DS, 12367), 0x4DAE);
    EXPECT_EQ(pc_read16(DS, 12365), 5);
    EXPECT_EQ(pc_read8(DS, 12371), 0);
    EXPECT_EQ(pc_read16(DS, 12356), 0x4DAE);
    // 272384 is 4 * 65536 + 10240, so this word is 4: it still comes from the measured sum, not
    // from the fallback.
    EXPECT_EQ(pc_read16(DS, 12369), 272384u >> 16);
    EXPECT_EQ(pc_read8(DS, 12351), 1);
    EXPECT_EQ(pc_read32(0x2E58, 0x0A49), 0xF000FEA5u);
    EXPECT_EQ(pc_read32(0, 0x20), 0x2E580123u);

    mod_realm_restore_timer();
    EXPECT_EQ(pc_read32(0, 0x20), 0xF000FEA5u);
    EXPECT_EQ(pc_read8(DS, 12351), 0);
    // The timer takes a divisor as low byte, then high byte, and counts 0 as 65536, the BIOS rate
    // of about 18.2 ticks a second.
    EXPECT_EQ(port_writes.back(), (std::pair<uint16_t, uint8_t>{0x40, 0x00}));
}

TEST_F(RealmLayer, CalibrationWithinRangeKeepsItsValues)
{
    start_realm(nullptr);
    period = 40000; // c = 20000, q = (1250 + 20000) / 3977 = 5
    mod_realm_calibrate_timer();
    EXPECT_EQ(pc_read16(DS, 12367), 20000);
    EXPECT_EQ(pc_read16(DS, 12365), 5);
    EXPECT_EQ(pc_read8(DS, 12371), 1);
}

TEST_F(RealmLayer, DriveCheckFillsTheFcbName)
{
    start_realm(nullptr);
    // Each part is one letter too long: z is past the eight places of the name and d past the
    // three of the extension, so both are dropped. The dot is not stored.
    const char name[] = "savegamez.abcd";
    pc_copy_in(DS, 0x200, reinterpret_cast<const uint8_t*>(name), sizeof name);
    // 0:90h is the vector of interrupt 24h, the DOS critical error handler. The call keeps a copy
    // of its offset at 1492 and of its segment at 1490.
    pc_write16(0, 0x90, 0x0110);
    pc_write16(0, 0x92, 0x072F);
    EXPECT_EQ(dos_realm_make_fcb_name(0x200), 0);
    char fcb[13] = {};
    pc_copy_out(reinterpret_cast<uint8_t*>(fcb), DS, 1495, 12);
    EXPECT_EQ(fcb[0], 0);
    EXPECT_EQ(std::string(fcb + 1, 11), "SAVEGAMEABC");
    EXPECT_EQ(pc_read16(DS, 1492), 0x0110);
    EXPECT_EQ(pc_read16(DS, 1490), 0x072F);
    EXPECT_EQ(pc_read16(0, 0x92), 0x072F);

    // The second name reuses the same block. Its nine unused places must be blanked, or letters of
    // SAVEGAMEABC would remain behind AB.
    const char short_name[] = "ab";
    pc_copy_in(DS, 0x200, reinterpret_cast<const uint8_t*>(short_name), sizeof short_name);
    dos_realm_make_fcb_name(0x200);
    pc_copy_out(reinterpret_cast<uint8_t*>(fcb), DS, 1495, 12);
    EXPECT_EQ(std::string(fcb + 1, 11), "AB         ");
}

TEST_F(RealmLayer, DriverEntriesGoIntoTheFarJumpRecords)
{
    start_realm(nullptr);
    const uint16_t driver = GRAPHICS_SEGMENT;
    // The records are five bytes apart. The 3 at 2Eh selects the first, at 3 * 5 = 15, and the 2
    // at 30h covers both offsets from 32h on, so the second goes to 4 * 5 = 20. The segment
    // follows each offset.
    pc_write8(driver, 0x2E, 3);
    pc_write16(driver, 0x30, 2);
    pc_write16(driver, 0x28, GRAPHICS_SEGMENT);
    pc_write16(driver, 0x32, 0x1111);
    pc_write16(driver, 0x34, 0x2222);
    mod_realm_install_driver_entries(driver);
    EXPECT_EQ(pc_read16(DS, 12385 + 15), 0x1111);
    EXPECT_EQ(pc_read16(DS, 12385 + 17), GRAPHICS_SEGMENT);
    EXPECT_EQ(pc_read16(DS, 12385 + 20), 0x2222);
    EXPECT_EQ(pc_read16(DS, 12385 + 22), GRAPHICS_SEGMENT);
}

TEST_F(RealmLayer, KeyboardHookAndUnhook)
{
    start_realm(nullptr);
    // 0040:0017 holds the BIOS shift flags. FFh becoming DFh means that only bit 5, Num Lock, is
    // cleared.
    pc_write8(0x40, 0x17, 0xFF);
    pc_write16(DS, 13212, 0x1234);
    pc_write32(0, 0x24, 0xF000E987);
    mod_realm_hook_keyboard();
    EXPECT_EQ(pc_read8(0x40, 0x17), 0xDF);
    EXPECT_EQ(pc_read16(DS, 13212), 0);
    EXPECT_EQ(pc_read32(0, 0x24), 0x2E580DA8u);
    mod_realm_unhook_keyboard();
    EXPECT_EQ(pc_read32(0, 0x24), 0xF000E987u);
}

uint16_t key_word = 0;
uint16_t read_key(void*)
{
    return key_word;
}
int key_ready(void*)
{
    return 1;
}

TEST_F(RealmLayer, GateAnswersItsOwnNumbers)
{
    RealmModuleLink link{};
    link.read_key = read_key;
    link.key_ready = key_ready;
    start_realm(&link);
    struct Case {
        int number;
        uint16_t key;
        uint16_t ax_out;
    };
    // For 91 a low byte of E0h is cleared when the high byte is not zero, so 48E0h becomes 4800h,
    // while 00E0h stays whole. The rows that expect 5555h are numbers that leave ax as the loop
    // set it.
    const Case cases[] = {
        {91, 0x48E0, 0x4800}, {91, 0x00E0, 0x00E0}, {91, 0x1C0D, 0x1C0D}, {90, 0, 0x0000},
        {102, 0, 0x0000},     {95, 0, 0x5555},      {103, 0, 0x5555},     {120, 0, 0x5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        key_word = c.key;
        cpu.ax = 0x5555;
        cpu.sp = 0x2000;
        mod_realm_driver_gate(c.number);
        EXPECT_EQ(cpu.ax, c.ax_out);
        EXPECT_EQ(cpu.sp, 0x2004);
    }
    // The module sees this change without a new init. Number 90 gave 0 while key_ready returned 1;
    // with no function to ask it gives FFFFh.
    link.key_ready = nullptr;
    mod_realm_driver_gate(90);
    EXPECT_EQ(cpu.ax, 0xFFFF);
}

struct PaletteCall {
    uint16_t sp;
    uint16_t words[4];
};
std::vector<PaletteCall> palette_calls;
void record_palette_entry(int entry)
{
    // A failed ASSERT_EQ returns from this function, so a call with another number is not recorded
    // and the size check in the test fails as well.
    ASSERT_EQ(entry, 25);
    PaletteCall call{cpu.sp, {}};
    for (int i = 0; i < 4; ++i) {
        call.words[i] = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 * i));
    }
    palette_calls.push_back(call);
}

TEST_F(RealmLayer, PaletteCallbacksBuildTheirFrameBelowTheCallbackTop)
{
    entry_points.gfx_entry = record_palette_entry;
    cpu.ss = 0x3000;
    cpu.sp = 0x0F00;
    // Kept away from the live sp of 0F00h, so a frame built on the wrong stack position shows up
    // in the recorded sp.
    callback_stack_top = 0x0800;
    pic_realm_palette(0x00AB);
    pic_duel_palette(0x00CD);
    EXPECT_EQ(cpu.sp, 0x0F00);
    ASSERT_EQ(palette_calls.size(), 2u);
    // This frame is five words long and the recorder keeps the lowest four; the duel frame below
    // is exactly four. The argument is the fourth word in both.
    EXPECT_EQ(palette_calls[0].sp, 0x0800 - 10);
    EXPECT_EQ(palette_calls[0].words[0], 0x0090);
    EXPECT_EQ(palette_calls[0].words[1], 0x4131);
    EXPECT_EQ(palette_calls[0].words[2], 0x0000);
    EXPECT_EQ(palette_calls[0].words[3], 0x00AB);
    EXPECT_EQ(palette_calls[1].sp, 0x0800 - 8);
    EXPECT_EQ(palette_calls[1].words[0], 0x0000);
    EXPECT_EQ(palette_calls[1].words[1], 0x27CC);
    EXPECT_EQ(palette_calls[1].words[2], 0x0000);
    EXPECT_EQ(palette_calls[1].words[3], 0x00CD);
}

uint32_t clock_seconds(void*)
{
    return 123456;
}
std::vector<uint16_t> waited;
void wait_ticks(void*, uint16_t ticks)
{
    waited.push_back(ticks);
}

TEST_F(RealmLayer, ClockIdleAndDelay)
{
    RealmModuleLink link{};
    link.clock = clock_seconds;
    start_realm(&link);
    EXPECT_EQ(mod_realm_clock_seconds(0x300), 123456u);
    EXPECT_EQ(pc_read32(DS, 0x300), 123456u);
    EXPECT_EQ(pc_read16(DS, 23476), 1);
    EXPECT_EQ(mod_realm_random32(), 0u);

    // The counters are bytes and wrap: 250 + 10 = 260 leaves 4, while 1 + 10 gives 11.
    pc_write8(DS, 12344, 250);
    pc_write8(DS, 12346, 1);
    mod_realm_delay(10); // without the link's wait the counters move
    EXPECT_EQ(pc_read8(DS, 12344), 4);
    EXPECT_EQ(pc_read8(DS, 12346), 11);
    link.wait_ticks = wait_ticks;
    mod_realm_delay(7);
    EXPECT_EQ(waited, std::vector<uint16_t>{7});
    // The 4 matches the counter left by the first delay: the wait of 7 went to the link and did
    // not move it.
    EXPECT_EQ(mod_realm_idle(), 4);
    EXPECT_EQ(dos_realm_answer_4607(), 4607);
}

} // namespace
