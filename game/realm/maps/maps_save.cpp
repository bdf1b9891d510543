// The saved games' dialog and file. The file is read whole into a buffer
// (a missing file is six empty slots), a slot is filled or emptied there,
// and the whole file is written back through a temporary file beside it
// that replaces it only once every byte is on the disk. A file or a slot
// that does not hold a sound game is refused with a box: nothing of the
// running game is changed and play goes on.
#include "game/realm/maps/maps_save.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "os/os.h"
#include "rtl/rtl_realm.h"

using namespace realm_words;

// The order of this list is the layout of a slot's block area: saving and restoring both walk it
// from the top, and nothing in the file names a block. Moving, resizing or inserting an entry
// shifts what follows it, so files already written would be read into the wrong words. Each entry
// gives an offset in the data segment and a length in bytes. Where the flag is true, the word at
// that offset holds the offset of the bytes instead, so the block is reached through it.
constexpr SaveBlock save_blocks[SAVE_BLOCK_COUNT] = {
    {28402, 18, true},  {25376, 16, false}, {25370, 2, false},  {33068, 2, false},  {31022, 2, false},
    {31856, 2, false},  {31538, 2, false},  {31020, 2, false},  {36690, 2, false},  {27784, 2, false},
    {31890, 2, false},  {31884, 2, false},  {31888, 2, false},  {27720, 2, false},  {7292, 2, false},
    {23560, 2, false},  {32586, 2, false},  {28404, 2, false},  {23498, 49, false}, {33062, 2, false},
    {32998, 12, false}, {25372, 2, false},  {25374, 2, false},  {31886, 2, false},  {1540, 12, false},
    {32988, 2, false},  {33066, 2, false},  {31892, 84, false}, {31016, 2, false},  {33080, 2, false},
    {31862, 12, false}, {23548, 12, false}, {32990, 2, false},  {24770, 2, false},  {896, 2, false},
    {34118, 2, false},  {32572, 2, false},  {25364, 2, false},  {33050, 12, false}, {31014, 2, false},
    {7306, 2, false},   {1564, 12, false},  {34632, 2, false},  {23494, 2, false},  {25906, 12, false},
    {1552, 12, false},  {32992, 2, false},  {32994, 2, false},  {908, 21, true},    {910, 21, true},
    {912, 21, true},    {914, 21, true},
};

namespace {

// Worked out at compile time, so a changed length in the list stops the build at the checks below
// instead of shifting the file's layout unnoticed.
constexpr int blocks_total()
{
    int n = 0;
    for (const SaveBlock& b : save_blocks) {
        n += b.length;
    }
    return n;
}
// The block area holds 420 bytes; the list takes 419, so a slot never
// overflows into the next.
static_assert(blocks_total() == 419);
// The spare part of the slot must begin exactly where the last block ends. A new entry in the list
// therefore needs the slot constants changed with it.
static_assert(SAVE_SLOT_BLOCKS + blocks_total() == SAVE_SLOT_SPARE);
constexpr uint16_t BLOCK_ROOM = SAVE_SLOT_SIZE - SAVE_SLOT_BLOCKS;

// Trace number of a procedure in segment 0x2817. realm_show_text and realm_write_file carry other
// segments, so they call realm_trace_id themselves.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x2817, offset);
}

// Indices into save_blocks, used by save_slot_sound to find the fields it checks. They count
// entries from zero and must be renumbered when an entry is put in before them: {23498, 49} is
// number 18 and {31892, 84} is number 27.
constexpr int BLOCK_OWNERS = 18, BLOCK_PERSON_COUNT = 19, BLOCK_ACTIVE_FLAGS = 20, BLOCK_PLANS = 27;
// The plans block is 84 bytes long, which makes six records of 14 bytes.
constexpr uint16_t PLAN_SIZE = 14;
constexpr uint16_t MAIN_COLOUR = REALM_SCREEN_COLOUR;
constexpr uint16_t DELAY_TICKS = 120;

// The texts of the boxes that tell why nothing was saved or restored.
constexpr const char* NOT_SAVED_TEXT = "The game was not saved.";
constexpr const char* DAMAGED_FILE_TEXT = "The saved games file is damaged.";
// A file that does not read is not called damaged: another program may
// hold a good one.
constexpr const char* UNREADABLE_FILE_TEXT = "The saved games file cannot be read.";
constexpr const char* DAMAGED_SLOT_TEXT = "This saved game is damaged.";

