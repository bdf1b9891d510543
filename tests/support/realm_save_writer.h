// The strategic game's saved-games file as the format lays it out, for
// the tests: a slot typed from the format's own tables (the slot's fields
// and the 52 rows of data-segment blocks), sharing nothing with the
// program's code. It builds the slot a save of a given data segment and
// HandOverRecord writes, and reads the blocks of a slot back out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaveWriterRow {
    uint16_t slot_offset;
    uint16_t source; // data-segment offset, or the word that holds it
    uint16_t length;
    bool through_pointer;
};

// The 52 rows, in the file's order.
const std::vector<SaveWriterRow>& save_writer_rows();

struct SaveWriterGame {
    std::vector<uint8_t> data_segment; // 65536 bytes
    std::vector<uint8_t> hand_over;    // at least 820 bytes
    uint16_t signature0 = 0, signature1 = 0;
};

constexpr uint32_t SAVE_WRITER_SLOT = 1275, SAVE_WRITER_FILE = 7650;

// The slot a save of the game writes over `old_slot` (1275 bytes: what the
// bytes behind the description and the spare byte keep).
std::vector<uint8_t> save_writer_slot(const SaveWriterGame& game, const std::string& description,
                                      const std::vector<uint8_t>& old_slot);
// The file with slot n replaced.
std::vector<uint8_t> save_writer_file(std::vector<uint8_t> file, int n, const std::vector<uint8_t>& slot);
// Bytes 0 to 819 of the HandOverRecord the slot carries.
std::vector<uint8_t> save_writer_hand_over(const std::vector<uint8_t>& slot);
