// The planar driver's entry table and body, and the entries of pages,
// registers, the mode set and the work buffer: a dispatch over the
// entries' code offsets, each entry ending with the far return its caller
// expects; a return into the driver's own segment goes on there.
#include "drivers/egagfx_driver.h"

#include "drivers/egagfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"

// Pairs the driver's entry numbers and code offsets with native bodies, and implements those for
// pages, registers, the mode set and the work buffer. EGAGFX_FRAME hands both tables to the shared
// dispatcher. Bodies take arguments from the caller's stack or the emulated registers and answer
// in AX where they have a result. State stays in the driver's own segment, where the register
// helpers also copy what they send to the ports.
const uint16_t EGAGFX_ENTRY_OFFSETS[EGAGFX_ENTRY_COUNT] = {
    0x047C, 0x0462, 0x0C27, 0x0092, 0x01B2, 0x1423, 0x06A6, 0x0DAA, 0x0A97, 0x0000, 0x06D8, 0x1470,
    0x164A, 0x13D4, 0x0432, 0x0188, 0x0A6B, 0x0230, 0x0743, 0x1495, 0x0D9B, 0x0516, 0x0539, 0x046C,
    0x0166, 0x01EA, 0x11E1, 0x068C, 0x0E7F, 0x0B52, 0x0B6F, 0x0AB8, 0x06A5, 0x0489, 0x055E, 0x036F,
    0x01EB, 0x01D5, 0x05B6, 0x14AF, 0x14BE, 0x1597, 0x1500, 0x1551, 0x0454, 0x043D, 0x116C, 0x11EB,
};

namespace {

// Runs parallel to EGAGFX_ENTRY_OFFSETS, so a body must keep the position of its offset: entry 3
// pairs 0092h with egagfx_recolour_rect.
const DriverBody ENTRY_BODIES[EGAGFX_ENTRY_COUNT] = {
    egagfx_page_segment,
    egagfx_largest_free,
    egagfx_grab_image,
    egagfx_recolour_rect,
    egagfx_apply_page_palette,
    egagfx_char_width,
    egagfx_fill_page,
    egagfx_draw_image_clipped,
    egagfx_release_work_buffer,
    nullptr, // the driver has no entry 9
    egagfx_dissolve_page,
    egagfx_font_height,
    drv_nop,
    egagfx_load_font,
    egagfx_lookup_word,
    egagfx_set_page_palette,
    egagfx_alloc_work_buffer,
    egagfx_put_row,
    egagfx_copy_rect,
    egagfx_draw_text,
    drv_nop, // calls an empty routine of the driver on the way
    egagfx_screen_off,
    egagfx_screen_on,
    egagfx_set_page_segment,
    egagfx_set_palette_register,
    drv_nop, // the picture palette: nothing in this driver
    egagfx_set_shake,
    egagfx_show_page,
    egagfx_draw_image,
    egagfx_image_end,
    egagfx_image_add_row,
    egagfx_image_begin,
    drv_nop, // pages stay in video memory: no swap with the screen
    egagfx_set_mode,
    egagfx_plot,
    egagfx_fill_spans,
    egagfx_reset_registers,
    egagfx_set_colour,
    egagfx_draw_line,
    egagfx_text_clip_all,
    egagfx_text_clip_left,
    egagfx_text_unclipped,
    egagfx_text_clip_right,
    egagfx_text_clip_vertical,
    egagfx_select_page,
    egagfx_select_page_window,
    egagfx_copy_spans,
    egagfx_flicker_step,
};

uint16_t read16(uint16_t segment, uint16_t offset)
{
    return pc_egagfx_mem_read16(segment, offset);
}
void write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    pc_egagfx_mem_write16(segment, offset, value);
}

void record_register(uint16_t offset, uint8_t value)
{
    if (offset != 0) {
        egagfx_set_cs8(offset, value);
    }
}

} // namespace

