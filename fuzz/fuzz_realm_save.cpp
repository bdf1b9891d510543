// The saved games fed an arbitrary file: each slot restored in both modes,
// then saved into. The dialog's screens and menus are small fakes (the
// slot list answers the slot, a box a key); every other link is a no-op.
// A refused restore leaves the game byte for byte; a taken one leaves a
// game that passes the restore's checks; a save into a file of the six
// slots writes 7650 bytes, any other file stays as it was; the stack is as
// it was after every dialog.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_temp.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps_save.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;
// The stack pointer before a dialog's words are pushed; dialog() aborts unless the pointer is back
// at this value afterwards.
constexpr uint16_t STACK = 0x9754;
constexpr const char* FILE_NAME = "GAMES.SAV";
constexpr uint16_t ESC = 0x011B;

// Kept at file scope because mod_realm_init is handed its address; set_up clears and refills it
// for each input.
RealmModuleLink realm_link{};
// The slot at index 0 and Esc at index 1, written by dialog() and taken in turn by options_menu
// through answer_at.
uint16_t answers[2];
int answer_at = 0;

// Copies the terminating NUL as well, so a shorter text laid over a longer one still ends in the
// right place.
void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0;; ++i) {
        pc_write8(DS, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
        if (text[i] == '\0') {
            break;
        }
    }
}

void no_op()
{
    RealmFrame f;
    cpu.ax = 0;
    f.leave();
    realm_return();
}

// The slot list: the slot, then Esc; a save's description is typed.
void options_menu()
{
    RealmFrame f;
    // Once both answers are used, each further call gets Esc and answer_at stays at 2, so the
    // index never leaves the array.
    cpu.ax = answer_at < 2 ? answers[answer_at++] : ESC;
    put_text(REALM_TEXT_BUFFER, "FUZZ");
    f.leave();
    realm_return();
}

// Answers 0 and takes four bytes off the stack, as a far return would with its offset and segment.
void graphics(int)
{
    cpu.ax = 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

// Nothing is thrown here: a program exit during a dialog counts as a failed run and aborts.
void exit_throwing(void*, int)
{
    std::abort();
}

// A file that cannot be opened reads as empty, so the comparisons in the entry point see it as a
// file of no bytes.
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

// Opening with "wb" cuts off what an earlier save left, so the file holds exactly the given bytes.
// Size 0 leaves an empty file, and fwrite is skipped because data may then be null. Failing to
// open aborts, since the checks would otherwise judge a stale file.
void write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);
}

// The game: the blocks, both person areas, the record's 820 bytes.
std::vector<uint8_t> game_state()
{
    std::vector<uint8_t> out;
    for (const SaveBlock& b : save_blocks) {
        // For a block reached through a pointer, source is where the offset is stored, and it is
        // looked up anew on each call; otherwise source is the offset itself.
        uint16_t at = b.through_pointer ? pc_read16(DS, b.source) : b.source;
        for (uint16_t i = 0; i < b.length; ++i) {
            out.push_back(pc_read8(DS, static_cast<uint16_t>(at + i)));
        }
    }
    // The two areas are interleaved byte by byte. The order has no meaning of its own; it only has
    // to be the same in every call, since results are compared with each other.
    for (uint16_t i = 0; i < REALM_PERSON_AREA_SIZE; ++i) {
        out.push_back(pc_read8(DS, static_cast<uint16_t>(REALM_PERSONS + i)));
        out.push_back(pc_read8(DS, static_cast<uint16_t>(REALM_KEPT_PERSONS + i)));
    }
    for (uint16_t i = 0; i < hand_over::SAVED_SIZE; ++i) {
        out.push_back(pc_read8(HAND_OVER_SEGMENT, i));
    }
    out.push_back(pc_read8(DS, REALM_GAME_STAGE));
    out.push_back(pc_read8(DS, REALM_LEVEL));
    return out;
}

// The running game the dialogs start from; a valid game of stage 1.
std::vector<uint8_t> start_image;
// The first 1024 bytes of the hand-over segment. Like start_image it is taken at the end of set_up
// and put back at the start of each dialog.
std::vector<uint8_t> start_hand_over;

