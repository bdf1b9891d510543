// DataArchive files for the tests.
#include "tests/support/data_archive.h"

// Collects entries in call order and lays them out as one archive only in build(), which leaves
// the writer unchanged. Items get their offsets there, while fixed entries keep the given offset
// and add no data. The setters return the writer, so calls can be chained.
DataArchiveWriter& DataArchiveWriter::item(const std::string& name, std::vector<uint8_t> bytes)
{
    auto length = static_cast<uint32_t>(bytes.size());
    entries_.push_back({name, std::move(bytes), false, 0, length});
    return *this;
}

DataArchiveWriter& DataArchiveWriter::entry_at(const std::string& name, uint32_t offset, uint32_t length)
{
    entries_.push_back({name, {}, true, offset, length});
    return *this;
}

DataArchiveWriter& DataArchiveWriter::count(uint16_t n)
{
    count_ = n;
    return *this;
}

std::vector<uint8_t> DataArchiveWriter::build() const
{
    std::vector<uint8_t> out(2 + 24 * entries_.size(), 0);
    // A negative count_ means none was set. A set count changes only this word, not the
    // directory's size.
    uint16_t n = count_ >= 0 ? static_cast<uint16_t>(count_) : static_cast<uint16_t>(entries_.size());
    out[0] = static_cast<uint8_t>(n);
    out[1] = static_cast<uint8_t>(n >> 8);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        size_t at = 2 + 24 * i;
        for (size_t c = 0; c < e.name.size() && c < 12; ++c) {
            out[at + c] = static_cast<uint8_t>(e.name[c]);
        }
        // The directory is already in place, so the current size is where this item's data will
        // start: with two entries the first item lies at 50, and if it has 10 bytes the second
        // lies at 60.
        uint32_t offset = e.fixed ? e.offset : static_cast<uint32_t>(out.size());
        for (int b = 0; b < 4; ++b) {
            out[at + 20 + b] = static_cast<uint8_t>(offset >> (8 * b));
        }
        // The entry's length, which the battle's archive loader checks.
        for (int b = 0; b < 4; ++b) {
            out[at + 16 + b] = static_cast<uint8_t>(e.length >> (8 * b));
        }
        if (!e.fixed) {
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
    }
    return out;
}