const DriverFrame EGAGFX_FRAME = {
    EGAGFX_CS,         EGAGFX_ENTRY_OFFSETS, ENTRY_BODIES, EGAGFX_ENTRY_COUNT,
    DriverSegment::SS, DriverSegment::SS,    read16,       write16,
};

const WorkBuffer EGAGFX_WORK_BUFFER = {
    &EGAGFX_FRAME,        egagfx_var::WORK_OFFSET, egagfx_var::WORK_SEGMENT, egagfx_var::WORK_BLOCK,
    egagfx_var::WORK_END, egagfx_var::WORK_LIMIT,  EGAGFX_SCRATCH_SEGMENT,
};

void melee_driver_entry(int entry)
{
    drv_run_entry(EGAGFX_FRAME, entry);
}

void melee_driver(uint16_t code_offset)
{
    drv_run(EGAGFX_FRAME, code_offset);
}

uint16_t egagfx_arg(int index)
{
    return drv_arg(EGAGFX_FRAME, index);
}

GfxWindow egagfx_read_window(uint16_t offset)
{
    return drv_read_window(EGAGFX_FRAME, offset);
}

void egagfx_sequencer(uint8_t index, uint8_t value)
{
    // The index port selects the register that the data port then writes, so the index has to go
    // first.
    pc_port_out(0x3C4, index);
    pc_port_out(0x3C5, value);
    if (index == 2) {
        record_register(egagfx_var::REG_MAP_MASK, value);
    }
}

void egagfx_graphics(uint8_t index, uint8_t value)
{
    pc_port_out(0x3CE, index);
    pc_port_out(0x3CF, value);
    switch (index) {
    case 0:
        record_register(egagfx_var::REG_SET_RESET, value);
        break;
    case 1:
        record_register(egagfx_var::REG_ENABLE_SET_RESET, value);
        break;
    case 3:
        record_register(egagfx_var::REG_ROTATE, value);
        break;
    case 4:
        record_register(egagfx_var::REG_READ_MAP, value);
        break;
    case 5:
        record_register(egagfx_var::REG_GRAPHICS_MODE, value);
        break;
    case 8:
        // Stored as a word, so the byte after the mask, 1C73h, is cleared as well.
        egagfx_set_cs16(egagfx_var::REG_BIT_MASK, value);
        break;
    default:
        break;
    }
}

// Polls bit 3 of the status port until it is set. A call made during retrace returns at once, so
// two calls in a row may see the same retrace.
void egagfx_wait_retrace()
{
    while ((pc_port_in(0x3DA) & 0x08) == 0) {
    }
}

void egagfx_interrupt(uint8_t number, uint16_t ax)
{
    cpu.ax = ax;
    pc_soft_interrupt(number);
}

// With set/reset enabled, writes in mode 0 put this colour into the planes whatever byte is
// written, until register 1 is cleared again.
void egagfx_colour(uint8_t colour)
{
    egagfx_graphics(0, colour);
    egagfx_graphics(1, 0xFF);
}

// Pages.

void egagfx_page_segment()
{
    cpu.ax = egagfx_page(egagfx_arg(0));
}

// Page n has its word at PAGE_TABLE + 2n, page 3 at 1C5Eh. The index must stay within 0 to 7,
// since the next word is CURRENT_PAGE.
void egagfx_set_page_segment()
{
    egagfx_set_cs16(static_cast<uint16_t>(egagfx_var::PAGE_TABLE + 2 * egagfx_arg(0)), egagfx_arg(1));
}

void egagfx_select_page()
{
    uint16_t segment = egagfx_page(cpu.ax);
    egagfx_set_cs16(egagfx_var::CURRENT_PAGE, segment);
    cpu.ax = segment;
}