// Puts a word together from two bytes, low byte first: 0x34, 0x12 gives 0x1234. Going byte by byte
// also lets it read at odd addresses, which the 49-byte owners block makes common in the blocks
// after it.
uint16_t word_of(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Looked up afresh at each use, because realm_read_save can free the buffer and set this word to
// zero while the dialog is still running.
uint16_t buffer_segment()
{
    return realm_ds16(REALM_SAVE_BUFFER_SEGMENT);
}

uint16_t slot_start(uint16_t slot)
{
    return static_cast<uint16_t>(SAVE_SLOT_SIZE * slot);
}

// Copies the slot out of the emulated memory into the caller's array, which must have room for
// SAVE_SLOT_SIZE bytes.
void read_slot(uint16_t slot, uint8_t* out)
{
    pc_copy_out(out, buffer_segment(), slot_start(slot), SAVE_SLOT_SIZE);
}

// A slot counts as used when its first four bytes equal the signature kept in the data segment.
// That says nothing about the rest of its contents; save_slot_sound judges those before a restore.
bool slot_in_use(uint16_t slot)
{
    uint16_t at = slot_start(slot);
    uint16_t seg = buffer_segment();
    return pc_realm_mem_read16(seg, at) == realm_ds16(REALM_SAVE_SIGNATURE) &&
           pc_realm_mem_read16(seg, static_cast<uint16_t>(at + 2)) ==
               realm_ds16(static_cast<uint16_t>(REALM_SAVE_SIGNATURE + 2));
}

uint16_t main_screen()
{
    return realm_ds16(REALM_MAIN_SCREEN);
}
void text_colour(uint16_t c)
{
    realm_set_screen_word(REALM_MAIN_SCREEN, MAIN_COLOUR, c);
}
void fill(uint16_t ret, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t colour)
{
    realm_link_call(&RealmLinks::realm_fill_rect, ret, {main_screen(), x, y, w, h, colour});
}
void frame(uint16_t ret, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    realm_link_call(&RealmLinks::realm_tile_cells, ret, {3, x, y, w, h});
}
void centred(uint16_t ret, uint16_t y, uint16_t text)
{
    realm_link_call(&RealmLinks::realm_draw_text_centred, ret, {main_screen(), y, text});
}
void setup_screen(uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_check_disk, ret, {2});
}

// REALM_TEXT_BUFFER is one shared scratch text: report, tell_box, the slot rows and the option box
// go through it. A text held there must be used or copied before the next of these calls, or it is
// lost.
void set_scratch(const std::string& text)
{
    realm_set_ds_text(REALM_TEXT_BUFFER, text, REALM_TEXT_BUFFER_CHARS);
}

// A "realm: " line on the error stream.
void report(const std::string& line)
{
    set_scratch(line);
    dos_realm_print_message(REALM_TEXT_BUFFER);
}

std::string file_name(uint16_t text)
{
    return realm_ds_text(text, 79);
}

// The small box with the text, until a key is pressed.
void tell_box(const char* text, uint16_t ret)
{
    set_scratch(text);
    realm_link_call(&RealmLinks::realm_option_box, ret);
    realm_link_call(&RealmLinks::realm_read_key, static_cast<uint16_t>(ret + 0x0A), {0, 0, 0});
}

// The refusal before anything is read: the box for 120 ticks.
void refuse(uint16_t text)
{
    frame(0x0060, 0, 0, 10, 10);
    realm_link_call(&RealmLinks::realm_set_border_colour, 0x006A, {3});
    realm_call_far(rtl_realm_string_copy, 0x0076, {REALM_TEXT_BUFFER, text});
    realm_link_call(&RealmLinks::realm_option_box, 0x007E);
    realm_gate(GFX_NOP_12, 0x0083);
    realm_call_far(realm_delay_ticks, 0x008C, {DELAY_TICKS});
}

// Stores a far pointer the way the data segment holds them, the offset in the first word and the
// segment in the next.
void set_far(uint16_t at, uint16_t offset, uint16_t segment)
{
    realm_set_ds16(at, offset);
    realm_set_ds16(static_cast<uint16_t>(at + 2), segment);
}

// Must run before read_file and draw_dialog, which find the buffer through the segment word set
// here. The pointer tables it fills have four bytes an entry, so entry i lies 4 * i past the start
// of its table.
void allocate_buffer()
{
    realm_set_ds16(REALM_SAVE_SLOT_SIZE_WORD, SAVE_SLOT_SIZE);
    realm_set_ds16(REALM_SAVE_FILE_SIZE_WORD, SAVE_FILE_SIZE);
    uint16_t seg =
        realm_call_far(realm_alloc_paragraphs, 0x0100, {SAVE_BUFFER_SIZE, 0, REALM_SAVE_BUFFER_NAME});
    realm_set_ds16(REALM_SAVE_BUFFER_SEGMENT, seg);
    set_far(REALM_SAVE_BUFFER_PTR, 0, seg);
    // Slots beyond a short or missing file read as empty.
    pc_fill(seg, 0, 0, SAVE_BUFFER_SIZE);
    for (uint16_t i = 0; i < 8; ++i) {
        uint16_t start = slot_start(i);
        set_far(static_cast<uint16_t>(REALM_SAVE_SLOT_PTRS + 4 * i), start, seg);
        set_far(static_cast<uint16_t>(REALM_SAVE_DESC_PTRS + 4 * i),
                static_cast<uint16_t>(start + SAVE_SLOT_DESCRIPTION), seg);
        set_far(static_cast<uint16_t>(REALM_SAVE_HANDOVER_PTRS + 4 * i),
                static_cast<uint16_t>(start + SAVE_SLOT_HAND_OVER), seg);
        set_far(static_cast<uint16_t>(REALM_SAVE_BLOCK_PTRS + 4 * i),
                static_cast<uint16_t>(start + SAVE_SLOT_BLOCKS), seg);
    }
}

