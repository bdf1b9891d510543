// The emulated real-mode address space: one 1 MB + 64 KB block addressed by
// segment:offset, with the running module's data segment and the hand-over
// segment served from their own views.
#pragma once

#include <cstdint>

constexpr uint32_t EMULATED_MEMORY_SIZE = 0x110000;
constexpr uint16_t HAND_OVER_SEGMENT = 0x1942;
constexpr uint32_t HAND_OVER_SIZE = 1024;

// The running module's data segment (0 between modules) and its bytes in the
// emulated memory (the same storage, not a copy; null between modules).
extern uint16_t current_data_segment;
extern uint8_t* data_segment_image;
// The segment served from the hand-over block instead of the emulated memory.
extern uint16_t hand_over_segment;

// Every byte zero, the hand-over block too; no data segment diverted.
void pc_memory_reset();

// Resolves segment:offset to storage; never diverts to the VGA planes.
uint8_t* pc_mem(uint16_t segment, uint16_t offset);

// The linear view of the emulated memory, without the data-segment and
// hand-over redirections. The address must lie below EMULATED_MEMORY_SIZE.
uint8_t* pc_linear(uint32_t address);

// The 1 KB hand-over block.
uint8_t* pc_hand_over_block();

// Plain little-endian accesses through pc_mem. A word's second byte is at
// offset + 1 within the same segment (the offset wraps as on the 8086).
inline uint8_t pc_read8(uint16_t segment, uint16_t offset)
{
    return *pc_mem(segment, offset);
}
inline void pc_write8(uint16_t segment, uint16_t offset, uint8_t value)
{
    *pc_mem(segment, offset) = value;
}
inline uint16_t pc_read16(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(*pc_mem(segment, offset) |
                                 (*pc_mem(segment, static_cast<uint16_t>(offset + 1)) << 8));
}
inline void pc_write16(uint16_t segment, uint16_t offset, uint16_t value)
{
    *pc_mem(segment, offset) = static_cast<uint8_t>(value);
    *pc_mem(segment, static_cast<uint16_t>(offset + 1)) = static_cast<uint8_t>(value >> 8);
}
inline uint32_t pc_read32(uint16_t segment, uint16_t offset)
{
    return pc_read16(segment, offset) |
           (static_cast<uint32_t>(pc_read16(segment, static_cast<uint16_t>(offset + 2))) << 16);
}
inline void pc_write32(uint16_t segment, uint16_t offset, uint32_t value)
{
    pc_write16(segment, offset, static_cast<uint16_t>(value));
    pc_write16(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

// Byte-by-byte block copies between host buffers and segment:offset, with
// the offset wrapping within the segment.
void pc_copy_in(uint16_t segment, uint16_t offset, const uint8_t* source, uint32_t count);
void pc_copy_out(uint8_t* target, uint16_t segment, uint16_t offset, uint32_t count);
// Copies a NUL-ended text from segment:offset into out (at most capacity - 1
// characters, always ended); answers its length.
uint32_t pc_copy_text(char* out, uint32_t capacity, uint16_t segment, uint16_t offset);
void pc_fill(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count);
