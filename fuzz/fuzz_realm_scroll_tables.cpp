// The strategic program's graphics and stage tables fed arbitrary items,
// then every scroll style kept drawn with all its options. The file layer
// is a fake that unpacks the input's four items; the graphics entries are
// a fake that fails the run for a copy, a fill or a line off the page. A
// damaged item ends the program through the file layer's error exit
// (status 99), a clean end. Afterwards nothing may have changed outside the
// data segment's tables and buffers, the memory blocks and the stack.
//
// Input: a flags byte (bits 0-1 the stage 1 to 3, bit 2 display kind 0,
// bit 3 full graphics, bit 4 a text rewritten in place), a byte for
// message parameter 1, then the picture list, the cell lists, the stage
// texts and the scroll styles, each a little-endian length and that many
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t STACK = 0x9754;
// Segments, not offsets: the blocks lie from linear 0x50000 up to 0x90000, the same stretch that
// allowed() leaves open.
constexpr uint16_t ARENA_FIRST = 0x5000, ARENA_END = 0x9000;
// Offsets in the data segment. The four window records take 80 bytes from 9000, which ends them
// well before the field names at 9200.
constexpr uint16_t WINDOWS = 9000, TEXTS = 9200;
constexpr int ITEMS = 4;

// Thrown to unwind out of the realm code from any depth; the entry point accepts status 99 and
// aborts on any other.
struct ProgramEnd {
    int status;
};

// Filled from the input in the order of item_names, so the same index serves both arrays.
std::vector<uint8_t> items[ITEMS];
RealmModuleLink link{};

// Item names as the data segment holds them.
const uint16_t item_names[ITEMS] = {REALM_PICTURE_LIST_ITEM, REALM_CELL_LIST_ITEM, REALM_STAGE_TEXT_ITEM,
                                    REALM_STAGE_STYLE_ITEM};
// Only placed in the data segment: load_file_to_buffer tells the items apart by the offset of the
// name, not by its text.
const char* const item_texts[ITEMS] = {"PICLIST", "CELLS", "TEXTS", "STYLES"};

void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0;; ++i) {
        pc_write8(DS, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
        if (text[i] == '\0') {
            break;
        }
    }
}

void answer(uint16_t ax)
{
    cpu.ax = ax;
}

void open_data_file()
{
    RealmFrame f;
    answer(1);
    f.leave();
    realm_return();
}

void no_op()
{
    RealmFrame f;
    answer(0);
    f.leave();
    realm_return();
}

// Takes the target offset and segment and the offset of the item's name. A name that is not in
// item_names writes nothing and answers 0.
void load_file_to_buffer()
{
    RealmFrame f;
    uint16_t offset = f.arg(0), segment = f.arg(1), name = f.arg(2);
    size_t length = 0;
    for (int i = 0; i < ITEMS; ++i) {
        if (name == item_names[i]) {
            // The file layer unpacks what the item says; a block holds 60000.
            length = std::min<size_t>(items[i].size(), 60000);
            for (size_t k = 0; k < length; ++k) {
                pc_write8(segment, static_cast<uint16_t>(offset + k), items[i][k]);
            }
            // The answer is the item's full length although at most 60000 bytes were written: an
            // item of 62000 bytes writes 60000 and answers 62000, so the caller meets a length
            // larger than the block.
            length = items[i].size();
        }
    }
    answer(static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF)));
    f.leave();
    realm_return();
}

// Leaves by exception and so never returns to its caller, just as the real exit would end the
// program.
void file_error_exit()
{
    throw ProgramEnd{99};
}

// The far edges are exclusive: x = 300 with w = 20 ends at 320 and fits, w = 21 does not. An empty
// rectangle passes if its corner is within the page or on its edge.
bool on_page(int x, int y, int w, int h)
{
    return w >= 0 && h >= 0 && x >= 0 && y >= 0 && x + w <= 320 && y + h <= 200;
}

// Argument word i of a graphics call. The four bytes at sp are the return address, so word 0 is at
// sp + 4 and word 1 at sp + 6; it must be read before the entry takes those bytes off.
uint16_t stack_word(int i)
{
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i));
}

