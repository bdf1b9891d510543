// WARFIELD.EXE for the tests: a plain MZ whose data segment lies 93D0h
// bytes into the image (at 3109h once loaded, DS = SS), with defaults for
// what the battle's C start-up and its routines read: run-time words and
// tables, the state handlers, the set-up's tables, six small formation
// layouts, the kind, image, box, figure, feeler and strike tables, the sine table,
// the colour map and the texts; plus writers for unit records and the
// terrain grid of a loaded data segment.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/program_image_builder.h"

class WarfieldBuilder : public ProgramImageBuilder {
  public:
    static constexpr uint32_t DATA_OFFSET = 0x93D0;
    // The initialised data ends where the start-up's zero area begins.
    static constexpr uint16_t DATA_BYTES = 9894;
    // Free room for the start-up's argument and environment arrays and the
    // run-time's error texts.
    static constexpr uint16_t ARGUMENTS = 9700;
    static constexpr const char* SIGILS = "SIGILS.PIC";
    static const char* const FORMATION_NAMES[6];

    WarfieldBuilder();

    // Formation f's list k: the kinds in placement order; group 0 records
    // are (kind, x, y), group 1 ones add the target and waypoint offsets.
    static const std::vector<std::vector<uint16_t>>& layout_kinds();
    // The DS offset of formation f's record r (0..82).
    static uint16_t layout_record(uint16_t formation, uint16_t record);

  private:
    // The file, picture and drawing layer's words (windows, names, handles).
    void put_shell_words();

    // The frame's, the text box's and the return prompt's words
    // (warfield_presentation.cpp).
    void put_presentation_words();
};

class GameFolder;
// The battle's own files: WARFIELD.EXE and the sigils' picture.
void warfield_kit_write(GameFolder& folder, const WarfieldBuilder& warfield = WarfieldBuilder());

// A unit record's named words, written into the running data segment.
struct UnitWords {
    uint16_t state = 0, kind = 0, men = 0, facing = 0, x = 0, y = 0;
    uint16_t target_x = 0, target_y = 0, target_angle = 0;
    uint16_t contact_unit = 0, target_unit = 0, speed = 0, turn_rate = 0;
    uint16_t fighting_value = 0, morale = 0, full_strength = 0, loss_threshold = 0, missile_record = 0;
};
// Record `number` (0..24) with its number word and the named words; the
// other words 0.
void write_unit(uint16_t number, const UnitWords& w);
// The terrain grid's cell (column, row of the 84 by 54 grid, border
// included) and its every cell.
void write_terrain(uint16_t column, uint16_t row, uint8_t code);
void fill_terrain(uint8_t code);
