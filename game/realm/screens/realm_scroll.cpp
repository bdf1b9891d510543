// The message scroll: a framed box of a scroll style over a tiled or
// plain background, with up to two portraits or pictures, the style's text
// with its fields filled in, the option rows of a menu and the style's
// sound. It draws only on the screen: whatever a damaged style, picture or
// cell list would put outside 320 by 200 is clipped or left out.
#include <algorithm>
#include <cstdio>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"

namespace {

// Builds a message box from a style record. draw_message_scroll blanks the screen, loads a picture
// if the style needs one, paints background and portraits, expands and measures the text, then
// fills the box, writes the text and draws the frame. The routines share REALM_TEXT_BUFFER as work
// space: the picture's file name and the sixth cell list are both put there, so both steps must
// come before the scroll's own text. A portrait marked to be shown last is left to
// realm_dissolve_scroll_portrait, which also turns the screen on and plays the sound.
constexpr TraceId ID_DRAW_SCROLL = realm_trace_id(0x1EAA, 0x04A2);
constexpr TraceId ID_PAINT_BACKGROUND = realm_trace_id(0x1EAA, 0x113E);
constexpr TraceId ID_PAINT_CELL_LIST = realm_trace_id(0x1EAA, 0x12F4);
constexpr TraceId ID_DRAW_PORTRAIT = realm_trace_id(0x1EAA, 0x13F4);
constexpr TraceId ID_PORTRAIT_NAME = realm_trace_id(0x1EAA, 0x16CC);
constexpr TraceId ID_DISSOLVE = realm_trace_id(0x1EAA, 0x0B66);

constexpr int SCREEN_W = 320, SCREEN_H = 200;
constexpr int OPTION_COUNT = 9;
// Ends a style's option list before its ninth entry.
constexpr uint16_t NO_TEXT = 0xFFFF;
// A name under a portrait keeps 25 characters.
constexpr size_t PORTRAIT_NAME_CHARS = 25, DROPPED_TITLE_CHARS = 5;
constexpr size_t PICTURE_NAME_CHARS = 9, CELL_LIST_CHARS = REALM_TEXT_BUFFER_CHARS;

// The screen constants are addresses in the data segment; the word stored there is what the
// drawing calls take.
uint16_t screen(uint16_t word)
{
    return realm_ds16(word);
}

// The style's record, or none for a number outside the table or an entry
// never loaded.
bool style_record(uint16_t style, RealmFar& out)
{
    // Checked before the table is read, since an index past its end would take other data for a
    // far pointer. Entries are 4 bytes, so style 3 lies 12 bytes in.
    if (style >= REALM_SCROLL_STYLE_ROOM) {
        return false;
    }
    out = realm_ds_far(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * style));
    return !out.null();
}

uint8_t style8(RealmFar r, uint16_t field)
{
    return pc_realm_mem_read8(r.segment, static_cast<uint16_t>(r.offset + field));
}
uint16_t style16(RealmFar r, uint16_t field)
{
    return pc_realm_mem_read16(r.segment, static_cast<uint16_t>(r.offset + field));
}
// Writes into the loaded style record itself, so a value changed while drawing is still there when
// the same style is drawn again.
void set_style8(RealmFar r, uint16_t field, uint8_t v)
{
    pc_realm_mem_write8(r.segment, static_cast<uint16_t>(r.offset + field), v);
}

bool picture_record(uint16_t k, RealmFar& out)
{
    if (k >= REALM_SCROLL_PICTURE_ROOM) {
        return false;
    }
    out = realm_ds_far(static_cast<uint16_t>(REALM_SCROLL_PICTURE_TABLE + 4 * k));
    return !out.null();
}

