// The title program's data image for the tests.
#include "tests/support/overture_builder.h"

#include <cstdlib>
#include <utility>

namespace {

// Offsets of the title's data segment that the defaults fill.
constexpr uint16_t HANDLE_COUNT = 8196;
constexpr uint16_t HANDLE_FLAGS = 8198;
constexpr uint16_t ARGC = 8218, ARGV = 8220, ENVP = 8222;
constexpr uint16_t CHAR_CLASSES = 8243; // class of c at + c
constexpr uint16_t SEPARATOR = 8500, LINE_END = 8503;
constexpr uint16_t DOS_ERROR_MAP = 8512;
constexpr uint16_t ERROR_MESSAGES = 9124, ERROR_MESSAGE_COUNT = 9200;
constexpr uint16_t YEAR_DAY_TABLE = 9240;
constexpr uint16_t ZONE_VARIABLE = 9266, ZONE_SECONDS = 9278, DAYLIGHT = 9282;
constexpr uint16_t ZONE_NAME_STANDARD = 9284, ZONE_NAME_DAYLIGHT = 9286;
constexpr uint16_t MESSAGE_TABLE = 9388;
constexpr uint16_t PICTURE_INPUT_END = 6174, ARCHIVE_HANDLE = 6176;
constexpr uint16_t SPAN_LEFT = 6187, SPAN_RIGHT = 6627, SPAN_FIRST_ROW = 7071, SPAN_LAST_ROW = 7073;
constexpr uint16_t DRIVER_JUMP_TABLE = 7120, DRIVER_JUMP_END = 7946;

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The constructor reads entries 0 to 3 unchecked, so at least four must remain.
const std::vector<std::string>& OvertureBuilder::sheet_names()
{
    static const std::vector<std::string> names{"SHEET1.PIC", "SHEET2.PIC", "SHEET3.PIC", "SHEET4.PIC"};
    return names;
}

const std::vector<std::string>& OvertureBuilder::sequence_picture_names()
{
    static const std::vector<std::string> names{"SHOW1.PIC", "SHOW2.PIC", "SHOW3.PIC", "SHOW4.PIC"};
    return names;
}

const std::vector<std::string>& OvertureBuilder::animation_names()
{
    static const std::vector<std::string> names{"ANIM1.PIC", "ANIM2.PIC", "ANIM3.PIC",
                                                "ANIM4.PIC", "ANIM5.PIC", "ANIM6.PIC",
                                                "ANIM7.PIC", "ANIM8.PIC", "ANIM9.PIC"};
    return names;
}

// The offsets are fixed, so each text with its terminator must fit before the next one: DESIGN at
// 1289 has 12 bytes, up to 1301.
const std::vector<std::pair<uint16_t, std::string>>& OvertureBuilder::page_texts()
{
    // Upper case only: the kit's fonts hold 20h-5Ah.
    static const std::vector<std::pair<uint16_t, std::string>> texts{
        {1243, "OVERTURE"}, {1266, "A TALE OF HONOR"}, {1289, "DESIGN"},      {1301, "A WRIGHT"},
        {1317, "PROGRAM"},  {1332, "B SMITH"},         {1346, "PICTURES"},    {1360, "C HALE"},
        {1371, "D MOSS"},   {1384, "E STONE"},         {1402, "MUSIC"},       {1418, "F REED"},
        {1430, "SOUND"},    {1444, "G VALE"},          {1457, "TESTING"},     {1472, "H FORD"},
        {1487, "THANKS"},   {1500, "I WEST"},          {1510, "PRESS A KEY"}, {1553, "TO BEGIN"}};
    return texts;
}

// Data and room together come to 20368 + 900h = 5890h bytes. SS is 783h + 4F8h = C7Bh, which lies
// 4F80h bytes above DS, so the entry SP of 800h is DS:5780h and the moved one DS:578Eh, both
// inside that room.
OvertureBuilder::OvertureBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, 20368 - DATA_BYTES + 0x900)
{
    // The start-up moves SP to DS:(SP + 4F8Eh), behind the zero area.
    stack(static_cast<uint16_t>(DATA_OFFSET / 16 + 0x4F8), 0x0800);

    // Run-time words and tables.
    put_handles(HANDLE_COUNT, HANDLE_FLAGS, MESSAGE_TABLE);
    // The room at 4900 is shared: the zone names are given 4932 and the error messages 4940, so
    // longer arguments could run into them.
    put_main_arguments(ARGC, ARGV, ENVP, ARGUMENTS, "C:\\OVERTURE.EXE");
    put_char_classes(CHAR_CLASSES);
    put_message_ends(SEPARATOR, LINE_END);
    put_dos_error_map(DOS_ERROR_MAP);
    // Error messages by number; the entry at the count serves any other.
    put_error_messages(ERROR_MESSAGE_COUNT, ERROR_MESSAGES, ARGUMENTS + 40);
    put_month_end_days(YEAR_DAY_TABLE);
    put_time_zone(ZONE_VARIABLE, ZONE_SECONDS, DAYLIGHT, ZONE_NAME_STANDARD, ZONE_NAME_DAYLIGHT,
                  ARGUMENTS + 32);

    // The windows: the screen twice, then page 1 for the back and the show.
    window(MAIN_RECORD, {});
    KitWindow second;
    second.font = 4;
    window(SECOND_RECORD, second);
    KitWindow back;
    back.page = 1;
    window(BACK_RECORD, back);
    window(SEQUENCE_RECORD, back);
    put16(84, MAIN_RECORD);
    put16(104, SECOND_RECORD);
    put16(144, BACK_RECORD);
    put16(164, SEQUENCE_RECORD);

    // The new game's persons: a pattern that shows where each byte went.
    for (uint16_t i = 0; i < 592; ++i) {
        put8(static_cast<uint16_t>(166 + i), person_byte(i));
    }
    // The origin tables, three words each.
    for (uint16_t t = 0; t < 3; ++t) {
        for (uint16_t i = 0; i < 3; ++i) {
            // The high byte tells the table and the low byte the word: t = 2, i = 1 puts 301h at
            // 758 + 12 + 2 = 772.
            put16(static_cast<uint16_t>(758 + 6 * t + 2 * i), static_cast<uint16_t>(0x100 * (t + 1) + i));
        }
    }
    // The sound-device failure screen.
    put_text(888, "ROLAND NOT ANSWERING");
    put_text(922, "ADLIB NOT ANSWERING");
    put_text(950, "NO SOUND DEVICE");
    put_text(972, "PRESS A KEY");
    // File names.
    put_text(986, SHEET_ARCHIVE);
    const uint16_t sheets[4] = {996, 1008, 1020, 1033};
    for (int i = 0; i < 4; ++i) {
        put_text(sheets[i], sheet_names()[i]);
    }
    put_text(1046, SEQUENCE_ARCHIVE);
    for (int i = 0; i < 4; ++i) {
        put_text(static_cast<uint16_t>(1056 + 13 * i), sequence_picture_names()[i]);
    }
    for (int k = 0; k < 9; ++k) {
        put_text(static_cast<uint16_t>(1108 + 13 * k), animation_names()[k]);
    }
    // The show's colour record: the first 16 RGB entries, border 0.
    for (uint16_t i = 0; i < 16; ++i) {
        // These bytes end at 1241; the border's byte at 1242 is not written here, and the page
        // texts start right behind it at 1243.
        put8(static_cast<uint16_t>(1226 + i), static_cast<uint8_t>(i));
    }
    for (const auto& [offset, text] : page_texts()) {
        put_text(offset, text);
    }

    // The decoder's input buffer ends at the row buffer; no archive open.
    put16(PICTURE_INPUT_END, 10534);
    put16(ARCHIVE_HANDLE, 0xFFFF);
    // A left edge at the maximum and a right edge at 0 mark an empty row, since no real span has
    // its left above its right; the first and last row below follow the same pattern. The 220 left
    // words end at 6627, exactly where the right ones begin.
    for (uint16_t r = 0; r < 220; ++r) {
        put16(static_cast<uint16_t>(SPAN_LEFT + 2 * r), 0xFFFF);
        put16(static_cast<uint16_t>(SPAN_RIGHT + 2 * r), 0);
    }
    put16(SPAN_FIRST_ROW, 0xFFFF);
    put16(SPAN_LAST_ROW, 0);
    // The far jumps' opcodes.
    for (uint16_t at = DRIVER_JUMP_TABLE; at + 5 <= DRIVER_JUMP_END; at = static_cast<uint16_t>(at + 5)) {
        // Only the opcode of each five-byte jump is written, not its offset and segment. The
        // loop's bound asks for a whole entry: 826 bytes hold 165 of them, the last at 7940.
        put8(at, 0xEA);
    }
    new_game_defaults();

    // The memory failure's DOS texts.
    put_text(7946, " -$");
    // DOS prints such a string up to the dollar sign, which must therefore stay at its end.
    put_text(7951, "NOT ENOUGH MEMORY\r\n$");

    // The timer handler's far address, kept in the module's code.
    code16(0x2E60, 0x0899, TIMER_HANDLER);
    // The segment goes behind the offset, the order in which the processor reads a far pointer,
    // here 2E60h:0905h.
    code16(0x2E60, 0x089B, 0x2E60);
}

