// Arbitrary bytes as a picture file, decoded row by row in one of the
// modules' layouts: the decoder must end every input without hanging or
// writing outside the data segment's decoder state and the row buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drivers/picture.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace {

const PictureDecoderLayout* const LAYOUTS[] = {&PIC_LAYOUT_TITLE, &PIC_LAYOUT_REALM, &PIC_LAYOUT_DUEL,
                                               &PIC_LAYOUT_BATTLE, &PIC_LAYOUT_MELEE};
constexpr uint16_t DATA_SEGMENT = 0x3000;
constexpr uint16_t BUFFER = 1024;
constexpr uint16_t ROW = 40000;

const uint8_t* file_data;
size_t file_size;
size_t file_next;
const PictureDecoderLayout* current;

void refill(uint16_t, uint16_t)
{
    size_t count = std::min<size_t>(512, file_size - file_next);
    pc_copy_in(DATA_SEGMENT, BUFFER, file_data + file_next, static_cast<uint32_t>(count));
    file_next += count;
    pc_write16(DATA_SEGMENT, current->input_pos, BUFFER);
    cpu.ax = static_cast<uint16_t>(count);
}

void palette(uint16_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    PictureDecoderLayout layout = *LAYOUTS[data[0] % 5];
    bool short_header = (data[0] & 0x80) != 0;
    layout.refill_callback = refill;
    layout.palette_callback = palette;
    current = &layout;
    file_data = data + 1;
    file_size = size - 1;
    file_next = 0;
    current_data_segment = DATA_SEGMENT;
    data_segment_image = pc_linear(static_cast<uint32_t>(DATA_SEGMENT) << 4);
    pic_reset();
    cpu.ss = DATA_SEGMENT;
    cpu.sp = 0xFFF0;
    callback_stack_top = 0xFFF0;
    pc_write16(DATA_SEGMENT, layout.input_end, BUFFER + 512);
    pc_write16(DATA_SEGMENT, layout.input_pos, BUFFER + 512);
    // Whatever the last input left in the previous-code word stays.
    uint16_t rows = short_header ? pic_read_header_word(&layout) : pic_read_header(&layout);
    uint16_t width = pc_read16(DATA_SEGMENT, layout.header);
    if (short_header) {
        width = 320;
    }
    width = std::min<uint16_t>(width, 640);
    rows = std::min<uint16_t>(rows, 400);
    for (uint16_t y = 0; y < rows; ++y) {
        if (pic_decode_pixels(&layout, ROW, DATA_SEGMENT, width) != PIC_OK) {
            break;
        }
    }
    uint16_t top = pc_read16(DATA_SEGMENT, layout.stack_ptr);
    if (top > layout.stack_base || top < layout.stack_base - 2 * PIC_STACK_WORDS) {
        std::abort();
    }
    return 0;
}
