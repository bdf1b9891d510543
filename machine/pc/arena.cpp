// The arena table is the truth once built: allocations, resizes and frees
// change it and write no MCB into the emulated memory.
#include "machine/pc/arena.h"

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace {
// Keeps the DOS memory blocks as an ordered table in which the paragraph between two neighbours
// stands for an MCB. A build or reset fills the table; allocation, resize and free then change it,
// and the int 21h forms translate registers and results around them. Free neighbours may stand
// side by side after a free, so allocation and resize merge them first. A neighbour in the table
// is taken as the neighbour in memory, so insertions and removals must keep the order.
constexpr uint16_t FIRST_PSP = 0x27BC;
}

uint16_t current_psp = FIRST_PSP;

namespace {
ArenaBlock blocks[ARENA_MAX_BLOCKS];
int block_count = 0;

// Shifts the tail from its end so that no entry is overwritten before it is moved. The caller
// checks that the table has room.
void insert_after(int index, const ArenaBlock& block)
{
    for (int i = block_count; i > index + 1; --i) {
        blocks[i] = blocks[i - 1];
    }
    blocks[index + 1] = block;
    ++block_count;
}

void remove_at(int index)
{
    for (int i = index; i + 1 < block_count; ++i) {
        blocks[i] = blocks[i + 1];
    }
    --block_count;
}

int find_segment(uint16_t segment)
{
    for (int i = 0; i < block_count; ++i) {
        if (blocks[i].segment == segment) {
            return i;
        }
    }
    return -1;
}

// Cuts the block at index to n paragraphs, the rest a free block behind it;
// refused when the table has no room for it.
bool split(int index, uint16_t paragraphs)
{
    ArenaBlock& block = blocks[index];
    if (block.size <= paragraphs) {
        return true;
    }
    if (block_count >= ARENA_MAX_BLOCKS) {
        return false;
    }
    // The new block's MCB costs one paragraph: 100 paragraphs at 1000h cut to 40 leave 59 at
    // 1029h. A surplus of one paragraph leaves a free block of size 0.
    ArenaBlock rest{static_cast<uint16_t>(block.segment + paragraphs + 1),
                    static_cast<uint16_t>(block.size - paragraphs - 1), 0, 0};
    block.size = paragraphs;
    insert_after(index, rest);
    return true;
}
} // namespace

void dos_arena_build(uint16_t first_segment, uint16_t end_segment)
{
    // The chain is gathered here first, so a candidate that fails halfway leaves the real table
    // untouched.
    ArenaBlock found[ARENA_MAX_BLOCKS];
    // Tries each paragraph as the start of a chain and takes the first that runs through M blocks
    // to a Z block. If none does, the table stays as it was.
    for (uint32_t candidate = first_segment; candidate < end_segment; ++candidate) {
        uint32_t mcb = candidate;
        int count = 0;
        for (;;) {
            uint8_t type = pc_read8(static_cast<uint16_t>(mcb), 0);
            if (type != 'M' && type != 'Z') {
                break;
            }
            if (count == ARENA_MAX_BLOCKS) {
                break;
            }
            uint16_t owner = pc_read16(static_cast<uint16_t>(mcb), 1);
            uint16_t size = pc_read16(static_cast<uint16_t>(mcb), 3);
            found[count++] =
                ArenaBlock{static_cast<uint16_t>(mcb + 1), size, static_cast<uint8_t>(owner != 0), owner};
            if (type == 'Z') {
                if (count == 1) {
                    break; // a chain of one block is not taken
                }
                for (int i = 0; i < count; ++i) {
                    blocks[i] = found[i];
                }
                block_count = count;
                return;
            }
            // The next MCB follows the block's last paragraph. The 32-bit sum cannot wrap back to
            // a low segment, so the end test holds.
            mcb += static_cast<uint32_t>(size) + 1;
            if (mcb >= end_segment) {
                break;
            }
        }
    }
}

void dos_arena_reset(uint16_t first_segment, uint16_t end_segment)
{
    // The first paragraph is left for the MCB: 1000h to 2000h gives one free block at 1001h with
    // 0FFFh paragraphs.
    blocks[0] = ArenaBlock{static_cast<uint16_t>(first_segment + 1),
                           static_cast<uint16_t>(end_segment - first_segment - 1), 0, 0};
    block_count = 1;
}

void dos_arena_merge_free()
{
    int i = 0;
    while (i + 1 < block_count) {
        if (!blocks[i].used && !blocks[i + 1].used) {
            // The second block's MCB becomes usable memory too: 10 and 20 paragraphs give 31. The
            // index stays put so that a whole run of free blocks collapses into its first.
            blocks[i].size = static_cast<uint16_t>(blocks[i].size + blocks[i + 1].size + 1);
            remove_at(i + 1);
        } else {
            ++i;
        }
    }
}

