// The field battle program's data segment (3109h, DS = SS): one constant
// per DS offset, named as the program names the field. The places the
// machine touches are in machine/programs/battle_segment.h; this header
// extends them.
#pragma once

#include <cstdint>

#include "machine/programs/battle_segment.h"

// The code segments a routine runs with: segment 1000 at the load segment,
// the timer's segment 1883 behind it.
constexpr uint16_t BATTLE_CODE_SEGMENT = 0x27CC;
constexpr uint16_t BATTLE_ASM_SEGMENT = 0x304F;

// ---- Unit records ------------------------------------------------------------
// Record n at BATTLE_UNITS + 64 n; number 0 resolves to the first record,
// which is never live.
constexpr uint16_t BATTLE_UNITS = 24106;
constexpr uint16_t BATTLE_UNIT_SIZE = 64;
constexpr uint16_t BATTLE_MAX_UNITS = 25;
// Words of a BattleUnit.
constexpr uint16_t UNIT_NUMBER = 0;
constexpr uint16_t UNIT_STATE = 2;
constexpr uint16_t UNIT_KIND = 4; // bits 0-2 kind, bit 3 the enemy side
constexpr uint16_t UNIT_MEN = 6;
constexpr uint16_t UNIT_FACING = 8;
constexpr uint16_t UNIT_X = 10;
constexpr uint16_t UNIT_Y = 12;
constexpr uint16_t UNIT_TARGET_X = 14;
constexpr uint16_t UNIT_TARGET_Y = 16;
constexpr uint16_t UNIT_TARGET_ANGLE = 18;
constexpr uint16_t UNIT_CONTACT_U = 20;
constexpr uint16_t UNIT_CONTACT_V = 22;
constexpr uint16_t UNIT_CONTACT_UNIT = 24;
constexpr uint16_t UNIT_FOOTPRINT = 26;
constexpr uint16_t UNIT_IMAGE_BASE = 28;
constexpr uint16_t UNIT_TARGET_UNIT = 30;
constexpr uint16_t UNIT_SPEED = 32;
constexpr uint16_t UNIT_TURN_RATE = 34;
constexpr uint16_t UNIT_TURN_OFFSET = 36;
constexpr uint16_t UNIT_STEP_COUNTER = 38;
constexpr uint16_t UNIT_PHASE = 40;
constexpr uint16_t UNIT_PENDING_LOSSES = 42;
constexpr uint16_t UNIT_PASSED_THROUGH = 44;
constexpr uint16_t UNIT_FIGHTING_VALUE = 46;
constexpr uint16_t UNIT_MORALE = 48;
constexpr uint16_t UNIT_RESERVED = 50;
constexpr uint16_t UNIT_FULL_STRENGTH = 52;
constexpr uint16_t UNIT_LOSS_THRESHOLD = 54;
constexpr uint16_t UNIT_MISSILE_RECORD = 56; // -1 on a missile record
constexpr uint16_t UNIT_WAYPOINT_X = 58;
constexpr uint16_t UNIT_WAYPOINT_Y = 60;
constexpr uint16_t UNIT_WAYPOINT_ANGLE = 62;
constexpr uint16_t UNIT_KIND_MASK = 7;
constexpr uint16_t UNIT_ENEMY_SIDE = 8;

enum BattleUnitState : uint16_t {
    UNIT_OFF_FIELD = 0,
    UNIT_HOLDING = 1,
    UNIT_HALTED = 2,
    UNIT_SELECTED = 3,
    UNIT_GROUP_MOVE = 4,
    UNIT_MOVE = 5,
    UNIT_DIRECT_MOVE = 6,
    UNIT_WHEEL = 7,
    UNIT_MEET_ATTACKER = 8,
    UNIT_IDLE = 9,
    UNIT_BACK_AWAY = 10,
    UNIT_ROUTED = 11,
    UNIT_CHARGE = 12,
    UNIT_MELEE = 13,
    UNIT_FIRING = 14,
};

