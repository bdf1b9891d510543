// The duel program's data segment (2DF6h, DS = SS): one constant per DS
// offset, named as the program names the field. The places the machine
// touches are in machine/programs/duel_segment.h; this header extends them.
#pragma once

#include <cstdint>

#include "machine/programs/duel_segment.h"

// The code segments a routine runs with: segment 1000 at the load segment,
// the assembly segments 1533 and 15E6 behind it.
constexpr uint16_t DUEL_CODE_SEGMENT = 0x27CC;
constexpr uint16_t DUEL_ASM_SEGMENT = 0x2CFF;
constexpr uint16_t DUEL_KEYBOARD_SEGMENT = 0x2DB2;

// ---- Program flow ----------------------------------------------------------
constexpr uint16_t DUEL_ARCHIVE_NAME = 66;
constexpr uint16_t DUEL_BACKDROP_NAMES[3] = {75, 87, 99};
constexpr uint16_t DUEL_PAGE3_COLOURS = 7616; // 17 bytes each
constexpr uint16_t DUEL_PAGE2_COLOURS = 7634;
constexpr uint16_t DUEL_OPPONENT_SKILL = 7778;
constexpr uint16_t DUEL_OPPONENT_PLAN_BIAS = 19902;
constexpr uint16_t DUEL_FIGHTER_WOUNDS = 19896; // the player's; + 2 the opponent's
constexpr uint16_t DUEL_JOYSTICK_ON = 25070;
constexpr uint16_t DUEL_OUTCOME = 25076; // DuelOutcome
constexpr uint16_t DUEL_EXIT_CODE = 25090;
constexpr uint16_t DUEL_HAND_OVER_POINTER = 25094; // offset, then segment

enum DuelOutcome : uint16_t {
    DUEL_RUNNING = 0,
    DUEL_PLAYER_FELLED = 1,
    DUEL_OPPONENT_FELLED = 2,
    DUEL_PLAYER_WITHDREW = 3,
};

// ---- Frame timer, keyboard, driver table -----------------------------------
// The timer block (`DuelTimerBlock`) from its first byte.
constexpr uint16_t DUEL_TIMER_CLEARED = 8870;   // byte
constexpr uint16_t DUEL_TIMER_INSTALLED = 8871; // byte
constexpr uint16_t DUEL_TIMER_RELOAD = 8876;    // interval-timer reload count
constexpr uint16_t DUEL_TIMER_PER_INTERRUPT = 8878;
constexpr uint16_t DUEL_TIMER_RELOADS = 8880;
constexpr uint16_t DUEL_TIMER_INTERRUPTS_PER_TICK = 8882;
constexpr uint16_t DUEL_TIMER_TICKS_TO_RELOAD = 8884; // byte
constexpr uint16_t DUEL_TIMER_CLASS = 8885;
constexpr uint16_t DUEL_TIMER_PERIOD = 8887; // the 32-bit sum while measuring
constexpr uint16_t DUEL_TIMER_SUM_HIGH = 8889;
constexpr uint16_t DUEL_TIMER_MEASURED = 8891; // byte
constexpr uint16_t DUEL_TIMER_INTERRUPTS_LEFT = 8892;
constexpr uint16_t DUEL_TIMER_CORRECTION = 8894;
// In segment 1533: the saved timer vector and the handler's far pointer.
constexpr uint16_t DUEL_SAVED_TIMER_OFFSET = 0x025C;
constexpr uint16_t DUEL_SAVED_TIMER_SEGMENT = 0x025E;
constexpr uint16_t DUEL_TIMER_HANDLER_POINTER = 0x01F9; // offset, then segment
// In segment 15E6: the saved keyboard vector.
constexpr uint16_t DUEL_SAVED_KEYBOARD_OFFSET = 0x0198;
constexpr uint16_t DUEL_SAVED_KEYBOARD_SEGMENT = 0x019A;
// Far jumps to the drivers' entries: entry n at + 5n, opcode, offset, segment.
constexpr uint16_t DUEL_DRIVER_JUMP_TABLE = 8044;
constexpr uint16_t DUEL_DRIVER_JUMP_SIZE = 5;
constexpr uint16_t DUEL_DRIVER_JUMP_ENTRIES = 107; // entries 0..106, the last at 8574
constexpr uint16_t DUEL_JOYSTICK_PORT = 0x201;
constexpr uint16_t DUEL_STATUS_PORT = 0x3DA;

