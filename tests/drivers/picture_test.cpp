// The picture decoder against the test kit's encoder, in every module's
// layout, and the damaged pictures that must end cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "drivers/picture.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/drivers/gfx_fixture.h"
#include "tests/support/picture_encoder.h"

namespace {

// One module's view of the decoder: where its state words lie, in which data segment, and where
// its input buffer starts.
struct ModuleCase {
    const char* name;
    PictureDecoderLayout layout;
    uint16_t data_segment;
    uint16_t buffer; // the module's 512-byte input buffer
};

// Tests pick modules by position (0 title, 1 realm, 2 duel, 3 battle, 4 melee), and the pinned
// hashes depend on the same order, so a new module belongs at the end.
const ModuleCase MODULES[] = {
    {"title", PIC_LAYOUT_TITLE, 0x2F4F, 10022}, {"realm", PIC_LAYOUT_REALM, 0x4131, 15956},
    {"duel", PIC_LAYOUT_DUEL, 0x2DF6, 11520},   {"battle", PIC_LAYOUT_BATTLE, 0x3109, 11470},
    {"melee", PIC_LAYOUT_MELEE, 0x3886, 28512},
};

// SP and callback_stack_top both start here. expect_canary leaves the 16 bytes below it, and
// everything above, out of its check because the refill's call frame is written there.
constexpr uint16_t STACK_TOP = 0xFFF0;
// An address that open_picture plants in the layout's refill_address and refill compares with what
// it is handed. It shows that the decoder reads the far pointer from the data segment.
constexpr uint16_t REFILL_SEGMENT = 0x1000;
constexpr uint16_t REFILL_OFFSET = 0x6D6C;

// The open picture file and the module's refill routine.
struct Feed {
    std::vector<uint8_t> file;
    size_t next = 0;
    uint16_t buffer = 0;
    uint16_t buffer_size = 512;
    // Has to be set after open_picture, which clears the whole Feed, and before the first read,
    // because refill goes through it to find input_pos.
    const PictureDecoderLayout* layout = nullptr;
    int refills = 0;
    uint16_t frame_sp = 0;
    // frame_offset starts at FFFFh because the expected return offset is 0; a zero start would let
    // the check pass without a refill having run.
    uint16_t frame_segment = 0, frame_offset = 0xFFFF;
    std::vector<uint16_t> palette_blocks;
};
Feed feed;

// Stands in for the module's refill routine. It records the stack as the routine would find it,
// copies in the next piece of the file, rewinds input_pos and returns the count in AX.
void refill(uint16_t segment, uint16_t offset)
{
    EXPECT_EQ(segment, REFILL_SEGMENT);
    EXPECT_EQ(offset, REFILL_OFFSET);
    ++feed.refills;
    feed.frame_sp = cpu.sp;
    // A far return address has its offset at SS:SP and its segment two bytes higher.
    feed.frame_offset = pc_read16(cpu.ss, cpu.sp);
    feed.frame_segment = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
    // At the end of the file this gives 0, which reaches the decoder through AX as the sign that
    // no input is left.
    size_t count = std::min<size_t>(feed.buffer_size, feed.file.size() - feed.next);
    pc_copy_in(current_data_segment, feed.buffer, feed.file.data() + feed.next, static_cast<uint32_t>(count));
    feed.next += count;
    pc_write16(current_data_segment, feed.layout->input_pos, feed.buffer);
    cpu.ax = static_cast<uint16_t>(count);
}

// Notes the offset of the palette block the decoder reports, so a test can check both that the
// call came and where it pointed.
void palette(uint16_t block)
{
    feed.palette_blocks.push_back(block);
}

// Sets up the module's data segment (every byte 5Ch first for a canary
// check) and an open picture file.
PictureDecoderLayout open_picture(const ModuleCase& module, const std::vector<uint8_t>& file,
                                  bool canary = false)
{
    drivers_test_reset();
    current_data_segment = module.data_segment;
    data_segment_image = pc_linear(static_cast<uint32_t>(module.data_segment) << 4);
    if (canary) {
        // The fill covers the whole segment, so it has to come before the layout's words are
        // written below.
        pc_fill(module.data_segment, 0, 0x5C, 0x10000);
    }
    cpu.ss = module.data_segment;
    cpu.sp = STACK_TOP;
    callback_stack_top = STACK_TOP;
    PictureDecoderLayout layout = module.layout;
    // The callbacks go into a copy, which leaves MODULES unchanged. The caller then points
    // feed.layout at the copy it receives.
    layout.refill_callback = refill;
    layout.palette_callback = palette;
    feed = Feed{};
    feed.file = file;
    feed.buffer = module.buffer;
    pc_write16(module.data_segment, layout.input_end, static_cast<uint16_t>(module.buffer + 512));
    // Equal to input_end, so the buffer starts out used up and the first header byte brings a
    // refill.
    pc_write16(module.data_segment, layout.input_pos, static_cast<uint16_t>(module.buffer + 512));
    pc_write16(module.data_segment, layout.refill_address, REFILL_OFFSET);
    pc_write16(module.data_segment, static_cast<uint16_t>(layout.refill_address + 2), REFILL_SEGMENT);
    return layout;
}

// Makes a picture with a different kind of content in each band. For 320 by 200, rows 0 to 49 hold
// runs of seven pixels, rows 50 to 99 noise, and the rest an XOR pattern broken by every fifth
// row.
std::vector<uint8_t> synthetic_pixels(uint16_t width, uint16_t height, uint8_t colours)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t value;
            if (y < height / 4) {
                value = static_cast<uint8_t>((x / 7) % colours); // runs
            } else if (y < height / 2) {
                value = static_cast<uint8_t>((x * 31 + y * 17) % colours); // noise
            } else if (y % 5 == 0) {
                // Stays 90h only when there are more than 144 colours; with 16 colours the row is
                // plain 0.
                value = static_cast<uint8_t>(0x90 % colours); // the escape value itself
            } else {
                value = static_cast<uint8_t>(((x ^ y) & 0x3F) % colours);
            }
            pixels[static_cast<size_t>(y) * width + x] = value;
        }
    }
    return pixels;
}