// A copy onto the main screen, cut to the screen and to the source page.
void copy_onto_screen(uint16_t source, int sx, int sy, int w, int h, int x, int y, uint16_t ret)
{
    // The four limits are offsets inside the rectangle, so source and target are cut by the same
    // amount. With x = -10 and w = 64, left is 10 and 54 columns land at x 0; with x = 300, right
    // is 20 and only 20 columns are copied.
    int left = std::max({0, -x, -sx}), top = std::max({0, -y, -sy});
    int right = std::min({w, SCREEN_W - x, SCREEN_W - sx}),
        bottom = std::min({h, SCREEN_H - y, SCREEN_H - sy});
    // Nothing is left to copy. Without this test a negative width or height would become a huge
    // unsigned word in the call below.
    if (left >= right || top >= bottom) {
        return;
    }
    realm_gate(GFX_COPY_RECT, ret,
               {screen(source), static_cast<uint16_t>(sx + left), static_cast<uint16_t>(sy + top),
                static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top),
                screen(REALM_MAIN_SCREEN), static_cast<uint16_t>(x + left), static_cast<uint16_t>(y + top)});
}

bool full_graphics()
{
    return realm_hand_over16(hand_over::FULL_GRAPHICS) != 0;
}

// The scroll's sound: the style's own 0 to 27, or the override's.
void scroll_sound(RealmFar r, uint16_t ret)
{
    int16_t override_word = realm_ds16s(REALM_SCROLL_SOUND_OVERRIDE);
    int16_t s;
    // Zero or a positive word means no override. A negative one holds the sound number negated, so
    // -3 plays sound 3.
    if (override_word >= 0) {
        // Read as a signed byte, so FFh is -1 and the style stays silent; the result word then
        // keeps the 0 that draw_message_scroll put there.
        s = static_cast<int8_t>(style8(r, realm_style::SOUND));
        if (s < 0 || s >= REALM_SOUND_COUNT) {
            return;
        }
    } else {
        s = static_cast<int16_t>(-override_word);
    }
    realm_set_ds16(REALM_SCROLL_SOUND_RESULT,
                   realm_screens_call(realm_play_sound, ret, {static_cast<uint16_t>(s)}));
}

void append_work_text(const std::string& text)
{
    std::string work = realm_ds_text(REALM_TEXT_BUFFER, REALM_TEXT_BUFFER_CHARS);
    realm_set_ds_text(REALM_TEXT_BUFFER, work + text, REALM_TEXT_BUFFER_CHARS);
}

// Returns a copy, because the expanded text lies in one fixed place that the next expansion uses
// again.
std::string expanded(uint16_t n, uint16_t ret)
{
    realm_screens_call(realm_expand_text, ret, {n});
    return realm_ds_text(REALM_EXPANDED_TEXT, REALM_TEXT_BUFFER_CHARS);
}

void line(int x1, int y1, int x2, int y2, uint16_t colour, uint16_t ret)
{
    realm_screens_call(realm_draw_line, ret,
                       {screen(REALM_MAIN_SCREEN), static_cast<uint16_t>(x1), static_cast<uint16_t>(y1),
                        static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), colour});
}

// Loads picture k of the list onto page 1; a library that does not open
// gives no picture and one line naming it.
void load_scroll_picture(uint16_t k)
{
    RealmFar p;
    if (!picture_record(k, p)) {
        return;
    }
    std::string name = realm_read_text(p.segment, p.offset, PICTURE_NAME_CHARS);
    // The file name is built in the scroll's text buffer and destroys what was there, so this has
    // to run before the message text is stored.
    realm_set_ds_text(REALM_TEXT_BUFFER, name + realm_ds_text(REALM_PICTURE_SUFFIX, 8),
                      REALM_TEXT_BUFFER_CHARS);
    if (realm_link_call(&RealmLinks::realm_open_data_file, 0x0560, {REALM_PICTURE_LIBRARY}) == 0) {
        std::fprintf(stderr, "realm: %s\n", realm_ds_text(REALM_PICTURE_LIBRARY, 64).c_str());
        return;
    }
    realm_link_call(&RealmLinks::realm_load_picture, 0x0570, {REALM_TEXT_BUFFER, 1});
    realm_link_call(&RealmLinks::realm_close_data_file, 0x0578);
}

} // namespace

