// REALM.EXE for the tests: a plain MZ whose 38752-byte data segment lies
// 1A160h bytes into the image (so at 41E2h once loaded), built in code:
// setters at DS offsets (the shared base), defaults for the tables the core
// reads (the screen descriptors, the start texts, the file and picture
// names, the run-time's stream flags), room for the BSS and the stack. The
// persons live in the BSS or the HandOverRecord: `PersonRecord` writes and
// reads them in emulated memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_image_builder.h"

class RealmBuilder : public ProgramImageBuilder {
  public:
    static constexpr uint32_t DATA_OFFSET = 0x1A160;
    static constexpr uint32_t DATA_SIZE = 38752;
    // The initialised data ends where the start-up's zero area begins.
    static constexpr uint16_t DATA_BYTES = 14920;
    // Where the kit puts the three screen descriptors (pointed at by the
    // words DS:520, 540, 560) and its texts: a stretch of the initialised
    // data that no table of the program uses.
    static constexpr uint16_t MAIN_SCREEN_RECORD = 13900, SECOND_SCREEN_RECORD = 13940,
                              PICTURE_SCREEN_RECORD = 13980, BACKGROUND_SCREEN_RECORD = 14020;
    static constexpr uint16_t TEXTS = 14060;

    RealmBuilder();

    // The eight start texts and the names the start opens.
    static const std::vector<std::string>& start_texts();
    static constexpr const char* START_DATA_FILE = "ST.DAT";
    static constexpr const char* START_PICTURE = "BACK.PIC";
    static constexpr const char* RESUME_DATA_FILE = "AG.DAT";
    static constexpr const char* RESUME_PICTURE = "BACKB.PIC";
    static constexpr const char* ALLOC_FAILURE_TEXT = " (realm)";
    // The names of the 39 text fields, in field order.
    static const std::vector<std::string>& field_names();
    // The stage masks of stages 1 to 3.
    static constexpr uint16_t STAGE_MASKS[4] = {0, 0x1000, 0x2000, 0x4000};
    static constexpr const char* GRAPHICS_FILE = "GR.DAT";
    static constexpr const char* PICTURE_LIST_ITEM = "PICLIST";
    static constexpr const char* CELL_LIST_ITEM = "CELLS";
    static constexpr const char* STAGE_FILE = "SG.DAT";
    static constexpr const char* STAGE_TEXT_ITEM = "TEXTS";
    static constexpr const char* STAGE_STYLE_ITEM = "STYLES";
    static constexpr const char* PICTURE_LIBRARY = "SC.LIB";
    static constexpr const char* STARTUP_FILE = "UP.DAT";
    static constexpr const char* STARTUP_PICTURE = "UP.PIC";

    // ---- Maps, travel and files ------------------------------------------
    // The names the maps open, the text at DS:0, the sprite sheet's cuts,
    // the owners' and highlight colours, a grid of neighbours (8 columns of
    // 6 provinces), the province names ("P1".."P48"), name parts ("N1"..),
    // given names ("G0".."G15"), kind-39 texts ("T0".."T3") and the road
    // tables; their texts lie from MAP_TEXTS on (clear of the overview's
    // and the save dialog's texts), the name parts' from MAP_PART_TEXTS.
    static constexpr const char* FILE_ERROR_TEXT = "GAME DATA";
    static constexpr const char* STRATEGIC_MAP_ARCHIVE = "MAPS.LIB";
    static constexpr const char* STRATEGIC_MAP_FILE = "MAP.DAT";
    static constexpr const char* SPRITE_ARCHIVE = "SPR.LIB";
    static constexpr const char* SPRITE_SHEET = "SPRITES.PIC";
    static constexpr const char* PROVINCE_PREFIX = "PR";
    static constexpr const char* PROVINCE_SUFFIX = ".DAT";
    static constexpr const char* PROVINCE_ARCHIVE = "PV.LIB";
    static constexpr uint16_t MAP_TEXTS = 12400, MAP_PART_TEXTS = 14500;
    // Sprite sheet cuts: marker k and walking frame f of row d.
    static uint16_t marker_x(int k) { return static_cast<uint16_t>(20 * (k % 16)); }
    static uint16_t marker_y(int k) { return static_cast<uint16_t>(16 * (k / 16)); }
    static uint16_t walker_x(int d, int f) { return static_cast<uint16_t>(20 * ((4 * d + f) % 16)); }
    static uint16_t walker_y(int d, int f) { return static_cast<uint16_t>(48 + 16 * ((4 * d + f) / 16)); }
    static uint16_t owner_colour(int owner) { return static_cast<uint16_t>(20 + owner); }
    static uint16_t highlight_colour(int colour) { return static_cast<uint16_t>(colour + 40); }
    // The road tables: kind by ground row (rows 0-7 the kinds 7, 1, 9, 8, 2,
    // 3, 4, 5 in every column; other ground none), offer message 270 + kind,
    // victory message 280 + kind, mission 1 + kind, opponent 30 + kind.
    static constexpr uint16_t ROAD_REFERENCE_SKILL[4] = {40, 50, 60, 70};
    static constexpr uint16_t ROAD_OPPONENT_STRENGTH[4] = {0, 20, 30, 40};
    static constexpr uint16_t ROAD_ROW_KINDS[9] = {7, 1, 9, 8, 2, 3, 4, 5, 0};
    void put_road_kind(int row, int column, uint16_t kind);

    // ---- Portraits ----------------------------------------------------------
    // Where person k's 64 by 100 portrait stands on the picture page:
    // persons 0-4 side by side at the top, person 5 (and the places of 6-9)
    // below them.
    static uint16_t portrait_x(int k) { return static_cast<uint16_t>(k < 5 ? 64 * k : k == 5 ? 0 : 64); }
    static uint16_t portrait_y(int k) { return static_cast<uint16_t>(k < 5 ? 0 : 100); }

    // ---- Saved games -------------------------------------------------------
    // The save dialog's texts (the file GAMES.SAV) and the slots' signature.
    static constexpr uint16_t SAVE_SIGNATURE[2] = {0x4B52, 0x5331};
    static constexpr const char* SAVE_FILE = "GAMES.SAV";
    void put_save_texts();

  private:
    void put_map_defaults();
};

// The 96-byte person record.
struct PersonRecord {
    int16_t name_index = 0, age = 0, pending_target = 0, army_rank = 0, turn_flag = 0, province = 0,
            emblem = 0;
    int16_t honor = 0, troops = 0, swordsmanship = 0, generalship = 0, land = 0;
    std::array<uint32_t, 4> family{};
    int16_t location = 0, arrived = 0, travel_mode = 0, pending_code = 18, decision_wait = 0, nature = 0;
    std::array<int16_t, 6> relation1{}, relation2{}, relation3{};
    int16_t event_force = 0, army_strength = 0, effective_strength = 0, strength_margin = 0;

    std::vector<uint8_t> bytes() const;
    static PersonRecord from_bytes(const std::vector<uint8_t>& bytes);
};

enum class PersonAreaKind { live, kept, hand_over };

// Segment and offset of person k's record in an area.
uint16_t person_area_segment(PersonAreaKind area);
uint16_t person_record_offset(PersonAreaKind area, int k);
void write_person(PersonAreaKind area, int k, const PersonRecord& person);
PersonRecord read_person(PersonAreaKind area, int k);