// Decodes the whole picture row by row into the data segment, as the
// modules' loaders do, and collects the rows.
std::vector<uint8_t> decode_rows(const PictureDecoderLayout& layout, uint16_t row_offset, int* result)
{
    // The header has to be read first: it returns the height and leaves the width in the first
    // word at layout.header.
    uint16_t height = pic_read_header(&layout);
    uint16_t width = pc_read16(current_data_segment, layout.header);
    std::vector<uint8_t> pixels;
    *result = PIC_OK;
    for (uint16_t y = 0; y < height; ++y) {
        int r = pic_decode_pixels(&layout, row_offset, current_data_segment, width);
        // A failure is kept even if later rows succeed, and the remaining rows are still decoded,
        // so the returned vector has width times height pixels either way.
        if (r != PIC_OK) {
            *result = r;
        }
        for (uint16_t x = 0; x < width; ++x) {
            pixels.push_back(pc_read8(current_data_segment, static_cast<uint16_t>(row_offset + x)));
        }
    }
    return pixels;
}

// A row buffer clear of every layout's state in each module.
constexpr uint16_t ROW_BUFFER = 40000;

TEST(PictureDecoder, EncodedPictureDecodesInEveryLayout)
{
    PictureEncoderInput input;
    input.width = 320;
    input.height = 200;
    input.pixels = synthetic_pixels(320, 200, 251);
    std::vector<uint8_t> file = pic_encode_picture(input);
    ASSERT_LT(file.size(), input.pixels.size());
    for (const ModuleCase& module : MODULES) {
        SCOPED_TRACE(module.name);
        PictureDecoderLayout layout = open_picture(module, file);
        // open_picture has just cleared feed, so the layout pointer can be set no earlier than
        // this.
        feed.layout = &layout;
        int result = PIC_DAMAGED;
        std::vector<uint8_t> pixels = decode_rows(layout, ROW_BUFFER, &result);
        EXPECT_EQ(result, PIC_OK);
        EXPECT_FALSE(pic_picture_damaged(&layout));
        ASSERT_EQ(pixels.size(), input.pixels.size());
        EXPECT_TRUE(pixels == input.pixels);
        // Many refills mean that codes and runs get split across buffer ends, which a picture
        // fitting into one buffer would not test.
        EXPECT_GT(feed.refills, 10);
        // The refill's frame: return address return_segment:0000 below
        // callback_stack_top, which the call lowered below the caller's SP.
        EXPECT_EQ(feed.frame_segment, layout.return_segment);
        EXPECT_EQ(feed.frame_offset, 0);
        // FFF0h less two steps of 4 is FFE8h.
        EXPECT_EQ(feed.frame_sp, STACK_TOP - 4 - 4);
        // Both stack marks have to be back where they were, or each further refill would creep
        // down the stack.
        EXPECT_EQ(callback_stack_top, STACK_TOP);
        EXPECT_EQ(cpu.sp, STACK_TOP);
    }
}

