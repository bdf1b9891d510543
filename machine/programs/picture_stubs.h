// The title's, strategic game's, duel's, battle's and melee's stubs of the
// picture decoder: each reports its routine and calls the decoder with the
// module's layout.
#pragma once

#include <cstdint>

#include "machine/programs/picture_layout.h"

extern const PictureDecoderLayout title_picture_layout;
extern const PictureDecoderLayout realm_picture_layout;
extern const PictureDecoderLayout duel_picture_layout;
extern const PictureDecoderLayout battle_picture_layout;
extern const PictureDecoderLayout melee_picture_layout;

uint16_t pic_title_read_header();
uint16_t pic_title_read_header_word();
int pic_title_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count);
int pic_title_decode_row(uint16_t offset);

// The strategic game's four (2965:0008, 0098, 00E0, 00FA); they report to
// its trace and override hooks and go on whatever the override answers.
uint16_t pic_realm_read_header();
uint16_t pic_realm_read_header_word();
int pic_realm_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count);
int pic_realm_decode_row(uint16_t offset);

uint16_t pic_duel_read_header();
uint16_t pic_duel_read_header_word();
int pic_duel_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count);
int pic_duel_decode_row(uint16_t offset);

uint16_t pic_battle_read_header();
uint16_t pic_battle_read_header_word();
int pic_battle_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count);
int pic_battle_decode_row(uint16_t offset);

uint16_t pic_melee_read_header();
int pic_melee_decode_row(uint16_t offset);
