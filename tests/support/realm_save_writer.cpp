// The saved-games file laid out from the format's tables.
#include "tests/support/realm_save_writer.h"

#include <algorithm>

namespace {

// Slot fields.
constexpr uint32_t SIGNATURE = 0, DESCRIPTION = 4, DESCRIPTION_ROOM = 31, HAND_OVER = 35,
                   HAND_OVER_BYTES = 820;
// The live persons (DS:31976, 592 bytes) go into the hand-over copy at +124.
constexpr uint32_t LIVE_PERSONS = 31976, PERSONS_IN_HAND_OVER = 124, PERSON_AREA = 592;

// Low byte first. The second index wraps at 16 bits, so a word at 65535 takes its high byte from
// offset 0.
uint16_t ds_word(const std::vector<uint8_t>& ds, uint16_t at)
{
    return static_cast<uint16_t>(ds[at] | ds[static_cast<uint16_t>(at + 1)] << 8);
}

} // namespace

// The rows follow each other without a gap from byte 855, where the hand-over copy ends (35 +
// 820), to byte 1273 (1253 + 21 - 1). That leaves byte 1274 of the 1275 as the spare one. Where
// through_pointer is set, the source is the place of a word that holds the block's offset, not the
// block itself.
const std::vector<SaveWriterRow>& save_writer_rows()
{
    static const std::vector<SaveWriterRow> rows = {
        {855, 28402, 18, true},   {873, 25376, 16, false}, {889, 25370, 2, false},   {891, 33068, 2, false},
        {893, 31022, 2, false},   {895, 31856, 2, false},  {897, 31538, 2, false},   {899, 31020, 2, false},
        {901, 36690, 2, false},   {903, 27784, 2, false},  {905, 31890, 2, false},   {907, 31884, 2, false},
        {909, 31888, 2, false},   {911, 27720, 2, false},  {913, 7292, 2, false},    {915, 23560, 2, false},
        {917, 32586, 2, false},   {919, 28404, 2, false},  {921, 23498, 49, false},  {970, 33062, 2, false},
        {972, 32998, 12, false},  {984, 25372, 2, false},  {986, 25374, 2, false},   {988, 31886, 2, false},
        {990, 1540, 12, false},   {1002, 32988, 2, false}, {1004, 33066, 2, false},  {1006, 31892, 84, false},
        {1090, 31016, 2, false},  {1092, 33080, 2, false}, {1094, 31862, 12, false}, {1106, 23548, 12, false},
        {1118, 32990, 2, false},  {1120, 24770, 2, false}, {1122, 896, 2, false},    {1124, 34118, 2, false},
        {1126, 32572, 2, false},  {1128, 25364, 2, false}, {1130, 33050, 12, false}, {1142, 31014, 2, false},
        {1144, 7306, 2, false},   {1146, 1564, 12, false}, {1158, 34632, 2, false},  {1160, 23494, 2, false},
        {1162, 25906, 12, false}, {1174, 1552, 12, false}, {1186, 32992, 2, false},  {1188, 32994, 2, false},
        {1190, 908, 21, true},    {1211, 910, 21, true},   {1232, 912, 21, true},    {1253, 914, 21, true},
    };
    return rows;
}

std::vector<uint8_t> save_writer_slot(const SaveWriterGame& game, const std::string& description,
                                      const std::vector<uint8_t>& old_slot)
{
    // Starting from the old slot keeps the bytes that nothing below writes; a shorter old slot is
    // filled up with zeros.
    std::vector<uint8_t> slot = old_slot;
    slot.resize(SAVE_WRITER_SLOT);
    slot[SIGNATURE] = static_cast<uint8_t>(game.signature0);
    slot[SIGNATURE + 1] = static_cast<uint8_t>(game.signature0 >> 8);
    slot[SIGNATURE + 2] = static_cast<uint8_t>(game.signature1);
    slot[SIGNATURE + 3] = static_cast<uint8_t>(game.signature1 >> 8);
    // At most 30 characters, which leaves room for the ending zero within the 31 bytes. A
    // description "AB" writes bytes 4 to 6 and leaves 7 to 34 as they were.
    std::string d = description.substr(0, DESCRIPTION_ROOM - 1);
    std::copy(d.begin(), d.end(), slot.begin() + DESCRIPTION);
    slot[DESCRIPTION + d.size()] = 0;
    // Works on a copy, so the game passed in stays unchanged. It must hold at least 820 bytes, as
    // the range is not checked.
    std::vector<uint8_t> hand(game.hand_over.begin(), game.hand_over.begin() + HAND_OVER_BYTES);
    // Has to precede the copy into the slot: the live persons replace bytes 124 to 715 of the
    // hand-over, whatever the record held there. In the slot they end up at 159 to 750.
    std::copy(game.data_segment.begin() + LIVE_PERSONS,
              game.data_segment.begin() + LIVE_PERSONS + PERSON_AREA, hand.begin() + PERSONS_IN_HAND_OVER);
    std::copy(hand.begin(), hand.end(), slot.begin() + HAND_OVER);
    for (const SaveWriterRow& row : save_writer_rows()) {
        // For the row at 1190, if the word at DS:908 holds 5000, the 21 bytes from DS:5000 are
        // saved.
        uint16_t from = row.through_pointer ? ds_word(game.data_segment, row.source) : row.source;
        for (uint16_t i = 0; i < row.length; ++i) {
            // The source offset wraps at 64 KB, as an offset within a segment does.
            slot[row.slot_offset + i] = game.data_segment[static_cast<uint16_t>(from + i)];
        }
    }
    return slot;
}

std::vector<uint8_t> save_writer_file(std::vector<uint8_t> file, int n, const std::vector<uint8_t>& slot)
{
    // Grows a short or empty file to 7650 bytes, six slots, and never cuts a longer one. Slots 0
    // to 5 fit in that size; slot 5 starts at 6375.
    file.resize(std::max<size_t>(file.size(), SAVE_WRITER_FILE));
    std::copy(slot.begin(), slot.end(), file.begin() + static_cast<std::ptrdiff_t>(SAVE_WRITER_SLOT * n));
    return file;
}

std::vector<uint8_t> save_writer_hand_over(const std::vector<uint8_t>& slot)
{
    // For a slot made by save_writer_slot, the persons in these bytes are those of the data
    // segment, not those of the hand_over given.
    return {slot.begin() + HAND_OVER, slot.begin() + HAND_OVER + HAND_OVER_BYTES};
}