void realm_paint_scroll_background()
{
    realm_enter(ID_PAINT_BACKGROUND);
    RealmFrame f;
    uint16_t tile = f.arg(0);
    // Tiles 0 to 29 are cells of 32 by 20 in the lower right of the picture screen, six to a row.
    // Tile 13 is column 1, row 2, so it is taken from (160, 140).
    if (tile < 30) {
        uint16_t sx = static_cast<uint16_t>(128 + 32 * (tile % 6)),
                 sy = static_cast<uint16_t>(100 + 20 * (tile / 6));
        for (uint16_t i = 0; i < 6; ++i) {
            uint16_t selector = f.arg(1 + i);
            // Each of the six words selects one cell list for the same tile; 0 means that list is
            // not used.
            if (selector != 0) {
                realm_screens_call(realm_paint_cell_list, 0x1190, {i, selector, sx, sy});
            }
        }
    } else if (!full_graphics()) {
        realm_screens_call(realm_fill_rect, 0x11D0,
                           {screen(REALM_MAIN_SCREEN), 0, 0, 320, 200, static_cast<uint16_t>(tile - 30)});
    }
    f.leave();
    realm_return();
}

void realm_paint_cell_list()
{
    realm_enter(ID_PAINT_CELL_LIST);
    RealmFrame f;
    uint16_t list = f.arg(0), selector = f.arg(1), sx = f.arg(2), sy = f.arg(3);
    std::string cells;
    // Lists 0 to 4 are tables of 16 texts, 32 bytes apart; list 5 goes through a table of far
    // pointers. A selector out of range or a null pointer leaves the list empty and paints
    // nothing.
    if (list < 5) {
        if (selector < 16) {
            cells = realm_table_text(static_cast<uint16_t>(REALM_CELL_LISTS + 32 * list), selector,
                                     CELL_LIST_CHARS);
        }
    } else if (list == 5 && selector < REALM_CELL_LIST_ROOM) {
        RealmFar p = realm_ds_far(static_cast<uint16_t>(REALM_CELL_LIST_TABLE + 4 * selector));
        if (!p.null()) {
            cells = realm_read_text(p.segment, p.offset, CELL_LIST_CHARS);
        }
        realm_set_ds_text(REALM_TEXT_BUFFER, cells, CELL_LIST_CHARS);
    }
    for (char b : cells) {
        // Cells are stored with their bits inverted: the high half is the column, the low half the
        // row. A byte CBh becomes 34h, column 3 and row 4, painted at (96, 80). Columns and rows
        // from 10 on lie outside the screen, and copy_onto_screen drops them.
        uint8_t n = static_cast<uint8_t>(~static_cast<uint8_t>(b));
        copy_onto_screen(REALM_PICTURE_SCREEN, sx, sy, 32, 20, 32 * (n >> 4), 20 * (n & 0x0F), 0x1340);
    }
    f.leave();
    realm_return();
}

