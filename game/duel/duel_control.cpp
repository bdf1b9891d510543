// The person at the keyboard or joystick: the player's stick direction and
// buttons for the state transition, and the four hot keys (quit, joystick
// calibration, the sound switch, the pause).
#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_calls.h"
#include "game/duel/duel_data.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_duel.h"

#include <cstdlib>

namespace {

// Beyond these the stick counts as pushed.
constexpr int DEAD_ZONE_X = 80;
// Both limits are tested with <=, so a value exactly on the limit still counts as idle. For a
// keyboard byte centred on 128, 48 gives -80 and is idle, while 47 gives -81 and is a push to the
// negative side.
constexpr int DEAD_ZONE_Y = 64;

// Key words as the BIOS returns them: scan code in the high byte, character in the low byte. The
// Alt combinations have no character, so their low byte is 0.
constexpr uint16_t KEY_ALT_Q = 0x1000;
constexpr uint16_t KEY_ALT_J = 0x2400;
constexpr uint16_t KEY_ALT_V = 0x2F00;
constexpr uint16_t KEY_SPACE = 0x3920;

// The pause box.
constexpr uint16_t BOX_X = 100, BOX_Y = 90, BOX_WIDTH = 120, BOX_HEIGHT = 20;

// Maps an unsigned byte 0..255 to -128..127, so that 128 is the rest position.
int16_t centred(uint8_t position)
{
    return static_cast<int16_t>(position - 128);
}

// The host may deliver pending keys before the horizontal byte is read.
int16_t keyboard_x()
{
    return centred(mod_duel_poll_notify(0x0B80));
}

// The result comes back in AX. Callers filter out values inside the dead zone first, so zero never
// reaches it.
int16_t sign(int16_t v, uint16_t ret)
{
    duel_call(duel_sign, ret, {static_cast<uint16_t>(v)});
    return static_cast<int16_t>(cpu.ax);
}

// Does not return. Sound, keyboard hook and frame timer are shut down before the exit, since an
// interrupt vector still pointing into the program would outlive it.
[[noreturn]] void quit_game()
{
    duel_gate(SDRV_STOP, 0x0D20);
    duel_call_far(duel_unhook_keyboard, 0x0D25);
    duel_call_far(duel_stop_frame_timer, 0x0D2A);
    duel_call(duel_close_archive, 0x0D2D);
    // AL = 3 with AH = 0 asks the video BIOS for 80-column text mode. One block serves as both
    // input and output registers.
    duel_set_ds8(DUEL_VIDEO_REGISTERS, 3);
    duel_set_ds8(DUEL_VIDEO_REGISTERS + 1, 0);
    duel_call(rtl_duel_interrupt_call, 0x0D45, {0x10, DUEL_VIDEO_REGISTERS, DUEL_VIDEO_REGISTERS});
    duel_exit(0);
}

// Blocks the bout until the space bar is read. The box is drawn on the drawing page, and that page
// is then shown.
void pause()
{
    duel_call(duel_play_sound, 0x0DA0, {2});
    duel_gate(GFX_APPLY_PAGE_PALETTE, 0x0DA8, {2});
    uint16_t record = duel_ds16(DUEL_DRAW_PAGE_RECORD);
    duel_call_far(duel_fill_box, 0x0DC4, {record, BOX_X, BOX_Y, BOX_WIDTH, BOX_HEIGHT, 15});
    duel_set_ds16(static_cast<uint16_t>(record + DUEL_RECORD_WORD_14), 15);
    duel_call(duel_draw_text, 0x0DE0, {DUEL_PAUSE_TEXT, 140, 96, 0});
    duel_call(duel_show_page, 0x0DEA, {duel_ds16(DUEL_DRAW_PAGE)});
    // The whole of AX must equal the space character, so other keys are swallowed and the box
    // stays up.
    do {
        duel_call(rtl_duel_read_key, 0x0DF0);
    } while (cpu.ax != ' ');
    // Puts the background back over exactly the rectangle the box covered.
    duel_gate(GFX_COPY_RECT, 0x0E16,
              {duel_ds16(DUEL_BACKGROUND_PAGE_RECORD), BOX_X, BOX_Y, BOX_WIDTH, BOX_HEIGHT,
               duel_ds16(DUEL_DRAW_PAGE_RECORD), BOX_X, BOX_Y});
    duel_gate(GFX_APPLY_PAGE_PALETTE, 0x0E20, {3});
    if (duel_hand_over16(hand_over::SOUND_EFFECTS_MODE) == 0) {
        duel_call(duel_play_sound, 0x0E38, {78});
        duel_gate(SDRV_SET_MODE, 0x0E58, {duel_wound_balance_mode()});
    }
}

} // namespace

// Opponent's wounds minus the player's, plus 2, held to 1..4. Equal wounds give 2; with the player
// at 3 and the opponent at 1 the sum is 0, which becomes 1.
uint16_t duel_wound_balance_mode()
{
    auto balance = static_cast<int16_t>(duel_fighter_word(DUEL_FIGHTER_WOUNDS, 1) -
                                        duel_fighter_word(DUEL_FIGHTER_WOUNDS, 0) + 2);
    return static_cast<uint16_t>(duel_bout_clamp(balance, 1, 4, 0x0E50));
}

