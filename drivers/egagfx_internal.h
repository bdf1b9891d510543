// Shared pieces of the planar driver's entries: its variables, the stack
// arguments of the entry running, the registers it programs (written with
// their record, as the driver keeps them) and video-memory access.
#pragma once

#include <cstdint>

#include "drivers/egagfx_driver.h"
#include "drivers/egagfx_members.h"
#include "drivers/gfx_frame.h"
#include "drivers/gfx_work_buffer.h"

inline uint16_t egagfx_cs16(uint16_t offset)
{
    return pc_egagfx_mem_read16(EGAGFX_CS, offset);
}
inline void egagfx_set_cs16(uint16_t offset, uint16_t value)
{
    pc_egagfx_mem_write16(EGAGFX_CS, offset, value);
}
inline uint8_t egagfx_cs8(uint16_t offset)
{
    return pc_egagfx_mem_read8(EGAGFX_CS, offset);
}
inline void egagfx_set_cs8(uint16_t offset, uint8_t value)
{
    pc_egagfx_mem_write8(EGAGFX_CS, offset, value);
}
inline uint16_t egagfx_ds16(uint16_t offset)
{
    return pc_egagfx_mem_read16(EGAGFX_DS, offset);
}
inline void egagfx_set_ds16(uint16_t offset, uint16_t value)
{
    pc_egagfx_mem_write16(EGAGFX_DS, offset, value);
}
inline uint8_t egagfx_ds8(uint16_t offset)
{
    return pc_egagfx_mem_read8(EGAGFX_DS, offset);
}
inline void egagfx_set_ds8(uint16_t offset, uint8_t value)
{
    pc_egagfx_mem_write8(EGAGFX_DS, offset, value);
}

inline uint16_t egagfx_page(uint16_t page)
{
    return egagfx_cs16(static_cast<uint16_t>(egagfx_var::PAGE_TABLE + 2 * page));
}
inline uint16_t egagfx_row_offset(uint16_t y)
{
    return egagfx_cs16(static_cast<uint16_t>(egagfx_var::ROW_OFFSETS + 2 * y));
}
inline uint16_t egagfx_row_bytes()
{
    return egagfx_cs16(egagfx_var::ROW_BYTES);
}
inline bool egagfx_double_width()
{
    return egagfx_cs16(egagfx_var::DOUBLE_WIDTH) != 0;
}
inline uint8_t egagfx_plane_bit(int plane)
{
    return egagfx_cs8(static_cast<uint16_t>(egagfx_var::PLANE_BITS + plane));
}

extern const WorkBuffer EGAGFX_WORK_BUFFER;

// A GfxWindow in the caller's data segment (read through SS).
GfxWindow egagfx_read_window(uint16_t offset);

// Stack argument i (0 = first) of the entry running.
uint16_t egagfx_arg(int index);

// Register writes; each keeps its record in the driver.
void egagfx_sequencer(uint8_t index, uint8_t value);
void egagfx_graphics(uint8_t index, uint8_t value);
inline void egagfx_map_mask(uint8_t value)
{
    egagfx_sequencer(2, value);
}
inline void egagfx_bit_mask(uint8_t value)
{
    egagfx_graphics(8, value);
}
void egagfx_wait_retrace();
// int 10h or int 21h with AX as given; the other registers as the caller set them.
void egagfx_interrupt(uint8_t number, uint16_t ax);

// Video memory (and any other segment) through the helper family.
inline uint8_t egagfx_read(uint16_t segment, uint16_t offset)
{
    return pc_egagfx_mem_read8(segment, offset);
}
inline void egagfx_write(uint16_t segment, uint16_t offset, uint8_t value)
{
    pc_egagfx_mem_write8(segment, offset, value);
}
// Read (the latches take the byte) and write: what the set/reset colour and
// the bit mask in force make of it.
inline void egagfx_touch(uint16_t segment, uint16_t offset)
{
    uint8_t value = egagfx_read(segment, offset);
    egagfx_write(segment, offset, value);
}

// The body of set_colour, shared with the text entries.
void egagfx_colour(uint8_t colour);
// The game colour as a value of the 16-colour palette.
inline uint8_t egagfx_ega_value(uint8_t colour)
{
    return colour < 8 ? colour : static_cast<uint8_t>((colour & 7) | 0x10);
}

// Entries by group.
void egagfx_page_segment();
void egagfx_largest_free();
void egagfx_grab_image();
void egagfx_recolour_rect();
void egagfx_apply_page_palette();
void egagfx_char_width();
void egagfx_fill_page();
void egagfx_draw_image_clipped();
void egagfx_release_work_buffer();
void egagfx_dissolve_page();
void egagfx_font_height();
void egagfx_load_font();
void egagfx_lookup_word();
void egagfx_set_page_palette();
void egagfx_alloc_work_buffer();
void egagfx_put_row();
void egagfx_copy_rect();
void egagfx_draw_text();
void egagfx_screen_off();
void egagfx_screen_on();
void egagfx_set_page_segment();
void egagfx_set_palette_register();
void egagfx_set_shake();
void egagfx_show_page();
void egagfx_draw_image();
void egagfx_image_end();
void egagfx_image_add_row();
void egagfx_image_begin();
void egagfx_set_mode();
void egagfx_plot();
void egagfx_fill_spans();
void egagfx_reset_registers();
void egagfx_set_colour();
void egagfx_draw_line();
void egagfx_text_clip_all();
void egagfx_text_clip_left();
void egagfx_text_unclipped();
void egagfx_text_clip_right();
void egagfx_text_clip_vertical();
void egagfx_select_page();
void egagfx_select_page_window();
void egagfx_copy_spans();
void egagfx_flicker_step();

// The steps the entries share through their internal far calls.
void egagfx_image_begin_with(uint16_t width, uint16_t height);
uint16_t egagfx_image_add_row_from(uint16_t row);
uint16_t egagfx_text_run(bool right_clip, bool left_clip, bool vertical_clip);
