// The title program's main flow and the set-up it makes and undoes: the
// drivers' jump table, video mode and pages, the Ctrl-Break vector, the
// program's own timer with the measurement of the display frame.
#include <cstdio>

#include "game/common/common_timer.h"
#include "game/common/program_calls.h"
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_main_steps.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "machine/pc/traps.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "rtl/rtl_title.h"

namespace {

// Places an offset in the program's main code segment. The near routines of this file report
// themselves through it and leave with title_return; those reported through asm_id leave with
// title_far_return, except title_read_vector, which is near.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}
constexpr TraceId asm_id(uint16_t offset)
{
    return trace_id(0x1694, offset);
}

// Integer division, so only whole entries between the two addresses count. This number is the
// capacity the common linking code is given for the table.
constexpr uint16_t DRIVER_JUMP_ENTRIES =
    (TITLE_DRIVER_JUMP_END - TITLE_DRIVER_JUMP_TABLE) / TITLE_DRIVER_JUMP_SIZE;

bool enter(TraceId id)
{
    title_enter(id);
    return false; // the title has no override
}

[[noreturn]] void exit_program(int status)
{
    mod_title_exit(status);
}

TimerFamily make_timer()
{
    // Value-initialised first, so a field that is not assigned below keeps its default.
    TimerFamily m{};
    m.program = "overture";
    m.data_segment = TITLE_DATA_SEGMENT;
    m.enter = enter;
    m.exit = exit_program;
    // This pointer and measure below lead back into this file: the common code calls the title's
    // own routine, which passes the same description on again.
    m.read_count = title_retrace_timer_count;
    m.driver_table = TITLE_DRIVER_JUMP_TABLE;
    m.driver_entries = DRIVER_JUMP_ENTRIES;
    m.timer_base = TITLE_RETRACE_TICK_TOTAL;
    m.divider_follows_class = true;
    m.id_fill_table = asm_id(0x0B9F);
    m.id_measure = asm_id(0x096C);
    m.id_read_count = asm_id(0x0A01);
    m.ret_measure_first = 0x0985;
    m.ret_measure_loop = 0x098F;
    m.measure = title_measure_frame;
    m.id_start = asm_id(0x0810);
    m.id_stop = asm_id(0x084E);
    m.ret_start_measure = 0x0830;
    m.timer_installed = TITLE_TIMER_INSTALLED;
    m.timer_segment = TITLE_ASM_SEGMENT;
    m.saved_timer = TITLE_SAVED_TIMER_OFFSET;
    m.timer_handler = TITLE_TIMER_HANDLER_OFFSET;
    m.divide_offset = 0x09F2;
    return m;
}

// One description shared by the linking, start, measure and stop wrappers at the end of the file.
// Starting and stopping must use the same one, because it names the place where the old timer
// vector is kept.
const TimerFamily timer = make_timer();

// Text mode 3 through the run-time's int86, the register block at [BP - 14].
void text_mode(const TitleFrame& f, uint16_t ret)
{
    // The caller's frame needs at least 14 bytes of locals for this block. Only AX is filled in:
    // AH 0 selects the BIOS set-mode function and AL 3 the mode, so the other registers don't
    // matter. The same block serves as input and output.
    uint16_t block = f.local_offset(14);
    pc_title_mem_write16(cpu.ss, block, 0x0003);
    title_call(rtl_title_interrupt_call, ret, {0x10, block, block});
}

} // namespace

