// The title's opening show, stopped at its checkpoints by a key or the
// joystick button through the run-time's longjmp; and the small routines
// the title's screens share with it: the abortable wait in seconds, the
// wait in timer ticks and random(n).
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "machine/programs/jumps.h"
#include "rtl/rtl_title.h"

namespace {

// Plays a timed series of pictures that can be cut short, and supplies two waits and a random
// number to other screens. title_sequence stores the colours, sets a jump point and runs show,
// which composes pictures in the sequence window and copies or dissolves them to the screen. On
// the way, checkpoint and title_wait_or_abort poll the input and jump back to that point when it
// reports 1; with or without a jump the same closing steps follow. The image handles these steps
// need live in the emulated stack frame. Both jumping routines need title_sequence to be running,
// since the jump lands in it.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// In paragraphs of 16 bytes, 0x3E00 is 248 KB.
constexpr uint16_t LOW_MEMORY_PARAGRAPHS = 0x3E00;
constexpr uint16_t HOLD_SECONDS = 7;

// The show's locals at [BP - n], kept in emulated memory so that the
// closing steps find them after a longjmp.
constexpr uint16_t BANNER = 2, TILE = 4, PANEL = 10, LOW_MEMORY = 12;
constexpr uint16_t CAPTION_A = 14, CAPTION_B = 16, CAPTION_C = 18, BACKDROP = 20;
constexpr uint16_t FRAME = 38, FRAME_X = 56, FRAME_Y = 74, FRAME_DELAY = 92;
constexpr uint16_t PANEL_COLOUR = 98, FRAME_COLOUR = 104, HOLD_UNTIL = 106;
constexpr uint16_t LOCALS = 132;

// Element i of a local table whose first element lies at [BP - n].
uint16_t at(uint16_t table, int i)
{
    // Offsets count down from BP, so a higher index means a smaller offset: FRAME is 38 and its
    // element 8 is at 38 - 16 = 22, right before BACKDROP at 20. The tables touch each other, so
    // an index one too far lands in the next local.
    return static_cast<uint16_t>(table - 2 * i);
}

const uint8_t SINGLE_COLOUR_FROM[6] = {11, 3, 15, 7, 1, 8};

uint16_t sequence_window()
{
    return title_ds16(TITLE_SEQUENCE_WINDOW);
}
uint16_t sequence_page()
{
    return title_window_word(TITLE_SEQUENCE_WINDOW, TITLE_WINDOW_PAGE);
}
bool letter_is_i()
{
    return title_ds8(TITLE_SOUND_LETTER) == 'I';
}

// The null pointer argument leaves the time in registers only. The high word in DX is dropped, so
// the value wraps after 65536 seconds and must be compared by difference.
uint16_t clock_low(uint16_t ret)
{
    title_call(rtl_title_current_time, ret, {0});
    return cpu.ax;
}

// longjmp(jump buffer, 1): the run-time restores the registers of the
// setjmp, the machine unwinds to the native jump point.
[[noreturn]] void jump_back(uint16_t ret)
{
    // Pushed from right to left as a C call expects: the value 1, the buffer, then the return
    // offset.
    pc_push(1);
    pc_push(TITLE_SEQUENCE_JUMP_BUFFER);
    pc_push(ret);
    rtl_title_long_jump();
    mod_title_longjmp(cpu.bx);
}

// Does not return when the poll answers 1. Steps after a checkpoint may therefore be skipped, and
// what has to happen in any case belongs in the closing steps of title_sequence.
void checkpoint(uint16_t ret)
{
    title_call(title_poll_input, ret);
    if (cpu.ax == 1) {
        jump_back(static_cast<uint16_t>(ret + 0x0C));
    }
}

uint16_t grab(uint16_t ret, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    return title_gate(GFX_GRAB_IMAGE, ret, {1, x, y, width, height});
}

void draw(uint16_t ret, uint16_t x, uint16_t y, uint16_t image)
{
    title_draw_image(sequence_window(), x, y, image, ret);
}

// Turns six colours into 10, one pass for each. Since 10 is not among the six, a pixel changed by
// one pass is not touched by the next.
void single_colour(uint16_t ret, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    for (uint8_t from : SINGLE_COLOUR_FROM) {
        title_gate(GFX_RECOLOUR_RECT, ret, {sequence_window(), x, y, width, height, from, 10});
    }
}

// The finished page is copied with the screen off, so the copying is not seen.
void to_screen(uint16_t ret)
{
    title_gate(GFX_SCREEN_OFF, ret);
    title_gate(GFX_COPY_RECT, static_cast<uint16_t>(ret + 0x1A),
               {sequence_window(), 0, 0, 320, 200, title_ds16(TITLE_MAIN_WINDOW), 0, 0});
    title_gate(GFX_SCREEN_ON, static_cast<uint16_t>(ret + 0x1F));
}

// Steps 4 to 32: everything a key may cut short.
void show(const TitleFrame& f)
{
    title_call(title_open_archive, 0x0979, {TITLE_SEQUENCE_ARCHIVE_NAME});
    title_gate(GFX_ALLOC_WORK_BUFFER, 0x0981);
    title_call(title_load_picture, 0x098E, {TITLE_SEQUENCE_PICTURE_NAMES, 1});
    // Pieces are grabbed before the next title_load_picture, which loads to the same place and
    // would replace the picture they come from.
    f.set_local(BANNER, grab(0x09A6, 0, 155, 238, 28));
    title_gate(GFX_PICTURE_PALETTE, 0x09B5, {TITLE_PALETTE_WORD, TITLE_PALETTE_WORD_2});
    title_call(title_load_picture, 0x09C2, {TITLE_SEQUENCE_PICTURE_NAMES + TITLE_FILE_NAME_SIZE, 1});
    f.set_local(TILE, grab(0x09DA, 288, 0, 32, 20));
    for (int i = 0; i < 3; ++i) {
        f.set_local(at(PANEL, i), grab(0x09FC, static_cast<uint16_t>(74 * i), 79, 74, 109));
    }
    title_gate(GFX_RELEASE_WORK_BUFFER, 0x0A0E);
    // Ten columns by ten rows of the 32 by 20 tile cover the 320 by 200 window exactly.
    for (uint16_t x = 0; x < 320; x = static_cast<uint16_t>(x + 32)) {
        for (uint16_t y = 0; y <= 199; y = static_cast<uint16_t>(y + 20)) {
            draw(0x0A2C, x, y, f.local(TILE));
        }
    }
    draw(0x0A54, 51, 6, f.local(BANNER));
    for (int i = 0; i < 3; ++i) {
        uint16_t x = static_cast<uint16_t>(6 + 107 * i);
        uint16_t panel = f.local(at(PANEL_COLOUR, i)), frame = f.local(at(FRAME_COLOUR, i));
        uint16_t w = sequence_window();
        // Each fill lies inside the one before, so the order matters. The 78 by 113 rectangle in
        // the frame colour is covered by one of 76 by 111, which leaves a line one pixel wide; the
        // 74 by 109 image then leaves a margin of one pixel inside it. The three panels start at x
        // = 6, 113 and 220.
        title_call_far(title_fill_rect, 0x0A7A, {w, x, 39, 95, 157, panel});
        title_call_far(title_fill_rect, 0x0A9A, {w, static_cast<uint16_t>(x + 9), 53, 78, 113, frame});
        title_call_far(title_fill_rect, 0x0ABA, {w, static_cast<uint16_t>(x + 10), 54, 76, 111, panel});
        draw(0x0AD6, static_cast<uint16_t>(x + 11), 55, f.local(at(PANEL, i)));
    }
    to_screen(0x0AF0);
    if (f.local(BANNER) != 0) {
        title_call(rtl_title_dos_free_memory, 0x0B17, {f.local(BANNER)});
    }

    f.set_local(LOW_MEMORY, 0);
    // Measured after the banner is freed and before the work buffer is taken; moving either step
    // would change the figure compared with the limit.
    uint16_t largest = title_gate(GFX_LARGEST_FREE, 0x0B25);
    uint8_t display = title_ds8(TITLE_HAND_OVER_BYTE_34);
    if (largest < LOW_MEMORY_PARAGRAPHS && (display == 3 || display == 4)) {
        f.set_local(LOW_MEMORY, 1);
    }
    title_gate(GFX_ALLOC_WORK_BUFFER, 0x0B46);
    title_gate(GFX_PICTURE_PALETTE, 0x0B55, {TITLE_PALETTE_WORD, TITLE_PALETTE_WORD_3});
    title_call(title_load_picture, 0x0B62, {TITLE_SEQUENCE_PICTURE_NAMES + 2 * TITLE_FILE_NAME_SIZE, 1});
    f.set_local(CAPTION_A, grab(0x0B7A, 0, 45, 137, 25));
    f.set_local(CAPTION_B, grab(0x0B95, 138, 45, 137, 34));
    f.set_local(CAPTION_C, grab(0x0BB0, 0, 0, 287, 45));
    title_gate(GFX_PICTURE_PALETTE, 0x0BBF, {TITLE_PALETTE_WORD, TITLE_PALETTE_WORD_4});
    title_call(title_load_picture, 0x0BCC, {TITLE_SEQUENCE_PICTURE_NAMES + 3 * TITLE_FILE_NAME_SIZE, 1});
    f.set_local(BACKDROP, grab(0x0BE4, 0, 0, 159, 154));
    title_call(title_load_picture_to_work, 0x0BF0, {TITLE_ANIMATION_NAMES});
    f.set_local(at(FRAME, 0), cpu.ax);
    // With LOW_MEMORY set, frames 1 to 8 are not loaded and their words are not filled in, so the
    // playing part below must test the same flag before it draws them.
    if (f.local(LOW_MEMORY) == 0) {
        for (int k = 1; k <= 8; ++k) {
            title_call(title_load_picture_to_work, 0x0C14,
                       {static_cast<uint16_t>(TITLE_ANIMATION_NAMES + TITLE_FILE_NAME_SIZE * k)});
            f.set_local(at(FRAME, k), cpu.ax);
        }
    }
    static const uint16_t xs[9] = {96, 96, 96, 80, 80, 72, 72, 72, 96};
    static const uint16_t ys[9] = {1, 1, 1, 15, 15, 42, 42, 41, 45};
    // Counted in retraces, 93 for all nine frames; the first is held for 60 of them.
    static const uint16_t delays[9] = {60, 8, 6, 5, 5, 3, 2, 2, 2};
    for (int k = 0; k < 9; ++k) {
        f.set_local(at(FRAME_X, k), xs[k]);
        f.set_local(at(FRAME_Y, k), ys[k]);
        f.set_local(at(FRAME_DELAY, k), delays[k]);
    }
    title_gate(GFX_RELEASE_WORK_BUFFER, 0x0CD6);
    // Keys typed and a button held during the loading are cleared away here; otherwise the first
    // poll could end the show at once.
    title_call(title_flush_keys, 0x0CD9);
    title_call(title_wait_button_release, 0x0CDC);

    title_gate(GFX_FILL_PAGE, 0x0CEE, {sequence_page(), 4});
    draw(0x0D06, 75, 8, f.local(BACKDROP));
    to_screen(0x0D0E);
    // The first place in show that can jump out. CAPTION_A is stored by now, and the closing steps
    // test it; an abortable wait placed before that grab would leave them a word not yet filled
    // in.
    title_call(title_wait_or_abort, 0x0D36, {2});
    // The backdrop's own pixels of colour 10 become 5 first, so that they stay apart from the 10
    // that single_colour gives to the area of the first frame.
    title_gate(GFX_RECOLOUR_RECT, 0x0D58, {sequence_window(), 75, 8, 159, 154, 10, 5});
    draw(0x0D70, 96, 1, f.local(at(FRAME, 0)));
    single_colour(0x0D96, 96, 1, 112, 186);
    title_call(title_dissolve_window, 0x0DA4);
    title_call(title_wait_retraces, 0x0DAC, {60});
    checkpoint(0x0DB0);

    if (f.local(LOW_MEMORY) == 0) {
        for (int k = 0; k < 9; ++k) {
            draw(0x0DE8, f.local(at(FRAME_X, k)), f.local(at(FRAME_Y, k)), f.local(at(FRAME, k)));
            title_call(title_show_window, 0x0DEB);
            // Sent right after frame 5 is shown and before its delay, so moving it would shift the
            // sound against the picture.
            if (k == 5 && !letter_is_i()) {
                title_gate(SDRV_COMMAND, 0x0E05, {28});
            }
            title_call(title_wait_retraces, 0x0E13, {f.local(at(FRAME_DELAY, k))});
            checkpoint(0x0E16);
        }
        draw(0x0E40, 96, 45, f.local(at(FRAME, 8)));
        single_colour(0x0E66, 96, 47, 225, 141);
        title_call(title_show_window, 0x0E74);
    } else {
        // With low memory a still of frame 0 takes the place of the animation and is held for up
        // to two seconds.
        draw(0x0E90, 96, 1, f.local(at(FRAME, 0)));
        title_call(title_show_window, 0x0E93);
        title_call(title_wait_or_abort, 0x0E9B, {2});
    }
    checkpoint(0x0E9E);

    if (sequence_page() == 0) {
        title_gate(GFX_COPY_RECT, 0x0EDA,
                   {title_ds16(TITLE_BACK_WINDOW), 0, 0, 320, 200, sequence_window(), 0, 0});
        title_call(title_show_window, 0x0EDD);
    }
    title_gate(GFX_FILL_PAGE, 0x0EF1, {sequence_page(), 4});
    draw(0x0F09, 75, 8, f.local(BACKDROP));
    draw(0x0F21, 89, 35, f.local(CAPTION_A));
    draw(0x0F39, 90, 63, f.local(CAPTION_B));
    draw(0x0F51, 17, 103, f.local(CAPTION_C));
    if (!letter_is_i()) {
        title_gate(SDRV_COMMAND, 0x0F66, {86});
        title_call(title_dissolve_window, 0x0F69);
    } else {
        title_call(title_dissolve_window, 0x0F6E);
        title_gate(SDRV_COMMAND, 0x0F79, {86});
    }
    // The hold counts the seconds gone by, so a clock whose low word
    // wraps during it does not end it at once.
    uint16_t start = clock_low(0x0F84);
    // The end time is what the frame keeps; the loop gets the start back by subtracting
    // HOLD_SECONDS.
    f.set_local(HOLD_UNTIL, static_cast<uint16_t>(start + HOLD_SECONDS));
    if (!letter_is_i()) {
        for (;;) {
            uint16_t now = clock_low(0x0F98);
            uint16_t since = static_cast<uint16_t>(f.local(HOLD_UNTIL) - HOLD_SECONDS);
            // Started at 0xFFFC, the end is stored as 0x0003. Comparing now with the end directly
            // would stop at once, but the 16-bit difference counts up from 0 and reaches 7 when
            // now is 0x0003.
            if (static_cast<uint16_t>(now - since) >= HOLD_SECONDS) {
                break;
            }
            title_call(title_poll_input, 0x0FA6);
            // Input ends the hold with a plain break, as nothing of the show is left to skip.
            if (cpu.ax == 1) {
                break;
            }
        }
    }
}

} // namespace