// First fit in table order. Answers 0 when no free block is large enough, or when the cut needs an
// entry and the table is full.
uint16_t dos_arena_alloc(uint16_t paragraphs)
{
    dos_arena_merge_free();
    for (int i = 0; i < block_count; ++i) {
        if (!blocks[i].used && blocks[i].size >= paragraphs) {
            if (!split(i, paragraphs)) {
                return 0;
            }
            blocks[i].used = 1;
            blocks[i].owner = current_psp;
            return blocks[i].segment;
        }
    }
    return 0;
}

int dos_arena_resize(uint16_t segment, uint16_t paragraphs)
{
    int index;
    for (;;) {
        dos_arena_merge_free();
        // Looked up again in each round, because merging moves the entries behind it.
        index = find_segment(segment);
        if (index < 0) {
            return 0;
        }
        if (blocks[index].size >= paragraphs) {
            break;
        }
        // Growth is possible only into a free block directly behind; the sum is taken in 32 bits
        // so that it cannot wrap below the request. With 10 paragraphs, 20 free behind and 25
        // wanted, the block grows to 31 and is then cut to 25, leaving 5 free.
        if (index + 1 >= block_count || blocks[index + 1].used ||
            static_cast<uint32_t>(blocks[index].size) + blocks[index + 1].size + 1 < paragraphs) {
            return 0;
        }
        blocks[index].size = static_cast<uint16_t>(blocks[index].size + blocks[index + 1].size + 1);
        remove_at(index + 1);
    }
    if (blocks[index].size == paragraphs) {
        return 1;
    }
    // Growing has just released a table entry, so only a shrink can be refused here, and the block
    // then keeps its size.
    if (!split(index, paragraphs)) {
        return 0;
    }
    // After a shrink, the cut-off rest may lie directly before another free block.
    dos_arena_merge_free();
    return 1;
}

void dos_arena_free_segment(uint16_t segment)
{
    for (int i = 0; i < block_count; ++i) {
        if (blocks[i].segment == segment) {
            blocks[i].used = 0;
        }
    }
}

void dos_arena_free_owner(uint16_t psp_segment)
{
    for (int i = 0; i < block_count; ++i) {
        if (blocks[i].used && blocks[i].owner == psp_segment) {
            blocks[i].used = 0;
        }
    }
    dos_arena_merge_free();
}

// Does not merge by itself; the int 21h forms call it after an attempt that has already merged.
uint16_t dos_arena_largest_free()
{
    uint16_t largest = 0;
    for (int i = 0; i < block_count; ++i) {
        if (!blocks[i].used && blocks[i].size > largest) {
            largest = blocks[i].size;
        }
    }
    return largest;
}

bool dos_arena_knows(uint16_t segment)
{
    return find_segment(segment) >= 0;
}

uint16_t dos_int21_alloc(uint16_t paragraphs, uint16_t* largest)
{
    uint16_t segment = dos_arena_alloc(paragraphs);
    if (segment == 0 && largest != nullptr) {
        *largest = dos_arena_largest_free();
    }
    return segment;
}

int dos_int21_free(uint16_t segment)
{
    dos_arena_free_segment(segment);
    return 1;
}

int dos_int21_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    int ok = dos_arena_resize(segment, paragraphs);
    if (!ok && largest != nullptr) {
        *largest = dos_arena_largest_free();
    }
    return ok;
}

bool dos_int21_memory()
{
    switch (pc_hi(cpu.ax)) {
    case 0x48: {
        uint16_t largest = 0;
        // A request for FFFFh paragraphs, the usual DOS way to ask for the free size, normally
        // fails and so reports the largest block in BX.
        uint16_t segment = dos_int21_alloc(cpu.bx, &largest);
        if (segment != 0) {
            cpu.cf = 0;
            cpu.ax = segment;
        } else {
            cpu.cf = 1;
            // DOS error 8 is insufficient memory.
            cpu.ax = 8;
            cpu.bx = largest;
        }
        return true;
    }
    case 0x49:
        // DOS refuses a segment that names no block (invalid memory block).
        if (!dos_arena_knows(cpu.es)) {
            cpu.cf = 1;
            cpu.ax = 9;
            return true;
        }
        dos_int21_free(cpu.es);
        cpu.cf = 0;
        return true;
    case 0x4A: {
        uint16_t largest = 0;
        if (dos_int21_resize(cpu.es, cpu.bx, &largest)) {
            cpu.cf = 0;
        } else {
            cpu.cf = 1;
            cpu.ax = 8;
            cpu.bx = largest;
        }
        return true;
    }
    default:
        return false;
    }
}

int dos_arena_count()
{
    return block_count;
}

const ArenaBlock* dos_arena_blocks()
{
    // The live table, not a copy: only the first dos_arena_count() entries count, and later calls
    // may move them.
    return blocks;
}

void dos_arena_clear()
{
    block_count = 0;
    current_psp = FIRST_PSP;
}
