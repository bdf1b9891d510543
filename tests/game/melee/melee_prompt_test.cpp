// The melee's return prompt: nothing when a duel follows, the resident
// driver's screen set up, the strategic program's file looked for, and
// while it is missing a framed box of two centred lines that waits for a
// key (Alt+Q ends the game) or the joystick button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/melee/melee_rig.h"

namespace {

// Runs melee_end against a played driver and checks which entries it calls, in what order and with
// what arguments. The constructor lays out a resident driver's header and two lines of text, and
// the answer lambda keeps each text drawn by entry 19 and runs the test's hook on each entry 38
// line. A test puts its hand-over words, keys and file in place before the call, since melee_end
// comes back once the file is found and exits on Alt+Q.
class MeleePrompt : public MeleeRig {
  protected:
    MeleePrompt()
    {
        stand_ins.native_prompt = true;
        // The resident graphics driver's header: 48 entries.
        hand_over(hand_over::GRAPHICS_SEGMENT, 0x19BD);
        // This segment is the one expected at offset 3 of the jump table after the prompt has set
        // up the driver.
        pc_write16(0x19BD, 40, 0x19C0);
        pc_write8(0x19BD, 46, 0);
        pc_write16(0x19BD, 48, 48);
        for (uint16_t k = 0; k < 48; ++k) {
            // Entry k starts at 0x100 + 3 * k, so entry 1 is at 0x103.
            pc_write16(0x19BD, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + 3 * k));
        }
        // Every character is 10 pixels wide: line 2 is 200, line 1 210.
        put_text(MELEE_PROMPT_LINE_1, "123456789012345678901");
        put_text(MELEE_PROMPT_LINE_2, "abcdefghijklmnopqrst");
        answer = [this](const MeleeGfxCall& c) -> uint16_t {
            if (c.entry == 19) {
                // The argument is an address, so the text is copied during the call, before the
                // memory can change.
                texts.push_back(text_at(c.args[3]));
            }
            // An empty std::function throws when called, and most tests set no hook.
            if (c.entry == 38 && on_line) {
                on_line();
            }
            return c.entry == 5 ? 10 : 0;
        };
    }
    std::vector<std::string> texts;
    std::function<void()> on_line;
};

TEST_F(MeleePrompt, NothingWhenADuelFollows)
{
    hand_over(hand_over::DUEL_AFTER_MELEE, 1);
    hand_over(hand_over::DUEL_AFTER_MELEE_MODE, 1);
    call(melee_end, {});
    EXPECT_TRUE(gates.empty());
    // Clearing the mode word alone brings the prompt back; the file is there so that the call
    // returns without a wait.
    hand_over(hand_over::DUEL_AFTER_MELEE_MODE, 0);
    folder.write(BrawlBuilder::REALM_FILE, {1});
    call(melee_end, {});
    EXPECT_FALSE(gates.empty());
}

TEST_F(MeleePrompt, TheFileFoundAtOnceShowsNoBox)
{
    folder.write(BrawlBuilder::REALM_FILE, {1});
    hand_over(hand_over::VIDEO_MODE_FLAGS, 0x80);
    call(melee_end, {});
    EXPECT_EQ(gates, (std::vector<int>{0, 33, 27, 44, 37, 35, 36, 22}));
    EXPECT_EQ(graphics[1].args[0], 0x80);
    EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_DRIVER_JUMP_TABLE + 3)), 0x19C0)
        << "the resident driver again";
}

TEST_F(MeleePrompt, AMissingFileShowsTheFramedBoxUntilAltQEndsTheGame)
{
    // Vector 24h lies at 4 * 0x24 = 0x90, offset word first and segment word at 0x92.
    uint32_t vector = pc_read16(0, 0x90) | uint32_t{pc_read16(0, 0x92)} << 16;
    keys = {MELEE_KEY_ALT_Q};
    EXPECT_EQ(exit_status([this] { call(melee_end, {}); }), MODULE_EXIT_QUIT);
    EXPECT_EQ(vector, pc_read16(0, 0x90) | uint32_t{pc_read16(0, 0x92)} << 16) << "int 24h put back";
    std::vector<MeleeGfxCall> fills = graphics_of(35);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(get16(MELEE_SPAN_LEFT + 2 * 87), 55);
    EXPECT_EQ(get16(MELEE_SPAN_RIGHT + 2 * 113), 264);
    // The fill covers rows 87 to 113, one row beyond the frame's 88 to 112 at the top and at the
    // bottom.
    EXPECT_EQ(fills[1].ax, 87);
    EXPECT_EQ(fills[1].cx, 113);
    std::vector<std::vector<uint16_t>> lines;
    for (const MeleeGfxCall& c : graphics_of(38)) {
        lines.push_back({c.ax, c.bx, c.cx, c.dx});
    }
    // Each line starts where the one before ended, and the last closes the frame.
    EXPECT_EQ(lines, (std::vector<std::vector<uint16_t>>{
                         {56, 88, 264, 88}, {264, 88, 264, 112}, {264, 112, 56, 112}, {56, 112, 56, 88}}));
    for (const MeleeGfxCall& c : graphics_of(37)) {
        if (c.ax >> 8 != 0 && c.ax >> 8 != 4) {
            EXPECT_EQ(c.ax >> 8, 12);
        }
    }
    std::vector<MeleeGfxCall> drawn = graphics_of(19);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ((std::vector<uint16_t>{drawn[0].args[1], drawn[0].args[2]}), (std::vector<uint16_t>{60, 101}));
    EXPECT_EQ((std::vector<uint16_t>{drawn[1].args[1], drawn[1].args[2]}), (std::vector<uint16_t>{55, 91}));
    EXPECT_EQ(get16(static_cast<uint16_t>(BrawlBuilder::PROMPT_WINDOW + WINDOW_TEXT_COLOUR)), 15);
    EXPECT_EQ(sound_args(106).size(), 1u);
}

TEST_F(MeleePrompt, AKeyOrTheButtonLooksAgainAndLongLinesAreCut)
{
    put_text(MELEE_PROMPT_LINE_1, std::string(40, 'x'));
    hand_over8(hand_over::JOYSTICK_PRESENT, 1);
    services = {0, 1}; // the button: not yet, then pressed
    int boxes = 0;
    on_line = [&] {
        // The hook counts frame lines, four to a box, so the file appears while the second box is
        // drawn and the look after that box's wait finds it.
        if (++boxes == 8) {
            folder.write(BrawlBuilder::REALM_FILE, {1});
        }
    };
    keys = {0x1C0D};
    call(melee_end, {});
    EXPECT_EQ(boxes, 8) << "two boxes";
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], std::string(29, 'x'));
    EXPECT_EQ(count(95), 2);
}

} // namespace
