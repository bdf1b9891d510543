// The strategic program's data segment (41E2h): one constant per DS offset,
// named as the program names the field. The places the machine touches are
// in machine/programs/realm_segment.h; this header extends them.
#pragma once

#include <cstdint>

#include "machine/programs/realm_segment.h"

// ---- Start, system and the hand-over to the fights -----------------------

// Far pointer (offset, then segment) to the HandOverRecord.
constexpr uint16_t REALM_HANDOVER_PTR = 34112;
// Far pointers to the live, the kept and the hand-over's person area.
constexpr uint16_t REALM_LIVE_AREA_PTR = 32678;
constexpr uint16_t REALM_KEPT_AREA_PTR = 32568;
constexpr uint16_t REALM_HAND_OVER_AREA_PTR = 23490;
// Bytes of the Strategic Map, the options menu and the walk; the hot keys'
// state word. Cleared at start when no joystick is present.
constexpr uint16_t REALM_JOYSTICK_STATE_MAP = 28400; // also the walk's REALM_STICK_DIRECTION
constexpr uint16_t REALM_JOYSTICK_STATE_WALK = 28401;
constexpr uint16_t REALM_HOTKEY_STATE = 31010; // also the walk's REALM_STICK_BUTTON
// Bytes: the video-mode flags of the hand-over and the mode value; the two
// are or-ed into the mode-13h call.
constexpr uint16_t REALM_VIDEO_MODE_FLAGS = 31018;
constexpr uint16_t REALM_VIDEO_MODE_VALUE = 34634;
constexpr uint16_t REALM_SUCCESSOR_INSTALLED = 31886;
constexpr uint16_t REALM_PLAYER_SENT_HOME = 32572;
constexpr uint16_t REALM_CAMPAIGN_MADE = 33068;
constexpr uint16_t REALM_PLAYER_OLD_AGE = 34118;
constexpr uint16_t REALM_NEWS_FLAG = 31854;
constexpr uint16_t REALM_TURN_COUNTER = 31642;
// Words holding the near pointers of the screen descriptors.
constexpr uint16_t REALM_MAIN_SCREEN = 520;
constexpr uint16_t REALM_SECOND_SCREEN = 540;
constexpr uint16_t REALM_PICTURE_SCREEN = 560;
// The background screen's window word (page 1): also the maps' work screen and
// the source page of the emblems' copy (REALM_WORK_SCREEN, REALM_EMBLEM_SOURCE_PAGE).
constexpr uint16_t REALM_BACKGROUND_SCREEN = 580;
// Words of a screen descriptor: its text colour and its page word.
constexpr uint16_t REALM_SCREEN_COLOUR = 12;
constexpr uint16_t REALM_SCREEN_PAGE = 16;
// Eight start texts, one drawn at random while the program sets up.
constexpr uint16_t REALM_START_TEXTS = 370;
constexpr uint16_t REALM_START_TEXT_COUNT = 8;
// Data file and picture of the start and of the return from a fight.
constexpr uint16_t REALM_START_DATA_FILE = 351;
constexpr uint16_t REALM_START_PICTURE = 358;
constexpr uint16_t REALM_RESUME_DATA_FILE = 7212;
constexpr uint16_t REALM_RESUME_PICTURE = 7219;
// The picture palette words handed to graphics entry 25.
constexpr uint16_t REALM_START_PALETTE_A = 402, REALM_START_PALETTE_B = 386;
constexpr uint16_t REALM_RESUME_PALETTE_A = 7196, REALM_RESUME_PALETTE_B = 7180;
constexpr uint16_t REALM_OWNER6_EMBLEM = 32992;
constexpr uint16_t REALM_OWNER7_EMBLEM = 32994;
// The fight asked of the hand-over (1 duel, 2 field battle, 3 melee), and
// the divisor of the armies handed to a field battle.
constexpr uint16_t REALM_FIGHT_KIND = 15774;
constexpr uint16_t REALM_BATTLE_VARIANT = 15776;
constexpr uint16_t REALM_FIGHT_SETUP_FLAG = 582; // also the walk's REALM_MISSION_FLAG
// Byte of the initialised data; nothing in the program sets it.
constexpr uint16_t REALM_ABORT_FLAG = 12378;
// RtlRandomState, low word first.
constexpr uint16_t REALM_RANDOM_STATE = 13564;
// The second text of the out-of-memory message.
constexpr uint16_t REALM_ALLOC_FAILURE_TEXT = 13262;
// The decision chosen (18: none) and the person it aims at.
constexpr uint16_t REALM_DECISION_CODE = 24770;
constexpr uint16_t REALM_DECISION_NONE = 18;
constexpr uint16_t REALM_CHOSEN_PERSON = 32990;
// Messages of the practice fights and of the end of the game.
constexpr uint16_t REALM_MESSAGE_PRACTICE_DUEL = 292;
constexpr uint16_t REALM_MESSAGE_PRACTICE_MELEE = 294;
constexpr uint16_t REALM_MESSAGE_PRACTICE_BATTLE = 296;
constexpr uint16_t REALM_MESSAGE_END_OF_GAME = 263;
// The first word behind the initialised data: cleared at every pass of the
// turn loop.
constexpr uint16_t REALM_BSS_START = 14920;

