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

// A box or menu of the whole runs: at (60, 40), 200 wide, filled, the
// key's stages; `options` option texts from `first_option` on.
ScrollStyle realm_kit_box_style(uint16_t key, uint16_t text, int options = 0, uint16_t first_option = 100);
// An item of a data file as the program unpacks it.
std::vector<uint8_t> realm_data_item(const std::vector<uint8_t>& bytes);
class GameFolder;
// The screens' tables as files: GR.DAT (an empty picture list, one empty
// cell list) and SG.DAT (the texts and styles).
void realm_stage_tables_write(GameFolder& folder, const std::vector<std::pair<uint16_t, std::string>>& texts,
                              const std::vector<ScrollStyle>& styles);
// Scroll style n at segment:64n and text number n (at most 127 bytes) at
// segment:128n, each with its far pointer in its table of the data segment.
void kit_put_scroll_style(uint16_t n, const ScrollStyle& style, uint16_t segment);
void kit_put_text_number(uint16_t n, const std::string& text, uint16_t segment);

// The segment the graphics driver's page table gives page i.
uint16_t kit_gfx_page_segment(uint16_t page);
// Synthetic pictures painted onto a page (320-byte rows at the segment):
// the portrait sheet (portraits of persons 0 to 5, the further image at
// (64, 100), tiles 0 to 29 from (128, 100), each its own colours), the
// start-up picture (the pointer frames and icons where they are cut), and
// scroll pictures 0 and 1 (a pattern from the top left corner).
void paint_portrait_sheet(uint16_t segment);
void paint_startup_picture(uint16_t segment);
// The portrait sheet as its picture holds it: the block of the 30 tiles at
// the top left (the program moves it to (128, 100)), portraits 3 and 4, of
// person 5 and the further image where they stay.
void paint_sheet_picture(uint16_t segment);
void paint_scroll_picture(uint16_t segment, int which);
// The 320 x 200 bytes of a page as a PPM through a fixed test palette.
std::vector<uint8_t> kit_page_ppm(uint16_t segment);