void title_sequence()
{
    title_enter(id(0x0935));
    TitleFrame f(LOCALS);
    // Lies on the stack below the locals and is popped near the end, so SP must be back at this
    // level on both ways out of the show.
    pc_push(cpu.si);
    static const uint16_t panel_colours[3] = {9, 4, 1}, frame_colours[3] = {2, 12, 6};
    for (int i = 0; i < 3; ++i) {
        f.set_local(at(PANEL_COLOUR, i), panel_colours[i]);
        f.set_local(at(FRAME_COLOUR, i), frame_colours[i]);
    }
    title_gate(GFX_SET_PAGE_PALETTE, 0x0953, {3, TITLE_SEQUENCE_COLOUR_RECORD});
    title_gate(GFX_APPLY_PAGE_PALETTE, 0x095C, {3});
    title_set_window_word(TITLE_SEQUENCE_WINDOW, TITLE_WINDOW_PAGE, 1);

    // The jump point: setjmp on the emulated side, a native catch for its
    // key on this side; a landing goes on with the registers the
    // run-time's longjmp put back and AX = 1.
    pc_push(TITLE_SEQUENCE_JUMP_BUFFER);
    pc_push(0x0968);
    rtl_title_set_jump();
    // A native variable that the emulated longjmp does not restore, so it is kept here and put
    // back by hand after a landing.
    uint16_t kept_call_sp = callback_stack_top;
    mod_title_setjmp(TITLE_SEQUENCE_JUMP_BUFFER);
    // Drops the buffer argument, which the caller removes after the call.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
    if (cpu.ax == 0) {
        try {
            show(f);
        } catch (const TitleLongJump& jump) {
            // A jump meant for another buffer is passed on to its own jump point.
            if (jump.key != TITLE_SEQUENCE_JUMP_BUFFER) {
                throw;
            }
            callback_stack_top = kept_call_sp;
            cpu.cs = TITLE_CODE_SEGMENT;
            cpu.ax = 1;
            // The landing restores SP as it was when setjmp returned, with the buffer argument
            // still pushed, so it is dropped a second time on this path.
            cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
        }
    }

    // From here on the normal end and the cut-short show run the same steps. The archive opened in
    // show is closed here for that reason.
    if (f.local(CAPTION_A) != 0) {
        title_call(rtl_title_dos_free_memory, 0x0FC4, {f.local(CAPTION_A)});
    }
    title_gate(GFX_SCREEN_OFF, 0x0FCF);
    title_gate(GFX_FILL_PAGE, 0x0FDB, {0, 0});
    title_gate(GFX_APPLY_PAGE_PALETTE, 0x0FE5, {0});
    title_gate(GFX_SCREEN_ON, 0x0FEA);
    title_call(title_close_archive, 0x0FED);
    cpu.si = pc_pop();
    f.leave();
    title_return();
}