// ---- Files and pictures ----------------------------------------------------
constexpr uint16_t DUEL_ARCHIVE_HANDLE = 9926;
constexpr uint16_t DUEL_NO_ARCHIVE = 0xFFFF;
constexpr uint16_t DUEL_ARCHIVE_ENTRY_SIZE = 24;
constexpr uint16_t DUEL_ARCHIVE_NAME_SIZE = 12;
constexpr uint16_t DUEL_ARCHIVE_ENTRY_OFFSET = 20; // 32-bit member position
constexpr uint16_t DUEL_PICTURE_FILE_HANDLE = 12352;
constexpr uint16_t DUEL_PICTURE_INPUT_BUFFER = 11520;
constexpr uint16_t DUEL_PICTURE_INPUT_SIZE = 512;
constexpr uint16_t DUEL_PICTURE_INPUT_POSITION = 19900;
constexpr uint16_t DUEL_PICTURE_INPUT_END = 9924;
constexpr uint16_t DUEL_PICTURE_REFILL_ROUTINE = 25066; // offset, then segment
constexpr uint16_t DUEL_REFILL_OFFSET = 0x249E;
constexpr uint16_t DUEL_PICTURE_WIDTH = 18502;
constexpr uint16_t DUEL_PICTURE_HEIGHT = 18504;
constexpr uint16_t DUEL_PICTURE_ROW_BUFFER = 12032;
constexpr uint16_t DUEL_PICTURE_ROW_SIZE = 320;
constexpr uint16_t DUEL_ERRNO = 10065;
constexpr uint16_t DUEL_ERROR_SEPARATOR = 10712; // ": "
constexpr uint16_t DUEL_ERROR_LINE_END = 10715;
constexpr uint16_t DUEL_ERROR_MESSAGES = 11166;
constexpr uint16_t DUEL_ERROR_MESSAGE_COUNT = 11242;

// ---- Scene and pages --------------------------------------------------------
// Image records: the sheet kind at 110 + 14n, the DuelImageRect behind it.
constexpr uint16_t DUEL_IMAGE_RECORDS = 110;
constexpr uint16_t DUEL_IMAGE_RECORD_SIZE = 14;
constexpr uint16_t DUEL_IMAGE_RECORDS_MAX = 184;
constexpr uint16_t DUEL_SHEET_NAME_KIND2 = 7997;
constexpr uint16_t DUEL_SHEET_NAME_KIND3 = 8010;
constexpr uint16_t DUEL_SHEET_NAME_KIND4 = 7971;
constexpr uint16_t DUEL_SHEET_NAME_KIND5 = 7984;
constexpr uint16_t DUEL_IMAGE_TABLE = 20434; // image_table, 192 words
constexpr uint16_t DUEL_OPPONENT_WOUND_IMAGES = 20802;
constexpr uint16_t DUEL_PLAYER_WOUND_IMAGES = 20810;
constexpr uint16_t DUEL_WOUND_IMAGE_FIRST = 184;
constexpr uint16_t DUEL_PLAYER_IMAGE_BASE = 11516;
constexpr uint16_t DUEL_IMAGE_B_BASE = 11514;
constexpr uint16_t DUEL_SHEET_PAGE_RECORD = 7772;      // word: DS offset of a record
constexpr uint16_t DUEL_DRAW_PAGE_RECORD = 8042;       // word: draw_page_record
constexpr uint16_t DUEL_BACKGROUND_PAGE_RECORD = 7752; // word
constexpr uint16_t DUEL_DRAW_PAGE = 7774;              // draw_page
// A drawing record's words.
constexpr uint16_t DUEL_RECORD_PAGE = 0;
constexpr uint16_t DUEL_RECORD_ORIGIN_X = 2;
constexpr uint16_t DUEL_RECORD_ORIGIN_Y = 4;
constexpr uint16_t DUEL_RECORD_MAX_X = 6;
constexpr uint16_t DUEL_RECORD_MAX_Y = 8;
constexpr uint16_t DUEL_RECORD_COLOUR = 12;
constexpr uint16_t DUEL_RECORD_WORD_14 = 14;
constexpr uint16_t DUEL_RECORD_FONT = 16;

// ---- Boxes and lines ---------------------------------------------------------
constexpr uint16_t DUEL_LINE_X1 = 8999;
constexpr uint16_t DUEL_LINE_X2 = 9001;
constexpr uint16_t DUEL_LINE_Y1 = 9003;
constexpr uint16_t DUEL_LINE_Y2 = 9005;
constexpr uint16_t DUEL_SPAN_LEFT = 9007;
constexpr uint16_t DUEL_SPAN_RIGHT = 9447;
constexpr uint16_t DUEL_SPAN_ROWS = 220;
constexpr uint16_t DUEL_SPAN_FIRST_ROW = 9891;
constexpr uint16_t DUEL_SPAN_LAST_ROW = 9893;
constexpr uint16_t DUEL_CLIP_OTHER_CODE = 9900; // byte
constexpr uint16_t DUEL_CLIP_DX = 9901;
constexpr uint16_t DUEL_CLIP_DY = 9903;
constexpr uint16_t DUEL_CLIP_HALF_DX = 9905;
constexpr uint16_t DUEL_CLIP_HALF_DY = 9907;
constexpr uint16_t DUEL_CLIP_MAX_X = 9909;
constexpr uint16_t DUEL_CLIP_MAX_Y = 9911;
// The clipper's divide-error handler in segment 1533.
constexpr uint16_t DUEL_CLIP_DIVIDE_HANDLER = 0x083F;

