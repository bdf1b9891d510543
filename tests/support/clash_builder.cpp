// The duel program's data image for the tests.
#include "tests/support/clash_builder.h"

#include "tests/support/clash_fight.h"

namespace {

// Offsets of the duel's data segment that the defaults fill.
constexpr uint16_t HANDLE_COUNT = 10078;
constexpr uint16_t HANDLE_FLAGS = 10080;
constexpr uint16_t ARGC = 10100, ARGV = 10102, ENVP = 10104;
constexpr uint16_t DOS_ERROR_MAP = 10126;
constexpr uint16_t CHAR_CLASSES = 10454; // class of c at + c
constexpr uint16_t SEPARATOR = 10712, LINE_END = 10715;
constexpr uint16_t GETCH_SLOT = 10718;
constexpr uint16_t MONTH_END_DAYS = 10746;
constexpr uint16_t ZONE_VARIABLE = 10772, ZONE_SECONDS = 10784, DAYLIGHT = 10788;
constexpr uint16_t ZONE_NAME_STANDARD = 10790, ZONE_NAME_DAYLIGHT = 10792;
constexpr uint16_t ERROR_TEXTS = 10900;
constexpr uint16_t ERROR_MESSAGES = 11166, ERROR_MESSAGE_COUNT = 11242;
constexpr uint16_t MESSAGE_TABLE = 11268;
constexpr uint16_t PICTURE_INPUT_END = 9924, ARCHIVE_HANDLE = 9926;
constexpr uint16_t SPAN_LEFT = 9007, SPAN_RIGHT = 9447, SPAN_FIRST_ROW = 9891, SPAN_LAST_ROW = 9893;
constexpr uint16_t DRIVER_JUMP_TABLE = 8044, DRIVER_JUMP_ENTRIES = 107;
constexpr uint16_t KEY_DIRECTIONS = 8956; // scan codes 41-81

} // namespace

const std::vector<std::string>& ClashBuilder::backdrop_names()
{
    static const std::vector<std::string> names{"BACK1.PIC", "BACK2.PIC", "BACK3.PIC"};
    return names;
}

const std::vector<std::string>& ClashBuilder::sheet_names()
{
    static const std::vector<std::string> names{"SHEET2.PIC", "SHEET3.PIC", "SHEET4.PIC", "SHEET5.PIC"};
    return names;
}

ClashBuilder::ClashBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, 0x6D00 - DATA_BYTES)
{
    // The start-up moves SP to DS:(SP + 640Eh), behind the zero area.
    stack(static_cast<uint16_t>(DATA_OFFSET / 16 + 0x640), 0x0800);

    // Run-time words and tables.
    put_handles(HANDLE_COUNT, HANDLE_FLAGS, MESSAGE_TABLE);
    put_main_arguments(ARGC, ARGV, ENVP, ARGUMENTS, "C:\\CLASH.EXE");
    put_char_classes(CHAR_CLASSES);
    put_message_ends(SEPARATOR, LINE_END);
    put16(GETCH_SLOT, 0xFFFF);
    put_dos_error_map(DOS_ERROR_MAP);
    // Error messages by number; the entry at the count serves any other.
    put_error_messages(ERROR_MESSAGE_COUNT, ERROR_MESSAGES, ERROR_TEXTS);
    put_month_end_days(MONTH_END_DAYS);
    put_time_zone(ZONE_VARIABLE, ZONE_SECONDS, DAYLIGHT, ZONE_NAME_STANDARD, ZONE_NAME_DAYLIGHT,
                  ARGUMENTS + 32);

    // File names.
    put_text(66, ARCHIVE);
    put_text(75, backdrop_names()[0]);
    put_text(87, backdrop_names()[1]);
    put_text(99, backdrop_names()[2]);
    put_text(7997, sheet_names()[0]);
    put_text(8010, sheet_names()[1]);
    put_text(7971, sheet_names()[2]);
    put_text(7984, sheet_names()[3]);
    put_text(7651, DISK_FILE);
    // Texts: the prompt's two lines and the pause.
    put_text(7658, "INSERT THE GAME DISK");
    put_text(7679, "AND PRESS A KEY");
    put_text(7726, "PAUSED");
    // Colour records of pages 3 and 2 (the colours' numbers, border 0).
    for (uint16_t i = 0; i < 16; ++i) {
        put8(static_cast<uint16_t>(7616 + i), static_cast<uint8_t>(i));
        put8(static_cast<uint16_t>(7634 + i), static_cast<uint8_t>(15 - i));
    }
    // The drawing records and the words that point at them.
    record(DRAW_RECORD, 0);
    record(BACKGROUND_RECORD, 3);
    record(SHEET_RECORD, 2);
    record(PROMPT_RECORD, 0);
    put16(8042, DRAW_RECORD);
    put16(7752, BACKGROUND_RECORD);
    put16(7772, SHEET_RECORD);
    put16(7724, PROMPT_RECORD);

    // The decoder's input buffer ends at the row buffer; no archive open.
    put16(PICTURE_INPUT_END, 12032);
    put16(ARCHIVE_HANDLE, 0xFFFF);
    for (uint16_t r = 0; r < 220; ++r) {
        put16(static_cast<uint16_t>(SPAN_LEFT + 2 * r), 0xFFFF);
        put16(static_cast<uint16_t>(SPAN_RIGHT + 2 * r), 0);
    }
    put16(SPAN_FIRST_ROW, 0xFFFF);
    put16(SPAN_LAST_ROW, 0);
    // The far jumps' opcodes.
    for (uint16_t i = 0; i < DRIVER_JUMP_ENTRIES; ++i) {
        put8(static_cast<uint16_t>(DRIVER_JUMP_TABLE + 5 * i), 0xEA);
    }
    // The keyboard's directions: 1 up, 2 down, 4 left, 8 right, by scan
    // code (the cursor keys and the keypad's corners).
    const std::pair<uint8_t, uint8_t> directions[] = {{72, 1}, {80, 2}, {75, 4}, {77, 8},
                                                      {71, 5}, {73, 9}, {79, 6}, {81, 10}};
    for (const auto& [scan, flags] : directions) {
        put8(static_cast<uint16_t>(KEY_DIRECTIONS + scan - 41), flags);
    }

    // The timer handler's far address, kept in the module's code.
    code16(0x2CFF, 0x01F9, 0x01FD);
    code16(0x2CFF, 0x01FB, 0x2CFF);

    clash_default_fight(*this);
}

ClashBuilder& ClashBuilder::record(uint16_t offset, uint16_t page, uint16_t x, uint16_t y, uint16_t max_x,
                                   uint16_t max_y, uint16_t colour, uint16_t font)
{
    const uint16_t words[9] = {page, x, y, max_x, max_y, 0, colour, 0, font};
    for (uint16_t i = 0; i < 9; ++i) {
        put16(static_cast<uint16_t>(offset + 2 * i), words[i]);
    }
    return *this;
}

ClashBuilder& ClashBuilder::image(uint16_t n, uint16_t kind, uint16_t x0, uint16_t y0, uint16_t x1,
                                  uint16_t y1, uint16_t hot_x, uint16_t hot_y)
{
    const uint16_t words[7] = {kind, x0, y0, x1, y1, hot_x, hot_y};
    for (uint16_t i = 0; i < 7; ++i) {
        put16(static_cast<uint16_t>(110 + 14 * n + 2 * i), words[i]);
    }
    return *this;
}

ClashBuilder& ClashBuilder::end_images(uint16_t n)
{
    put16(static_cast<uint16_t>(110 + 14 * n), 0xFFFF);
    return *this;
}
