// The map of the 48 provinces and the choice of the home province: each
// region a list of pixel runs filled in its own colour, a blinking
// selection moved by the arrow and corner keys or the joystick, the
// region's panel beside it.
#include <algorithm>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "machine/programs/hand_over.h"

namespace {

// Turns the region data into run lists, bounds and colours, and lets the player step from region
// to region until one is chosen. The first title_draw_region_map loads the block; that call and
// each later one parse the lists from offset 0, fill the regions and note their colours.
// title_pick_region draws the map, then runs passes timed by the tick counter, looking for a key
// or the stick on each third pass and repainting the selection in alternating colours. The tables
// it fills in the data segment are the ones the panel and painting routines read, so the map has
// to be drawn before a region is shown.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// The high byte is the keyboard scan code and the low byte the ASCII code, as the BIOS returns
// them; the arrow and corner keys have no ASCII code and end in 00.
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_SPACE = 0x3920;
constexpr uint16_t KEY_HOME = 0x4700, KEY_UP = 0x4800, KEY_PGUP = 0x4900, KEY_LEFT = 0x4B00,
                   KEY_RIGHT = 0x4D00, KEY_END = 0x4F00, KEY_DOWN = 0x5000, KEY_PGDN = 0x5100;
// Applies on both sides of zero: -60 to 60 counts as rest, -61 and 61 as deflected.
constexpr int8_t THRESHOLD = 60;
constexpr uint8_t PASS_TICKS = 5; // a pass once the counter has passed it
constexpr uint16_t INPUT_PASSES = 2;

// The decoded length of the region data, kept from the load for every
// parse after it: the data ends there whatever its last list holds.
uint16_t loaded_block = 0;
// Means something only together with loaded_block, the segment it was measured for.
uint16_t loaded_length = 0;

// The decoded length is known only for the block loaded here; for another segment the full block
// size is the limit.
uint16_t data_length(uint16_t segment)
{
    return segment == loaded_block ? loaded_length : TITLE_REGION_DATA_SIZE;
}

// The offset goes first and the segment into the word after it, the order in which the filling
// calls read the span table.
void set_far(uint16_t at, uint16_t offset, uint16_t segment)
{
    title_set_ds16(at, offset);
    title_set_ds16(static_cast<uint16_t>(at + 2), segment);
}

// The first load: the block, the decoded item in it, bounds that any run
// of a region narrows.
void load_region_data()
{
    title_call(title_alloc_or_exit, 0x1C1E, {TITLE_REGION_DATA_SIZE, 0, TITLE_REGION_MEMORY_NAME});
    // The allocation returns its segment in AX, which has to be read before the next call
    // overwrites it.
    uint16_t segment = cpu.ax;
    title_set_ds16(TITLE_REGION_DATA_SEGMENT, segment);
    set_far(TITLE_REGION_DATA_POINTER, 0, segment);
    title_call(title_open_archive, 0x1C3A, {TITLE_REGION_ARCHIVE_NAME});
    // The lambda hands the loader its native size limit, while title_call passes the three
    // emulated arguments.
    title_call([] { title_load_picture_to_buffer(TITLE_REGION_DATA_SIZE); }, 0x1C4C,
               {0, segment, TITLE_REGION_ITEM_NAME});
    uint16_t length = title_ds16(TITLE_PICTURE_LENGTH);
    title_call(title_close_archive, 0x1C54);
    loaded_block = segment;
    // Cut to the block's size, so the parser's limit cannot lie beyond the block.
    loaded_length = length < TITLE_REGION_DATA_SIZE ? length : TITLE_REGION_DATA_SIZE;
    // Left and top start at their highest value, right and bottom at 0, so the first run of a
    // region sets all four. A region without runs keeps top above bottom, which title_paint_region
    // takes as nothing to paint. Later parses do not reset the bounds; the same lists widen them
    // to the same values.
    for (uint16_t r = 1; r <= TITLE_REGION_COUNT; ++r) {
        title_set_ds16(static_cast<uint16_t>(TITLE_REGION_LEFT + 2 * r), 0xFFFF);
        title_set_ds16(static_cast<uint16_t>(TITLE_REGION_RIGHT + 2 * r), 0);
        title_set_ds8(static_cast<uint16_t>(TITLE_REGION_TOP + r), 0xFF);
        title_set_ds8(static_cast<uint16_t>(TITLE_REGION_BOTTOM + r), 0);
    }
}

// Region r's list from the parse position: its bounds widened by each run.
// The data ends at its length: a run cut there is not taken, a list cut
// there gets its end mark, and every later region is empty.
uint16_t parse_region(uint16_t r, uint16_t segment, uint16_t at, uint16_t length)
{
    // Stored before a run is read, so an empty region also gets a usable pointer, to its end mark.
    set_far(static_cast<uint16_t>(TITLE_REGION_SPAN_TABLE + 4 * r), at, segment);
    for (;;) {
        // The position is returned unchanged, so each later region comes to this same branch and
        // shares the one mark.
        if (at >= length) {
            // The block's paragraphs hold one byte past the 7100.
            pc_title_mem_write8(segment, at, TITLE_REGION_SPANS_END);
            return at;
        }
        uint8_t row = pc_title_mem_read8(segment, at);
        if (row == TITLE_REGION_SPANS_END) {
            return static_cast<uint16_t>(at + 1);
        }
        // With a length of 7100 and a position of 7097, three bytes are left, too few for a run.
        // The mark replaces the row byte at 7097, and the next region starts at 7100, where it is
        // empty.
        if (length - at < TITLE_REGION_SPAN_SIZE) {
            pc_title_mem_write8(segment, at, TITLE_REGION_SPANS_END);
            return length;
        }
        uint16_t column = pc_title_mem_read16(segment, static_cast<uint16_t>(at + 1));
        // One past the run's last column: column 100 and length 12 give 112, and the run covers
        // 100 to 111.
        auto end =
            static_cast<uint16_t>(column + pc_title_mem_read16(segment, static_cast<uint16_t>(at + 3)));
        auto top = static_cast<uint16_t>(TITLE_REGION_TOP + r),
             bottom = static_cast<uint16_t>(TITLE_REGION_BOTTOM + r);
        auto left = static_cast<uint16_t>(TITLE_REGION_LEFT + 2 * r),
             right = static_cast<uint16_t>(TITLE_REGION_RIGHT + 2 * r);
        if (row <= title_ds8(top)) {
            title_set_ds8(top, row);
        }
        if (row >= title_ds8(bottom)) {
            title_set_ds8(bottom, row);
        }
        if (column <= title_ds16(left)) {
            title_set_ds16(left, column);
        }
        if (end >= title_ds16(right)) {
            title_set_ds16(right, end);
        }
        at = static_cast<uint16_t>(at + TITLE_REGION_SPAN_SIZE);
    }
}

uint16_t region_colour(uint16_t r)
{
    return title_ds8(static_cast<uint16_t>(TITLE_REGION_COLOURS + r));
}

// The screen is off while the map is cleared and filled, so the build-up is not seen.
void redraw_map(uint16_t ret)
{
    title_gate(GFX_SCREEN_OFF, ret);
    title_call(title_draw_region_map, static_cast<uint16_t>(ret + 3));
    title_gate(GFX_SCREEN_ON, static_cast<uint16_t>(ret + 8));
}

// The stored bytes are signed: 0xC0 reads as -64, a deflection to the left or up, not as 192.
int8_t deflection(uint16_t byte)
{
    return static_cast<int8_t>(title_ds8(byte));
}

bool deflected(int8_t d)
{
    return d < -THRESHOLD || d > THRESHOLD;
}

// The key the stick stands for: the corners first, then the four sides,
// then the button.
uint16_t stick_key()
{
    int8_t x = deflection(TITLE_JOYSTICK_DIRECTION), y = deflection(TITLE_JOYSTICK_DIRECTION + 1);
    bool left = x<-THRESHOLD, right = x> THRESHOLD, up = y<-THRESHOLD, down = y> THRESHOLD;
    // With the sides tested first, a stick held up and left would give KEY_LEFT and the corners
    // could not be reached.
    if (left && up) {
        return KEY_HOME;
    }
    if (left && down) {
        return KEY_END;
    }
    if (right && up) {
        return KEY_PGUP;
    }
    if (right && down) {
        return KEY_PGDN;
    }
    if (left) {
        return KEY_LEFT;
    }
    if (right) {
        return KEY_RIGHT;
    }
    if (up) {
        return KEY_UP;
    }
    if (down) {
        return KEY_DOWN;
    }
    // Reached when neither axis is past the threshold, so a button pressed with the stick
    // deflected gives the direction, not Enter.
    return KEY_ENTER;
}

} // namespace

