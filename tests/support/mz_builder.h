// Writes small MZ executables for the tests: an image, its entry and stack,
// relocations, and (ExepackBuilder) the EXEPACK-packed form.
#pragma once

#include <cstdint>
#include <vector>

struct MzRelocation {
    uint16_t offset;
    uint16_t segment;
};

class MzBuilder {
  public:
    MzBuilder& image(std::vector<uint8_t> bytes);
    MzBuilder& entry(uint16_t cs, uint16_t ip);
    MzBuilder& stack(uint16_t ss, uint16_t sp);
    MzBuilder& alloc(uint16_t min_alloc, uint16_t max_alloc);
    MzBuilder& relocation(uint16_t segment, uint16_t offset);
    MzBuilder& header_paragraphs(uint16_t paragraphs);
    // Puts the relocation table behind the image, where cutting the file cuts
    // the table (the sizes in the header still count the image only).
    MzBuilder& table_after_image();
    std::vector<uint8_t> build() const;

    const std::vector<uint8_t>& image_bytes() const { return image_; }

  private:
    std::vector<uint8_t> image_;
    uint16_t cs_ = 0, ip_ = 0, ss_ = 0, sp_ = 0x100;
    uint16_t min_alloc_ = 0, max_alloc_ = 0xFFFF;
    uint16_t header_paragraphs_ = 0; // 0: as small as the relocations allow
    bool table_after_image_ = false;
    std::vector<MzRelocation> relocations_;
};