// The kind table: six words per kind 0..6.
constexpr uint16_t BATTLE_KIND_TABLE = 5378;
constexpr uint16_t BATTLE_KIND_SIZE = 12;
constexpr uint16_t KIND_SPEED = 0;
constexpr uint16_t KIND_TURN_RATE = 2;
constexpr uint16_t KIND_FIRING_TIME = 4;
constexpr uint16_t KIND_FIGHTING_VALUE = 6;
constexpr uint16_t KIND_WORD_4 = 8;
constexpr uint16_t KIND_MEN_PER_FIGURE = 10;
constexpr uint16_t BATTLE_KIND_COUNT = 7;
// Word 2 of kind 1, read on its own as the melee strike interval.
constexpr uint16_t BATTLE_MELEE_STRIKE_INTERVAL = 5394;
// The first figure image per +4 word (16 words).
constexpr uint16_t BATTLE_IMAGE_BASES = 5792;
// One handler offset per state 0..14.
constexpr uint16_t BATTLE_STATE_HANDLERS = 66;
constexpr uint16_t BATTLE_STATE_COUNT = 15;

// ---- Program flow -------------------------------------------------------------
constexpr uint16_t BATTLE_HAND_OVER_POINTER = 26266; // offset, then segment
constexpr uint16_t BATTLE_PHASE = 23576;             // 0 opening, 1 battle
constexpr uint16_t BATTLE_END_FLAG = 26246;
constexpr uint16_t BATTLE_UNIT_COUNT = 26248;     // fighting units 1..n
constexpr uint16_t BATTLE_RECORDS_IN_USE = 24104; // the units and their missile records
constexpr uint16_t BATTLE_FIGURE_COUNT = 10206;
constexpr uint16_t BATTLE_FIGURE_LIST = 10210;
constexpr uint16_t BATTLE_VIEW_RECORD = 5700; // its first word the drawing page
constexpr uint16_t BATTLE_SIGILS_NAME = 5824;
// After this many fields the armies cannot be placed on, the battle goes
// on with the last one.
constexpr uint16_t BATTLE_FIELD_TRIES = 100;
// The ticks a pass lasts at least (more than 16) and the end waits.
constexpr uint16_t BATTLE_PASS_TICKS = 16;
constexpr uint16_t BATTLE_END_TICKS = 70;

// ---- Set-up and results ---------------------------------------------------------
constexpr uint16_t BATTLE_MEN_FACTORS = 96;   // word at + 4 scale + 2 column, 1/128 men a troop
constexpr uint16_t BATTLE_LAYOUT_TABLE = 108; // 64 bytes a scale, 32 a column
constexpr uint16_t BATTLE_PLAYER_TROOPS = 26250;
constexpr uint16_t BATTLE_ENEMY_TROOPS = 24100;
constexpr uint16_t BATTLE_PLAYER_SCALE = 26236;
constexpr uint16_t BATTLE_ENEMY_SCALE = 31322;
constexpr uint16_t BATTLE_PLAYER_COLUMN = 24092;
constexpr uint16_t BATTLE_ENEMY_COLUMN = 25706;
constexpr uint16_t BATTLE_PLAYER_LAYOUT = 26230; // army layout - 1
constexpr uint16_t BATTLE_ENEMY_LAYOUT = 26260;
constexpr uint16_t BATTLE_PLAYER_MEN = 26242;
constexpr uint16_t BATTLE_ENEMY_MEN = 23578;
constexpr uint16_t BATTLE_PLAYER_FORMATION = 26270;
constexpr uint16_t BATTLE_ENEMY_FORMATION = 25708;
constexpr uint16_t BATTLE_PLAYER_COMBAT = 26238;
constexpr uint16_t BATTLE_ENEMY_COMBAT = 26258;
constexpr uint16_t BATTLE_SIDE_COMBAT = 26232; // by side: player, enemy
constexpr uint16_t BATTLE_PLAYER_MIRROR = 24102;
constexpr uint16_t BATTLE_ENEMY_MIRROR = 26262;
constexpr uint16_t BATTLE_PLAYER_REMAINS = 26240;
constexpr uint16_t BATTLE_ENEMY_REMAINS = 26228;
constexpr uint16_t BATTLE_DIFFICULTY_OFFSET = 26272;
// `corner_picture_mode`: the scenery variant the set-up chooses.
constexpr uint16_t BATTLE_CORNER_PICTURE_MODE = 26264;
constexpr uint16_t BATTLE_WITHDREW = 25710;
constexpr uint16_t BATTLE_FORMATION_LAYOUTS = 5280; // six DS offsets
constexpr uint16_t BATTLE_FORMATION_NAMES = 5366;   // six DS offsets

