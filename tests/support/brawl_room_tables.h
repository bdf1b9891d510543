// The single-floor buildings' tables for BrawlBuilder, at their DS offsets:
// the nine hall patterns with their index by room kind, the room patterns
// of kinds 1-15, the kinds' exit masks and the grown-kind table; and the
// building's map as a small picture (walls black, open white, other
// values grey by value).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/brawl_builder.h"

// Byte (r, c) of hall pattern p (p 0-8); hall_pattern_index[kind] = `index`
// of the kind (kinds 0-8).
using BrawlPatternByte = std::function<uint8_t(int pattern, int r, int c)>;
void brawl_hall_patterns(BrawlBuilder& brawl, const BrawlPatternByte& byte,
                         const std::array<uint8_t, 9>& index = {0, 1, 2, 3, 4, 5, 6, 7, 8});
// Byte (r, c) of the pattern of room kind k (k 1-15).
void brawl_room_patterns(BrawlBuilder& brawl, const BrawlPatternByte& byte);
// Patterns of their own: wall lines on rows and columns 1 and 5, a side's
// opening (its middle three cells) open by a bit of the number (1 top, 2
// right, 4 bottom, 8 left), the inner cells 10r + c + number.
uint8_t brawl_walled_pattern_byte(int number, int r, int c);
void brawl_kind_exit_masks(BrawlBuilder& brawl, const std::array<uint16_t, 14>& masks);
// Synthetic exit masks: kinds 0-2 and 8 spread, 3-6 stop, the others
// spread one way.
inline constexpr std::array<uint16_t, 14> BRAWL_EXIT_MASKS = {15, 5, 10, 0, 0, 0, 0, 15, 15, 3, 12, 6, 9, 0};
// Entry 7j + c: the kind given after a step in direction 2j, choice c.
void brawl_grown_kinds(BrawlBuilder& brawl, const std::array<uint16_t, 28>& kinds);
// The synthetic grown kinds, the same for every direction pair.
inline constexpr std::array<uint16_t, 28> BRAWL_GROWN_KINDS = {1, 3, 4, 9, 10, 0, 2, 2, 5, 6, 11, 12, 1, 0,
                                                               1, 3, 4, 9, 10, 0, 2, 2, 5, 6, 11, 12, 1, 0};
// The building's figures 373-451 onto images of the image set of
// melee_image_set.h that fit them: ornaments and marks 16 by 16, floors 32
// by 32, top and bottom sides 24 by 5, left and right sides 4 by 23, posts
// 4 by 5, kind 3's rooms and kind 2's hall tiles 24 by 24.
void brawl_building_figures(BrawlBuilder& brawl);

// The 7546 map bytes of the emulated data segment, and their picture.
std::vector<uint8_t> melee_map_bytes();
std::vector<uint8_t> melee_map_picture();
