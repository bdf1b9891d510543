// The picture decoder every module uses: header, LZW stage with 9- to
// 11-bit codes and the run-length stage, all state in the module's data
// segment at the places its PictureDecoderLayout names.
#pragma once

#include <cstdint>

#include "machine/programs/picture_layout.h"

constexpr uint8_t PIC_RUN_ESCAPE = 0x90;
constexpr uint16_t PIC_DICTIONARY_ENTRIES = 2048;
// Deepest string the dictionary can hold, plus the byte of a code that
// refers to the entry being built.
constexpr uint16_t PIC_STACK_WORDS = PIC_DICTIONARY_ENTRIES - 256 + 1;

// The calls the modules make. Each lowers callback_stack_top below the
// caller's stack for its length, so the refill's frame never lands on it.
uint16_t pic_read_header(const PictureDecoderLayout* layout);
uint16_t pic_read_header_word(const PictureDecoderLayout* layout);
int pic_decode_pixels(const PictureDecoderLayout* layout, uint16_t offset, uint16_t segment, uint16_t count);

// Whether the picture being read (since its header) was found damaged.
bool pic_picture_damaged(const PictureDecoderLayout* layout);

// The inner steps, on the module's data segment (current_data_segment).
void pic_start_stream(const PictureDecoderLayout* layout, uint16_t* position);
uint8_t pic_decode_code(const PictureDecoderLayout* layout, uint16_t* position, uint16_t* next_code);
uint16_t pic_next_word(const PictureDecoderLayout* layout, uint16_t* position);

// Forgets the damage mark and the data end of the picture being read.
void pic_reset();
