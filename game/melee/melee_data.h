// The melee program's data segment (3886h, DS = SS): one constant per DS
// offset, named as the program names the field. The places the machine
// touches are in machine/programs/melee_segment.h; this header extends them.
#pragma once

#include <cstdint>

#include "machine/pc/pc_facts.h"
#include "machine/programs/melee_segment.h"

// The code segments a routine runs with: segment 1000 at the load segment,
// the second segment 1FE7 behind it.
constexpr uint16_t MELEE_CODE_SEGMENT = 0x27CC;
constexpr uint16_t MELEE_ASM_SEGMENT = 0x37B3;
// The resident graphics driver's segment in a driver-table entry, and the
// only segment the planar driver file is served at.
constexpr uint16_t MELEE_RESIDENT_GRAPHICS_SEGMENT = GRAPHICS_SEGMENT;
constexpr uint16_t MELEE_PLANAR_SEGMENT = 0x4887;

// ---- Start-up and hand-over --------------------------------------------------
constexpr uint16_t MELEE_VIDEO_MODE_ARG = 0x0043; // byte
constexpr uint16_t MELEE_DISPLAY_KIND = 0x0044;   // byte
constexpr uint16_t MELEE_FLOOR_INFO = 0x0046;     // byte
constexpr uint16_t MELEE_OBJECTIVE_ROOM_FLAG = 0x0048;
constexpr uint16_t MELEE_RESULT_WORD = 0x004A;
constexpr uint16_t MELEE_GRAPHICS_KIND = 0x004C; // byte
constexpr uint16_t MELEE_BYTE_004D = 0x004D;
constexpr uint16_t MELEE_VIEW_TOP = 0x0050;
constexpr uint16_t MELEE_STICK_PRESENT = 0x0052; // byte
constexpr uint16_t MELEE_TICK_TIMERS_PTR = 0x0055;
constexpr uint16_t MELEE_TICK_TIMERS = 0x0058; // the data image's 77 words; group 0 step_timer
constexpr uint16_t MELEE_TICK_TIMER_COUNT = 77;
constexpr uint16_t MELEE_ALARM_FLASH_TIMER = 0x00E4; // TickTimers entry 70
constexpr uint16_t MELEE_SOUND_MODE = 0x232E;        // byte
constexpr uint16_t MELEE_SOUND_SETTING = 0x232F;     // byte
constexpr uint16_t MELEE_REDRAW_PAUSE = 0x3428;
constexpr uint16_t MELEE_SLOW_MACHINE = 0x342A;   // byte
constexpr uint16_t MELEE_ENDING_STAGE = 0x342B;   // byte
constexpr uint16_t MELEE_ENDING_STARTED = 0x342C; // byte
constexpr uint16_t MELEE_FRAME_COUNT = 0x342E;
constexpr uint16_t MELEE_TICK_TOTAL = 0x3430;
constexpr uint16_t MELEE_PAUSE_SHOWN = 0x3432;           // byte
constexpr uint16_t MELEE_ALARM_FLASH_PENDING = 0x3435;   // byte
constexpr uint16_t MELEE_FLOOR_COUNTS = 0x343E;          // 3 bytes
constexpr uint16_t MELEE_MISSION_KIND = 0x3450;          // byte
constexpr uint16_t MELEE_BUILDING_KIND_TABLE = 0x3452;   // 28 bytes
constexpr uint16_t MELEE_MISSION_STYLE_TABLE = 0x346E;   // 28 bytes
constexpr uint16_t MELEE_BYTE_TABLE_3494 = 0x3494;       // the dispatcher's 66D4h
constexpr uint16_t MELEE_LOST_FLAG = 0x34A8;             // byte
constexpr uint16_t MELEE_PURSUED_FLAG = 0x34A9;          // byte
constexpr uint16_t MELEE_WON_FLAG = 0x34AA;              // byte
constexpr uint16_t MELEE_WITHDRAWAL_BLOCK = 0x34AB;      // byte
constexpr uint16_t MELEE_MISSION_TABLE_B = 0x34AE;       // 28 bytes
constexpr uint16_t MELEE_BUILDING_KIND = 0x353A;         // byte
constexpr uint16_t MELEE_CURRENT_FLOOR = 0x3558;         // byte
constexpr uint16_t MELEE_PENDING_RECT_FLAG = 0x355B;     // byte
constexpr uint16_t MELEE_LEVEL = 0x355C;                 // byte
constexpr uint16_t MELEE_WALKING_STEP = 0x3564;          // byte
constexpr uint16_t MELEE_ENGAGED_CHARACTER = 0x3571;     // byte
constexpr uint16_t MELEE_LAST_STICK_DIRECTION = 0x3980;  // byte
constexpr uint16_t MELEE_STICK_DIRECTION_TABLE = 0x3982; // 9 bytes
constexpr uint16_t MELEE_ALERTED_ON_FLOOR = 0x39C6;      // 3 bytes
constexpr uint16_t MELEE_CLEAR_COLOUR = 0x4A24;          // the page-clearing colour (display_word)
constexpr uint16_t MELEE_OBJECTIVE_REACHED = 0x4A2C;     // byte
constexpr uint16_t MELEE_LAST_TICK_COUNT = 0x7594;
constexpr uint16_t MELEE_STICK_POSITION = 0x812C;
constexpr uint16_t MELEE_END_FLAG = 0x8B32; // byte
constexpr uint16_t MELEE_STICK_DIRECTION = 0x9B74;
constexpr uint16_t MELEE_ARRIVAL_DELAY = 0x9D8E;
constexpr uint16_t MELEE_ENDING_COUNTER = 0xAE3C; // byte
constexpr uint16_t MELEE_HANDOVER_PTR = 0xAE54;   // offset, then segment

