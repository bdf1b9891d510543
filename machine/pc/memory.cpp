// Storage of the emulated memory and the hand-over block, and pc_mem's
// three-step resolution (data segment first: most accesses go there).
#include "machine/pc/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns segment:offset pairs into host pointers. pc_mem picks the running module's data segment,
// the hand-over block or the main memory block, and the copy, fill and text helpers go through it
// byte by byte. pc_linear bypasses the first two views.
uint16_t current_data_segment = 0;
uint8_t* data_segment_image = nullptr;
uint16_t hand_over_segment = HAND_OVER_SEGMENT;

namespace {
uint8_t* memory_block = nullptr;
uint8_t hand_over_block[HAND_OVER_SIZE];

// Allocated zeroed on first use and kept; failure aborts, so callers never get null.
uint8_t* memory()
{
    if (memory_block == nullptr) {
        memory_block = static_cast<uint8_t*>(std::calloc(EMULATED_MEMORY_SIZE, 1));
        if (memory_block == nullptr) {
            std::fputs("tessarin: not enough memory for the emulated PC\n", stderr);
            std::abort();
        }
    }
    return memory_block;
}
} // namespace

uint8_t* pc_mem(uint16_t segment, uint16_t offset)
{
    // The null test matters between modules, when current_data_segment is 0 and segment 0 must
    // still reach the interrupt vectors.
    if (segment == current_data_segment && data_segment_image != nullptr) {
        return data_segment_image + offset;
    }
    if (segment == hand_over_segment) {
        // Offsets repeat every 1024 bytes: 0400h is byte 0 again.
        return hand_over_block + (offset & (HAND_OVER_SIZE - 1));
    }
    // The highest address, FFFF:FFFF, is 10FFEFh, just inside the block.
    return memory() + (static_cast<uint32_t>(segment) << 4) + offset;
}

uint8_t* pc_linear(uint32_t address)
{
    return memory() + address;
}

uint8_t* pc_hand_over_block()
{
    return hand_over_block;
}

void pc_copy_in(uint16_t segment, uint16_t offset, const uint8_t* source, uint32_t count)
{
    // Each byte is resolved anew, since offset FFFFh is followed by 0000h.
    for (uint32_t i = 0; i < count; ++i) {
        *pc_mem(segment, static_cast<uint16_t>(offset + i)) = source[i];
    }
}

void pc_copy_out(uint8_t* target, uint16_t segment, uint16_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        target[i] = *pc_mem(segment, static_cast<uint16_t>(offset + i));
    }
}

void pc_fill(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        *pc_mem(segment, static_cast<uint16_t>(offset + i)) = value;
    }
}

uint32_t pc_copy_text(char* out, uint32_t capacity, uint16_t segment, uint16_t offset)
{
    uint32_t length = 0;
    // Capacity 1 yields just the NUL; capacity 0 writes nothing.
    while (length + 1 < capacity) {
        char c = static_cast<char>(*pc_mem(segment, static_cast<uint16_t>(offset + length)));
        if (c == '\0') {
            break;
        }
        out[length++] = c;
    }
    if (capacity > 0) {
        out[length] = '\0';
    }
    return length;
}

void pc_memory_reset()
{
    std::memset(memory(), 0, EMULATED_MEMORY_SIZE);
    std::memset(hand_over_block, 0, HAND_OVER_SIZE);
    current_data_segment = 0;
    data_segment_image = nullptr;
    hand_over_segment = HAND_OVER_SEGMENT;
}
