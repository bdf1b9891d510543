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
    // words DS:520, 540, 560) and its texts.
    static constexpr uint16_t MAIN_SCREEN_RECORD = 9000, SECOND_SCREEN_RECORD = 9040,
                              PICTURE_SCREEN_RECORD = 9080, BACKGROUND_SCREEN_RECORD = 9120;
    static constexpr uint16_t TEXTS = 9200;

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
