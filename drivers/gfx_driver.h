// The resident graphics driver: 48 numbered entries on 320x200 pages of
// one byte a pixel. Its variables and tables stay where the driver file put
// them in the emulated memory; the code is native, one routine per entry.
#pragma once

#include <cstdint>

#include "drivers/gfx_entries.h"
#include "drivers/gfx_frame.h"
#include "machine/pc/pc_facts.h"

constexpr uint16_t GFX_CS = GRAPHICS_SEGMENT;
constexpr uint16_t GFX_DS = 0x1A92; // CS + 0D5h paragraphs
constexpr int GFX_ENTRY_COUNT = GFX_FLICKER_STEP + 1;
constexpr uint16_t GFX_PAGE_BYTES = 64000;

// Driver variables (offsets in GFX_CS unless named _DS).
namespace gfx_var {
constexpr uint16_t PAGE_TABLE = 0x1138;
constexpr uint16_t CURRENT_PAGE_SEGMENT = 0x1148;
constexpr uint16_t WINDOW_X = 0x114A;
constexpr uint16_t WINDOW_Y = 0x114C;
constexpr uint16_t WINDOW_XMAX = 0x114E;
constexpr uint16_t DRAW_COLOUR = 0x1150;
constexpr uint16_t DRIVER_INFO = 0x0F9E;
constexpr uint16_t ROW_OFFSETS = 0x0FA8;
constexpr uint16_t ROW_OFFSETS_DS = 0x0258;
constexpr uint16_t DISSOLVE_DELAY = 0x0403;
constexpr uint16_t SCRATCH_PARAGRAPH = 0x05B0;
constexpr uint16_t DRAWN_RECT = 0x05C2;
constexpr uint16_t WORK_OFFSET = 0x05CA;
constexpr uint16_t WORK_SEGMENT = 0x05CC;
constexpr uint16_t WORK_BLOCK = 0x05CE;
constexpr uint16_t WORK_END = 0x05D0;
constexpr uint16_t WORK_LIMIT = 0x05D2;
constexpr uint16_t PACK_LEADING = 0x05D4;
constexpr uint16_t PACK_TRAILING = 0x05D6;
constexpr uint16_t PACK_STORED = 0x05D8;
constexpr uint16_t CLIP_TOP = 0x05DA;
constexpr uint16_t CLIP_LEFT = 0x05DC;
constexpr uint16_t CLIP_BOTTOM = 0x05DE;
constexpr uint16_t CLIP_RIGHT = 0x05E0;
constexpr uint16_t ROWS_LEFT = 0x05E2;
constexpr uint16_t ROW_BYTES = 0x05E4;
constexpr uint16_t FLICKER_PICK = 0x094E;
constexpr uint16_t FLICKER_SEED = 0x0952;
constexpr uint16_t SHAKE_COUNT = 0x0954;
constexpr uint16_t FLICKER_COLOURS = 0x0DAA;
// In GFX_DS.
constexpr uint16_t PAGE_PALETTE_PTR_DS = 0x0052;
constexpr uint16_t DAC_BLOCK_DS = 0x009E;
constexpr uint16_t RGB_TABLE_DS = 0x00CE;
constexpr uint16_t MODE_ERROR_TEXT_DS = 0x0410;
constexpr uint16_t LINE_X1_DS = 0x0436;
constexpr uint16_t LINE_Y1_DS = 0x0438;
constexpr uint16_t LINE_X2_DS = 0x043A;
constexpr uint16_t LINE_Y2_DS = 0x043C;
constexpr uint16_t LINE_MAJOR_DS = 0x043E;
constexpr uint16_t LINE_MINOR_DS = 0x0440;
constexpr uint16_t FONT_SET_DS = 0x0460;
} // namespace gfx_var

// Code offsets of the 48 entries, in entry order.
extern const uint16_t GFX_ENTRY_OFFSETS[GFX_ENTRY_COUNT];

// The driver's frame: windows read through DS.
extern const DriverFrame GFX_FRAME;

// Runs entry n (below 48) as a far call from the caller's code: the return
// address at SS:SP, stack arguments above it, the far return pops it.
void gfx_entry(int entry);
// Runs the driver from a code offset until a far return leaves it.
void gfx_driver_body(uint16_t code_offset);

// The graphics override of a run: the dissolve (entry 10) paced as the
// player sees it, 552 bytes a frame and the delay measurement's frames
// once; answers 1 when it has done the entry (its return address popped),
// 0 for any other entry.
int gfx_dissolve_override(int entry);