// Reads the file into the buffer: true when it holds the six slots (or is
// missing: six empty slots, the first save makes it).
bool read_file(RealmFrame& f)
{
    // These locals belong to the frame of realm_save_restore, which reserves six bytes for them.
    // The DOS calls write the handle and the byte count through their offsets.
    uint16_t handle_word = f.local_offset(2), count_word = f.local_offset(4);
    std::string name = file_name(REALM_SAVE_READ_NAME);
    uint16_t opened = dos_realm_open(REALM_SAVE_READ_NAME, 0, handle_word);
    // Only a missing file counts as empty: the buffer keeps the zeros from allocate_buffer. Any
    // other failure to open leaves read false and ends in the refusal below, so a file that is
    // there but cannot be opened is not taken for six free slots and then replaced by a save.
    if (opened == DOS_ERROR_NOT_FOUND) {
        return true;
    }
    uint32_t length = 0;
    bool read = false;
    if (opened == 0) {
        uint16_t handle = f.local(2);
        f.set_local(4, 0);
        read = dos_realm_read(handle, 0, buffer_segment(), SAVE_FILE_SIZE, count_word) == 0;
        length = f.local(4);
        dos_realm_close_handle(handle);
    }
    // The read asks for exactly SAVE_FILE_SIZE bytes, so a longer file passes and its tail is
    // ignored. A read that succeeds but delivers fewer bytes is reported as damaged, with both
    // sizes in the line.
    if (read && length >= SAVE_FILE_SIZE) {
        return true;
    }
    char line[160];
    if (!read) {
        // Why the open failed, where the system said: a file another
        // program holds is no damaged one.
        const GameFileNote& note = mod_game_file_note();
        std::string why;
        // The system's reason is added only when the open itself failed. If the file opened and
        // the read then failed, the line goes out without one.
        if (opened != 0 &&
            (note.state == RegularFileOpen::HELD || note.state == RegularFileOpen::UNREADABLE) &&
            note.error != 0) {
            why = ": " + os_error_text(note.error);
        }
        std::snprintf(line, sizeof line, "%s: the saved games file cannot be read%s", name.c_str(),
                      why.c_str());
    } else {
        std::snprintf(line, sizeof line, "%s: the saved games file is damaged: %u bytes, not %u",
                      name.c_str(), static_cast<unsigned>(length), static_cast<unsigned>(SAVE_FILE_SIZE));
    }
    report(line);
    tell_box(read ? DAMAGED_FILE_TEXT : UNREADABLE_FILE_TEXT, 0x0180);
    return false;
}

// The white box at the foot of the dialog with the text at DS:text, then
// the foot drawn again for the next choice.
void foot_message(uint16_t text)
{
    frame(0x0400, 0, 8, 10, 2);
    auto w =
        static_cast<int16_t>(realm_link_call(&RealmLinks::realm_string_width, 0x0410, {main_screen(), text}));
    // Centres the text on the 320-pixel screen with a margin of five pixels at each side. A text
    // 100 wide starts at x = 110, the white fill covers 105 to 214, and the outline runs from 105
    // to 215.
    auto x = static_cast<int16_t>((320 - w) / 2);
    fill(0x0430, static_cast<uint16_t>(x - 5), 178, static_cast<uint16_t>(w + 10), 13, 15);
    text_colour(0);
    realm_link_call(&RealmLinks::realm_draw_text, 0x0450,
                    {main_screen(), static_cast<uint16_t>(x), 180, text});
    auto left = static_cast<uint16_t>(x - 5), right = static_cast<uint16_t>(x + w + 5);
    const uint16_t lines[4][4] = {
        {left, 177, right, 177}, {right, 177, right, 191}, {right, 191, left, 191}, {left, 191, left, 177}};
    for (const auto& l : lines) {
        realm_link_call(&RealmLinks::realm_draw_line, 0x0480, {main_screen(), l[0], l[1], l[2], l[3], 0});
    }
    realm_call_far(realm_delay_ticks, 0x04A0, {DELAY_TICKS});
    frame(0x04B0, 0, 8, 10, 2);
    frame(0x04C0, 0, 2, 1, 8);
    // The box text was drawn in colour 0, so the foot's own colour has to be set again before its
    // two lines are drawn.
    text_colour(4);
    centred(0x04D0, 175, REALM_EMPTY_SLOT_LINE1);
    centred(0x04E0, 185, REALM_EMPTY_SLOT_LINE2);
}

