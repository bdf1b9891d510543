// The title program's data segment (2F4Fh): one constant per DS offset,
// named as the program names the field. The places the machine touches are
// in machine/programs/title_segment.h; this header extends them.
#pragma once

#include <cstdint>

#include "machine/pc/running_records.h"
#include "machine/programs/title_segment.h"

// The code segments a routine runs with: segment 1000 at the load segment,
// the assembly segment 1694 at 27CCh + 0694h.
constexpr uint16_t TITLE_CODE_SEGMENT = 0x27CC;
constexpr uint16_t TITLE_ASM_SEGMENT = 0x2E60;

// ---- Main flow and system set-up ----------------------------------------

// Words holding the DS offsets of the two TitleWindows most screens use.
constexpr uint16_t TITLE_MAIN_WINDOW = 84;
constexpr uint16_t TITLE_SECOND_WINDOW = 104;
// The new game's PersonArea: six records of 96 bytes, then a 16-byte tail.
constexpr uint16_t TITLE_PERSON_AREA = 166;
constexpr uint16_t TITLE_PERSON_AREA_SIZE = 592;
constexpr uint16_t TITLE_PERSON_RECORD_SIZE = 96;
constexpr uint16_t TITLE_PERSON_HOME_PROVINCE = 10; // word of each record
// Three tables of three words for HOR +754 and +756.
constexpr uint16_t TITLE_ORIGIN_TEXT_TABLE_A = 758;
constexpr uint16_t TITLE_ORIGIN_TEXT_TABLE_B = 764;
constexpr uint16_t TITLE_ORIGIN_TEXT_TABLE_C = 770;
// The sound-device failure screen's texts.
constexpr uint16_t TITLE_TEXT_NO_ROLAND = 888;
constexpr uint16_t TITLE_TEXT_NO_ADLIB = 922;
constexpr uint16_t TITLE_TEXT_NO_DEVICE = 950;
constexpr uint16_t TITLE_TEXT_PRESS_KEY = 972;
// The frame measurement, in the timer block that the time base runs (its
// base B is `retrace_tick_total`; the block's own names in the comments).
constexpr uint16_t TITLE_FRAME_TICK_RELOAD =
    TITLE_RETRACE_TICK_TOTAL + TIMER_NEXT_DIVISOR; // and + TIMER_DIVISOR
