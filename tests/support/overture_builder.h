// OVERTURE.EXE for the tests: a plain MZ whose data segment lies 7830h
// bytes into the image, with defaults for what the title's C start-up and
// its screens read (run-time words and tables, the four TitleWindows, the
// file names, the decoder's input end, clean span tables, texts, the
// timer handler's far address in the code), and room for BSS and stack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/program_image_builder.h"

struct KitWindow {
    uint16_t page = 0, x = 0, y = 0, max_x = 319, max_y = 199;
    uint16_t mode = 0, text_colour = 15, background = 0, font = 3;
};

class OvertureBuilder : public ProgramImageBuilder {
  public:
    static constexpr uint32_t DATA_OFFSET = 0x7830;
    // The initialised data ends where the start-up's zero area begins.
    static constexpr uint16_t DATA_BYTES = 9598;
    // Where the four window records lie (each pointed at by the word behind it).
    static constexpr uint16_t MAIN_RECORD = 66, SECOND_RECORD = 86, BACK_RECORD = 126, SEQUENCE_RECORD = 146;
    // The kit's timer handler in the module's code (segment 1694 at 2E60h).
    static constexpr uint16_t TIMER_HANDLER = 0x0905;
    // Free room of the synthetic image for the start-up's argument and
    // environment arrays and the zone names.
    static constexpr uint16_t ARGUMENTS = 4900;
    // Where the texts of the new-game screens begin.
    static constexpr uint16_t TEXT_POOL = 3000;

    OvertureBuilder();

    OvertureBuilder& window(uint16_t record, const KitWindow& w);
    // The names the kit gives its files (the defaults at DS:986-1212).
    static const std::vector<std::string>& sheet_names();
    static const std::vector<std::string>& sequence_picture_names();
    static const std::vector<std::string>& animation_names();
    static constexpr const char* SHEET_ARCHIVE = "TITLE.DAT";
    static constexpr const char* SEQUENCE_ARCHIVE = "SHOW.DAT";
    // The text page's texts, by offset (DS:1243-1553).
    static const std::vector<std::pair<uint16_t, std::string>>& page_texts();

    // The new-game screens' data: the region item's archive and name, the
    // table of ended lives' file, the default name, the start menu's
    // entries, the regions' texts and neighbours (6 rows of 8 regions).
    static constexpr const char* REGION_ARCHIVE = "MAP.DAT";
    static constexpr const char* REGION_ITEM = "REGIONS";
    static constexpr const char* END_TABLE_FILE = "LIVES.DAT";
    static constexpr const char* DEFAULT_NAME = "NAMELESS";
    static constexpr uint16_t REGION_COUNT = 48, REGION_COLUMNS = 8;
    static const std::vector<std::string>& start_entries();
    static std::string region_name(uint16_t r);
    static std::string region_second_text(uint16_t r);
    static uint8_t neighbour(uint16_t r, int direction);
    // Byte i of the persons at DS:166.
    static uint8_t person_byte(uint16_t i);

  private:
    void new_game_defaults();
};
