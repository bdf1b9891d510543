// The work buffer both graphics drivers carve their images from: one DOS
// block taken whole, images built one after another from paragraph
// boundaries, the block shrunk to what they use at the release. A record
// per driver names where its variables are.
#pragma once

#include <cstdint>

#include "drivers/gfx_frame.h"

struct WorkBuffer {
    const DriverFrame* frame; // code segment and memory helpers
    // Offsets in the code segment of the words offset, current segment,
    // block, end segment and byte limit.
    uint16_t offset, segment, block, end, limit;
    // The paragraph inside the driver that takes an image's header when
    // there is no room: its rows are all refused.
    uint16_t scratch_segment;
};

// int 21h AH=48h with BX=FFFFh: the largest free block in paragraphs.
uint16_t work_largest_free();
// Takes the largest free block; answers its segment, or 0 (all words 0).
uint16_t work_alloc(const WorkBuffer& buffer);
// Gives back what the images do not use; answers 1, or 0 on a DOS error.
uint16_t work_release(const WorkBuffer& buffer);
// Starts an image of width and height at the current position (its header
// words written there); answers the image's segment.
uint16_t work_begin(const WorkBuffer& buffer, uint16_t width, uint16_t height);
// Ends the image: the current segment moves past it; answers its segment.
uint16_t work_end(const WorkBuffer& buffer);
