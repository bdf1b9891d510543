// The drawing rig for the title's set-up screens: a tick a wait, keys that
// wait from a tick on, a scripted joystick, a clock that goes on a second
// (and a tick) each time the program looks for a key through DOS, and what
// the driver was asked to draw (texts with their colour, boxes, lines).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/title/draw_rig.h"

struct DrawnText {
    uint16_t x, y;
    std::string text;
    uint16_t colour;
};
struct DrawnBox {
    uint16_t first_row, last_row, left, right;
    uint8_t colour;
};
struct DrawnLine {
    uint16_t x1, y1, x2, y2;
};
struct TimedKey {
    uint16_t word;
    int tick; // waits from this tick (or this second of the clock) on
};

class TitleScreenRig : public TitleDrawRig {
  public:
    // Where DOS gives every memory block asked for.
    static constexpr uint16_t BLOCK_SEGMENT = 0x7000;

  protected:
    static constexpr uint16_t BACK_RECORD = 390;

    TitleScreenRig();
    ~TitleScreenRig() override;

    // Texts, boxes and lines in call order; image draws as (x, y, segment).
    std::vector<DrawnText> texts() const;
    std::vector<DrawnBox> boxes;
    std::vector<DrawnLine> lines() const;
    std::vector<std::vector<uint16_t>> images() const;
    // Forgets what was drawn so far.
    void forget_drawing()
    {
        calls.clear();
        boxes.clear();
        texts_.clear();
    }
    // The HandOverRecord's joystick word and the stick's answers.
    void with_joystick();

    int ticks = 0;
    uint32_t clock_seconds = 1000;
    // Keys by tick; with `keys_by_second` by the clock's seconds.
    std::deque<TimedKey> keys;
    bool keys_by_second = false;
    // What call 97 answers (horizontal low byte, vertical high byte) and
    // call 95 (button 0 or 1) at the present tick.
    std::function<uint16_t(int tick)> stick;
    std::function<uint16_t(uint16_t button, int tick)> buttons;
    std::vector<int> joystick_calls; // 95, 96, 97 in order
    uint16_t char_width = 6;

    bool key_waits() const;

  private:
    uint8_t colour_ = 0;
    std::vector<DrawnText> texts_;
};

// Thrown when the program reads a key the script does not have.
struct KeysRanOut {};