// Forgets the decoded length, so data_length gives the full size until the next load. The segment
// word in the data segment, which decides whether a load happens, is not changed here.
void title_region_reset()
{
    loaded_block = 0;
    loaded_length = 0;
}

void title_draw_region_map()
{
    title_enter(id(0x1BFD));
    TitleFrame f(4);
    if (title_ds16(TITLE_REGION_DATA_SEGMENT) == 0) {
        load_region_data();
    }
    uint16_t main = title_main_window();
    title_call_far(title_fill_rect, 0x1C74, {main, 0, 0, 320, 200, 0});
    uint16_t segment = title_ds16(TITLE_REGION_DATA_SEGMENT);
    uint16_t length = data_length(segment);
    uint16_t at = 0;
    // The lists lie one behind another without an index, so they must be parsed in order: each
    // call returns where the next list starts.
    for (uint16_t r = 1; r <= TITLE_REGION_COUNT; ++r) {
        at = parse_region(r, segment, at, length);
    }
    set_far(TITLE_REGION_DATA_POINTER, at, segment);
    title_call_far(title_fill_rect, 0x1D28, {main, 0, 0, 320, 200, 0});
    uint16_t c = 3;
    for (uint16_t r = 1; r <= TITLE_REGION_COUNT; ++r) {
        auto pointer = static_cast<uint16_t>(TITLE_REGION_SPAN_TABLE + 4 * r);
        title_call(title_fill_region, 0x1D5A,
                   {main, title_ds16(pointer), title_ds16(static_cast<uint16_t>(pointer + 2)), c});
        title_set_ds8(static_cast<uint16_t>(TITLE_REGION_COLOURS + r), static_cast<uint8_t>(c));
        // Runs through 1 to 14 without 8. Region 1 gets 3, region 5 gets 7, region 6 gets 9 and
        // region 11 gets 14; then 14 % 14 + 1 starts again at 1 for region 12.
        c = static_cast<uint16_t>(c % 14 + 1);
        if (c == 8) {
            c = 9;
        }
    }
    f.leave();
    title_return();
}

