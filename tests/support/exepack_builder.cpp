// EXEPACK files for the loader's tests. The unpacker reads the stream
// backwards, so blocks are written in image order and the first one carries
// the "last block" bit.
#include "tests/support/exepack_builder.h"

#include <cstddef>
#include <cstring>

namespace {
// Packs a program image into EXEPACK blocks and wraps the result in an MZ file. The setters only
// store values and return the builder for chaining; build() takes the stream from pack() or from
// packed_stream(), applies the chosen damage, pads to a paragraph and appends the record, filler
// code, message and relocation lists. The outer MZ header enters at the record's segment, while
// the program's own entry and stack travel inside the record.
constexpr uint32_t MIN_FILL = 5;
// A block's count is one 16-bit word, so longer runs and copies are split over several blocks.
constexpr uint32_t MAX_COUNT = 0xFFFF;

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
} // namespace

ExepackBuilder& ExepackBuilder::image(std::vector<uint8_t> bytes)
{
    image_ = std::move(bytes);
    return *this;
}

ExepackBuilder& ExepackBuilder::entry(uint16_t cs, uint16_t ip)
{
    cs_ = cs;
    ip_ = ip;
    return *this;
}

ExepackBuilder& ExepackBuilder::stack(uint16_t ss, uint16_t sp)
{
    ss_ = ss;
    sp_ = sp;
    return *this;
}

ExepackBuilder& ExepackBuilder::alloc(uint16_t min_alloc, uint16_t max_alloc)
{
    min_alloc_ = min_alloc;
    max_alloc_ = max_alloc;
    return *this;
}

ExepackBuilder& ExepackBuilder::relocation(uint16_t segment, uint16_t offset)
{
    // The braces take the offset first, the reverse of this method's parameters.
    relocations_.push_back({offset, segment});
    return *this;
}

ExepackBuilder& ExepackBuilder::verbatim(uint32_t bytes)
{
    verbatim_ = bytes;
    return *this;
}

ExepackBuilder& ExepackBuilder::unpacked_paragraphs(uint16_t paragraphs)
{
    unpacked_paragraphs_ = paragraphs;
    return *this;
}

ExepackBuilder& ExepackBuilder::packed_stream(std::vector<uint8_t> bytes)
{
    packed_stream_ = std::move(bytes);
    return *this;
}

ExepackBuilder& ExepackBuilder::damage(ExepackDamage kind)
{
    damage_ = kind;
    return *this;
}

std::vector<uint8_t> ExepackBuilder::unpacked() const
{
    std::vector<uint8_t> out = image_;
    // Rounds up to whole paragraphs: 20 bytes become 32, and an empty image stays empty.
    out.resize((out.size() + 15) / 16 * 16, 0);
    return out;
}

// For example, 01 02 and fourteen zeros, with nothing verbatim, become 01 02 02 00 B3 and then 00
// 0E 00 B0.
std::vector<uint8_t> ExepackBuilder::pack() const
{
    std::vector<uint8_t> data = unpacked();
    uint32_t size = static_cast<uint32_t>(data.size());
    uint32_t start = verbatim_ < size ? verbatim_ : size;
    std::vector<uint8_t> out(data.begin(), data.begin() + start);
    std::size_t first_command = 0;
    bool any = false;
    // Count and command go behind the block's data because a backwards reader must meet the
    // command first. The position of the earliest command is kept, since that block is read last.
    auto close_block = [&](uint16_t count, uint8_t command) {
        put16(out, count);
        out.push_back(command);
        if (!any) {
            first_command = out.size() - 1;
            any = true;
        }
    };
    // Bytes from copy_from up to the scan position are not yet written; they must go out before a
    // fill block, or the image order breaks.
    uint32_t copy_from = start;
    auto flush_copy = [&](uint32_t to) {
        while (copy_from < to) {
            uint32_t count = to - copy_from < MAX_COUNT ? to - copy_from : MAX_COUNT;
            out.insert(out.end(), data.begin() + copy_from, data.begin() + copy_from + count);
            close_block(static_cast<uint16_t>(count), 0xB2);
            copy_from += count;
        }
    };
    uint32_t i = start;
    while (i < size) {
        uint32_t run = 1;
        while (i + run < size && data[i + run] == data[i] && run < MAX_COUNT) {
            ++run;
        }
        // A fill block takes four bytes whatever its length, so a shorter run saves nothing and
        // stays among the bytes to copy.
        if (run < MIN_FILL) {
            i += run;
            continue;
        }
        flush_copy(i);
        out.push_back(data[i]);
        close_block(static_cast<uint16_t>(run), 0xB0);
        i += run;
        copy_from = i;
    }
    flush_copy(size);
    // With nothing to pack, an empty copy block still supplies a command to carry the last-block
    // bit.
    if (!any) {
        close_block(0, 0xB2);
    }
    out[first_command] |= 1;
    return out;
}