int realm_portrait_name_band(uint16_t person, uint16_t x, uint16_t y, uint16_t ret)
{
    realm_screens_call(realm_compose_person_name, ret, {person});
    std::string name = realm_ds_text(REALM_NAME_ENTRY_TEXT, PORTRAIT_NAME_CHARS);
    // Person 5, and everyone in stage 3, is shown without the first five characters of the
    // composed name; a name of five or fewer becomes empty.
    if (person == 5 || realm_ds16(REALM_GAME_STAGE) == 3) {
        name = name.size() > DROPPED_TITLE_CHARS ? name.substr(DROPPED_TITLE_CHARS) : "";
    }
    // The name lies in the routine's frame, as the game kept it.
    uint16_t buffer = static_cast<uint16_t>(cpu.sp - 32);
    // The stack pointer is lowered past the buffer so that the words pushed by the calls below
    // cannot overwrite the name. It is raised by the same 32 at the end, so a return added in
    // between would leave the stack out of step.
    cpu.sp = static_cast<uint16_t>(cpu.sp - 32);
    realm_set_ds_text(buffer, name, PORTRAIT_NAME_CHARS);
    uint16_t names = screen(REALM_SECOND_SCREEN);
    int16_t w = static_cast<int16_t>(
        realm_screens_call(realm_string_width, static_cast<uint16_t>(ret + 0x10), {names, buffer}));
    // Centres the name under 64 pixels: a width of 40 at x 10 gives 22. A name wider than the
    // portrait hangs over on both sides, so a width of 80 at x 10 gives 2.
    int cx = static_cast<int16_t>(x) + (64 - w) / 2;
    // Portraits are 100 rows high, so the band covers their rows 90 to 97.
    int band_y = static_cast<int>(y) + 90;
    if (band_y < SCREEN_H && cx - 1 < SCREEN_W && cx + w + 1 > 0) {
        realm_screens_call(realm_fill_rect, static_cast<uint16_t>(ret + 0x20),
                           {names, static_cast<uint16_t>(cx - 1), static_cast<uint16_t>(band_y),
                            static_cast<uint16_t>(w + 2), 8, 0});
        realm_set_ds16(static_cast<uint16_t>(names + realm_window::TEXT_COLOUR), 15);
        // The band may be drawn while the name is left out: the text needs its full width and 8
        // rows on the screen. A portrait at y 101 still gets its name, one at y 102 only the band.
        if (cx >= 0 && cx + w <= SCREEN_W && band_y + 1 + 8 <= SCREEN_H) {
            realm_screens_call(realm_draw_text, static_cast<uint16_t>(ret + 0x30),
                               {names, static_cast<uint16_t>(cx), static_cast<uint16_t>(band_y + 1), buffer});
        }
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp + 32);
    return cx;
}

void realm_draw_portrait_name()
{
    realm_enter(ID_PORTRAIT_NAME);
    RealmFrame f;
    RealmFar r;
    if (style_record(f.arg(1), r)) {
        // Slot 0 is the first place of the style; any other number means the second.
        uint16_t slot = static_cast<uint16_t>(f.arg(2) == 0 ? realm_style::SLOT0 : realm_style::SLOT1);
        realm_portrait_name_band(f.arg(0), style16(r, static_cast<uint16_t>(slot + realm_slot::X)),
                                 style8(r, static_cast<uint16_t>(slot + realm_slot::Y)), 0x16D8);
    }
    f.leave();
    realm_return();
}

void realm_draw_scroll_portrait()
{
    realm_enter(ID_DRAW_PORTRAIT);
    RealmFrame f;
    uint16_t style = f.arg(0), slot_number = f.arg(1);
    RealmFar r;
    if (style_record(style, r)) {
        uint16_t slot = static_cast<uint16_t>(slot_number == 0 ? realm_style::SLOT0 : realm_style::SLOT1);
        // The person comes from the message's first or second parameter, matching the slot. Only
        // kind 0 uses it.
        uint16_t p = realm_ds16(slot_number == 0 ? REALM_MESSAGE_PARAM1 : REALM_MESSAGE_PARAM2);
        uint16_t kind = style16(r, static_cast<uint16_t>(slot + realm_slot::KIND));
        int x = static_cast<int16_t>(style16(r, static_cast<uint16_t>(slot + realm_slot::X)));
        int y = style8(r, static_cast<uint16_t>(slot + realm_slot::Y));
        auto name = [&](uint16_t person) {
            realm_screens_call(realm_draw_portrait_name, 0x1480, {person, style, slot_number});
        };
        // Kinds 0 to 4 take a fixed or chosen cell of 64 by 100 from the picture screen, FFFFh is
        // an empty slot, and higher kinds are numbers in the picture table.
        switch (kind) {
        case 0xFFFF:
            break;
        case 0:
            // Persons 0 to 4 stand side by side in the upper row, so person 3 starts at x 192;
            // person 5 is first in the lower row. A higher number copies no portrait but still
            // goes to the name routine.
            if (p == 5) {
                copy_onto_screen(REALM_PICTURE_SCREEN, 0, 100, 64, 100, x, y, 0x1440);
            } else if (p < 5) {
                copy_onto_screen(REALM_PICTURE_SCREEN, 64 * p, 0, 64, 100, x, y, 0x1450);
            }
            name(p);
            break;
        case 1:
            copy_onto_screen(REALM_PICTURE_SCREEN, 0, 100, 64, 100, x, y, 0x14A0);
            name(5);
            break;
        case 2:
            copy_onto_screen(REALM_PICTURE_SCREEN, 64, 100, 64, 100, x, y, 0x14C0);
            break;
        case 3:
            // The same cell as person 4 of kind 0, but drawn without a name.
            copy_onto_screen(REALM_PICTURE_SCREEN, 256, 0, 64, 100, x, y, 0x14E0);
            break;
        case 4:
            copy_onto_screen(REALM_PICTURE_SCREEN, 0, 0, 64, 100, x, y, 0x1500);
            name(0);
            break;
        default: {
            RealmFar picture;
            // Needs a full-graphics word of exactly 1, the same condition under which
            // draw_message_scroll loads a picture. Width and height come from the picture's own
            // record.
            if (realm_hand_over16(hand_over::FULL_GRAPHICS) == 1 && picture_record(kind, picture)) {
                int w = static_cast<int16_t>(pc_realm_mem_read16(
                    picture.segment, static_cast<uint16_t>(picture.offset + REALM_PICTURE_RECORD_WIDTH)));
                int h = pc_realm_mem_read8(
                    picture.segment, static_cast<uint16_t>(picture.offset + REALM_PICTURE_RECORD_HEIGHT));
                copy_onto_screen(REALM_BACKGROUND_SCREEN, 0, 0, w, h, x, y, 0x1560);
            }
            break;
        }
        }
    }
    f.leave();
    realm_return();
}

