// The data-segment places of the strategic program's screens: the drawing
// windows and their records, the fill and line state, the text buffers, the
// scroll tables and the texts the fields and names read.
#pragma once

#include <cstdint>

#include "game/realm/core/realm_data.h"

// Fields of a ScreenWindow record.
namespace realm_window {
constexpr uint16_t PAGE = 0, ORIGIN_X = 2, ORIGIN_Y = 4, MAX_X = 6, MAX_Y = 8, TEXT_MODE = 10,
                   TEXT_COLOUR = 12, TEXT_BACKGROUND = 14, FONT = 16;
constexpr uint16_t SIZE = 18;
} // namespace realm_window

// Span tables of the rectangle fill: 220 page rows each.
constexpr uint16_t REALM_SPAN_LEFT = 11451;
constexpr uint16_t REALM_SPAN_RIGHT = 11891;
constexpr uint16_t REALM_SPAN_FIRST = 12335;
constexpr uint16_t REALM_SPAN_LAST = 12337;
constexpr int REALM_SPAN_ROWS = 220;

// The line clipper's state.
constexpr uint16_t REALM_CLIP_CODE_1 = 11414;
constexpr uint16_t REALM_LINE_DX = 11415;
constexpr uint16_t REALM_LINE_DY = 11417;
constexpr uint16_t REALM_LINE_HALF_DX = 11419;
constexpr uint16_t REALM_LINE_HALF_DY = 11421;
constexpr uint16_t REALM_CLIP_MAX_X = 11423;
constexpr uint16_t REALM_CLIP_MAX_Y = 11425;
constexpr uint16_t REALM_LINE_X1 = 11443;
constexpr uint16_t REALM_LINE_X2 = 11445;
constexpr uint16_t REALM_LINE_Y1 = 11447;
constexpr uint16_t REALM_LINE_Y2 = 11449;
// The clipper's divide handler, as the int 00h vector names it.
constexpr uint16_t REALM_CLIP_HANDLER_SEGMENT = 0x2E58, REALM_CLIP_HANDLER_OFFSET = 0x0305;

// Names.
constexpr uint16_t REALM_TITLE_TEXT_PLAYER = 1641, REALM_TITLE_TEXT_RIVAL = 1647,
                   REALM_TITLE_TEXT_FIFTH = 1653;

// Sounds.
constexpr uint16_t REALM_SOUND_COMMANDS = 2662;
constexpr uint16_t REALM_SOUND_COMMANDS_BY_VALUE = 2690;
constexpr int REALM_SOUND_COUNT = 28;

// The message parameters the boxes set, and the scroll's sound words, are
// the core's (realm_data.h).

// The message scroll.
constexpr uint16_t REALM_SCROLL_STYLE_TABLE = 34690;
constexpr int REALM_SCROLL_STYLE_ROOM = 500;
constexpr uint16_t REALM_SCROLL_PICTURE_TABLE = 23566;
constexpr int REALM_SCROLL_PICTURE_ROOM = 301;
constexpr uint16_t REALM_EXPANDED_TEXT = 14944;
constexpr int REALM_TEXT_BUFFER_CHARS = 499;
constexpr uint16_t REALM_SCROLL_TEXT_END = 15444; // AX, then DX at +2
constexpr uint16_t REALM_CHOICE_ROWS = 27722;
constexpr uint16_t REALM_CHOICE_ROW_COUNT = 27794;
constexpr uint16_t REALM_PICTURE_SUFFIX = 2847;
constexpr uint16_t REALM_PICTURE_LIBRARY = 2852;
constexpr uint16_t REALM_OPTIONS_LEAD = 2859;
constexpr uint16_t REALM_OPTION_END = 2861;
constexpr uint16_t REALM_SCROLL_PALETTE_A = 2734, REALM_SCROLL_PALETTE_B = 2718;

// Fields of a ScrollStyle record.
namespace realm_style {
constexpr uint16_t STAGES = 0, TEXT = 2, OPTIONS = 4, X = 22, Y = 24, WIDTH = 26, HEIGHT = 28, COLOURS = 29,
                   FILL = 30, BACKGROUND = 31, CELL_LISTS = 32, BORDER = 38, FRAME_COLOUR = 39, FRAME = 40,
                   OPTIONS_ON = 41, SOUND = 42, SLOT0 = 44, SLOT1 = 50;
constexpr uint16_t SIZE = 56;
} // namespace realm_style
// Fields of a portrait slot and of a ScrollPicture record.
namespace realm_slot {
constexpr uint16_t KIND = 0, X = 2, Y = 4, APPEARANCE = 5;
constexpr uint8_t SHOWN_LAST = 2;
} // namespace realm_slot
// (Fields, not the picture loader's words REALM_PICTURE_WIDTH and REALM_PICTURE_HEIGHT.)
constexpr uint16_t REALM_PICTURE_RECORD_WIDTH = 10, REALM_PICTURE_RECORD_HEIGHT = 12,
                   REALM_PICTURE_RECORD_SIZE = 14;