constexpr uint16_t TITLE_FRAME_TICK_RELOAD_COPY = TITLE_RETRACE_TICK_TOTAL + TIMER_DIVISOR;
constexpr uint16_t TITLE_FRAME_DIVIDER = TITLE_RETRACE_TICK_TOTAL + TIMER_INTERRUPTS_PER_CYCLE;
// Byte; the block's cycles to the next reprogramming once the tick runs.
constexpr uint16_t TITLE_FRAME_TIMING_STARTED = TITLE_RETRACE_TICK_TOTAL + TIMER_CYCLES_TO_REPROGRAM;
constexpr uint16_t TITLE_FRAME_PERIODS = TITLE_RETRACE_TICK_TOTAL + TIMER_SUB_RATE;
// The 32-bit sum during the measurement (high word: the block's sum high),
// then the ticks of one frame (the block's base period).
constexpr uint16_t TITLE_FRAME_TICKS = TITLE_RETRACE_TICK_TOTAL + TIMER_BASE_PERIOD;
constexpr uint16_t TITLE_FRAME_TICKS_HIGH = TITLE_RETRACE_TICK_TOTAL + TIMER_SUM_HIGH;
constexpr uint16_t TITLE_FRAME_RATE_MEASURED = TITLE_RETRACE_TICK_TOTAL + TIMER_FRAME_SYNC; // byte
constexpr uint16_t TITLE_FRAME_TIMING_FLAG = TITLE_RETRACE_TICK_TOTAL + TIMER_COUNTDOWN;
constexpr uint16_t TITLE_BREAK_REQUESTED = 7114; // byte
// The Ctrl-Break vector found at the start: segment first, then offset.
constexpr uint16_t TITLE_SAVED_BREAK_SEGMENT = 7115;
constexpr uint16_t TITLE_SAVED_BREAK_OFFSET = 7117;
// Far jumps to the drivers' entries: entry n at + 5n, opcode, offset, segment.
constexpr uint16_t TITLE_DRIVER_JUMP_TABLE = 7120;
constexpr uint16_t TITLE_DRIVER_JUMP_SIZE = 5;
constexpr uint16_t TITLE_DRIVER_JUMP_END = 7946; // the table ends before the DOS texts
constexpr uint16_t TITLE_RANDOM_STATE = 8506;    // RtlRandomState, low word first
constexpr uint16_t TITLE_CHARACTER_CLASSES = 8243;
constexpr uint8_t TITLE_CLASS_LOWER = 2;
constexpr uint16_t TITLE_HAND_OVER_PERSON_AREA = 17552; // far pointer, offset first
constexpr uint16_t TITLE_HAND_OVER_BYTE_34 = 17560;
constexpr uint16_t TITLE_PRACTICE_START = 17568;
constexpr uint16_t TITLE_JOYSTICK_DIRECTION = 18244; // two bytes
constexpr uint16_t TITLE_TEXT_BUFFER = 18250;
constexpr uint16_t TITLE_JOYSTICK_BUTTON = 18752;
constexpr uint16_t TITLE_VIDEO_MODE_FLAGS = 18768;
constexpr uint16_t TITLE_PERSON_AREA_POINTER = 19498; // far pointer, offset first
constexpr uint16_t TITLE_SOUND_LETTER = 19518;
constexpr uint16_t TITLE_HAND_OVER_POINTER = 19832; // far pointer, offset first
constexpr uint16_t TITLE_VIDEO_MODE_EXTRA = 20352;
// In the module's code (segment 1694): the timer handler's far address and
// the vector 08h found at the start.
constexpr uint16_t TITLE_TIMER_HANDLER_OFFSET = 0x0899;
constexpr uint16_t TITLE_TIMER_HANDLER_SEGMENT = 0x089B;
constexpr uint16_t TITLE_SAVED_TIMER_OFFSET = 0x0901;
constexpr uint16_t TITLE_SAVED_TIMER_SEGMENT = 0x0903;
// Where the Ctrl-Break vector points while the title runs.
constexpr uint16_t TITLE_BREAK_HANDLER = 0x0A77;
// Driver header words (the resident files at segment:0).
constexpr uint16_t DRIVER_HEADER_CODE_SEGMENT = 40;
constexpr uint16_t DRIVER_HEADER_FIRST_ENTRY = 46; // byte
constexpr uint16_t DRIVER_HEADER_ENTRY_COUNT = 48;
constexpr uint16_t DRIVER_HEADER_ENTRIES = 50;

// ---- Files and pictures --------------------------------------------------

// The open DataArchive's DOS handle; FFFFh when none is open.
constexpr uint16_t TITLE_ARCHIVE_HANDLE = 6176;
constexpr uint16_t TITLE_NO_ARCHIVE = 0xFFFF;
// Where the decoder's input buffer ends (the data image's 10534).
constexpr uint16_t TITLE_PICTURE_INPUT_END = 6174;
constexpr uint16_t TITLE_PICTURE_INPUT_BUFFER = 10022;
constexpr uint16_t TITLE_PICTURE_INPUT_SIZE = 512;
// One decoded picture row.
constexpr uint16_t TITLE_PICTURE_ROW_BUFFER = 10534;
constexpr uint16_t TITLE_PICTURE_ROW_SIZE = 320;
constexpr uint16_t TITLE_PICTURE_FILE_HANDLE = 10854;
// `picture_header`: width, height, then the one-word header's length.
constexpr uint16_t TITLE_PICTURE_HEADER = 17004;
constexpr uint16_t TITLE_PICTURE_WIDTH = 17004;
constexpr uint16_t TITLE_PICTURE_HEIGHT = 17006;
constexpr uint16_t TITLE_PICTURE_LENGTH = 17008;
// The decoder's 4-bit flag byte (bit 0: two pixels a byte).
constexpr uint16_t TITLE_PICTURE_NIBBLE_MODE = 17025;
constexpr uint16_t TITLE_PICTURE_INPUT_POSITION = 18766;
// `picture_refill_routine`: offset, then segment.
constexpr uint16_t TITLE_PICTURE_REFILL_ROUTINE = 19502;
// The refill routine's far address, the module's code as loaded.
constexpr uint16_t TITLE_REFILL_OFFSET = 0x4587;
// The run-time's error number and its messages (DS offsets by number; the
// entry at the count is the message for any other number).
constexpr uint16_t TITLE_ERRNO = 8183;
constexpr uint16_t TITLE_ERROR_MESSAGES = 9124;
constexpr uint16_t TITLE_ERROR_MESSAGE_COUNT = 9200;
constexpr uint16_t TITLE_ERROR_SEPARATOR = 8500; // 2 bytes after a name
constexpr uint16_t TITLE_ERROR_LINE_END = 8503;  // 1 byte after the message
// DataArchive: a word count, then 24-byte entries (name, 8 bytes, u32 offset).
constexpr uint16_t TITLE_ARCHIVE_ENTRY_SIZE = 24;
constexpr uint16_t TITLE_ARCHIVE_NAME_SIZE = 12;
constexpr uint16_t TITLE_ARCHIVE_ENTRY_OFFSET = 20;