// Mode 0 draws the save dialog and any other mode the restore dialog. The rows are the same in
// both; only the heading and the two lines at the foot differ.
void draw_dialog(uint16_t mode)
{
    if (realm_hand_over16(hand_over::DISPLAY_KIND) == 0) {
        fill(0x0200, 0, 0, 320, 200, 3);
    } else {
        frame(0x0210, 0, 0, 10, 10);
    }
    fill(0x0220, 33, 30, 254, 140, 7);
    text_colour(1);
    realm_set_ds16(REALM_SAVE_SLOTS_SHOWN, SAVE_SLOTS);
    for (uint16_t i = 0; i < SAVE_SLOTS; ++i) {
        if (slot_in_use(i)) {
            // At most the field's 30 characters, terminated or not.
            std::string d = realm_read_text(buffer_segment(),
                                            static_cast<uint16_t>(slot_start(i) + SAVE_SLOT_DESCRIPTION),
                                            SAVE_DESCRIPTION_CHARS);
            set_scratch(d);
        } else {
            realm_call_far(rtl_realm_string_copy, 0x0250, {REALM_TEXT_BUFFER, REALM_EMPTY_SLOT_TEXT});
        }
        // Each row takes three words in the table: x, y and the slot number. Slot 2 has its entry
        // 12 bytes in and lies at y = 85; the last slot, number 5, lies at y = 145.
        uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * i);
        auto y = static_cast<uint16_t>(45 + 20 * i);
        realm_set_ds16(row, 8);
        realm_set_ds16(static_cast<uint16_t>(row + 2), y);
        realm_set_ds16(static_cast<uint16_t>(row + 4), i);
        realm_link_call(&RealmLinks::realm_draw_text, 0x0270, {main_screen(), 34, y, REALM_TEXT_BUFFER});
    }
    text_colour(4);
    bool saving = mode == 0;
    realm_call_far(realm_draw_text_wrapped, 0x02A0,
                   {main_screen(), saving ? REALM_SAVE_HEADING : REALM_RESTORE_HEADING, 260, 30, 5, 10});
    centred(0x02B0, 175, saving ? REALM_SAVE_LINE1 : REALM_RESTORE_LINE1);
    centred(0x02C0, 185, saving ? REALM_SAVE_LINE2 : REALM_RESTORE_LINE2);
    realm_gate(GFX_SCREEN_ON, 0x02C8);
    text_colour(4);
}

// Does nothing when the segment word is zero. The word is not cleared here, so a caller that frees
// the buffer before the dialog ends must zero it, as realm_read_save does, or the release at the
// end would free it a second time.
void release_buffer(uint16_t ret)
{
    uint16_t seg = buffer_segment();
    if (seg != 0) {
        realm_call_far(realm_free_paragraphs, ret, {seg, REALM_SAVE_BUFFER_NAME});
    }
}

} // namespace

// Offset of block n from the start of its slot, found by adding up the lengths before it. For n =
// 18 these are 18 + 16 + 16 * 2 = 66, so the owners lie 66 bytes into the block area. An n equal
// to SAVE_BLOCK_COUNT gives the end of the last block.
uint16_t save_block_offset(int n)
{
    uint16_t at = SAVE_SLOT_BLOCKS;
    for (int i = 0; i < n; ++i) {
        at = static_cast<uint16_t>(at + save_blocks[i].length);
    }
    return at;
}

