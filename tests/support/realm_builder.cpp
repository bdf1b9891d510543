// The strategic program's data image and person records for the tests.
#include "tests/support/realm_builder.h"

#include <utility>

#include "game/realm/core/realm_data.h"
#include "game/realm/maps/maps_save.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/hand_over.h"

namespace {

// Builds the data segment of a synthetic strategic program and moves person records between C++
// structs and emulated memory. The constructor writes tables and texts at the fixed DS offsets the
// program reads, and put_map_defaults adds the map, travel and road tables; a test calls
// put_save_texts itself when it needs the save dialog. These writes go into the image under
// construction, whereas write_person and read_person act on the machine's memory through
// pc_copy_in and pc_copy_out. Many tables end exactly where the next begins, so a longer text or
// one more entry overwrites its neighbour.
constexpr uint16_t STREAM_FLAGS = 0x34CA;

// Low byte first, as the 8086 stores words: 0x1234 at offset 6 puts 34h at 6 and 12h at 7. The
// vector must already reach at + 1, since nothing here grows it.
void put_word(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
uint16_t get_word(const std::vector<uint8_t>& in, size_t at)
{
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

} // namespace

const std::vector<std::string>& RealmBuilder::start_texts()
{
    static const std::vector<std::string> texts{"THE REALM AWAITS", "BANNERS RISE",   "THE ROADS ARE LONG",
                                                "A HOUSE OF HONOR", "SWORDS AT DAWN", "THE LORDS GATHER",
                                                "SEASONS TURN",     "A NAME TO KEEP"};
    return texts;
}

RealmBuilder::RealmBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, DATA_SIZE - DATA_BYTES + 0x100)
{
    // The stack shares the data segment: 0x1A160 / 16 = 0x1A16 is its paragraph within the image,
    // exact because DATA_OFFSET is a multiple of 16. The initial SP of 0x9754 (38740) lies 12
    // bytes below DATA_SIZE.
    stack(static_cast<uint16_t>(DATA_OFFSET / 16), 0x9754);
    // The screen descriptors: the main screen on page 0, the picture screen
    // on the work page 2.
    put16(REALM_MAIN_SCREEN, MAIN_SCREEN_RECORD);
    put16(REALM_SECOND_SCREEN, SECOND_SCREEN_RECORD);
    put16(REALM_PICTURE_SCREEN, PICTURE_SCREEN_RECORD);
    put16(PICTURE_SCREEN_RECORD + REALM_SCREEN_PAGE, 2);
    // The return value is the first free offset after the packed texts, and the field names
    // continue from there. Together they have to end below MAP_PART_TEXTS (14500), where
    // put_map_defaults writes the name parts.
    uint16_t next = put_pointer_table(REALM_START_TEXTS, TEXTS, start_texts());
    put_text(REALM_START_DATA_FILE, START_DATA_FILE);
    put_text(REALM_START_PICTURE, START_PICTURE);
    put_text(REALM_RESUME_DATA_FILE, RESUME_DATA_FILE);
    put_text(REALM_RESUME_PICTURE, RESUME_PICTURE);
    put_text(REALM_ALLOC_FAILURE_TEXT, ALLOC_FAILURE_TEXT);
    put_text(next, "");
    next = static_cast<uint16_t>(next + 1);
    // The four drawing windows (pages 0, 0, 2, 1), the whole page each, the
    // span tables empty.
    const uint16_t windows[4][2] = {{REALM_MAIN_SCREEN, MAIN_SCREEN_RECORD},
                                    {REALM_SECOND_SCREEN, SECOND_SCREEN_RECORD},
                                    {REALM_PICTURE_SCREEN, PICTURE_SCREEN_RECORD},
                                    {580, BACKGROUND_SCREEN_RECORD}};
    // Page i belongs to windows[i], so both arrays must keep the same order. Each descriptor gets
    // nine words, 18 bytes, which fits the 40-byte spacing of the records.
    const uint16_t pages[4] = {0, 0, 2, 1};
    for (int i = 0; i < 4; ++i) {
        uint16_t record = windows[i][1];
        put16(windows[i][0], record);
        const uint16_t words[9] = {pages[i], 0, 0, 319, 199, 0, 15, 0, 1};
        for (int w = 0; w < 9; ++w) {
            put16(static_cast<uint16_t>(record + 2 * w), words[w]);
        }
    }
    // Stands after the loop because the loop rewrites the first nine words of this record;
    // whatever it left in the page word, page 2 holds afterwards.
    put16(PICTURE_SCREEN_RECORD + REALM_SCREEN_PAGE, 2);
    // The two 220-word tables abut: 11451 + 2 * 220 = 11891. An empty row is the pair FFFFh and 0,
    // as is the single pair at 12335 and 12337.
    for (uint16_t row = 0; row < 220; ++row) {
        put16(static_cast<uint16_t>(11451 + 2 * row), 0xFFFF);
        put16(static_cast<uint16_t>(11891 + 2 * row), 0);
    }
    put16(12335, 0xFFFF);
    put16(12337, 0);
    // 39 two-byte pointers from 2574 end at 2652, where the stage masks start, so a fortieth name
    // would lose its pointer to the first mask.
    next = put_pointer_table(2574, next, field_names());
    for (int stage = 0; stage < 4; ++stage) {
        put16(static_cast<uint16_t>(2652 + 2 * stage), STAGE_MASKS[stage]);
    }
    // Sound n plays command 40 + n; the commands by value are 80 + v.
    for (uint16_t n = 0; n < 28; ++n) {
        put8(static_cast<uint16_t>(2662 + n), static_cast<uint8_t>(40 + n));
    }
    // Starts right behind the 28 sound bytes, since 2662 + 28 = 2690.
    for (uint16_t v = 0; v < 6; ++v) {
        put8(static_cast<uint16_t>(2690 + v), static_cast<uint8_t>(80 + v));
    }
    put_text(2497, GRAPHICS_FILE);
    put_text(2517, PICTURE_LIST_ITEM);
    put_text(2550, CELL_LIST_ITEM);
    put_text(2750, STAGE_FILE);
    put_text(2784, STAGE_TEXT_ITEM);
    put_text(2829, STAGE_STYLE_ITEM);
    // These short texts leave no slack: ".PIC" and its terminator fill 2847 to 2851, "SC.LIB"
    // fills 2852 to 2858, and the first "\r" starts at 2859. A longer library name would run into
    // it.
    put_text(2847, ".PIC");
    put_text(2852, PICTURE_LIBRARY);
    put_text(2859, "\r");
    put_text(2861, "\r");
    put_text(2074, STARTUP_FILE);
    put_text(2084, STARTUP_PICTURE);
    // The texts callers rewrite in place: none by default.
    for (uint16_t i = 0; i < 5; ++i) {
        put16(static_cast<uint16_t>(898 + 2 * i), 0xFFFF);
    }
    put_text(next, "");
    // The run-time's standard streams are open.
    for (uint16_t at = STREAM_FLAGS; at <= STREAM_FLAGS + 4; ++at) {
        put8(at, 0x40);
    }
    put_map_defaults();
    // The y table follows the x table at once, and it ends at 9368, where the first save text
    // goes. Entries 6 to 9 all hold (64, 100).
    for (int k = 0; k < 10; ++k) {
        put16(static_cast<uint16_t>(9328 + 2 * k), portrait_x(k));
        put16(static_cast<uint16_t>(9348 + 2 * k), portrait_y(k));
    }
}

// Not part of the constructor's defaults. The file name stands at both 9540 and 9988 as a literal,
// so a change has to reach both places and SAVE_FILE.
void RealmBuilder::put_save_texts()
{
    const std::pair<uint16_t, const char*> texts[] = {
        {9368, "NOT NOW"},
        {9422, "NOT NOW"},
        {9479, "NO DOS"},
        {9529, "SAVES"},
        {9540, "GAMES.SAV"},
        {9553, "EMPTY SLOT"},
        {9566, "SAVE A GAME IN WHICH SLOT?"},
        {9634, "UP AND DOWN"},
        {9671, "ENTER TO SAVE"},
        {9695, "RESTORE WHICH GAME?"},
        {9763, "UP AND DOWN"},
        {9801, "ENTER TO PLAY"},
        {9824, "NO GAME THERE"},
        {9874, "UP AND DOWN"},
        {9912, "ENTER TO PLAY"},
        {9988, "GAMES.SAV"},
        {10001, " BLOCKS"},
        {10052, "HOME"},
        {10069, "HOME"},
        {10086, "HOME"},
    };
    for (const auto& t : texts) {
        put_text(t.first, t.second);
    }
    put16(REALM_SAVE_SIGNATURE, SAVE_SIGNATURE[0]);
    put16(REALM_SAVE_SIGNATURE + 2, SAVE_SIGNATURE[1]);
}

// ---- Maps, travel and files ----------------------------------------------

void RealmBuilder::put_road_kind(int row, int column, uint16_t kind)
{
    put16(static_cast<uint16_t>(9064 + 16 * row + 2 * column), kind);
}

void RealmBuilder::put_map_defaults()
{
    put_text(0, FILE_ERROR_TEXT);
    // The picture decoder's input ends with its 512-byte buffer.
    put16(11438, 15956 + 512);
    // The keyboard handler's directions by scan code from 29h: bit 0 up,
    // 1 down (the y byte), 2 left, 3 right (the x byte).
    const uint8_t directions[][2] = {{0x48, 1}, {0x50, 2}, {0x4B, 4}, {0x4D, 8},
                                     {0x47, 5}, {0x49, 9}, {0x4F, 6}, {0x51, 10}};
    // Scan code 47h goes to 13220 + 47h - 29h = 13250 and gets 5, up and left together.
    for (const auto& [scan, bits] : directions) {
        put8(static_cast<uint16_t>(13220 + scan - 0x29), bits);
    }
    put_text(7132, " (map)");
    put_text(7143, STRATEGIC_MAP_ARCHIVE);
    put_text(7153, STRATEGIC_MAP_FILE);
    put_text(8628, SPRITE_ARCHIVE);
    put_text(8638, SPRITE_SHEET);
    put_text(8651, " (places)");
    put_text(9023, PROVINCE_PREFIX);
    put_text(9027, PROVINCE_SUFFIX);
    put_text(9032, PROVINCE_ARCHIVE);
    // Sixteen cuts of 20 by 16 make a sheet row, so marker 17 is at (20, 16). The 42 markers take
    // the rows at y 0, 16 and 32, which is why the walkers begin at 48.
    for (int k = 0; k < 42; ++k) {
        put16(static_cast<uint16_t>(8662 + 2 * k), marker_x(k));
        put16(static_cast<uint16_t>(8746 + 2 * k), marker_y(k));
    }
    // Direction and frame form one running number, 4 * d + f: row 5, frame 1 is cut 21, at x 20 *
    // 5 = 100 and y 48 + 16 = 64.
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 4; ++f) {
            put16(static_cast<uint16_t>(8830 + 8 * d + 2 * f), walker_x(d, f));
            put16(static_cast<uint16_t>(8894 + 8 * d + 2 * f), walker_y(d, f));
        }
    }
    // The second table is indexed by colour, not by owner: owner 3 has colour 23 at 7056, and the
    // highlight 63 goes to 7068 + 46 = 7114. A colour of 32 or more would overwrite the text at
    // 7132.
    for (int owner = 0; owner <= 8; ++owner) {
        put16(static_cast<uint16_t>(7050 + 2 * owner), owner_colour(owner));
        put16(static_cast<uint16_t>(7068 + 2 * owner_colour(owner)), highlight_colour(owner_colour(owner)));
    }
    // Province p = 1 + 8 r + c; directions N, NE, E, SE, S, SW, W, NW.
    const int dr[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, dc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (int p = 1; p <= 48; ++p) {
        int r = (p - 1) / 8, c = (p - 1) % 8;
        for (int d = 0; d < 8; ++d) {
            int nr = r + dr[d], nc = c + dc[d];
            // Both bounds are needed because the numbers run on from row to row: without the
            // column test, province 8 would get 9, the start of the next row, as its eastern
            // neighbour. Outside the grid the entry is 0, which is no province number. Province 10
            // (r 1, c 1) gets 2 to the north and 11 to the east.
            bool inside = nr >= 0 && nr < 6 && nc >= 0 && nc < 8;
            put8(static_cast<uint16_t>(8236 + 8 * p + d), static_cast<uint8_t>(inside ? 1 + 8 * nr + nc : 0));
        }
    }
    // Two separate cursors, each moved on by text_entry through its reference. "P1" at 12400 takes
    // three bytes with its terminator, so "P2" goes to 12403.
    uint16_t next = MAP_TEXTS, part = MAP_PART_TEXTS;
    auto text_entry = [&](uint16_t& at, uint16_t table, int n, const std::string& text) {
        put16(static_cast<uint16_t>(table + 2 * n), at);
        put_text(at, text);
        at = static_cast<uint16_t>(at + text.size() + 1);
    };
    // A letter and a number, appended: GCC's optimiser takes a one-letter
    // literal added to a temporary string for an overlapping copy
    // (-Wrestrict).
    auto lettered = [](char letter, int n) {
        std::string text(1, letter);
        text += std::to_string(n);
        return text;
    };
    // Provinces count from 1, so entry 0 of both tables is left alone here.
    for (int n = 1; n <= 48; ++n) {
        text_entry(next, 4866, n, lettered('P', n));
        text_entry(part, 4972, n, lettered('N', n));
    }
    // Entries 49 to 52 of the province name table; the last, at 4970, is the word just before the
    // name parts' table at 4972.
    for (int i = 0; i < 4; ++i) {
        text_entry(next, 4866, 49 + i, lettered('T', i));
    }
    for (int g = 0; g < 16; ++g) {
        text_entry(next, 5070, g, lettered('G', g));
    }
    for (int i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(9048 + 2 * i), ROAD_REFERENCE_SKILL[i]);
        put16(static_cast<uint16_t>(9056 + 2 * i), ROAD_OPPONENT_STRENGTH[i]);
    }
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 8; ++column) {
            put_road_kind(row, column, ROAD_ROW_KINDS[row]);
        }
    }
    // Four tables of 11 words, one behind the other and all indexed by road kind; kind 0 gets
    // entries too.
    for (uint16_t kind = 0; kind < 11; ++kind) {
        put16(static_cast<uint16_t>(9208 + 2 * kind), static_cast<uint16_t>(270 + kind));
        put16(static_cast<uint16_t>(9230 + 2 * kind), static_cast<uint16_t>(280 + kind));
        put16(static_cast<uint16_t>(9252 + 2 * kind), static_cast<uint16_t>(1 + kind));
        put16(static_cast<uint16_t>(9274 + 2 * kind), static_cast<uint16_t>(30 + kind));
    }
}

