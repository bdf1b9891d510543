// Picture decoding (pixel bytes a second on a 320x200 picture) and the
// driver's full-page copy to the display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "drivers/gfx_driver.h"
#include "drivers/picture.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
// The test kit's encoder makes the picture; the bench links no test code.
#include "tests/support/picture_encoder.cpp"

namespace {

// Times decoding a 320x200 picture and two driver calls that each move a full page of 64000 bytes,
// all in the emulated machine's memory. The decoder gets its encoded bytes through refill, which
// keeps its place in next_byte. Input buffer, output row and stack share one segment, so their
// offsets must stay apart. The driver calls take their arguments from the emulated stack, and need
// the page table written first.
constexpr uint16_t DS = 0x3109;
constexpr uint16_t BUFFER = 11470;
constexpr uint16_t ROW = 40000;

std::vector<uint8_t> picture;
size_t next_byte;
PictureDecoderLayout layout;

// Answers in AX how many bytes it put at BUFFER: 512 while that many remain, then the shorter
// rest, then 0.
void refill(uint16_t, uint16_t)
{
    size_t count = std::min<size_t>(512, picture.size() - next_byte);
    pc_copy_in(DS, BUFFER, picture.data() + next_byte, static_cast<uint32_t>(count));
    next_byte += count;
    pc_write16(DS, layout.input_pos, BUFFER);
    cpu.ax = static_cast<uint16_t>(count);
}

std::vector<uint8_t> scene_pixels()
{
    // A picture like the game's backgrounds: flat areas, gradients, detail.
    std::vector<uint8_t> pixels(64000);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t value;
            // Rows 0 to 59 step through 16 to 30, four rows a value. Below, x = 60, y = 60 gives 3
            // + 3 = 6, a multiple of 3, so (420 + 780) % 64 + 64 = 112; x = 80 gives 7, so the
            // flat 34.
            if (y < 60) {
                value = static_cast<uint8_t>(16 + y / 4);
            } else if (((x / 20) + (y / 20)) % 3 == 0) {
                value = static_cast<uint8_t>((x * 7 + y * 13) % 64 + 64);
            } else {
                value = static_cast<uint8_t>(32 + (x / 40));
            }
            pixels[static_cast<size_t>(y) * 320 + x] = value;
        }
    }
    return pixels;
}

void BM_PictureDecode320x200(benchmark::State& state)
{
    PictureEncoderInput input;
    input.width = 320;
    input.height = 200;
    input.pixels = scene_pixels();
    picture = pic_encode_picture(input);
    current_data_segment = DS;
    data_segment_image = pc_linear(static_cast<uint32_t>(DS) << 4);
    cpu.ss = cpu.ds = DS;
    cpu.sp = 0xF000;
    callback_stack_top = 0xF000;
    layout = PIC_LAYOUT_BATTLE;
    layout.refill_callback = refill;
    pc_write16(DS, layout.input_end, BUFFER + 512);
    for (auto _ : state) {
        next_byte = 0;
        // Position equal to end means an empty buffer, so each decode starts with a refill from
        // byte 0.
        pc_write16(DS, layout.input_pos, BUFFER + 512);
        uint16_t rows = pic_read_header(&layout);
        for (uint16_t y = 0; y < rows; ++y) {
            // Each row overwrites the last at ROW, so 320 bytes of output space are enough.
            pic_decode_pixels(&layout, ROW, DS, 320);
        }
        benchmark::DoNotOptimize(pc_read8(DS, ROW));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
    state.counters["file_bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_PictureDecode320x200);

void BM_ShowPage(benchmark::State& state)
{
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE, 0xA000);
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE + 2, 0x6000);
    cpu.ss = 0x3109;
    cpu.sp = 0xF000;
    for (auto _ : state) {
        pc_push(1);
        pc_push(0x1000);
        pc_push(0x0000);
        gfx_entry(27);
        // Drops whatever the call left, so that the stack does not creep down over many
        // iterations.
        cpu.sp = 0xF000;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_ShowPage);

void BM_CopyRectFullPage(benchmark::State& state)
{
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE, 0xA000);
    pc_write16(GFX_CS, gfx_var::PAGE_TABLE + 2, 0x6000);
    for (uint16_t y = 0; y < 200; ++y) {
        pc_write16(GFX_CS, static_cast<uint16_t>(gfx_var::ROW_OFFSETS + 2 * y),
                   static_cast<uint16_t>(320 * y));
    }
    current_data_segment = DS;
    data_segment_image = pc_linear(static_cast<uint32_t>(DS) << 4);
    cpu.ss = cpu.ds = DS;
    pc_write16(DS, 0x100, 1);
    pc_write16(DS, 0x120, 0);
    for (auto _ : state) {
        cpu.sp = 0xF000;
        const uint16_t args[] = {0x100, 0, 0, 320, 200, 0x120, 0, 0};
        // Pushed last to first, so args[0] lies next to the two words pushed after it. 0x100 and
        // 0x120 are the DS offsets of the words 1 and 0 stored above.
        for (int i = 7; i >= 0; --i) {
            pc_push(args[i]);
        }
        pc_push(0x1000);
        pc_push(0x0000);
        gfx_entry(18);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_CopyRectFullPage);

} // namespace

BENCHMARK_MAIN();