// Checks the fields of a copied slot against their ranges before anything is restored. It only
// reads the bytes given to it, so a false answer leaves the running game as it was. The signature
// is not looked at here; the dialog tests that first with slot_in_use.
bool save_slot_sound(const uint8_t* slot)
{
    // The description needs its end mark within the 30 characters and the one byte after them.
    if (std::memchr(slot + SAVE_SLOT_DESCRIPTION, 0, SAVE_DESCRIPTION_CHARS + 1) == nullptr) {
        return false;
    }
    const uint8_t* hand = slot + SAVE_SLOT_HAND_OVER;
    uint16_t stage = word_of(hand + hand_over::GAME_STAGE), level = word_of(hand + hand_over::DIFFICULTY);
    if (stage < 1 || stage > 3 || level > 3) {
        return false;
    }
    uint16_t count = word_of(slot + save_block_offset(BLOCK_PERSON_COUNT));
    const uint8_t* flags = slot + save_block_offset(BLOCK_ACTIVE_FLAGS);
    // At least one person must be counted, and the first active flag must be set. The count is not
    // compared with the number of flags that are set.
    if (count < 1 || count > REALM_PERSON_SLOTS || word_of(flags) == 0) {
        return false;
    }
    const uint8_t* owners = slot + save_block_offset(BLOCK_OWNERS);
    // Entry 0 stands before the provinces, which are numbered from 1, and must hold 0xFF. The loop
    // below therefore starts at 1.
    if (owners[0] != 0xFF) {
        return false;
    }
    for (int p = 1; p <= REALM_PROVINCES; ++p) {
        if (owners[p] > PROVINCE_UNOWNED) {
            return false;
        }
    }
    const uint8_t* persons = hand + hand_over::PERSON_AREA;
    for (int k = 0; k < REALM_PERSON_SLOTS; ++k) {
        // The record of an inactive person is passed over, so leftover bytes in an unused place do
        // not condemn the whole slot.
        if (word_of(flags + 2 * k) == 0) {
            continue;
        }
        const uint8_t* person = persons + REALM_PERSON_RECORD_SIZE * k;
        uint16_t province = word_of(person + REALM_PERSON_PROVINCE),
                 tie = word_of(person + REALM_PERSON_LOCATION);
        if (province < 1 || province > REALM_PROVINCES || tie >= REALM_PERSON_SLOTS) {
            return false;
        }
    }
    const uint8_t* plans = slot + save_block_offset(BLOCK_PLANS);
    for (int k = 0; k < REALM_PERSON_SLOTS; ++k) {
        const uint8_t* e = plans + PLAN_SIZE * k;
        // Only in plans with these four codes is the third byte checked, as the number of a person
        // slot. With any other code that byte may hold anything.
        bool planned = e[0] == 133 || e[0] == 137 || e[0] == 139 || e[0] == 145;
        if (planned && e[2] >= REALM_PERSON_SLOTS) {
            return false;
        }
    }
    return true;
}

// Copies one block from the data segment to the store cursor and moves the cursor on by its
// length, so consecutive calls pack the blocks without gaps. The caller sets the cursor to the
// slot's block area first. The far copy takes the source first, segment before offset, and then
// the destination.
void store_save_block()
{
    realm_enter(id(0x09E8));
    RealmFrame f;
    uint16_t offset = f.arg(0), length = f.arg(1);
    uint16_t cursor = realm_ds16(REALM_SAVE_STORE_CURSOR);
    realm_call_far(rtl_realm_far_copy, 0x0A00,
                   {REALM_DATA_SEGMENT, offset, buffer_segment(), cursor, length});
    realm_set_ds16(REALM_SAVE_STORE_CURSOR, static_cast<uint16_t>(cursor + length));
    f.leave();
    realm_return();
}

// The mirror of store_save_block, with source and destination exchanged and a cursor of its own.
// It puts the bytes back correctly only if it is called with the same lengths in the same order as
// when they were stored.
void restore_save_block()
{
    realm_enter(id(0x0F1A));
    RealmFrame f;
    uint16_t offset = f.arg(0), length = f.arg(1);
    uint16_t cursor = realm_ds16(REALM_SAVE_READ_CURSOR);
    realm_call_far(rtl_realm_far_copy, 0x0F32,
                   {buffer_segment(), cursor, REALM_DATA_SEGMENT, offset, length});
    realm_set_ds16(REALM_SAVE_READ_CURSOR, static_cast<uint16_t>(cursor + length));
    f.leave();
    realm_return();
}

void realm_show_text()
{
    realm_enter(realm_trace_id(0x1CEC, 0x0442));
    RealmFrame f;
    realm_call_far(rtl_realm_string_copy, 0x044E, {REALM_TEXT_BUFFER, f.arg(0)});
    RealmFar to = realm_ds_far(REALM_MESSAGE_TEXT_PTR);
    realm_link_call(&RealmLinks::realm_copy_string_to_far, 0x0460,
                    {to.offset, to.segment, REALM_TEXT_BUFFER});
    realm_link_call(&RealmLinks::realm_message_wait, 0x046C, {107});
    f.leave();
    realm_return();
}

