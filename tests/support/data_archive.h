// Writes the game's DataArchive files for the tests: a count word, a
// directory of 24-byte entries (a 12-byte name, two words the title does
// not read, the item's 32-bit length and offset), then the items' data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DataArchiveWriter {
  public:
    // Names longer than 12 characters keep their first 12.
    DataArchiveWriter& item(const std::string& name, std::vector<uint8_t> bytes);
    // An entry whose offset is given as it stands (past the file, say).
    DataArchiveWriter& entry_at(const std::string& name, uint32_t offset, uint32_t length = 0);
    // A count word other than the number of entries.
    DataArchiveWriter& count(uint16_t n);

    std::vector<uint8_t> build() const;

  private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
        bool fixed = false;
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    std::vector<Entry> entries_;
    int count_ = -1;
};
