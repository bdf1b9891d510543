// Arbitrary bytes as the font file behind the graphics driver, then the
// text entries on it: measuring, replacing a font and drawing with every
// clip. The first bytes choose the window and the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "drivers/gfx_driver.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace {

constexpr uint16_t DS = 0x3109;
constexpr uint16_t WINDOW = 0x100;
constexpr uint16_t TEXT = 0x200;
constexpr uint16_t FONT_COPY = 0x4000;

void call(int entry, std::initializer_list<uint16_t> args)
{
    uint16_t sp = cpu.sp;
    const uint16_t* words = args.begin();
    for (size_t i = args.size(); i > 0; --i) {
        pc_push(words[i - 1]);
    }
    pc_push(0x1000);
    pc_push(0);
    gfx_entry(entry);
    cpu.sp = sp;
}

void text_call(int entry, uint16_t x, uint16_t y)
{
    cpu.bp = WINDOW;
    cpu.bx = TEXT;
    cpu.cx = x;
    cpu.dx = y;
    call(entry, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 24) {
        return 0;
    }
    // The driver's tables the text entries read: the display as page 0 and
    // the row offsets.
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE, 0xA000);
    for (uint16_t y = 0; y < 200; ++y) {
        pc_write16(GFX_CS, static_cast<uint16_t>(gfx_var::ROW_OFFSETS + 2 * y),
                   static_cast<uint16_t>(320 * y));
    }
    current_data_segment = DS;
    data_segment_image = pc_linear(static_cast<uint32_t>(DS) << 4);
    pc_fill(DS, 0, 0, 0x10000);
    pc_cpu_clear();
    cpu.ds = cpu.ss = DS;
    cpu.sp = 0xF000;

    auto word = [&](size_t i) { return static_cast<uint16_t>(data[i] | (data[i + 1] << 8)); };
    for (int i = 0; i < 9; ++i) {
        pc_write16(DS, static_cast<uint16_t>(WINDOW + 2 * i), word(2 * i));
    }
    // The window's page and font stay small so that the fonts get used.
    pc_write16(DS, WINDOW, 0);
    pc_write16(DS, WINDOW + 16, static_cast<uint16_t>(data[16] % 4));
    uint16_t x = word(18), y = word(20);
    size_t text_length = data[22] % 24;
    size_t font_bytes = std::min<size_t>(size - 23, 0x8000);
    const uint8_t* font_set = data + 23;
    pc_fill(GFX_DS, gfx_var::FONT_SET_DS, 0, 0x8000);
    pc_copy_in(GFX_DS, gfx_var::FONT_SET_DS, font_set, static_cast<uint32_t>(font_bytes));
    for (size_t i = 0; i < text_length && i < font_bytes; ++i) {
        pc_write8(DS, static_cast<uint16_t>(TEXT + i),
                  font_set[font_bytes - 1 - i] == 0 ? 'A' : font_set[font_bytes - 1 - i]);
    }

    for (uint16_t font = 0; font < 4; ++font) {
        call(11, {font});
        for (uint16_t c = 0; c < 0x90; c += 7) {
            call(5, {font, c});
        }
    }
    for (int entry = 39; entry <= 43; ++entry) {
        text_call(entry, x, y);
    }
    call(19, {WINDOW, x, y, TEXT});
    // A font of the caller's copied over slot 1, drawn again.
    pc_copy_in(DS, FONT_COPY, font_set, static_cast<uint32_t>(std::min<size_t>(font_bytes, 0x400)));
    call(13, {1, static_cast<uint16_t>(FONT_COPY + 0x200)});
    text_call(39, x, y);
    return 0;
}