// Waits `seconds` of the clock, counted as seconds gone by so that a low
// word that wraps does not end the wait at once; a key or the button
// leaves by the sequence's longjmp.
void title_wait_or_abort()
{
    title_enter(id(0x11B3));
    TitleFrame f(2);
    uint16_t seconds = f.arg(0);
    uint16_t start = clock_low(0x11C1);
    f.set_local(2, static_cast<uint16_t>(start + seconds));
    for (;;) {
        uint16_t now = clock_low(0x11CF);
        uint16_t since = static_cast<uint16_t>(f.local(2) - seconds);
        // The clock moves in whole seconds, so a wait of 2 begun in the middle of a second lasts
        // between one and two. With 0 the test holds at once and the input is not polled.
        if (static_cast<uint16_t>(now - since) >= seconds) {
            break;
        }
        title_call(title_poll_input, 0x11DD);
        if (cpu.ax == 1) {
            jump_back(0x11EB);
        }
    }
    f.leave();
    title_return();
}

void title_wait_ticks()
{
    title_enter(id(0x4E30));
    TitleFrame f(2);
    int16_t n = static_cast<int16_t>(f.arg(0));
    // Zero and negative counts return at once.
    if (n > 0) {
        // The counter is a byte and the target wraps with it: at 250, a wait of 30 ticks ends at
        // 24. This is why the loop tests for equality; a test for reaching the target would end
        // right away. Counts of 256 and more lose their multiples of 256, so 300 waits 44 ticks.
        uint8_t target = static_cast<uint8_t>(title_ds8(TITLE_TIMER_COUNTERS) + static_cast<uint8_t>(n));
        pc_title_mem_write8(cpu.ss, f.local_offset(2), target);
        while (static_cast<uint8_t>(mod_title_wait_counter(0x4E46)) !=
               pc_title_mem_read8(cpu.ss, f.local_offset(2))) {
        }
    }
    f.leave();
    title_return();
}

// Scales a generator value to the range by computing n * value >> 15. For n = 10 and a value of
// 20000 this is 200000 >> 15 = 6; values below 32768 give 0 to n - 1 for a positive n.
void title_random()
{
    title_enter(id(0x4DFA));
    TitleFrame f;
    uint16_t n = f.arg(0);
    // Extends the sign of n to 32 bits, high word first. The two words stay on the stack across
    // the generator call and become the first factor of the multiply.
    pc_push((n & 0x8000) != 0 ? 0xFFFF : 0x0000);
    pc_push(n);
    title_call(rtl_title_random_next, 0x4E07);
    // The high word of 0 makes the generator's value an unsigned second factor.
    pc_push(0);
    pc_push(cpu.ax);
    // The multiply removes its own eight bytes of arguments.
    pc_push(0x4E0D);
    rtl_title_long_multiply();
    uint32_t product = static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
    // The shift is done on the signed product, so a negative n gives a negative result; it is
    // returned in DX:AX as a 32-bit value.
    uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(product) >> 15);
    cpu.ax = static_cast<uint16_t>(shifted);
    cpu.dx = static_cast<uint16_t>(shifted >> 16);
    f.leave();
    title_return();
}
