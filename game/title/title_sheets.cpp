// The images of the title's screens, cut once a run from four sheets into
// the graphics work buffer, and the display steps of the title sequence:
// its page shown plainly or dissolved, and the wait for display frames.
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_members.h"
#include "rtl/rtl_title.h"

namespace {

constexpr uint16_t DS = TITLE_DATA_SEGMENT;

// The data segment's words, through the title's one pair of accessors.
constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;

struct Cut {
    uint16_t word; // 0: the image is cut but kept nowhere
    uint16_t x, y, width, height;
};

// The first sheet's other cuts, in the program's order; its fourth label
// is cut where the program cut it, and the table corner's cut after it
// would have overwritten the word the program put it in.
constexpr Cut FIRST_SHEET[] = {
    {TITLE_SHEET_LABEL_44, 0, 44, 19, 9},
    {TITLE_SHEET_LABEL_69, 0, 69, 20, 9},
    {0, 0, 80, 13, 9},
    {TITLE_SHEET_LABEL_57, 0, 57, 17, 9},
    {TITLE_TABLE_CORNER_PICTURE, 24, 0, 21, 18},
    {TITLE_TABLE_SIDE_PICTURE, 23, 19, 44, 38},
};

constexpr Cut SECOND_SHEET[] = {
    {TITLE_DIFFICULTY_IMAGES, 0, 78, 176, 24},     {TITLE_DIFFICULTY_IMAGES + 2, 0, 102, 134, 16},
    {TITLE_DIFFICULTY_IMAGES + 4, 0, 118, 95, 14}, {TITLE_DIFFICULTY_IMAGES + 6, 0, 132, 63, 10},
    {TITLE_TEXT_PAGE_PICTURE, 22, 0, 87, 75},      {TITLE_BONUS_MENU_PICTURE, 208, 0, 67, 55},
    {TITLE_NAME_SCREEN_PICTURE, 109, 0, 99, 78},   {TITLE_BAR_IMAGE_0, 178, 80, 19, 9},
    {TITLE_BAR_IMAGE_1, 178, 105, 20, 9},          {TITLE_BAR_IMAGE_2, 178, 116, 13, 9},
    {TITLE_BAR_IMAGE_3, 178, 93, 17, 9},
};

uint16_t grab(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t ret)
{
    return title_gate(GFX_GRAB_IMAGE, ret, {1, x, y, width, height});
}

void cut(const Cut& c, uint16_t ret)
{
    uint16_t segment = grab(c.x, c.y, c.width, c.height, ret);
    if (c.word != 0) {
        set_word(c.word, segment);
    }
}

void load_sheet(uint16_t name, uint16_t ret)
{
    title_call(title_load_picture, ret, {name, 1});
}

// A cell of the region sheets: 38 by 35 with a 1-pixel border, 8 a row.
void cut_cell(uint16_t entry, uint16_t cell, uint16_t ret)
{
    auto x = static_cast<uint16_t>((cell % 8) * 39 + 1);
    auto y = static_cast<uint16_t>((cell / 8) * 36 + 1);
    set_word(static_cast<uint16_t>(TITLE_IMAGE_SHEET_CELLS + 2 * entry), grab(x, y, 38, 35, ret));
}

// Shows the sequence window's page; a driver that flips pages draws on in
// the other one.
void show_sequence_page(int entry, uint16_t ret)
{
    uint16_t record = word(TITLE_SEQUENCE_WINDOW);
    auto page = static_cast<uint16_t>(record + TITLE_WINDOW_PAGE);
    title_gate(entry, ret, {word(page)});
    if (title_gate(GFX_LOOKUP_WORD, static_cast<uint16_t>(ret + 8), {TITLE_GFX_INFO_FLIPS_PAGES}) != 0) {
        pc_title_mem_write8(DS, page, static_cast<uint8_t>(pc_title_mem_read8(DS, page) ^ 1u));
    }
}

} // namespace