// Reads the window block at DS:BX, not through SS as egagfx_read_window does: the page at 0, then
// the words for WINDOW_X, WINDOW_Y and WINDOW_XMAX.
void egagfx_select_page_window()
{
    uint16_t bx = cpu.bx;
    egagfx_set_cs16(egagfx_var::WINDOW_X, pc_egagfx_mem_read16(cpu.ds, static_cast<uint16_t>(bx + 2)));
    egagfx_set_cs16(egagfx_var::WINDOW_Y, pc_egagfx_mem_read16(cpu.ds, static_cast<uint16_t>(bx + 4)));
    egagfx_set_cs16(egagfx_var::WINDOW_XMAX, pc_egagfx_mem_read16(cpu.ds, static_cast<uint16_t>(bx + 6)));
    uint16_t segment = egagfx_page(pc_egagfx_mem_read16(cpu.ds, bx));
    egagfx_set_cs16(egagfx_var::CURRENT_PAGE, segment);
    cpu.ax = segment;
}

void egagfx_lookup_word()
{
    cpu.ax = egagfx_cs16(static_cast<uint16_t>(egagfx_var::LOOKUP_BASE + egagfx_arg(0)));
}

// Registers.

void egagfx_set_colour()
{
    egagfx_colour(pc_hi(cpu.ax));
}

// Returns to plain byte writes: all four planes on, set/reset off, all bits open, write mode 0 and
// no rotation or logic.
void egagfx_reset_registers()
{
    egagfx_map_mask(0x0F);
    egagfx_graphics(1, 0x00);
    egagfx_graphics(8, 0xFF);
    egagfx_graphics(5, 0x00);
    egagfx_graphics(3, 0x00);
    egagfx_graphics(4, 0x00);
}

// The mode set: mode 0Dh, or 0Eh with the x coordinates doubled.

void egagfx_set_mode()
{
    bool wide = (egagfx_arg(0) & 0x02) != 0;
    uint8_t mode = wide ? 0x0E : 0x0D;
    // In paragraphs: 200h is 8192 bytes, room for 200 rows of 40 bytes (8000), and 400h is 16384,
    // room for rows of 80 (16000).
    uint16_t step = wide ? 0x400 : 0x200;
    uint16_t row_bytes = wide ? 80 : 40;
    egagfx_set_cs16(egagfx_var::DOUBLE_WIDTH, wide ? 1 : 0);
    egagfx_set_cs16(egagfx_var::DOUBLE_WIDTH_COPY, wide ? 1 : 0);
    egagfx_set_cs16(egagfx_var::ROW_BYTES, row_bytes);
    for (uint16_t i = 0; i < 8; ++i) {
        egagfx_set_cs16(static_cast<uint16_t>(egagfx_var::PAGE_TABLE + 2 * i),
                        static_cast<uint16_t>(0xA000 + i * step));
    }
    // The 400 words end at 1C4Eh, right where LOOKUP_BASE starts, so the table has no room to
    // grow.
    for (uint16_t y = 0; y < 400; ++y) {
        egagfx_set_cs16(static_cast<uint16_t>(egagfx_var::ROW_OFFSETS + 2 * y),
                        static_cast<uint16_t>(y * row_bytes));
    }
    egagfx_interrupt(0x10, mode);
    // BIOS function 0Fh answers the current mode in AL, which shows whether the display took the
    // requested one.
    egagfx_interrupt(0x10, 0x0F00);
    if (pc_lo(cpu.ax) == mode) {
        return;
    }
    // The mode was refused: back to text mode, then DOS prints the message at DS:DX, which is why
    // DS moves to the driver's data segment, and function 4Ch ends the program with code 0.
    egagfx_interrupt(0x10, 0x0003);
    uint16_t saved_ds = cpu.ds;
    cpu.ds = EGAGFX_DS;
    cpu.dx = egagfx_var::MODE_ERROR_TEXT_DS;
    egagfx_interrupt(0x21, 0x0900);
    egagfx_interrupt(0x21, 0x4C00);
    cpu.ds = saved_ds;
}

// The work buffer in which images are built.

void egagfx_largest_free()
{
    cpu.ax = work_largest_free();
}

void egagfx_alloc_work_buffer()
{
    cpu.ax = work_alloc(EGAGFX_WORK_BUFFER);
}

void egagfx_release_work_buffer()
{
    cpu.ax = work_release(EGAGFX_WORK_BUFFER);
}
