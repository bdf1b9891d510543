// Where each module keeps the picture decoder's state in its data segment,
// and the two module callbacks the decoder uses. The decoder itself lives in
// drivers/; the modules' stubs reach it through the entry-point table.
#pragma once

#include <cstdint>

struct PictureDecoderLayout {
    // Offsets in the module's data segment unless marked as values.
    uint16_t dictionary;     // 2048 entries of word prefix, byte suffix
    uint16_t stack_ptr;      // word: top of the decode stack
    uint16_t stack_base;     // value: stack_ptr of the empty stack
    uint16_t pixels_left;    // word
    uint16_t run_state;      // byte repeat counter, byte previous byte
    uint16_t code_width;     // byte width, byte maximum width
    uint16_t code_mask;      // word
    uint16_t next_code;      // word
    uint16_t bit_buffer;     // word, then byte: unread bits
    uint16_t nibble_mode;    // byte
    uint16_t previous;       // word previous code, then byte first byte
    uint16_t header;         // words width, height, size
    uint16_t input_pos;      // word
    uint16_t input_end;      // word
    uint16_t refill_address; // words offset, segment
    uint16_t return_segment; // value
    uint16_t block_flag;     // value
    // Receives the offset of the palette block of a picture.
    void (*palette_callback)(uint16_t block_offset);
    // Runs the module's far routine at segment:offset (the refill); the
    // routine answers the bytes it delivered in AX.
    void (*refill_callback)(uint16_t segment, uint16_t offset);
};

// The seventeen words of the five modules; the callbacks are the modules'.
constexpr PictureDecoderLayout PIC_LAYOUT_TITLE = {10860, 17010, 17541, 17012,   17014,  17016, 17018,
                                                   17020, 17022, 17025, 17026,   17004,  18766, 6174,
                                                   19502, 12067, 1,     nullptr, nullptr};
constexpr PictureDecoderLayout PIC_LAYOUT_REALM = {16794, 22944, 23475, 22946,   22948,  22950, 22952,
                                                   22954, 22956, 22959, 22960,   22938,  31012, 11438,
                                                   32582, 16599, 1,     nullptr, nullptr};
constexpr PictureDecoderLayout PIC_LAYOUT_DUEL = {12358, 18508, 19039, 18510,   18512,  18514, 18516,
                                                  18518, 18520, 18523, 18524,   18502,  19900, 9924,
                                                  25066, 11723, 0,     nullptr, nullptr};
constexpr PictureDecoderLayout PIC_LAYOUT_BATTLE = {12308, 18458, 18989, 18460,   18462,  18464, 18466,
                                                    18468, 18470, 18473, 18474,   18452,  25712, 8726,
                                                    26254, 12509, 1,     nullptr, nullptr};
constexpr PictureDecoderLayout PIC_LAYOUT_MELEE = {21832, 27980, 28511, 27982,   27984,  27986, 27988,
                                                   27990, 27992, 27995, 27996,   27976,  34616, 19968,
                                                   39858, 14433, 0,     nullptr, nullptr};

// Results of the decoder's calls: a damaged picture (out of data, a code the
// dictionary cannot have, a broken chain) stops decoding until the next
// header and every later call reports it.
constexpr int PIC_OK = 0;
constexpr int PIC_DAMAGED = 1;