// ---- Music ------------------------------------------------------------------------
constexpr uint16_t BATTLE_MUSIC_MOOD = 9962;
constexpr uint16_t BATTLE_SOUND_MUSIC = 80;
constexpr uint16_t BATTLE_SOUND_MUSIC_OFF = 2;
constexpr uint16_t BATTLE_SOUND_VOLLEY = 6;

// ---- Frame timer ---------------------------------------------------------------------
// The timer block from its cleared byte; the machine's record starts at
// BATTLE_TIMER_TOTAL.
constexpr uint16_t BATTLE_TIMER_CLEARED = 6952;   // byte
constexpr uint16_t BATTLE_TIMER_INSTALLED = 6953; // byte
constexpr uint16_t BATTLE_TIMER_RELOAD = 6958;
constexpr uint16_t BATTLE_TIMER_PER_INTERRUPT = 6960;
constexpr uint16_t BATTLE_TIMER_INTERRUPTS_PER_TICK = 6964;
constexpr uint16_t BATTLE_TIMER_TICKS_TO_RELOAD = 6966; // byte
constexpr uint16_t BATTLE_TIMER_CLASS = 6967;
constexpr uint16_t BATTLE_TIMER_PERIOD = 6969;
constexpr uint16_t BATTLE_TIMER_MEASURED = 6973; // byte
constexpr uint16_t BATTLE_TIMER_INTERRUPTS_LEFT = 6974;
// In segment 1883: the saved timer vector and the handler's far pointer.
constexpr uint16_t BATTLE_SAVED_TIMER_OFFSET = 0x01C3;
constexpr uint16_t BATTLE_SAVED_TIMER_SEGMENT = 0x01C5;
constexpr uint16_t BATTLE_TIMER_HANDLER_POINTER = 0x015B; // offset, then segment
constexpr uint16_t BATTLE_STATUS_PORT = 0x3DA;
// In segment 1000: the divide-error vector found at the start, the operand
// of the far jump that ends the battle's own handler (1000:687A).
constexpr uint16_t BATTLE_SAVED_DIVIDE_VECTOR = 0x690B; // offset, then segment
constexpr uint16_t BATTLE_DIVIDE_HANDLER = 0x687A;

// ---- Screen and drivers -----------------------------------------------------------------
// Far jumps to the drivers' entries: entry n at + 5n, opcode, offset, segment.
constexpr uint16_t BATTLE_DRIVER_JUMP_TABLE = 6984;
constexpr uint16_t BATTLE_DRIVER_JUMP_ENTRIES = 107;
constexpr uint16_t BATTLE_COLOUR_SET = 24094; // 1: the second colour set
constexpr uint16_t BATTLE_COLOUR_MAP = 5292;  // 16 colours and a 0 byte
constexpr uint16_t BATTLE_PAGES = 3;

