// The title's menus: a marker that glides from line to line one step a
// tick, the lines marked by recolouring, Up and Down and the joystick; and
// the wait for an answer that puts up a prompt after 15 seconds.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_screen_kit.h"
#include "rtl/rtl_title.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// A key word has the scan code in its high byte and the character in its low byte: Enter is 1Ch
// with carriage return 0Dh, while the arrows have character 0.
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_SPACE = 0x3920, KEY_UP = 0x4800, KEY_DOWN = 0x5000;
constexpr uint16_t KEY_ALT_Z = 0x2C00, KEY_ALT_V = 0x2F00;
constexpr uint16_t MARKER_FRAME_TICKS = 5; // a frame changes once the counter passes it

// title_menu's locals at [BP - n].
constexpr uint16_t CURRENT = 2, RESULT = 4, MARKED_Y = 6, ARRIVED = 8, READY = 10;

// Field 0 of an item is the marker's column and field 2 its row. The row also places the
// recoloured bar, whose column is common to the whole menu.
uint16_t item_word(uint16_t item, uint16_t field)
{
    return title_ds16(static_cast<uint16_t>(TITLE_MENU_ITEM_TABLE + TITLE_MENU_ITEM_SIZE * item + field));
}

int8_t vertical()
{
    // The byte is signed, with up negative: 0xFF reads as -1.
    return static_cast<int8_t>(title_ds8(TITLE_JOYSTICK_DIRECTION + 1));
}

void read_stick(uint16_t ret)
{
    uint16_t position = title_gate(TITLE_CALL_JOYSTICK_DIRECTION, ret);
    // The low byte goes to the first direction byte and the high byte to the second, the one
    // vertical() reads.
    title_set_ds8(TITLE_JOYSTICK_DIRECTION, static_cast<uint8_t>(position));
    title_set_ds8(TITLE_JOYSTICK_DIRECTION + 1, static_cast<uint8_t>(position >> 8));
}

bool key_waits(uint16_t ret)
{
    // The gate answers 0 when a key is waiting, hence the inverted test.
    return title_gate(TITLE_CALL_KEY_READY, ret) == 0;
}

uint16_t seconds(uint16_t ret)
{
    title_call(rtl_title_current_time, ret, {0});
    return cpu.ax;
}

// Holds a reference to title_menu's frame, so it must not outlive that call. The methods are const
// but still change the frame's locals and the marker's target in the data segment.
struct Menu {
    const TitleFrame& f;
    uint16_t count, x, width, normal, marked, height;

    void recolour(uint16_t item, uint16_t from, uint16_t to, uint16_t ret) const
    {
        title_gate(GFX_RECOLOUR_RECT, ret,
                   {title_main_window(), x, item_word(item, 2), width, height, from, to});
    }
    void mark(uint16_t item) const { recolour(item, normal, marked, 0x24E6); }
    void unmark(uint16_t item) const { recolour(item, marked, normal, 0x2724); }

    // The marker sets off for item `to`; the item left is unmarked.
    void move_to(uint16_t to, uint16_t from) const
    {
        // Both item numbers arrive by value, so `from` still names the old item after CURRENT is
        // overwritten. RESULT changes at once, which means a choice made during the glide returns
        // the destination.
        f.set_local(CURRENT, to);
        f.set_local(RESULT, to);
        title_set_ds16(TITLE_MARKER_TARGET_X, item_word(to, 0));
        title_set_ds16(TITLE_MARKER_TARGET_Y, item_word(to, 2));
        unmark(from);
        f.set_local(READY, 0);
    }
    // The list doesn't wrap: item 0 has nothing above it. A new move also waits until the marker
    // has reached its row.
    bool can_go_up() const { return f.local(CURRENT) != 0 && f.local(ARRIVED) == 1; }
    bool can_go_down() const
    {
        // With four items, item 2 can still go down and item 3 can't. The count must be at least
        // 1, since 0 - 1 would wrap to 65535.
        return f.local(CURRENT) < static_cast<uint16_t>(count - 1) && f.local(ARRIVED) == 1;
    }
    void up() const { move_to(static_cast<uint16_t>(f.local(CURRENT) - 1), f.local(CURRENT)); }
    void down() const { move_to(static_cast<uint16_t>(f.local(CURRENT) + 1), f.local(CURRENT)); }
};

