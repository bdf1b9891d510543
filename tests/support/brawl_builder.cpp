// The melee program's data image for the tests.
#include "tests/support/brawl_builder.h"

#include "tests/support/mz_builder.h"

namespace {

// Offsets of the melee's data segment that the defaults fill.
constexpr uint16_t HANDLE_COUNT = 20098, HANDLE_FLAGS = 20100;
constexpr uint16_t DOS_ERROR_MAP = 20146;
constexpr uint16_t CHAR_CLASSES = 20508; // class of c at + 1 + c
constexpr uint16_t SEPARATOR = 20766, LINE_END = 20769;
constexpr uint16_t GETCH_SLOT = 20772;
constexpr uint16_t MONTH_END_DAYS = 20800;
constexpr uint16_t ZONE_VARIABLE = 20826, ZONE_SECONDS = 20838, DAYLIGHT = 20842;
constexpr uint16_t ZONE_NAME_STANDARD = 20844, ZONE_NAME_DAYLIGHT = 20846;
constexpr uint16_t ZONE_NAMES = 21700;
constexpr uint16_t ERROR_TEXTS = 21712, ERROR_MESSAGES = 21220, ERROR_MESSAGE_COUNT = 21296;
constexpr uint16_t MESSAGE_TABLE = 21622;
constexpr uint16_t RESULT_WORD = 0x004A, TICK_TIMERS_PTR = 0x0055;
constexpr uint16_t DRIVER_NAMES[6] = {0x536A, 0x5386, 0x535C, 0x5378, 0x5394, 0x53A2};
constexpr uint16_t FAILURE_TEXTS[7] = {0x490D, 0x4928, 0x495E, 0x4971, 0x4990, 0x49B4, 0x49D9};
constexpr uint16_t BAD_MISSION = 0x5342, FIXED_TEXT = 0x53B0;
constexpr uint16_t DRIVER_JUMP_TABLE = 0x46CC, DRIVER_JUMP_ENTRIES = 107;
constexpr uint16_t BUILDING_KINDS = 0x3452, MISSION_TABLE_B = 0x34AE;
constexpr uint16_t STICK_DIRECTIONS = 0x3982, KEY_DIRECTIONS = 0x3996;
constexpr uint16_t VIEW_TOP_MASKS = 0x232A;
constexpr uint16_t ASM_SEGMENT = 0x37B3;

} // namespace

const std::vector<std::string>& BrawlBuilder::driver_names()
{
    static const std::vector<std::string> names{"CPLATES.BRL", "TPLATES.BRL", "VPLATES.BRL",
                                                "HPLATES.BRL", "EPLATES.BRL", "MPLATES.BRL"};
    return names;
}

const std::vector<std::string>& BrawlBuilder::load_failure_texts()
{
    // Each fits the room its offset leaves before the next.
    static const std::vector<std::string> texts{"Memory is odd",
                                                "Not enough memory for the driver",
                                                "No driver file",
                                                "The driver does not fit",
                                                "The driver cannot be loaded",
                                                "The driver is too big",
                                                "The driver block cannot be shrunk"};
    return texts;
}

BrawlBuilder::BrawlBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, 0xB400 - DATA_BYTES)
{
    // The start-up moves SP to DS:(SP + AF0Eh), behind the zero area.
    stack(static_cast<uint16_t>(DATA_OFFSET / 16), 0x0400);

    // Run-time words and tables.
    put_handles(HANDLE_COUNT, HANDLE_FLAGS, MESSAGE_TABLE);
    put_char_classes(CHAR_CLASSES + 1);
    put_message_ends(SEPARATOR, LINE_END);
    put16(GETCH_SLOT, 0xFFFF);
    put_dos_error_map(DOS_ERROR_MAP);
    put_error_messages(ERROR_MESSAGE_COUNT, ERROR_MESSAGES, ERROR_TEXTS);
    put_month_end_days(MONTH_END_DAYS);
    put_time_zone(ZONE_VARIABLE, ZONE_SECONDS, DAYLIGHT, ZONE_NAME_STANDARD, ZONE_NAME_DAYLIGHT, ZONE_NAMES);

    // The shell's start values and texts.
    put16(RESULT_WORD, 3);
    put16(TICK_TIMERS_PTR, 0x0058);
    for (int k = 0; k < 6; ++k) {
        put_text(DRIVER_NAMES[k], driver_names()[static_cast<size_t>(k)]);
    }
    for (int k = 0; k < 7; ++k) {
        put_text(FAILURE_TEXTS[k], load_failure_texts()[static_cast<size_t>(k)] + "\r\n$");
    }
    put_text(BAD_MISSION, BAD_MISSION_TEXT);
    put_text(FIXED_TEXT, "-");
    for (uint16_t i = 0; i < DRIVER_JUMP_ENTRIES; ++i) {
        put8(static_cast<uint16_t>(DRIVER_JUMP_TABLE + 5 * i), 0xEA);
    }
    // Building kind 3 (no floors, no level term) and no room objective for
    // every mission.
    for (uint8_t m = 0; m < 28; ++m) {
        building_kind(m, 3);
        mission_table_b(m, 0);
    }
    // The stick's direction codes by row and column (8: none), and the
    // keyboard's direction flags by scan code (1 up, 2 down, 4 left, 8
    // right: the cursor keys and the keypad's corners).
    put_bytes(STICK_DIRECTIONS, {7, 0, 1, 6, 8, 2, 5, 4, 3});
    const std::pair<uint8_t, uint8_t> directions[] = {{72, 1}, {80, 2}, {75, 4}, {77, 8},
                                                      {71, 5}, {73, 9}, {79, 6}, {81, 10}};
    for (const auto& [scan, flags] : directions) {
        put8(static_cast<uint16_t>(KEY_DIRECTIONS + scan - 0x29), flags);
    }
    for (uint8_t kind = 0; kind < 3; ++kind) {
        view_top_mask(kind, 0xFF);
    }
    // The int 08h handler's far address, kept in the second code segment.
    code16(ASM_SEGMENT, 0x029F, TIMER_HANDLER);
    code16(ASM_SEGMENT, 0x02A1, ASM_SEGMENT);

    put_shell_words();
}

