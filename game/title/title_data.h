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
