// The player's control: keyboard and joystick into direction, x input and
// attack mode with their dead zones, the near edge left for button 1, and
// the hot keys (quit, calibration, sound switch, pause).
#include <gtest/gtest.h>

#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_calls.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/bout_rig.h"

namespace {

// Fixture that places input as bytes and words in the game's memory, where the tested code picks
// it up, while the joystick call and the button queries get their answers from queues. The bout
// member lives through a whole test, so a case in a loop starts with whatever the case before it
// left there, unless the loop overwrites it.
class DuelControl : public BoutRig {
  protected:
    // Each axis byte is centred on 128: 38 is a deflection of -90 and 218 one of +90. The defaults
    // release both keys. The bytes stay in memory until the next call, and later steps of a test
    // may rely on that.
    void keyboard(uint8_t x, uint8_t y, uint8_t enter = 0, uint8_t backspace = 0)
    {
        put8(DUEL_KEY_HORIZONTAL, x);
        put8(DUEL_KEY_VERTICAL, y);
        put8(DUEL_KEY_ENTER, enter);
        put8(DUEL_KEY_BACKSPACE, backspace);
    }
    // The joystick's deflection (x low byte, y high) and its two buttons.
    void joystick(int8_t x, int8_t y, uint16_t b1, uint16_t b2)
    {
        put16(DUEL_JOYSTICK_ON, 1);
        // The casts through uint8_t keep a negative x from sign-extending over the y byte: (-100,
        // 70) gives 9Ch in the low byte and 46h in the high one, 469Ch.
        services = {static_cast<uint16_t>(static_cast<uint8_t>(x) | static_cast<uint8_t>(y) << 8)};
        buttons = {b1, b2};
        // Answers are taken from the front, so b1 goes to the first query and b2 to the second. At
        // most two queries may follow each joystick() call, because front() needs a non-empty
        // vector.
        stand_in_answer[READ_BUTTON] = [this]() -> uint16_t {
            uint16_t v = buttons.front();
            buttons.erase(buttons.begin());
            return v;
        };
    }
    std::vector<uint16_t> buttons;
    DuelBout b;
};

// The direction numbers a 3 by 3 grid as three times the row plus the column, with 4 at rest: down
// and right is 3 * 2 + 2 = 8. x_input is the column alone as -1, 0 or 1.
struct InputCase {
    const char* what;
    uint8_t kx, ky, enter, backspace;
    int16_t direction, x_input, attack;
};

TEST_F(DuelControl, KeyboardGivesFullDirectionsAndButtons)
{
    // The limits themselves still count as rest. On x, 208 lies 80 from the centre and gives 4,
    // while 209 gives 5; on y the limit is 64, so 192 rests and 193 moves.
    const InputCase cases[] = {
        {"at rest", 128, 128, 0, 0, 4, 0, 0},
        {"left", 38, 128, 0, 0, 3, -1, 0},
        {"right, quick repeat", 255, 128, 0, 0, 5, 1, 0},
        {"up and left", 38, 38, 0, 0, 0, -1, 0},
        {"down and right", 218, 218, 0, 0, 8, 1, 0},
        {"up", 128, 1, 0, 0, 1, 0, 0},
        {"inside the x dead zone", 208, 128, 0, 0, 4, 0, 0},
        {"just beyond it", 209, 128, 0, 0, 5, 1, 0},
        {"inside the y dead zone", 128, 192, 0, 0, 4, 0, 0},
        {"just beyond it", 128, 193, 0, 0, 7, 0, 0},
        {"Enter", 128, 128, 0xFF, 0, 4, 0, 1},
        {"Backspace", 38, 128, 0, 0xFF, 3, -1, 2},
        {"Backspace wins over Enter", 128, 128, 0xFF, 0xFF, 4, 0, 2},
    };
    for (const InputCase& c : cases) {
        keyboard(c.kx, c.ky, c.enter, c.backspace);
        duel_player_input(b);
        EXPECT_EQ(b.direction, c.direction) << c.what;
        EXPECT_EQ(b.x_input, c.x_input) << c.what;
        EXPECT_EQ(b.attack[0], c.attack) << c.what;
    }
    // This test leaves the joystick switched off, so the driver must not be asked at all.
    EXPECT_EQ(count(DUEL_CALL_JOYSTICK_DIRECTION), 0);
}

struct JoystickCase {
    const char* what;
    int8_t jx, jy;
    uint16_t b1, b2;
    uint8_t kx, ky, enter, backspace;
    int16_t direction, attack;
};

TEST_F(DuelControl, JoystickWithTheKeyboardFillingInWhereItIsIdle)
{
    // Each axis is settled on its own: the stick counts beyond 80 on x or 64 on y, otherwise the
    // keyboard's axis is used. With the stick at (-81, 64) and the key at y 218, the column comes
    // from the stick and the row from the keyboard, which makes 6. The buttons are merged with
    // their keys, and 2 again wins over 1.
    const JoystickCase cases[] = {
        {"stick left and down", -100, 70, 0, 0, 128, 128, 0, 0, 6, 0},
        {"stick within 80: the keyboard's x", 80, 0, 0, 0, 38, 128, 0, 0, 3, 0},
        {"stick within 64: the keyboard's y", -81, 64, 0, 0, 128, 218, 0, 0, 6, 0},
        {"stick beats the keyboard beyond the zone", 81, 0, 0, 0, 38, 128, 0, 0, 5, 0},
        {"button 1 without the key", 0, 0, 1, 0, 128, 128, 0, 0, 4, 1},
        {"Enter without the button", 0, 0, 0, 0, 128, 128, 0xFF, 0, 4, 1},
        {"button 2 without the key", 0, 0, 1, 1, 128, 128, 0, 0, 4, 2},
        {"Backspace without the button", 0, 0, 0, 0, 128, 128, 0, 0xFF, 4, 2},
    };
    for (const JoystickCase& c : cases) {
        keyboard(c.kx, c.ky, c.enter, c.backspace);
        joystick(c.jx, c.jy, c.b1, c.b2);
        duel_player_input(b);
        EXPECT_EQ(b.direction, c.direction) << c.what;
        EXPECT_EQ(b.attack[0], c.attack) << c.what;
        // The raw word is stored even where the keyboard supplied the direction.
        EXPECT_EQ(get16(DUEL_LAST_JOYSTICK_WORD),
                  static_cast<uint16_t>(static_cast<uint8_t>(c.jx) | static_cast<uint8_t>(c.jy) << 8));
    }
    // Both buttons are queried in every case, 0 before 1, even if a key already decides the
    // attack.
    std::vector<uint16_t> asked;
    for (size_t k = 0; k < std::size(cases); ++k) {
        asked.insert(asked.end(), {0, 1});
    }
    EXPECT_EQ(stand_in_args(READ_BUTTON), asked);
}

TEST_F(DuelControl, JoystickPositionFillsTheCallersWords)
{
    // Low byte FFh is x = -1 and high byte 80h is y = -128, so both must be sign-extended to
    // words.
    services = {0x80FF};
    // Non-zero filler shows that the whole word is written: storing just a byte would leave 11h or
    // 22h in the upper half.
    put16(0x0300, 0x1111);
    put16(0x0302, 0x2222);
    call(duel_joystick_position, {0x0300, 0x0302});
    EXPECT_EQ(static_cast<int16_t>(get16(0x0300)), -1);
    EXPECT_EQ(static_cast<int16_t>(get16(0x0302)), -128);
    EXPECT_EQ(get16(DUEL_LAST_JOYSTICK_WORD), 0x80FF);
    EXPECT_EQ(count(DUEL_CALL_JOYSTICK_DIRECTION), 1);
}

TEST_F(DuelControl, ButtonOneLeavesTheNearEdge)
{
    // Only the edge row 160 is moved, by one to 159; 150 shows that button 1 does not shift the
    // fighter elsewhere.
    for (int16_t y : {160, 150}) {
        set_fighter(DUEL_FIGHTER_Y, 0, y);
        keyboard(128, 128, 0xFF);
        duel_player_input(b);
        EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), y == 160 ? 159 : y);
    }
    set_fighter(DUEL_FIGHTER_Y, 0, 160);
    keyboard(128, 128, 0, 0xFF);
    duel_player_input(b);
    EXPECT_EQ(fighter(DUEL_FIGHTER_Y, 0), 160) << "button 2 alone stays";
}

