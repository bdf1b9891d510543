// Pages, the work buffer and the capture of GfxImage images into it.
#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"

// Hands out off-screen pages through DOS and packs images into the work buffer this record
// describes. Pages go by number, and a segment table turns a number into memory. An image is built
// in a fixed order: the start writes its size header and sets ROW_BYTES, each added row appends
// one packed record at WORK_OFFSET, and the end moves WORK_SEGMENT past the image. This state sits
// in the driver's code segment, so one image must be ended before the next begins.
const WorkBuffer GFX_WORK_BUFFER = {
    &GFX_FRAME,
    gfx_var::WORK_OFFSET,
    gfx_var::WORK_SEGMENT,
    gfx_var::WORK_BLOCK,
    gfx_var::WORK_END,
    gfx_var::WORK_LIMIT,
    static_cast<uint16_t>(GFX_CS + (gfx_var::SCRATCH_PARAGRAPH >> 4)),
};

void gfx_alloc_page()
{
    if (gfx_arg(0) == 0) {
        cpu.ax = gfx_page_segment(0);
        return;
    }
    // DOS counts in paragraphs: 0x0FA0 is 4000, and 4000 times 16 bytes makes the 64000 bytes of a
    // 320 by 200 picture.
    cpu.bx = 0x0FA0;
    gfx_dos(0x48);
    if (cpu.cf != 0) {
        cpu.ax = 0;
    }
}

void gfx_largest_free()
{
    cpu.ax = work_largest_free();
}

void gfx_free_page()
{
    uint16_t page = gfx_arg(0);
    // Page 0 is the display, which DOS did not allocate.
    if (page == 0) {
        return;
    }
    uint16_t saved_es = cpu.es;
    cpu.es = gfx_page_segment(page);
    gfx_dos(0x49);
    cpu.es = saved_es;
}

void gfx_set_page_segment()
{
    // gfx_alloc_page only answers a segment; storing it here ties it to a page number.
    gfx_set_cs16(static_cast<uint16_t>(gfx_var::PAGE_TABLE + 2 * gfx_arg(0)), gfx_arg(1));
}

void gfx_select_page()
{
    uint16_t segment = gfx_page_segment(cpu.ax);
    gfx_set_cs16(gfx_var::CURRENT_PAGE_SEGMENT, segment);
    cpu.ax = segment;
}

void gfx_select_page_window()
{
    GfxWindow window = gfx_read_window(cpu.bx);
    gfx_set_cs16(gfx_var::WINDOW_X, window.x0);
    gfx_set_cs16(gfx_var::WINDOW_Y, window.y0);
    gfx_set_cs16(gfx_var::WINDOW_XMAX, window.xmax);
    cpu.ax = window.page;
    gfx_select_page();
}

void gfx_fill_page()
{
    uint16_t segment = gfx_page_segment(gfx_arg(0));
    uint8_t colour = static_cast<uint8_t>(gfx_arg(1));
    GfxSegment page(segment);
    for (uint32_t i = 0; i < GFX_PAGE_BYTES; ++i) {
        page.set(static_cast<uint16_t>(i), colour);
    }
}

void gfx_alloc_work_buffer()
{
    cpu.ax = work_alloc(GFX_WORK_BUFFER);
}

void gfx_release_work_buffer()
{
    cpu.ax = work_release(GFX_WORK_BUFFER);
}

uint16_t gfx_image_begin_with(uint16_t width, uint16_t height)
{
    uint16_t segment = work_begin(GFX_WORK_BUFFER, width, height);
    gfx_set_cs16(gfx_var::ROW_BYTES, width);
    gfx_set_cs16(gfx_var::ROWS_LEFT, height);
    return segment;
}

void gfx_image_begin()
{
    gfx_image_begin_with(gfx_arg(0), gfx_arg(1));
}

uint16_t gfx_image_add_row_from(uint16_t source_segment, uint16_t source)
{
    uint16_t segment = gfx_cs16(gfx_var::WORK_SEGMENT);
    uint16_t offset = gfx_cs16(gfx_var::WORK_OFFSET);
    uint16_t row_bytes = gfx_cs16(gfx_var::ROW_BYTES);
    // Tests the unpacked size, because trailing zeros are written before they are dropped. A
    // refused row lowers the header's height, which then matches the rows present.
    if (static_cast<uint32_t>(offset) + 4 + row_bytes > gfx_cs16(gfx_var::WORK_LIMIT)) {
        pc_write16(segment, 2, static_cast<uint16_t>(pc_read16(segment, 2) - 1));
        return 0;
    }
    uint16_t record = offset;
    uint16_t out = static_cast<uint16_t>(offset + 4);
    uint16_t leading = 0, trailing = 0, stored = 0;
    GfxSegment from(source_segment);
    // Leading zeros are only counted; later ones are stored in case another pixel follows. The row
    // 0 0 5 0 7 0 0 gives leading 2, stored 5, trailing 2.
    for (uint16_t i = 0; i < row_bytes; ++i) {
        uint8_t value = from.get(static_cast<uint16_t>(source + i));
        if (value != 0) {
            pc_write8(segment, static_cast<uint16_t>(out + stored), value);
            ++stored;
            trailing = 0;
        } else if (stored == 0) {
            ++leading;
        } else {
            pc_write8(segment, static_cast<uint16_t>(out + stored), 0);
            ++stored;
            ++trailing;
        }
    }
    gfx_set_cs16(gfx_var::PACK_LEADING, leading);
    gfx_set_cs16(gfx_var::PACK_TRAILING, trailing);
    gfx_set_cs16(gfx_var::PACK_STORED, stored);
    // In that example n is 3: the record is 3, 2 and the bytes 5 0 7, and the next record
    // overwrites the trailing zeros.
    uint16_t n = static_cast<uint16_t>(stored - trailing);
    pc_write16(segment, record, n);
    pc_write16(segment, static_cast<uint16_t>(record + 2), leading);
    gfx_set_cs16(gfx_var::WORK_OFFSET, static_cast<uint16_t>(record + 4 + n));
    return 1;
}

void gfx_image_add_row()
{
    cpu.ax = gfx_image_add_row_from(cpu.ds, gfx_arg(0));
}

void gfx_image_end()
{
    cpu.ax = work_end(GFX_WORK_BUFFER);
}

void gfx_grab_image()
{
    uint16_t page = gfx_arg(0), x = gfx_arg(1), y = gfx_arg(2), width = gfx_arg(3), height = gfx_arg(4);
    gfx_image_begin_with(width, height);
    if (gfx_cs16(gfx_var::ROWS_LEFT) != 0 && gfx_cs16(gfx_var::ROW_BYTES) != 0) {
        uint16_t segment = gfx_page_segment(page);
        uint16_t source = static_cast<uint16_t>(gfx_row_offset(y) + x);
        uint16_t rows = gfx_cs16(gfx_var::ROWS_LEFT);
        while (rows != 0) {
            // A refusal leaves the offset where it was, so the remaining rows are refused too,
            // each lowering the header's height.
            gfx_image_add_row_from(segment, source);
            source = static_cast<uint16_t>(source + 320);
            --rows;
            gfx_set_cs16(gfx_var::ROWS_LEFT, rows);
        }
    }
    cpu.ax = work_end(GFX_WORK_BUFFER);
}