// ---- Persons and the realm state -----------------------------------------

// The live area (`realm_persons`) and the kept area (`realm_kept_persons`):
// six records of 96 bytes and a tail of eight words.
constexpr uint16_t REALM_PERSONS = 31976;
constexpr uint16_t REALM_KEPT_PERSONS = 25918;
constexpr uint16_t REALM_PERSON_RECORD_SIZE = 96;
constexpr uint16_t REALM_PERSON_AREA_SIZE = 592;
constexpr int REALM_PERSON_SLOTS = 6;
// Fields of a PersonRecord.
constexpr uint16_t REALM_PERSON_NAME_INDEX = 0;
constexpr uint16_t REALM_PERSON_AGE = 2;
constexpr uint16_t REALM_PERSON_PENDING_TARGET = 4;
constexpr uint16_t REALM_PERSON_ARMY_RANK = 6;
constexpr uint16_t REALM_PERSON_TURN_FLAG = 8;
constexpr uint16_t REALM_PERSON_PROVINCE = 10;
constexpr uint16_t REALM_PERSON_EMBLEM = 12;
constexpr uint16_t REALM_PERSON_HONOR = 14;
constexpr uint16_t REALM_PERSON_TROOPS = 16;
constexpr uint16_t REALM_PERSON_SWORDSMANSHIP = 18;
constexpr uint16_t REALM_PERSON_GENERALSHIP = 20;
constexpr uint16_t REALM_PERSON_LAND = 22;
constexpr uint16_t REALM_PERSON_FAMILY = 24; // four 32-bit FamilySlot values
constexpr uint16_t REALM_PERSON_LOCATION = 40;
constexpr uint16_t REALM_PERSON_ARRIVED = 42;
constexpr uint16_t REALM_PERSON_TRAVEL_MODE = 44;
constexpr uint16_t REALM_PERSON_PENDING_CODE = 46;
constexpr uint16_t REALM_PERSON_DECISION_WAIT = 48;
constexpr uint16_t REALM_PERSON_NATURE = 50;
constexpr uint16_t REALM_PERSON_RELATION1 = 52;
constexpr uint16_t REALM_PERSON_RELATION2 = 64;
constexpr uint16_t REALM_PERSON_RELATION3 = 76;
constexpr uint16_t REALM_PERSON_EVENT_FORCE = 88;
constexpr uint16_t REALM_PERSON_ARMY_STRENGTH = 90;
constexpr uint16_t REALM_PERSON_EFFECTIVE_STRENGTH = 92;
constexpr uint16_t REALM_PERSON_STRENGTH_MARGIN = 94;
// The area's tail words, from the area's start.
constexpr uint16_t REALM_AREA_CHALLENGER_STRENGTH = 576;
constexpr uint16_t REALM_AREA_CHALLENGER_KIND = 578;
constexpr uint16_t REALM_AREA_THREAT_STRENGTH = 580;
constexpr uint16_t REALM_AREA_THREAT_KIND = 582;
constexpr uint16_t REALM_AREA_PARTICIPANT = 586;
constexpr uint16_t REALM_AREA_PERIOD_COUNTER = 588;
constexpr uint16_t REALM_DISPATCH_MODE = 896;
constexpr uint16_t REALM_FAMILY_NAME_TEXTS = 908;
constexpr uint16_t REALM_HONOR_BONUS_TABLE = 1282;
constexpr uint16_t REALM_PLAN_COUNTDOWN = 1298;
constexpr uint16_t REALM_GIVEN_NAME_TEXTS = 5070; // also REALM_GIVEN_NAME_TABLE
constexpr uint16_t REALM_NEIGHBOUR_TABLE = 8236;  // also REALM_PROVINCE_NEIGHBOURS
// ProvinceOwners: byte p for province p = 1 to 48; 8 for nobody.
constexpr uint16_t REALM_PROVINCE_OWNERS = 23498;
constexpr uint8_t PROVINCE_UNOWNED = 8;
constexpr int REALM_PROVINCES = 48;
constexpr uint16_t REALM_OWNER6_SEAT = 25372;
constexpr uint16_t REALM_OWNER7_SEAT = 25374;
constexpr uint16_t REALM_CLAN_COUNTDOWNS = 25376;
constexpr uint16_t REALM_PERSON_PLANS = 31892; // six 14-byte PersonPlan entries
constexpr uint16_t REALM_PERSON_PLAN_SIZE = 14;
constexpr uint16_t REALM_PERSON_ACTIVE_FLAGS = 32998;
constexpr uint16_t REALM_PERSON_COUNT = 33062;
constexpr uint16_t REALM_GAME_STAGE = 33064;
constexpr uint16_t REALM_LEVEL = 34106;
// Told changes and the emblems: the panel's data file and picture, the
// name parts of the three emblem series, the slots' x and y words (slot t
// at + 2t), the pages of the copy, and the words choosing the series of
// persons 4 and 5.
constexpr uint16_t REALM_EMBLEM_PANEL_FILE = 1401;
constexpr uint16_t REALM_EMBLEM_PANEL_PICTURE = 1408;
constexpr uint16_t REALM_EMBLEM_PREFIX_1 = 1460;
constexpr uint16_t REALM_EMBLEM_PREFIX_2 = 1465;
constexpr uint16_t REALM_EMBLEM_PREFIX_3 = 1471;
constexpr uint16_t REALM_EMBLEM_SUFFIX = 1476;
constexpr uint16_t REALM_EMBLEM_SLOT_X = 1420;
constexpr uint16_t REALM_EMBLEM_SLOT_Y = 1440;
// The copy runs from REALM_BACKGROUND_SCREEN to REALM_PICTURE_SCREEN (once
// REALM_EMBLEM_SOURCE_PAGE and REALM_EMBLEM_DESTINATION_PAGE).
constexpr uint16_t REALM_SLOT4_INITIAL = 32988;

