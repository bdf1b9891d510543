// Writes pictures in the game's format for the tests: flags, width and
// height, the optional palette block, then the run-length stage (escape
// 90h) and LZW with 9- to 11-bit codes, least significant bit first.
#pragma once

#include <cstdint>
#include <vector>

struct PictureEncoderInput {
    uint16_t flags = 0; // bit 0 4-bit pixels, bit 3 16-byte block, bit 4 128-byte block
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels; // width x height, one byte a pixel
    std::vector<uint8_t> block;  // written as given behind the height word
    uint8_t max_width = 11;      // the stream's first byte
    bool runs = true;            // use the run-length escape for runs
};

// The run-length stage: runs of 3 or more (up to 255) become X, 90h, n;
// a literal 90h becomes 90h, 00h.
std::vector<uint8_t> pic_encode_runs(const std::vector<uint8_t>& bytes, bool runs = true);
// The LZW stage: the maximum-width byte, then the codes; padded to an even
// length.
std::vector<uint8_t> pic_encode_lzw(const std::vector<uint8_t>& bytes, uint8_t max_width = 11);
// The bytes of the run-length stage for the picture's rows (in 4-bit mode
// each row packed to (width + 1) / 2 bytes, low nibble first).
std::vector<uint8_t> pic_pack_rows(const PictureEncoderInput& input);
// A whole picture file with the full header.
std::vector<uint8_t> pic_encode_picture(const PictureEncoderInput& input);
// A plain 8-bit picture of the pixels (no flags, no palette block).
std::vector<uint8_t> pic_encode_pixels(uint16_t width, uint16_t height, std::vector<uint8_t> pixels);
// A picture with the short header: flags word, size word, stream.
std::vector<uint8_t> pic_encode_short(uint16_t flags, uint16_t size, const std::vector<uint8_t>& bytes,
                                      uint8_t max_width = 11);
// The codes the encoder emitted last, for tests of the code widths.
const std::vector<uint16_t>& pic_last_codes();