TEST(PictureDecoder, FourBitPicturesAndPaletteBlocks)
{
    struct Case {
        // Bit 0 is set in every case and selects two pixels a byte. 08h stands for a 16-byte block
        // and 10h for a 128-byte one; 19h has both and skips 16, so 08h takes precedence.
        uint16_t flags;
        size_t block;
        bool title; // the title honours the 128-byte block, the duel does not
        // Compared with zero only. A wrong skip length shows up all the same, because the code
        // stream would then start at the wrong byte and the rows would not match.
        size_t skipped;
    };
    const Case cases[] = {
        {0x09, 16, true, 16}, {0x19, 16, true, 16}, {0x11, 128, true, 128},
        {0x11, 0, false, 0},  {0x01, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PictureEncoderInput input;
        input.flags = c.flags;
        input.width = 37; // odd: every row gets a pad nibble
        input.height = 23;
        input.pixels = synthetic_pixels(37, 23, 16);
        input.block.assign(c.block, 0xAB);
        const ModuleCase& module = c.title ? MODULES[0] : MODULES[2];
        PictureDecoderLayout layout = open_picture(module, pic_encode_picture(input));
        feed.layout = &layout;
        EXPECT_EQ(pic_read_header(&layout), 23);
        EXPECT_EQ(feed.palette_blocks.size(), c.skipped != 0 ? 1u : 0u);
        if (c.skipped != 0) {
            // Flags, width and height are three words, so the block begins 6 bytes into the input
            // buffer. The callback gets its place there, not a copy.
            EXPECT_EQ(feed.palette_blocks[0], module.buffer + 6);
        }
        for (uint32_t y = 0; y < 23; ++y) {
            // Set again before each row, so that every call is checked for writing past the pad
            // pixel.
            pc_write8(current_data_segment, ROW_BUFFER + 38, 0xEE);
            ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 37), PIC_OK);
            for (uint32_t x = 0; x < 37; ++x) {
                ASSERT_EQ(pc_read8(current_data_segment, static_cast<uint16_t>(ROW_BUFFER + x)),
                          input.pixels[y * 37 + x])
                    << x << "," << y;
            }
            // 37 pixels ask for 19 bytes: 38 pixels, the pad nibble 0 last.
            EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 37), 0);
            EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 38), 0xEE);
        }
    }
}

TEST(PictureDecoder, ModuleWithoutBlockFlagStartsTheStreamBehindTheHeight)
{
    // Flags bit 4 in the duel: no block is skipped, so a picture encoded
    // without one decodes.
    PictureEncoderInput input;
    input.flags = 0x10;
    input.width = 16;
    input.height = 4;
    input.pixels = synthetic_pixels(16, 4, 200);
    PictureDecoderLayout layout = open_picture(MODULES[2], pic_encode_picture(input));
    feed.layout = &layout;
    int result;
    // Without bit 0 a pixel takes a whole byte, which is why values up to 199 are possible here.
    EXPECT_TRUE(decode_rows(layout, ROW_BUFFER, &result) == input.pixels);
    EXPECT_EQ(result, PIC_OK);
    EXPECT_TRUE(feed.palette_blocks.empty());
}

TEST(PictureDecoder, RunLengthStage)
{
    // Each case gives the bytes behind the LZW stage and the pixels they stand for. After 90h the
    // count includes the pixel already written, so 7, 90h, 3 is three sevens. A count of 0 means a
    // literal 90h, which can itself be repeated: 90h, 0, 90h, 2 gives two of them.
    struct Case {
        std::vector<uint8_t> stage; // bytes of the LZW stage
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        {{7, 0x90, 3, 8}, {7, 7, 7, 8}},
        {{7, 0x90, 0, 8}, {7, 0x90, 8}},
        {{7, 0x90, 0, 0x90, 2, 1}, {7, 0x90, 0x90, 1}},
        {{5, 0x90, 2, 6}, {5, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = pic_encode_lzw(c.stage);
        // The short header is a flags word and one more word, here 2. The word is just returned
        // and does not limit decoding: the first case goes on to read four pixels.
        std::vector<uint8_t> file = {0, 0, 2, 0};
        file.insert(file.end(), stream.begin(), stream.end());
        PictureDecoderLayout layout = open_picture(MODULES[3], file);
        feed.layout = &layout;
        EXPECT_EQ(pic_read_header_word(&layout), 2);
        // One pixel a call: runs go on across calls.
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            // With a single pixel a call, a run of three needs the repeat count to survive in the
            // data segment between calls.
            ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 1), PIC_OK);
            EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER), c.pixels[i]) << i;
        }
    }
}