// ---- Frames and boxes ---------------------------------------------------------------------
// Nine signed pixel words each, by figure count.
constexpr uint16_t BATTLE_BOX_U_MIN = 5498;
constexpr uint16_t BATTLE_BOX_U_MAX = 5516;
constexpr uint16_t BATTLE_BOX_V_MIN = 5534;
constexpr uint16_t BATTLE_BOX_V_MAX = 5552;
// The most figures a unit is drawn and boxed with.
constexpr uint16_t BATTLE_MAX_FIGURES = 8;
// The pair geometry: a's box, b's box, b's centre and corners in a's frame.
constexpr uint16_t BATTLE_PAIR_A_BOX = 9932; // u-min, v-min, u-max, v-max
constexpr uint16_t BATTLE_PAIR_B_BOX = 9924;
constexpr uint16_t BATTLE_PAIR_B_U = 26244;
constexpr uint16_t BATTLE_PAIR_B_V = 26252;
constexpr uint16_t BATTLE_PAIR_CORNERS[4][2] = {{9908, 9912}, {9910, 9916}, {9914, 9920}, {9918, 9922}};

// ---- Presentation and system ----------------------------------------------------------------
constexpr uint16_t BATTLE_SINE_TABLE = 6322;   // 257 words
constexpr uint16_t BATTLE_SCENERY_SEED = 5906; // 32 bits
constexpr uint16_t BATTLE_OCCUPANCY_GRID = 26786;
constexpr uint16_t BATTLE_TERRAIN_GRID = 19040;
constexpr uint16_t BATTLE_GRID_COLUMNS = 84;
constexpr uint16_t BATTLE_GRID_ROWS = 54;
constexpr uint16_t BATTLE_ARCHIVE_HANDLE = 8728;
constexpr uint16_t BATTLE_GROUP_PACE = 9944; // `group_pace`

// ---- Contact, movement, figures and deployment ------------------------------------------------
// The largest x or y distance between two centres the contact searches test.
constexpr int16_t BATTLE_CONTACT_REACH = 704;
// The pace of the advancing units when none advances.
constexpr uint16_t BATTLE_NO_PACE = 1584;
// Angles: 3, 10, 15 and 20 degrees, the sidestep's 100 degrees.
constexpr uint16_t BATTLE_ANGLE_3 = 546;
constexpr uint16_t BATTLE_ANGLE_10 = 1820;
constexpr uint16_t BATTLE_ANGLE_15 = 2730;
constexpr uint16_t BATTLE_ANGLE_20 = 3640;
constexpr uint16_t BATTLE_SIDESTEP_ANGLE = 18204;
// The field's size in 1/16 pixel.
constexpr uint16_t BATTLE_FIELD_WIDTH = 5120;
constexpr uint16_t BATTLE_FIELD_HEIGHT = 3200;
constexpr uint16_t BATTLE_GRID_BYTES = 4536;
// Terrain codes the rules act on.
constexpr uint8_t TERRAIN_FIELD = 247;
constexpr uint8_t TERRAIN_MARSH = 249;
constexpr uint8_t TERRAIN_250 = 250;
constexpr uint8_t TERRAIN_252 = 252;
constexpr uint8_t TERRAIN_ROUGH = 253;
constexpr uint8_t TERRAIN_254 = 254;
// The figures: places by figure index, centring by figure count, jitter by
// animation index (signed pixel words).
constexpr uint16_t BATTLE_FIGURE_U = 5570;
constexpr uint16_t BATTLE_FIGURE_V = 5586;
constexpr uint16_t BATTLE_CENTRING_U = 5462;
constexpr uint16_t BATTLE_CENTRING_V = 5480;
constexpr uint16_t BATTLE_JITTER_X = 5838;
constexpr uint16_t BATTLE_JITTER_Y = 5870;
// The cut images, the cursor's and the first marker's index.
constexpr uint16_t BATTLE_FIGURE_IMAGES = 9964;
constexpr uint16_t BATTLE_CURSOR_IMAGE = 10204;
constexpr uint16_t BATTLE_MARKER_IMAGE = 10208;
// The figure list's room (DS:10210-11409), 8 bytes an entry.
constexpr uint16_t BATTLE_FIGURE_LIST_ROOM = 150;
// The kind-0 unit's number of each side.
constexpr uint16_t BATTLE_KIND0_UNITS = 24096;
// The last record a unit or missile record is placed in.
constexpr uint16_t BATTLE_LAST_RECORD = 24;
// The advancing units' path ends at 150 pixels in the layout frame.
constexpr int16_t BATTLE_ADVANCE_LIMIT = 2400;
// A rejected deployment's score.
constexpr int16_t BATTLE_REJECTED_SCORE = -999;
// The pairs (threshold, layout) of a block of the army layout table.
constexpr int BATTLE_LAYOUT_PAIRS = 8;