// One step toward the target: a row, and two columns or the one left.
void glide()
{
    // From column 10, row 50 to column 13, row 52 the marker passes 12, 51 and then lands on 13,
    // 52. Taking the single column left over keeps it from stepping past its target. Rows are
    // compared as signed, so 0xFFFF counts as one above row 0.
    uint16_t x = title_ds16(TITLE_MARKER_X), y = title_ds16(TITLE_MARKER_Y);
    uint16_t tx = title_ds16(TITLE_MARKER_TARGET_X), ty = title_ds16(TITLE_MARKER_TARGET_Y);
    if (y != ty) {
        y = static_cast<int16_t>(y) < static_cast<int16_t>(ty) ? static_cast<uint16_t>(y + 1)
                                                               : static_cast<uint16_t>(y - 1);
    }
    if (x != tx) {
        auto gap = static_cast<int16_t>(tx - x);
        int16_t step = gap > 1 ? 2 : gap < -1 ? -2 : gap;
        x = static_cast<uint16_t>(x + step);
    }
    title_set_ds16(TITLE_MARKER_X, x);
    title_set_ds16(TITLE_MARKER_Y, y);
}

} // namespace

void title_menu()
{
    title_enter(id(0x240C));
    TitleFrame f(10);
    // The arguments are count, column, width, normal colour, marked colour, initial item and
    // height; the sixth is not part of Menu and is read separately.
    const Menu menu{f, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(6)};
    uint16_t initial = f.arg(5);
    uint16_t main = title_main_window(), back = title_ds16(TITLE_BACK_WINDOW);
    f.set_local(READY, 1);
    // Keys typed ahead and a button still held from the screen before would otherwise choose an
    // item at once.
    title_call(title_flush_keys, 0x241E);
    title_call(title_wait_button_release, 0x2421);
    f.set_local(CURRENT, initial);
    // The patch under the marker must be in the back page before title_move_marker runs, because
    // that routine starts by putting the saved patch back at the old position.
    title_gate(GFX_COPY_RECT, 0x2456,
               {main, item_word(initial, 0), item_word(initial, 2), TITLE_MARKER_WIDTH, TITLE_MARKER_HEIGHT,
                back, TITLE_MARKER_SAVE_X, TITLE_MARKER_SAVE_Y});
    // Old, present and target positions all start on the initial item, so the first move restores
    // the patch just saved and the loop begins with the marker at rest.
    for (uint16_t field : {TITLE_MARKER_OLD_X, TITLE_MARKER_X, TITLE_MARKER_TARGET_X}) {
        title_set_ds16(field, item_word(initial, 0));
    }
    for (uint16_t field : {TITLE_MARKER_OLD_Y, TITLE_MARKER_Y, TITLE_MARKER_TARGET_Y}) {
        title_set_ds16(field, item_word(initial, 2));
    }
    title_call(title_move_marker, 0x2490);
    menu.mark(initial);
    f.set_local(MARKED_Y, item_word(initial, 2));
    f.set_local(RESULT, initial);
    title_set_ds8(TITLE_TIMER_COUNTERS, 0);

    for (bool chosen = false; !chosen;) {
        // One pass a tick of the title's timer.
        while (static_cast<uint8_t>(mod_title_wait_counter(0x24A8)) == 0) {
        }
        // Cleared, not reduced by one, so ticks that pass during a slow pass are dropped and the
        // marker doesn't hurry to catch up.
        title_set_ds8(TITLE_TIMER_COUNTERS, 0);
        bool at_target = title_ds16(TITLE_MARKER_X) == title_ds16(TITLE_MARKER_TARGET_X) &&
                         title_ds16(TITLE_MARKER_Y) == title_ds16(TITLE_MARKER_TARGET_Y);
        if (at_target) {
            // Runs once per move, on the first pass that finds the marker in place: the line is
            // marked, and after three ticks the stick may move again.
            if (f.local(READY) == 0) {
                menu.mark(f.local(CURRENT));
                f.set_local(MARKED_Y, item_word(f.local(CURRENT), 2));
                title_call(title_wait_ticks, 0x2505, {3});
                f.set_local(READY, 1);
            }
        } else {
            glide();
            title_call(title_move_marker, 0x2577);
        }
        // With the limit at 5, the frame changes when the counter is found at 6 or more, and the
        // frame number wraps to 0 after the last image.
        if (title_ds8(TITLE_MARKER_FRAME_COUNTER) > MARKER_FRAME_TICKS) {
            title_set_ds8(TITLE_MARKER_FRAME_COUNTER, 0);
            auto frame =
                static_cast<uint16_t>((title_ds16(TITLE_MARKER_FRAME) + 1) % TITLE_MARKER_FRAME_COUNT);
            title_set_ds16(TITLE_MARKER_FRAME, frame);
            // Drawn at the present position without title_move_marker; the marker hasn't moved, so
            // the saved patch is still the right one.
            title_draw_image(main, title_ds16(TITLE_MARKER_X), title_ds16(TITLE_MARKER_Y),
                             title_ds16(static_cast<uint16_t>(TITLE_MARKER_IMAGES + 2 * frame)), 0x25B8);
        }
        if (title_joystick_present()) {
            read_stick(0x25CA);
            title_set_ds16(TITLE_JOYSTICK_BUTTON, title_gate(TITLE_CALL_JOYSTICK_BUTTON, 0x25D9, {0}));
        }
        int8_t v = vertical();
        // With no key, no button and the stick within the threshold, there is nothing to handle in
        // this pass. A stick exactly on the threshold counts as centred.
        if (!key_waits(0x25E6) && v >= -TITLE_MENU_JOYSTICK_THRESHOLD && v <= TITLE_MENU_JOYSTICK_THRESHOLD &&
            title_ds16(TITLE_JOYSTICK_BUTTON) != 1) {
            continue;
        }
        // Only the row is compared, so a new move may start while the marker is still sliding
        // sideways.
        f.set_local(ARRIVED, title_ds16(TITLE_MARKER_Y) == title_ds16(TITLE_MARKER_TARGET_Y) ? 1 : 0);
        // Asked again because the stick or the button may have brought the pass here, and reading
        // a key with none waiting is avoided.
        if (key_waits(0x261C)) {
            uint16_t key = title_gate(TITLE_CALL_READ_KEY, 0x2624);
            if (key == KEY_ENTER || key == KEY_SPACE) {
                chosen = true;
            } else if (key == TITLE_KEY_QUIT) {
                title_call(title_quit, 0x2650);
            } else if (key == TITLE_KEY_JOYSTICK) {
                // This key is returned in place of an item number, and the caller has to tell the
                // two apart.
                f.set_local(RESULT, TITLE_KEY_JOYSTICK);
                chosen = true;
            } else if (key == KEY_UP && menu.can_go_up()) {
                menu.up();
            } else if (key == KEY_DOWN && menu.can_go_down()) {
                menu.down();
            }
        }
        if (!chosen && title_ds16(TITLE_JOYSTICK_BUTTON) == 1) {
            chosen = true;
        }
        if (chosen) {
            break;
        }
        if (vertical() < -TITLE_MENU_JOYSTICK_THRESHOLD) {
            // ARRIVED keeps its value when a key has just started a move in this pass; READY is
            // then 0 and stops the stick from adding a second one.
            if (menu.can_go_up() && f.local(READY) == 1) {
                // The stick is read again a tick later and must still point the same way, so a
                // brief flick or a stray reading moves nothing.
                title_call(title_wait_ticks, 0x277A, {1});
                read_stick(0x2782);
                if (vertical() < -TITLE_MENU_JOYSTICK_THRESHOLD) {
                    menu.up();
                }
            }
        } else if (vertical() > TITLE_MENU_JOYSTICK_THRESHOLD) {
            if (menu.can_go_down() && f.local(READY) == 1) {
                title_call(title_wait_ticks, 0x27BC, {1});
                read_stick(0x27C4);
                if (vertical() > TITLE_MENU_JOYSTICK_THRESHOLD) {
                    menu.down();
                }
            }
        }
        title_call(title_check_break, 0x27F1);
    }
    cpu.ax = f.local(RESULT);
    f.leave();
    title_return();
}