void realm_dissolve_scroll_portrait()
{
    realm_enter(ID_DISSOLVE);
    RealmFrame f;
    uint16_t style = f.arg(0), slot = f.arg(1);
    RealmFar r;
    if (style_record(style, r)) {
        // Copies the scroll as it stands, still without this portrait, to the background screen;
        // the portrait is drawn on the main screen only afterwards.
        realm_gate(GFX_COPY_RECT, 0x0B80,
                   {screen(REALM_MAIN_SCREEN), 0, 0, 320, 200, screen(REALM_BACKGROUND_SCREEN), 0, 0});
        realm_screens_call(realm_draw_scroll_portrait, 0x0B8C, {style, slot});
        realm_gate(GFX_SCREEN_ON, 0x0B94);
        scroll_sound(r, 0x0BB0);
        // Keys pressed while the sound played are dropped and the joystick must come to rest, so
        // that neither is taken as an answer to the scroll.
        realm_call_far(realm_flush_keyboard, 0x0BC0);
        realm_call_far(realm_wait_joystick_idle, 0x0BC5);
        realm_call_far(realm_delay_ticks, 0x0BCE, {10});
        realm_gate(GFX_DISSOLVE_PAGE, 0x0BDA, {1});
    }
    f.leave();
    realm_return();
}