// Returns in AX the number of bytes written, or 0 after any failure, even when part of the data
// went out. A caller need only compare the result with the length it asked for. The reason goes to
// the error stream; showing a box is left to the dialog.
void realm_write_file()
{
    realm_enter(realm_trace_id(0x290B, 0x0150));
    RealmFrame f(4);
    uint16_t name = f.arg(0), offset = f.arg(1), segment = f.arg(2), length = f.arg(3);
    uint16_t handle_word = f.local_offset(2), count_word = f.local_offset(4);
    const char* cause = nullptr;
    uint16_t written = 0;
    const RealmModuleLink* link = mod_realm_link();
    // Permission is tested before the create call, so a refused save does not touch the disk.
    if (link == nullptr || link->files_writable != 1) {
        cause = "writing files is not allowed";
    } else if (dos_realm_create(name, 0, handle_word) != 0) {
        cause = "the file cannot be created";
    } else {
        uint16_t handle = f.local(2);
        f.set_local(4, 0);
        uint16_t error = dos_realm_write(handle, offset, segment, length, count_word);
        written = f.local(4);
        // The close replaces the old file only after a complete write; one
        // that fails has named the file, why, and that the old one is kept.
        bool closed = dos_realm_close_handle(handle) == 0;
        // No cause is set here, because the failed close has already reported it; a second line
        // would only repeat it.
        if (!closed) {
            written = 0;
        } else if (error != 0 || written != length) {
            cause = "the write fell short";
        }
    }
    if (cause != nullptr) {
        char line[160];
        std::snprintf(line, sizeof line, "%s: the game was not saved: %s", file_name(name).c_str(), cause);
        report(line);
        written = 0;
    }
    cpu.ax = written;
    f.leave();
    realm_return();
}

// Builds the slot in the buffer and then writes the whole file, so the other five slots go back
// just as they were read. AX is 1 only if the full file size was written. After a failure the
// buffer still holds the new slot, but the dialog then ends and frees it.
void realm_write_save()
{
    realm_enter(id(0x060E));
    RealmFrame f;
    uint16_t slot = f.arg(0);
    uint16_t start = slot_start(slot);
    uint16_t blocks = static_cast<uint16_t>(start + SAVE_SLOT_BLOCKS);
    realm_set_ds16(REALM_SAVE_STORE_CURSOR, blocks);
    for (const SaveBlock& b : save_blocks) {
        // The pointer is followed at the moment of saving; what goes into the slot is the bytes it
        // leads to, not the address.
        uint16_t source = b.through_pointer ? realm_ds16(b.source) : b.source;
        realm_call_far(store_save_block, 0x0700, {source, b.length});
    }
    uint16_t seg = buffer_segment();
    pc_realm_mem_write16(seg, start, realm_ds16(REALM_SAVE_SIGNATURE));
    pc_realm_mem_write16(seg, static_cast<uint16_t>(start + 2),
                         realm_ds16(static_cast<uint16_t>(REALM_SAVE_SIGNATURE + 2)));
    // The hand-over copy carries the live persons; its own copy comes back
    // when the file is not written.
    RealmFar hand = realm_ds_far(REALM_HANDOVER_PTR);
    RealmFar area = realm_ds_far(REALM_HAND_OVER_AREA_PTR);
    RealmFar persons = realm_ds_far(REALM_LIVE_AREA_PTR);
    std::array<uint8_t, REALM_PERSON_AREA_SIZE> kept_area{};
    pc_copy_out(kept_area.data(), area.segment, area.offset, REALM_PERSON_AREA_SIZE);
    // This copy has to come before the next one: the persons must be in the hand-over area before
    // the hand-over bytes are taken into the slot.
    realm_call_far(rtl_realm_far_copy, 0x0900,
                   {persons.segment, persons.offset, area.segment, area.offset, REALM_PERSON_AREA_SIZE});
    realm_call_far(rtl_realm_far_copy, 0x0920,
                   {hand.segment, hand.offset, seg, static_cast<uint16_t>(start + SAVE_SLOT_HAND_OVER),
                    SAVE_HAND_OVER_BYTES});
    uint16_t written = realm_call_far(realm_write_file, 0x0940,
                                      {REALM_SAVE_WRITE_NAME, 0, seg, realm_ds16(REALM_SAVE_FILE_SIZE_WORD)});
    bool saved = written == SAVE_FILE_SIZE;
    if (!saved) {
        pc_copy_in(area.segment, area.offset, kept_area.data(), REALM_PERSON_AREA_SIZE);
    }
    auto n = static_cast<uint16_t>(realm_ds16(REALM_SAVE_STORE_CURSOR) - blocks);
    if (saved && n > BLOCK_ROOM) {
        realm_link_call(&RealmLinks::realm_number_to_text, 0x0980, {n, REALM_TEXT_BUFFER});
        realm_call_far(rtl_realm_string_append, 0x0990, {REALM_TEXT_BUFFER, REALM_BLOCK_ROOM_TEXT});
        realm_call_far(realm_show_text, 0x09A0, {REALM_TEXT_BUFFER});
    }
    cpu.ax = saved ? 1 : 0;
    f.leave();
    realm_return();
}