std::vector<uint8_t> ExepackBuilder::build() const
{
    std::vector<uint8_t> stream = packed_stream_ ? *packed_stream_ : pack();
    // Damage comes before the padding, while the last three bytes are still the count and command
    // of the block read first. A stream given by the caller must be long enough for the damage
    // chosen.
    switch (damage_) {
    case ExepackDamage::bad_command:
        stream.back() = 0xB4;
        break;
    case ExepackDamage::last_block_gap:
        stream.insert(stream.begin(), 0x00);
        break;
    case ExepackDamage::count_too_large:
        stream[stream.size() - 3] = 0xFF;
        stream[stream.size() - 2] = 0xFF;
        break;
    case ExepackDamage::short_stream:
        stream = {0x00, 0xB1};
        break;
    default:
        break;
    }
    // Padding that the unpacker strips.
    while (stream.size() % 16 != 0) {
        stream.push_back(0xFF);
    }
    // The padded length is a whole number of paragraphs, so the record starts at offset 0 of this
    // segment.
    uint16_t header_cs = static_cast<uint16_t>(stream.size() / 16);
    std::vector<uint8_t> packed = stream;
    std::size_t record = packed.size();
    put16(packed, ip_);
    put16(packed, cs_);
    put16(packed, 0);
    put16(packed, 0); // patched below: the packer's own size
    put16(packed, sp_);
    put16(packed, ss_);
    put16(packed,
          unpacked_paragraphs_ ? *unpacked_paragraphs_ : static_cast<uint16_t>(unpacked().size() / 16));
    put16(packed, 1);
    packed.push_back('R');
    packed.push_back('B');
    // Where the packer's unpacking code stands.
    packed.insert(packed.end(), 8, 0x90);
    if (damage_ != ExepackDamage::missing_text) {
        const char* text = "Packed file is corrupt";
        packed.insert(packed.end(), text, text + std::strlen(text));
    }
    std::vector<std::vector<uint16_t>> lists(16);
    for (const MzRelocation& relocation : relocations_) {
        // Each list covers 64 KB of the image: 1234:0010 is linear 0x12350, so it goes to list 1
        // as 0x2350.
        uint32_t linear = static_cast<uint32_t>(relocation.segment) * 16 + relocation.offset;
        lists[(linear >> 16) & 15].push_back(static_cast<uint16_t>(linear));
    }
    for (std::size_t k = 0; k < lists.size(); ++k) {
        uint16_t count = static_cast<uint16_t>(lists[k].size());
        if (damage_ == ExepackDamage::relocation_count && k + 1 == lists.size()) {
            ++count;
        }
        put16(packed, count);
        for (uint16_t offset : lists[k]) {
            put16(packed, offset);
        }
    }
    // When the last list is empty, the byte lost is the high half of its count.
    if (damage_ == ExepackDamage::relocations_cut) {
        packed.pop_back();
    }
    // Taken after the cut, so that the size, the record's fourth word, matches the bytes really
    // present.
    uint16_t packer_size = static_cast<uint16_t>(packed.size() - record);
    packed[record + 6] = static_cast<uint8_t>(packer_size);
    packed[record + 7] = static_cast<uint8_t>(packer_size >> 8);
    // Entry offset 18 is just past the record's eight words and "RB", where the filler code
    // begins.
    return MzBuilder()
        .image(packed)
        .entry(header_cs, 18)
        .stack(header_cs, 0x80)
        .alloc(min_alloc_, max_alloc_)
        .build();
}