void title_main()
{
    // The start-up reports no TraceId for main itself.
    cpu.cs = TITLE_CODE_SEGMENT;
    title_region_reset();
    TitleFrame f(12);
    const uint16_t ds = TITLE_DATA_SEGMENT;
    // The segment of the hand-over record is picked up from low memory at 0:04F0. It is stored
    // next as a far pointer with offset 0, offset word first, which is the form title_name_screen
    // later reads.
    uint16_t hand_over = pc_title_mem_read16(0, 0x04F0);
    title_set_ds16(TITLE_HAND_OVER_POINTER, 0);
    title_set_ds16(TITLE_HAND_OVER_POINTER + 2, hand_over);

    // The three drivers are linked before the first title_gate call, because a driver's entries
    // can't be reached until the far jumps hold their addresses.
    title_call_far(title_fill_driver_table, 0x54, {title_hand_over16(hand_over::SERVICES_SEGMENT)});
    title_call_far(title_fill_driver_table, 0x64, {title_hand_over16(hand_over::GRAPHICS_SEGMENT)});
    title_call_far(title_fill_driver_table, 0x74, {title_hand_over16(hand_over::SOUND_SEGMENT)});
    // The answer is kept, not acted on at once: a failure message needs the video mode and the
    // main window, which title_start_video sets up further down. Zero means no failure; another
    // value is passed on as the driver letter.
    f.set_local(2, title_gate(SDRV_QUERY, 0x7C));

    title_set_ds16(TITLE_PERSON_AREA_POINTER, TITLE_PERSON_AREA);
    title_set_ds16(TITLE_PERSON_AREA_POINTER + 2, ds);
    title_set_ds16(TITLE_HAND_OVER_PERSON_AREA, hand_over::PERSON_AREA);
    title_set_ds16(TITLE_HAND_OVER_PERSON_AREA + 2, hand_over);

    // title_menu polls the stick only when one is present but tests these values on each pass.
    // Zeroing them makes a missing joystick look like a centred stick with its button up.
    if (title_hand_over16(hand_over::JOYSTICK_PRESENT) == 0) {
        title_set_ds8(TITLE_JOYSTICK_DIRECTION + 1, 0);
        title_set_ds8(TITLE_JOYSTICK_DIRECTION, 0);
        title_set_ds16(TITLE_JOYSTICK_BUTTON, 0);
    }
    title_set_ds8(TITLE_VIDEO_MODE_FLAGS, title_hand_over8(hand_over::VIDEO_MODE_FLAGS));
    title_set_hand_over16(hand_over::DIFFICULTY, 0);
    title_set_hand_over16(hand_over::WORD_716, 1);
    title_set_ds8(TITLE_HAND_OVER_BYTE_34, title_hand_over8(hand_over::DISPLAY_KIND));

    uint8_t letter = title_hand_over8(hand_over::SOUND_DRIVER_FILE);
    // Lower-case letters are folded to upper case, so 'i' (0x69) becomes 'I' (0x49) and the later
    // comparison with 'I' needs one form only.
    if ((title_ds8(static_cast<uint16_t>(TITLE_CHARACTER_CLASSES + letter)) & TITLE_CLASS_LOWER) != 0) {
        letter = static_cast<uint8_t>(letter - 0x20);
    }
    title_set_ds8(TITLE_SOUND_LETTER, letter);
    title_set_ds8(TITLE_VIDEO_MODE_EXTRA, 0);

    // Both title_setup_back_page and the sound failure screen can end the program. They run before
    // the Break vector is replaced, so neither exit has to put it back.
    title_call(title_start_video, 0x117);
    title_call(title_setup_back_page, 0x11A);
    if (f.local(2) != 0) {
        title_call(title_sound_device_failure, 0x127, {f.local(2)});
    }
    title_gate(SDRV_INIT, 0x12E);
    title_call_far(title_install_break_handler, 0x133);
    title_call_far(title_install_timer, 0x138);

    // Read once, ahead of title_sequence, so the choice about the text page below rests on the
    // same value even if the word changes meanwhile. With the title unseen and NO_TITLE set, the
    // sequence is skipped but the text page still appears.
    bool seen = title_hand_over16(hand_over::TITLE_SEEN) != 0;
    if (!seen && title_hand_over16(hand_over::NO_TITLE) == 0) {
        title_call(title_sequence, 0x14E);
    } else if (!seen && title_ds8(TITLE_SOUND_LETTER) != 'I') {
        title_gate(SDRV_COMMAND, 0x16C, {86});
    }
    title_call(title_prepare_images, 0x172);
    title_gate(GFX_SCREEN_OFF, 0x177);
    if (!seen) {
        title_call(title_text_page, 0x186);
    }
    title_gate(GFX_SCREEN_OFF, 0x1AB);
    title_call(title_start_menu, 0x1AE);

    // Any other start kind skips all the new-game screens and goes straight to title_main_finish.
    if (title_hand_over16(hand_over::START_KIND) == 0) {
        title_gate(GFX_SCREEN_OFF, 0x1C2);
        title_set_window_word(TITLE_MAIN_WINDOW, TITLE_WINDOW_FONT, 3);
        title_set_window_word(TITLE_SECOND_WINDOW, TITLE_WINDOW_FONT, 4);
        // A practice start leaves out the name, the region and the attribute bonus; the person
        // area copy and the difficulty menu still take place.
        if (title_ds16(TITLE_PRACTICE_START) == 0) {
            title_call(title_name_screen, 0x1E1);
            title_call(title_pick_region, 0x1EF);
            // The picked region comes back in AX, which later calls overwrite, so it is put into
            // the frame first.
            f.set_local(4, cpu.ax);
            title_main_set_home_region(f.local(4));
        }
        // Each address is passed as segment, then offset. title_main_set_home_region writes into
        // the title's own person area, so it has to run before this copy.
        title_call(rtl_title_far_copy, 0x2B8,
                   {title_ds16(TITLE_PERSON_AREA_POINTER + 2), title_ds16(TITLE_PERSON_AREA_POINTER),
                    title_ds16(TITLE_HAND_OVER_PERSON_AREA + 2), title_ds16(TITLE_HAND_OVER_PERSON_AREA),
                    TITLE_PERSON_AREA_SIZE});
        title_gate(GFX_SCREEN_OFF, 0x2C0);
        title_call(title_difficulty_menu, 0x2C3);
        if (title_ds16(TITLE_PRACTICE_START) == 0) {
            title_call(title_attribute_bonus_menu, 0x2CD);
        }
    }
    title_main_finish();
}

