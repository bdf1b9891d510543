// The battle's key input: one stream of key words from the keyboard and,
// with a joystick, the stick as cursor keys and its buttons as '+', '-'
// and '0'; the read the orders use, which holds the pause; the peek that
// keeps its key; and the formatted text drawn on the screen.
#include "game/battle/battle.h"
#include "game/battle/battle_rules.h"
#include "machine/programs/hand_over.h"

using namespace battle_rules;

namespace {

constexpr uint16_t SPACE = 32;

// A signed stick reading: -1, 0 or 1 from 69 on either way.
int16_t stick_step(uint8_t reading)
{
    return static_cast<int16_t>(static_cast<int8_t>(reading) / 69);
}

void draw_paused_page_flip()
{
    if (battle_gate(GFX_LOOKUP_WORD, 0x2058, {BATTLE_GFX_INFO_FLIPS_PAGES}) == 0) {
        battle_set_ds8(BATTLE_VIEW_RECORD, static_cast<uint8_t>(battle_ds8(BATTLE_VIEW_RECORD) ^ 1));
    }
}

} // namespace

void battle_keys_reset()
{
    battle_enter(battle_id(0x1EB6));
    battle_set_ds16(BATTLE_PENDING_KEY, 0);
    battle_set_ds16(BATTLE_JOYSTICK_BUTTONS, 0);
    battle_return();
}

// 1 with a key read ahead; the next battle_get_key hands it out.
void battle_key_waiting()
{
    battle_enter(battle_id(0x1ECC));
    if (battle_ds16(BATTLE_PENDING_KEY) != 0) {
        cpu.ax = 1;
    } else {
        uint16_t key = battle_call(battle_get_key, 0x1ED8);
        battle_set_ds16(BATTLE_PENDING_KEY, key);
    }
    battle_return();
}

// The next key word or 0; a space stops everything until the next space.
void battle_get_key()
{
    battle_enter(battle_id(0x1EE0));
    uint16_t key = battle_ds16(BATTLE_PENDING_KEY);
    if (key != 0) {
        battle_set_ds16(BATTLE_PENDING_KEY, 0);
    } else {
        key = battle_call(battle_read_input, 0x1EF4);
        if ((key & 0xFF) == SPACE) {
            battle_call(battle_set_border_colour, 0x1F02, {4});
            battle_call(battle_pause_music, 0x1F0C, {1});
            battle_call(battle_show_paused, 0x1F12);
            while ((battle_call(battle_read_input, 0x1F15) & 0xFF) != SPACE) {
            }
            battle_call(battle_set_border_colour, 0x1F26, {0});
            battle_call(battle_pause_music, 0x1F30, {0});
        }
    }
    cpu.ax = key;
    battle_return();
}

// A keyboard key first; else the joystick's direction and button edges.
// In the opening a held stick gives its key once until it changes.
void battle_read_input()
{
    battle_enter(battle_id(0x1F3E));
    BattleFrame f(4);
    uint16_t key = 0;
    if (battle_gate(BATTLE_CALL_KEY_READY, 0x1F4A) == 0) {
        key = battle_gate(BATTLE_CALL_READ_KEY, 0x1F53);
    }
    if (key == 0 && battle_hand_over16(hand_over::JOYSTICK_PRESENT) != 0) {
        uint16_t stick = battle_gate(BATTLE_CALL_JOYSTICK, 0x1F7A);
        int16_t x = stick_step(static_cast<uint8_t>(stick));
        auto y = static_cast<int16_t>(stick_step(static_cast<uint8_t>(stick >> 8)) * 4);
        if (x != 0 || y != 0) {
            key = static_cast<uint16_t>((76 + x + y) * 256);
        }
        uint16_t b0 = battle_gate(BATTLE_CALL_JOYSTICK_BUTTON, 0x1FC2, {0});
        auto b1 = static_cast<uint16_t>(2 * battle_gate(BATTLE_CALL_JOYSTICK_BUTTON, 0x1FD0, {1}));
        uint16_t held = battle_ds16(BATTLE_JOYSTICK_BUTTONS);
        if (b0 == 0 && (held & 1) != 0) {
            key = '+';
        }
        if (b1 == 0 && (held & 2) != 0) {
            key = '-';
        }
        if (b0 != 0 && held == 0) {
            key = '0';
        }
        if (b1 != 0 && held == 0) {
            key = '0';
        }
        battle_set_ds16(BATTLE_JOYSTICK_BUTTONS, add(b0, b1));
        if (battle_ds16(BATTLE_PHASE) == 0 && key == battle_ds16(BATTLE_JOYSTICK_KEY)) {
            key = 0;
        } else {
            battle_set_ds16(BATTLE_JOYSTICK_KEY, key);
        }
    }
    cpu.ax = key;
    f.leave();
    battle_return();
}

// "  Paused  " on the page being shown.
void battle_show_paused()
{
    battle_enter(battle_id(0x204A));
    draw_paused_page_flip();
    battle_call(battle_draw_text, 0x206A, {BATTLE_PAUSED_TEXT});
    draw_paused_page_flip();
    battle_return();
}

// (format, ...): the formatted text drawn in font 5; at most 79
// characters go into the 80-byte buffer.
void battle_print()
{
    battle_enter(battle_id(0x145C));
    BattleFrame f(BATTLE_PRINT_BUFFER + 8);
    uint16_t saved = battle_ds16(BATTLE_TEXT_FONT);
    battle_set_ds16(BATTLE_TEXT_FONT, BATTLE_PRINT_FONT);
    uint16_t buffer = f.local_offset(BATTLE_PRINT_BUFFER);
    uint16_t stream = f.local_offset(BATTLE_PRINT_BUFFER + 8);
    // A string stream that takes 79 characters and refuses the rest.
    battle_set_ds16(stream, buffer);
    battle_set_ds16(static_cast<uint16_t>(stream + 2), BATTLE_PRINT_BUFFER - 1);
    battle_set_ds16(static_cast<uint16_t>(stream + 4), buffer);
    battle_set_ds8(static_cast<uint16_t>(stream + 6), RTL_STREAM_WRITE | RTL_STREAM_STRING);
    battle_call(rtl_battle_format_engine, 0x147A, {stream, f.arg(0), f.arg_offset(1)});
    battle_set_ds8(battle_ds16(stream), 0);
    battle_gate(GFX_DRAW_TEXT, 0x148E, {BATTLE_VIEW_RECORD, 0, 0, buffer});
    battle_set_ds16(BATTLE_TEXT_FONT, saved);
    f.leave();
    battle_return();
}