TEST_F(DuelControl, GuardOfTheStickSideWhileButtonTwoIsHeld)
{
    // With Backspace held, a centred x gives guard 124, left 125 and right 126.
    const std::pair<uint8_t, int16_t> cases[] = {{128, 124}, {38, 125}, {218, 126}};
    for (const auto& [kx, guard] : cases) {
        keyboard(kx, 128, 0, 0xFF);
        set_fighter(DUEL_FIGHTER_STATE, 0, 2);
        // A new bout for each case, with a hold of 3 still running, shows that the guard cuts into
        // a state that has not finished and replaces its hold.
        DuelBout fresh;
        fresh.hold[0] = 3;
        duel_fighter_step(fresh, 0);
        EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 0), guard);
        EXPECT_EQ(fresh.hold[0], 0) << "the guard's own hold";
    }
    // Not while felled.
    set_fighter(DUEL_FIGHTER_WOUNDS, 0, 4);
    // Backspace and right are still held from the last case, which would give 126; with four
    // wounds the state goes on from 127 to 128 instead.
    set_fighter(DUEL_FIGHTER_STATE, 0, 127);
    DuelBout felled;
    duel_fighter_step(felled, 0);
    EXPECT_EQ(fighter(DUEL_FIGHTER_STATE, 0), 128);
}

