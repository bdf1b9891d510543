// The strategic program's data-segment places of its files, maps, travel
// and road encounters: one constant per DS offset, beside the core's.
#pragma once

#include <cstdint>

#include "game/realm/core/realm_data.h"

// ---- Data files ----------------------------------------------------------

constexpr uint16_t REALM_ARCHIVE_HANDLE = 11440;
constexpr uint16_t REALM_ERRNO = 13499;
// The text printed when a failure names no file.
constexpr uint16_t REALM_FILE_ERROR_TEXT = 0;

// ---- Picture and file loading --------------------------------------------

constexpr uint16_t REALM_PICTURE_SOURCE_HANDLE = 16788;
constexpr uint16_t REALM_PICTURE_MEMORY_SOURCE = 16790; // far pointer, offset first
constexpr uint16_t REALM_PICTURE_INPUT_BUFFER = 15956;
constexpr uint16_t REALM_PICTURE_INPUT_SIZE = 512;
constexpr uint16_t REALM_PICTURE_INPUT_POSITION = 31012;
constexpr uint16_t REALM_PICTURE_INPUT_END = 11438;
constexpr uint16_t REALM_PICTURE_REFILL_POINTER = 32582;
constexpr uint16_t REALM_PICTURE_WIDTH = 22938;
constexpr uint16_t REALM_PICTURE_HEIGHT = 22940;
constexpr uint16_t REALM_PICTURE_LENGTH = 22942;
constexpr uint16_t REALM_PICTURE_NIBBLE_MODE = 22959;
constexpr uint16_t REALM_PICTURE_ROW_BUFFER = 16468;
constexpr uint16_t REALM_PICTURE_ROW_ROOM = 326;
// The emulated code segment of the file layer (290Bh as loaded).
constexpr uint16_t REALM_FILES_CODE_SEGMENT = 0x40D7;
constexpr uint16_t REALM_READ_CHUNK_OFFSET = 0x03E2;

// ---- Strategic Map -------------------------------------------------------

constexpr uint16_t REALM_STRATEGIC_MAP_BYTES = 7100;
constexpr uint16_t REALM_PROVINCE_MIN_X = 15478;
constexpr uint16_t REALM_PROVINCE_END_X = 15626;
constexpr uint16_t REALM_PROVINCE_MIN_Y = 15576; // bytes
constexpr uint16_t REALM_PROVINCE_MAX_Y = 15724; // bytes
constexpr uint16_t REALM_STRATEGIC_MAP_LABEL = 7132;
constexpr uint16_t REALM_STRATEGIC_MAP_ARCHIVE = 7143;
constexpr uint16_t REALM_STRATEGIC_MAP_FILE = 7153;
constexpr int REALM_PROVINCE_COUNT = 48;

// ---- Province maps -------------------------------------------------------

constexpr uint16_t REALM_PROVINCE_DATA_BYTES = 2800;
constexpr uint16_t REALM_PROVINCE_GRID_BYTES = 400;
constexpr uint16_t REALM_PROVINCE_DATA_START = 32672;
constexpr uint16_t REALM_PROVINCE_GRID = 32578;
constexpr uint16_t REALM_PROVINCE_MAP_RUNS = 24766;
constexpr uint16_t REALM_MARKER_SCRIPT = 34644;
constexpr uint16_t REALM_ON_HOME_PROVINCE = 23488;
constexpr uint16_t REALM_ON_PERSON4_PROVINCE = 31640;
constexpr uint16_t REALM_WALK_IMAGES = 31544; // 8 rows of 6 words
constexpr uint16_t REALM_MARKER_X = 8662, REALM_MARKER_Y = 8746;
constexpr uint16_t REALM_WALK_FRAME_X = 8830, REALM_WALK_FRAME_Y = 8894;
constexpr uint16_t REALM_SPRITE_ARCHIVE = 8628;
constexpr uint16_t REALM_SPRITE_SHEET = 8638;
constexpr uint16_t REALM_PROVINCE_BLOCK_LABEL = 8651;
constexpr uint16_t REALM_PROVINCE_FILE_PREFIX = 9023;
constexpr uint16_t REALM_PROVINCE_FILE_SUFFIX = 9027;
constexpr uint16_t REALM_PROVINCE_ARCHIVE = 9032;
constexpr int REALM_MARKER_KINDS = 42;

// The display's marker state.
constexpr uint16_t REALM_MARKER_CURSOR = 15786; // far pointers
constexpr uint16_t REALM_MARKER_ITEM = 15780;
constexpr uint16_t REALM_MARKER_ITEM_Y = 15784; // byte
constexpr uint16_t REALM_MARKER_KIND = 15790;
constexpr uint16_t REALM_MARKER_COUNT = 15792;

// ---- The walk ------------------------------------------------------------

constexpr uint16_t REALM_WALK_SAVED_FACING = 9040;
constexpr uint16_t REALM_WALK_STEP_COUNTER = 9042;
constexpr uint16_t REALM_HERO_X = 9044;
constexpr uint16_t REALM_HERO_Y = 9046;
constexpr uint16_t REALM_ENCOUNTER_DEADLINE = 15794;
constexpr uint16_t REALM_ROAD_FIGHTS = 15796;
constexpr uint16_t REALM_WALK_FACING = 15798;
constexpr uint16_t REALM_WALK_CELL = 15804; // byte
constexpr uint16_t REALM_WALK_SPEED = 15806;
constexpr uint16_t REALM_WALK_PREV_CELL = 15808; // byte
constexpr uint16_t REALM_WALK_FRAME = 15810;
// The held keys are the machine's REALM_KEY_AXIS1 (x, once REALM_KEY_DX),
// REALM_KEY_AXIS0 (y, once REALM_KEY_DY) and REALM_KEY_ENTER (once
// REALM_KEY_ENTER_HELD); the walk's tick count (once REALM_WALK_TICK_COUNT,
// the screens' REALM_WALK_STEP_COUNTER) is the first of REALM_TICK_COUNTERS.
constexpr uint16_t REALM_WALK_PALETTE_A = 8974, REALM_WALK_PALETTE_B = 8958;
constexpr uint16_t REALM_REDRAW_PALETTE_A = 9312, REALM_REDRAW_PALETTE_B = 9296;
constexpr uint16_t REALM_HERO_UNPLACED = 0xFFFF;
constexpr uint8_t REALM_CELL_BLOCKED = 255;

// ---- Road encounters -----------------------------------------------------

constexpr uint16_t REALM_ROAD_REFERENCE_SKILL = 9048;
constexpr uint16_t REALM_ROAD_OPPONENT_STRENGTH = 9056;
constexpr uint16_t REALM_ROAD_ENCOUNTER_TABLE = 9064;
constexpr uint16_t REALM_ROAD_OFFER_MESSAGES = 9208;
constexpr uint16_t REALM_ROAD_VICTORY_MESSAGES = 9230;
constexpr uint16_t REALM_ROAD_MELEE_MISSIONS = 9252;
constexpr uint16_t REALM_ROAD_OPPONENTS = 9274;
constexpr int REALM_ROAD_KINDS = 11;