// Backgrounds.
constexpr uint16_t REALM_CELL_LISTS = 11254;
constexpr uint16_t REALM_CELL_LIST_TABLE = 33082;
constexpr int REALM_CELL_LIST_ROOM = 256;

// Text expansion.
constexpr int REALM_TEXT_ROOM = 500;
constexpr uint16_t REALM_FIELD_NAME_TABLE = 2574;
constexpr int REALM_FIELD_COUNT = 39;
constexpr uint16_t REALM_STAGE_TEXTS_A = 4858, REALM_STAGE_TEXTS_B = 4860;
constexpr uint16_t REALM_RANDOM_TEXTS = 5280, REALM_PLACE_TEXTS = 2696, REALM_NATURE_TEXTS = 2714;
constexpr uint16_t REALM_VALUE_BAND_TEXTS = 4816, REALM_HONOR_LEVEL_TEXTS = 4824,
                   REALM_SIZE_BAND_TEXTS = 4844;
constexpr int REALM_HONOR_LEVELS = 10;
constexpr uint16_t REALM_TEXT_LOW_HONOR_A = 2863, REALM_TEXT_HIGH_HONOR_A = 2873,
                   REALM_TEXT_HIGH_HONOR_B = 2874, REALM_TEXT_LOW_HONOR_B = 2884, REALM_TEXT_NO_NUMBER = 2885;
constexpr uint16_t REALM_CHOSEN_NAME_WORD = 34110, REALM_PLACE_WORD = 23496, REALM_NAME_PART_WORD = 32370,
                   REALM_PROVINCE_WORD = 26312;

// Graphics tables and the stage tables.
constexpr uint16_t REALM_GRAPHICS_FILE = 2497, REALM_PICTURE_LIST_ITEM = 2517, REALM_CELL_LIST_ITEM = 2550;
constexpr uint16_t REALM_PICTURE_LIST_BLOCK = 2507, REALM_PICTURE_LIST_SHRUNK = 2528;
constexpr uint16_t REALM_CELL_LIST_BLOCK = 2538, REALM_CELL_LIST_SHRUNK = 2561;
constexpr uint16_t REALM_STAGE_FILE = 2750, REALM_STAGE_TEXT_ITEM = 2784, REALM_STAGE_STYLE_ITEM = 2829;
constexpr uint16_t REALM_STAGE_TEXT_BLOCK = 2760, REALM_STAGE_TEXT_SOURCE = 2767,
                   REALM_STAGE_TEXT_SHRUNK = 2795;
constexpr uint16_t REALM_STAGE_STYLE_BLOCK = 2805, REALM_STAGE_STYLE_SOURCE = 2812,
                   REALM_STAGE_STYLE_SHRUNK = 2840;
constexpr uint16_t REALM_STAGE_MASK_TABLE = 2652;
constexpr uint16_t REALM_STAGE_TEXT_SEGMENT = 31542, REALM_STAGE_TEXT_START = 28390;
constexpr uint16_t REALM_STAGE_STYLE_SEGMENT = 28394, REALM_STAGE_STYLE_START = 31858;
constexpr uint16_t REALM_PICTURE_LIST_CURSOR = 27710, REALM_PICTURE_LIST_START = 27716;
constexpr uint16_t REALM_CELL_LIST_CURSOR = 32574, REALM_CELL_LIST_START = 27788;
constexpr uint16_t REALM_STAGE_SOURCE_CURSOR = 31648, REALM_STAGE_TEXT_FILL = 31652,
                   REALM_STAGE_STYLE_FILL = 31006;
constexpr uint16_t REALM_LAST_TEXT_LENGTH = 28388;
constexpr uint32_t REALM_TABLE_BLOCK_BYTES = 60000;
// The texts that callers rewrite in place: five words naming text numbers.
constexpr int REALM_MENU_LINE_SLOT_COUNT = 5;
constexpr uint16_t REALM_REWRITTEN_TEXT_ROOM = 100;

// Start-up pictures and images.
constexpr uint16_t REALM_STARTUP_FILE = 2074, REALM_STARTUP_PICTURE = 2084;
constexpr uint16_t REALM_STARTUP_PALETTE_A = 2096, REALM_STARTUP_PALETTE_B = 2112;
constexpr uint16_t REALM_POINTER_IMAGES = 31874;
constexpr uint16_t REALM_HONOR_ICON = 27782, REALM_SWORDSMANSHIP_ICON = 31646, REALM_GENERALSHIP_ICON = 32684,
                   REALM_LAND_ICON = 27786, REALM_TROOPS_ICON = 32996;