// The position is the field number, as "F3", "F10" and "F30" show at 3, 10 and 30, so a name may
// be replaced but not inserted or moved.
const std::vector<std::string>& RealmBuilder::field_names()
{
    static const std::vector<std::string> names{
        "HERO",   "ERA",    "PLACE",   "F3",     "CHOSEN", "F5",       "TROOPS", "FIRSTNAME",
        "HONORA", "HONORB", "F10",     "REGION", "NAME",   "SPOT",     "HOME",   "FORCE",
        "COUNT",  "RENOWN", "BAND",    "SIZE",   "OMEN",   "STRANGER", "OTHER",  "FIFTH",
        "LANDS",  "FOURTH", "SEAT",    "TALE",   "FAME",   "PAIR",     "F30",    "GIVEN",
        "AMOUNT", "DOMAIN", "OLDHOME", "MYHOME", "RULER",  "NATURE",   "AGE"};
    return names;
}

// Lays the fields out in groups of 24, 16, 12, 36 and 8 bytes, 96 in all. The order within head,
// middle and tail is the record's layout and must match from_bytes, or a record read and written
// back would swap fields. Negative values keep their bit pattern: -1 becomes FF FF.
std::vector<uint8_t> PersonRecord::bytes() const
{
    std::vector<uint8_t> out(REALM_PERSON_RECORD_SIZE, 0);
    const int16_t head[] = {name_index, age,   pending_target, army_rank,     turn_flag,   province,
                            emblem,     honor, troops,         swordsmanship, generalship, land};
    for (size_t i = 0; i < 12; ++i) {
        put_word(out, 2 * i, static_cast<uint16_t>(head[i]));
    }
    // Each 32-bit family value is stored low word first: 0x00120034 becomes 34 00 12 00.
    for (size_t i = 0; i < 4; ++i) {
        put_word(out, REALM_PERSON_FAMILY + 4 * i, static_cast<uint16_t>(family[i]));
        put_word(out, REALM_PERSON_FAMILY + 4 * i + 2, static_cast<uint16_t>(family[i] >> 16));
    }
    const int16_t middle[] = {location, arrived, travel_mode, pending_code, decision_wait, nature};
    for (size_t i = 0; i < 6; ++i) {
        put_word(out, REALM_PERSON_LOCATION + 2 * i, static_cast<uint16_t>(middle[i]));
    }
    for (size_t j = 0; j < 6; ++j) {
        put_word(out, REALM_PERSON_RELATION1 + 2 * j, static_cast<uint16_t>(relation1[j]));
        put_word(out, REALM_PERSON_RELATION2 + 2 * j, static_cast<uint16_t>(relation2[j]));
        put_word(out, REALM_PERSON_RELATION3 + 2 * j, static_cast<uint16_t>(relation3[j]));
    }
    const int16_t tail[] = {event_force, army_strength, effective_strength, strength_margin};
    for (size_t i = 0; i < 4; ++i) {
        put_word(out, REALM_PERSON_EVENT_FORCE + 2 * i, static_cast<uint16_t>(tail[i]));
    }
    return out;
}