TEST_F(DuelControl, AltQStopsTheSoundUnhooksAndQuitsTheGame)
{
    // Key words carry the scan code in the high byte and the character in the low one; Alt
    // combinations have character 0.
    keys = {0x1000};
    EXPECT_EQ(exit_status([&] { duel_hot_keys(b); }), 0);
    std::vector<TraceId> order;
    // The sequence matters here, not just the calls: the keyboard is unhooked before the timer
    // stops, and the archive is closed last. The sound driver's stop does not appear in this list
    // and is counted separately.
    for (const StandInCall& c : stand_ins) {
        order.push_back(c.id);
    }
    EXPECT_EQ(order, (std::vector<TraceId>{UNHOOK_KEYBOARD, STOP_TIMER, CLOSE_ARCHIVE}));
    EXPECT_EQ(count(SDRV_STOP), 1);
    EXPECT_EQ(get8(DUEL_VIDEO_REGISTERS), 3);
    EXPECT_EQ(get8(DUEL_VIDEO_REGISTERS + 1), 0);
}

TEST_F(DuelControl, AltJCalibratesOnlyAJoystickAndAltVSwitchesSound)
{
    keys = {0x2400};
    duel_hot_keys(b);
    EXPECT_EQ(count(DUEL_CALL_JOYSTICK_CALIBRATE), 0);
    put16(DUEL_JOYSTICK_ON, 1);
    keys = {0x2400};
    duel_hot_keys(b);
    EXPECT_EQ(count(DUEL_CALL_JOYSTICK_CALIBRATE), 1);
    EXPECT_EQ(b.key, 0x2400);
    keys = {0x2F00};
    duel_hot_keys(b);
    EXPECT_EQ(stand_in_args(TOGGLE_SOUND).size(), 1u);
    // An ordinary "a", scan code 1Eh with character 61h, matches no hot key but must still reach
    // the rest of the pass.
    keys = {0x1E61};
    duel_hot_keys(b);
    EXPECT_EQ(b.key, 0x1E61) << "kept as the pass's key, nothing done";
    // The queue is empty by now, so the old key has to be replaced by -1 rather than seen twice.
    duel_hot_keys(b);
    EXPECT_EQ(b.key, -1);
}