void draw_message_scroll()
{
    realm_enter(ID_DRAW_SCROLL);
    RealmFrame f;
    uint16_t style = f.arg(0);
    realm_set_ds16(REALM_LAST_SCROLL_TEXT, style);
    // Each scroll starts without the answer of an earlier one's sound.
    realm_set_ds16(REALM_SCROLL_SOUND_RESULT, 0);
    RealmFar r;
    // An unknown style draws nothing, but it has already been noted as the last scroll and the
    // sound result is 0. The frame must be left on this path too.
    if (!style_record(style, r)) {
        f.leave();
        realm_return();
        return;
    }
    uint16_t main = screen(REALM_MAIN_SCREEN);
    uint16_t x = style16(r, realm_style::X), y = style8(r, realm_style::Y),
             w = style16(r, realm_style::WIDTH);
    bool plain = realm_hand_over16(hand_over::DISPLAY_KIND) == 0;

    realm_screens_call(realm_set_border_colour, 0x04B4, {0});
    // The screen stays off while the scroll is put together. It comes on again either near the end
    // of this routine or inside the dissolve, depending on whether a portrait is shown last.
    realm_gate(GFX_SCREEN_OFF, 0x04B9);
    // Read as signed, so that an empty slot, FFFFh, counts as -1 and does not pass the test for a
    // picture number above 4.
    int16_t kind0 = static_cast<int16_t>(style16(r, realm_style::SLOT0 + realm_slot::KIND));
    if (realm_hand_over16(hand_over::FULL_GRAPHICS) == 1 && kind0 > 4) {
        load_scroll_picture(static_cast<uint16_t>(kind0));
    }
    realm_gate(GFX_PICTURE_PALETTE, 0x0580, {REALM_SCROLL_PALETTE_A, REALM_SCROLL_PALETTE_B});
    realm_screens_call(realm_paint_scroll_background, 0x05C0,
                       {style8(r, realm_style::BACKGROUND), style8(r, realm_style::CELL_LISTS),
                        style8(r, realm_style::CELL_LISTS + 1), style8(r, realm_style::CELL_LISTS + 2),
                        style8(r, realm_style::CELL_LISTS + 3), style8(r, realm_style::CELL_LISTS + 4),
                        style8(r, realm_style::CELL_LISTS + 5)});
    bool last0 = style8(r, realm_style::SLOT0 + realm_slot::APPEARANCE) == realm_slot::SHOWN_LAST;
    bool last1 = style8(r, realm_style::SLOT1 + realm_slot::APPEARANCE) == realm_slot::SHOWN_LAST;
    if (!last0) {
        realm_screens_call(realm_draw_scroll_portrait, 0x05E0, {style, 0});
    }
    if (!last1) {
        realm_screens_call(realm_draw_scroll_portrait, 0x05F0, {style, 1});
    }
    realm_screens_call(realm_set_border_colour, 0x0600, {style8(r, realm_style::BORDER)});
    realm_set_ds_text(REALM_TEXT_BUFFER, expanded(style16(r, realm_style::TEXT), 0x0610),
                      REALM_TEXT_BUFFER_CHARS);

    // Uses the same origin, width and line height as the drawing call further down; if the two
    // differ, box height and option rows no longer fit the text. DX holds the y where the text
    // ends and must be read straight after the call.
    auto measure = [&](uint16_t ret) {
        realm_screens_call(realm_measure_text_wrapped, ret,
                           {main, REALM_TEXT_BUFFER, static_cast<uint16_t>(w - 10),
                            static_cast<uint16_t>(x + 5), static_cast<uint16_t>(y + 5), 10});
        realm_set_ds16(REALM_SCROLL_TEXT_END, cpu.ax);
        realm_set_ds16(REALM_SCROLL_TEXT_END + 2, cpu.dx);
        return cpu.dx;
    };
    if (style8(r, realm_style::OPTIONS_ON) >= 2) {
        append_work_text(realm_ds_text(REALM_OPTIONS_LEAD, 8));
        // Measured with the lead text already added, so the first option row starts just below it.
        uint16_t row_y = static_cast<uint16_t>(measure(0x0680) + 1);
        // Rows begin 18 pixels left of the box, as 40 gives 22. With x at 21 or less they begin at
        // 0, so the subtraction cannot wrap.
        uint16_t row_x = x > 21 ? static_cast<uint16_t>(x - 18) : 0;
        uint16_t n = 0;
        for (uint16_t i = 0; i < OPTION_COUNT; ++i) {
            uint16_t t = style16(r, static_cast<uint16_t>(realm_style::OPTIONS + 2 * i));
            if (t == NO_TEXT) {
                break;
            }
            // A zero word hides an option without leaving a gap. With the words 1, 0, 1 the two
            // rows hold options 0 and 2, and the third word of each 6-byte row is what leads from
            // the row back to the option.
            if (f.arg(1 + i) != 0) {
                append_work_text(expanded(t, 0x06C0) + realm_ds_text(REALM_OPTION_END, 8));
                uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * n);
                realm_set_ds16(row, row_x);
                realm_set_ds16(static_cast<uint16_t>(row + 2), row_y);
                realm_set_ds16(static_cast<uint16_t>(row + 4), i);
                // Steps by the line height of the wrapped text, so each option has to fit on one
                // line; one that wrapped would put the rows after it out of line.
                row_y = static_cast<uint16_t>(row_y + 10);
                ++n;
            }
        }
        realm_set_ds16(REALM_CHOICE_ROW_COUNT, n);
    }
    uint16_t end = measure(0x0760);
    // Three pixels are kept below the text: with y 20 and an end at 100 the height is 83. It is
    // kept as one byte, as the style record stores it.
    uint8_t h = static_cast<uint8_t>(static_cast<uint8_t>(end) - static_cast<uint8_t>(y) + 3);
    set_style8(r, realm_style::HEIGHT, h);

    int8_t fill = static_cast<int8_t>(style8(r, realm_style::FILL));
    bool do_fill = true;
    // A negative fill means no fill, so the painted background shows through the box. The plain
    // display does not allow that: it gets colour 0 and frame 0 instead, and the record keeps
    // these values.
    if (fill >= 0) {
        if (plain) {
            set_style8(r, realm_style::FILL, 0);
        }
    } else if (!plain) {
        do_fill = false;
    } else {
        set_style8(r, realm_style::FILL, 0);
        set_style8(r, realm_style::FRAME, 0);
    }
    if (do_fill) {
        realm_screens_call(
            realm_fill_rect, 0x07C0,
            {main, x, y, w, h, static_cast<uint16_t>(static_cast<int8_t>(style8(r, realm_style::FILL)))});
    }
    if (plain) {
        set_style8(r, realm_style::COLOURS, 0x9F);
    }
    // Only the low four bits are the text colour; the 9Fh set for the plain display gives 15.
    realm_set_ds16(static_cast<uint16_t>(main + realm_window::TEXT_COLOUR),
                   static_cast<uint16_t>(style8(r, realm_style::COLOURS) & 0x0F));
    realm_screens_call(realm_draw_text_wrapped, 0x0800,
                       {main, REALM_TEXT_BUFFER, static_cast<uint16_t>(w - 10), static_cast<uint16_t>(x + 5),
                        static_cast<uint16_t>(y + 5), 10});

    uint16_t colour = plain ? 15 : style8(r, realm_style::FRAME_COLOUR);
    uint8_t frame = style8(r, realm_style::FRAME);
    if (frame == 0 || frame == 1) {
        int X1 = x + 1, X3 = x + 3, X4 = x + w - 4, X2 = x + w - 2;
        int Y1 = y + 1, Y3 = y + 3, Y4 = y + h - 4, Y2 = y + h - 2;
        // One closed path, each line starting where the last one ended, with a 2-pixel step cut
        // into each corner. For x = 10 and w = 100 it runs between columns 11 and 108, one pixel
        // inside the box.
        const int lines[12][4] = {{X3, Y1, X4, Y1}, {X4, Y1, X4, Y3}, {X4, Y3, X2, Y3}, {X2, Y3, X2, Y4},
                                  {X2, Y4, X4, Y4}, {X4, Y4, X4, Y2}, {X4, Y2, X3, Y2}, {X3, Y2, X3, Y4},
                                  {X3, Y4, X1, Y4}, {X1, Y4, X1, Y3}, {X1, Y3, X3, Y3}, {X3, Y3, X3, Y1}};
        for (const auto& l : lines) {
            line(l[0], l[1], l[2], l[3], colour, 0x0880);
        }
    }
    realm_gate(GFX_NOP_12, 0x0A80);
    // With a portrait still to come, screen and sound are left to the dissolve, so that the sound
    // is not played twice.
    if (!last0 && !last1) {
        realm_gate(GFX_SCREEN_ON, 0x0A90);
        scroll_sound(r, 0x0AA0);
    }
    if (last0) {
        realm_screens_call(realm_dissolve_scroll_portrait, 0x0B00, {style, 0});
    } else if (last1) {
        realm_screens_call(realm_dissolve_scroll_portrait, 0x0B10, {style, 1});
    }
    f.leave();
    realm_return();
}