void title_move_marker()
{
    title_enter(id(0x27FC));
    TitleFrame f;
    uint16_t main = title_main_window(), back = title_ds16(TITLE_BACK_WINDOW);
    uint16_t x = title_ds16(TITLE_MARKER_X), y = title_ds16(TITLE_MARKER_Y);
    // The order matters: the old background goes back first, then the patch at the new position is
    // saved, then the marker is drawn. Saved any earlier, an overlapping patch would contain the
    // marker itself and leave traces behind it.
    title_gate(GFX_COPY_RECT, 0x2822,
               {back, TITLE_MARKER_SAVE_X, TITLE_MARKER_SAVE_Y, TITLE_MARKER_WIDTH, TITLE_MARKER_HEIGHT, main,
                title_ds16(TITLE_MARKER_OLD_X), title_ds16(TITLE_MARKER_OLD_Y)});
    title_gate(GFX_COPY_RECT, 0x2848,
               {main, x, y, TITLE_MARKER_WIDTH, TITLE_MARKER_HEIGHT, back, TITLE_MARKER_SAVE_X,
                TITLE_MARKER_SAVE_Y});
    title_draw_image(
        main, x, y,
        title_ds16(static_cast<uint16_t>(TITLE_MARKER_IMAGES + 2 * title_ds16(TITLE_MARKER_FRAME))), 0x2866);
    // The next call restores the patch here, so the old position has to follow each draw.
    title_set_ds16(TITLE_MARKER_OLD_X, x);
    title_set_ds16(TITLE_MARKER_OLD_Y, y);
    f.leave();
    title_return();
}