TEST_F(DuelControl, SpacePausesUntilASpaceArrives)
{
    // Mode 0 is the setting in which the music comes back after the pause, so this one run covers
    // both the stop and the restart.
    hand_over(hand_over::SOUND_EFFECTS_MODE, 0);
    set_fighter(DUEL_FIGHTER_WOUNDS, 0, 1);
    set_fighter(DUEL_FIGHTER_WOUNDS, 1, 3);
    put16(DUEL_DRAW_PAGE, 1);
    keys = {0x3920};
    duel_hot_keys(b);
    EXPECT_EQ(played(), (std::vector<uint16_t>{2, 78}));
    std::vector<DuelGfxCall> palettes = graphics_of(GFX_APPLY_PAGE_PALETTE);
    ASSERT_EQ(palettes.size(), 2u);
    EXPECT_EQ(palettes[0].args[0], 2);
    EXPECT_EQ(palettes[1].args[0], 3);
    EXPECT_EQ(stand_in_args(FILL_BOX).size(), 1u);
    EXPECT_EQ(first_call(FILL_BOX, 6),
              (std::vector<uint16_t>{ClashBuilder::DRAW_RECORD, 100, 90, 120, 20, 15}));
    EXPECT_EQ(get16(ClashBuilder::DRAW_RECORD + DUEL_RECORD_WORD_14), 15);
    EXPECT_EQ(first_call(DRAW_TEXT, 4), (std::vector<uint16_t>{DUEL_PAUSE_TEXT, 140, 96, 0}));
    EXPECT_EQ(stand_in_args(SHOW_PAGE), (std::vector<uint16_t>{1}));
    // The rectangle copied from the background matches the filled box, 120 by 20 at (100, 90), so
    // the pause box is wiped off the drawing page.
    std::vector<DuelGfxCall> copies = graphics_of(GFX_COPY_RECT);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args, (std::vector<uint16_t>{ClashBuilder::BACKGROUND_RECORD, 100, 90, 120, 20,
                                                     ClashBuilder::DRAW_RECORD, 100, 90}));
    EXPECT_EQ(modes(), (std::vector<uint16_t>{4})) << "two more wounds on the opponent";
}

TEST_F(DuelControl, PauseDropsOtherCharactersAndRestartsTheMusicOnlyWithSoundOn)
{
    // Sound 2 is played in every mode, but 78 and the music mode follow in mode 0 alone.
    const std::pair<uint16_t, std::vector<uint16_t>> cases[] = {{0, {2, 78}}, {1, {2}}, {2, {2}}};
    for (const auto& [mode, expected] : cases) {
        // Both logs are emptied so that the counts below belong to one case.
        stand_ins.clear();
        sounds.clear();
        hand_over(hand_over::SOUND_EFFECTS_MODE, mode);
        typed = {'a', 0x1B, ' ', 'b'};
        keys = {0x3920};
        duel_hot_keys(b);
        // "a", Escape and the space make three reads; the "b" behind them stays for whoever reads
        // next.
        EXPECT_EQ(stand_in_args(READ_KEY).size(), 3u);
        EXPECT_EQ(typed, (std::deque<uint16_t>{'b'})) << "nothing read after the space";
        EXPECT_EQ(played(), expected) << mode;
        EXPECT_EQ(modes().size(), mode == 0 ? 1u : 0u);
    }
}

struct BalanceCase {
    int16_t player, opponent;
    uint16_t mode;
};

TEST_F(DuelControl, MusicAfterThePauseFollowsTheWoundBalance)
{
    // The mode depends on the opponent's wounds minus the player's: below zero gives 1, zero 2,
    // one 3, and two or more 4. Thus 1 against 3 and 0 against 3 both give 4.
    const BalanceCase cases[] = {{2, 0, 1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}, {1, 3, 4}, {0, 3, 4}};
    hand_over(hand_over::SOUND_EFFECTS_MODE, 0);
    for (const BalanceCase& c : cases) {
        sounds.clear();
        set_fighter(DUEL_FIGHTER_WOUNDS, 0, c.player);
        set_fighter(DUEL_FIGHTER_WOUNDS, 1, c.opponent);
        keys = {0x3920};
        duel_hot_keys(b);
        EXPECT_EQ(modes(), (std::vector<uint16_t>{c.mode})) << c.player << " against " << c.opponent;
    }
}

} // namespace