// ---- Creation, stages, turns and the dispatcher --------------------------

// The creation's tables: the class bases (word 1056 + 2c), the twenty
// modifiers, the nature rows (20 signed bytes per class) and the four
// province bonus tables (one unsigned byte per province).
constexpr uint16_t REALM_CLASS_BASE_TABLE = 1056;
constexpr uint16_t REALM_MODIFIER_TABLE = 1068;
constexpr uint16_t REALM_NATURE_TABLE = 1088;
constexpr uint16_t REALM_PROVINCE_SWORD_BONUS = 8036;
constexpr uint16_t REALM_PROVINCE_GENERAL_BONUS = 8086;
constexpr uint16_t REALM_PROVINCE_HONOR_BONUS = 8136;
constexpr uint16_t REALM_PROVINCE_LAND_BONUS = 8186;
constexpr uint16_t REALM_LAST_RANK = 33066; // FFFFh: none told yet
constexpr uint16_t REALM_CHALLENGE_REFUSED = 25364;
// Tail words of the live area.
constexpr uint16_t REALM_CHALLENGER_STRENGTH = REALM_PERSONS + REALM_AREA_CHALLENGER_STRENGTH; // 32552
constexpr uint16_t REALM_THREAT_STRENGTH = REALM_PERSONS + REALM_AREA_THREAT_STRENGTH;         // 32556
// REALM_LIVE_PARTICIPANT is also the walk's REALM_STAGE3_TRAVEL_WORD.
constexpr uint16_t REALM_LIVE_PARTICIPANT = REALM_PERSONS + REALM_AREA_PARTICIPANT;  // 32562
constexpr uint16_t REALM_PERIOD_COUNTER = REALM_PERSONS + REALM_AREA_PERIOD_COUNTER; // 32564
// Tail words of the kept area: the participant of the rotation and the two
// words that offer decisions 0 and 2.
constexpr uint16_t REALM_PARTICIPANT = REALM_KEPT_PERSONS + REALM_AREA_PARTICIPANT; // 26504
constexpr uint16_t REALM_KEPT_CHALLENGER_STRENGTH = REALM_KEPT_PERSONS + REALM_AREA_CHALLENGER_STRENGTH;
constexpr uint16_t REALM_KEPT_THREAT_STRENGTH = REALM_KEPT_PERSONS + REALM_AREA_THREAT_STRENGTH;
// The decision table: 24 entries of code, travel mode, place rule, wait;
// the weights (words) and the bases and honor factors (signed bytes).
constexpr uint16_t REALM_DECISION_TABLE = 584;
constexpr uint16_t REALM_DECISION_ENTRY_SIZE = 8;
constexpr int REALM_DECISION_ENTRIES_COUNT = 24;
constexpr uint16_t REALM_DECISION_WEIGHTS = 776;
constexpr uint16_t REALM_DECISION_BASES = 824;
constexpr uint16_t REALM_DECISION_HONOR_FACTORS = 848;
constexpr uint16_t REALM_DECISION_ALT_HONOR_FACTORS = 872;
constexpr uint16_t REALM_WHIM_COUNTDOWNS = 25906;
constexpr uint16_t REALM_PERIOD_LIMIT = 33070;
constexpr uint16_t REALM_NEW_RIVAL_DELAY = 25370;
constexpr uint16_t REALM_UPRISINGS_ENABLED = 1210;
constexpr uint16_t REALM_DISPATCH_DONE = 31014;
constexpr uint16_t REALM_RECALLED_HOME = 23494;
constexpr uint16_t REALM_DECISION_TARGETS = 23548;
constexpr uint16_t REALM_DECISION_ENTRIES = 31862;
constexpr uint16_t REALM_DECISION_PLACES = 33050;
constexpr uint16_t REALM_LAND_GAIN_TALLY = 1564;
constexpr uint16_t REALM_DECISION1_FAVOURED = 1608;
constexpr uint16_t REALM_DECISION150_TAKEN = 33080;
constexpr uint16_t REALM_CHOICE_WORD_25366 = 25366;
constexpr uint16_t REALM_PLAYER_JUST_MARRIED = 34642;
constexpr uint16_t REALM_HONOR_SNAPSHOT = 28404;
constexpr uint16_t REALM_CANDIDATE_NAME = 31856; // also REALM_RANDOM_PAIR_WORD, a text field's random pair
constexpr uint16_t REALM_CANDIDATE_HOUSE = 23560;
constexpr uint16_t REALM_MENU_RESULT = 32676; // also REALM_TRAVEL_MENU_ANSWER
// The far text slot the menus show (index, then the 4-byte pointers) and
// the three texts of the home menu.
// REALM_FAR_TEXT_SLOT also REALM_MENU_LINE_SLOTS: five words naming the text
// numbers that callers rewrite in place. REALM_FAR_TEXT_SLOTS also
// REALM_TEXT_TABLE (text_slot_pointers).
constexpr uint16_t REALM_FAR_TEXT_SLOT = 898;
constexpr uint16_t REALM_FAR_TEXT_SLOTS = 28906;
constexpr uint16_t REALM_HOME_TEXT_EARLY = 916;
constexpr uint16_t REALM_HOME_TEXT_SENT_HOME = 933;
constexpr uint16_t REALM_HOME_TEXT_CLAIM = 950;
constexpr uint16_t REALM_CLAIM_PROVINCE = 28;
// The numbers the rank messages show, a signed byte per rank.
constexpr uint16_t REALM_RANK_NUMBERS = 1300;
// The words a waiting box sets before the scroll is drawn, and the sound
// answer of the scroll's last drawing.
constexpr uint16_t REALM_MESSAGE_PARAM1 = 25368;
constexpr uint16_t REALM_SCROLL_SOUND_OVERRIDE = 34108;
constexpr uint16_t REALM_MESSAGE_PARAM2 = 25904;
constexpr uint16_t REALM_MESSAGE_PARAM3 = 31540;
constexpr uint16_t REALM_MESSAGE_RANDOM_TEXT = 34636;
constexpr uint16_t REALM_MESSAGE_RANDOM_NAME = 31852;
constexpr uint16_t REALM_SCROLL_SOUND_RESULT = 27714;