// Restoring a stage and the province map's blocks.
constexpr uint16_t REALM_PORTRAIT_FILE = 1262, REALM_PORTRAIT_PICTURE = 1269;
constexpr uint16_t REALM_STYLE_BLOCK_NAME = 1248, REALM_TEXT_BLOCK_NAME = 1255;
constexpr uint16_t REALM_PROVINCE_IMAGES_NAME = 8990, REALM_PROVINCE_DATA_NAME = 9005;

// The disk check.
constexpr uint16_t REALM_DISK_CHECK_NAMES = 1382, REALM_DISK_CHECK_WORDS = 1388;

// The overview screens: the Status and Summary Scrolls, the person status
// page, portraits with names and the icon columns.
constexpr uint16_t REALM_PLAYER_NAME_TEXT = 15448; // player_name_text, 30 bytes
constexpr int REALM_PLAYER_NAME_CHARS = 29;
// Also the walk's place card sources (REALM_CARD_SOURCE_X, REALM_CARD_SOURCE_Y).
constexpr uint16_t REALM_PORTRAIT_PLACE_X = 9328, REALM_PORTRAIT_PLACE_Y = 9348;
constexpr int REALM_PORTRAIT_PLACES = 10;
constexpr uint16_t REALM_OVERVIEW_PALETTE_A = 6610, REALM_OVERVIEW_PALETTE_B = 6594;
// Texts of the status page (offsets of the data segment).
namespace realm_status_text {
constexpr uint16_t TITLE_STAGE1 = 6626, TITLE_STAGE2 = 6634, TITLE_STAGE3 = 6643, TITLE_JOIN = 6650,
                   SECOND_LINE = 6660, TIE_PLAYER_SPECIAL = 6671, TIE_PLAYER = 6683, TIE_RIVAL = 6698,
                   TIE_TO = 6712, TIE_TO_END = 6716, TIE_STATE1 = 6726, RELATION_NONE = 6738,
                   RELATION_NATURE1 = 6739, RELATION_NATURE_MINUS = 6750, RELATION_JOIN_A = 6759,
                   RELATION_END_A = 6763, RELATION_JOIN_B = 6777, RELATION_END_B = 6781,
                   RELATION_BANDS = 6464, BUSY = 6470, NO_FAMILY = 6791, KIND_1000 = 6796, KIND_800 = 6802,
                   KIND_400 = 6812, KIND_NONE = 6818, MEMBER_A = 6823, MEMBER_B = 6825, MEMBER_AGE_END = 6827,
                   MEMBER_TIED = 6829, MEMBER_TIED_END = 6840, FAMILY_HEADING = 6842, TIED_HEADING = 6849,
                   TIED_1000 = 6858, TIED_800 = 6863, TIED_400 = 6872, TIED_NONE = 6877, TIED_OF = 6881,
                   TIED_NOBODY = 6886, LAND_HEADING = 6891, LAND_END = 6896, PROVINCES_A = 6902,
                   PROVINCES_B = 6907, PROVINCES_PLURAL = 6917, FORCE_STAGE12 = 6919, FORCE_STAGE3 = 6926,
                   FORCE_MID = 6932, FORCE_END = 6955, TROOPS_HEADING = 6975, TROOPS_END = 6980,
                   ICON_LABEL = 6996;
constexpr uint16_t AGE_CLASSES[6] = {7003, 7009, 7015, 7027, 7040, 7044};
} // namespace realm_status_text
// Texts and tables of the Summary Scroll.
namespace realm_summary_text {
// The action records are the core's REALM_DECISION_TABLE (584).
constexpr uint16_t ACTION_TEXTS = 6508, ACTION_NAMED = 6554, FOLLOW_UP_TEXT = 6552, TARGET_JOIN = 6406,
                   FOOTER_LABEL_1 = 6408, FOOTER_LABEL_2 = 6429, FOOTER_NOTHING = 6490,
                   CHALLENGER_TEXTS = 6576, THREAT_TEXTS = 6586;
constexpr int ACTION_RECORD_COUNT = 24;
} // namespace realm_summary_text
// REALM_CHALLENGER_KIND (32554) and REALM_THREAT_KIND (32558) are the core's.

// The Strategic Map.
constexpr uint16_t REALM_MAP_PALETTE_A = 7116, REALM_MAP_PALETTE_B = 7100;
// The provinces' shapes are the maps' REALM_PROVINCE_RUNS (31656).
constexpr uint16_t REALM_PROVINCE_LINE1_END = 7164, REALM_PROVINCE_LINE2_END = 7174;