TEST(PictureDecoder, StalePreviousCodeFromTheLastPicture)
{
    // Codes 'A' and 256: the entry made at the first code takes the previous
    // code, which each picture starts at 0, so 256 is the string 0, 'A'. A
    // previous code of 256 left from before would make it its own prefix.
    std::vector<uint8_t> file = {0, 0, 3, 0, 11, 0x41, 0x00, 0x02, 0, 0};
    // Codes are 9 bits wide, low bits first. 41h and the lowest bit of 00h give 041h, 'A'. The
    // other seven bits of 00h and the two low bits of 02h give 100h, 256. The 11 before them is
    // the widest code width.
    PictureDecoderLayout layout = open_picture(MODULES[0], file);
    feed.layout = &layout;
    // Planted before the header is read, because the header call is what has to reset it.
    pc_write16(current_data_segment, layout.previous, 256);
    EXPECT_EQ(pic_read_header_word(&layout), 3);
    // One byte more than the three pixels asked for, so the fourth shows whether either call below
    // writes too far.
    pc_fill(current_data_segment, ROW_BUFFER, 0xEE, 4);
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 3), PIC_OK);
    EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER), 'A');
    EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 1), 0);
    EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 2), 'A');
    // A call for no pixels writes none (the loop counts down from 0 as
    // 65536 otherwise).
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 0), PIC_OK);
    EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 3), 0xEE);
}

TEST(PictureDecoder, CodeWidthsAndRestarts)
{
    // Noise long enough to fill the dictionary several times.
    std::vector<uint8_t> bytes(30000);
    // A fixed seed gives the same bytes, and so the same codes, in every run.
    uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Values below 40 never equal the escape 90h, so these bytes can go straight into the LZW
        // stage and pass through the run stage unchanged.
        b = static_cast<uint8_t>((seed >> 16) % 40);
    }
    for (uint8_t max_width : {9, 10, 11, 12, 15}) {
        SCOPED_TRACE(max_width);
        std::vector<uint8_t> stream = pic_encode_lzw(bytes, max_width);
        // The codes never pass the widest width: 11 for 12 and more.
        uint16_t top = 0;
        // The codes looked at are those of the encode just above, so this has to stay ahead of any
        // further encoding.
        for (uint16_t code : pic_last_codes()) {
            top = std::max(top, code);
        }
        // The dictionary has 2048 entries, which is what 11-bit codes can address, so 12 and 15
        // are both cut to 11.
        uint8_t effective = max_width >= 12 ? 11 : max_width;
        EXPECT_LT(top, 1u << effective);
        // The lower bound proves that the dictionary really filled up. For width 9 the highest
        // code has to lie between 448 and 511.
        EXPECT_GE(top, (1u << effective) - 64);
        // 30h, 75h is 7530h, 30000 with the low byte first.
        std::vector<uint8_t> file = {0, 0, 0x30, 0x75};
        file.insert(file.end(), stream.begin(), stream.end());
        PictureDecoderLayout layout = open_picture(MODULES[1], file);
        feed.layout = &layout;
        EXPECT_EQ(pic_read_header_word(&layout), 30000);
        // The byte above the current code width holds the widest one allowed, already cut to 11.
        EXPECT_EQ(pc_read8(current_data_segment, static_cast<uint16_t>(layout.code_width + 1)), effective);
        std::vector<uint8_t> out;
        // 30 calls of 1000 pixels make up the 30000, so bit position, dictionary and restarts all
        // have to carry over between calls.
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 1000), PIC_OK);
            for (int x = 0; x < 1000; ++x) {
                out.push_back(pc_read8(current_data_segment, static_cast<uint16_t>(ROW_BUFFER + x)));
            }
        }
        EXPECT_TRUE(out == pic_encode_runs(bytes) || out == bytes);
    }
}

TEST(PictureDecoder, RestartAfterTheLargestEntryOfWidthNine)
{
    // With maximum width 9 the code that makes entry 511 is the last before
    // the restart: next code 256 again, width 9.
    // 256 codes of one byte each, none of them the escape.
    std::vector<uint8_t> bytes;
    // The bytes rise without repeating a pair, so no longer string is ever found and each byte
    // costs one code. An escape would be taken by the run stage and upset this match of codes and
    // pixels.
    for (int i = 0; i < 256; ++i) {
        if (i != PIC_RUN_ESCAPE) {
            bytes.push_back(static_cast<uint8_t>(i));
        }
    }
    bytes.push_back(0x91);
    std::vector<uint8_t> stream = pic_encode_lzw(bytes, 9);
    // 0, 1 is the word 256, the number of bytes encoded: 255 from the loop and the closing 91h.
    std::vector<uint8_t> file = {0, 0, 0, 1};
    file.insert(file.end(), stream.begin(), stream.end());
    PictureDecoderLayout layout = open_picture(MODULES[0], file);
    feed.layout = &layout;
    pic_read_header_word(&layout);
    // Each code makes one entry, starting at 256, so after 255 codes the next is 256 + 255 = 511.
    // The 256th code fills entry 511 and brings the restart.
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 255), PIC_OK);
    EXPECT_EQ(pc_read16(current_data_segment, layout.next_code), 511);
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 1), PIC_OK);
    EXPECT_EQ(pc_read16(current_data_segment, layout.next_code), 256);
    EXPECT_EQ(pc_read8(current_data_segment, layout.code_width), 9);
    // A restart also clears the previous code, so the next entry is built on code 0 as at the
    // start of a picture.
    EXPECT_EQ(pc_read16(current_data_segment, layout.previous), 0);
}

