// The melee's planar graphics driver (EPLATES.BRL): the same 48 entry
// numbers as the resident driver, drawing on the 16-colour planar display
// with its pages kept in video memory. Its variables, tables and fonts stay
// where the melee's overlay load put the driver file, at segment 4887h; the
// code is native, one routine per entry.
#pragma once

#include <cstdint>

#include "drivers/gfx_entries.h"
#include "drivers/gfx_frame.h"

constexpr uint16_t EGAGFX_CS = 0x4887;
constexpr uint16_t EGAGFX_DS = 0x49EC; // CS + 165h paragraphs
constexpr int EGAGFX_ENTRY_COUNT = GFX_FLICKER_STEP + 1;
// The scratch paragraph an exhausted work buffer builds into.
constexpr uint16_t EGAGFX_SCRATCH_SEGMENT = EGAGFX_CS + 0xA3;

// Driver variables (offsets in EGAGFX_CS unless named _DS).
namespace egagfx_var {
constexpr uint16_t LOOKUP_BASE = 0x1C4E;
constexpr uint16_t DOUBLE_WIDTH_COPY = 0x1C54;
constexpr uint16_t DOUBLE_WIDTH = 0x1C56;
constexpr uint16_t PAGE_TABLE = 0x1C58;
constexpr uint16_t CURRENT_PAGE = 0x1C68;
constexpr uint16_t WINDOW_X = 0x1C6A;
constexpr uint16_t WINDOW_Y = 0x1C6C;
constexpr uint16_t WINDOW_XMAX = 0x1C6E;
constexpr uint16_t ROW_BYTES = 0x1C70;
constexpr uint16_t ROW_OFFSETS = 0x192E;
constexpr uint16_t REG_BIT_MASK = 0x1C72;
constexpr uint16_t REG_ROTATE = 0x1C74;
constexpr uint16_t REG_ENABLE_SET_RESET = 0x1C75;
constexpr uint16_t REG_MAP_MASK = 0x1C76;
constexpr uint16_t REG_GRAPHICS_MODE = 0x1C77;
constexpr uint16_t REG_READ_MAP = 0x1C78;
constexpr uint16_t REG_SET_RESET = 0x1C79;
constexpr uint16_t DRAWN_RECT = 0x0A3A;
constexpr uint16_t WORK_OFFSET = 0x0A42;
constexpr uint16_t WORK_SEGMENT = 0x0A44;
constexpr uint16_t WORK_BLOCK = 0x0A46;
constexpr uint16_t WORK_END = 0x0A48;
constexpr uint16_t WORK_LIMIT = 0x0A4A;
constexpr uint16_t BUILD_LEADING = 0x0A4C;
constexpr uint16_t BUILD_TRAILING = 0x0A4E;
constexpr uint16_t BUILD_STORED = 0x0A50;
constexpr uint16_t CLIP_TOP = 0x0A52;
constexpr uint16_t CLIP_LEFT = 0x0A54;
constexpr uint16_t CLIP_BOTTOM = 0x0A56;
constexpr uint16_t CLIP_RIGHT = 0x0A58;
constexpr uint16_t DRAW_LEFT_MASK = 0x0A5A;
constexpr uint16_t DRAW_RIGHT_MASK = 0x0A5B;
constexpr uint16_t BUILD_RIGHT_MASK = 0x0A5E;
constexpr uint16_t ROW_FETCH = 0x0A5F;
constexpr uint16_t BUILD_PARITY = 0x0A61;
constexpr uint16_t ROWS = 0x0A62;
constexpr uint16_t GROUPS_PER_ROW = 0x0A64;
constexpr uint16_t GROUPS_LEFT = 0x0A66;
constexpr uint16_t EXTRA_BYTE = 0x0A68;
constexpr uint16_t SHIFT = 0x0A6A;
constexpr uint16_t PLANE_BITS = 0x0738;
constexpr uint16_t COPY_SOURCE_PAGE = 0x073C;
constexpr uint16_t COPY_DESTINATION_PAGE = 0x073E;
constexpr uint16_t FLICKER_COLOURS = 0x11CE;
constexpr uint16_t FLICKER_GENERATOR = 0x11DE;
constexpr uint16_t SHAKE_COUNT = 0x11E0;
// In EGAGFX_DS.
constexpr uint16_t PALETTE_BLOCKS_DS = 0x0050;
constexpr uint16_t ROW_PARITY_DS = 0x009C;
constexpr uint16_t ROW_BUFFER_DS = 0x009D;
constexpr uint16_t DITHER_DS = 0x01DD;
constexpr uint16_t SPAN_ROW_DS = 0x062A;
constexpr uint16_t LEFT_MASKS_DS = 0x062C;
constexpr uint16_t RIGHT_MASKS_DS = 0x064C;
constexpr uint16_t SPAN_RIGHT_MASK_DS = 0x066C;
constexpr uint16_t SPAN_TABLES_DS = 0x066E;
constexpr uint16_t MODE_ERROR_TEXT_DS = 0x067E;
constexpr uint16_t PIXEL_BITS_DS = 0x06A4;
constexpr uint16_t POINT_X_DS = 0x06AC;
constexpr uint16_t POINT_Y_DS = 0x06AE;
constexpr uint16_t LINE_X2_DS = 0x06B0;
constexpr uint16_t LINE_Y2_DS = 0x06B2;
constexpr uint16_t LINE_DX_DS = 0x06B4;
constexpr uint16_t LINE_DY_DS = 0x06B6;
constexpr uint16_t COPY_STATE_DS = 0x06B8;
constexpr uint16_t TEXT_COLOUR_DS = 0x06C4;
constexpr uint16_t TEXT_BACKGROUND_DS = 0x06C5;
constexpr uint16_t TEXT_BACKGROUND_FLAG_DS = 0x06C6;
constexpr uint16_t TEXT_PEN_X_DS = 0x06E3;
constexpr uint16_t TEXT_PEN_Y_DS = 0x06E5;
constexpr uint16_t FONTS_DS = 0x06E8;
} // namespace egagfx_var

// The code offsets of the internal routines that are entered by their
// offsets: the row fetches that image_add_row calls through CS:0A5Fh.
constexpr uint16_t EGAGFX_MEMORY_ROW_FETCH = 0x0CEF;
constexpr uint16_t EGAGFX_MEMORY_ROW_FETCH_DOUBLE = 0x0D2D;
constexpr uint16_t EGAGFX_PAGE_ROW_FETCH = 0x0CAE;

// Code offsets of the 48 entries in entry order; entry 9 has none (0).
extern const uint16_t EGAGFX_ENTRY_OFFSETS[EGAGFX_ENTRY_COUNT];

// The driver's frame: windows read through SS.
extern const DriverFrame EGAGFX_FRAME;

// Runs entry n (below 48) as a far call from the melee's code: the return
// address at SS:SP, stack arguments above it, the far return pops it.
void melee_driver_entry(int entry);
// Runs the driver from a code offset until a far return leaves it.
void melee_driver(uint16_t code_offset);