// The factor 37 is odd, so any 256 consecutive bytes all differ and a shifted copy shows; after
// that the pattern repeats. Byte 7 is 270 - 256 = 14.
uint8_t OvertureBuilder::person_byte(uint16_t i)
{
    return static_cast<uint8_t>(i * 37 + 11);
}

// Direction 0 is up and the others follow clockwise; 0 is returned beyond the map's edge. Neither
// r (1 to 48) nor d (0 to 7) is checked. Region 1 has region 10 in direction 3 (column 1, row 1),
// and region 8 has none in direction 2, because rows do not wrap.
uint8_t OvertureBuilder::neighbour(uint16_t r, int d)
{
    // Regions lie in 6 rows of 8, region 1 at the top left.
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    int col = (r - 1) % REGION_COLUMNS + dx[d], row = (r - 1) / REGION_COLUMNS + dy[d];
    if (col < 0 || col >= REGION_COLUMNS || row < 0 || row >= REGION_COUNT / REGION_COLUMNS) {
        return 0;
    }
    return static_cast<uint8_t>(1 + row * REGION_COLUMNS + col);
}

std::string OvertureBuilder::region_name(uint16_t r)
{
    return "PROVINCE " + std::to_string(r);
}

std::string OvertureBuilder::region_second_text(uint16_t r)
{
    return "CLAN " + std::to_string(r);
}

