// The DOS memory arena: the programs' memory blocks in a table of their own,
// filled once from the MCB chain of the module's process frame.
#pragma once

#include <cstdint>

constexpr int ARENA_MAX_BLOCKS = 256;

struct ArenaBlock {
    uint16_t segment; // first paragraph after its MCB
    uint16_t size;    // paragraphs, MCB not counted
    uint8_t used;
    uint16_t owner; // PSP of the allocating program; 0 for split-off blocks
};

// The running program's PSP: the owner of new blocks.
extern uint16_t current_psp;

void dos_arena_build(uint16_t first_segment, uint16_t end_segment);
void dos_arena_reset(uint16_t first_segment, uint16_t end_segment);
void dos_arena_merge_free();
// An empty table and the first program's PSP.
void dos_arena_clear();
uint16_t dos_arena_alloc(uint16_t paragraphs);
int dos_arena_resize(uint16_t segment, uint16_t paragraphs);
void dos_arena_free_segment(uint16_t segment);
void dos_arena_free_owner(uint16_t psp_segment);
uint16_t dos_arena_largest_free();
// Whether a block begins at the segment.
bool dos_arena_knows(uint16_t segment);

// The int 21h forms.
uint16_t dos_int21_alloc(uint16_t paragraphs, uint16_t* largest);
int dos_int21_free(uint16_t segment);
int dos_int21_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
// int 21h 48h, 49h and 4Ah on the CpuState; true when AH was one of them.
bool dos_int21_memory();

// The table, for tests and traces.
int dos_arena_count();
const ArenaBlock* dos_arena_blocks();