// The inverse of bytes(): arrays of pointers to the fields, in the same order, let one loop fill
// each group. The input must hold a whole record, as its size is not checked.
PersonRecord PersonRecord::from_bytes(const std::vector<uint8_t>& in)
{
    PersonRecord p;
    int16_t* head[] = {&p.name_index, &p.age,           &p.pending_target, &p.army_rank,
                       &p.turn_flag,  &p.province,      &p.emblem,         &p.honor,
                       &p.troops,     &p.swordsmanship, &p.generalship,    &p.land};
    for (size_t i = 0; i < 12; ++i) {
        *head[i] = static_cast<int16_t>(get_word(in, 2 * i));
    }
    for (size_t i = 0; i < 4; ++i) {
        // The high word is widened before the shift; as a plain int, a value of 8000h or more
        // would be shifted into the sign bit.
        p.family[i] = get_word(in, REALM_PERSON_FAMILY + 4 * i) |
                      static_cast<uint32_t>(get_word(in, REALM_PERSON_FAMILY + 4 * i + 2)) << 16;
    }
    int16_t* middle[] = {&p.location,     &p.arrived,       &p.travel_mode,
                         &p.pending_code, &p.decision_wait, &p.nature};
    for (size_t i = 0; i < 6; ++i) {
        *middle[i] = static_cast<int16_t>(get_word(in, REALM_PERSON_LOCATION + 2 * i));
    }
    for (size_t j = 0; j < 6; ++j) {
        p.relation1[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION1 + 2 * j));
        p.relation2[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION2 + 2 * j));
        p.relation3[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION3 + 2 * j));
    }
    int16_t* tail[] = {&p.event_force, &p.army_strength, &p.effective_strength, &p.strength_margin};
    for (size_t i = 0; i < 4; ++i) {
        *tail[i] = static_cast<int16_t>(get_word(in, REALM_PERSON_EVENT_FORCE + 2 * i));
    }
    return p;
}