// Texts at fixed offsets come first, then the pointer tables whose texts are packed one after
// another into the pool, then the bytes kept for each region.
void OvertureBuilder::new_game_defaults()
{
    for (uint16_t c = 0; c < 16; ++c) {
        put16(static_cast<uint16_t>(1630 + 2 * c), c == 15 ? 8 : 15);
    }
    put_text(1662, "REGION MAP");
    put_text(1673, REGION_ARCHIVE);
    put_text(1683, REGION_ITEM);
    put_text(1694, " LAND");
    put_text(1704, "HOUSE OF ");
    put_text(1832, "DIFFICULTY");
    put_text(1849, "CHOOSE YOUR PATH");
    put_text(1963, "YOUR GIFT");
    put_text(1980, "ONE GIFT AT BIRTH");
    put_text(2418, "KESTRUNE");
    put_text(2433, "CHOOSE WITH THE ARROWS");
    put_text(2544, "rb");
    put_text(2547, END_TABLE_FILE);
    put_text(2557, "ENDED LIVES");
    put_text(2573, " OF ");
    put_text(2581, " WITH ");
    put_text(2591, " HONOURED ");
    put_text(2604, " PTS");
    put_text(2610, "PRESS A KEY TO GO ON");
    put_text(2637, "CENTRE THE STICK, PRESS");
    put_text(2669, "TOP LEFT, FIRST BUTTON");
    put_text(2713, "BOTTOM RIGHT, SECOND BUTTON");
    put_text(2762, "NAME YOUR HERO");
    put_text(2779, "TYPE IT AND PRESS ENTER");
    put_text(2804, "ESC TAKES THE OLD NAME");
    put_text(2835, "LEFT AND RIGHT MOVE");
    put_text(2864, "");
    put_text(2865, DEFAULT_NAME);
    put_text(2910, "");
    put_text(2911, "-");
    // No character pushed back: the key check asks DOS.
    put16(8814, 0xFFFF);

    uint16_t next = TEXT_POOL;
    // The returned offset must be handed to the next call, or later texts would overwrite these.
    // The nine start entries' pointers fill 2462 to 2479, right up to the next table at 2480.
    next = put_pointer_table(2462, next, start_entries());
    next = put_pointer_table(2480, next,
                             {"A PEASANT", "A SOLDIER", "A TARVAIN", "A CAPTAIN", "A LORD", "A GREAT LORD",
                              "A VORSAN", "A HALDEN"});
    next = put_pointer_table(1878, next, {"EASY", "FAIR", "HARD", "CRUEL"});
    next = put_pointer_table(1886, next, {"FOR A NOVICE", "FOR A WARRIOR", "FOR A VETERAN", "FOR A LEGEND"});
    next = put_pointer_table(2008, next, {"SWORDSMANSHIP", "GENERALSHIP", "HONOR", "LAND"});
    // Entry 0 is a placeholder, so region numbers, which start at 1, index the tables directly.
    // The 49 pointers from 5088 end before the second table at 5194.
    std::vector<std::string> names{"-"}, seconds{"-"};
    for (uint16_t r = 1; r <= REGION_COUNT; ++r) {
        names.push_back(region_name(r));
        seconds.push_back(region_second_text(r));
    }
    next = put_pointer_table(5088, next, names);
    next = put_pointer_table(5194, next, seconds);
    // Ending exactly at 4900 still passes, as next is the first byte not used.
    if (next > ARGUMENTS) {
        std::abort(); // the texts ran into the start-up's room
    }
    for (uint16_t r = 1; r <= REGION_COUNT; ++r) {
        // The product is taken before the remainder, so values stay below 64, and with odd factors
        // no two regions share a value within one of these four tables: region 13 gets 65 % 64 = 1
        // here. Entry 0 of each is left unwritten.
        put8(static_cast<uint16_t>(5558 + r), static_cast<uint8_t>(r * 5 % 64));
        put8(static_cast<uint16_t>(5608 + r), static_cast<uint8_t>(r * 11 % 64));
        put8(static_cast<uint16_t>(5658 + r), static_cast<uint8_t>(r * 3 % 64));
        put8(static_cast<uint16_t>(5708 + r), static_cast<uint8_t>(r * 7 % 64));
        for (int d = 0; d < 8; ++d) {
            // Each region has eight bytes, one for each direction: region 1 starts at 5766 and
            // region 48 ends at 6149, before the words at 6174.
            put8(static_cast<uint16_t>(5758 + 8 * r + d), neighbour(r, d));
        }
    }
}

const std::vector<std::string>& OvertureBuilder::start_entries()
{
    static const std::vector<std::string> entries{"NEW GAME",
                                                  "RESTORE A GAME",
                                                  "ENDED LIVES",
                                                  "PRACTICE DUEL",
                                                  "PRACTICE DUEL, MASTER",
                                                  "PRACTICE MELEE",
                                                  "PRACTICE MELEE, CASTLE",
                                                  "PRACTICE BATTLE",
                                                  "PRACTICE BATTLE, GREAT"};
    return entries;
}

OvertureBuilder& OvertureBuilder::window(uint16_t record, const KitWindow& w)
{
    // The list fixes the record's word order whatever the order of the struct's members; the font
    // is the ninth word, at record + 16. All nine are written, so a member the caller leaves alone
    // puts the KitWindow default into the record, not what stood there before.
    const uint16_t words[9] = {w.page, w.x,           w.y,          w.max_x, w.max_y,
                               w.mode, w.text_colour, w.background, w.font};
    for (uint16_t i = 0; i < 9; ++i) {
        put16(static_cast<uint16_t>(record + 2 * i), words[i]);
    }
    return *this;
}