// ---- The fights that decide, the clans, new rivals, seasons, ageing, ----
// ---- families, the succession and the end of a life -------------------

// The decisive fights: the melee a rival offered the player (145), by slot.
constexpr uint16_t REALM_CHALLENGE_OFFERED = 1540;
// The kind of the coming stage change (0 to 2) and the one before it.
constexpr uint16_t REALM_STAGE_CHANGE_KIND = 36690;
constexpr uint16_t REALM_LAST_STAGE_CHANGE_KIND = 27720;
// The clans' campaigns.
constexpr uint16_t REALM_PLAYER_CONQUERED = 31022;
constexpr uint16_t REALM_CAMPAIGN_TROOP_PERCENT = 14928;
constexpr uint16_t REALM_EXPANSION_CHANCES = 1576;
constexpr uint16_t REALM_EXPANSION_TROOPS = 1592;
constexpr uint16_t REALM_OWNER6_FILE = 1624;
constexpr uint16_t REALM_OWNER7_FILE = 1631;
// New rivals: the files opened around the emblem of a rebel, of a lord over
// owner 6's or 7's lands and of a lord in a free province.
constexpr uint16_t REALM_REBEL_FILE = 1212;
constexpr uint16_t REALM_LORD_FILE = 1219;
constexpr uint16_t REALM_FREE_LORD_FILE = 1226;
// The season's events.
constexpr uint16_t REALM_CHALLENGER_KIND = REALM_PERSONS + REALM_AREA_CHALLENGER_KIND; // 32554
constexpr uint16_t REALM_THREAT_KIND = REALM_PERSONS + REALM_AREA_THREAT_KIND;         // 32558
constexpr uint16_t REALM_LAST_CHALLENGER_KIND = 31884;
constexpr uint16_t REALM_LAST_THREAT_KIND = 31890;
constexpr uint16_t REALM_FORCE_KIND = 31016;
constexpr uint16_t REALM_LAST_FORCE_KIND = 31888;
constexpr uint16_t REALM_LAST_FORCE_PERSON = 7306;
constexpr uint16_t REALM_CHALLENGE_SKILL_TABLE = 1532;
// The style of the last message scroll drawn (the screens write it).
constexpr uint16_t REALM_LAST_SCROLL_TEXT = 34632; // also REALM_LAST_SCROLL_STYLE
// The ageing and the period clock.
constexpr uint16_t REALM_PERIOD_COUNTDOWN = 27784;
constexpr uint16_t REALM_KEPT_PERIOD_COUNTER = REALM_KEPT_PERSONS + REALM_AREA_PERIOD_COUNTER; // 26506
// The wedding candidate.
constexpr uint16_t REALM_CANDIDATE_COUNTDOWN = 32586;
constexpr uint16_t REALM_CANDIDATE_HONOR = 31538; // also REALM_HONOR_WORD, a text field's honor
constexpr uint16_t REALM_CANDIDATE_PRICE = 31020;
constexpr uint16_t REALM_LAST_CANDIDATE_KIND = 7292;
constexpr uint16_t REALM_CANDIDATE_TEXTS = 7294;
// The son's name entry: palette words, heading, foot text, start text, the
// default name, and where the entry leaves the name.
constexpr uint16_t REALM_NAME_ENTRY_PALETTE_A = 7324, REALM_NAME_ENTRY_PALETTE_B = 7308;
constexpr uint16_t REALM_NAME_ENTRY_HEADING = 7232;
constexpr uint16_t REALM_NAME_ENTRY_FOOT = 7251;
constexpr uint16_t REALM_NAME_ENTRY_START = 7277;
constexpr uint16_t REALM_NAME_ENTRY_DEFAULT = 7278;
// REALM_NAME_ENTRY_TEXT is also where a person's name is composed
// (REALM_PERSON_NAME_TEXT, name_text).
constexpr uint16_t REALM_NAME_ENTRY_TEXT = 30906;
// A shared scratch text: the seasons' and the final screen's text buffer, the
// screens' work text and the maps' scratch text (REALM_WORK_TEXT, REALM_SCRATCH_TEXT).
constexpr uint16_t REALM_TEXT_BUFFER = 28406;
// The succession: the claims' rank bonus, the ranking lines, the option
// texts of the side menu and their far slots, the successor's file.
constexpr uint16_t REALM_CLAIM_RANK_BONUS = 7340;
constexpr uint16_t REALM_RANKING_TEXTS = 1482;
constexpr uint16_t REALM_SIDE_TEXT_A1 = 7350, REALM_SIDE_TEXT_A2 = 7368, REALM_SIDE_TEXT_B1 = 7370,
                   REALM_SIDE_TEXT_B2 = 7388;
