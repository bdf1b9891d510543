// The table of ended lives for the tests.
#include "tests/support/end_table_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Converts between a list of entries and the file's fixed row of records, leaving each record's
// byte layout to the end_table functions. Writing fills the unused records with the empty mark and
// aborts on too many entries; reading hands back empty records too.
std::vector<uint8_t> end_table_file(const std::vector<EndTableEntry>& entries)
{
    if (entries.size() > end_table::RECORD_COUNT) {
        std::abort();
    }
    std::vector<uint8_t> bytes(end_table::FILE_SIZE, 0);
    for (uint16_t i = 0; i < end_table::RECORD_COUNT; ++i) {
        EndTableRecord r{};
        if (i < entries.size()) {
            const EndTableEntry& e = entries[i];
            // The record starts zeroed, so a shorter name is zero-padded; a longer one is cut at
            // NAME_SIZE.
            std::memcpy(r.name, e.name.data(), std::min<size_t>(e.name.size(), end_table::NAME_SIZE));
            r.province = e.province;
            r.score = e.score;
            r.level = e.level;
        } else {
            r.province = END_TABLE_EMPTY;
        }
        end_table_record_write(r, bytes.data() + end_table::RECORD_SIZE * i);
    }
    return bytes;
}

std::vector<EndTableRecord> end_table_records(const std::vector<uint8_t>& bytes)
{
    std::vector<EndTableRecord> out;
    // Stops before a partial record at the end, so short input gives fewer records.
    for (size_t at = 0; at + end_table::RECORD_SIZE <= bytes.size() && out.size() < end_table::RECORD_COUNT;
         at += end_table::RECORD_SIZE) {
        out.push_back(end_table_record_read(bytes.data() + at));
    }
    return out;
}