// ---- Lines, filled boxes and text ----------------------------------------

// TitleWindow words (the record passed by its DS offset).
constexpr uint16_t TITLE_WINDOW_PAGE = 0;
constexpr uint16_t TITLE_WINDOW_ORIGIN_X = 2;
constexpr uint16_t TITLE_WINDOW_ORIGIN_Y = 4;
constexpr uint16_t TITLE_WINDOW_MAX_X = 6;
constexpr uint16_t TITLE_WINDOW_MAX_Y = 8;
constexpr uint16_t TITLE_WINDOW_TEXT_COLOUR = 12;
constexpr uint16_t TITLE_WINDOW_FONT = 16;

// Line clipping state; the end points lie x1, x2, y1, y2.
constexpr uint16_t TITLE_CLIP_OTHER_CODE = 6150; // byte
constexpr uint16_t TITLE_CLIP_DX = 6151;
constexpr uint16_t TITLE_CLIP_DY = 6153;
constexpr uint16_t TITLE_CLIP_HALF_DX = 6155;
constexpr uint16_t TITLE_CLIP_HALF_DY = 6157;
constexpr uint16_t TITLE_CLIP_MAX_X = 6159;
constexpr uint16_t TITLE_CLIP_MAX_Y = 6161;
constexpr uint16_t TITLE_LINE_X1 = 6179;
constexpr uint16_t TITLE_LINE_X2 = 6181;
constexpr uint16_t TITLE_LINE_Y1 = 6183;
constexpr uint16_t TITLE_LINE_Y2 = 6185;
// The clipping's divide-overflow handler (segment 1694 at run time).
constexpr uint16_t TITLE_CLIP_DIVIDE_HANDLER = 0x01BD;
// Span tables of the box fill, a word per page row: leftmost x (FFFFh
// empty), rightmost x (0 empty); the right table lies 440 bytes on.
constexpr uint16_t TITLE_SPAN_LEFT = 6187;
constexpr uint16_t TITLE_SPAN_RIGHT = 6627;
constexpr uint16_t TITLE_SPAN_ROWS = 220;
constexpr uint16_t TITLE_SPAN_FIRST_ROW = 7071; // FFFFh: the tables are clean
constexpr uint16_t TITLE_SPAN_LAST_ROW = 7073;

// ---- Sequence ------------------------------------------------------------

constexpr uint16_t TITLE_BACK_WINDOW = 144;
constexpr uint16_t TITLE_SEQUENCE_WINDOW = 164;
constexpr uint16_t TITLE_SEQUENCE_JUMP_BUFFER = 9598; // RtlJumpBuffer
constexpr uint16_t TITLE_SEQUENCE_ARCHIVE_NAME = 1046;
constexpr uint16_t TITLE_SEQUENCE_PICTURE_NAMES = 1056; // four names of 13 bytes
constexpr uint16_t TITLE_ANIMATION_NAMES = 1108;        // nine names of 13 bytes
constexpr uint16_t TITLE_FILE_NAME_SIZE = 13;
constexpr uint16_t TITLE_SEQUENCE_COLOUR_RECORD = 1226; // 17 bytes
constexpr uint16_t TITLE_PALETTE_WORD = 856;
constexpr uint16_t TITLE_PALETTE_WORD_2 = 824;
constexpr uint16_t TITLE_PALETTE_WORD_3 = 808;
constexpr uint16_t TITLE_PALETTE_WORD_4 = 792;