// The resets come first and the two images last, so the images hold everything written in between.
// A value written after the copies would be lost at the next dialog.
void set_up()
{
    pc_machine_reset();
    mod_programs_reset();
    dos_arena_reset(0x5000, 0x9000);
    realm_link = RealmModuleLink{};
    realm_link.exit = exit_throwing;
    realm_link.game_folder = fuzz_temp_folder().c_str();
    realm_link.files_writable = 1;
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &realm_link);
    entry_points.gfx_entry = graphics;
    realm_links_reset();
    // Every link becomes a no-op before the slot list gets its fake; the other way round, the loop
    // would overwrite options_menu.
    for (size_t i = 0; i < realm_link_count; ++i) {
        realm_links.*(realm_link_info[i].slot) = no_op;
    }
    realm_links.realm_options_menu = options_menu;
    // Far pointers are stored as the offset followed by the segment two bytes higher.
    pc_write16(DS, REALM_HANDOVER_PTR, 0);
    pc_write16(DS, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(DS, REALM_LIVE_AREA_PTR, REALM_PERSONS);
    pc_write16(DS, REALM_LIVE_AREA_PTR + 2, DS);
    pc_write16(DS, REALM_KEPT_AREA_PTR, REALM_KEPT_PERSONS);
    pc_write16(DS, REALM_KEPT_AREA_PTR + 2, DS);
    pc_write16(DS, REALM_HAND_OVER_AREA_PTR, hand_over::PERSON_AREA);
    pc_write16(DS, REALM_HAND_OVER_AREA_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(DS, REALM_MAIN_SCREEN, 9000);
    pc_write16(DS, REALM_MENU_FLAGS_PTR, 20000);
    // Four words from 908 on get offsets 21 apart: i = 0 writes 20100 at 908, i = 3 writes 20163
    // at 914.
    for (uint16_t i = 0; i < 4; ++i) {
        pc_write16(DS, static_cast<uint16_t>(908 + 2 * i), static_cast<uint16_t>(20100 + 21 * i));
    }
    put_text(REALM_SAVE_READ_NAME, FILE_NAME);
    put_text(REALM_SAVE_WRITE_NAME, FILE_NAME);
    pc_write16(DS, REALM_SAVE_SIGNATURE, 0x4B52);
    pc_write16(DS, REALM_SAVE_SIGNATURE + 2, 0x5331);
    pc_write16(DS, REALM_LAST_SCROLL_TEXT, 1);
    pc_write16(DS, REALM_GAME_STAGE, 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::GAME_STAGE, 1);
    // The count of 4, the non-zero flag word and the 0xFF in the first owner byte are values that
    // game_sound accepts.
    pc_write16(DS, REALM_PERSON_COUNT, 4);
    pc_write16(DS, REALM_PERSON_ACTIVE_FLAGS, 1);
    pc_write8(DS, REALM_PROVINCE_OWNERS, 0xFF);
    pc_write16(DS, realm_person_field(0, REALM_PERSON_PROVINCE), 3);
    for (int k = 0; k < REALM_PERSON_SLOTS; ++k) {
        pc_write16(DS, static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
    }
    start_image.assign(0x10000, 0);
    pc_copy_out(start_image.data(), DS, 0, 0x10000);
    start_hand_over.assign(1024, 0);
    pc_copy_out(start_hand_over.data(), HAND_OVER_SEGMENT, 0, 1024);
}

// Runs one dialog from the start images and returns its ax. The entry point uses mode 0 to save
// and modes 1 and 2 to restore, and reads 1 as done and 0 as refused.
uint16_t dialog(uint16_t mode, uint16_t slot)
{
    // Putting the whole start state back keeps one dialog's changes from the next, so the state
    // taken once after set_up serves for every comparison.
    pc_copy_in(DS, 0, start_image.data(), 0x10000);
    pc_copy_in(HAND_OVER_SEGMENT, 0, start_hand_over.data(), 1024);
    dos_arena_reset(0x5000, 0x9000);
    answers[0] = slot;
    answers[1] = ESC;
    answer_at = 0;
    cpu.ds = cpu.ss = cpu.es = DS;
    cpu.sp = STACK;
    cpu.bp = 0;
    cpu.cs = 0x27CC;
    // The argument goes first, then the return address as segment and offset: sp falls from 0x9754
    // to 0x974E. The dialog must remove the four address bytes, and the caller drops the mode,
    // 0x9752 + 2 = 0x9754.
    pc_push(mode);
    pc_push(0x27CC);
    pc_push(0xCAFE);
    realm_save_restore();
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
    if (cpu.sp != STACK) {
        std::abort();
    }
    return cpu.ax;
}

// What a taken restore leaves: the checks of a sound game, in the live data.
bool game_sound()
{
    uint16_t stage = pc_read16(DS, REALM_GAME_STAGE), level = pc_read16(DS, REALM_LEVEL);
    uint16_t count = pc_read16(DS, REALM_PERSON_COUNT);
    if (stage < 1 || stage > 3 || level > 3 || count < 1 || count > 6 ||
        pc_read16(DS, REALM_PERSON_ACTIVE_FLAGS) == 0 || pc_read8(DS, REALM_PROVINCE_OWNERS) != 0xFF) {
        return false;
    }
    // Byte 0 of the owners must be 0xFF, as tested above; provinces 1 to 48 may hold 0 to 8.
    for (uint16_t p = 1; p <= 48; ++p) {
        if (pc_read8(DS, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)) > 8) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_temp_folder() + "/" + FILE_NAME;
    set_up();
    std::vector<uint8_t> before = game_state();
    for (uint16_t slot = 0; slot < SAVE_SLOTS; ++slot) {
        for (uint16_t mode : {1, 2}) {
            // Written anew for each mode, so both restores start from the input itself.
            write_file(path, data, size);
            uint16_t done = dialog(mode, slot);
            if (done == 0 && game_state() != before) {
                std::abort();
            }
            if (done == 1 && !game_sound()) {
                std::abort();
            }
            // A restore only reads: the file must still equal the input whether it was taken or
            // refused.
            if (read_file(path) != std::vector<uint8_t>(data, data + size)) {
                std::abort();
            }
        }
        write_file(path, data, size);
        uint16_t saved = dialog(0, slot);
        std::vector<uint8_t> after = read_file(path);
        // A save that reports 1 must leave a file of full size, even if the input was shorter or
        // longer; any other answer must leave the input unchanged.
        if (saved == 1 ? after.size() != SAVE_FILE_SIZE : after != std::vector<uint8_t>(data, data + size)) {
            std::abort();
        }
        // The slots in front of the saved one must keep their bytes. Slot 0 has none, so nothing
        // is compared; for slot 2 it is two slots' worth, cut to the input's size so that data is
        // not read past its end.
        if (saved == 1 &&
            std::memcmp(after.data(), data, std::min<size_t>(size, SAVE_SLOT_SIZE * slot)) != 0) {
            std::abort();
        }
    }
    // Handles are closed before the file is removed, and the links are reset so that no fake stays
    // behind for the next input.
    dos_realm_close_all_handles();
    realm_links_reset();
    std::remove(path.c_str());
    return 0;
}