// The first wait ends after 15 seconds gone by (a low word of the clock
// that wraps does not end it at once), the second only on an answer.
void title_wait_answer()
{
    title_enter(id(0x348A));
    TitleFrame f(8);
    constexpr uint16_t TIMED_OUT = 2, KEY = 4, DEADLINE = 6, WIDTH = 8;
    title_call(title_flush_keys, 0x3493);
    title_call(title_wait_button_release, 0x3496);
    f.set_local(TIMED_OUT, 1);
    f.set_local(KEY, 0);
    // Only the low 16 bits of the clock are kept, so the sum may wrap. A start at 65530 gives a
    // deadline of 9.
    f.set_local(DEADLINE, static_cast<uint16_t>(seconds(0x34A5) + TITLE_ANSWER_TIMEOUT_SECONDS));
    for (;;) {
        // Recovers the start and compares elapsed seconds modulo 65536. Started at 65530, a clock
        // of 3 gives 9 seconds and the wait goes on; a clock of 9 gives 15 and ends it.
        auto since = static_cast<uint16_t>(f.local(DEADLINE) - TITLE_ANSWER_TIMEOUT_SECONDS);
        if (static_cast<uint16_t>(seconds(0x34B2) - since) >= TITLE_ANSWER_TIMEOUT_SECONDS) {
            break;
        }
        title_call(rtl_title_key_available, 0x34C0);
        if (cpu.ax != 0) {
            uint16_t key = title_gate(TITLE_CALL_READ_KEY, 0x34CA);
            f.set_local(KEY, key);
            // Other keys are taken from the buffer and ignored. Alt-Z counts only in this first
            // wait and Alt-V only in the second, once the prompt is up.
            if (key == KEY_ENTER || key == KEY_SPACE || key == TITLE_KEY_JOYSTICK || key == KEY_ALT_Z ||
                key == TITLE_KEY_QUIT) {
                f.set_local(TIMED_OUT, 0);
                break;
            }
        }
        if (title_joystick_present() && title_gate(TITLE_CALL_JOYSTICK_BUTTON, 0x3514, {0}) == 1) {
            f.set_local(TIMED_OUT, 0);
            // The joystick button is reported as Enter, so callers don't need to know about it.
            f.set_local(KEY, KEY_ENTER);
            break;
        }
        title_call(title_check_break, 0x352B);
    }
    if (f.local(TIMED_OUT) == 1) {
        uint16_t main = title_main_window();
        title_call(rtl_title_string_copy, 0x353C, {TITLE_TEXT_BUFFER, TITLE_TEXT_ANSWER_PROMPT});
        f.set_local(WIDTH, title_width_of(main, TITLE_TEXT_BUFFER, 0x354B));
        uint16_t w = f.local(WIDTH);
        // Centres the prompt: a text 100 wide starts at 110. The box is filled from 105 for 110
        // columns, and its border runs from 105 to 215, between rows 189 and 199.
        auto x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
        title_call_far(title_fill_rect, 0x3573,
                       {main, static_cast<uint16_t>(x - 5), 190, static_cast<uint16_t>(w + 10), 9, 15});
        title_set_main_colour(0);
        title_call(title_draw_text, 0x358E, {main, x, 191, TITLE_TEXT_BUFFER});
        auto left = static_cast<uint16_t>(x - 5), right = static_cast<uint16_t>(x + w + 5);
        title_call_far(title_draw_line, 0x35AF, {main, left, 189, right, 189, 0});
        title_call_far(title_draw_line, 0x35D5, {main, right, 189, right, 199, 0});
        title_call_far(title_draw_line, 0x35FB, {main, right, 199, left, 199, 0});
        title_call_far(title_draw_line, 0x3621, {main, left, 199, left, 189, 0});
        // No time limit here. Each way out stores its own KEY, so a key ignored in the first wait
        // can't be returned.
        for (;;) {
            title_call(rtl_title_key_available, 0x3629);
            if (cpu.ax != 0) {
                uint16_t key = title_gate(TITLE_CALL_READ_KEY, 0x3633);
                f.set_local(KEY, key);
                if (key == KEY_ENTER || key == KEY_SPACE || key == KEY_ALT_V || key == TITLE_KEY_JOYSTICK ||
                    key == TITLE_KEY_QUIT) {
                    break;
                }
            }
            if (title_joystick_present() && title_gate(TITLE_CALL_JOYSTICK_BUTTON, 0x3677, {0}) == 1) {
                f.set_local(KEY, KEY_ENTER);
                break;
            }
            title_call(title_check_break, 0x368E);
        }
    }
    uint16_t key = f.local(KEY);
    if (key == TITLE_KEY_QUIT) {
        title_call(title_quit, 0x369B);
    }
    // Calibration runs only with a joystick present, but the key is returned to the caller either
    // way.
    if (key == TITLE_KEY_JOYSTICK && title_joystick_present()) {
        title_call(title_calibrate_joystick, 0x36A0);
    }
    // Space and Enter mean the same answer, so the caller has to test for Enter only.
    if (key == KEY_SPACE) {
        key = KEY_ENTER;
    }
    cpu.ax = key;
    f.leave();
    title_return();
}