// ---- Image sheets and display steps --------------------------------------

// The archive and the four sheets `title_prepare_images` loads onto page 1.
constexpr uint16_t TITLE_IMAGES_ARCHIVE_NAME = 986;
constexpr uint16_t TITLE_SHEET_MARKERS = 996;
constexpr uint16_t TITLE_SHEET_FRAMES = 1008;
constexpr uint16_t TITLE_SHEET_REGIONS = 1020;
constexpr uint16_t TITLE_SHEET_REGIONS_2 = 1033;
// Words handed to entry 25 before the first and the second sheet.
constexpr uint16_t TITLE_SHEET_PALETTE_WORD = 872;
constexpr uint16_t TITLE_SHEET_PALETTE_WORD_2 = 840;
constexpr uint16_t TITLE_SHEET_PALETTE_WORD_3 = 776;
// Image segments cut from the first sheet.
constexpr uint16_t TITLE_MARKER_IMAGES = 19486; // five words
constexpr uint16_t TITLE_SHEET_LABEL_44 = 18138;
constexpr uint16_t TITLE_SHEET_LABEL_69 = 19284;
constexpr uint16_t TITLE_SHEET_LABEL_57 = 18140;
constexpr uint16_t TITLE_TABLE_CORNER_PICTURE = 19516;
constexpr uint16_t TITLE_TABLE_SIDE_PICTURE = 19836;
// From the second sheet: four corner pictures (DS:19508 the start menu's),
// the difficulty menu's four, the screens' pictures and the four bars.
constexpr uint16_t TITLE_CORNER_PICTURES = 19506;
constexpr uint16_t TITLE_START_CORNER_PICTURE = 19508;
constexpr uint16_t TITLE_DIFFICULTY_IMAGES = 18754; // four words
constexpr uint16_t TITLE_TEXT_PAGE_PICTURE = 19838;
constexpr uint16_t TITLE_BONUS_MENU_PICTURE = 19484;
constexpr uint16_t TITLE_NAME_SCREEN_PICTURE = 18242;
constexpr uint16_t TITLE_BAR_IMAGE_0 = 17566;
constexpr uint16_t TITLE_BAR_IMAGE_1 = 18750;
constexpr uint16_t TITLE_BAR_IMAGE_2 = 19772;
constexpr uint16_t TITLE_BAR_IMAGE_3 = 19774;
// `title_image_sheet_cells`: entry n at + 2n; 1-39 from the third sheet,
// 41-47 from the fourth; 0 and 40 are not written.
constexpr uint16_t TITLE_IMAGE_SHEET_CELLS = 18142;

// ---- Text page -----------------------------------------------------------

constexpr uint16_t TITLE_TEXT_PAGE_HEADING = 1243;
constexpr uint16_t TITLE_TEXT_PAGE_TOP_LINE = 1266;
constexpr uint16_t TITLE_TEXT_PAGE_CLOSING = 1510;
constexpr uint16_t TITLE_TEXT_PAGE_CLOSING_2 = 1553;
constexpr uint16_t TITLE_TEXT_PAGE_SECONDS = 10;

// ---- Input polling, quitting and memory ----------------------------------

// '$'-ended DOS texts of the allocation failure.
constexpr uint16_t TITLE_TEXT_NO_MEMORY = 7946;
constexpr uint16_t TITLE_TEXT_NO_MEMORY_END = 7951;
constexpr uint16_t TITLE_KEY_QUIT = 0x1000; // Alt+Q

// ---- Panels, regions and message box -------------------------------------

