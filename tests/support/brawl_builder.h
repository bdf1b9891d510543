// BRAWL.EXE for the tests: a plain MZ whose data segment lies 10BA0h bytes
// into the image (at 3886h once loaded, DS = SS) and whose second code
// segment lies at FE70h (37B3h), with defaults for what the melee's C
// start-up and its shell read: run-time words and tables, `result_word` 3,
// the TickTimers pointer, the driver file names (EPLATES.BRL for display
// kind 4), the `$` texts of the driver load, the format texts, the far-jump
// opcodes of the driver table, the mission tables, the stick and key
// direction tables, the view-top masks and the int 08h handler's address.
// Also EPLATES.BRL as the MZ overlay the melee loads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/eplates_builder.h"
#include "tests/support/program_image_builder.h"

class BrawlBuilder : public ProgramImageBuilder {
  public:
    static constexpr uint32_t DATA_OFFSET = 0x10BA0;
    static constexpr uint32_t ASM_OFFSET = 0xFE70;
    // The initialised data ends where the start-up's zero area begins.
    static constexpr uint16_t DATA_BYTES = 21832;
    static constexpr uint16_t TIMER_HANDLER = 0x0310;            // in segment 37B3
    static const std::vector<std::string>& driver_names();       // display kinds 0-5
    static const std::vector<std::string>& load_failure_texts(); // the seven, without the `$`
    static constexpr const char* BAD_MISSION_TEXT = "Unknown mission kind %d\r\n";

    BrawlBuilder();

    BrawlBuilder& result_word(uint16_t value);
    BrawlBuilder& building_kind(uint8_t mission, uint8_t kind);
    BrawlBuilder& mission_table_b(uint8_t mission, uint8_t value);
    BrawlBuilder& start_address(uint16_t table, uint16_t row, uint16_t value);
    BrawlBuilder& view_top_mask(uint8_t graphics_kind, uint8_t mask);

    // ---- The file, picture and drawing layer -------------------------------------
    // The prompt's PageWindow (DS:4A40h points at it).
    static constexpr uint16_t PROMPT_WINDOW = 0x4A2E;
    // Rows below the view that count as shown, and the scroll's band, by
    // graphics kind: {0, 2, 0} and {4, 8, 2}.
    static constexpr uint16_t VIEW_EXTRA_LINES = 0x35D4;
    static constexpr uint16_t SCROLL_BAND_LINES = 0x4A28;
    // The data archive, the four pictures the start-up cuts, the strategic
    // program's file as the prompt looks for it, the prompt's two lines.
    static constexpr const char* ARCHIVE = "BRAWL.DAT";
    static const std::vector<std::string>& picture_names();
    // The field holds 8 bytes and the machine's FCB search takes no
    // wildcards: the synthetic image names a file without extension.
    static constexpr const char* REALM_FILE = "REALM";
    static constexpr const char* PROMPT_LINE_1 = "Insert the realm disk";
    static constexpr const char* PROMPT_LINE_2 = "and press a key";

  private:
    void put_shell_words();
    void put_window(uint16_t offset, std::initializer_list<uint16_t> words);
};

// EPLATES.BRL as the melee loads it: the kit's driver image as a plain MZ
// whose header words +40 (the entries' segment) and +42 (its end's segment)
// are relocated, with its end in +42/+44.
std::vector<uint8_t> eplates_overlay(const EplatesOptions& options = eplates_default_options());
