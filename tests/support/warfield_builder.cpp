// The battle program's data image for the tests.
#include "tests/support/warfield_builder.h"

#include <cmath>
#include <numbers>
#include <string>

#include "machine/pc/memory.h"
#include "tests/support/game_folder.h"
#include "tests/support/warfield_scenery.h"

namespace {

constexpr uint16_t DATA_SEGMENT = 0x3109;
// Run-time offsets of the battle's data segment that the defaults fill.
constexpr uint16_t HANDLE_COUNT = 8856, HANDLE_FLAGS = 8858;
constexpr uint16_t ARGC = 8878, ARGV = 8880, ENVP = 8882;
constexpr uint16_t DOS_ERROR_MAP = 8904;
constexpr uint16_t SEPARATOR = 9266, LINE_END = 9269, GETCH_SLOT = 9272;
constexpr uint16_t ERROR_MESSAGES = 9582, ERROR_MESSAGE_COUNT = 9658;
constexpr uint16_t MESSAGE_TABLE = 9684;
constexpr uint16_t DRIVER_JUMP_TABLE = 6984, DRIVER_JUMP_ENTRIES = 107;
constexpr uint16_t UNITS = 24106, TERRAIN = 19040;

constexpr uint16_t LAYOUTS[6] = {300, 798, 1296, 1794, 2956, 4118};

void put_words(ProgramImageBuilder& b, uint16_t offset, std::initializer_list<int> words)
{
    for (int w : words) {
        b.put16(offset, static_cast<uint16_t>(w));
        offset = static_cast<uint16_t>(offset + 2);
    }
}

} // namespace

const char* const WarfieldBuilder::FORMATION_NAMES[6] = {"Ganko", "Koyaku",   "Engetsu",
                                                         "Hoshi", "Kakuyoku", "Katana"};

const std::vector<std::vector<uint16_t>>& WarfieldBuilder::layout_kinds()
{
    static const std::vector<std::vector<uint16_t>> kinds{
        {1},
        {1, 1},
        {1, 1, 3},
        {1, 2, 3},
        {1, 2, 1, 3},
        {1, 2, 1, 4, 3},
        {1, 2, 2, 1, 4, 3},
        {1, 2, 1, 2, 1, 4, 3},
        {1, 2, 2, 2, 1, 3, 4, 3},
        {1, 1, 1, 3},
        {1, 1, 1, 3, 3},
        {1, 1, 1, 1, 3, 3},
        {1, 1, 1, 1, 3, 3, 3},
        {1, 1, 1, 1, 1, 3, 3, 3},
    };
    return kinds;
}

uint16_t WarfieldBuilder::layout_record(uint16_t formation, uint16_t record)
{
    uint16_t words = formation < 3 ? 3 : 7;
    return static_cast<uint16_t>(LAYOUTS[formation] + 2 * words * record);
}