void title_prepare_images()
{
    title_enter(trace_id(0x1000, 0x050E));
    TitleFrame f(4);
    pc_push(cpu.si);
    title_call_far(title_fill_rect, 0x0524, {word(TITLE_MAIN_WINDOW), 0, 0, 320, 200, 0});
    title_gate(GFX_SHOW_PAGE, 0x0530, {0});
    title_call(title_open_archive, 0x053B, {TITLE_IMAGES_ARCHIVE_NAME});
    title_gate(GFX_ALLOC_WORK_BUFFER, 0x0542);
    title_gate(GFX_PICTURE_PALETTE, 0x054F, {TITLE_SHEET_PALETTE_WORD, TITLE_SHEET_PALETTE_WORD_2});
    load_sheet(TITLE_SHEET_MARKERS, 0x055E);
    for (uint16_t i = 0; i < 5; ++i) {
        f.set_local(2, i);
        set_word(static_cast<uint16_t>(TITLE_MARKER_IMAGES + 2 * i),
                 grab(0, static_cast<uint16_t>(7 * i), 22, 7, 0x0580));
    }
    for (const Cut& c : FIRST_SHEET) {
        cut(c, 0x05A6);
    }
    title_gate(GFX_PICTURE_PALETTE, 0x0650, {TITLE_SHEET_PALETTE_WORD, TITLE_SHEET_PALETTE_WORD_3});
    load_sheet(TITLE_SHEET_FRAMES, 0x065F);
    for (uint16_t k = 0; k < 4; ++k) {
        f.set_local(2, k);
        set_word(static_cast<uint16_t>(TITLE_CORNER_PICTURES + 2 * k),
                 grab(0, static_cast<uint16_t>(18 * k), 21, 18, 0x0681));
    }
    for (const Cut& c : SECOND_SHEET) {
        cut(c, 0x06A7);
    }
    load_sheet(TITLE_SHEET_REGIONS, 0x07D6);
    for (uint16_t n = 1; n <= 39; ++n) {
        f.set_local(2, n);
        cut_cell(n, static_cast<uint16_t>(n - 1), 0x0815);
    }
    load_sheet(TITLE_SHEET_REGIONS_2, 0x082D);
    for (uint16_t m = 1; m <= 7; ++m) {
        f.set_local(2, m);
        cut_cell(static_cast<uint16_t>(40 + m), static_cast<uint16_t>(m - 1), 0x0862);
    }
    title_gate(GFX_RELEASE_WORK_BUFFER, 0x0872);
    title_call(title_close_archive, 0x0877);
    cpu.si = pc_pop();
    f.leave();
    title_return();
}

void title_show_window()
{
    title_enter(trace_id(0x1000, 0x11F2));
    TitleFrame f;
    show_sequence_page(GFX_SHOW_PAGE, 0x1200);
    f.leave();
    title_return();
}

void title_dissolve_window()
{
    title_enter(trace_id(0x1000, 0x1217));
    TitleFrame f;
    show_sequence_page(GFX_DISSOLVE_PAGE, 0x1225);
    f.leave();
    title_return();
}

// Each pass waits for the start of one vertical retrace: one display frame.
void title_wait_retraces()
{
    title_enter(trace_id(0x1000, 0x123C));
    TitleFrame f;
    auto count = static_cast<uint16_t>(cpu.bp + 4);
    auto retrace = [] {
        title_call(rtl_title_port_read_byte, 0x124A, {0x3DA});
        return (cpu.ax & 0x08u) != 0;
    };
    for (;;) {
        uint16_t n = pc_title_mem_read16(cpu.ss, count);
        pc_title_mem_write16(cpu.ss, count, static_cast<uint16_t>(n - 1));
        if (n == 0) {
            break;
        }
        while (retrace()) {
        }
        while (!retrace()) {
        }
    }
    f.leave();
    title_return();
}
