// Writes EXEPACK-packed MZ programs for the loader's tests: the image packed
// into fill and copy blocks, the packer's record ("RB") at CS * 16, the
// "Packed file is corrupt" text and the 16 relocation lists behind it; and
// damaged forms of the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/mz_builder.h"

enum class ExepackDamage {
    none,
    bad_command,      // the first block read has an unknown command byte
    last_block_gap,   // one byte too many before the blocks: r != w at the last block
    count_too_large,  // the first block read claims 65535 bytes
    short_stream,     // the packed bytes are two bytes long
    missing_text,     // no "Packed file is corrupt"
    relocations_cut,  // the file ends inside the last relocation list
    relocation_count, // the last list claims one offset more than the file holds
};

class ExepackBuilder {
  public:
    // The unpacked image, padded with zeros to whole paragraphs.
    ExepackBuilder& image(std::vector<uint8_t> bytes);
    // The program's real entry and stack (relative to the load segment).
    ExepackBuilder& entry(uint16_t cs, uint16_t ip);
    ExepackBuilder& stack(uint16_t ss, uint16_t sp);
    ExepackBuilder& alloc(uint16_t min_alloc, uint16_t max_alloc);
    // A word to relocate at segment:offset of the unpacked image.
    ExepackBuilder& relocation(uint16_t segment, uint16_t offset);
    // How many leading bytes are stored as they are (the rest is packed).
    ExepackBuilder& verbatim(uint32_t bytes);
    // The record's unpacked length, when it is not the image's.
    ExepackBuilder& unpacked_paragraphs(uint16_t paragraphs);
    // The packed bytes as given, in place of the packer's.
    ExepackBuilder& packed_stream(std::vector<uint8_t> bytes);
    ExepackBuilder& damage(ExepackDamage kind);

    std::vector<uint8_t> build() const;

    // The image as the loader should unpack it (padded to paragraphs).
    std::vector<uint8_t> unpacked() const;

  private:
    std::vector<uint8_t> pack() const;

    std::vector<uint8_t> image_;
    uint16_t cs_ = 0, ip_ = 0, ss_ = 0, sp_ = 0x100;
    uint16_t min_alloc_ = 0, max_alloc_ = 0xFFFF;
    uint32_t verbatim_ = 0;
    std::optional<uint16_t> unpacked_paragraphs_;
    std::optional<std::vector<uint8_t>> packed_stream_;
    ExepackDamage damage_ = ExepackDamage::none;
    std::vector<MzRelocation> relocations_;
};
