// The strategic game's table of ended lives fed an arbitrary file: read,
// the score placed and entered, the table written back and listed. Every
// link the steps call is a small fake. Afterwards the table in the data
// segment holds names ended within their 30 bytes and provinces of 1 to 48
// or empty, the file written is the 252 bytes of the table, and the stack
// is as it was.
//
// Input: two bytes of the score (little-endian), a byte for the level,
// then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_end_table.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/end_table.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"

namespace {

// The table, the texts, the stream records and the emulated stack share this one segment, so a
// write that strays can damage the others. A run sets them up first, then reads, places, inserts,
// writes and lists in that order, each step using the table the one before it left in the segment.
constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t STACK = 0x9754;
constexpr uint16_t NAMES = 9500;
constexpr const char* TABLE = "LIVES.DAT";

RealmModuleLink realm_link{};

// Writes the terminator too, so the text needs its length plus one bytes free at the offset.
void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0;; ++i) {
        pc_write8(DS, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
        if (text[i] == '\0') {
            break;
        }
    }
}

// Answers 0. Like the other fakes with a frame, it leaves that frame before returning, because the
// closing stack check covers the links' calls too.
void no_op()
{
    RealmFrame f;
    cpu.ax = 0;
    f.leave();
    realm_return();
}

// Copies a far text of at most 499 characters.
void copy_from_far()
{
    RealmFrame f;
    uint16_t to = f.arg(0), from = f.arg(1), segment = f.arg(2);
    for (uint16_t i = 0; i < 500; ++i) {
        // Index 499 is forced to 0, so a source without a terminator still ends after 500 bytes
        // written.
        uint8_t c = i == 499 ? 0 : pc_read8(segment, static_cast<uint16_t>(from + i));
        pc_write8(DS, static_cast<uint16_t>(to + i), c);
        if (c == 0) {
            break;
        }
    }
    f.leave();
    realm_return();
}

void number_to_text()
{
    RealmFrame f;
    char digits[16];
    // The cast makes the word signed: FFFFh becomes "-1". The longest result, "-32768", takes 7 of
    // the 16 bytes.
    std::snprintf(digits, sizeof digits, "%d", static_cast<int16_t>(f.arg(0)));
    put_text(f.arg(1), digits);
    f.leave();
    realm_return();
}

void graphics(int)
{
    cpu.ax = 0;
    // Drops four bytes, the size of a far return address.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

// Aborts rather than throws: a program exit counts as a failure here, whatever the file held.
void exit_throwing(void*, int)
{
    std::abort();
}

bool table_sound()
{
    for (int i = 0; i < end_table::RECORD_COUNT; ++i) {
        auto at = static_cast<uint16_t>(REALM_END_TABLE + end_table::RECORD_SIZE * i);
        bool ended = false;
        for (uint16_t b = 0; b < end_table::NAME_SIZE; ++b) {
            // A zero anywhere in the field is enough; the bytes after it are not judged.
            ended = ended || pc_read8(DS, static_cast<uint16_t>(at + b)) == 0;
        }
        uint16_t p = pc_read16(DS, static_cast<uint16_t>(at + end_table::PROVINCE));
        if (!ended || !((p >= 1 && p <= 48) || p == END_TABLE_EMPTY)) {
            return false;
        }
    }
    return true;
}

// A file that can't be opened gives an empty vector, which the later comparison with the table
// rejects.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    int c = 0;
    while ((c = std::fgetc(f)) != EOF && bytes.size() < 100000) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    std::fclose(f);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    // Past the end it gives 0, so an empty input means score 0, level 0 and an empty file.
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto score = static_cast<int16_t>(byte() | byte() << 8);
    uint8_t level = byte();
    std::string path = fuzz_temp_folder() + "/" + TABLE;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            std::abort();
        }
        if (size > at) {
            std::fwrite(data + at, 1, size - at, f);
        }
        std::fclose(f);
    }

    pc_machine_reset();
    mod_programs_reset();
    realm_link = RealmModuleLink{};
    realm_link.exit = exit_throwing;
    realm_link.game_folder = fuzz_temp_folder().c_str();
    realm_link.files_writable = 1;
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &realm_link);
    entry_points.gfx_entry = graphics;
    realm_links_reset();
    for (size_t i = 0; i < realm_link_count; ++i) {
        // Every slot gets the plain fake first; the two that must produce text are replaced
        // afterwards, so this order matters.
        realm_links.*(realm_link_info[i].slot) = no_op;
    }
    realm_links.realm_copy_string_from_far = copy_from_far;
    realm_links.realm_number_to_text = number_to_text;
    pc_write16(DS, REALM_STREAMS_END_WORD, REALM_STREAMS_FIRST + 3 * 8);
    pc_write16(DS, REALM_HANDOVER_PTR, 0);
    pc_write16(DS, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(DS, REALM_MAIN_SCREEN, 9000);
    // Reading and writing use the same name, so the write replaces the input's file.
    put_text(REALM_END_TABLE_READ_NAME, TABLE);
    put_text(REALM_END_TABLE_READ_MODE, "rb");
    put_text(REALM_END_TABLE_WRITE_NAME, TABLE);
    put_text(REALM_END_TABLE_WRITE_MODE, "wb");
    for (uint16_t p = 0; p <= 48; ++p) {
        // All 49 entries, 0 to 48, point at the same short text.
        pc_write16(DS, static_cast<uint16_t>(REALM_PROVINCE_NAME_TEXTS + 2 * p), NAMES);
    }
    for (uint16_t r = 0; r < 8; ++r) {
        pc_write16(DS, static_cast<uint16_t>(REALM_RANK_TEXTS + 2 * r), NAMES);
    }
    put_text(NAMES, "P");
    // A name longer than a record holds, from a restored game.
    for (uint16_t i = 0; i < 60; ++i) {
        // The terminator lands at index 59, so a name entered without being cut would fail
        // table_sound().
        pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::PLAYER_NAME + i),
                  static_cast<uint8_t>(i < 59 ? 'A' + i % 26 : 0));
    }
    // One byte sets both values: 50 gives province 1 + 50 % 48 = 3 and level 50 & 3 = 2.
    pc_write16(DS, realm_person_field(0, REALM_PERSON_PROVINCE), static_cast<uint16_t>(1 + level % 48));
    pc_write16(DS, REALM_SCORE, static_cast<uint16_t>(score));
    pc_write16(DS, REALM_LEVEL, level & 3);
    cpu.ds = cpu.ss = cpu.es = DS;
    cpu.sp = STACK;
    cpu.bp = 0;

    realm_end_table_read();
    // Checked before anything is entered, so the read alone must turn arbitrary bytes into a sound
    // table.
    if (!table_sound()) {
        std::abort();
    }
    int place = realm_end_table_place(score);
    // A negative place means the score earned no entry, and the table is written back without one.
    if (place >= 0) {
        realm_end_table_insert(place);
    }
    if (!table_sound() || !realm_end_table_write()) {
        std::abort();
    }
    std::vector<uint8_t> written = read_file(path);
    std::vector<uint8_t> table(end_table::FILE_SIZE);
    pc_copy_out(table.data(), DS, REALM_END_TABLE, end_table::FILE_SIZE);
    // Vector comparison includes the length, so a short or overlong file fails as well as a
    // differing byte.
    if (written != table) {
        std::abort();
    }
    realm_end_table_list();
    if (cpu.sp != STACK) {
        std::abort();
    }
    // Handles and links outlive a run within the process, so both are cleared for the next input.
    dos_realm_close_all_handles();
    realm_links_reset();
    return 0;
}
