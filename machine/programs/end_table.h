// The table of ended lives: one file of 7 records of 36 bytes, written by
// the strategic game at the end of a life and listed by the title, which
// reads it whole. Words are little-endian on disk.
#pragma once

#include <cstdint>
#include <cstring>

namespace end_table {
constexpr uint16_t RECORD_COUNT = 7;
constexpr uint16_t RECORD_SIZE = 36;
constexpr uint16_t FILE_SIZE = RECORD_COUNT * RECORD_SIZE;
constexpr uint16_t NAME = 0; // a zero-ended text in at most 30 bytes
constexpr uint16_t NAME_SIZE = 30;
constexpr uint16_t PROVINCE = 30; // index of the province's second text
constexpr uint16_t SCORE = 32;    // signed: the life's value
constexpr uint16_t LEVEL = 34;
} // namespace end_table

// The province word of an empty record.
constexpr uint16_t END_TABLE_EMPTY = 0xFFFF;

struct EndTableRecord {
    char name[end_table::NAME_SIZE];
    uint16_t province;
    int16_t score;
    uint16_t level;
};

// A record from its 36 bytes as they lie on disk, and back.
inline EndTableRecord end_table_record_read(const uint8_t* bytes)
{
    EndTableRecord r{};
    std::memcpy(r.name, bytes + end_table::NAME, end_table::NAME_SIZE);
    auto word = [&](uint16_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    r.province = word(end_table::PROVINCE);
    r.score = static_cast<int16_t>(word(end_table::SCORE));
    r.level = word(end_table::LEVEL);
    return r;
}

inline void end_table_record_write(const EndTableRecord& r, uint8_t* bytes)
{
    std::memcpy(bytes + end_table::NAME, r.name, end_table::NAME_SIZE);
    auto word = [&](uint16_t at, uint16_t value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    word(end_table::PROVINCE, r.province);
    word(end_table::SCORE, static_cast<uint16_t>(r.score));
    word(end_table::LEVEL, r.level);
}
