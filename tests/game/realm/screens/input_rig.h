// The screens' input in direct mode: the ScreensRig with a clock of timer
// ticks (18 a second) that every key poll and every idle pass moves on,
// keys that become ready at a given tick, a scripted joystick, and the
// calls of the program's routines recorded with their words. A wait that
// runs past its budget fails the case instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc/hooks.h"
#include "tests/game/realm/screens/screens_rig.h"

class InputRig : public ScreensRig {
  public:
    static constexpr uint32_t TICKS_PER_SECOND = 18;
    struct Call {
        TraceId id;
        std::vector<uint16_t> words; // the first twelve words of the call
    };

  protected:
    InputRig();

    // A key ready at once, or from a time (seconds after the rig started).
    void press(uint16_t key);
    void press_at(uint32_t second, uint16_t key);
    // A key a second after now and after the key before it, so that each
    // comes after the flush of the wait that reads it.
    void soon(uint16_t key);
    // Writes a text of the data segment.
    void put_text(uint16_t offset, const std::string& text);
    std::string text_at(uint16_t offset) const;

    std::vector<Call> calls_of(TraceId id) const;
    int calls(TraceId id) const { return static_cast<int>(calls_of(id).size()); }
    // The TraceIds of the given routines, in order, the others left out.
    std::vector<TraceId> order_of(const std::vector<TraceId>& wanted) const;

  public:
    struct TimedKey {
        uint32_t tick;
        uint16_t key;
    };
    std::deque<TimedKey> timed_keys;
    // Runs as each key is read, before the program sees it.
    std::function<void(uint16_t key)> on_read;
    uint32_t tick = 0;
    uint32_t tick_budget = 18 * 600;
    // Joystick: the answers of service 97 in turn, then `stick`; a joystick
    // is present when `joystick` is set before the call.
    std::deque<uint16_t> stick_answers;
    uint16_t stick = 0;
    std::vector<Call> routine_calls;
    // Ticks at which the routines were entered, beside routine_calls.
    std::vector<uint32_t> call_ticks;

    static InputRig* input;
};

// Key words of the tests.
namespace keys {
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, ESC = 0x011B, F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00,
                   ALT_S = 0x1F00, ALT_R = 0x1300, ALT_N = 0x3100, ALT_V = 0x2F00, ALT_Z = 0x2C00,
                   ALT_J = 0x2400, ALT_Q = 0x1000, ALT_F5 = 0x6C00, UP = 0x4800, DOWN = 0x5000, LEFT = 0x4B00,
                   RIGHT = 0x4D00;
constexpr uint16_t of(char c)
{
    return static_cast<uint8_t>(c);
}
} // namespace keys

// TraceIds of the screens' routines.
namespace ids {
constexpr TraceId READ_KEY = 0x1CEC1246, WAIT = 0x1CEC0002, WAIT_NO_HOTKEYS = 0x1CEC00AA,
                  BOX_NUMBER = 0x1CEC014E, WAIT_OPTIONS = 0x1CEC01F6, MENU = 0x1CEC02B8,
                  FIGHT_RESULT = 0x10000602, OPTION_BOX = 0x1CEC17BC, FULL_GRAPHICS = 0x1CEC18B4,
                  MUSIC_EFFECTS = 0x1CEC1A1A, CALIBRATE = 0x1CEC1938, NEW_GAME = 0x1CEC1628,
                  CHOICE_LIST = 0x1CEC0846, MOVE_POINTER = 0x1CEC11CA, POINTED_PERSON = 0x1CEC107E,
                  EDIT_TEXT = 0x1CEC0476, INSERT_CHAR = 0x1CEC06DC, DELETE_CHAR = 0x1CEC06B4,
                  STATUS_SCROLL = 0x2209000E, STRATEGIC_MAP = 0x23390000, DRAW_SCROLL = 0x1EAA04A2,
                  FILL_RECT = 0x168C0604, DRAW_TEXT = 0x2990008A, DRAW_TEXT_CENTRED = 0x299000F2,
                  DRAW_LINE = 0x168C04FC, TILE_CELLS = 0x1EAA11E2, BORDER = 0x1EAA17B8, RANDOM = 0x29F7000E,
                  DELAY = 0x29F70048, SAVE_RESTORE = 0x28170004, EXIT = 0x1000055E, SHUTDOWN = 0x10000574,
                  CHECK_DISK = 0x15680CCC, ABORT_CHECK = 0x100004A8, PLAY_SOUND = 0x1EAA17F6;
} // namespace ids