constexpr uint16_t TITLE_REGION_COUNT = 48; // numbered 1-48, entry 0 unused
// `highlight_colours`: the word at + 2c stands for colour c when marked.
constexpr uint16_t TITLE_HIGHLIGHT_COLOURS = 1630;
// `region_bounds`: leftmost column and the column after the right end
// (words at + 2r), top and bottom row (bytes at + r).
constexpr uint16_t TITLE_REGION_LEFT = 9616;
constexpr uint16_t TITLE_REGION_TOP = 9714;
constexpr uint16_t TITLE_REGION_RIGHT = 9764;
constexpr uint16_t TITLE_REGION_BOTTOM = 9862;
// `region_span_table`: far pointer (offset, segment) at + 4r.
constexpr uint16_t TITLE_REGION_SPAN_TABLE = 19288;
constexpr uint16_t TITLE_REGION_NAME_TEXTS = 5088;   // word at + 2r
constexpr uint16_t TITLE_REGION_SECOND_TEXTS = 5194; // word at + 2r
constexpr uint16_t TITLE_REGION_NAME_TAIL = 1694;
constexpr uint16_t TITLE_REGION_SECOND_HEAD = 1704;
// `region_values`: four bytes of region r at + r, drawn as image columns.
constexpr uint16_t TITLE_REGION_VALUES_A = 5558;
constexpr uint16_t TITLE_REGION_VALUES_B = 5608;
constexpr uint16_t TITLE_REGION_VALUES_C = 5658;
constexpr uint16_t TITLE_REGION_VALUES_D = 5708;
constexpr uint16_t TITLE_REGION_PANEL_TEXT_SIZE = 40;
// RegionSpan: row byte, first column, length; a row of FFh ends a list.
constexpr uint16_t TITLE_REGION_SPAN_SIZE = 5;
constexpr uint8_t TITLE_REGION_SPANS_END = 0xFF;
// The joystick calibration's three instructions.
constexpr uint16_t TITLE_TEXT_CALIBRATE_CENTRE = 2637;
constexpr uint16_t TITLE_TEXT_CALIBRATE_FIRST = 2669;
constexpr uint16_t TITLE_TEXT_CALIBRATE_SECOND = 2713;

// ---- Menus ---------------------------------------------------------------

// `menu_item_table`: item i at + 6i: marker x, y of marker and item.
constexpr uint16_t TITLE_MENU_ITEM_TABLE = 18084;
constexpr uint16_t TITLE_MENU_ITEM_SIZE = 6;
constexpr uint16_t TITLE_MARKER_TARGET_X = 9912;
constexpr uint16_t TITLE_MARKER_TARGET_Y = 9914;
constexpr uint16_t TITLE_MARKER_X = 9916;
constexpr uint16_t TITLE_MARKER_Y = 9918;
constexpr uint16_t TITLE_MARKER_OLD_X = 9920;
constexpr uint16_t TITLE_MARKER_OLD_Y = 9922;
constexpr uint16_t TITLE_MARKER_FRAME = 9924;
constexpr uint16_t TITLE_MARKER_WIDTH = 22;
constexpr uint16_t TITLE_MARKER_HEIGHT = 7;
constexpr uint16_t TITLE_MARKER_FRAME_COUNT = 5;
// Where the back window keeps what the marker covers.
constexpr uint16_t TITLE_MARKER_SAVE_X = 0;
constexpr uint16_t TITLE_MARKER_SAVE_Y = 180;
// The third timer counter paces the marker's frames.
constexpr uint16_t TITLE_MARKER_FRAME_COUNTER = TITLE_TIMER_COUNTERS + 2;
constexpr int8_t TITLE_MENU_JOYSTICK_THRESHOLD = 60;
constexpr uint16_t TITLE_TEXT_ANSWER_PROMPT = 2610;
constexpr uint16_t TITLE_ANSWER_TIMEOUT_SECONDS = 15;
// What a menu answers for Alt+J; menu entries are below 10.
constexpr uint16_t TITLE_KEY_JOYSTICK = 0x2400;
constexpr uint16_t TITLE_MENU_KEY_WORDS = 10;

// ---- New game or restore, and the table of ended lives -------------------

constexpr uint16_t TITLE_START_HEADING = 2418;
constexpr uint16_t TITLE_START_BOTTOM_LINE = 2433;
constexpr uint16_t TITLE_START_ENTRY_TEXTS = 2462; // nine words
constexpr uint16_t TITLE_START_ENTRY_COUNT = 9;
constexpr uint16_t TITLE_BAND_TEXTS = 2480; // eight words
constexpr uint16_t TITLE_START_PALETTE_BLOCK = 2496;
constexpr uint16_t TITLE_TABLE_PALETTE_BLOCK = 2512;
constexpr uint16_t TITLE_TABLE_PALETTE_BLOCK_2 = 2528;
constexpr uint16_t TITLE_END_TABLE_MODE = 2544;
constexpr uint16_t TITLE_END_TABLE_NAME = 2547;
constexpr uint16_t TITLE_TABLE_HEADING = 2557;
constexpr uint16_t TITLE_TABLE_NAME_TAIL = 2573;
constexpr uint16_t TITLE_TABLE_BAND_TAIL_0 = 2581;
constexpr uint16_t TITLE_TABLE_BAND_TAIL = 2591;
constexpr uint16_t TITLE_TABLE_NUMBER_TAIL = 2604;
// `end_table`: the EndTable file as read, 7 records of 36 bytes.
constexpr uint16_t TITLE_END_TABLE = 19520;