WarfieldBuilder::WarfieldBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, 0x8400 - DATA_BYTES)
{
    // The start-up moves SP to DS:(SP + 7A5Eh), behind the zero area.
    stack(static_cast<uint16_t>(DATA_OFFSET / 16 + 0x7A5), 0x0800);

    // Run-time words and tables.
    put_handles(HANDLE_COUNT, HANDLE_FLAGS, MESSAGE_TABLE);
    put_main_arguments(ARGC, ARGV, ENVP, ARGUMENTS, "C:\\WARFIELD.EXE");
    put_message_ends(SEPARATOR, LINE_END);
    put16(GETCH_SLOT, 0xFFFF);
    put_dos_error_map(DOS_ERROR_MAP);
    put_error_messages(ERROR_MESSAGE_COUNT, ERROR_MESSAGES, ARGUMENTS + 30);

    // The state handlers 0..14.
    put_words(*this, 66,
              {0x0010, 0x34BA, 0x34D6, 0x34C8, 0x2974, 0x2998, 0x29F4, 0x2AF4, 0x36D2, 0x3542, 0x35BE, 0x3686,
               0x3544, 0x05D4, 0x069C});
    // Men per troop in 1/128 by scale and column; the army layouts.
    put_words(*this, 96, {128, 128, 208, 224, 336, 384});
    const std::vector<std::vector<int>> layouts[3] = {
        {{89, 3, 19, 2, 1, 1}, {89, 3, 19, 2, 1, 1}},
        {{107, 11, 79, 10, 58, 3, 12, 2, 1, 1}, {110, 6, 84, 5, 53, 4, 11, 2, 1, 1}},
        {{111, 14, 98, 13, 80, 12, 67, 11, 49, 10, 36, 3, 7, 2, 1, 1},
         {103, 9, 89, 8, 69, 7, 59, 6, 45, 5, 28, 4, 7, 2, 1, 1}}};
    for (uint16_t s = 0; s < 3; ++s) {
        for (uint16_t c = 0; c < 2; ++c) {
            auto at = static_cast<uint16_t>(108 + 64 * s + 32 * c);
            for (int w : layouts[s][c]) {
                put16(at, static_cast<uint16_t>(w));
                at = static_cast<uint16_t>(at + 2);
            }
        }
    }

    // Six formations of 14 lists (83 records each): a separator, then the
    // list's units in a row 48 or 32 pixels apart; group 1 adds a target 40
    // pixels down the field and a waypoint 40 beyond it.
    for (uint16_t f = 0; f < 6; ++f) {
        put16(static_cast<uint16_t>(5280 + 2 * f), LAYOUTS[f]);
        uint16_t record = 0;
        for (const std::vector<uint16_t>& list : layout_kinds()) {
            ++record; // the separator's words stay 0
            int gap = list.size() <= 3 ? 48 : 32;
            auto x = static_cast<int>(160 - gap * (static_cast<int>(list.size()) - 1) / 2);
            for (uint16_t kind : list) {
                uint16_t r = layout_record(f, record++);
                put_words(*this, r, {kind, x, 24});
                if (f >= 3) {
                    put_words(*this, static_cast<uint16_t>(r + 6), {0, 40, 0, 40});
                }
                x += gap;
            }
        }
    }

    // Colours 0 and 10 exchanged; the formations' names.
    put_bytes(5292, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15, 0});
    put_pointer_table(5366, 5322, std::vector<std::string>(FORMATION_NAMES, FORMATION_NAMES + 6));

    // Kinds 0..6: speed, turn rate, firing time, fighting value, word 4,
    // men per figure.
    put_words(*this, 5378,
              {32, 1024, 2, 64, 1,    1,  32, 1024, 2, 64,  48, 6, 64, 2048, 2, 72,  64, 16, 48, 1536, 8,
               64, 32,   8, 32, 1024, 12, 64, 32,   8, 256, 0,  0, 0,  1,    1, 176, 0,  0,  0,  1,    1});
    // The figures' centring and places, the boxes, the figure images.
    put_words(*this, 5462, {0, 5, 5, 5, 5, 0, 0, 0, 0});
    put_words(*this, 5480, {0, 5, 0, 5, 0, 0, 0, 0, 0});
    put_words(*this, 5498, {0, -5, -5, -5, -5, -10, -10, -10, -10});
    put_words(*this, 5516, {0, 5, 5, 5, 5, 10, 10, 10, 10});
    put_words(*this, 5534, {0, -5, -10, -15, -20, -20, -20, -20, -20});
    put_words(*this, 5552, {0, 5, 10, 15, 20, 20, 20, 20, 20});
    put_words(*this, 5570, {5, 5, 5, 5, -5, -5, -5, -5});
    put_words(*this, 5586, {5, -5, 15, -15, 5, -5, 15, -15});
    // The text drawing record (page 0, font 3) and the pause text.
    put16(5716, 3);
    put_text(5756, "  Paused  ");
    // Look directions and the charge's feeler biases.
    put_words(*this, 5768, {0, -16384, 16384, -32768});
    put_words(*this, 5776, {8, 4, 0, 4, 8});
    put_words(*this, 5792, {0, 16, 64, 48, 32, 80, 88, 0, 8, 24, 72, 56, 40, 80, 88, 0});
    put_text(5824, SIGILS);
    put_words(*this, 5838, {-1, 0, -1, 0, 1, 0, 1, 0, -1, 0, 1, 0, -1, -1, 0, 1});
    put_words(*this, 5870, {0, -1, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0, 0, 1, 1, 0});
    // The scenery seed starts at 1.
    put_words(*this, 5906, {1, 0});
    // The sine table: 32768 sin(2 pi k / 256) rounded, the quarter turns
    // kept within a word.
    for (int k = 0; k <= 256; ++k) {
        auto v = static_cast<int>(std::lround(32768.0 * std::sin(2.0 * std::numbers::pi * k / 256.0)));
        v = v > 32767 ? 32767 : v < -32767 ? -32767 : v;
        put16(static_cast<uint16_t>(6322 + 2 * k), static_cast<uint16_t>(v));
    }
    // The scenery's tables (warfield_scenery.cpp).
    warfield_put_scenery_tables(*this);
    // The far jumps' opcodes.
    for (uint16_t i = 0; i < DRIVER_JUMP_ENTRIES; ++i) {
        put8(static_cast<uint16_t>(DRIVER_JUMP_TABLE + 5 * i), 0xEA);
    }

    // The combat's strike tables A and B by strike index.
    put_words(*this, 5602, {0, 1, 1, 1, 1, 2, 4, 5, 5, 7, 12, 16, 16, 18, 20, 22, 24, 26, 28, 30});
    put_words(*this, 5642, {0, 1, 1, 1, 1, 1, 2, 2, 4, 12, 16, 20, 24, 28, 30, 32, 34, 36, 38, 40});

    // The timer handler's far address, kept in the module's code.
    code16(0x304F, 0x015B, 0x015F);
    code16(0x304F, 0x015D, 0x304F);

    put_shell_words();
    put_presentation_words();
}

