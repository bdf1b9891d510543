// The strategic program's graphics tables for the tests: scroll styles by
// field, and the four items the screens load (picture list, cell lists,
// stage texts, scroll styles) as realm_load_file_to_buffer unpacks them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ScrollSlot {
    uint16_t kind = 0xFFFF, x = 0;
    uint8_t y = 0, appearance = 0;
};

struct ScrollStyle {
    uint16_t key = 0x7000, text = 0;
    std::array<uint16_t, 9> options{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t x = 40;
    uint8_t y = 20;
    uint16_t width = 200;
    uint8_t height = 0, colours = 0x4F;
    int8_t fill = 1;
    uint8_t background = 30;
    std::array<uint8_t, 6> cell_lists{};
    uint8_t border = 0, frame_colour = 14, frame = 0, options_on = 0;
    int8_t sound = -1;
    uint8_t unused = 0;
    ScrollSlot slot0, slot1;

    std::vector<uint8_t> bytes() const;
};

struct ScrollPictureEntry {
    std::string name;
    uint16_t width = 0;
    uint8_t height = 0;
};

std::vector<uint8_t> picture_list_item(const std::vector<ScrollPictureEntry>& pictures,
                                       const std::vector<std::string>& leading = {});
std::vector<uint8_t> cell_list_item(const std::vector<std::string>& lists);
std::vector<uint8_t> stage_text_item(const std::vector<std::pair<uint16_t, std::string>>& texts);
std::vector<uint8_t> style_item(const std::vector<ScrollStyle>& styles);
