// The game-disk prompt: the file looked for on the current drive, drive A
// and the other floppy; the framed prompt drawn while it is missing; a key
// or the joystick button to look again; Alt+Q to end the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/duel_rig.h"

namespace {

// The DOS functions and interrupts the search asked for, on the duel's own
// DOS.
std::vector<uint16_t> requests;

// Notes DOS calls as 21h with the function number from AH, so a drive select (AH = 0Eh) is kept as
// 210Eh, and the equipment interrupt as 1100h. Other interrupts leave no note. The call is then
// passed on to the duel's own hook, so the search still gets its answers.
int recording_hook(uint8_t number)
{
    if (number == 0x21) {
        requests.push_back(static_cast<uint16_t>(0x2100 | (cpu.ax >> 8)));
    } else if (number == 0x11) {
        requests.push_back(0x1100);
    }
    return mod_duel_interrupt_hook(number);
}

class DuelDisk : public DuelRig {
  protected:
    DuelDisk()
    {
        // The list lives outside the fixture, so a test would otherwise count the requests of the
        // one before it.
        requests.clear();
        runtime_hooks.interrupt_hook = recording_hook;
        // With 8 pixels for every character, the prompt's centring can be worked out by hand.
        answer = [](const DuelGfxCall& c) -> uint16_t { return c.entry == GFX_CHAR_WIDTH ? 8 : 0; };
    }
    int count_request(uint16_t r) const
    {
        return static_cast<int>(std::count(requests.begin(), requests.end(), r));
    }
};

TEST_F(DuelDisk, AFileFoundAtOnceShowsNoPrompt)
{
    folder.write(ClashBuilder::DISK_FILE, {'x'});
    call(find_game_disk, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(graphics_of(GFX_DRAW_TEXT).size(), 0u);
    EXPECT_EQ(graphics[0].entry, GFX_SHOW_PAGE);
    EXPECT_EQ(graphics_of(GFX_FILL_SPANS).size(), 1u);
    EXPECT_EQ(count_request(0x210E), 0) << "found on the current drive";
    // Vector 24h sits at 4 * 24h = 90h in segment 0.
    EXPECT_EQ(pc_read16(0, 0x90), 0u) << "the critical-error vector restored";
}

TEST_F(DuelDisk, AMissingFileIsPromptedForUntilAKeyFindsItMade)
{
    keys = {0x011B, 0x1C0D};
    int prompts = 0;
    answer = [&](const DuelGfxCall& c) -> uint16_t {
        // The count goes up only on a screen-on call, because the entry is tested first. The file
        // appears at the third one, after two keys and two drawn prompts, hence 2 * 2 texts and 2
        // * 4 lines below.
        if (c.entry == GFX_SCREEN_ON && ++prompts == 3) {
            folder.write(ClashBuilder::DISK_FILE, {'x'});
        }
        return c.entry == GFX_CHAR_WIDTH ? 8 : 0;
    };
    call(find_game_disk, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(keys.size(), 0u) << "Esc only retried";
    auto texts = graphics_of(GFX_DRAW_TEXT);
    ASSERT_EQ(texts.size(), 4u);
    // "AND PRESS A KEY": 15 characters of 8, centred at 100; the first line
    // (20 characters) at 80.
    EXPECT_EQ(texts[0].args[1], 100);
    EXPECT_EQ(texts[0].args[2], 101);
    EXPECT_EQ(texts[1].args[1], 80);
    EXPECT_EQ(texts[1].args[2], 91);
    auto lines = graphics_of(GFX_DRAW_LINE);
    ASSERT_EQ(lines.size(), 8u);
    // The registers carry x0, y0, x1, y1: the first line runs along y 88 from 96 to 224, and the
    // fourth leaves (96, 112) and ends at y 88.
    EXPECT_EQ(lines[0].ax, 96);
    EXPECT_EQ(lines[0].bx, 88);
    EXPECT_EQ(lines[0].cx, 224);
    EXPECT_EQ(lines[0].dx, 88);
    EXPECT_EQ(lines[3].ax, 96);
    EXPECT_EQ(lines[3].bx, 112);
    EXPECT_EQ(lines[3].dx, 88);
}

TEST_F(DuelDisk, TheOtherFloppyIsTriedOnlyOnAMachineWithTwo)
{
    // In the equipment word bit 0 says that floppies are fitted and bits 6 and 7 hold their number
    // less one, so 0041h means two drives.
    const struct {
        uint16_t equipment;
        int selects, current_disk;
    } cases[] = {{0x0000, 1, 0}, {0x0041, 2, 1}};
    for (const auto& c : cases) {
        requests.clear();
        equipment = c.equipment;
        call_far(duel_find_file, {DUEL_DISK_FILE_NAME, 0});
        EXPECT_EQ(cpu.ax, 0xFFFF);
        EXPECT_EQ(count_request(0x210E), c.selects) << c.equipment;
        EXPECT_EQ(count_request(0x2119), c.current_disk) << c.equipment;
        // One directory search is made on the current drive and one after each select: 2 with a
        // single select, 3 with two.
        EXPECT_EQ(count_request(0x2111), c.selects + 1);
        EXPECT_EQ(count_request(0x1100), 1);
        EXPECT_EQ(pc_read16(0, 0x90), 0u);
    }
}

TEST_F(DuelDisk, AltQAtThePromptEndsTheGame)
{
    keys = {0x1000};
    EXPECT_EQ(exit_status([&] { call(find_game_disk, {}); }), MODULE_EXIT_QUIT);
}

TEST_F(DuelDisk, TheJoystickButtonCountsOnlyWhenAJoystickIsPresent)
{
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    // No key is queued, so the button has to end the wait: two answers of "up", then one of
    // "down".
    services = {0, 0, 1};
    int prompts = 0;
    answer = [&](const DuelGfxCall& c) -> uint16_t {
        if (c.entry == GFX_SCREEN_ON && ++prompts == 2) {
            folder.write(ClashBuilder::DISK_FILE, {'x'});
        }
        return 0;
    };
    call(find_game_disk, {});
    EXPECT_EQ(count(95), 3) << "the button read until it was down";

    folder.remove(ClashBuilder::DISK_FILE);
    hand_over(hand_over::JOYSTICK_PRESENT, 0);
    gates.clear();
    // The lambda counts through a reference. Left at 2, the count would go on to 3 and the file
    // would never be made in this half.
    prompts = 0;
    keys = {0x3920};
    call(find_game_disk, {});
    EXPECT_EQ(count(95), 0);
}

} // namespace
