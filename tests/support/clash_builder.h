// CLASH.EXE for the tests: a plain MZ whose data segment lies 62A0h bytes
// into the image (at 2DF6h once loaded, DS = SS), with defaults for what
// the duel's C start-up and its routines read: run-time words and tables,
// file names, texts, colour records, drawing records and their pointers,
// the decoder's input end, clean span tables, the keyboard's direction
// table, and a small fight (clash_fight.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_image_builder.h"

class ClashBuilder;
// The small fight the kit's duel is fought with (image records, state
// table, move table, masks, tactic tables).
void clash_default_fight(ClashBuilder& clash);

class ClashBuilder : public ProgramImageBuilder {
  public:
    static constexpr uint32_t DATA_OFFSET = 0x62A0;
    // The initialised data ends where the start-up's zero area begins.
    static constexpr uint16_t DATA_BYTES = 11478;
    // The drawing records: the bout's, the background's, the sheet's and
    // the prompt's (each pointed at by its word).
    static constexpr uint16_t DRAW_RECORD = 7790, BACKGROUND_RECORD = 7810, SHEET_RECORD = 7830,
                              PROMPT_RECORD = 7850;
    // Free room for the start-up's argument and environment arrays.
    static constexpr uint16_t ARGUMENTS = 10300;

    static constexpr const char* ARCHIVE = "DUEL.DAT";
    static const std::vector<std::string>& backdrop_names(); // scenes 0-2
    static const std::vector<std::string>& sheet_names();    // kinds 2-5
    static constexpr const char* DISK_FILE = "DISK.A";

    ClashBuilder();

    // A drawing record: page, origin, largest x and y, colour, font.
    ClashBuilder& record(uint16_t offset, uint16_t page, uint16_t x = 0, uint16_t y = 0, uint16_t max_x = 319,
                         uint16_t max_y = 199, uint16_t colour = 15, uint16_t font = 3);
    // Image record n: sheet kind and the frame's border rectangle and anchor.
    ClashBuilder& image(uint16_t n, uint16_t kind, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                        uint16_t hot_x = 0, uint16_t hot_y = 0);
    // The end of the image records: kind FFFFh at record n.
    ClashBuilder& end_images(uint16_t n);
};
