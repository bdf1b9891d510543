// The battle's key input (keyboard, joystick keys and button edges, the
// held stick of the opening, the peek) and the player's orders and the
// opening's formation keys, on units written straight into the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/battle_rig.h"

namespace {

// Feeds made-up keys, stick positions and button bits to the battle's input routines, then checks
// the returned key and the words left in memory. BattleKeys wraps a single read; BattleOrders adds
// units and sends a key with a cursor position through the order input. Orders are judged by their
// traces in unit records, selection and cursor. Buttons, pending key and selection carry over
// between calls in a test, so the order of steps matters.
class BattleKeys : public BattleRig {
  protected:
    // A unit is named by the address of its 64-byte record. BATTLE_SELECTED_UNIT holds that same
    // address, with 0 for no selection.
    static uint16_t unit(uint16_t number) { return static_cast<uint16_t>(BATTLE_UNITS + 64 * number); }
    uint16_t w(uint16_t number, uint16_t field) { return get16(static_cast<uint16_t>(unit(number) + field)); }
    uint16_t read()
    {
        call(battle_read_input, {});
        return cpu.ax;
    }
    static uint16_t stick(int8_t x, int8_t y)
    {
        // X is the low byte, Y the high one. Casting through uint8_t keeps a negative X from
        // spreading its sign into Y: stick(-69, 69) is 0x45BB.
        return static_cast<uint16_t>(static_cast<uint8_t>(x) | static_cast<uint8_t>(y) << 8);
    }
};

TEST_F(BattleKeys, TheStickGivesCursorKeysFrom69On)
{
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    put16(BATTLE_PHASE, 1);
    // The high byte is a numeric-pad scan code, and Y grows downward: (-69, 69) is End, down and
    // left. An axis counts from 69 either way, so 68 and -68 give nothing; two axes past that make
    // one diagonal key.
    const struct {
        int8_t x, y;
        uint16_t key;
    } cases[] = {{-69, 69, 0x4F00}, {68, 0, 0},         {69, 0, 0x4D00},    {0, -128, 0x4800},
                 {-68, -68, 0},     {127, 127, 0x5100}, {-69, -69, 0x4700}, {0, 69, 0x5000}};
    for (const auto& c : cases) {
        joystick = stick(c.x, c.y);
        EXPECT_EQ(read(), c.key) << int{c.x} << " " << int{c.y};
    }
    EXPECT_EQ(read(), 0x5000) << "the battle repeats a held stick";
}

TEST_F(BattleKeys, ButtonEdgesAndTheKeyboardFirst)
{
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    put16(BATTLE_PHASE, 1);
    // The read compares the buttons with BATTLE_JOYSTICK_BUTTONS, kept from the read before, and
    // only a change gives a key: 0 to 3 gives '0', 3 to 3 nothing, 3 to 0 '-'.
    buttons = 3;
    EXPECT_EQ(read(), '0') << "both from rest";
    EXPECT_EQ(get16(BATTLE_JOYSTICK_BUTTONS), 3);
    EXPECT_EQ(read(), 0) << "still held";
    buttons = 0;
    EXPECT_EQ(read(), '-') << "releasing both: the second release wins";
    buttons = 1;
    // Records the press, so that the next read finds a change from 1 to 0.
    read();
    buttons = 0;
    joystick = stick(100, 0);
    EXPECT_EQ(read(), '+') << "a release replaces the direction";
    // A key waiting: the joystick is not polled.
    gates.clear();
    keys = {0x1E61};
    EXPECT_EQ(read(), 0x1E61);
    EXPECT_EQ(gates, (std::vector<int>{90, 91}));
    // No joystick: nothing but the keyboard.
    hand_over(hand_over::JOYSTICK_PRESENT, 0);
    gates.clear();
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(gates, std::vector<int>{90});
}

// In phase 0 BATTLE_JOYSTICK_KEY remembers the last direction. The same direction again returns 0,
// a centred stick clears the word, and a different direction is given at once without passing the
// centre.
TEST_F(BattleKeys, TheOpeningGivesAHeldDirectionOnce)
{
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    put16(BATTLE_PHASE, 0);
    joystick = stick(-100, 0);
    EXPECT_EQ(read(), 0x4B00);
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(get16(BATTLE_JOYSTICK_KEY), 0x4B00);
    joystick = 0;
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(get16(BATTLE_JOYSTICK_KEY), 0) << "letting go clears the last key";
    joystick = stick(-100, 0);
    EXPECT_EQ(read(), 0x4B00);
    joystick = stick(100, 0);
    EXPECT_EQ(read(), 0x4D00) << "a change gives the new key";
}

// Looking for a key takes it out of the queue, so it is parked in BATTLE_PENDING_KEY.
// battle_get_key must hand that one out first, or keys would be lost or change places.
TEST_F(BattleKeys, AKeyReadAheadWaitsForTheNextRead)
{
    keys = {0x2D78, 0x1C0D};
    call(battle_key_waiting, {});
    EXPECT_NE(cpu.ax, 0);
    EXPECT_EQ(get16(BATTLE_PENDING_KEY), 0x2D78);
    call(battle_key_waiting, {});
    EXPECT_EQ(cpu.ax, 1) << "pending already";
    call(battle_get_key, {});
    EXPECT_EQ(cpu.ax, 0x2D78);
    EXPECT_EQ(get16(BATTLE_PENDING_KEY), 0);
    call(battle_get_key, {});
    EXPECT_EQ(cpu.ax, 0x1C0D);
    call(battle_get_key, {});
    EXPECT_EQ(cpu.ax, 0);
    call(battle_key_waiting, {});
    EXPECT_EQ(cpu.ax, 0) << "nothing waiting";
    put16(BATTLE_PENDING_KEY, 5);
    put16(BATTLE_JOYSTICK_BUTTONS, 3);
    call(battle_keys_reset, {});
    EXPECT_EQ(get16(BATTLE_PENDING_KEY), 0);
    EXPECT_EQ(get16(BATTLE_JOYSTICK_BUTTONS), 0);
}

// The formatted text goes to the screen in font 5, at most 79 characters
// of it: a longer one is cut, the frame around the buffer intact.
TEST_F(BattleKeys, PrintFormatsAtMost79Characters)
{
    std::string drawn;
    uint16_t font = 0;
    answer = [&](const BattleGfxCall& c) -> uint16_t {
        if (c.entry == 19) {
            // The font must be sampled during the drawing call, because 3 is back once
            // battle_print returns.
            font = get16(BATTLE_TEXT_FONT);
            EXPECT_EQ(c.args[0], BATTLE_VIEW_RECORD);
            drawn.clear();
            for (auto at = c.args[3]; get8(at) != 0 && drawn.size() < 200; ++at) {
                drawn.push_back(static_cast<char>(get8(at)));
            }
        }
        return 0;
    };
    put_text(0xE100, "%s=%d");
    // 100 letters and "=7" make 102 characters; only the first 79 are drawn, so the number is
    // lost.
    put_text(0xE200, std::string(100, 'A'));
    call(battle_print, {0xE100, 0xE200, 7});
    EXPECT_EQ(drawn, std::string(79, 'A'));
    EXPECT_EQ(font, 5);
    EXPECT_EQ(get16(BATTLE_TEXT_FONT), 3) << "the font restored";
    put_text(0xE200, "men");
    call(battle_print, {0xE100, 0xE200, 7});
    EXPECT_EQ(drawn, "men=7");
}

class BattleOrders : public BattleKeys {
  protected:
    BattleOrders()
    {
        put16(BATTLE_PHASE, 1);
        put16(BATTLE_UNIT_COUNT, 3);
        put16(BATTLE_SELECTED_UNIT, 0);
    }
    // One key through the order input, the cursor at (x, y) pixels.
    void order(uint16_t key, int16_t x, int16_t y)
    {
        // The cursor is in pixels and units stand in sixteenths of a pixel: a cursor at (200, 100)
        // matches a unit at (3200, 1600).
        keys = {key};
        put16(BATTLE_CURSOR_X, static_cast<uint16_t>(x));
        put16(BATTLE_CURSOR_Y, static_cast<uint16_t>(y));
        call(battle_order_input, {});
    }
    void formed(uint16_t number, uint16_t x, uint16_t y, uint16_t kind = 1)
    {
        // Target and threshold start equal to the unit's own place, facing and 48 men, so whatever
        // an order changes shows.
        write_unit(number, {.state = 2,
                            .kind = kind,
                            .men = 48,
                            .facing = 0x1000,
                            .x = x,
                            .y = y,
                            .target_x = x,
                            .target_y = y,
                            .target_angle = 0x1000,
                            .full_strength = 48,
                            .loss_threshold = 48});
    }
    uint16_t selected() { return get16(BATTLE_SELECTED_UNIT); }
};

// The formations make two rings, 0 to 2 and 3 to 5. Up adds one and Down takes one away, wrapping
// inside the ring: Up turns 5 into 3, Down turns 0 into 2.
TEST_F(BattleOrders, TheFormationKeysStayInTheirGroup)
{
    const struct {
        int16_t formation;
        uint16_t key;
        int16_t after;
    } cases[] = {{3, 0x5000, 5}, {5, 0x4800, 3}, {0, 0x5000, 2}, {2, 0x4800, 0},
                 {0, 0x4800, 1}, {4, 0x5000, 3}, {1, 0x4B00, 1}};
    for (const auto& c : cases) {
        put16(BATTLE_PLAYER_FORMATION, static_cast<uint16_t>(c.formation));
        // Cleared each round, so the mirror checked after the loop comes from the last case, Left,
        // alone.
        put16(BATTLE_PLAYER_MIRROR, 0);
        keys = {c.key};
        call(battle_formation_keys, {});
        EXPECT_EQ(cpu.ax, 0);
        EXPECT_EQ(get16(BATTLE_PLAYER_FORMATION), c.after) << c.formation << " " << c.key;
    }
    EXPECT_EQ(get8(BATTLE_PLAYER_MIRROR), 1) << "Left toggles the mirror";
    keys = {0x4D00};
    call(battle_formation_keys, {});
    EXPECT_EQ(get8(BATTLE_PLAYER_MIRROR), 0) << "and Right back";
    // Both keys return 1 where the arrows return 0. 0x002B, a '+' without scan code, is what a
    // released joystick button gives.
    for (uint16_t key : {uint16_t{0x1C0D}, uint16_t{0x002B}}) {
        keys = {key};
        call(battle_formation_keys, {});
        EXPECT_EQ(cpu.ax, 1) << key;
    }
    call(battle_formation_keys, {});
    EXPECT_EQ(cpu.ax, 0) << "no key";
}

TEST_F(BattleOrders, EnterAndTheDigitsSelect)
{
    formed(1, 1600, 1600);
    formed(2, 3200, 1600);
    formed(3, 3200, 2400, 9);
    // Unit 2 has its centre at pixel (200, 100), from 3200 / 16 and 1600 / 16. One pixel off on
    // both axes still selects it.
    order(0x1C0D, 201, 99);
    EXPECT_EQ(selected(), unit(2));
    EXPECT_EQ(get16(BATTLE_CURSOR_X), 200) << "to the unit's centre";
    EXPECT_EQ(w(2, UNIT_STATE), 2) << "Enter leaves the state";
    order(0x011B, 0, 0);
    EXPECT_EQ(selected(), 0) << "Esc";
    order(0x1C0D, 200, 150);
    EXPECT_EQ(selected(), 0) << "an enemy under the cursor";
    // Digit 1 with 48 men: formed, its threshold lowered by an eighth.
    order(0x0231, 10, 10);
    EXPECT_EQ(selected(), unit(1));
    EXPECT_EQ(w(1, UNIT_STATE), 3);
    // 48 less 48 / 8 is 42. Enter, above, left the state alone; the digit sets 3.
    EXPECT_EQ(w(1, UNIT_LOSS_THRESHOLD), 42);
    EXPECT_EQ(get16(BATTLE_CURSOR_Y), 100);
    // Refused digits: an enemy, a number above n, a unit off the field.
    put16(BATTLE_SELECTED_UNIT, 0);
    order(0x0433, 10, 10);
    order(0x0534, 10, 10);
    // x 5120 is pixel 320, the first column past a screen 320 pixels wide.
    write_unit(2, {.state = 2, .kind = 1, .men = 9, .x = 5120, .y = 1600});
    order(0x0332, 10, 10);
    EXPECT_EQ(selected(), 0);
    // '0' reaches x 5120 where the digit does not.
    order(0x0B30, 319, 100);
    EXPECT_EQ(selected(), unit(2));
    EXPECT_EQ(w(2, UNIT_STATE), 3);
    // A digit selects in any state, melee included.
    put16(unit(1) + UNIT_STATE, 13);
    order(0x0231, 10, 10);
    EXPECT_EQ(selected(), unit(1));
    EXPECT_EQ(w(1, UNIT_STATE), 3);
}

TEST_F(BattleOrders, ZeroTakesTheNearestAndTiesTheLowerNumber)
{
    formed(1, 1600, 1600);
    formed(2, 2400, 1600);
    formed(3, 2000, 1000, 9);
    // Pixel 125 is 25 from unit 1 at 100 and 25 from unit 2 at 150, a tie.
    order(0x0B30, 125, 100);
    EXPECT_EQ(selected(), unit(1));
    order(0x0B30, 150, 100);
    EXPECT_EQ(selected(), unit(1)) << "with a unit selected '0' does nothing";
    put16(BATTLE_SELECTED_UNIT, 0);
    order(0x0B30, 140, 100);
    EXPECT_EQ(selected(), unit(2));
}

// An accepted order writes the target and drops the selection, so unit and selection are set up
// anew before each key. Angles count 0x10000 to a full turn, 0 toward growing x and 0x4000 toward
// growing y.
TEST_F(BattleOrders, MoveAndTurnOrders)
{
    formed(1, 1600, 1600);
    put16(BATTLE_SELECTED_UNIT, unit(1));
    order(0x4E2B, 200, 100);
    EXPECT_EQ(w(1, UNIT_STATE), 5);
    EXPECT_EQ(w(1, UNIT_TARGET_X), 3200);
    EXPECT_EQ(w(1, UNIT_TARGET_Y), 1600);
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0) << "toward the cursor";
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(get16(BATTLE_CURSOR_X), 200) << "pixels again";
    // Under 2 pixels from the centre: the facing.
    formed(1, 1600, 1600);
    put16(BATTLE_SELECTED_UNIT, unit(1));
    // One pixel from the centre is too close to give a direction, yet the target still moves: 101
    // * 16 = 1616.
    order(0x0D3D, 101, 100);
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x1000);
    EXPECT_EQ(w(1, UNIT_TARGET_X), 1616);
    // '-' keeps the facing wherever the cursor is.
    formed(1, 1600, 1600);
    put16(BATTLE_SELECTED_UNIT, unit(1));
    order(0x0C2D, 100, 180);
    EXPECT_EQ(w(1, UNIT_STATE), 5);
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x1000);
    EXPECT_EQ(w(1, UNIT_TARGET_Y), 180 * 16);
    // '*' halts where it stands, then turns toward the cursor.
    formed(1, 1600, 1600);
    put16(unit(1) + UNIT_TARGET_X, 4000);
    put16(BATTLE_SELECTED_UNIT, unit(1));
    order(0x092A, 100, 180);
    EXPECT_EQ(w(1, UNIT_STATE), 5);
    EXPECT_EQ(w(1, UNIT_TARGET_X), 1600);
    EXPECT_EQ(w(1, UNIT_TARGET_ANGLE), 0x4000);
    EXPECT_EQ(w(1, UNIT_LOSS_THRESHOLD), 48) << "the halt's threshold";
    // No unit selected: nothing.
    formed(1, 1600, 1600);
    // Relies on the '*' order before it having dropped the selection; otherwise '+' would put unit
    // 1 in state 5.
    order(0x4E2B, 200, 100);
    EXPECT_EQ(w(1, UNIT_STATE), 2);
}