// Format texts of the data image: the bad mission kind, the fixed text.
constexpr uint16_t MELEE_BAD_MISSION_TEXT = 0x5342;
constexpr uint16_t MELEE_FIXED_TEXT = 0x53B0;

// ---- MeleeCharacterTables: 7 bytes at base + i or 7 words at base + 2i ------
constexpr uint16_t MELEE_CHARACTER_COUNT = 7;
constexpr uint16_t MELEE_CELL = 0x894E; // w
constexpr uint16_t MELEE_COLUMN = 0x7776;
constexpr uint16_t MELEE_ROW = 0x79EE;
constexpr uint16_t MELEE_PIXEL_X = 0x72D8; // w, 26 entries
constexpr uint16_t MELEE_PIXEL_Y = 0x730C; // w, 26 entries
constexpr uint16_t MELEE_ROOM = 0xAE64;
constexpr uint16_t MELEE_REMEMBERED_ROOM = 0xADE4;
constexpr uint16_t MELEE_ACTIVE = 0xAE6B;
constexpr uint16_t MELEE_FROZEN = 0x735D;
constexpr uint16_t MELEE_MOVE_DIR = 0x7D80;
constexpr uint16_t MELEE_FACING = 0x7596;
constexpr uint16_t MELEE_SUB_STEP = 0xAEFC;
constexpr uint16_t MELEE_WALK_FRAME = 0x8BD8;
constexpr uint16_t MELEE_FIGURE = 0x9B14; // w
constexpr uint16_t MELEE_ALERT_STATE = 0x734C;
constexpr uint16_t MELEE_NOTICED_HERO = 0x9D90;
constexpr uint16_t MELEE_WOUNDS = 0x9E18;
constexpr uint16_t MELEE_CHARACTER_LEVEL = 0x7353;
constexpr uint16_t MELEE_MODE = 0x8B36;
constexpr uint16_t MELEE_KIND = 0x860C;
constexpr uint16_t MELEE_ROUTE_SLOT = 0x774F;
constexpr uint16_t MELEE_WAIT_COUNT = 0xAE45;
constexpr uint16_t MELEE_TURN_SIDE = 0xAE4C;
constexpr uint16_t MELEE_PENDING_FLAG = 0x9CE2;
constexpr uint16_t MELEE_ACTION_PHASE = 0x9AF0;
constexpr uint16_t MELEE_WAYPOINT_CELL = 0x7758; // w
constexpr uint16_t MELEE_WAYPOINT_X = 0x9B96;    // w
constexpr uint16_t MELEE_WAYPOINT_Y = 0x9BA4;    // w
constexpr uint16_t MELEE_WAYPOINT_FACING = 0x772A;
constexpr uint16_t MELEE_FIGHT_STATE = 0x9D86;
constexpr uint16_t MELEE_FIGHT_AUX = 0x9B06;         // fight_a, in_fight: the fight sequence runs
constexpr uint16_t MELEE_FACES_HERO = 0xAE3E;        // face_hero
constexpr uint16_t MELEE_PURSUER_FLAG = 0x9DD5;      // alert_counted, alarm_given: counts in alerted_count
constexpr uint16_t MELEE_BEHAVIOUR_COUNTER = 0x7768; // w; turn_count: turns since turn_side changed
constexpr uint16_t MELEE_BLOCKED_MARK = 0x3568;      // wall_bump: 1 after a first bump
constexpr uint16_t MELEE_OUT_MARK = 0x757E;
constexpr uint16_t MELEE_ITEM = 0x85FE;
constexpr uint16_t MELEE_POSE = 0x8134;
constexpr uint16_t MELEE_OUT_COUNT = 0x7340;
constexpr uint16_t MELEE_ALT_FIGURES = 0x9E24;
constexpr uint16_t MELEE_HERO_MODE = 0x7766;