// The live and kept areas share the realm's data segment and differ only in offset, so segment and
// offset must be asked for with the same area.
uint16_t person_area_segment(PersonAreaKind area)
{
    return area == PersonAreaKind::hand_over ? HAND_OVER_SEGMENT : REALM_DATA_SEGMENT;
}

// Records lie 96 bytes apart, so person 3 starts 288 bytes after the area's base. k counts from 0
// and is not checked against the size of the area.
uint16_t person_record_offset(PersonAreaKind area, int k)
{
    uint16_t base = area == PersonAreaKind::live   ? REALM_PERSONS
                    : area == PersonAreaKind::kept ? REALM_KEPT_PERSONS
                                                   : hand_over::PERSON_AREA;
    return static_cast<uint16_t>(base + REALM_PERSON_RECORD_SIZE * k);
}

// Replaces the whole record. To change one field, take the record from read_person, alter it and
// write it back; a fresh PersonRecord would set the rest to its defaults, zeros and a pending_code
// of 18.
void write_person(PersonAreaKind area, int k, const PersonRecord& person)
{
    std::vector<uint8_t> bytes = person.bytes();
    pc_copy_in(person_area_segment(area), person_record_offset(area, k), bytes.data(),
               static_cast<uint32_t>(bytes.size()));
}

// Returns a detached copy: later changes in emulated memory do not show in it, and edits to it
// reach the machine only through write_person.
PersonRecord read_person(PersonAreaKind area, int k)
{
    std::vector<uint8_t> bytes(REALM_PERSON_RECORD_SIZE);
    pc_copy_out(bytes.data(), person_area_segment(area), person_record_offset(area, k),
                static_cast<uint32_t>(bytes.size()));
    return PersonRecord::from_bytes(bytes);
}