void title_main_set_home_region(uint16_t v)
{
    // The records lie TITLE_PERSON_RECORD_SIZE bytes apart, and all six get the same region.
    for (uint16_t i = 0; i < 6; ++i) {
        title_set_ds16(static_cast<uint16_t>(TITLE_PERSON_AREA + TITLE_PERSON_RECORD_SIZE * i +
                                             TITLE_PERSON_HOME_PROVINCE),
                       v);
    }
    // Both draws are made before v is looked at, so the random sequence advances equally for every
    // region. AX is saved after the first because the second overwrites it.
    title_call(title_random, 0x28B, {3});
    uint16_t r1 = cpu.ax;
    title_call(title_random, 0x296, {3});
    uint16_t r2 = cpu.ax;
    // Tables B and C are the defaults, and A replaces one of them by band. Region 5 uses B and C,
    // region 20 uses A and C, region 40 uses B and A. Entries are words, so a draw of 2 reads the
    // one at byte offset 4.
    uint16_t first = TITLE_ORIGIN_TEXT_TABLE_B, second = TITLE_ORIGIN_TEXT_TABLE_C;
    if (v >= 12 && v <= 34) {
        first = TITLE_ORIGIN_TEXT_TABLE_A;
    } else if (v >= 35) {
        second = TITLE_ORIGIN_TEXT_TABLE_A;
    }
    title_set_hand_over16(hand_over::ORIGIN_TEXT_A, title_ds16(static_cast<uint16_t>(first + 2 * r1)));
    title_set_hand_over16(hand_over::ORIGIN_TEXT_B, title_ds16(static_cast<uint16_t>(second + 2 * r2)));
}

void title_main_finish()
{
    title_set_hand_over16(hand_over::WORD_116, 0);
    title_set_hand_over16(hand_over::WORD_118, 1);
    // Both vectors have to be put back before title_exit: the handlers lie in this program's
    // segment, and an interrupt after the exit would otherwise jump into memory the program has
    // given up.
    title_call_far(title_restore_break_handler, 0x2E6);
    title_gate(SDRV_COMMAND, 0x2EE, {0});
    title_call_far(title_restore_timer, 0x2F6);
    title_gate(GFX_SCREEN_OFF, 0x2FB);
    title_call_far(title_fill_rect, 0x313, {title_ds16(TITLE_MAIN_WINDOW), 0, 0, 320, 200, 0});
    title_exit(MODULE_EXIT_DUEL);
}

// Links a resident driver's entries into the far jumps of the program. A
// header that claims no entries, or more than the table holds, cannot be
// linked: the run ends with the file error.
void title_fill_driver_table()
{
    common_fill_driver_table(timer);
}

void title_start_video()
{
    title_enter(id(0x0359));
    TitleFrame f(14);
    // The BIOS returns the tick count in CX:DX. The low word in DX changes fastest and becomes the
    // random seed, so it must be used before another call changes DX.
    title_call_far(title_bios_ticks, 0x0362);
    title_call(rtl_title_random_seed, 0x0366, {cpu.dx});
    uint16_t flags =
        static_cast<uint16_t>(title_ds8(TITLE_VIDEO_MODE_EXTRA) | title_ds8(TITLE_VIDEO_MODE_FLAGS));
    title_gate(GFX_SET_MODE_13H, 0x0377, {flags});
    title_gate(GFX_ALLOC_PAGE, 0x0381, {0});
    title_set_window_word(TITLE_MAIN_WINDOW, TITLE_WINDOW_FONT, 3);
    title_set_window_word(TITLE_SECOND_WINDOW, TITLE_WINDOW_FONT, 4);
    f.leave();
    title_return();
}

void title_bios_ticks()
{
    title_enter(asm_id(0x0A30));
    // Function 0 of interrupt 1Ah reads the clock. Only AH is set, as AL is not an input.
    pc_set_hi(cpu.ax, 0);
    pc_soft_interrupt(0x1A);
    title_far_return();
}