// The file, picture and drawing layer's words: the view's four windows
// over the 320 by 400 pages and the prompt's screen window.
void BrawlBuilder::put_shell_words()
{
    for (uint16_t window : {0x358C, 0x359E, 0x35B0, 0x35C2}) {
        put_window(window, {0, 0, 0, 319, 399, 1, 15, 4, 3});
    }
    put_window(PROMPT_WINDOW, {0, 0, 0, 319, 199, 1, 15, 4, 3});
    put16(0x4A40, PROMPT_WINDOW);
    // Figure n shows image n - 1 for 1-372 with no offset; 452 the pause box.
    for (uint16_t n = 1; n <= 372; ++n) {
        put16(static_cast<uint16_t>(0x35F6 + 2 * n), static_cast<uint16_t>(n - 1));
    }
    put16(0x35F6 + 2 * 452, 371);
    put_bytes(VIEW_EXTRA_LINES, {0, 2, 0});
    put_bytes(SCROLL_BAND_LINES, {4, 8, 2});
    // Facings by pairs, then the poses' frame counts and first figures.
    put_bytes(0x35D8, {0, 11, 22, 33});
    put_bytes(0x35DC, {4, 2, 2, 1, 1, 1});
    put_bytes(0x35E2, {0, 4, 6, 8, 9, 10});
    put_window(0x35EA, {8, 8, 8, 15, 15, 15}); // the point's dim and lit colours
    // The files: no archive open, the decoder's buffer end, the archive's and
    // the pictures' names, the strategic program's file and the prompt.
    put16(0x4E02, 0xFFFF);
    put16(0x4E00, 0x7160);
    put_text(0x53FC, ARCHIVE);
    for (int k = 0; k < 4; ++k) {
        put_text(static_cast<uint16_t>(0x5406 + 12 * k), picture_names()[static_cast<size_t>(k)]);
    }
    put_text(0x5436, REALM_FILE);
    put_text(0x543E, PROMPT_LINE_1);
    put_text(0x5454, PROMPT_LINE_2);
}

const std::vector<std::string>& BrawlBuilder::picture_names()
{
    static const std::vector<std::string> names{"FIGURES.PIC", "WALLS.PIC", "PEOPLE.PIC", "BOXES.PIC"};
    return names;
}

void BrawlBuilder::put_window(uint16_t offset, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        put16(offset, w);
        offset = static_cast<uint16_t>(offset + 2);
    }
}

BrawlBuilder& BrawlBuilder::result_word(uint16_t value)
{
    put16(RESULT_WORD, value);
    return *this;
}

BrawlBuilder& BrawlBuilder::building_kind(uint8_t mission, uint8_t kind)
{
    put8(static_cast<uint16_t>(BUILDING_KINDS + mission), kind);
    return *this;
}

BrawlBuilder& BrawlBuilder::mission_table_b(uint8_t mission, uint8_t value)
{
    put8(static_cast<uint16_t>(MISSION_TABLE_B + mission), value);
    return *this;
}

BrawlBuilder& BrawlBuilder::start_address(uint16_t table, uint16_t row, uint16_t value)
{
    put16(static_cast<uint16_t>(table + 2 * row), value);
    return *this;
}

BrawlBuilder& BrawlBuilder::view_top_mask(uint8_t graphics_kind, uint8_t mask)
{
    put8(static_cast<uint16_t>(VIEW_TOP_MASKS + graphics_kind), mask);
    return *this;
}

std::vector<uint8_t> eplates_overlay(const EplatesOptions& options)
{
    std::vector<uint8_t> image = eplates_build(options);
    image.resize((image.size() + 15) & ~size_t{15}, 0);
    auto put = [&](size_t at, uint16_t v) {
        image[at] = static_cast<uint8_t>(v);
        image[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(EPLATES_HEADER_SEGMENT, 0);
    put(42, static_cast<uint16_t>(image.size() / 16));
    put(44, 0);
    return MzBuilder().image(image).relocation(0, EPLATES_HEADER_SEGMENT).relocation(0, 42).build();
}