// The file, picture and drawing layer's words: the four windows (screen,
// drawing, figure, field).
void WarfieldBuilder::put_shell_words()
{
    put_words(*this, 0x1632, {0, 0, 0, 319, 199, 1, 15, 4, 3});
    put_words(*this, 0x1644, {1, 0, 0, 319, 199, 1, 15, 4, 3});
    put_words(*this, 0x1656, {1, 1, 1, 317, 197, 1, 15, 4, 3});
    put_words(*this, 0x1668, {2, 0, 0, 319, 199, 0, 15, 4, 3});
    // No archive open; the decoder's buffer end (SIGILS.PIC's name is above).
    put16(0x2218, 0xFFFF);
    put16(0x2216, 0x2ECE);
}

void write_unit(uint16_t number, const UnitWords& w)
{
    auto unit = static_cast<uint16_t>(UNITS + 64 * number);
    for (uint16_t i = 0; i < 64; i = static_cast<uint16_t>(i + 2)) {
        pc_write16(DATA_SEGMENT, static_cast<uint16_t>(unit + i), 0);
    }
    const std::pair<uint16_t, uint16_t> words[] = {{0, number},
                                                   {2, w.state},
                                                   {4, w.kind},
                                                   {6, w.men},
                                                   {8, w.facing},
                                                   {10, w.x},
                                                   {12, w.y},
                                                   {14, w.target_x},
                                                   {16, w.target_y},
                                                   {18, w.target_angle},
                                                   {24, w.contact_unit},
                                                   {30, w.target_unit},
                                                   {32, w.speed},
                                                   {34, w.turn_rate},
                                                   {46, w.fighting_value},
                                                   {48, w.morale},
                                                   {52, w.full_strength},
                                                   {54, w.loss_threshold},
                                                   {56, w.missile_record}};
    for (const auto& [field, value] : words) {
        pc_write16(DATA_SEGMENT, static_cast<uint16_t>(unit + field), value);
    }
}

void write_terrain(uint16_t column, uint16_t row, uint8_t code)
{
    pc_write8(DATA_SEGMENT, static_cast<uint16_t>(TERRAIN + 84 * row + column), code);
}

void fill_terrain(uint8_t code)
{
    for (uint16_t i = 0; i < 84 * 54; ++i) {
        pc_write8(DATA_SEGMENT, static_cast<uint16_t>(TERRAIN + i), code);
    }
}

void warfield_kit_write(GameFolder& folder, const WarfieldBuilder& warfield)
{
    folder.write("WARFIELD.EXE", warfield.build());
    folder.write(WarfieldBuilder::SIGILS, warfield_sigils_picture());
}
