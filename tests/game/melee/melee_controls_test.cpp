// The melee's controls, sound calls and screen: fire and direction input,
// the sound filter of the setting, the step sounds, Alt-V, the view top
// and the display start.
#include <gtest/gtest.h>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "tests/game/melee/melee_rig.h"

namespace {

// Sets bytes in the emulated data, runs one melee routine through call, then checks the registers,
// the memory and what the routine sent out. Sounds, service calls and trace reports come from the
// rig's own lists, which a test empties between cases where the counts must stand alone. Port
// writes and video interrupts arrive through runtime_hooks and share the one list below, in the
// order they happen. Where a routine must keep its caller's registers, odd values are loaded first
// and compared afterwards.
std::vector<std::pair<uint16_t, uint8_t>> crt_writes;

int record_port(uint16_t port, uint8_t value)
{
    crt_writes.emplace_back(port, value);
    return 1;
}

class MeleeControls : public MeleeRig {
  protected:
    // The list is a global and outlives the fixture, so without this a test would also see the
    // writes of the one before.
    MeleeControls() { crt_writes.clear(); }
};

TEST_F(MeleeControls, TheSoundFilterOfTheSetting)
{
    struct Case {
        uint8_t setting, n;
        bool sent;
    };
    // The highest number let through depends on the setting: 37 under setting 1, 86 under setting
    // 0. Setting 2 drops even 0.
    const Case cases[] = {{1, 37, true},  {1, 38, false}, {0, 86, true},
                          {0, 87, false}, {2, 0, false},  {2, 36, false}};
    for (const Case& c : cases) {
        sounds.clear();
        put8(MELEE_SOUND_SETTING, c.setting);
        call(melee_play_sound, {c.n});
        EXPECT_EQ(sound_args(101), c.sent ? std::vector<uint16_t>{c.n} : std::vector<uint16_t>{})
            << int(c.setting) << " " << int(c.n);
    }
}

TEST_F(MeleeControls, AltVCyclesTheSettingAndTheStepSoundsByMode)
{
    put8(MELEE_SOUND_SETTING, 0);
    for (int i = 0; i < 3; ++i) {
        call(melee_cycle_sound_setting, {});
    }
    // Three calls bring the setting round to 0 again, and each sends one sound.
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{2, 0, 82}));
    EXPECT_EQ(get8(MELEE_SOUND_SETTING), 0);
    sounds.clear();
    const uint8_t modes[] = {0, 1, 2, 3, 4};
    for (uint16_t i = 0; i < 5; ++i) {
        put8(static_cast<uint16_t>(MELEE_MODE + i), modes[i]);
        call(melee_play_step_sound, {i});
    }
    // Five characters, one per mode, yet four sounds: one mode is silent, and this list alone does
    // not tell which. Setting 0 lets numbers up to 86 pass.
    EXPECT_EQ(sound_args(101), (std::vector<uint16_t>{28, 28, 10, 6}));
    // Only the low byte of the argument counts: 0x0103 is stored and sent as 3.
    call(melee_set_sound_mode, {0x0103});
    EXPECT_EQ(get8(MELEE_SOUND_MODE), 3);
    EXPECT_EQ(sound_args(104), std::vector<uint16_t>{3});
}

TEST_F(MeleeControls, FireIsAHeldKeyOrAJoystickButton)
{
    struct Case {
        uint8_t enter, backspace, stick;
        std::vector<uint16_t> buttons;
        uint16_t fire;
        int service_calls;
    };
    // A held key answers without asking the service. With no key held and a stick present both
    // buttons are asked, and either one fires.
    const Case cases[] = {{0xFF, 0, 1, {}, 1, 0},
                          {0, 0xFF, 0, {}, 1, 0},
                          {0, 0, 0, {}, 0, 0},
                          {0, 0, 1, {0, 1}, 1, 2},
                          {0, 0, 1, {0, 0}, 0, 2}};
    for (const Case& c : cases) {
        gates.clear();
        services.assign(c.buttons.begin(), c.buttons.end());
        put8(MELEE_ENTER_HELD, c.enter);
        put8(MELEE_BACKSPACE_HELD, c.backspace);
        put8(MELEE_STICK_PRESENT, c.stick);
        cpu.si = 0x5555;
        call(melee_read_fire_buttons, {});
        EXPECT_EQ(cpu.ax, c.fire);
        EXPECT_EQ(count(95), c.service_calls);
        EXPECT_EQ(cpu.si, 0x5555);
    }
}