// Copies a slot over the running game with no way back, so the dialog calls it only once
// slot_in_use and save_slot_sound have both agreed. Mode 2 is a restore at start-up.
void realm_read_save()
{
    realm_enter(id(0x0A0E));
    RealmFrame f;
    uint16_t slot = f.arg(0), mode = f.arg(1);
    uint16_t kept[std::size(hand_over::RESTORE_KEPT_WORDS)];
    // These hand-over words belong to the running session, not to the saved game. They are set
    // aside before the slot's copy overwrites them and put back once it is in place.
    for (size_t i = 0; i < std::size(hand_over::RESTORE_KEPT_WORDS); ++i) {
        kept[i] = realm_hand_over16(hand_over::RESTORE_KEPT_WORDS[i]);
    }
    // Taken before anything is restored, so that the comparison further down can tell whether the
    // saved game is in another stage.
    uint16_t old_stage = stage();
    uint16_t start = slot_start(slot);
    realm_set_ds16(REALM_SAVE_READ_CURSOR, static_cast<uint16_t>(start + SAVE_SLOT_BLOCKS));
    for (int n = 0; n < SAVE_BLOCK_COUNT; ++n) {
        const SaveBlock& b = save_blocks[n];
        if (n == 0 && mode == 2) {
            // At start-up no menu is open: its words are passed over.
            realm_set_ds16(REALM_SAVE_READ_CURSOR,
                           static_cast<uint16_t>(realm_ds16(REALM_SAVE_READ_CURSOR) + b.length));
            continue;
        }
        // The words that hold these pointers are not themselves in the list, so the bytes go to
        // where the running program keeps them now, whatever the address was when the game was
        // saved.
        uint16_t target = b.through_pointer ? realm_ds16(b.source) : b.source;
        realm_call_far(restore_save_block, 0x0B00, {target, b.length});
    }
    uint16_t seg = buffer_segment();
    RealmFar hand = realm_ds_far(REALM_HANDOVER_PTR);
    RealmFar live_area = realm_ds_far(REALM_LIVE_AREA_PTR);
    RealmFar kept_area = realm_ds_far(REALM_KEPT_AREA_PTR);
    realm_call_far(rtl_realm_far_copy, 0x0B40,
                   {seg, static_cast<uint16_t>(start + SAVE_SLOT_HAND_OVER), hand.segment, hand.offset,
                    SAVE_HAND_OVER_BYTES});
    // The persons have no place of their own in the slot; they come inside the hand-over bytes.
    // Both working areas are filled from there, so this has to follow the copy above.
    auto area = static_cast<uint16_t>(hand.offset + hand_over::PERSON_AREA);
    realm_call_far(rtl_realm_far_copy, 0x0B60,
                   {hand.segment, area, live_area.segment, live_area.offset, REALM_PERSON_AREA_SIZE});
    realm_call_far(rtl_realm_far_copy, 0x0B80,
                   {hand.segment, area, kept_area.segment, kept_area.offset, REALM_PERSON_AREA_SIZE});
    // Stage and level are kept both in the hand-over block and in the data segment. They are
    // copied across here so that the tests of stage() below see the restored game.
    realm_set_ds16(REALM_GAME_STAGE, realm_hand_over16(hand_over::GAME_STAGE));
    realm_set_ds16(REALM_LEVEL, realm_hand_over16(hand_over::DIFFICULTY));
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    realm_set_ds16(REALM_PLAN_COUNTDOWN, 2);
    for (size_t i = 0; i < std::size(hand_over::RESTORE_KEPT_WORDS); ++i) {
        realm_set_hand_over16(hand_over::RESTORE_KEPT_WORDS[i], kept[i]);
    }
    realm_set_hand_over16(hand_over::PROVINCE_SHOWN, 0);
    // With another stage the buffer is given back before the redraw. By now all that is needed
    // from the slot has been copied out. Zeroing the segment word makes the release at the end of
    // realm_save_restore do nothing.
    if (stage() != old_stage) {
        release_buffer(0x0C00);
        realm_set_ds16(REALM_SAVE_BUFFER_SEGMENT, 0);
        realm_link_call(&RealmLinks::realm_redraw_after_restore, 0x0C10);
    }
    if (stage() == 3) {
        realm_set_ds16(REALM_PARTICIPANT, 0xFFFF);
    }
    realm_call_far(realm_show_emblem_panel, 0x0C30);
    // The first case that fits decides the text: an early stage, then the player sent home, then
    // 24 or more provinces together with the claim province. With 30 provinces but the claim
    // province in other hands, the text stays 0 and the line is left alone.
    uint16_t text = 0;
    if (stage() <= 2) {
        text = REALM_LINE0_EARLY;
    } else if (realm_ds16(REALM_PLAYER_SENT_HOME) == 1) {
        text = REALM_LINE0_SENT_HOME;
    } else if (static_cast<int16_t>(realm_call_far(provinces_owned, 0x0C60, {0})) >= 24 &&
               owner(REALM_CLAIM_PROVINCE) == 0) {
        text = REALM_LINE0_CLAIM;
    }
    if (text != 0) {
        // The table holds far pointers of four bytes, so slot 3 is found 12 bytes in, its offset
        // first and its segment two bytes later.
        uint16_t slot_word =
            static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * realm_ds16(REALM_FAR_TEXT_SLOT));
        realm_link_call(&RealmLinks::realm_copy_string_to_far, 0x0C90,
                        {realm_ds16(slot_word), realm_ds16(static_cast<uint16_t>(slot_word + 2)), text});
    }
    f.leave();
    realm_return();
}

