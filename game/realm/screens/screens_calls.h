// What the screens' routines share: the joystick calls they make by
// number, and small bounded text moves between the data segment and far
// memory (a damaged table or text never writes past its buffer).
#pragma once

#include <cstdint>
#include <string>

#include "game/realm/core/realm_entry.h"

enum RealmScreenCall : int {
    REALM_CALL_JOYSTICK_CALIBRATE = 96,
    REALM_CALL_JOYSTICK_DIRECTION = 97,
};

// The line clipper's rounded quotient of P by D (halved divisor D >> 1);
// an overflow takes the handler's saturated quotient when int 00h holds
// the clipper's handler. `divide_at` is where the divide stands.
int16_t realm_clip_quotient(int32_t p, int16_t d, uint16_t divide_at);

// A zero-terminated text at segment:offset, at most `limit` characters.
std::string realm_read_text(uint16_t segment, uint16_t offset, size_t limit);
inline std::string realm_ds_text(uint16_t offset, size_t limit)
{
    return realm_read_text(REALM_DATA_SEGMENT, offset, limit);
}
// Writes the text and its zero, cut to `limit` characters.
void realm_write_text(uint16_t segment, uint16_t offset, const std::string& text, size_t limit);
inline void realm_set_ds_text(uint16_t offset, const std::string& text, size_t limit)
{
    realm_write_text(REALM_DATA_SEGMENT, offset, text, limit);
}
// The text whose DS offset is word k of a table at DS:base.
inline std::string realm_table_text(uint16_t base, uint16_t k, size_t limit)
{
    return realm_ds_text(realm_ds16(static_cast<uint16_t>(base + 2 * k)), limit);
}
// The far pointer at DS:offset (offset word, then segment word).
struct RealmFar {
    uint16_t offset, segment;
    bool null() const { return offset == 0 && segment == 0; }
};
inline RealmFar realm_ds_far(uint16_t at)
{
    return {realm_ds16(at), realm_ds16(static_cast<uint16_t>(at + 2))};
}
inline void realm_set_ds_far(uint16_t at, RealmFar p)
{
    realm_set_ds16(at, p.offset);
    realm_set_ds16(static_cast<uint16_t>(at + 2), p.segment);
}

// Calls the screen routine as a far routine of this program.
inline uint16_t realm_screens_call(void (*routine)(), uint16_t ret, std::initializer_list<uint16_t> args = {})
{
    return realm_call_far(routine, ret, args);
}

// The main screen's window offset.
inline uint16_t realm_main_window()
{
    return realm_ds16(REALM_MAIN_SCREEN);
}
// The width of `work_text` on the main screen.
uint16_t realm_work_text_width(uint16_t ret);
// The text in `work_text` drawn in black at (x, text_y) of the main screen
// on a white area from x - 5 and `top`, w + 10 wide and h high, framed in
// black on the rows top - 1 and top + h: the idle prompt, the hint and the
// option boxes. `inside` draws more before the frame.
void realm_boxed_text(uint16_t x, uint16_t w, uint16_t top, uint16_t h, uint16_t text_y, uint16_t ret,
                      void (*inside)() = nullptr);
// Alt+F5 at display kind 2: int 10h with AX = 008Eh through the register
// record at DS:record.
void realm_screens_video_mode_8e(uint16_t record);