TEST_F(MeleeControls, TheKeysWinOverTheJoystick)
{
    struct Case {
        int8_t x, y;
        uint8_t stick;
        uint16_t joystick;
        uint16_t code;
        int reads;
    };
    // Codes run clockwise from 0 for up: 2 is right, 5 is left and down, 8 is no direction. The
    // joystick's upper byte is signed, so 0xC3 is 195 - 256 = -61, just past the centre class.
    const Case cases[] = {
        {90, 0, 1, 0, 2, 0},     // right by key: the joystick is not read
        {0, 0, 1, 0x0000, 8, 1}, // at rest: its centre is no direction
        {0, 0, 1, 0xC300, 0, 1}, // the joystick up (-61)
        {0, 0, 1, 0xC400, 8, 1}, // -60 is the centre class
        {-61, 61, 0, 0, 5, 0},   // left and down by key
        {0, 0, 0, 0, 8, 0},      //
    };
    for (const Case& c : cases) {
        gates.clear();
        services = {c.joystick};
        put8(MELEE_KEY_STICK_X, static_cast<uint8_t>(c.x));
        put8(MELEE_KEY_STICK_Y, static_cast<uint8_t>(c.y));
        put8(MELEE_STICK_PRESENT, c.stick);
        call(melee_read_stick_input, {});
        EXPECT_EQ(cpu.ax, c.code) << int(c.x) << " " << int(c.y) << " " << std::hex << c.joystick;
        EXPECT_EQ(count(97), c.reads);
    }
}

TEST_F(MeleeControls, AChangeOfDirectionClearsTheHerosBlockedMark)
{
    put8(MELEE_KEY_STICK_X, 90);
    // This first read makes right the known direction, so the second read is no change and must
    // leave the mark. Releasing the key changes the code to 8, which clears it.
    call(melee_read_stick_input, {});
    put8(MELEE_BLOCKED_MARK, 1);
    call(melee_read_stick_input, {});
    EXPECT_EQ(get8(MELEE_BLOCKED_MARK), 1);
    put8(MELEE_KEY_STICK_X, 0);
    call(melee_read_stick_input, {});
    EXPECT_EQ(get8(MELEE_BLOCKED_MARK), 0);
}

TEST_F(MeleeControls, TheViewTopForARow)
{
    struct Case {
        uint16_t y;
        uint8_t building_kind, mask;
        uint16_t top;
    };
    // The top is y - 100, held between 0 and 192 (198 for building kind 1), then masked: 101 gives
    // 1, and 1 & 0xFE gives 0. Row 0 must give 0, not wrap below zero.
    const Case cases[] = {{100, 3, 0xFF, 0},   {101, 3, 0xFF, 1},   {101, 3, 0xFE, 0},   {400, 3, 0xFF, 192},
                          {400, 1, 0xFF, 198}, {291, 3, 0xFF, 191}, {292, 3, 0xFF, 192}, {0, 3, 0xFF, 0}};
    for (const Case& c : cases) {
        load(BrawlBuilder().view_top_mask(0, c.mask));
        put8(MELEE_GRAPHICS_KIND, 0);
        put8(MELEE_BUILDING_KIND, c.building_kind);
        call(melee_view_top_for_y, {c.y});
        EXPECT_EQ(cpu.ax, c.top) << c.y << " " << int(c.building_kind);
    }
}