// Every byte of the data segment outside the decoder's own places and the
// row buffer keeps its canary value.
void expect_canary(const PictureDecoderLayout& layout, uint16_t row, uint16_t row_bytes, uint16_t buffer)
{
    // Tells whether the decode may have changed this offset. Nothing below stack_base is let
    // through as such: a byte there may change only if it also lies in one of the ranges listed.
    auto inside = [&](uint32_t o) {
        // Each of the 2048 entries takes three bytes, so the dictionary covers 6144 bytes.
        if (o >= layout.dictionary && o < layout.dictionary + 3u * 2048) {
            return true;
        }
        // Each word with the bytes the layout gives it, nothing more.
        const std::pair<uint16_t, uint16_t> words[] = {
            {layout.stack_ptr, 2},     {layout.pixels_left, 2}, {layout.run_state, 2},
            {layout.code_width, 2},    {layout.code_mask, 2},   {layout.next_code, 2},
            {layout.bit_buffer, 3},    {layout.nibble_mode, 1}, {layout.previous, 3},
            {layout.header, 6},        {layout.input_pos, 2},   {layout.input_end, 2},
            {layout.refill_address, 4}};
        for (const auto& [w, size] : words) {
            if (o >= w && o < static_cast<uint32_t>(w) + size) {
                return true;
            }
        }
        return (o >= row && o < row + row_bytes) || (o >= buffer && o < buffer + 512u) ||
               o >= STACK_TOP - 16u;
    };
    // Counting gives one failure with the number of stray bytes instead of one for each. A stray
    // write of the value 5Ch itself goes unnoticed.
    int bad = 0;
    for (uint32_t o = 0; o < 0x10000; ++o) {
        if (!inside(o) && pc_read8(current_data_segment, static_cast<uint16_t>(o)) != 0x5C) {
            ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
}

// One byte over and over without the run stage: code 65, then each code the
// next free one, every string one byte longer than the last, past the 256
// words the layouts leave below stack_base.
PictureEncoderInput long_strings_picture()
{
    PictureEncoderInput input;
    input.width = 320;
    input.height = 320;
    // With the run stage on, the equal pixels would shrink to a few escapes and the strings would
    // stay short.
    input.runs = false;
    // The nth code stands for n bytes, so 102400 bytes take about 450 codes, and the last strings
    // are well over 256 bytes long.
    input.pixels.assign(320u * 320u, 'A');
    return input;
}

TEST(PictureDecoder, LongStringsDecodeInEveryLayout)
{
    PictureEncoderInput input = long_strings_picture();
    std::vector<uint8_t> file = pic_encode_picture(input);
    ASSERT_GT(pic_last_codes().size(), 440u);
    // The first code already makes entry 256 from previous code 0, so the string 'AA' is 257. From
    // there the code at index i is 256 + i: index 440 is 696, a string of 441 bytes.
    EXPECT_EQ(pic_last_codes()[0], 'A');
    EXPECT_EQ(pic_last_codes()[1], 257);
    EXPECT_EQ(pic_last_codes()[440], 696);
    for (const ModuleCase& module : MODULES) {
        SCOPED_TRACE(module.name);
        PictureDecoderLayout layout = open_picture(module, file, true);
        feed.layout = &layout;
        int result = PIC_DAMAGED;
        std::vector<uint8_t> pixels = decode_rows(layout, ROW_BUFFER, &result);
        EXPECT_EQ(result, PIC_OK);
        EXPECT_TRUE(pixels == input.pixels);
        // expect_canary leaves the header's bytes out, so the width is checked here for damage
        // from the long strings.
        EXPECT_EQ(pc_read16(current_data_segment, layout.header), 320);
        expect_canary(layout, ROW_BUFFER, 320, module.buffer);
    }
}

TEST(PictureDecoder, DamagedPicturesEndCleanly)
{
    PictureEncoderInput input;
    input.width = 64;
    input.height = 64;
    input.pixels = synthetic_pixels(64, 64, 250);
    std::vector<uint8_t> good = pic_encode_picture(input);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    // Truncated: the file ends long before the rows the header promises.
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 3)});
    // Ends before the byte with the widest code width, so the input already runs out while the
    // header is being read.
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)});
    // A code far ahead of the dictionary: 9 bits of 1FFh as the first code.
    cases.push_back({"code ahead", {0, 0, 64, 0, 64, 0, 11, 0xFF, 0x01, 0, 0, 0}});
    // Bytes that make no sense at all.
    std::vector<uint8_t> noise = {0, 0, 64, 0, 64, 0, 11};
    // The seven bytes ahead of these form a sound header, 64 by 64 with codes up to 11 bits; the
    // damage lies in the codes alone.
    for (int i = 0; i < 3000; ++i) {
        noise.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
    cases.push_back({"noise", noise});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModuleCase& module = MODULES[4];
        PictureDecoderLayout layout = open_picture(module, c.file, true);
        feed.layout = &layout;
        // A cycle left in the dictionary from before must not matter.
        pc_write16(module.data_segment, layout.previous, 300);
        int result = PIC_OK;
        uint16_t height = pic_read_header(&layout);
        // Asks for at least 64 rows whatever height came back, and goes on after the first
        // failure. Calls on a damaged picture have to keep returning without running away.
        for (uint16_t y = 0; y < std::max<uint16_t>(height, 64); ++y) {
            if (pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 64) != PIC_OK) {
                result = PIC_DAMAGED;
            }
        }
        EXPECT_EQ(result, PIC_DAMAGED);
        EXPECT_TRUE(pic_picture_damaged(&layout));
        // The damage mark therefore has to live in the data segment and not in the layout
        // structure or its address.
        PictureDecoderLayout copy = layout; // a stub may pass its own copy
        EXPECT_TRUE(pic_picture_damaged(&copy));
        // After the damage no more refills than one past the file's end.
        EXPECT_LE(feed.refills, static_cast<int>(c.file.size() / 512 + 2));
        // Damaged input must not make the decoder write outside its own places either.
        expect_canary(layout, ROW_BUFFER, 64, module.buffer);
    }
}