// ---- Graphics driver loading ---------------------------------------------------
// Driver file names by display kind 0-5.
constexpr uint16_t MELEE_DRIVER_NAMES[6] = {0x536A, 0x5386, 0x535C, 0x5378, 0x5394, 0x53A2};
constexpr uint16_t MELEE_DRIVER_SEGMENT = 0x4904;
constexpr uint16_t MELEE_DRIVER_BLOCK_SIZE = 0x4906;
constexpr uint16_t MELEE_OVERLAY_PARAMS = 0x4908; // load segment, relocation factor
constexpr uint16_t MELEE_DRIVER_FLAG = 0x490C;    // byte
// The `$` texts of the seven load failures.
constexpr uint16_t MELEE_NO_HUGE_BLOCK_TEXT = 0x490D;
constexpr uint16_t MELEE_NO_BLOCK_TEXT = 0x4928;
constexpr uint16_t MELEE_DRIVER_MISSING_TEXT = 0x495E;
constexpr uint16_t MELEE_DRIVER_TOO_BIG_TEXT = 0x4971;
constexpr uint16_t MELEE_DRIVER_LOAD_TEXT = 0x4990;
constexpr uint16_t MELEE_DRIVER_SIZE_TEXT = 0x49B4;
constexpr uint16_t MELEE_DRIVER_SHRINK_TEXT = 0x49D9;
// Far jumps to the drivers' entries: entry n at + 5n, opcode, offset, segment.
constexpr uint16_t MELEE_DRIVER_JUMP_TABLE = 0x46CC;
constexpr uint16_t MELEE_DRIVER_JUMP_ENTRIES = 107;
// In segment 37B3: SP kept across the overlay load.
constexpr uint16_t MELEE_LOADER_SAVED_SP = 0x0490;

// ---- Timer, keyboard, calibration -----------------------------------------------
// The timer block from its first byte (machine/pc/running_records.h offsets
// from MELEE_TIMER_TICK_TOTAL).
constexpr uint16_t MELEE_TIMER_NEXT_DIVISOR = 0x46B0;
constexpr uint16_t MELEE_TIMER_DIVISOR = 0x46B2;
constexpr uint16_t MELEE_TIMER_INTERRUPTS_PER_FRAME = 0x46B6;
constexpr uint16_t MELEE_TIMER_REPROGRAM_STATE = 0x46B8; // byte
constexpr uint16_t MELEE_TIMER_RATE = 0x46B9;
constexpr uint16_t MELEE_TIMER_FRAME_PERIOD = 0x46BB;
constexpr uint16_t MELEE_TIMER_SYNCHRONISED = 0x46BF; // byte
constexpr uint16_t MELEE_TIMER_FRAME_COUNTDOWN = 0x46C0;
// In segment 37B3: the saved vectors and the handler's far address.
constexpr uint16_t MELEE_SAVED_KEYBOARD_OFFSET = 0x0212;
constexpr uint16_t MELEE_SAVED_KEYBOARD_SEGMENT = 0x0214;
constexpr uint16_t MELEE_TIMER_HANDLER_POINTER = 0x029F; // offset, then segment
constexpr uint16_t MELEE_SAVED_TIMER_OFFSET = 0x0307;
constexpr uint16_t MELEE_SAVED_TIMER_SEGMENT = 0x0309;
constexpr uint32_t MELEE_FAST_MACHINE_PASSES = 15000;

// ---- Screen ------------------------------------------------------------------------
constexpr uint16_t MELEE_VIEW_TOP_MASKS = 0x232A; // + graphics_kind
constexpr uint16_t MELEE_START_TABLE_KIND0 = 0x0290;
constexpr uint16_t MELEE_START_TABLE_KIND1 = 0x0420;
constexpr uint16_t MELEE_START_TABLE_KIND2 = 0x0100;
constexpr uint16_t MELEE_VIEW_TOP_LIMIT = 192;

