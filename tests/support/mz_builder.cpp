// MZ files for the loader's tests.
#include "tests/support/mz_builder.h"

#include <algorithm>
#include <cstddef>

namespace {
// Stores the low byte first, as the MZ format needs, and checks no bounds: out must already reach
// past at + 1.
void put16(std::vector<uint8_t>& out, std::size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
} // namespace

MzBuilder& MzBuilder::image(std::vector<uint8_t> bytes)
{
    image_ = std::move(bytes);
    return *this;
}

MzBuilder& MzBuilder::entry(uint16_t cs, uint16_t ip)
{
    cs_ = cs;
    ip_ = ip;
    return *this;
}

MzBuilder& MzBuilder::stack(uint16_t ss, uint16_t sp)
{
    ss_ = ss;
    sp_ = sp;
    return *this;
}

MzBuilder& MzBuilder::alloc(uint16_t min_alloc, uint16_t max_alloc)
{
    min_alloc_ = min_alloc;
    max_alloc_ = max_alloc;
    return *this;
}

MzBuilder& MzBuilder::relocation(uint16_t segment, uint16_t offset)
{
    // The arguments come segment first, but the record holds the offset first, the order build()
    // writes into each four-byte entry.
    relocations_.push_back({offset, segment});
    return *this;
}

MzBuilder& MzBuilder::header_paragraphs(uint16_t paragraphs)
{
    header_paragraphs_ = paragraphs;
    return *this;
}

MzBuilder& MzBuilder::table_after_image()
{
    table_after_image_ = true;
    return *this;
}

std::vector<uint8_t> MzBuilder::build() const
{
    std::size_t table = 28;
    // Unless the table goes behind the image it follows the 28 header bytes, and the sum is
    // rounded up to 16-byte paragraphs: two relocations make 36 bytes, so 3 paragraphs.
    std::size_t header_bytes = table + (table_after_image_ ? 0 : relocations_.size() * 4);
    uint16_t paragraphs = static_cast<uint16_t>((header_bytes + 15) / 16);
    // A requested size can only enlarge the header, so the image never starts inside the table.
    if (header_paragraphs_ > paragraphs) {
        paragraphs = header_paragraphs_;
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(paragraphs) * 16 + image_.size(), 0);
    out[0] = 'M';
    out[1] = 'Z';
    // Must be taken before a trailing table is appended, because the size fields are worked out
    // from it.
    std::size_t total = out.size();
    if (table_after_image_) {
        table = total;
        out.resize(total + relocations_.size() * 4, 0);
    }
    // Bytes used in the last 512-byte page (0 when it is full), then the pages rounded up: 1000
    // bytes give 488 and 2.
    put16(out, 2, static_cast<uint16_t>(total % 512));
    put16(out, 4, static_cast<uint16_t>((total + 511) / 512));
    put16(out, 6, static_cast<uint16_t>(relocations_.size()));
    put16(out, 8, paragraphs);
    put16(out, 10, min_alloc_);
    put16(out, 12, max_alloc_);
    put16(out, 14, ss_);
    put16(out, 16, sp_);
    put16(out, 20, ip_);
    put16(out, 22, cs_);
    put16(out, 24, static_cast<uint16_t>(table));
    for (std::size_t i = 0; i < relocations_.size(); ++i) {
        put16(out, table + i * 4, relocations_[i].offset);
        put16(out, table + i * 4 + 2, relocations_[i].segment);
    }
    std::copy(image_.begin(), image_.end(), out.begin() + static_cast<std::ptrdiff_t>(paragraphs) * 16);
    return out;
}