// ---- Game-disk prompt --------------------------------------------------------
constexpr uint16_t DUEL_DISK_FILE_NAME = 7651;
constexpr uint16_t DUEL_DISK_LINE_1 = 7658;
constexpr uint16_t DUEL_DISK_LINE_2 = 7679;
constexpr uint16_t DUEL_PROMPT_RECORD = 7724; // word: DS offset of a record
constexpr uint16_t DUEL_PAUSE_TEXT = 7726;
constexpr uint16_t DUEL_SAVED_CRITICAL_SEGMENT = 8904;
constexpr uint16_t DUEL_SAVED_CRITICAL_OFFSET = 8906;
constexpr uint16_t DUEL_DISK_FCB = 8909;
// In segment 1533: the critical-error flag and handler.
constexpr uint16_t DUEL_CRITICAL_FLAG = 0x0392;
constexpr uint16_t DUEL_CRITICAL_HANDLER = 0x0442;

// ---- The bout ----------------------------------------------------------------
// Fighter words come in pairs: the player's at the offset, the opponent's
// at + 2.
constexpr uint16_t DUEL_FIGHTER_X = 20420;
constexpr uint16_t DUEL_FIGHTER_Y = 20430;
constexpr uint16_t DUEL_FIGHTER_STATE = 25072;
constexpr uint16_t DUEL_FIGHTER_HEAVY = 20424;
constexpr uint16_t DUEL_FIGHTER_GOAL = 25086;
constexpr uint16_t DUEL_LATERAL_STEPS = 20418;
constexpr uint16_t DUEL_WITHDRAW_COUNT = 19056;
// The state table (`DuelStateRow`, 24-byte rows for states 0..132) and its
// fields.
constexpr uint16_t DUEL_STATE_TABLE = 2700;
constexpr uint16_t DUEL_STATE_ROW_SIZE = 24;
constexpr uint16_t DUEL_STATE_ROWS = 133;
constexpr uint16_t DUEL_ROW_IMAGE_A = 0;
constexpr uint16_t DUEL_ROW_IMAGE_B = 2; // relative to DUEL_IMAGE_B_BASE
constexpr uint16_t DUEL_ROW_HOLD = 4;
constexpr uint16_t DUEL_ROW_X_OFFSET = 6;
constexpr uint16_t DUEL_ROW_Y_OFFSET = 8;
constexpr uint16_t DUEL_ROW_BRANCH = 14; // signed byte; FFh none
constexpr uint16_t DUEL_ROW_NEXT = 15;   // 9 signed bytes by direction index
// The move table (`DuelMoveStep`: state, dx, dy), up to the tactic table.
constexpr uint16_t DUEL_MOVE_TABLE = 5892;
constexpr uint16_t DUEL_MOVE_STEP_SIZE = 6;
// The tactic table (`DuelTacticRecord`: key state, 24 goals), up to the
// page colour records.
constexpr uint16_t DUEL_TACTIC_TABLE = 6066;
constexpr uint16_t DUEL_TACTIC_RECORD_SIZE = 50;
constexpr uint16_t DUEL_TACTIC_TABLE_END = 7616;
constexpr uint16_t DUEL_SKILL_MASKS = 7780; // by opponent_skill / 2
// The dirty rectangles of pages 0 and 1 (`DuelDirtyRect`), one pair per
// corner word.
constexpr uint16_t DUEL_DIRTY_X0 = 11488;
constexpr uint16_t DUEL_DIRTY_Y0 = 11492;
constexpr uint16_t DUEL_DIRTY_X1 = 11496;
constexpr uint16_t DUEL_DIRTY_Y1 = 11500;
// Wound marks: image base + wounds.
constexpr uint16_t DUEL_OPPONENT_MARK_BASE = 183;
constexpr uint16_t DUEL_PLAYER_MARK_BASE = 187;
constexpr uint16_t DUEL_LAST_JOYSTICK_WORD = 19058;
// The video BIOS register block of the Alt+Q path (AL, AH).
constexpr uint16_t DUEL_VIDEO_REGISTERS = 20818;

// States with a meaning in the code.
constexpr int16_t DUEL_STATE_STANCE = 2;
constexpr int16_t DUEL_STATE_HIT = 39;
constexpr int16_t DUEL_STATE_HISTORY_FILL = 62;
constexpr int16_t DUEL_STATE_PARRY = 118;
constexpr int16_t DUEL_STATE_PARRY_LEFT = 120;
constexpr int16_t DUEL_STATE_PARRY_RIGHT = 122;
constexpr int16_t DUEL_STATE_GUARD = 124;
constexpr int16_t DUEL_STATE_GUARD_LEFT = 125;
constexpr int16_t DUEL_STATE_GUARD_RIGHT = 126;
constexpr int16_t DUEL_STATE_FALLING = 127;
constexpr int16_t DUEL_STATE_FALLEN = 132;