// ---- Building and scene: the building map, the room grid and records, the
// floor plan, the mission tables and rooms ------------------------------------------
constexpr uint16_t MELEE_BUILDING_MAP = 1456; // 77 by 98 byte cells
constexpr uint16_t MELEE_MAP_CELLS = 7546;
constexpr uint16_t MELEE_MAP_COLUMNS = 77;
constexpr uint8_t MELEE_MAP_WALL = 0;
constexpr uint8_t MELEE_MAP_OPEN = 255;
constexpr uint16_t MELEE_UNREVEALED_COUNT = 9136; // byte; also word table b, 12 words
// Floor templates: 14 of 8 rows of 12 bytes each.
constexpr uint16_t MELEE_TEMPLATE_TAGS = 9210;
constexpr uint16_t MELEE_TEMPLATE_LEFT_PASSAGES = 10554;
constexpr uint16_t MELEE_TEMPLATE_TOP_PASSAGES = 11898;
constexpr uint16_t MELEE_FLOOR_TEMPLATE_COUNT = 14;
constexpr uint16_t MELEE_FLOOR_TEMPLATE_SIZE = 96;
constexpr uint16_t MELEE_ROW_LIST = 13242; // 14 bytes
constexpr uint16_t MELEE_ROW_LIST_SIZE = 13257;
constexpr uint16_t MELEE_TOP_FLOOR_ROOMS = 13258; // 3 bytes
constexpr uint16_t MELEE_TOP_FLOOR_ROOM_COUNT = 13261;
// Mission tables, 28 entries by mission kind (the style tables by object record).
constexpr uint16_t MELEE_MISSION_OBJECT_TABLE = MELEE_MISSION_STYLE_TABLE; // 13422
constexpr uint16_t MELEE_STYLE_TABLE_A = 13450;
constexpr uint16_t MELEE_STYLE_TABLE_B = 13470;
constexpr uint16_t MELEE_OBJECTIVE_ROOM_ARMED = 13484; // byte
constexpr uint16_t MELEE_MISSION_TABLE_C = 13514;
constexpr uint16_t MELEE_MISSION_TABLE_D = 13542;
constexpr uint16_t MELEE_MISSION_TABLE_E = 13570;
constexpr uint16_t MELEE_MISSION_ALERTED_TABLE = 13598;
constexpr uint16_t MELEE_STAIRS_UP_ROOM = 13636;                 // 3 words by floor; 255 none
constexpr uint16_t MELEE_STAIRS_DOWN_ROOM = 13642;               // 3 words by floor; 255 none
constexpr uint16_t MELEE_PLAN_FLOOR_COUNT = 13655;               // byte
constexpr uint16_t MELEE_CELL_STEP = 13682;                      // 8 signed bytes by direction
constexpr uint16_t MELEE_ALERTED_COUNT = MELEE_ALERTED_ON_FLOOR; // 3 bytes by floor
constexpr uint16_t MELEE_ROOM_STEP = 16644;                      // 4 signed bytes by side / 2
constexpr uint16_t MELEE_ROOM_STEP_WORDS = 18676;                // 8 signed words by direction
constexpr uint16_t MELEE_OBJECT_FLOOR = 30109;                   // byte
constexpr uint16_t MELEE_OBJECTS = 30110;                        // 9 MeleeObject records of 8 bytes
constexpr uint16_t MELEE_OBJECT_COUNT = 9;
constexpr uint16_t MELEE_OBJECT_SLOT = 14;          // drawable slot of object record 0
constexpr uint16_t MELEE_OBJECTIVE_FLOOR = 29540;   // byte
constexpr uint16_t MELEE_MAP_PASS_BYTE = 33070;     // byte, cleared with each new floor map
constexpr uint16_t MELEE_FLOOR_RETURN_CELL = 34310; // 3 words by floor (floor_hero_cell)
constexpr uint16_t MELEE_ROOM_COLUMN_TABLE = 35164;
constexpr uint16_t MELEE_MISSION_ROOM = 35325;      // byte
constexpr uint16_t MELEE_ROOM_FALL_WEIGHT = 35326;  // 154 words
constexpr uint16_t MELEE_ROOM_KIND = 35646;         // 154 bytes
constexpr uint16_t MELEE_ROOM_ROUTE_WEIGHT = 35822; // 154 words
constexpr uint16_t MELEE_MISSION_ROOM_CELL = 36134;
constexpr uint16_t MELEE_ENTRY_ROOM = 39671; // byte
constexpr uint16_t MELEE_OBJECTIVE_CELL = 39794;
constexpr uint16_t MELEE_MISSION_ROOM_TAG = 39828;  // byte
constexpr uint16_t MELEE_FLOOR_RETURN_FLAG = 40169; // 3 bytes by floor (floor_visited)
constexpr uint16_t MELEE_ROOM_ROW_TABLE = 40172;
constexpr uint16_t MELEE_KIND19_MARK = 40484; // by character (hider)
constexpr uint16_t MELEE_ROOM_INDEX_TABLE = 40492;
constexpr uint16_t MELEE_ROOM_RECORDS = 40700; // 7 bytes per room, 180 per floor
constexpr uint16_t MELEE_ROOM_RECORD_SIZE = 7;
constexpr uint16_t MELEE_ROOM_RECORDS_PER_FLOOR = 180;
constexpr uint16_t MELEE_ROOM_COUNT = 154;
constexpr uint16_t MELEE_ROOM_COLUMNS = 11;
constexpr uint16_t MELEE_ROOM_ROWS = 14;
// RoomRecord fields.
constexpr uint16_t MELEE_ROOM_PRESENT = 0;
constexpr uint16_t MELEE_ROOM_PASSAGE_TOP = 1;
constexpr uint16_t MELEE_ROOM_PASSAGE_LEFT = 2;
constexpr uint16_t MELEE_ROOM_TAG = 3;
constexpr uint16_t MELEE_ROOM_STAIRS = 4;
constexpr uint16_t MELEE_ROOM_MARK = 5;
constexpr uint16_t MELEE_ROOM_COUNTER = 6;
constexpr uint16_t MELEE_OBJECTIVE_ROOM = 44550; // byte
constexpr uint16_t MELEE_OBJECTIVE_TAG = 44659;  // byte
// Passage kinds; the templates also hold PASSAGE_RANDOM.
constexpr uint8_t PASSAGE_OPEN = 0;
constexpr uint8_t PASSAGE_WALL = 1;
constexpr uint8_t PASSAGE_DOOR = 2;
constexpr uint8_t PASSAGE_GAP = 3;
constexpr uint8_t PASSAGE_RANDOM = 4;
constexpr uint16_t MELEE_NO_STAIRS = 255;
constexpr uint16_t MELEE_STAIRS_BYTE = 379;

