// The hero's controls (fire input and direction, the keys winning over the
// joystick) and the melee's sound calls: commands as the player's sound
// setting allows them, the step sounds, the driver's mode and Alt-V.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"

namespace {

// The direction code that makes melee_read_stick_input turn to the joystick.
constexpr uint8_t NO_DIRECTION = 8;

// The bytes are signed and are widened with their sign: FFh is passed as FFFFh, or -1.
uint16_t stick_direction(uint8_t x, uint8_t y, uint16_t ret)
{
    return melee_call(
        melee_stick_direction, ret,
        {static_cast<uint16_t>(static_cast<int8_t>(x)), static_cast<uint16_t>(static_cast<int8_t>(y))});
}

} // namespace

// Leaves the answer in AX and gives SI back as it was. A held key answers 1 at once, without
// asking the joystick.
void melee_read_fire_buttons()
{
    if (melee_enter(melee_id(0x9F4E))) {
        return;
    }
    uint16_t si = cpu.si;
    auto a = static_cast<int16_t>(static_cast<int8_t>(mod_melee_poll_notify(0x9F4F)));
    auto b = static_cast<int16_t>(static_cast<int8_t>(melee_ds8(MELEE_ENTER_HELD)));
    uint16_t answer = 0;
    if ((a | b) != 0) {
        answer = 1;
    } else if (melee_ds8(MELEE_STICK_PRESENT) != 0) {
        // Both buttons are asked and their answers are combined, so callers should test for
        // nonzero and not for 1.
        answer = melee_gate(MELEE_CALL_JOYSTICK_BUTTON, 0x9F74, {1});
        answer = static_cast<uint16_t>(answer | melee_gate(MELEE_CALL_JOYSTICK_BUTTON, 0x9F80, {0}));
    }
    cpu.si = si;
    cpu.ax = answer;
    melee_return();
}

void melee_read_stick_input()
{
    if (melee_enter(melee_id(0x9F8A))) {
        return;
    }
    // The poll gives the vertical part and comes before the horizontal byte is read from memory.
    uint8_t y = mod_melee_poll_notify(0x9F8A);
    uint16_t code = stick_direction(melee_ds8(MELEE_KEY_STICK_X), y, 0x9FA0);
    melee_set_ds16(MELEE_STICK_DIRECTION, code);
    if (melee_ds8(MELEE_STICK_PRESENT) != 0 && code == NO_DIRECTION) {
        // The joystick word holds x in its low byte and y in its high byte: FF01h means x = 1, y =
        // -1.
        uint16_t position = melee_gate(MELEE_CALL_JOYSTICK_DIRECTION, 0x9FB2);
        melee_set_ds16(MELEE_STICK_POSITION, position);
        code = stick_direction(static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8), 0x9FC4);
        melee_set_ds16(MELEE_STICK_DIRECTION, code);
    }
    // Any change of direction clears the blocked mark; holding the same direction leaves it. The
    // comparison has to precede the update of the last direction below.
    if (melee_ds8(MELEE_LAST_STICK_DIRECTION) != static_cast<uint8_t>(melee_ds16(MELEE_STICK_DIRECTION))) {
        melee_set_ds8(MELEE_BLOCKED_MARK, 0);
    }
    melee_set_ds8(MELEE_LAST_STICK_DIRECTION, static_cast<uint8_t>(melee_ds16(MELEE_STICK_DIRECTION)));
    cpu.ax = melee_ds16(MELEE_STICK_DIRECTION);
    melee_return();
}

// Setting 1 sends the commands below 38, setting 0 those up to 86,
// setting 2 none.
void melee_play_sound()
{
    if (melee_enter(melee_id(0x08C4))) {
        return;
    }
    MeleeFrame f;
    uint8_t n = f.arg8(0);
    uint8_t setting = melee_ds8(MELEE_SOUND_SETTING);
    if ((setting == 1 && n < 38) || (setting == 0 && n <= 86)) {
        melee_gate(SDRV_COMMAND, 0x08EE, {n});
    }
    f.leave();
    melee_return();
}

// Modes 0 and 1 give sound 28, mode 2 gives 10, mode 3 gives 6 and higher modes are silent. All
// three numbers are below 38, so they pass at settings 0 and 1.
void melee_play_step_sound()
{
    if (melee_enter(melee_id(0x0948))) {
        return;
    }
    MeleeFrame f;
    uint8_t mode = melee_ds8(static_cast<uint16_t>(MELEE_MODE + f.arg(0)));
    uint16_t sound = mode <= 1 ? 28 : mode == 2 ? 10 : mode == 3 ? 6 : 0;
    if (sound != 0) {
        melee_call(melee_play_sound, 0x0984, {sound});
    }
    f.leave();
    melee_return();
}

// The mode is remembered and sent to the driver whatever the sound setting is.
void melee_set_sound_mode()
{
    if (melee_enter(melee_id(0x098C))) {
        return;
    }
    MeleeFrame f;
    uint8_t m = f.arg8(0);
    melee_set_ds8(MELEE_SOUND_MODE, m);
    melee_gate(SDRV_SET_MODE, 0x099E, {m});
    f.leave();
    melee_return();
}

void melee_sound_mode_4()
{
    if (melee_enter(melee_id(0x09A4))) {
        return;
    }
    melee_call(melee_set_sound_mode, 0x09AB, {4});
    melee_return();
}

// Leaving 0 sends 2, leaving 1 sends 0, leaving 2 sends 82, straight to
// the driver.
void melee_cycle_sound_setting()
{
    if (melee_enter(melee_id(0x08F4))) {
        return;
    }
    uint8_t setting = melee_ds8(MELEE_SOUND_SETTING);
    if (setting <= 2) {
        static constexpr uint16_t SENT[3] = {2, 0, 82};
        // The command bypasses melee_play_sound because the old setting is still stored: at
        // setting 2 that method would drop the 82.
        melee_gate(SDRV_COMMAND, 0x0920, {SENT[setting]});
    }
    // The remainder also brings a stray value back into range: 7 sends nothing and becomes 2.
    melee_set_ds8(MELEE_SOUND_SETTING, static_cast<uint8_t>((setting + 1) % 3));
    melee_return();
}