// ---- Keys, orders, sight and combat -------------------------------------------------------
constexpr uint16_t BATTLE_PENDING_KEY = 9940;
constexpr uint16_t BATTLE_JOYSTICK_BUTTONS = 9942;
constexpr uint16_t BATTLE_JOYSTICK_KEY = 5754;
constexpr uint16_t BATTLE_TEXT_FONT = 5716; // word +16 of the text record DS:5700
constexpr uint16_t BATTLE_PAUSED_TEXT = 5756;
constexpr uint16_t BATTLE_PRINT_FONT = 5;
// The formatted text's buffer: 79 characters and the terminating zero.
constexpr uint16_t BATTLE_PRINT_BUFFER = 80;
constexpr uint16_t BATTLE_SELECTED_UNIT = 5786; // record offset, 0 none
constexpr uint16_t BATTLE_CURSOR_X = 5788;      // pixels, 8..314
constexpr uint16_t BATTLE_CURSOR_Y = 5790;      // pixels, 3..191
constexpr uint16_t BATTLE_CURSOR_BLINK = 5834;
constexpr int16_t BATTLE_CURSOR_LEFT = 8;
constexpr int16_t BATTLE_CURSOR_RIGHT = 314;
constexpr int16_t BATTLE_CURSOR_TOP = 3;
constexpr int16_t BATTLE_CURSOR_BOTTOM = 191;
constexpr uint16_t BATTLE_REFUSED_BLINK = 10;
// Feeler distances 1..5 (words) and results 1..5 (bytes).
constexpr uint16_t BATTLE_FEELER_DISTANCES = 9946;
constexpr uint16_t BATTLE_FEELER_RESULTS = 9956;
constexpr uint16_t BATTLE_FEELERS = 5;
constexpr uint16_t BATTLE_LOOK_DIRECTIONS = 5768; // ahead, left, right, behind
constexpr uint16_t BATTLE_FEELER_BIASES = 5776;
// What a sight line reports when it meets nobody within reach.
constexpr uint16_t BATTLE_NOT_SEEN = 999;
constexpr uint16_t BATTLE_SIGHT_REACH = 90;
constexpr uint8_t BATTLE_OFF_GRID = 255;
// The strike tables by strike index 0..19.
constexpr uint16_t BATTLE_STRIKE_TABLE_A = 5602;
constexpr uint16_t BATTLE_STRIKE_TABLE_B = 5642;
// The angles of 6 and 45 degrees.
constexpr uint16_t BATTLE_ANGLE_6 = 1092;
constexpr uint16_t BATTLE_ANGLE_45 = 8192;

