// The table of ended lives as the strategic game writes it: the records
// given, then empty ones up to seven. The title's tests list it; the
// strategic game's tests read back what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/programs/end_table.h"

struct EndTableEntry {
    std::string name; // at most 30 bytes are kept
    uint16_t province = END_TABLE_EMPTY;
    int16_t score = 0;
    uint16_t level = 0;
};

// The 252 bytes of the file.
std::vector<uint8_t> end_table_file(const std::vector<EndTableEntry>& entries);
// The records of a file's bytes (as many as it holds whole).
std::vector<EndTableRecord> end_table_records(const std::vector<uint8_t>& bytes);