// The two arguments are offsets in the stack segment that receive x and y. The driver packs both
// into one word as signed bytes, x low and y high: 9C64h gives x = 100 and y = -100.
void duel_joystick_position()
{
    if (duel_enter(duel_id(0x1E20))) {
        return;
    }
    DuelFrame f;
    uint16_t position = duel_gate(DUEL_CALL_JOYSTICK_DIRECTION, 0x1E2A);
    duel_set_ds16(DUEL_LAST_JOYSTICK_WORD, position);
    pc_duel_mem_write16(cpu.ss, f.arg(0), static_cast<uint16_t>(static_cast<int8_t>(position & 0xFF)));
    pc_duel_mem_write16(cpu.ss, f.arg(1), static_cast<uint16_t>(static_cast<int8_t>(position >> 8)));
    f.leave();
    duel_return();
}

void duel_player_input(DuelBout& b)
{
    int16_t x = 0, y = 0;
    uint16_t b1 = 0, b2 = 0;
    if (duel_ds16(DUEL_JOYSTICK_ON) == 0) {
        // The horizontal read comes first because it may deliver pending keys, which the vertical
        // and button bytes read after it then reflect.
        x = keyboard_x();
        y = centred(duel_ds8(DUEL_KEY_VERTICAL));
        b1 = duel_ds8(DUEL_KEY_ENTER);
        b2 = duel_ds8(DUEL_KEY_BACKSPACE);
    } else {
        // The stick's words lie in a frame of the emulated stack, where the
        // routine writes them.
        cpu.sp = static_cast<uint16_t>(cpu.sp - 4);
        // SP is already lowered, so the pushes of the call below land under these two words
        // instead of over them.
        uint16_t x_word = cpu.sp, y_word = static_cast<uint16_t>(cpu.sp + 2);
        duel_call(duel_joystick_position, 0x0BA4, {x_word, y_word});
        x = static_cast<int16_t>(pc_duel_mem_read16(cpu.ss, x_word));
        y = static_cast<int16_t>(pc_duel_mem_read16(cpu.ss, y_word));
        // Gives back the four bytes only after both words are read, and keeps the emulated stack
        // level.
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        duel_call(duel_read_joystick_button, 0x0BB2, {0});
        b1 = cpu.ax;
        duel_call(duel_read_joystick_button, 0x0BBC, {1});
        b2 = cpu.ax;
        // The keyboard fills in where the joystick is idle.
        if (std::abs(x) <= DEAD_ZONE_X) {
            x = keyboard_x();
        }
        if (std::abs(y) <= DEAD_ZONE_Y) {
            y = centred(duel_ds8(DUEL_KEY_VERTICAL));
        }
        if (b1 == 0) {
            b1 = duel_ds8(DUEL_KEY_ENTER);
        }
        if (b2 == 0) {
            b2 = duel_ds8(DUEL_KEY_BACKSPACE);
        }
    }
    b.attack[0] = 0;
    // The first button also moves the player's Y from 160 to 159, even if the second button then
    // replaces the attack.
    if (b1 != 0) {
        b.attack[0] = 1;
        if (duel_fighter_word(DUEL_FIGHTER_Y, 0) == 160) {
            duel_set_fighter_word(DUEL_FIGHTER_Y, 0, 159);
        }
    }
    // Tested last, so the second button wins when both are down.
    if (b2 != 0) {
        b.attack[0] = 2;
    }
    x = std::abs(x) <= DEAD_ZONE_X ? 0 : sign(x, 0x0C40);
    y = std::abs(y) <= DEAD_ZONE_Y ? 0 : sign(y, 0x0C5C);
    b.x_input = x;
    // Packs the two signs into an index 0..8 with 4 as the centre, the order of the state row's
    // nine next-state bytes. For example x = 1, y = -1 gives 2.
    b.direction = static_cast<int16_t>(3 * y + x + 4);
}

void duel_hot_keys(DuelBout& b)
{
    // Each step takes at most one key; the pass keeps the last one taken.
    b.key = -1;
    // The BIOS read waits for a key, so it is made only when one is already there. Otherwise the
    // key stays -1, which matches no case below.
    if (duel_gate(DUEL_CALL_KEY_READY, 0x0CE0) == 0) {
        duel_call(rtl_duel_bios_keyboard, 0x0CEA, {0});
        b.key = static_cast<int16_t>(cpu.ax);
    }
    switch (static_cast<uint16_t>(b.key)) {
    case KEY_ALT_Q:
        // Never returns, so no break is needed.
        quit_game();
    case KEY_ALT_J:
        if (duel_ds16(DUEL_JOYSTICK_ON) != 0) {
            duel_gate(DUEL_CALL_JOYSTICK_CALIBRATE, 0x0D70);
        }
        break;
    case KEY_ALT_V:
        duel_call(duel_toggle_sound, 0x0D84);
        break;
    case KEY_SPACE:
        pause();
        break;
    default:
        break;
    }
}