// ---- The drawing module of segment 1FE7 (the battle's words + 2BEAh) -------------
constexpr uint16_t MELEE_LINE_X1 = 0x4A6D;
constexpr uint16_t MELEE_LINE_X2 = 0x4A6F;
constexpr uint16_t MELEE_LINE_Y1 = 0x4A71;
constexpr uint16_t MELEE_LINE_Y2 = 0x4A73;
constexpr uint16_t MELEE_SPAN_LEFT = 0x4A75;
constexpr uint16_t MELEE_SPAN_RIGHT = 0x4C2D;
constexpr uint16_t MELEE_SPAN_ROWS = 220;
constexpr uint16_t MELEE_FIRST_SPAN_ROW = 0x4DE9;
constexpr uint16_t MELEE_LAST_SPAN_ROW = 0x4DEB;
constexpr uint16_t MELEE_FIRST_OUTCODE = 0x4DF2; // byte
constexpr uint16_t MELEE_LINE_DX = 0x4DF3;
constexpr uint16_t MELEE_LINE_DY = 0x4DF5;
constexpr uint16_t MELEE_LINE_HALF_DX = 0x4DF7;
constexpr uint16_t MELEE_LINE_HALF_DY = 0x4DF9;
constexpr uint16_t MELEE_CLIP_LIMIT_X = 0x4DFB;
constexpr uint16_t MELEE_CLIP_LIMIT_Y = 0x4DFD;
// In segment 1FE7: the clipper's divide-error handler.
constexpr uint16_t MELEE_CLIP_DIVIDE_HANDLER = 0x0ACB;
// PageWindow words (nine words a window).
constexpr uint16_t WINDOW_PAGE = 0;
constexpr uint16_t WINDOW_ORIGIN_X = 2;
constexpr uint16_t WINDOW_ORIGIN_Y = 4;
constexpr uint16_t WINDOW_LIMIT_X = 6;
constexpr uint16_t WINDOW_LIMIT_Y = 8;
constexpr uint16_t WINDOW_TEXT_COLOUR = 12;
constexpr uint16_t WINDOW_FONT = 16;
// The four windows of the view's drawing.
constexpr uint16_t MELEE_FIGURE_WINDOW = 0x358C;
constexpr uint16_t MELEE_CLIP_WINDOW = 0x359E;
constexpr uint16_t MELEE_COPY_SOURCE_WINDOW = 0x35B0;
constexpr uint16_t MELEE_COPY_DEST_WINDOW = 0x35C2;

// ---- The view: figures, images, slots and their rectangles ------------------------
constexpr uint16_t MELEE_VIEW_EXTRA_LINES = 0x35D4;  // 3 bytes by graphics_kind
constexpr uint16_t MELEE_SCROLL_BAND_LINES = 0x4A28; // 3 bytes by graphics_kind
constexpr uint16_t MELEE_FIGURE_IMAGE = 0x35F6;      // w, figures 0-452
constexpr uint16_t MELEE_FIGURE_DX = 0x39D0;         // w
constexpr uint16_t MELEE_FIGURE_DY = 0x3D5A;         // w
constexpr uint16_t MELEE_LAST_FIGURE = 452;          // the pause box
constexpr uint16_t MELEE_POINT_FIGURE = 357;
constexpr uint16_t MELEE_MISSILE_FIGURE = 353; // + facing / 2
constexpr uint16_t MELEE_IMAGE_COUNT = 0x3560;
constexpr uint16_t MELEE_IMAGE_WIDTH = 0x79F6;  // w, 453 entries
constexpr uint16_t MELEE_IMAGE_HEIGHT = 0x7D8C; // w
constexpr uint16_t MELEE_IMAGE_HANDLE = 0x8DC2; // w
constexpr uint16_t MELEE_IMAGE_ENTRIES = 453;
constexpr uint16_t MELEE_SLOT_COUNT = 26;
constexpr uint16_t MELEE_MISSILE_SLOT = 7; // + character
constexpr uint16_t MELEE_RECT_X = 0xAE74;  // w by slot
constexpr uint16_t MELEE_RECT_Y = 0xAEB4;
constexpr uint16_t MELEE_RECT_WIDTH = 0x9EC8;
constexpr uint16_t MELEE_RECT_HEIGHT = 0xAE08;
constexpr uint16_t MELEE_PREV_RECT_X = 0x8592;
constexpr uint16_t MELEE_PREV_RECT_Y = 0x85CA;
constexpr uint16_t MELEE_PREV_RECT_WIDTH = 0x9DA0;
constexpr uint16_t MELEE_PREV_RECT_HEIGHT = 0x9DE4;
constexpr uint16_t MELEE_SLOT_RECT_LIMIT = 32;
// The characters' figures.
constexpr uint16_t MELEE_FALL_TIMER = 0x00BA;           // w, TickTimers group 7 (hurt_timer)
constexpr uint16_t MELEE_FACING_FIGURE_OFFSET = 0x35D8; // 4 bytes by facing / 2
constexpr uint16_t MELEE_POSE_FRAME_COUNT = 0x35DC;     // 6 bytes by pose
constexpr uint16_t MELEE_POSE_FIGURE_OFFSET = 0x35E2;   // 6 bytes by pose
constexpr uint16_t MELEE_POINT_COLOUR_DIM = 0x35EA;     // w by graphics_kind
constexpr uint16_t MELEE_POINT_COLOUR_LIT = 0x35F0;     // w by graphics_kind
constexpr uint16_t MELEE_BLINK_PHASE = 0x9B0D;
constexpr uint8_t MELEE_ALERT_GONE = 4;
// The pause box's place on the page (x, view_top + 90) and size.
constexpr uint16_t MELEE_PAUSE_BOX_X = 128;
constexpr uint16_t MELEE_PAUSE_BOX_DY = 90;
constexpr uint16_t MELEE_PAUSE_BOX_WIDTH = 64;
constexpr uint16_t MELEE_PAUSE_BOX_HEIGHT = 28;