TEST(PictureDecoder, BrokenDictionaryChainIsDamageNotALoop)
{
    // A cycle planted in the dictionary between two calls: entry 300
    // pointing at itself, reached by a code the stream then uses.
    std::vector<uint8_t> bytes(2000);
    // A repeating 0, 1, 2 soon gives long strings, so the stream keeps using the entries it has
    // just made, among them the ones altered below.
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i % 3);
    }
    std::vector<uint8_t> stream = pic_encode_lzw(bytes, 11);
    std::vector<uint8_t> file = {0, 0, 0xD0, 0x07};
    file.insert(file.end(), stream.begin(), stream.end());
    PictureDecoderLayout layout = open_picture(MODULES[2], file);
    feed.layout = &layout;
    pic_read_header_word(&layout);
    // Ten pixels first, so that the change hits a decode already under way and not one whose
    // header is still to come.
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 10), PIC_OK);
    // An entry is a prefix word followed by a byte, three bytes in all, so entry 300 lies at
    // dictionary + 900. With its own number as prefix the chain never gets down to a plain byte
    // below 256.
    for (uint16_t code = 257; code < 320; ++code) {
        pc_write16(current_data_segment, static_cast<uint16_t>(layout.dictionary + 3 * code), code);
    }
    int result = PIC_OK;
    // Ten pixels are done, so 199 more calls would reach all 2000. The loop stops at the first
    // failure, which has to come before they run out.
    for (int i = 0; i < 199 && result == PIC_OK; ++i) {
        result = pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 10);
    }
    EXPECT_EQ(result, PIC_DAMAGED);
    uint16_t top = pc_read16(current_data_segment, layout.stack_ptr);
    // The stack grows down from stack_base. However long the broken chain is, its pointer has to
    // stay within PIC_STACK_WORDS words.
    EXPECT_LE(top, layout.stack_base);
    EXPECT_GE(top, layout.stack_base - 2 * PIC_STACK_WORDS);
    // The next header starts afresh.
    feed.next = 0;
    // Marks the buffer as used up, so the header is read from the rewound file and not from bytes
    // left over from the damaged decode.
    pc_write16(current_data_segment, layout.input_pos, pc_read16(current_data_segment, layout.input_end));
    pic_read_header_word(&layout);
    EXPECT_FALSE(pic_picture_damaged(&layout));
    ASSERT_EQ(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, 10), PIC_OK);
    // Pixel 4 is 4 % 3 = 1. The planted prefixes are not cleared by the test, so the new picture
    // has to cope with what the old one left in the dictionary.
    EXPECT_EQ(pc_read8(current_data_segment, ROW_BUFFER + 4), 1);
}