// Page 1 behind the screen. Without it no screen can be drawn: the run
// ends as a failure, not as the player's quit.
void title_setup_back_page()
{
    title_enter(id(0x033F));
    TitleFrame f(14);
    // The allocation returns the page's segment, and 0 means failure. In that case text mode comes
    // back first, so that the message on stderr can be read.
    uint16_t segment = title_gate(GFX_ALLOC_PAGE, 0x0347, {1});
    if (segment == 0) {
        text_mode(f, 0x0350);
        std::fprintf(stderr, "overture: no memory for the back page\n");
        title_exit(MODULE_EXIT_FAILURE);
    }
    title_gate(GFX_SET_PAGE_SEGMENT, 0x0352, {1, segment});
    f.leave();
    title_return();
}

void title_sound_device_failure()
{
    title_enter(id(0x039F));
    TitleFrame f(14);
    // The letter is the query result title_main kept: 'A' and 'R' have their own messages, any
    // other value gets the general one.
    uint16_t letter = f.arg(0);
    uint16_t text = letter == 'A'   ? TITLE_TEXT_NO_ADLIB
                    : letter == 'R' ? TITLE_TEXT_NO_ROLAND
                                    : TITLE_TEXT_NO_DEVICE;
    title_call(rtl_title_string_copy, 0x03CA, {TITLE_TEXT_BUFFER, text});
    title_call_far(title_fill_rect, 0x03E2, {title_ds16(TITLE_MAIN_WINDOW), 0, 0, 320, 200, 0});
    title_set_window_word(TITLE_MAIN_WINDOW, TITLE_WINDOW_TEXT_COLOUR, 15);
    title_call(title_draw_text_centred, 0x03F9, {title_ds16(TITLE_MAIN_WINDOW), 100, TITLE_TEXT_BUFFER});
    title_call(title_draw_text_centred, 0x0409, {title_ds16(TITLE_MAIN_WINDOW), 110, TITLE_TEXT_PRESS_KEY});
    title_gate(GFX_SCREEN_ON, 0x0411);
    // Holds the message on the screen until a key is pressed; the change to text mode below wipes
    // it.
    title_gate(TITLE_CALL_READ_KEY, 0x0419);
    // title_main gets here before it installs the timer, so the flag decides whether there is
    // anything to undo.
    if (title_ds8(TITLE_TIMER_INSTALLED) == 1) {
        title_call_far(title_restore_timer, 0x0426);
    }
    text_mode(f, 0x043B);
    title_exit(MODULE_EXIT_QUIT);
}

void title_install_break_handler()
{
    title_enter(asm_id(0x0A38));
    // SI carries the vector's address to title_read_vector, so the caller's value is kept here and
    // put back afterwards.
    uint16_t si = cpu.si;
    // Each vector takes four bytes, so number 1Bh lies at 0x6C in segment 0. The old address has
    // to be read before the new one is set, or the restore would bring back this program's own
    // handler.
    cpu.si = 4 * 0x1B;
    title_call(title_read_vector, 0x0A3F);
    title_set_ds16(TITLE_SAVED_BREAK_OFFSET, cpu.bx);
    title_set_ds16(TITLE_SAVED_BREAK_SEGMENT, cpu.ax);
    cpu.si = si;
    program_dos_set_vector(0x1B, TITLE_ASM_SEGMENT, TITLE_BREAK_HANDLER);
    title_far_return();
}

void title_read_vector()
{
    title_enter(asm_id(0x0A6B));
    // A vector holds its offset first and its segment two bytes later. For Ctrl-Break these are
    // the words at 0x6C and 0x6E, returned in BX and AX.
    cpu.bx = pc_title_mem_read16(0, cpu.si);
    cpu.ax = pc_title_mem_read16(0, static_cast<uint16_t>(cpu.si + 2));
    title_return();
}

void title_restore_break_handler()
{
    title_enter(asm_id(0x0A5A));
    // Depends on title_install_break_handler having filled both saved words.
    program_dos_set_vector(0x1B, title_ds16(TITLE_SAVED_BREAK_SEGMENT), title_ds16(TITLE_SAVED_BREAK_OFFSET));
    title_far_return();
}

void title_install_timer()
{
    common_start_frame_timer(timer);
}

void title_measure_frame()
{
    common_measure_frame(timer);
}

void title_retrace_timer_count()
{
    common_retrace_timer_count(timer);
}

void title_restore_timer()
{
    common_stop_frame_timer(timer);
}