// ---- Building and scene: room kinds and their growth, room patterns and
// pictures, objects and the fallen, the view's rectangles ---------------------------
constexpr uint16_t MELEE_KIND_EXIT_MASK = 13262;     // words by room kind
constexpr uint16_t MELEE_GROWN_KIND_TABLE = 13290;   // 4 by 7 words
constexpr uint16_t MELEE_ALARM_RAISED = 13364;       // byte
constexpr uint16_t MELEE_DEED_DONE = MELEE_WON_FLAG; // byte (mission_object_flag, deed_done)
constexpr uint16_t MELEE_DISPLAY_BYTE_A = 13800;     // byte
constexpr uint16_t MELEE_DISPLAY_BYTE_B = 13801;     // byte
constexpr uint16_t MELEE_HALL_PATTERNS = 16910;      // 9 patterns
constexpr uint16_t MELEE_ROOM_PATTERNS = 17352;      // room kinds 1-15
constexpr uint16_t MELEE_ROOM_PATTERN_SIZE = 49;     // 7 by 7 cells, row-major
constexpr uint16_t MELEE_HALL_PATTERN_INDEX = 18660; // bytes by room kind
constexpr uint16_t MELEE_SCENE_ROOMS = 18670;        // 3 words, top to bottom
constexpr uint16_t MELEE_ALERT_PASSED = 29392;       // by character (witness)
constexpr uint16_t MELEE_FALLEN_COUNT = 30204;
constexpr uint16_t MELEE_FALLEN_FACING = 30206;     // bytes by entry
constexpr uint16_t MELEE_FALLEN_CELL = 30614;       // words by entry
constexpr uint16_t MELEE_FALLEN_FLOOR = 39862;      // bytes by entry
constexpr uint16_t MELEE_ROUTE_FRONT_TABLE = 32136; // 4 bytes by route slot
constexpr uint16_t MELEE_ROUTE_BACK_TABLE = 39682;  // 4 bytes by route slot
constexpr uint16_t MELEE_ROUTE_TABLES = 37196;      // 8 tables of 154 words
constexpr uint16_t MELEE_ROUTE_TABLE_SIZE = 308;
constexpr uint16_t MELEE_PENDING_LEFT = 35820;
constexpr uint16_t MELEE_PENDING_TOP = 39660;
constexpr uint16_t MELEE_PENDING_RIGHT = 36130;
constexpr uint16_t MELEE_PENDING_BOTTOM = 39662;
constexpr uint16_t MELEE_VIEW_STATE = 39821;  // by character (shown)
constexpr uint16_t MELEE_GROWTH_DONE = 40404; // byte
constexpr uint16_t MELEE_GROWTH_WAVE = 44712;
constexpr uint16_t MELEE_KIND2_ENTRY_ROOM = 44658; // byte
constexpr uint16_t MELEE_ACTION_TIMER = 116;       // TickTimers group 2, words by character
// alert_state values.
constexpr uint8_t ALERT_NONE = 0;
constexpr uint8_t ALERT_CALM = 1;
constexpr uint8_t ALERT_HOSTILE = 2;
constexpr uint8_t ALERT_POSTED = 3;
constexpr uint8_t ALERT_GONE = 4;

