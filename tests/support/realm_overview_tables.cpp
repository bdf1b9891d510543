// The overview screens' synthetic tables.
#include "tests/support/realm_overview_tables.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "tests/support/realm_builder.h"

namespace {

// Fills the data segment with made-up tables and texts for the overview screens. Texts with fixed
// offsets are written first; the rest are packed one after another from REALM_OVERVIEW_TEXTS, and
// their offsets go into the pointer tables. Provinces form a grid of 8 columns and 6 rows, from
// which both their rectangles and their neighbours are computed. Every text is stored with a
// closing zero, which this helper writes on its last pass, so it takes one byte more than its
// length. Layout mistakes abort the run.
void put_text(const RealmTableWriter& w, uint16_t at, const std::string& text)
{
    for (size_t i = 0; i <= text.size(); ++i) {
        w.put8(static_cast<uint16_t>(at + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

// The texts at their fixed offsets, in rising order: each must end before
// the next begins.
const std::vector<std::pair<uint16_t, std::string>>& fixed_texts()
{
    static const std::vector<std::pair<uint16_t, std::string>> texts = {
        {6406, " "},         {6408, "CHALLENGE"}, {6429, "THREAT"},   {6470, "BUSY"},
        {6490, "NOTHING"},   {6626, "LORD"},      {6634, "BARON"},    {6643, "DUKE"},
        {6650, " OF "},      {6660, "SERVES "},   {6671, "IN EXILE"}, {6683, "MASTER"},
        {6698, "FREE LORD"}, {6712, "BY "},       {6716, " SWORN"},   {6726, " AWAY"},
        {6738, ""},          {6739, "FRIENDLY"},  {6750, "HOSTILE"},  {6759, " & "},
        {6763, " OF YOU"},   {6777, " & "},       {6781, " TO YOU"},  {6791, "NONE"},
        {6796, "WIFE "},     {6802, "DAUGHTER "}, {6812, "SON "},     {6818, "KIN "},
        {6823, ","},         {6825, " "},         {6827, "."},        {6829, " WITH "},
        {6840, "!"},         {6842, "FAMILY"},    {6849, "HOSTAGES"}, {6858, "WIFE"},
        {6863, "DAUGHTER"},  {6872, "SON"},       {6877, "KIN"},      {6881, " OF "},
        {6886, "NONE"},      {6891, "LAND"},      {6896, ". "},       {6902, "HAS "},
        {6907, " PROVINCE"}, {6917, "S"},         {6919, "FACES"},    {6926, "IN "},
        {6932, " A FORCE "}, {6955, " NOW."},     {6975, "ARMY"},     {6980, " MEN"},
        {6996, "SCORE"},     {7003, "CHILD"},     {7009, "YOUTH"},    {7015, "YOUNG"},
        {7027, "MATURE"},    {7040, "OLD"},       {7044, "AGED"},     {7164, " LAND"},
        {7174, " OF"},
    };
    return texts;
}

} // namespace

ProvinceRect overview_province_rect(uint16_t p)
{
    // Numbers start at 1 and go row by row, so p must be 1 to 48. Province 10 is column 1, row 1,
    // at x = 46, y = 118. Steps of 38 and 16 leave gaps of 2 between the 36 by 14 rectangles.
    uint16_t c = static_cast<uint16_t>((p - 1) % 8), r = static_cast<uint16_t>((p - 1) / 8);
    return {static_cast<uint16_t>(8 + 38 * c), static_cast<uint16_t>(102 + 16 * r), 36, 14};
}

uint16_t overview_neighbour(uint16_t p, int d)
{
    // Direction 0 is up and the others follow clockwise, so 2 is right, 4 down and 6 left.
    const int dc[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dr[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    int c = (p - 1) % 8 + dc[d], r = (p - 1) / 8 + dr[d];
    // A step off the grid gives 0 instead of wrapping into the next row. Going right from province
    // 10 gives 8 * 1 + 2 + 1 = 11, while going right from 8 reaches column 8 and gives 0.
    return c < 0 || c > 7 || r < 0 || r > 5 ? 0 : static_cast<uint16_t>(8 * r + c + 1);
}

// A letter and a number, appended: GCC's optimiser takes a one-letter
// literal added to a temporary string for an overlapping copy
// (-Wrestrict).
namespace {

std::string lettered(char letter, int n)
{
    std::string text(1, letter);
    text += std::to_string(n);
    return text;
}

} // namespace

std::string overview_province_text(uint16_t p)
{
    return lettered('P', p);
}
std::string overview_name_part_text(uint16_t p)
{
    return lettered('H', p);
}

void write_overview_tables(const RealmTableWriter& w)
{
    uint16_t last_end = 0;
    for (const auto& [at, text] : fixed_texts()) {
        // last_end is the byte after the previous closing zero, so texts may touch but not
        // overlap. The text at 6406 takes two bytes and ends exactly where the one at 6408 begins.
        // The pointer tables written below are not covered by this check.
        if (at < last_end) {
            std::abort(); // a text would overrun the next
        }
        put_text(w, at, text);
        last_end = static_cast<uint16_t>(at + text.size() + 1);
    }
    uint16_t next = REALM_OVERVIEW_TEXTS;
    // Writes the text at the next free byte and returns that offset for a pointer table. "P1"
    // moves the free position on by 3.
    auto place = [&](const std::string& text) {
        uint16_t at = next;
        put_text(w, at, text);
        next = static_cast<uint16_t>(next + text.size() + 1);
        return at;
    };
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        for (int d = 0; d < 8; ++d) {
            // Each province has a row of eight bytes, one for each direction. Row 0 is not
            // written.
            w.put8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * p + d),
                   static_cast<uint8_t>(overview_neighbour(p, d)));
        }
    }
    // Starts at 0, unlike the neighbours, so the tables can be indexed by province number and
    // entry 0 also points to a text.
    for (uint16_t p = 0; p <= REALM_PROVINCES; ++p) {
        w.put16(static_cast<uint16_t>(4866 + 2 * p), place(overview_province_text(p)));
        w.put16(static_cast<uint16_t>(4972 + 2 * p), place(overview_name_part_text(p)));
    }
    const uint16_t owner_colours[9] = {4, 2, 1, 5, 6, 9, 10, 11, 8};
    for (int k = 0; k < 9; ++k) {
        // The nine words fill 7050 to 7067, right up to the next table, so another entry would
        // overwrite it.
        w.put16(static_cast<uint16_t>(7050 + 2 * k), owner_colours[k]);
    }
    for (int c = 0; c < 16; ++c) {
        // Entry 14 gets 15 and the others 14, so no entry equals its own index.
        w.put16(static_cast<uint16_t>(7068 + 2 * c), static_cast<uint16_t>(c == 14 ? 15 : 14));
    }
    for (int k = 0; k < 10; ++k) {
        w.put16(static_cast<uint16_t>(9328 + 2 * k), RealmBuilder::portrait_x(k));
        w.put16(static_cast<uint16_t>(9348 + 2 * k), RealmBuilder::portrait_y(k));
    }
    // The action texts: record r (its code the decision table's) tells
    // "DOING r"; the even records name the target.
    for (uint16_t r = 0; r < 22; ++r) {
        // The 22 pointers end at 6551, the separate word at 6552 follows, and the flag bytes run
        // from 6554 to 6575, just before the table at 6576. Adding a record would make these
        // collide.
        w.put16(static_cast<uint16_t>(6508 + 2 * r), place("DOING " + std::to_string(r)));
        w.put8(static_cast<uint16_t>(6554 + r), static_cast<uint8_t>(r % 2 == 0 ? 1 : 0));
    }
    w.put16(6552, place("ALLIED BATTLE"));
    const char* bands[3] = {"MILD", "WARM", "DEEP"};
    for (int b = 0; b < 3; ++b) {
        w.put16(static_cast<uint16_t>(6464 + 2 * b), place(bands[b]));
    }
    for (int i = 0; i < 5; ++i) {
        w.put16(static_cast<uint16_t>(6576 + 2 * i), place("RIVAL " + std::to_string(i)));
    }
    for (int i = 0; i < 4; ++i) {
        w.put16(static_cast<uint16_t>(6586 + 2 * i), place("RAID " + std::to_string(i)));
    }
    const char* family[4] = {"ANNA", "BERT", "CARL", "DORA"};
    for (int j = 0; j < 4; ++j) {
        w.put16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * j), place(family[j]));
    }
    for (int i = 0; i < 16; ++i) {
        w.put16(static_cast<uint16_t>(5280 + 2 * i), place(lettered('M', i)));
    }
    // The size words, small letters first as the game keeps them.
    const char* sizes[7] = {"tiny", "small", "modest", "fair", "broad", "great", "vast"};
    for (int i = 0; i < 7; ++i) {
        w.put16(static_cast<uint16_t>(4844 + 2 * i), place(sizes[i]));
    }
    // next is one past the last closing zero, so reaching 11250 exactly still fits. The check
    // comes after all the placing because each place call moves next.
    if (next > 11250) {
        std::abort(); // into the cell lists
    }
}