// The graphics entries: checks what would be drawn, draws nothing.
void graphics(int entry)
{
    switch (entry) {
    // A copy has two corners, words 1 and 2 and words 6 and 7, that share the size in words 3 and
    // 4; both rectangles must fit. Corners are read as signed, so 0xFFFF is -1 and fails, while a
    // size of 0xFFFF counts as 65535 and fails as too large.
    case 18:
        if (!on_page(static_cast<int16_t>(stack_word(6)), static_cast<int16_t>(stack_word(7)), stack_word(3),
                     stack_word(4)) ||
            !on_page(static_cast<int16_t>(stack_word(1)), static_cast<int16_t>(stack_word(2)), stack_word(3),
                     stack_word(4))) {
            std::abort();
        }
        break;
    // A fill by rows: ax and cx are the first and last row, and bx points to the left edges with
    // the right edges 440 bytes on. Row 10 has its left edge at bx + 20 and its right edge at bx +
    // 460. A negative first row means nothing to fill, and a row whose right edge is below its
    // left is empty.
    case 35: {
        int16_t first = static_cast<int16_t>(cpu.ax), last = static_cast<int16_t>(cpu.cx);
        if (first >= 0) {
            if (last > 199) {
                std::abort();
            }
            for (int r = first; r <= last; ++r) {
                uint16_t left = pc_read16(DS, static_cast<uint16_t>(cpu.bx + 2 * r));
                uint16_t right = pc_read16(DS, static_cast<uint16_t>(cpu.bx + 440 + 2 * r));
                if (right >= left && right > 319) {
                    std::abort();
                }
            }
        }
        break;
    }
    case 38:
        // The registers are compared unsigned, so a negative coordinate such as -1 is 65535 and
        // fails the same test as one too far right or down.
        if (cpu.ax > 319 || cpu.cx > 319 || cpu.bx > 199 || cpu.dx > 199) {
            std::abort();
        }
        break;
    // Returns early because the code after the switch would overwrite its answer in ax with 0; it
    // therefore takes the return address off itself.
    case 5:
        cpu.ax = stack_word(1) < 0x80 ? 6 : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return;
    default:
        break;
    }
    // These five entries leave ax as the caller had it; the others answer 0.
    if (entry != 35 && entry != 37 && entry != 38 && entry != 44 && entry != 45) {
        cpu.ax = 0;
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

// Serves as both the sound driver hook and the resident services hook, and like graphics() takes
// the four bytes of the return address off the stack.
int sound(int)
{
    cpu.ax = 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

int interrupt(uint8_t)
{
    return 1;
}

int no_key(void*)
{
    return 0;
}

void no_wait(void*, uint16_t) {}

// An exit with any code but 99 becomes a failed run at the catch in the entry point.
void exit_throwing(void*, int code)
{
    throw ProgramEnd{code};
}

// Clears the whole segment first, so nothing from an earlier input remains, then writes what the
// table setup and the scrolls read. It has to run before the memory is copied to before, or these
// writes would count as changes.
void set_up_data_segment(uint8_t flags, uint8_t person)
{
    pc_fill(DS, 0, 0, 0x10000);
    pc_write16(DS, REALM_HANDOVER_PTR, 0);
    pc_write16(DS, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_fill(HAND_OVER_SEGMENT, 0, 0, 1024);
    pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, flags & 4 ? 0 : 4);
    pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, flags & 8 ? 1 : 0);
    const uint16_t pointers[4] = {REALM_MAIN_SCREEN, REALM_SECOND_SCREEN, REALM_PICTURE_SCREEN,
                                  REALM_BACKGROUND_SCREEN};
    const uint16_t pages[4] = {0, 0, 2, 1};
    for (int i = 0; i < 4; ++i) {
        uint16_t record = static_cast<uint16_t>(WINDOWS + 20 * i);
        pc_write16(DS, pointers[i], record);
        // Nine words fill 18 of the record's 20 bytes; the records differ only in the first word,
        // the page.
        const uint16_t words[9] = {pages[i], 0, 0, 319, 199, 0, 15, 0, 1};
        for (int w = 0; w < 9; ++w) {
            pc_write16(DS, static_cast<uint16_t>(record + 2 * w), words[w]);
        }
    }
    for (int r = 0; r < REALM_SPAN_ROWS; ++r) {
        pc_write16(DS, static_cast<uint16_t>(REALM_SPAN_LEFT + 2 * r), 0xFFFF);
    }
    // Read as signed this is -1, the first row that the fill check takes as nothing to draw.
    pc_write16(DS, REALM_SPAN_FIRST, 0xFFFF);
    const char* fields[] = {"HERO", "ERA", "PLACE", "F3", "CHOSEN", "F5", "TROOPS", "FIRST", "HA", "HB",
                            "F10",  "RG",  "NAME",  "SP", "HOME",   "FO", "COUNT",  "RE",    "BA", "SZ"};
    uint16_t at = TEXTS;
    // The names lie end to end with their NULs: "HERO" at 9200 takes five bytes, so "ERA" starts
    // at 9205. Fields past the twentieth are all named "X".
    for (uint16_t i = 0; i < REALM_FIELD_COUNT; ++i) {
        const char* name = i < 20 ? fields[i] : "X";
        pc_write16(DS, static_cast<uint16_t>(REALM_FIELD_NAME_TABLE + 2 * i), at);
        put_text(at, name);
        at = static_cast<uint16_t>(at + std::strlen(name) + 1);
    }
    // Stages 0 to 3 get 0x0800, 0x1000, 0x2000 and 0x4000.
    for (int stage = 0; stage < 4; ++stage) {
        pc_write16(DS, static_cast<uint16_t>(REALM_STAGE_MASK_TABLE + 2 * stage),
                   static_cast<uint16_t>(0x1000 << stage >> 1));
    }
    // The remainder is taken of the whole flags byte, so the higher bits move the stage too: 3
    // gives stage 1, 4 gives 2 and 5 gives 3.
    pc_write16(DS, REALM_GAME_STAGE, static_cast<uint16_t>(flags % 3 + 1));
    for (int i = 0; i < ITEMS; ++i) {
        put_text(item_names[i], item_texts[i]);
    }
    for (int i = 0; i < REALM_MENU_LINE_SLOT_COUNT; ++i) {
        // With bit 4 set, slot i holds i + 1; otherwise every slot holds 0xFFFF.
        pc_write16(DS, static_cast<uint16_t>(REALM_FAR_TEXT_SLOT + 2 * i), flags & 16 ? 1 + i : 0xFFFF);
    }
    pc_write16(DS, REALM_MESSAGE_PARAM1, person);
}

// The end is exclusive: it is the first address past the range.
struct Range {
    uint32_t first, end; // linear addresses
};

// The offset is 32 bits wide, so a range's end may pass 0xFFFF without wrapping to the start of
// the segment.
uint32_t linear(uint16_t segment, uint32_t offset)
{
    return static_cast<uint32_t>(segment) * 16 + offset;
}

// Asked only about bytes that changed. A new variable that the setup or the scrolls write must be
// added to one of the three lists, or the run aborts at its first change.
bool allowed(uint32_t address)
{
    static const Range ranges[] = {
        {linear(DS, REALM_SCROLL_PICTURE_TABLE), linear(DS, REALM_SCROLL_PICTURE_TABLE + 4 * 301)},
        {linear(DS, REALM_FAR_TEXT_SLOTS), linear(DS, REALM_FAR_TEXT_SLOTS + 4 * 500)},
        {linear(DS, REALM_NAME_ENTRY_TEXT), linear(DS, REALM_NAME_ENTRY_TEXT + 50)},
        {linear(DS, REALM_SCROLL_STYLE_TABLE), linear(DS, REALM_SCROLL_STYLE_TABLE + 4 * 500)},
        {linear(DS, REALM_CELL_LIST_TABLE), linear(DS, REALM_CELL_LIST_TABLE + 4 * 256)},
        {linear(DS, REALM_TEXT_BUFFER), linear(DS, REALM_TEXT_BUFFER + 500)},
        {linear(DS, REALM_EXPANDED_TEXT), linear(DS, REALM_EXPANDED_TEXT + 500)},
        {linear(DS, REALM_VALUE_TEXT), linear(DS, REALM_VALUE_TEXT + 50)},
        {linear(DS, REALM_CHOICE_ROWS), linear(DS, REALM_CHOICE_ROWS + 6 * 9)},
        {linear(DS, REALM_SPAN_LEFT), linear(DS, REALM_SPAN_LAST + 2)},
        {linear(DS, REALM_CLIP_CODE_1), linear(DS, REALM_CLIP_MAX_Y + 2)},
        {linear(DS, REALM_LINE_X1), linear(DS, REALM_LINE_Y2 + 2)},
        {linear(DS, WINDOWS), linear(DS, WINDOWS + 80)},
        {linear(DS, 0x8000), linear(DS, STACK)}, // the stack
        {linear(ARENA_FIRST, 0), linear(ARENA_END, 0)},
    };
    // Single words, two bytes open for each; the far pointers in the next list get four.
    static const uint16_t words[] = {
        REALM_LAST_SCROLL_TEXT,    REALM_SCROLL_TEXT_END,     REALM_SCROLL_TEXT_END + 2,
        REALM_CHOICE_ROW_COUNT,    REALM_SCROLL_SOUND_RESULT, REALM_STAGE_TEXT_SEGMENT,
        REALM_STAGE_STYLE_SEGMENT, REALM_LAST_TEXT_LENGTH,    REALM_GAME_STAGE};
    static const uint16_t far_pointers[] = {
        REALM_PICTURE_LIST_CURSOR, REALM_PICTURE_LIST_START,  REALM_CELL_LIST_CURSOR,
        REALM_CELL_LIST_START,     REALM_STAGE_SOURCE_CURSOR, REALM_STAGE_TEXT_FILL,
        REALM_STAGE_STYLE_FILL,    REALM_STAGE_TEXT_START,    REALM_STAGE_STYLE_START};
    for (const Range& r : ranges) {
        if (address >= r.first && address < r.end) {
            return true;
        }
    }
    for (uint16_t w : words) {
        if (address >= linear(DS, w) && address < linear(DS, w + 2u)) {
            return true;
        }
    }
    for (uint16_t p : far_pointers) {
        if (address >= linear(DS, p) && address < linear(DS, p + 4u)) {
            return true;
        }
    }
    return false;
}

// The first 640 KB of memory, allocated once and overwritten for each input.
std::vector<uint8_t> before(0xA0000);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    // Reads 0 past the end, so any input is complete: an empty one gives flags 0, person 0 and
    // four empty items.
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    uint8_t flags = byte();
    uint8_t person = byte();
    for (std::vector<uint8_t>& item : items) {
        size_t length = byte();
        length |= static_cast<size_t>(byte()) << 8;
        // A length is cut to what is left: in an input of 10 bytes the first item starts at 4, so
        // a stated length of 300 becomes 6 and the later items are empty.
        length = std::min(length, size - std::min(at, size));
        item.assign(data + at, data + at + length);
        at += length;
    }

    link = RealmModuleLink{};
    link.key_ready = no_key;
    link.exit = exit_throwing;
    link.wait_ticks = no_wait;
    link.game_folder = ".";
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &link);
    entry_points.gfx_entry = graphics;
    runtime_hooks.sound_driver_hook = sound;
    runtime_hooks.resident_services_hook = sound;
    runtime_hooks.interrupt_hook = interrupt;
    // The reset comes before the fakes are set, as it would otherwise undo them.
    realm_links_reset();
    realm_links.realm_open_data_file = open_data_file;
    realm_links.realm_close_data_file = no_op;
    realm_links.realm_load_picture = no_op;
    realm_links.realm_province_map_setup = no_op;
    realm_links.realm_load_file_to_buffer = load_file_to_buffer;
    realm_links.file_error_exit = file_error_exit;
    dos_arena_reset(ARENA_FIRST, ARENA_END);
    set_up_data_segment(flags, person);
    cpu.ds = cpu.ss = cpu.es = DS;
    cpu.sp = STACK;
    cpu.bp = 0;
    // Taken after all preparation and just before the program runs, so each difference found later
    // is the program's own.
    pc_copy_out(before.data(), 0, 0, 0xA0000);

    try {
        // Must come first: it fills the style table that the loop walks. If a damaged item ends
        // it, no scroll is drawn, but the memory comparison still follows.
        realm_call_far(realm_setup_graphics_tables, 0x0100);
        for (uint16_t style = 0; style < REALM_SCROLL_STYLE_ROOM; ++style) {
            uint16_t p = static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * style);
            // A null far pointer marks a style that was not kept.
            if (pc_read16(DS, p) == 0 && pc_read16(DS, static_cast<uint16_t>(p + 2)) == 0) {
                continue;
            }
            realm_call_far(draw_message_scroll, 0x0200, {style, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        }
    } catch (const ProgramEnd& end) {
        if (end.status != 99) {
            std::abort();
        }
    }
    std::vector<uint8_t> after(0xA0000);
    pc_copy_out(after.data(), 0, 0, 0xA0000);
    for (uint32_t a = 0; a < 0xA0000; ++a) {
        if (after[a] != before[a] && !allowed(a)) {
            std::abort();
        }
    }
    realm_links_reset();
    return 0;
}