// ---- Characters: the grid, their state and timers, sight and noticing --------------
// TickTimers groups, words by character.
constexpr uint16_t MELEE_ALARM_DELAY = 102;
constexpr uint16_t MELEE_SHORT_TIMER = 130; // group 3
constexpr uint16_t MELEE_WAIT_TIMER = 144;
// Rule tables of the data image.
constexpr uint16_t MELEE_BASE_STEP_DELAY = 9008;    // byte
constexpr uint16_t MELEE_DISTANCE_TERMS = 9120;     // 15 bytes
constexpr uint16_t MELEE_WORD_TABLE_C = 9160;       // 12 words
constexpr uint16_t MELEE_WORD_TABLE_A = 9184;       // 12 words
constexpr uint16_t MELEE_ACTION_PHASE_STEP = 13346; // 6 bytes by phase
constexpr uint16_t MELEE_SIGHT_RANGE = 14784;       // 2 bytes by mode & 1
// Fields of the characters' code.
constexpr uint16_t MELEE_KIND27_ACTION_COUNT = 13380; // byte
constexpr uint16_t MELEE_SEEN_IN_LINE = 13627;        // byte
constexpr uint16_t MELEE_HERO_TRAIL = 13690;          // 8 words
constexpr uint16_t MELEE_HERO_TRAIL_SLOT = 13706;     // byte
constexpr uint16_t MELEE_SOMEONE_NOTICED = 14788;     // byte
constexpr uint16_t MELEE_ROUTE_MAP_STALE = 18088;     // byte
constexpr uint16_t MELEE_NEAR_HERO = 44716;           // by character
constexpr uint16_t MELEE_BUMP_TIMER = 172;            // TickTimers group 6
constexpr uint16_t MELEE_UPDATE_GATE_TIMER = 200;     // TickTimers group 8
constexpr uint16_t MELEE_HALL_TIMER = 214;            // TickTimers group 9
constexpr uint16_t MELEE_BLOCKED_FACING = 30598;      // by character; 8: the way on was open
constexpr uint16_t MELEE_LAST_TAG = 30606;            // by character
constexpr uint16_t MELEE_HALL_COUNT = 40343;          // by character
// FloorSave: characters 1-6 of each floor in slots 7 * floor + k.
constexpr uint16_t MELEE_SAVED_ACTIVE = 29541;
constexpr uint16_t MELEE_SAVED_FACING = 33046;
constexpr uint16_t MELEE_SAVED_ALERT_STATE = 39773;
constexpr uint16_t MELEE_SAVED_MODE = 39800;
constexpr uint16_t MELEE_SAVED_WOUNDS = 30182;
constexpr uint16_t MELEE_SAVED_LEVEL = 39752;
constexpr uint16_t MELEE_SAVED_ROOM = 30513;
constexpr uint16_t MELEE_SAVED_CELL = 34152; // words

// ---- Files and pictures ------------------------------------------------------------
constexpr uint16_t MELEE_ARCHIVE_HANDLE = 0x4E02;
constexpr uint16_t MELEE_ERRNO = 0x4E75;
constexpr uint16_t MELEE_ERROR_MESSAGES = 0x52E4;
constexpr uint16_t MELEE_ERROR_MESSAGE_COUNT = 0x5330;
constexpr uint16_t MELEE_ARCHIVE_NAME = 0x53FC;
constexpr uint16_t MELEE_PICTURE_SET_NAMES[4] = {0x5406, 0x5412, 0x541E, 0x542A};
constexpr uint16_t MELEE_PICTURE_INPUT_BUFFER = 0x6F60; // 512 bytes
constexpr uint16_t MELEE_PICTURE_ROW_BUFFER = 0x7160;   // 320 bytes
constexpr uint16_t MELEE_PICTURE_INPUT_POSITION = 0x8738;
constexpr uint16_t MELEE_PICTURE_INPUT_END = 0x4E00;
constexpr uint16_t MELEE_PICTURE_HANDLE = 0x72A0;
constexpr uint16_t MELEE_PICTURE_SOURCE = 0x72A2; // offset, then segment
constexpr uint16_t MELEE_REFILL_ROUTINE = 0x9BB2; // offset, then segment
constexpr uint16_t MELEE_PICTURE_WIDTH = 0x6D48;
constexpr uint16_t MELEE_PICTURE_HEIGHT = 0x6D4A;
constexpr uint16_t MELEE_FILE_REFILL = 0xDE76;
constexpr uint16_t MELEE_MEMORY_REFILL = 0xDE32;
// The return prompt.
constexpr uint16_t MELEE_PROMPT_WINDOW_POINTER = 0x4A40;
constexpr uint16_t MELEE_SAVED_INT24_SEGMENT = 0x4A42;
constexpr uint16_t MELEE_SAVED_INT24_OFFSET = 0x4A44;
constexpr uint16_t MELEE_FIND_FCB = 0x4A47;
constexpr uint16_t MELEE_REALM_FILE_NAME = 0x5436;
constexpr uint16_t MELEE_PROMPT_LINE_1 = 0x543E;
constexpr uint16_t MELEE_PROMPT_LINE_2 = 0x5454;
// In segment 1FE7: the critical-error flag and handler.
constexpr uint16_t MELEE_CRITICAL_FLAG = 0x061E;
constexpr uint16_t MELEE_CRITICAL_HANDLER = 0x06CE;