constexpr uint16_t REALM_SIDE_SLOT_A = 900, REALM_SIDE_SLOT_B = 902;
constexpr uint16_t REALM_SUCCESSOR_FILE = 7390;
// The end of a life: the score, the start scores by level (signed bytes),
// the text tables by son state, level and rank, the province names.
constexpr uint16_t REALM_SCORE = 15778; // also REALM_FINAL_SCORE
constexpr uint16_t REALM_START_SCORES = 7970;
constexpr uint16_t REALM_SON_TEXTS = 7974;
constexpr uint16_t REALM_LEVEL_TEXTS = 7980;
constexpr uint16_t REALM_RANK_TEXTS = 7988;
// The name parts (REALM_NAME_PART_TEXTS, REALM_PROVINCE_NAME_PARTS).
constexpr uint16_t REALM_PROVINCE_NAME_TEXTS = 4972;
constexpr uint16_t REALM_VALUE_TEXT = 32938; // where a keyword's value is left; also REALM_FIELD_VALUE
// The EndTable in the data segment and its file's names and modes.
constexpr uint16_t REALM_END_TABLE = 32686;
constexpr uint16_t REALM_END_TABLE_READ_NAME = 7836, REALM_END_TABLE_READ_MODE = 7833;
constexpr uint16_t REALM_END_TABLE_WRITE_NAME = 7906, REALM_END_TABLE_WRITE_MODE = 7903;
// The final screen's file and picture, palette words, images and texts.
constexpr uint16_t REALM_FINAL_FILE = 7532, REALM_FINAL_PICTURE = 7539;
constexpr uint16_t REALM_FINAL_PALETTE_A = 8004, REALM_FINAL_PALETTE_B = 8020;
// Also REALM_FINAL_IMAGE_SMALL and REALM_FINAL_IMAGE_LARGE.
constexpr uint16_t REALM_FINAL_CORNER_IMAGE = 32682, REALM_FINAL_SIDE_IMAGE = 34116;
constexpr uint16_t REALM_FINAL_NO_FILE_TEXT = 7846;
constexpr uint16_t REALM_FINAL_TABLE_TITLE = 7916;

// The provinces' run lists (the Strategic Map's shapes): far pointers, 4 bytes a
// province, read by the maps and the Strategic Map screen.
constexpr uint16_t REALM_PROVINCE_RUNS = 31656;
// The Strategic Map's owner and highlight colours, read by both.
constexpr uint16_t REALM_OWNER_COLOURS = 7050, REALM_HIGHLIGHT_COLOURS = 7068;
// The provinces' word texts (also REALM_PROVINCE_NAME_TABLE).
constexpr uint16_t REALM_PROVINCE_WORD_TEXTS = 4866;
// The province map's marker images, 42 words (also REALM_MARKER_IMAGES), and the
// far pointers of its data (also REALM_PROVINCE_DATA_BUFFER).
constexpr uint16_t REALM_PROVINCE_IMAGES_WORD = 32588, REALM_PROVINCE_DATA_PTR = 34638;
// One pair of words: the overview's portrait x and y and the walk's place card
// x and y (REALM_PLACE_CARD_X, REALM_PLACE_CARD_Y).
constexpr uint16_t REALM_PORTRAIT_X = 15800, REALM_PORTRAIT_Y = 15802;