// ---- Windows and the blitters' words -------------------------------------------------------
// The four PageWindows (nine words each).
constexpr uint16_t BATTLE_SCREEN_WINDOW = 0x1632;
constexpr uint16_t BATTLE_DRAWING_WINDOW = 0x1644;
constexpr uint16_t BATTLE_FIGURE_WINDOW = 0x1656;
constexpr uint16_t BATTLE_FIELD_WINDOW = 0x1668;
// The line's end points, outcode, deltas and clip limits.
constexpr uint16_t BATTLE_LINE_X1 = 0x1E83;
constexpr uint16_t BATTLE_LINE_X2 = 0x1E85;
constexpr uint16_t BATTLE_LINE_Y1 = 0x1E87;
constexpr uint16_t BATTLE_LINE_Y2 = 0x1E89;
constexpr uint16_t BATTLE_FIRST_OUTCODE = 0x2208; // byte
constexpr uint16_t BATTLE_LINE_DX = 0x2209;
constexpr uint16_t BATTLE_LINE_DY = 0x220B;
constexpr uint16_t BATTLE_LINE_HALF_DX = 0x220D;
constexpr uint16_t BATTLE_LINE_HALF_DY = 0x220F;
constexpr uint16_t BATTLE_CLIP_LIMIT_X = 0x2211;
constexpr uint16_t BATTLE_CLIP_LIMIT_Y = 0x2213;
// The span tables of entry 35 (220 rows each) and their rows in use.
constexpr uint16_t BATTLE_SPAN_LEFT = 0x1E8B;
constexpr uint16_t BATTLE_SPAN_RIGHT = 0x2043;
constexpr uint16_t BATTLE_SPAN_ROWS = 220;
constexpr uint16_t BATTLE_FIRST_SPAN_ROW = 0x21FF;
constexpr uint16_t BATTLE_LAST_SPAN_ROW = 0x2201;
// In segment 1883: the clipper's divide-error handler.
constexpr uint16_t BATTLE_CLIP_DIVIDE_HANDLER = 0x0845;

// ---- Files and pictures ------------------------------------------------------------------
constexpr uint16_t BATTLE_ERRNO = 0x228B;
constexpr uint16_t BATTLE_ERROR_MESSAGES = 0x256E;
constexpr uint16_t BATTLE_ERROR_MESSAGE_COUNT = 0x25BA;
constexpr uint16_t BATTLE_PICTURE_INPUT_BUFFER = 0x2CCE; // 512 bytes
constexpr uint16_t BATTLE_PICTURE_ROW_BUFFER = 0x2ECE;   // 320 bytes
constexpr uint16_t BATTLE_PICTURE_INPUT_POSITION = 0x6470;
constexpr uint16_t BATTLE_PICTURE_INPUT_END = 0x2216;
constexpr uint16_t BATTLE_PICTURE_HANDLE = 0x300E;
constexpr uint16_t BATTLE_PICTURE_SOURCE = 0x3010; // offset, then segment
constexpr uint16_t BATTLE_REFILL_ROUTINE = 0x668E; // offset, then segment
constexpr uint16_t BATTLE_PICTURE_WIDTH = 0x4814;
constexpr uint16_t BATTLE_PICTURE_HEIGHT = 0x4816;
constexpr uint16_t BATTLE_PICTURE_COUNT_WORD = 0x4818;
constexpr uint16_t BATTLE_FILE_REFILL = 0x6D6C;
constexpr uint16_t BATTLE_MEMORY_REFILL = 0x6D20;