// Runs the whole dialog: mode 0 saves, mode 2 restores at start-up, and other modes restore during
// play. AX is 1 only when a game was really saved or restored; a refusal, an unusable file or
// leaving the menu gives 0. The two early refusals come before the buffer is allocated, so they
// have nothing to release.
void realm_save_restore()
{
    realm_enter(id(0x0004));
    RealmFrame f(6);
    uint16_t mode = f.arg(0);
    uint16_t result = 0;
    realm_gate(GFX_PICTURE_PALETTE, 0x0014, {REALM_SAVE_PALETTE_A, REALM_SAVE_PALETTE_B});
    if (realm_ds16(REALM_LAST_SCROLL_TEXT) != 1 && mode != 2) {
        refuse(mode == 0 ? REALM_SAVE_REFUSED_TEXT : REALM_RESTORE_REFUSED_TEXT);
    } else if (dos_realm_answer_4607() == 0) {
        refuse(REALM_DOS_REFUSED_TEXT);
    } else {
        allocate_buffer();
        setup_screen(0x0110);
        realm_gate(GFX_SCREEN_OFF, 0x0118);
        realm_link_call(&RealmLinks::realm_set_border_colour, 0x0122, {0});
        if (read_file(f)) {
            draw_dialog(mode);
            uint16_t choice = 0;
            // Only a restore can go round again, after an empty or damaged slot. A save leaves the
            // loop after one attempt, whether it worked or not.
            for (;;) {
                uint16_t c = realm_link_call(&RealmLinks::realm_options_menu, 0x0300,
                                             {SAVE_SLOTS, 30, 260, 0, 1, 9, choice, 0,
                                              static_cast<uint16_t>(mode == 0 ? 1 : 0),
                                              static_cast<uint16_t>(mode != 0 ? 1 : 0), 0, 0});
                if (c >= SAVE_SLOTS) {
                    // Esc, an empty description or a key that is no row.
                    break;
                }
                if (mode == 0) {
                    uint16_t desc = static_cast<uint16_t>(slot_start(c) + SAVE_SLOT_DESCRIPTION);
                    // The typed description is still in the shared scratch text and is fetched
                    // before any other call can overwrite it. It goes into the buffer before
                    // realm_write_save, which writes out the buffer and does not set the
                    // description itself.
                    std::string d = realm_ds_text(REALM_TEXT_BUFFER, SAVE_DESCRIPTION_CHARS);
                    realm_write_text(buffer_segment(), desc, d, SAVE_DESCRIPTION_CHARS);
                    if (realm_call_far(realm_write_save, 0x0380, {c}) == 1) {
                        result = 1;
                    } else {
                        tell_box(NOT_SAVED_TEXT, 0x0390);
                    }
                    break;
                }
                if (slot_in_use(c)) {
                    std::array<uint8_t, SAVE_SLOT_SIZE> scratch{};
                    // The check works on a copy, so a damaged slot is turned down before a single
                    // word of the running game has changed.
                    read_slot(c, scratch.data());
                    if (save_slot_sound(scratch.data())) {
                        realm_call_far(realm_read_save, 0x03C0, {c, mode});
                        result = 1;
                        // The loop must end here: realm_read_save may have freed the buffer, and
                        // another round would read slots from it.
                        break;
                    }
                    char line[96];
                    std::snprintf(line, sizeof line, "%s: saved game %u is damaged",
                                  file_name(REALM_SAVE_READ_NAME).c_str(), static_cast<unsigned>(c + 1));
                    report(line);
                    // The report has just put its own line in the scratch text, so the message for
                    // the box is set afterwards.
                    set_scratch(DAMAGED_SLOT_TEXT);
                    foot_message(REALM_TEXT_BUFFER);
                } else {
                    foot_message(REALM_EMPTY_SLOT_MESSAGE);
                }
                // The menu opens again on the row just refused instead of jumping back to the
                // first.
                choice = c;
            }
        }
        release_buffer(0x0500);
        setup_screen(0x0510);
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}
