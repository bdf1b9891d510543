// The two-fighter form's variant of the kit's duel fight.
#include "tests/support/clash_form_fight.h"

#include "tests/support/clash_fight.h"

namespace {

// Turns the default duel fight into the form's variant by writing over two of its tables in the
// builder, and copies the resulting data segment out as a flat image. The move list is shared, so
// a caller can compare against the same deltas that go into the table.
constexpr uint16_t MOVE_TABLE = 5892;
constexpr uint16_t SKILL_MASKS = 7780;

} // namespace

const std::vector<ClashFormMove>& clash_form_moves()
{
    static const std::vector<ClashFormMove> moves{
        {10, -10, 0},  {11, -2, 0}, {14, 10, 0},  {15, 2, 0},   {16, 0, 10},  {19, 0, 2},   {20, 0, 10},
        {23, 0, 2},    {25, -4, 2}, {27, -12, 8}, {29, -4, 2},  {30, 0, 2},   {32, 4, 2},   {34, 12, 8},
        {36, 4, 2},    {37, 0, 2},  {38, 0, -4},  {42, 0, -10}, {46, -2, -4}, {48, -2, 0},  {49, -2, 0},
        {50, -6, -12}, {53, -2, 0}, {54, 2, -4},  {56, 2, 0},   {57, 2, 0},   {58, 6, -12}, {61, 2, 0}};
    return moves;
}

void clash_form_fight(ClashBuilder& clash)
{
    // Has to run first, since it writes its own moves and masks at the same offsets.
    clash_default_fight(clash);
    uint16_t at = MOVE_TABLE;
    for (const ClashFormMove& m : clash_form_moves()) {
        clash.put16(at, static_cast<uint16_t>(m.frame));
        clash.put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(m.dx));
        clash.put16(static_cast<uint16_t>(at + 4), static_cast<uint16_t>(m.dy));
        at = static_cast<uint16_t>(at + 6);
    }
    // The 28 moves of 6 bytes end at 6060, where this end word goes; a 29th would push it to 6066,
    // onto the first tactic key.
    clash.put16(at, 0xFFFF);
    const uint16_t masks[4] = {2113, 257, 1, 0};
    for (uint16_t k = 0; k < 4; ++k) {
        clash.put16(static_cast<uint16_t>(SKILL_MASKS + 2 * k), masks[k]);
    }
}

std::vector<uint8_t> clash_data_image(const ClashBuilder& clash)
{
    std::vector<uint8_t> image(0x10000, 0);
    for (uint16_t i = 0; i < ClashBuilder::DATA_BYTES; ++i) {
        image[i] = clash.get8(i);
    }
    return image;
}
