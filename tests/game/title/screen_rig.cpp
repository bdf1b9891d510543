// The set-up screens' rig.
#include "tests/game/title/screen_rig.h"

#include <gtest/gtest.h>

#include "game/title/title_calls.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"

namespace {

// Turns the drawing rig into a scripted machine for set-up screens. The constructor fills window
// records and sets the wait, key and graphics callbacks and the DOS interrupt hook, so time goes
// on when the program waits or looks for a key and never by the real clock. Boxes and texts are
// copied during the driver call, since the program's tables and buffers may change afterwards. The
// interrupt hook captures nothing and reaches the rig through this pointer, which allows one live
// rig at a time.
TitleScreenRig* screen = nullptr;
std::function<int(uint8_t)> clock_hook;

// The scripted clock is asked first; its 0 means "not answered" and passes the interrupt on to the
// title module's own hook.
int interrupt(uint8_t number)
{
    if (clock_hook) {
        int answered = clock_hook(number);
        if (answered != 0) {
            return answered;
        }
    }
    return mod_title_interrupt_hook(number);
}

std::string ds_string(uint16_t at)
{
    std::string s;
    // Ends at the zero byte or after 200 characters, so a wrong offset cannot run through the
    // whole segment.
    for (uint8_t c; (c = pc_read8(TITLE_DATA_SEGMENT, at)) != 0 && s.size() < 200; ++at) {
        s.push_back(static_cast<char>(c));
    }
    return s;
}

} // namespace

TitleScreenRig::TitleScreenRig()
{
    screen = this;
    put16(TITLE_HAND_OVER_POINTER, 0);
    put16(TITLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
    put16(TITLE_BACK_WINDOW, BACK_RECORD);
    window(BACK_RECORD, 1, 0, 0, 319, 199);
    put16(static_cast<uint16_t>(MAIN_RECORD + TITLE_WINDOW_FONT), 3);
    for (uint16_t k = 0; k < 5; ++k) {
        put16(static_cast<uint16_t>(TITLE_MARKER_IMAGES + 2 * k), static_cast<uint16_t>(0x7000 + k));
    }
    // No character pushed back: the key check asks DOS.
    put16(8814, 0xFFFF);
    // A wait set here takes the place of the base rig's default, so the four timer counters must
    // be moved on here too; as bytes they wrap from 255 to 0.
    wait = [this] {
        ++ticks;
        for (uint16_t i = 0; i < 4; ++i) {
            uint16_t at = static_cast<uint16_t>(TITLE_TIMER_COUNTERS + i);
            put8(at, static_cast<uint8_t>(get8(at) + 1));
        }
    };
    key = [this](int request) -> uint32_t {
        switch (request) {
        case TITLE_CALL_KEY_READY:
            return key_waits() ? 0 : 0xFFFF;
        case TITLE_CALL_READ_KEY: {
            // A read takes the front key even before its tick has come; with an empty script the
            // throw breaks out of the routine under test.
            if (keys.empty()) {
                throw KeysRanOut{};
            }
            uint16_t word = keys.front().word;
            keys.pop_front();
            return word;
        }
        case TITLE_CALL_JOYSTICK_BUTTON: {
            joystick_calls.push_back(request);
            // The button number lies above the four bytes of a far return address.
            uint16_t button = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
            return buttons ? buttons(button, ticks) : 0;
        }
        case TITLE_CALL_JOYSTICK_CALIBRATE:
            joystick_calls.push_back(request);
            return 0;
        case TITLE_CALL_JOYSTICK_DIRECTION:
            joystick_calls.push_back(request);
            return stick ? stick(ticks) : 0;
        default:
            return 0;
        }
    };
    answer = [this](const GfxCall& c) -> uint16_t {
        if (c.entry == GFX_CHAR_WIDTH) {
            return char_width;
        }
        if (c.entry == GFX_SET_COLOUR) {
            colour_ = static_cast<uint8_t>(c.ax >> 8);
        }
        if (c.entry == GFX_FILL_SPANS) {
            // The fill call carries no colour, so the last one set is used; the edges are taken
            // from the first row's entries alone.
            boxes.push_back({c.ax, c.cx, get16(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * c.ax)),
                             get16(static_cast<uint16_t>(TITLE_SPAN_RIGHT + 2 * c.ax)), colour_});
        }
        if (c.entry == GFX_DRAW_TEXT) {
            texts_.push_back({c.args[1], c.args[2], ds_string(c.args[3]),
                              get16(static_cast<uint16_t>(c.args[0] + TITLE_WINDOW_TEXT_COLOUR))});
        }
        return c.entry == GFX_GRAB_IMAGE ? 0x6000 : 0;
    };
    clock_hook = [](uint8_t number) -> int {
        TitleScreenRig& r = *screen;
        if (number != 0x21) {
            return 0;
        }
        uint8_t function = static_cast<uint8_t>(cpu.ax >> 8);
        // The clock moves before the key is looked for, so a polling loop comes to an end: from
        // second 1000, a key set for second 1003 is seen at the third look.
        if (function == 0x0B) {
            ++r.clock_seconds;
            ++r.ticks;
            pc_set_lo(cpu.ax, r.key_waits() ? 0xFF : 0);
            return 1;
        }
        if (function == 0x48) {
            // The segment is the same whatever the size asked for, so two blocks share their
            // bytes.
            cpu.ax = TitleScreenRig::BLOCK_SEGMENT;
            cpu.cf = 0;
            return 1;
        }
        if (function == 0x2A) {
            cpu.cx = 1990;
            cpu.dx = 0x0101;
            cpu.cf = 0;
            return 1;
        }
        if (function == 0x2C) {
            // Hours and minutes go to CH and CL, seconds to DH: 1000 seconds are 0:16:40, so CX is
            // 0010h and DX 2800h.
            uint32_t s = r.clock_seconds % 86400;
            cpu.cx = static_cast<uint16_t>(((s / 3600) << 8) | (s / 60 % 60));
            cpu.dx = static_cast<uint16_t>((s % 60) << 8);
            cpu.cf = 0;
            return 1;
        }
        return 0;
    };
    runtime_hooks.interrupt_hook = interrupt;
}

TitleScreenRig::~TitleScreenRig()
{
    // The hook goes before the pointer, because it uses the rig without a null check.
    clock_hook = nullptr;
    screen = nullptr;
}

bool TitleScreenRig::key_waits() const
{
    if (keys.empty()) {
        return false;
    }
    // The front key alone decides: a later key with an earlier tick waits behind it.
    return keys_by_second ? static_cast<uint32_t>(keys.front().tick) <= clock_seconds
                          : keys.front().tick <= ticks;
}

void TitleScreenRig::with_joystick()
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::JOYSTICK_PRESENT, 1);
}

std::vector<DrawnText> TitleScreenRig::texts() const
{
    return texts_;
}

std::vector<DrawnLine> TitleScreenRig::lines() const
{
    std::vector<DrawnLine> out;
    for (const GfxCall& c : calls_of(GFX_DRAW_LINE)) {
        out.push_back({c.ax, c.bx, c.cx, c.dx});
    }
    return out;
}

std::vector<std::vector<uint16_t>> TitleScreenRig::images() const
{
    std::vector<std::vector<uint16_t>> out;
    for (const GfxCall& c : calls_of(GFX_DRAW_IMAGE)) {
        out.push_back({c.args[1], c.args[2], c.args[3]});
    }
    return out;
}
