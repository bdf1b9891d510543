// The battle's second form's data copy from the kit's battle image.
#include "tests/support/warfield_form_image.h"

namespace {

constexpr uint16_t PLAYER_LISTS = 5182, ENEMY_LISTS = 5280;
constexpr uint16_t COPY_BYTES = 6976;

} // namespace

void warfield_put_form_tables(WarfieldBuilder& warfield)
{
    for (uint16_t f = 0; f < 6; ++f) {
        warfield.put16(static_cast<uint16_t>(PLAYER_LISTS + 2 * f),
                       warfield.get16(static_cast<uint16_t>(ENEMY_LISTS + 2 * f)));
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