TEST_F(MeleeControls, TheDisplayStartByKindAsTwoCrtWordsInOrder)
{
    runtime_hooks.port_out_hook = record_port;
    struct Case {
        uint8_t kind;
        uint16_t view_top, table, row, value;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
    };
    // Kind 2 takes the row and the word as they are. Kind 0 rounds the row down to even (7 to 6),
    // kind 1 to a multiple of four (7 to 4), and both halve the word: 0x2468 becomes 0x1234. Kind
    // 3 writes nothing. Register 0Ch takes the high byte, 0Dh the low.
    const Case cases[] = {
        {2,
         5,
         MELEE_START_TABLE_KIND2,
         5,
         0x1234,
         {{0x3D4, 0x0C}, {0x3D5, 0x12}, {0x3D4, 0x0D}, {0x3D5, 0x34}}},
        {0,
         7,
         MELEE_START_TABLE_KIND0,
         6,
         0x2468,
         {{0x3D4, 0x0C}, {0x3D5, 0x12}, {0x3D4, 0x0D}, {0x3D5, 0x34}}},
        {1,
         7,
         MELEE_START_TABLE_KIND1,
         4,
         0x2468,
         {{0x3D4, 0x0C}, {0x3D5, 0x12}, {0x3D4, 0x0D}, {0x3D5, 0x34}}},
        {3, 7, MELEE_START_TABLE_KIND2, 7, 0x1234, {}},
    };
    for (const Case& c : cases) {
        crt_writes.clear();
        load(BrawlBuilder().start_address(c.table, c.row, c.value));
        put8(MELEE_GRAPHICS_KIND, c.kind);
        put16(MELEE_VIEW_TOP, c.view_top);
        cpu.ax = 0xAAAA;
        cpu.bx = 0xBBBB;
        cpu.dx = 0xDDDD;
        call(melee_set_view_start, {});
        EXPECT_EQ(crt_writes, c.writes) << int(c.kind);
        EXPECT_EQ(cpu.ax, 0xAAAA);
        EXPECT_EQ(cpu.bx, 0xBBBB);
        EXPECT_EQ(cpu.dx, 0xDDDD);
    }
}

TEST_F(MeleeControls, TheViewFollowsTheHeroOnlyWhenItsTopChanges)
{
    put8(MELEE_GRAPHICS_KIND, 2);
    put16(MELEE_VIEW_TOP, 50);
    // 150 - 100 = 50 is the top already in place, so no new display start may be set.
    put16(MELEE_PIXEL_Y, 150);
    call(melee_scroll_view_to_hero, {});
    EXPECT_EQ(std::count(traced.begin(), traced.end(), 0x1000075Au), 0);
    put16(MELEE_PIXEL_Y, 120); // up: the top band first, then the start
    call(melee_scroll_view_to_hero, {});
    auto top = std::find(traced.begin(), traced.end(), 0x1000D766u);
    auto start = std::find(traced.begin(), traced.end(), 0x1000075Au);
    // Stops here if either report is absent, as the distances below would then compare positions
    // at the end of the list.
    ASSERT_TRUE(top != traced.end() && start != traced.end());
    EXPECT_LT(top - traced.begin(), start - traced.begin());
    EXPECT_EQ(get16(MELEE_VIEW_TOP), 20);
}

TEST_F(MeleeControls, TheVideoBiosCallsKeepTheirRegisters)
{
    // Each interrupt leaves two entries: its number with BH, then AX with BL.
    runtime_hooks.interrupt_hook = [](uint8_t number) {
        crt_writes.emplace_back(number, static_cast<uint8_t>(cpu.bx >> 8));
        crt_writes.emplace_back(cpu.ax, static_cast<uint8_t>(cpu.bx));
        return 1;
    };
    cpu.ax = 0x1111;
    cpu.bx = 0x2222;
    call(melee_set_border_colour, {0x0104});
    call(melee_set_cga_palette_0, {});
    call(melee_set_text_mode, {});
    EXPECT_EQ(cpu.ax, 0x1111);
    EXPECT_EQ(cpu.bx, 0x2222);
    // The 0x22 bytes and the 0x11 in 0x0B11 are the caller's own register halves, which the
    // routines leave unset. Of 0x0104 only the low byte reaches BH.
    EXPECT_EQ(crt_writes,
              (std::vector<std::pair<uint16_t, uint8_t>>{
                  {0x10, 0x04}, {0x1001, 0x22}, {0x10, 0x01}, {0x0B11, 0x00}, {0x10, 0x22}, {0x0003, 0x22}}));
}

} // namespace