// ---- Characters: route slots, the hero's view, the alarm -------------------------
// RouteSlots: 4 bytes by slot; a ring of 256 room bytes per slot.
constexpr uint16_t MELEE_ROUTE_SLOT_COUNT = 4;
constexpr uint16_t MELEE_ROUTE_VALID = 30590;
constexpr uint16_t MELEE_ROUTE_TARGET_ROOM = 40480;
constexpr uint16_t MELEE_ROUTE_QUEUE = 33120; // 256 bytes by slot
constexpr uint16_t MELEE_ROUTE_QUEUE_HEAD = 30594;
constexpr uint16_t MELEE_ROUTE_QUEUE_TAIL = 35808;
constexpr uint16_t MELEE_ROUTE_LAST_ROOM = 29562;
constexpr uint16_t MELEE_ROUTE_FAR_ROOM = 35132;
constexpr uint16_t MELEE_ROUTE_BUILD_SLOT = 30550;  // byte
constexpr uint16_t MELEE_ROUTE_STEP_BUDGET = 40350; // byte (route_build_budget)
constexpr uint16_t MELEE_ROUTE_MAP_ROOM = 18089;    // byte
constexpr uint16_t MELEE_ROOM_VIEW_MARK = 36136;    // 154 bytes (room_distance)
// The border colour last set.
constexpr uint16_t MELEE_BORDER_COLOUR = 18982; // byte

// ---- Blows, wounds, falls, actions in flight and the mission's deed -------------------
constexpr uint16_t MELEE_HURT_TIMER = MELEE_FALL_TIMER;    // w, TickTimers group 7
constexpr uint16_t MELEE_IN_FIGHT = MELEE_FIGHT_AUX;       // by character
constexpr uint16_t MELEE_ENGAGE_TIMER = MELEE_SHORT_TIMER; // w, TickTimers group 3
constexpr uint16_t MELEE_WITNESS = MELEE_ALERT_PASSED;     // by character
constexpr uint16_t MELEE_HIDER = MELEE_KIND19_MARK;        // by character
constexpr uint16_t MELEE_HERO_DOWN = MELEE_LOST_FLAG;      // byte
constexpr uint16_t MELEE_ACTION_SPEED = MELEE_ACTION_PHASE_STEP;
constexpr uint16_t MELEE_ACTION_TICK_TIMER = 158;    // w, TickTimers group 5
constexpr uint16_t MELEE_WOUND_TABLE = 9054;         // rows of 8 bytes by level
constexpr uint16_t MELEE_BLOW_TABLE = 9094;          // 25 bytes, 5 * mode + mode (the guard)
constexpr uint16_t MELEE_INVULNERABLE = 13671;       // byte, the hero takes no wounds
constexpr uint16_t MELEE_LAST_ATTACKER_MODE = 35143; // by character
constexpr uint16_t MELEE_REACTION_TABLE = 16612;     // 2 rows of 8 bytes
constexpr uint16_t MELEE_REACTION_BIAS = 16628;      // bytes by level
constexpr uint16_t MELEE_POST_WAIT_TABLE = 16632;    // 8 bytes
constexpr uint16_t MELEE_POST_WAIT_BIAS = 16640;     // bytes by level
// The fall records end where the next tables begin.
constexpr uint16_t MELEE_FALL_RECORDS = 300;

// ---- Scene set-up, placing, arrivals, revealing and the ending ---------------------
constexpr uint16_t MELEE_PLACING_SWITCH = 13366;                  // byte of the data image
constexpr uint16_t MELEE_FLOOR_PEOPLE_PLACED = 13368;             // 3 words by floor
constexpr uint16_t MELEE_FLOOR_PEOPLE_LIMIT = 13374;              // 3 words by floor
constexpr uint16_t MELEE_FLOOR_QUOTA_BASE = 13382;                // 8 bytes by melee_level
constexpr uint16_t MELEE_SLOT_FLOOR_BY_SPEED = 13390;             // 2 bytes by slow_machine
constexpr uint16_t MELEE_CONTROL_STATE = 33068;                   // 2 bytes
constexpr uint16_t MELEE_PEOPLE_TABLE = 16654;                    // 4 blocks of 8 by 8 bytes
constexpr uint16_t MELEE_MODE_DELAY_TERMS = 9010;                 // bytes by mode
constexpr uint16_t MELEE_LEVEL_DELAY_TERMS = 9016;                // bytes by level
constexpr uint16_t MELEE_WOUND_DELAY_TERM = 9020;                 // byte
constexpr uint16_t MELEE_RANDOM_DELAY_TERMS = 9022;               // rows of 8 bytes by level
constexpr uint16_t MELEE_REVEALED_THIS_STEP = 44605;              // byte
constexpr uint16_t MELEE_PERIOD_COUNT = 44642;                    // word
constexpr uint16_t MELEE_FRAME_COUNTER = MELEE_BEHAVIOUR_COUNTER; // w, cleared at placing
constexpr uint8_t MELEE_NO_ROOM = 255;
