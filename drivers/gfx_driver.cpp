// The graphics driver's entry table and its body: a dispatch over the
// entries' code offsets, each entry ending with the far return its caller
// expects; a return into the driver's own segment goes on there.
#include "drivers/gfx_driver.h"

#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "machine/pc/vga.h"

// Routes calls into the resident graphics driver to native routines. An entry number or a code
// offset goes through GFX_FRAME to the shared dispatcher, which finds the offset in this table and
// runs the routine at the same index in ENTRY_BODIES, so the two tables must be changed together.
// The routines get their stack arguments and window records through the same frame. They reach
// pixels through GfxSegment, which decides when it is built whether a segment can be accessed
// directly.
const uint16_t GFX_ENTRY_OFFSETS[GFX_ENTRY_COUNT] = {
    0x282, 0x268, 0x74C, 0x092, 0x132, 0xB0E, 0x4CF, 0x7B2, 0x612, 0x2A4, 0x408, 0xB5F,
    0xD40, 0xABE, 0x238, 0x112, 0x5E6, 0x1B6, 0x4EC, 0xB88, 0x7A3, 0x2F0, 0x30A, 0x272,
    0x0E6, 0x1B4, 0x955, 0x3DE, 0x887, 0x699, 0x6B6, 0x633, 0x4A3, 0x2BD, 0x324, 0x1E4,
    0x1B5, 0x1AE, 0x35C, 0xBA2, 0xBB1, 0xC8A, 0xBF3, 0xC44, 0x25A, 0x243, 0x55C, 0x95F,
};

namespace {

// Entry 10, for example, is offset 0x408 and runs gfx_dissolve_page. The drv_nop rows hold their
// places so that later entries keep their numbers. A list that is too short still compiles: the
// rows at the end become null, and label_at passes over them.
const DriverBody ENTRY_BODIES[GFX_ENTRY_COUNT] = {
    gfx_alloc_page,
    gfx_largest_free,
    gfx_grab_image,
    gfx_recolour_rect,
    gfx_apply_page_palette,
    gfx_char_width,
    gfx_fill_page,
    gfx_draw_image_clipped,
    gfx_release_work_buffer,
    gfx_free_page,
    gfx_dissolve_page,
    gfx_font_height,
    drv_nop,
    gfx_load_font,
    gfx_lookup_word,
    gfx_set_page_palette,
    gfx_alloc_work_buffer,
    gfx_put_row,
    gfx_copy_rect,
    gfx_draw_text,
    drv_nop, // calls an empty routine of the driver on the way
    gfx_screen_off,
    gfx_screen_on,
    gfx_set_page_segment,
    gfx_set_palette,
    gfx_picture_palette,
    gfx_set_shake,
    gfx_show_page,
    gfx_draw_image,
    gfx_image_end,
    gfx_image_add_row,
    gfx_image_begin,
    gfx_swap_page,
    gfx_set_mode_13h,
    gfx_plot,
    gfx_fill_spans,
    drv_nop,
    gfx_set_colour,
    gfx_draw_line,
    gfx_text_clip_all,
    gfx_text_clip_left,
    gfx_text_unclipped,
    gfx_text_clip_right,
    gfx_text_clip_vertical,
    gfx_select_page,
    gfx_select_page_window,
    gfx_copy_spans,
    gfx_flicker_step,
};

} // namespace

// The fields are positional, with the arguments' segment before the windows'. Swapping SS and DS
// here would still compile.
const DriverFrame GFX_FRAME = {
    GFX_CS,           GFX_ENTRY_OFFSETS, ENTRY_BODIES, GFX_ENTRY_COUNT, DriverSegment::SS, DriverSegment::DS,
    drv_plain_read16, drv_plain_write16,
};

void gfx_entry(int entry)
{
    drv_run_entry(GFX_FRAME, entry);
}

// An offset missing from the table is fatal here, while gfx_entry quietly ignores an index out of
// range.
void gfx_driver_body(uint16_t code_offset)
{
    drv_run(GFX_FRAME, code_offset);
}

uint16_t gfx_arg(int index)
{
    return drv_arg(GFX_FRAME, index);
}

GfxWindow gfx_read_window(uint16_t offset)
{
    return drv_read_window(GFX_FRAME, offset);
}

void gfx_wait_retrace()
{
    // Bit 3 of VGA status port 0x3DA is set during vertical retrace. If it is already set, the
    // wait ends at once.
    while ((pc_port_in(0x3DA) & 0x08) == 0) {
    }
}

void gfx_dos(uint8_t ah)
{
    // DOS takes its function number in AH. The other registers reach it as the caller left them.
    pc_set_hi(cpu.ax, ah);
    pc_soft_interrupt(0x21);
}

void gfx_lookup_word()
{
    // The argument is a byte offset, not a word index: 4 reads the word at 0x0F9E + 4 = 0x0FA2.
    cpu.ax = gfx_cs16(static_cast<uint16_t>(gfx_var::DRIVER_INFO + gfx_arg(0)));
}

namespace {
bool planar_video(uint16_t segment)
{
    return planar_mode != 0 && segment >= 0xA000 && segment < 0xB000;
}
} // namespace

// The choice of path is made once, so an object must not be kept across a change of planar_mode or
// hand_over_segment.
GfxSegment::GfxSegment(uint16_t value) : segment(value), base(nullptr)
{
    // The hand-over block is only 1 KB: no direct view of 64 KB there.
    if (!planar_video(value) && value != hand_over_segment) {
        base = pc_mem(value, 0);
    }
}

uint8_t GfxSegment::gfx_slow_read(uint16_t segment, uint16_t offset)
{
    // Planar mode has to be tested here again, because a null base can also mean the hand-over
    // block, which takes the plain byte helpers.
    return planar_video(segment) ? vga_planar_read8(segment, offset) : pc_read8(segment, offset);
}

void GfxSegment::gfx_slow_write(uint16_t segment, uint16_t offset, uint8_t value)
{
    if (planar_video(segment)) {
        vga_planar_write8(segment, offset, value);
    } else {
        pc_write8(segment, offset, value);
    }
}