// ---- Name entry ----------------------------------------------------------

// The name screen's and the difficulty menu's corner picture (DS:19510).
constexpr uint16_t TITLE_NAME_CORNER_PICTURE = TITLE_CORNER_PICTURES + 4;
constexpr uint16_t TITLE_NAME_TEXTS[4] = {2762, 2779, 2804, 2835};
constexpr uint16_t TITLE_NAME_INITIAL_TEXT = 2864;
constexpr uint16_t TITLE_DEFAULT_NAME = 2865;
constexpr uint16_t TITLE_NAME_PALETTE_WORD = 2878;
constexpr uint16_t TITLE_NAME_PALETTE_WORD_2 = 2894;
constexpr uint16_t TITLE_EMPTY_TEXT = 2910;
constexpr uint16_t TITLE_CURSOR_MARK = 2911;
constexpr uint16_t TITLE_LINE_EDIT_RESULT = 9942;
// The HandOverRecord's name field: 29 characters and the zero.
constexpr uint16_t TITLE_PLAYER_NAME_SIZE = 30;

// ---- Home province selection ---------------------------------------------

constexpr uint16_t TITLE_REGION_DATA_SEGMENT = 18082;
constexpr uint16_t TITLE_REGION_DATA_POINTER = 18762; // far pointer, offset first
constexpr uint16_t TITLE_REGION_DATA_SIZE = 7100;
constexpr uint16_t TITLE_REGION_COLOURS = 19776; // byte at + r
// `region_neighbours`: the region reached from r in direction d at + 8r + d
// (0 up, then clockwise to 7 up-left); 0 = none.
constexpr uint16_t TITLE_REGION_NEIGHBOURS = 5758;
constexpr uint16_t TITLE_REGION_MEMORY_NAME = 1662;
constexpr uint16_t TITLE_REGION_ARCHIVE_NAME = 1673;
constexpr uint16_t TITLE_REGION_ITEM_NAME = 1683;
constexpr uint16_t TITLE_REGION_PALETTE_WORD = 1614;
constexpr uint16_t TITLE_REGION_PALETTE_WORD_2 = 1598;

// ---- Difficulty menu -----------------------------------------------------

constexpr uint16_t TITLE_DIFFICULTY_HEADING = 1832;
constexpr uint16_t TITLE_DIFFICULTY_BOTTOM_LINE = 1849;
constexpr uint16_t TITLE_DIFFICULTY_FIRST_TEXTS = 1878;  // four words
constexpr uint16_t TITLE_DIFFICULTY_SECOND_TEXTS = 1886; // four words
constexpr uint16_t TITLE_DIFFICULTY_PALETTE_BLOCK = 1894;
constexpr uint16_t TITLE_DIFFICULTY_PALETTE_BLOCK_2 = 1910;

// ---- Attribute bonus menu ------------------------------------------------

constexpr uint16_t TITLE_BONUS_HEADING = 1963;
constexpr uint16_t TITLE_BONUS_BOTTOM_LINE = 1980;
constexpr uint16_t TITLE_BONUS_TEXTS = 2008; // four words
constexpr uint16_t TITLE_BONUS_PALETTE_BLOCK = 2016;
constexpr uint16_t TITLE_BONUS_PALETTE_BLOCK_2 = 2032;
constexpr uint16_t TITLE_BONUS_PALETTE_BYTE = 2039;                        // byte 7 of the second block
constexpr uint16_t TITLE_BONUS_PICTURE_WIDTHS = 9926;                      // four words
constexpr uint16_t TITLE_BONUS_PICTURES = 9934;                            // four words
constexpr uint16_t TITLE_BONUS_CORNER_PICTURE = TITLE_CORNER_PICTURES + 6; // DS:19512
