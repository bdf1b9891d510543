// Shared pieces of the graphics driver's entries: the driver's variables,
// the stack arguments of the entry running, pages and the GfxWindow record.
#pragma once

#include <cstdint>

#include "drivers/gfx_driver.h"
#include "drivers/gfx_frame.h"
#include "drivers/gfx_work_buffer.h"
#include "machine/pc/memory.h"

extern const WorkBuffer GFX_WORK_BUFFER;

inline uint16_t gfx_cs16(uint16_t offset)
{
    return pc_read16(GFX_CS, offset);
}
inline void gfx_set_cs16(uint16_t offset, uint16_t value)
{
    pc_write16(GFX_CS, offset, value);
}
inline uint8_t gfx_cs8(uint16_t offset)
{
    return pc_read8(GFX_CS, offset);
}
inline void gfx_set_cs8(uint16_t offset, uint8_t value)
{
    pc_write8(GFX_CS, offset, value);
}
inline uint16_t gfx_ds16(uint16_t offset)
{
    return pc_read16(GFX_DS, offset);
}
inline void gfx_set_ds16(uint16_t offset, uint16_t value)
{
    pc_write16(GFX_DS, offset, value);
}
inline uint8_t gfx_ds8(uint16_t offset)
{
    return pc_read8(GFX_DS, offset);
}
inline void gfx_set_ds8(uint16_t offset, uint8_t value)
{
    pc_write8(GFX_DS, offset, value);
}

inline uint16_t gfx_page_segment(uint16_t page)
{
    return gfx_cs16(static_cast<uint16_t>(gfx_var::PAGE_TABLE + 2 * page));
}
inline uint16_t gfx_row_offset(uint16_t y)
{
    return gfx_cs16(static_cast<uint16_t>(gfx_var::ROW_OFFSETS + 2 * y));
}

// Stack argument i (0 = first) of the entry running.
uint16_t gfx_arg(int index);
GfxWindow gfx_read_window(uint16_t offset);

// A segment the driver draws on or reads from: plain memory, or the
// planar adapter for video memory while planar mode is on (the melee sends
// some entries here while its planar mode is set). Offsets wrap in the
// segment.
struct GfxSegment {
    uint16_t segment;
    uint8_t* base; // null: every access goes through gfx_slow_read/write

    explicit GfxSegment(uint16_t value);
    uint8_t get(uint16_t offset) const
    {
        return base != nullptr ? base[offset] : gfx_slow_read(segment, offset);
    }
    void set(uint16_t offset, uint8_t value) const
    {
        if (base != nullptr) {
            base[offset] = value;
        } else {
            gfx_slow_write(segment, offset, value);
        }
    }
    static uint8_t gfx_slow_read(uint16_t segment, uint16_t offset);
    static void gfx_slow_write(uint16_t segment, uint16_t offset, uint8_t value);
};

void gfx_wait_retrace();
void gfx_dos(uint8_t ah);

// Entries by group.
void gfx_alloc_page();
void gfx_largest_free();
void gfx_grab_image();
void gfx_recolour_rect();
void gfx_apply_page_palette();
void gfx_char_width();
void gfx_fill_page();
void gfx_draw_image_clipped();
void gfx_release_work_buffer();
void gfx_free_page();
void gfx_dissolve_page();
void gfx_font_height();
void gfx_load_font();
void gfx_lookup_word();
void gfx_set_page_palette();
void gfx_alloc_work_buffer();
void gfx_put_row();
void gfx_copy_rect();
void gfx_draw_text();
void gfx_screen_off();
void gfx_screen_on();
void gfx_set_page_segment();
void gfx_set_palette();
void gfx_picture_palette();
void gfx_set_shake();
void gfx_show_page();
void gfx_draw_image();
void gfx_image_end();
void gfx_image_add_row();
void gfx_image_begin();
void gfx_swap_page();
void gfx_set_mode_13h();
void gfx_plot();
void gfx_fill_spans();
void gfx_set_colour();
void gfx_draw_line();
void gfx_text_clip_all();
void gfx_text_clip_left();
void gfx_text_unclipped();
void gfx_text_clip_right();
void gfx_text_clip_vertical();
void gfx_select_page();
void gfx_select_page_window();
void gfx_copy_spans();
void gfx_flicker_step();

// The steps the entries share.
uint16_t gfx_image_begin_with(uint16_t width, uint16_t height);
uint16_t gfx_image_add_row_from(uint16_t segment, uint16_t offset);
// Text with the clips asked for; the result is the pen x.
constexpr int GFX_CLIP_RIGHT = 1, GFX_CLIP_LEFT = 2, GFX_CLIP_VERTICAL = 4;
uint16_t gfx_text(uint16_t window, uint16_t text, uint16_t x, uint16_t y, int clips);
