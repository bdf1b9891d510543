// The battle's second form's data copy from the kit's battle image.
#include "tests/support/warfield_form_image.h"

namespace {

constexpr uint16_t PLAYER_LISTS = 5182, ENEMY_LISTS = 5280;
constexpr uint16_t COPY_BYTES = 6976;
constexpr uint16_t FORM_LIST_RECORD = 32;

} // namespace

// The form reads a list from its first unit: both sides' pointers lead to
// each formation's seven-unit list (kinds 1, 2, 1, 2, 1, 4, 3), whose end
// is the next list's separator.
void warfield_put_form_tables(WarfieldBuilder& warfield)
{
    for (uint16_t f = 0; f < 6; ++f) {
        uint16_t list = WarfieldBuilder::layout_record(f, FORM_LIST_RECORD);
        warfield.put16(static_cast<uint16_t>(PLAYER_LISTS + 2 * f), list);
        warfield.put16(static_cast<uint16_t>(ENEMY_LISTS + 2 * f), list);
    }
}

std::vector<uint8_t> warfield_form_image(const WarfieldBuilder& warfield)
{
    std::vector<uint8_t> image(COPY_BYTES);
    for (uint16_t i = 0; i < COPY_BYTES; ++i) {
        image[i] = warfield.get8(i);
    }
    return image;
}