// What a decode leaves behind, pinned: the pixels of each call, the results
// and every byte from the dictionary up to stack_base (the decoder's words)
// with input_pos. Any reshaping of the decoder must leave these as they are.
uint64_t fnv(uint64_t hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // FNV-1a: XOR first, then multiply. Passing a result back in as hash continues it, so
        // several pieces hash as if they lay end to end.
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

// One stream with the way it is read: the index into MODULES, which header call to use, and the
// pixel counts to ask for in turn.
struct PinnedStream {
    const char* name;
    int module;
    std::vector<uint8_t> file;
    bool short_header;
    std::vector<uint16_t> calls; // pixels a call, repeated until the total
    uint32_t total;
    uint64_t output_hash;
    uint64_t words_hash;
};

// The order matters, because the test matches streams with its table of hashes by position. A new
// stream needs its pair of hashes at the same index.
std::vector<PinnedStream> pinned_streams()
{
    std::vector<PinnedStream> streams;
    PictureEncoderInput scene;
    scene.width = 320;
    scene.height = 200;
    scene.pixels = synthetic_pixels(320, 200, 251);
    std::vector<uint8_t> scene_file = pic_encode_picture(scene);
    for (int m = 0; m < 5; ++m) {
        streams.push_back({"scene", m, scene_file, false, {320}, 64000, 0, 0});
    }
    // The calls cut across rows and runs at changing places, while the file and module are those
    // of the fourth stream.
    streams.push_back({"scene odd calls", 3, scene_file, false, {1, 7, 333, 64}, 64000, 0, 0});
    PictureEncoderInput nibbles;
    nibbles.flags = 0x19;
    nibbles.width = 37;
    nibbles.height = 23;
    nibbles.pixels = synthetic_pixels(37, 23, 16);
    nibbles.block.assign(16, 0xAB);
    streams.push_back({"nibbles", 0, pic_encode_picture(nibbles), false, {37, 3}, 37 * 23, 0, 0});
    std::vector<uint8_t> noise(30000);
    uint32_t seed = 12345;
    for (auto& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>((seed >> 16) % 40);
    }
    streams.push_back({"width 9", 1, pic_encode_short(0, 30000, noise, 9), true, {1000}, 30000, 0, 0});
    streams.push_back({"width 10", 2, pic_encode_short(0, 30000, noise, 10), true, {999}, 30000, 0, 0});
    std::vector<uint8_t> runs;
    for (int i = 0; i < 4000; ++i) {
        // Every seventh byte is a literal 90h, and between them stand stretches of six equal
        // bytes, so runs and escaped escapes alternate. The calls of 1, 2 and 300 pixels then
        // split them.
        runs.push_back(static_cast<uint8_t>(i % 7 == 0 ? 0x90 : i / 300));
    }
    streams.push_back({"runs", 4, pic_encode_short(0, 4000, runs), true, {1, 2, 300}, 4000, 0, 0});
    std::vector<uint8_t> long_file = pic_encode_picture(long_strings_picture());
    // Calls of 641 pixels cover more than two rows, so one call may have to take in several long
    // strings.
    for (int m = 0; m < 5; ++m) {
        streams.push_back({"long strings", m, long_file, false, {320, 1, 641}, 102400, 0, 0});
    }
    streams.push_back({"truncated",
                       4,
                       std::vector<uint8_t>(scene_file.begin(), scene_file.begin() + scene_file.size() / 3),
                       false,
                       {320},
                       64000,
                       0,
                       0});
    // The first 9-bit code is 1FFh, 511, while the dictionary has nothing beyond the single bytes
    // yet.
    streams.push_back(
        {"code ahead", 0, {0, 0, 64, 0, 64, 0, 11, 0xFF, 0x01, 0, 0, 0}, false, {64}, 4096, 0, 0});
    std::vector<uint8_t> garbage = {0, 0, 64, 0, 64, 0, 11};
    for (int i = 0; i < 3000; ++i) {
        garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
    streams.push_back({"noise", 1, garbage, false, {64}, 4096, 0, 0});
    return streams;
}

void decode_pinned(const PinnedStream& stream, uint64_t* output_hash, uint64_t* words_hash)
{
    const ModuleCase& module = MODULES[stream.module];
    // The canary fill gives bytes the decoder leaves alone a known value, so the hash over its
    // words does not depend on earlier tests.
    PictureDecoderLayout layout = open_picture(module, stream.file, true);
    feed.layout = &layout;
    uint64_t out = 0xCBF29CE484222325ull;
    uint16_t first = stream.short_header ? pic_read_header_word(&layout) : pic_read_header(&layout);
    // Hashes the value as it lies in memory, so the pinned numbers hold for a host that stores the
    // low byte first.
    out = fnv(out, reinterpret_cast<const uint8_t*>(&first), sizeof first);
    uint32_t done = 0;
    for (size_t i = 0; done < stream.total; ++i) {
        uint16_t n = stream.calls[i % stream.calls.size()];
        // Cuts the last call to what is left. With calls of 1, 7, 333 and 64, 158 rounds make
        // 63990 of 64000 pixels, and after 1 and 7 more the 333 becomes 2.
        n = static_cast<uint16_t>(std::min<uint32_t>(n, stream.total - done));
        uint8_t result =
            static_cast<uint8_t>(pic_decode_pixels(&layout, ROW_BUFFER, current_data_segment, n));
        out = fnv(out, &result, 1);
        // Takes in one byte past the pixels asked for, so a pad pixel or a write too far changes
        // the hash as well.
        out = fnv(out, pc_mem(current_data_segment, ROW_BUFFER), n + 1u);
        done += n;
    }
    // Covers the bytes from dictionary up to but not including stack_base, so it needs a layout in
    // which stack_base is the higher of the two.
    uint64_t words = fnv(0xCBF29CE484222325ull, pc_mem(current_data_segment, layout.dictionary),
                         static_cast<size_t>(layout.stack_base - layout.dictionary));
    words = fnv(words, pc_mem(current_data_segment, layout.input_pos), 2);
    *output_hash = out;
    *words_hash = words;
}

TEST(PictureDecoder, OutputAndWordsLeftArePinned)
{
    // Each pair holds the output hash and then the hash of the words left. The five scene pairs
    // share the first, since the pixels do not depend on the layout. The fourth and sixth share
    // the second: the size of the calls makes no difference to what the decoder leaves behind.
    const uint64_t expected[][2] = {
        {0xE69CEC529313DDB6ull, 0x0B1BDF5C9B302A4Bull}, {0xE69CEC529313DDB6ull, 0xC35B21EC093D1D1Dull},
        {0xE69CEC529313DDB6ull, 0x3A3D3AF25B7B1706ull}, {0xE69CEC529313DDB6ull, 0x72E71E61A6F8E94Eull},
        {0xE69CEC529313DDB6ull, 0x0EB4BB5A07229CD4ull}, {0x014A6D3212BB75FEull, 0x72E71E61A6F8E94Eull},
        {0x1C13BF34C001DDD5ull, 0xA869C7A51F413F26ull}, {0x25EF680642BC3F6Full, 0x329D43013352E52Bull},
        {0xBF1E86BAC9E1C94Aull, 0x0F37F9450F2DF8CAull}, {0x8492A6F2ADCE228Eull, 0xBE0EA4724B984C51ull},
        {0xE8F2A622A86DF9ACull, 0x15BFC84EC4BECD5Cull}, {0xE8F2A622A86DF9ACull, 0x7B11EB7341067254ull},
        {0xE8F2A622A86DF9ACull, 0xEE7DFEBD14D7BC10ull}, {0xE8F2A622A86DF9ACull, 0x753D914A14268A57ull},
        {0xE8F2A622A86DF9ACull, 0x59EE65F6626A56EBull}, {0xA27C331704A0B05Full, 0xEA0090EE925AA637ull},
        {0xF8DF1099AB30532Dull, 0x3FD46446DB4A34AEull}, {0xACAB69F425EFA3DFull, 0x371325AE9932D865ull},
    };
    std::vector<PinnedStream> streams = pinned_streams();
    // Has to stop the test, because the loop reads expected at every stream's index.
    ASSERT_EQ(std::size(expected), streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(std::string(streams[i].name) + " in " + MODULES[streams[i].module].name);
        uint64_t output_hash = 0, words_hash = 0;
        decode_pinned(streams[i], &output_hash, &words_hash);
        // On a mismatch the new hash is printed in hex, the form used in the table.
        EXPECT_EQ(output_hash, expected[i][0]) << std::hex << output_hash;
        EXPECT_EQ(words_hash, expected[i][1]) << std::hex << words_hash;
    }
}

} // namespace