// ---- The field's scenery ------------------------------------------------------------------
// The second colour set's palette block (16 bytes).
constexpr uint16_t BATTLE_SCENERY_PALETTE = 0x1716;
// `corner_image`: the corner picture's image once cut, 0 before.
constexpr uint16_t BATTLE_CORNER_IMAGE = 0x1726;
// The clusters' textures (16 double words, one a row) and the bit masks
// (32 double words, 1 << i).
constexpr uint16_t BATTLE_SCENERY_TEXTURE_A = 0x1728;
constexpr uint16_t BATTLE_SCENERY_TEXTURE_B = 0x1768;
constexpr uint16_t BATTLE_SCENERY_BIT_MASKS = 0x17A8;
// `blob_row_insets`: 12 words.
constexpr uint16_t BATTLE_BLOB_ROW_INSETS = 0x1828;
// `frame_corner_program`: opcode and operand words, ended by opcode 0.
constexpr uint16_t BATTLE_FRAME_CORNER_PROGRAM = 0x1840;
// `cursor_colour`.
constexpr uint16_t BATTLE_CURSOR_COLOUR = 0x6472;
// The scenery parameter block.
constexpr uint16_t BATTLE_BAND_COLOUR = 0x2C92;
constexpr uint16_t BATTLE_SIDE_OFFSET_STEP = 0x2C94;
constexpr uint16_t BATTLE_SIDE_LINE_RIGHT = 0x2C96;
constexpr uint16_t BATTLE_SIDE_LINE_LEFT = 0x2C98;
constexpr uint16_t BATTLE_SIDE_OFFSET = 0x2C9A;
constexpr uint16_t BATTLE_BAND_PEN = 0x2C9C; // a ScenePen
constexpr uint16_t BATTLE_SIDE_OFFSET_TARGET = 0x2CA4;
constexpr uint16_t BATTLE_BAND_HALF_WIDTH = 0x2CA6;
constexpr uint16_t BATTLE_BAND_BRANCH_COUNT = 0x2CA8;
constexpr uint16_t BATTLE_BAND_CENTRE_COLOUR = 0x2CAA;
constexpr uint16_t BATTLE_LAYER6_COLOUR = 0x2CAC;
constexpr uint16_t BATTLE_SIDE_LINE_COLOUR = 0x2CAE;
constexpr uint16_t BATTLE_LAYER5_COLOUR = 0x2CB0;
constexpr uint16_t BATTLE_FILL_COLOUR = 0x2CB2;
constexpr uint16_t BATTLE_SIDE_DISTANCE = 0x2CB4;
constexpr uint16_t BATTLE_GROUND_COLOUR = 0x2CB6;
constexpr uint16_t BATTLE_SUPPRESSED_SIDE = 0x2CB8;
constexpr uint16_t BATTLE_SIDE_STEP_COUNT = 0x2CBA;
constexpr uint16_t BATTLE_BAND_STEP_COUNT = 0x2CBC;
constexpr uint16_t BATTLE_LAYER7_COLOUR = 0x2CC0;
constexpr uint16_t BATTLE_SCENERY_CLUSTER_DEPTH = 0x2CC2;
constexpr uint16_t BATTLE_FRAME_PEN_SAVED_COLOUR = 0x2CC4;
constexpr uint16_t BATTLE_FRAME_PEN_HEADING = 0x2CC6;
constexpr uint16_t BATTLE_FRAME_PEN_X = 0x2CC8;
constexpr uint16_t BATTLE_FRAME_PEN_Y = 0x2CCA;
constexpr uint16_t BATTLE_FRAME_PEN_COLOUR = 0x2CCC;
// A ScenePen's words: x and y in 1/16 pixel, heading, base heading.
constexpr uint16_t PEN_X = 0;
constexpr uint16_t PEN_Y = 2;
constexpr uint16_t PEN_HEADING = 4;
constexpr uint16_t PEN_BASE = 6;
constexpr uint16_t PEN_SIZE = 8;
// The BIOS data area's copy of the last field's seed (0040:00FC, low word
// first).
constexpr uint16_t BATTLE_BIOS_SEED_COPY = 0x00FC;
// The terrain codes the scenery writes, as the signed words it passes.
constexpr uint16_t SCENERY_CORNER_CODE = 0xFFF5; // 245
constexpr uint16_t SCENERY_BLOB_CODE = 0xFFF7;   // 247
constexpr uint16_t SCENERY_CELL_CODE = 0xFFF9;   // 249
constexpr uint16_t SCENERY_DOT_CODE = 0xFFFA;    // 250
constexpr uint16_t SCENERY_TICK_CODE = 0xFFFD;   // 253
constexpr uint16_t SCENERY_EDGE_CODE = 0xFFFE;   // 254
// A band walk longer than this is a fault, not a field.
constexpr uint32_t BATTLE_BAND_WATCHDOG = 1000000;

