// The test kit's picture encoder. Its dictionary follows the decoder's own
// bookkeeping: every code read makes an entry, the first one after a start
// or restart a throw-away one, and the restart follows the code that passes
// the largest entry of the maximum width.
#include "tests/support/picture_encoder.h"

#include <cstddef>
#include <map>
#include <utility>

namespace {
// Builds compressed pictures in stages: pic_pack_rows flattens the pixel rows, pic_encode_runs
// escapes runs, pic_encode_lzw turns the result into variable-width codes, and the picture
// functions put a header in front. pic_encode_short takes bytes that are already packed, so it
// skips the row stage. The LZW stage clears and refills the shared last_codes, so the reference
// from pic_last_codes shows the latest encoding and changes with the next one.
std::vector<uint16_t> last_codes;
}

const std::vector<uint16_t>& pic_last_codes()
{
    return last_codes;
}

std::vector<uint8_t> pic_encode_runs(const std::vector<uint8_t>& bytes, bool runs)
{
    std::vector<uint8_t> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        uint8_t value = bytes[i];
        std::size_t length = 1;
        // The count must fit one byte, so 300 equal bytes are written as a run of 255 and a run of
        // 45. With runs off the length stays 1 and only the 90h escape remains.
        while (runs && i + length < bytes.size() && bytes[i + length] == value && length < 255) {
            ++length;
        }
        if (value == 0x90) {
            out.push_back(0x90);
            out.push_back(0x00);
        } else {
            out.push_back(value);
        }
        // The value has already gone out once, escaped if it is 90h, so five bytes of 90h become
        // 90h 00h 90h 05h. A pair is cheaper as literals: only one byte is consumed and the second
        // is handled on the next turn.
        if (length >= 3) {
            out.push_back(0x90);
            out.push_back(static_cast<uint8_t>(length));
            i += length;
        } else {
            i += 1;
        }
    }
    return out;
}

std::vector<uint8_t> pic_encode_lzw(const std::vector<uint8_t>& bytes, uint8_t max_width)
{
    std::vector<uint8_t> out;
    out.push_back(max_width);
    // The stream's first byte keeps the caller's value, but codes never grow past 11 bits. A
    // maximum below 9 restarts the dictionary after each code, so the codes stay plain 9-bit
    // literals.
    uint8_t effective = max_width >= 12 ? 11 : max_width;
    uint32_t accumulator = 0;
    int bits = 0;
    auto emit = [&](uint16_t code, int width) {
        last_codes.push_back(code);
        // At most 7 bits are left over from the last code, so even an 11-bit code needs only 18
        // bits of the accumulator.
        accumulator |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    };
    last_codes.clear();

    std::map<std::pair<uint16_t, uint8_t>, uint16_t> dictionary;
    uint16_t next = 256;
    int width = 9;
    uint16_t mask = 511;
    int previous = -1; // -1: the entry made next is the throw-away one
    auto restart = [&]() {
        dictionary.clear();
        next = 256;
        width = 9;
        mask = 511;
        previous = -1;
    };
    restart();
    std::size_t position = 0;
    while (position < bytes.size()) {
        // The entry joins the previous code to the first byte of the current string, and it is
        // made before the search so that this string may already use it. For "aaa" the first code
        // is 97 and uses up number 256; then (97, 'a') becomes 257 and matches at once, giving 97,
        // 257.
        if (previous >= 0) {
            dictionary[{static_cast<uint16_t>(previous), bytes[position]}] = next;
        }
        uint16_t code = bytes[position];
        std::size_t p = position + 1;
        while (p < bytes.size()) {
            auto found = dictionary.find({code, bytes[p]});
            if (found == dictionary.end()) {
                break;
            }
            code = found->second;
            ++p;
        }
        emit(code, width);
        ++next;
        // The number advances with every code, throw-away entry included. After 256 codes next is
        // 512, past the mask 511, and the following code is 10 bits wide with mask 1023.
        if (next > mask) {
            ++width;
            mask = static_cast<uint16_t>(2 * mask + 1);
        }
        // No code in the stream announces the restart; the decoder has to reach it by the same
        // count. At 11 bits it comes when next reaches 2048, after 1792 codes.
        if (width > effective) {
            restart();
        } else {
            previous = code;
        }
        position = p;
    }
    if (bits > 0) {
        out.push_back(static_cast<uint8_t>(accumulator));
    }
    // Room for the decoder's last word fetch.
    out.push_back(0);
    if (out.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> pic_pack_rows(const PictureEncoderInput& input)
{
    std::vector<uint8_t> packed;
    for (uint32_t y = 0; y < input.height; ++y) {
        const uint8_t* row = input.pixels.data() + static_cast<std::size_t>(y) * input.width;
        if ((input.flags & 1) != 0) {
            for (uint32_t x = 0; x < input.width; x += 2) {
                uint8_t low = row[x] & 0x0F;
                // An odd width leaves the last high nibble zero: pixels 1, 2, 3 pack to 21h, 03h.
                uint8_t high = x + 1 < input.width ? (row[x + 1] & 0x0F) : 0;
                packed.push_back(static_cast<uint8_t>(low | (high << 4)));
            }
        } else {
            packed.insert(packed.end(), row, row + input.width);
        }
    }
    return packed;
}

std::vector<uint8_t> pic_encode_picture(const PictureEncoderInput& input)
{
    std::vector<uint8_t> out;
    auto word = [&](uint16_t value) {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    };
    word(input.flags);
    word(input.width);
    word(input.height);
    // The block is not checked against flag bits 3 and 4; the caller must supply the size they
    // promise.
    out.insert(out.end(), input.block.begin(), input.block.end());
    std::vector<uint8_t> stream =
        pic_encode_lzw(pic_encode_runs(pic_pack_rows(input), input.runs), input.max_width);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> pic_encode_short(uint16_t flags, uint16_t size, const std::vector<uint8_t>& bytes,
                                      uint8_t max_width)
{
    std::vector<uint8_t> out = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8),
                                static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    std::vector<uint8_t> stream = pic_encode_lzw(pic_encode_runs(bytes), max_width);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> pic_encode_pixels(uint16_t width, uint16_t height, std::vector<uint8_t> pixels)
{
    PictureEncoderInput in;
    in.width = width;
    in.height = height;
    in.pixels = std::move(pixels);
    return pic_encode_picture(in);
}
