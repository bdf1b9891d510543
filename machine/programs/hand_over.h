// Offsets of the 1 KB hand-over record at segment 1942h that the machine
// writes or reads. Bytes +0 to +819 are also part of the saved-game format.
#pragma once

#include <cstdint>

#include "machine/pc/pc_facts.h"

namespace hand_over {
constexpr uint16_t GRAPHICS_DRIVER_FILE = 0; // 13 bytes
constexpr uint16_t SOUND_DRIVER_FILE = 13;   // 11 bytes
constexpr uint16_t GRAPHICS_SEGMENT = 26;
constexpr uint16_t SOUND_SEGMENT = 28;
constexpr uint16_t SERVICES_SEGMENT = 30;
constexpr uint16_t PARK_SEGMENT = 32;
constexpr uint16_t DISPLAY_KIND = 34;
constexpr uint16_t NO_TITLE = 38; // the title reads the word
constexpr uint16_t DUEL_AFTER_MELEE = 40;
constexpr uint16_t DUEL_AFTER_MELEE_MODE = 42;
constexpr uint16_t HAND_OVER_ACTIVE = 44;
constexpr uint16_t VIDEO_MODE_FLAGS = 48; // byte, or-ed into the title's mode request
constexpr uint16_t JOYSTICK_PRESENT = 52; // the title reads the word
constexpr uint16_t RESERVED_53 = 53;      // byte
constexpr uint16_t DIFFICULTY = 54;
constexpr uint16_t GAME_STAGE = 56; // the field battle reads it as the army scale
constexpr uint16_t WORD_56 = GAME_STAGE;
constexpr uint16_t MELEE_MISSION = 58;
constexpr uint16_t MELEE_OUTCOME_SELECTOR = 60;
constexpr uint16_t MELEE_OUTCOME = 62; // words +62 to +74
constexpr uint16_t FIGHT_WON = 76;
constexpr uint16_t FIGHT_LOST = 78;
constexpr uint16_t DUEL_WOUNDED = 84;
// The field battle's losses, in the strategic game's troops once back.
constexpr uint16_t RIVALS_LOSSES = 86;
constexpr uint16_t OWN_LOSSES = 88;
// The practice battle's variant; the battle's set-up word on the way in.
constexpr uint16_t BATTLE_CHOICE = 90;
constexpr uint16_t DUEL_CHOICE = 92; // also the melee's sixth word
constexpr uint16_t MELEE_WORD_96 = 96;
constexpr uint16_t FIGHT_WITHDREW = 98;
// The armies handed to the field battle, divided by its variant.
constexpr uint16_t OWN_ARMY = 100;
constexpr uint16_t RIVAL_ARMY = 102;
constexpr uint16_t PLAYER_SWORDSMANSHIP = 104;
constexpr uint16_t RIVAL_SKILL = 106;
constexpr uint16_t PLAYER_GENERALSHIP = 108;
constexpr uint16_t RIVAL_GENERALSHIP = 110;
// The duel's names of the same words.
constexpr uint16_t PLAYER_WOUNDED = DUEL_WOUNDED;
constexpr uint16_t DUEL_SCENE = DUEL_CHOICE;
constexpr uint16_t OPPONENT_SWORDSMANSHIP = RIVAL_SKILL;
// The field battle's names of the same words.
constexpr uint16_t ENEMY_TROOPS_LOST = RIVALS_LOSSES;
constexpr uint16_t PLAYER_TROOPS_LOST = OWN_LOSSES;
constexpr uint16_t BATTLE_KIND = BATTLE_CHOICE;
constexpr uint16_t PLAYER_TROOPS = OWN_ARMY;
constexpr uint16_t ENEMY_TROOPS = RIVAL_ARMY;
constexpr uint16_t PLAYER_COMBAT_VALUE = PLAYER_GENERALSHIP;
constexpr uint16_t ENEMY_COMBAT_VALUE = RIVAL_GENERALSHIP;
constexpr uint16_t WORD_116 = 116; // the title ends with 0
constexpr uint16_t WORD_118 = 118; // the title ends with 1
// The strategic game's names: the province whose map data is loaded (0:
// none) and 1 while it must be loaded again.
constexpr uint16_t PROVINCE_SHOWN = WORD_116;
constexpr uint16_t PROVINCE_RELOAD = WORD_118;
constexpr uint16_t FULL_GRAPHICS = 122; // 1: the strategic game loads and shows pictures
constexpr uint16_t PERSON_AREA = 124;   // 592 bytes
constexpr uint16_t WORD_716 = 716;      // the title starts with 1
constexpr uint16_t PLAYER_NAME = 724;   // the hero's name
constexpr uint16_t ORIGIN_TEXT_A = 754; // drawn from the title's origin tables
constexpr uint16_t ORIGIN_TEXT_B = 756;
// The strategic game reads the two words as the seat provinces of the
// powers with the owner codes 6 and 7.
constexpr uint16_t OWNER6_SEAT = ORIGIN_TEXT_A;
constexpr uint16_t OWNER7_SEAT = ORIGIN_TEXT_B;
constexpr uint16_t WORD_758 = 758;
constexpr uint16_t WORD_778 = 778;
constexpr uint16_t TRAVEL_STARTED = 780;  // 1 from a journey's start until the walk's set-up
constexpr uint16_t ATTRIBUTE_BONUS = 782; // the title's bonus choice
constexpr uint16_t SOUND_EFFECTS_MODE = 784;
constexpr uint16_t DUEL_RIVAL_NATURE = 786;
constexpr uint16_t OPPONENT_PERSON_WORD = DUEL_RIVAL_NATURE; // the duel's name
constexpr uint16_t START_KIND = 788;
constexpr uint16_t START_WITH_DUEL = 790;
constexpr uint16_t START_WITH_MELEE = 792;
constexpr uint16_t START_WITH_BATTLE = 794;
constexpr uint16_t TITLE_SEEN = 796;
constexpr uint16_t BYTE_798 = 798;
// The melee's fields: what it reads at start, the results it writes, the
// place seeds and the seed ring kept for the game (and saved with it).
constexpr uint16_t MELEE_OBJECTIVE = 42;  // 1: the objective was reached
constexpr uint16_t MELEE_FLOOR_INFO = 56; // byte
constexpr uint16_t MELEE_PLACE_SELECTOR = 60;
constexpr uint16_t MELEE_PLACE_SEEDS[6] = {62, 68, 70, 72, 74, 64}; // by selector 0-5
constexpr uint16_t MELEE_NO_SEED = 0xFFFF;
constexpr uint16_t MELEE_PURSUIT = 82;
constexpr uint16_t MELEE_GONE_COUNT = 86;
constexpr uint16_t BATTLE_TERRAIN = 90;
constexpr uint16_t MELEE_OBJECTIVE_ROOM = 96; // byte
constexpr uint16_t MELEE_FLOOR_RESULT = 120;
constexpr uint16_t MELEE_SEED_RING_INDEX = 798; // byte; FFh: not filled
constexpr uint16_t MELEE_SEED_RING = 800;       // 10 words
constexpr uint16_t MELEE_SEED_RING_SIZE = 10;
constexpr uint16_t SAVED_SIZE = 820;
// The words a restored game leaves as they stood: the drivers' and the park
// segments, the display and video words, the duel flag of a melee, the
// joystick, full graphics and the sound-effects mode. The stage (+56) and
// the level (+54) come from the saved game.
constexpr uint16_t RESTORE_KEPT_WORDS[10] = {
    JOYSTICK_PRESENT, SOUND_EFFECTS_MODE, FULL_GRAPHICS, GRAPHICS_SEGMENT, SERVICES_SEGMENT,
    SOUND_SEGMENT,    PARK_SEGMENT,       DISPLAY_KIND,  VIDEO_MODE_FLAGS, DUEL_AFTER_MELEE};
} // namespace hand_over