// ---- Frame, panel, paths and prompt -------------------------------------------------------
// A PageWindow's words.
constexpr uint16_t BATTLE_WINDOW_PAGE = 0;
constexpr uint16_t BATTLE_WINDOW_TEXT_COLOUR = 12;
constexpr uint16_t BATTLE_WINDOW_TEXT_BACK_COLOUR = 14;
constexpr uint16_t BATTLE_WINDOW_FONT = 16;
// `battle occupancy view flag`: 0 in the image, set by nothing.
constexpr uint16_t BATTLE_OCCUPANCY_VIEW = 0x16CC;
constexpr uint16_t BATTLE_GRID_NUMBER_FORMAT = 0x170E; // "%lu"
// The text box: "  %s  ", its colours, the formation names' table, the
// last box drawn (pixels, or cells after the panel).
constexpr uint16_t BATTLE_NAME_FORMAT = 0x14BD;
constexpr uint16_t BATTLE_PANEL_TEXT_COLOUR = 0x14C4;
constexpr uint16_t BATTLE_PANEL_FRAME_COLOUR = 0x14C6;
constexpr uint16_t BATTLE_PANEL_EDGE_COLOUR = 0x14C8;
constexpr uint16_t BATTLE_FORMATION_NAME_TEXTS = 0x14CA;
constexpr uint16_t BATTLE_PANEL_LEFT = 0x26A6;
constexpr uint16_t BATTLE_PANEL_RIGHT = 0x26A8;
constexpr uint16_t BATTLE_PANEL_TOP = 0x26AA;
constexpr uint16_t BATTLE_PANEL_BOTTOM = 0x26AC;
constexpr int16_t BATTLE_PANEL_Y = 94;
// The text's buffer (80 bytes) holds the blanks and at most 75 characters.
constexpr uint16_t BATTLE_TEXT_BUFFER = 80;
constexpr uint16_t BATTLE_TEXT_MAX = 75;
constexpr uint8_t BATTLE_PANEL_MARK = 127;
// The opening paths: the window the dots go to, the tick of the last dot
// (-1: no waiting), the key test's answer.
constexpr uint16_t BATTLE_PATH_WINDOW = 0x26AE;
constexpr uint16_t BATTLE_PATH_TICK = 0x26B0;
constexpr uint16_t BATTLE_PATH_KEY = 0x26B2;
constexpr uint16_t BATTLE_CHOSEN_FORMATION = 0x669E;
constexpr uint16_t BATTLE_PATH_COLOUR = 15;
constexpr int16_t BATTLE_PATH_TOP = 25;
constexpr int16_t BATTLE_PATH_BOTTOM = 175;
constexpr uint16_t BATTLE_PATH_UNIT_TICKS = 16;
constexpr uint16_t BATTLE_PATH_PAUSE_TICKS = 70;
// The divide-error dump: the program segment prefix's segment.
constexpr uint16_t BATTLE_PSP_SEGMENT = 0x2291;
// The return prompt: the strategic program's name, the two lines, the
// prompt's window and its pointer, the saved critical-error vector and the
// search's file control block. The strategic program's name cannot stand
// between the sine table's end (1AB4h) and the first line (1ABBh): it
// lies behind the run-time's texts, in the last bytes of the initialised
// data.
constexpr uint16_t BATTLE_REALM_FILE_NAME = 0x2698;
constexpr uint16_t BATTLE_PROMPT_LINE_1 = 0x1ABB; // 21 bytes
constexpr uint16_t BATTLE_PROMPT_LINE_2 = 0x1AD0; // 26 bytes
constexpr uint16_t BATTLE_PROMPT_WINDOW = 0x1AEA;
constexpr uint16_t BATTLE_PROMPT_WINDOW_POINTER = 0x1AFC;
constexpr uint16_t BATTLE_SAVED_INT24_SEGMENT = 0x1AFE;
constexpr uint16_t BATTLE_SAVED_INT24_OFFSET = 0x1B00;
constexpr uint16_t BATTLE_FIND_FCB = 0x1B03;
// In segment 1883: the flag the critical-error handler sets, the handler.
constexpr uint16_t BATTLE_CRITICAL_FLAG = 0x0008;
constexpr uint16_t BATTLE_CRITICAL_HANDLER = 0x00B8;
constexpr uint16_t BATTLE_KEY_ALT_Q = 0x1000;