TEST_F(BattleOrders, UnitsInMeleeOrUnderAttackRefuse)
{
    for (uint16_t state : {uint16_t{8}, uint16_t{13}}) {
        for (uint16_t key : {uint16_t{0x4E2B}, uint16_t{0x0D3D}, uint16_t{0x0C2D}, uint16_t{0x092A}}) {
            formed(1, 1600, 1600);
            put16(unit(1) + UNIT_STATE, state);
            put16(BATTLE_SELECTED_UNIT, unit(1));
            // Zeroed each round, so the 10 found afterwards comes from this refusal and not an
            // earlier one.
            put16(BATTLE_CURSOR_BLINK, 0);
            order(key, 200, 100);
            EXPECT_EQ(w(1, UNIT_STATE), state) << key;
            EXPECT_EQ(w(1, UNIT_TARGET_X), 1600) << key;
            EXPECT_EQ(get16(BATTLE_CURSOR_BLINK), 10) << key;
            EXPECT_EQ(selected(), unit(1)) << "the selection kept";
        }
    }
}

TEST_F(BattleOrders, TheWithdrawalAndTheWholeKeys)
{
    formed(1, 1600, 1600);
    formed(2, 2400, 1600);
    formed(3, 2000, 1000, 9);
    // A capital R needs no selected unit: it puts both player units in state 11 at once, wherever
    // the cursor is.
    order(0x1352, 10, 10);
    EXPECT_EQ(get16(BATTLE_WITHDREW), 1);
    EXPECT_EQ(w(1, UNIT_STATE), 11);
    EXPECT_EQ(w(2, UNIT_STATE), 11);
    EXPECT_EQ(w(1, UNIT_FACING), 0x4000);
    EXPECT_EQ(w(1, UNIT_FIGHTING_VALUE), 0);
    EXPECT_EQ(w(3, UNIT_STATE), 2) << "the enemy stays";
    // Alt+J calls the calibration only with a joystick.
    gates.clear();
    order(0x2400, 10, 10);
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    order(0x2400, 10, 10);
    // The key was sent twice, first without a joystick, so a count of 1 means only the second
    // reached gate 96.
    EXPECT_EQ(std::count(gates.begin(), gates.end(), 96), 1);
    // Alt+V switches the music.
    hand_over(hand_over::SOUND_EFFECTS_MODE, 0);
    order(0x2F00, 10, 10);
    EXPECT_EQ(hand_over(hand_over::SOUND_EFFECTS_MODE), 1);
    // Alt+Q ends the game.
    runtime_hooks.port_out_hook = [](uint16_t, uint8_t) { return 1; };
    runtime_hooks.interrupt_hook = fake_interrupt;
    EXPECT_EQ(exit_status([&] { order(0x1000, 10, 10); }), 0);
}

} // namespace