void title_pick_region()
{
    title_enter(id(0x1946));
    TitleFrame f(16);
    constexpr uint16_t SELECTED = 2, PREVIOUS = 4, DIRECTION = 6, BLINK = 8, LOOPING = 10, PASSES = 12,
                       MOVED = 14, KEY = 16;
    f.set_local(PASSES, 0);
    title_gate(GFX_PICTURE_PALETTE, 0x195B, {TITLE_REGION_PALETTE_WORD, TITLE_REGION_PALETTE_WORD_2});
    redraw_map(0x1960);
    f.set_local(SELECTED, 1);
    f.set_local(PREVIOUS, 1);
    f.set_local(DIRECTION, 0);
    f.set_local(BLINK, 0);
    title_call(title_region_panel, 0x198B, {1});
    f.set_local(LOOPING, 1);
    while (f.local(LOOPING) == 1) {
        // A pass begins once the counter reads 6 or more; the reset to 0 below starts the next
        // interval.
        while (static_cast<uint8_t>(mod_title_wait_counter(0x19A2)) <= PASS_TICKS) {
        }
        title_set_ds8(TITLE_TIMER_COUNTERS, 0);
        f.set_local(PASSES, static_cast<uint16_t>(f.local(PASSES) + 1));
        f.set_local(MOVED, 0);
        if (title_joystick_present()) {
            uint16_t position = title_gate(TITLE_CALL_JOYSTICK_DIRECTION, 0x19C6);
            title_set_ds8(TITLE_JOYSTICK_DIRECTION, static_cast<uint8_t>(position));
            title_set_ds8(TITLE_JOYSTICK_DIRECTION + 1, static_cast<uint8_t>(position >> 8));
            title_set_ds16(TITLE_JOYSTICK_BUTTON, title_gate(TITLE_CALL_JOYSTICK_BUTTON, 0x19DC, {0}));
        }
        // True on each third pass, so input is taken at least 18 ticks apart while the blink goes
        // on in between. This also limits how fast a held stick moves the selection.
        if (f.local(PASSES) > INPUT_PASSES) {
            f.set_local(PASSES, 0);
            bool stick = deflected(deflection(TITLE_JOYSTICK_DIRECTION)) ||
                         deflected(deflection(TITLE_JOYSTICK_DIRECTION + 1)) ||
                         title_ds16(TITLE_JOYSTICK_BUTTON) == 1;
            if (title_gate(TITLE_CALL_KEY_READY, 0x19F8) == 0 || stick) {
                // The gate returns 0 when a key is waiting, and that key goes before the stick.
                if (title_gate(TITLE_CALL_KEY_READY, 0x1A3E) == 0) {
                    f.set_local(KEY, title_gate(TITLE_CALL_READ_KEY, 0x1A46));
                } else {
                    f.set_local(KEY, stick_key());
                }
                title_call(title_check_break, 0x1B0E);
                f.set_local(MOVED, 1);
                uint16_t key = f.local(KEY);
                // Clockwise from up, in the order of the eight neighbour bytes each region has;
                // the index found is the offset into them. KEY_RIGHT has index 2, so from region 5
                // the byte at 8 * 5 + 2 = 42 is read. Reordering this list would send the keys to
                // the wrong neighbours.
                static const uint16_t directions[8] = {KEY_UP,   KEY_PGUP, KEY_RIGHT, KEY_PGDN,
                                                       KEY_DOWN, KEY_END,  KEY_LEFT,  KEY_HOME};
                const uint16_t* direction = std::find(directions, directions + 8, key);
                if (direction != directions + 8) {
                    f.set_local(DIRECTION, static_cast<uint16_t>(direction - directions));
                } else if (key == TITLE_KEY_QUIT) {
                    title_call(title_quit, 0x1B66);
                } else if (key == KEY_ENTER) {
                    f.set_local(LOOPING, 0);
                } else if (key == KEY_SPACE) {
                    f.set_local(KEY, KEY_ENTER);
                    f.set_local(LOOPING, 0);
                } else if (key == TITLE_KEY_JOYSTICK) {
                    if (title_joystick_present()) {
                        title_call(title_calibrate_joystick, 0x1B88);
                    }
                    redraw_map(0x1B8B);
                    // MOVED was set above for whatever key came; left set, it would step once more
                    // in the last DIRECTION.
                    f.set_local(MOVED, 0);
                } else {
                    f.set_local(MOVED, 0);
                }
            }
        }
        if (f.local(LOOPING) != 1) {
            break;
        }
        uint16_t s = f.local(SELECTED);
        if (f.local(MOVED) == 1) {
            uint8_t n =
                title_ds8(static_cast<uint16_t>(TITLE_REGION_NEIGHBOURS + 8 * s + f.local(DIRECTION)));
            // A neighbour the map does not have counts as none.
            if (n >= 1 && n <= TITLE_REGION_COUNT) {
                s = n;
                f.set_local(SELECTED, s);
            }
        }
        uint16_t p = f.local(PREVIOUS);
        if (s != p) {
            // The region left behind may last have been painted highlighted, so it gets its own
            // colour back before the new one is shown.
            title_call(title_show_region, 0x1BB3, {p, region_colour(p), 0});
            title_call(title_region_panel, 0x1BBE, {s});
        }
        title_call(title_show_region, 0x1BDB, {s, region_colour(s), f.local(BLINK)});
        f.set_local(PREVIOUS, s);
        f.set_local(BLINK, f.local(BLINK) == 0 ? 1 : 0);
    }
    // The result, a region number from 1 up, is read while the frame still stands.
    cpu.ax = f.local(SELECTED);
    f.leave();
    title_return();
}
