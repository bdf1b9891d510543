// The tables the screens draw from, loaded into memory blocks outside the
// data segment: the scroll pictures and cell lists once, the texts and
// scroll styles of the current stage whenever the stage changes; the
// pointer and icon images cut from the start-up picture; the disk check.
// Every walk over an item stays inside the bytes the file layer unpacked
// and inside its block: a damaged item ends the program naming it.
#include <algorithm>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/realm_module.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr TraceId ID_SETUP_TABLES = realm_trace_id(0x1EAA, 0x0006);
constexpr TraceId ID_LOAD_STAGE = realm_trace_id(0x1EAA, 0x01BC);
constexpr TraceId ID_RESIZE = realm_trace_id(0x29FD, 0x00F8);
constexpr TraceId ID_STARTUP_PICTURES = realm_trace_id(0x1CEC, 0x1A94);
constexpr TraceId ID_REDRAW_AFTER_RESTORE = realm_trace_id(0x133F, 0x21B0);
constexpr TraceId ID_FREE_PROVINCE_MAP = realm_trace_id(0x261B, 0x0114);
constexpr TraceId ID_CHECK_DISK = realm_trace_id(0x1568, 0x0CCC);

constexpr uint16_t BLOCK_LOW = static_cast<uint16_t>(REALM_TABLE_BLOCK_BYTES);
// The low 12 bits of a key give the table entry, and the whole key is also tested against the
// stage mask. A key of 0x2005 names entry 5 and is kept when the mask has bit 0x2000.
constexpr uint16_t KEY_NUMBER = 0x0FFF;

// An item that does not fit what was read ends the program through the
// file layer's error exit (status 99), naming the item.
struct DamagedItem {
    uint16_t name;
};

// The exit call is expected not to come back. If it does, the throw still keeps the caller from
// going on with bad offsets, so code after a fail() never runs; guarded() catches the throw.
void fail(uint16_t name, uint16_t ret)
{
    realm_link_call(&RealmLinks::file_error_exit, ret, {name});
    throw DamagedItem{name};
}

void open_or_fail(uint16_t file, uint16_t ret)
{
    // A zero answer from the open call counts as failure, and the file number then stands in for
    // the item name in the error exit.
    if (realm_link_call(&RealmLinks::realm_open_data_file, ret, {file}) == 0) {
        fail(file, static_cast<uint16_t>(ret + 4));
    }
}

uint16_t alloc_block(uint16_t name, uint16_t ret)
{
    return realm_call_far(realm_alloc_paragraphs, ret, {BLOCK_LOW, 0, name});
}

// A block filled to its end keeps its size: the 4 bytes more would have
// to grow it into the next block.
void resize_block(uint16_t segment, uint32_t bytes, uint16_t name, uint16_t ret)
{
    bytes = std::min(bytes, REALM_TABLE_BLOCK_BYTES);
    // The size travels as two 16-bit words, low then high, and realm_resize_paragraphs joins them
    // again. 0x10000 bytes are passed as 0 and 1.
    realm_screens_call(realm_resize_paragraphs, ret,
                       {segment, static_cast<uint16_t>(bytes), static_cast<uint16_t>(bytes >> 16), name});
}

// The bytes of an item as unpacked into its block: never more than the
// block holds.
struct Item {
    uint16_t segment, name;
    uint32_t length;

    uint16_t word(uint32_t at, uint16_t ret) const
    {
        // The check is made in 32 bits before the offset is cut to 16, so an offset near the end
        // of a segment cannot wrap past it. With a length of 10, a word at 8 is read and a word at
        // 9 fails.
        if (at + 2 > length) {
            fail(name, ret);
        }
        return pc_realm_mem_read16(segment, static_cast<uint16_t>(at));
    }
    // The offset past the zero of the string at `at`.
    uint32_t past_string(uint32_t at, uint16_t ret) const
    {
        // An empty string at `at` gives at + 1. A string whose zero does not come before `length`
        // is damage, even if the block happens to hold a zero further on.
        for (uint32_t p = at; p < length; ++p) {
            if (pc_realm_mem_read8(segment, static_cast<uint16_t>(p)) == 0) {
                return p + 1;
            }
        }
        fail(name, ret);
        return length;
    }
    // `end` is exclusive: a record that finishes exactly at `length` passes.
    void need(uint32_t end, uint16_t ret) const
    {
        if (end > length) {
            fail(name, ret);
        }
    }
};

Item load_item(uint16_t segment, uint16_t name, uint16_t ret)
{
    uint16_t length = realm_link_call(&RealmLinks::realm_load_file_to_buffer, ret, {0, segment, name});
    // The length returned here bounds every later read through the Item. An item shorter than two
    // bytes is caught when the loader reads its count word.
    return {segment, name, std::min<uint32_t>(length, REALM_TABLE_BLOCK_BYTES)};
}

// Each entry is 4 bytes, an offset and a segment. Zeroing them first leaves a null pointer in the
// entries that the load does not fill.
void clear_table(uint16_t base, int entries)
{
    for (int i = 0; i < entries; ++i) {
        realm_set_ds_far(static_cast<uint16_t>(base + 4 * i), {0, 0});
    }
}

// The stage number indexes a table of words, so REALM_GAME_STAGE must already hold the new stage
// when the stage tables are loaded.
uint16_t stage_mask()
{
    return realm_ds16(static_cast<uint16_t>(REALM_STAGE_MASK_TABLE + 2 * realm_ds16(REALM_GAME_STAGE)));
}

// Searches a fixed list of text numbers, not addresses, so it can be asked before the text has a
// place in the block.
bool rewritten_in_place(uint16_t number)
{
    for (int i = 0; i < REALM_MENU_LINE_SLOT_COUNT; ++i) {
        if (realm_ds16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOT + 2 * i)) == number) {
            return true;
        }
    }
    return false;
}

// Offsets and count are cut to 16 bits here, so callers must have checked both ranges against
// their blocks beforehand.
void far_copy(uint16_t from_segment, uint32_t from, uint16_t to_segment, uint32_t to, uint32_t count,
              uint16_t ret)
{
    realm_call_far(rtl_realm_far_copy, ret,
                   {from_segment, static_cast<uint16_t>(from), to_segment, static_cast<uint16_t>(to),
                    static_cast<uint16_t>(count)});
}

// The item is a count word, then that many zero-terminated strings, then that many fixed-size
// records. The table points at the records inside the loaded block, so the block must stay
// allocated while the table is in use.
void load_picture_list(uint16_t ret)
{
    uint16_t seg = alloc_block(REALM_PICTURE_LIST_BLOCK, ret);
    realm_set_ds_far(REALM_PICTURE_LIST_CURSOR, {0, seg});
    Item item = load_item(seg, REALM_PICTURE_LIST_ITEM, static_cast<uint16_t>(ret + 0x10));
    realm_set_ds_far(REALM_PICTURE_LIST_START, {0, seg});
    uint16_t n = item.word(0, ret);
    uint32_t cursor = 2;
    // The records can only be found by walking over all the strings. With two strings "A" and "BC"
    // the cursor goes from 2 to 4 to 7, so record 0 lies at offset 7.
    for (uint16_t i = 0; i < n; ++i) {
        cursor = item.past_string(cursor, ret);
    }
    clear_table(REALM_SCROLL_PICTURE_TABLE, REALM_SCROLL_PICTURE_ROOM);
    for (uint32_t i = 0; i < n; ++i) {
        // Records beyond the table's room get no pointer but are still checked and stepped over,
        // so the final cursor, and the block size taken from it, covers the whole item.
        item.need(cursor + REALM_PICTURE_RECORD_SIZE, ret);
        if (i < static_cast<uint32_t>(REALM_SCROLL_PICTURE_ROOM)) {
            realm_set_ds_far(static_cast<uint16_t>(REALM_SCROLL_PICTURE_TABLE + 4 * i),
                             {static_cast<uint16_t>(cursor), seg});
        }
        cursor += REALM_PICTURE_RECORD_SIZE;
    }
    realm_set_ds_far(REALM_PICTURE_LIST_CURSOR, {static_cast<uint16_t>(cursor), seg});
    resize_block(seg, cursor + 4, REALM_PICTURE_LIST_SHRUNK, static_cast<uint16_t>(ret + 0x20));
}

// The item is a count word followed by zero-terminated lists. As with the pictures, the table
// points straight into the loaded block and nothing is copied.
void load_cell_lists(uint16_t ret)
{
    uint16_t seg = alloc_block(REALM_CELL_LIST_BLOCK, ret);
    realm_set_ds_far(REALM_CELL_LIST_CURSOR, {0, seg});
    Item item = load_item(seg, REALM_CELL_LIST_ITEM, static_cast<uint16_t>(ret + 0x10));
    realm_set_ds_far(REALM_CELL_LIST_START, {0, seg});
    uint16_t n = item.word(0, ret);
    uint32_t cursor = 2;
    clear_table(REALM_CELL_LIST_TABLE, REALM_CELL_LIST_ROOM);
    for (uint32_t i = 0; i < n; ++i) {
        // The pointer takes the cursor before the walk moves it, so each entry holds the start of
        // its own list. Lists past the table's room are only stepped over.
        if (i < static_cast<uint32_t>(REALM_CELL_LIST_ROOM)) {
            realm_set_ds_far(static_cast<uint16_t>(REALM_CELL_LIST_TABLE + 4 * i),
                             {static_cast<uint16_t>(cursor), seg});
        }
        cursor = item.past_string(cursor, ret);
    }
    realm_set_ds_far(REALM_CELL_LIST_CURSOR, {static_cast<uint16_t>(cursor), seg});
    resize_block(seg, cursor + 4, REALM_CELL_LIST_SHRUNK, static_cast<uint16_t>(ret + 0x20));
}

// The stage texts: each kept text is copied without its key; a text that
// callers rewrite in place gets 100 bytes of room.
void load_stage_texts(uint16_t mask, uint16_t ret)
{
    // Two blocks are used: the whole item is read into `s`, the texts of this stage are packed
    // into `t`, and `s` is freed at the end. Only the packed block stays in memory, so the text
    // table must point into `t`.
    uint16_t t = alloc_block(REALM_STAGE_TEXT_BLOCK, ret);
    realm_set_ds16(REALM_STAGE_TEXT_SEGMENT, t);
    realm_set_ds_far(REALM_STAGE_TEXT_FILL, {0, t});
    uint16_t s = alloc_block(REALM_STAGE_TEXT_SOURCE, static_cast<uint16_t>(ret + 0x08));
    realm_set_ds_far(REALM_STAGE_SOURCE_CURSOR, {0, s});
    Item item = load_item(s, REALM_STAGE_TEXT_ITEM, static_cast<uint16_t>(ret + 0x10));
    realm_set_ds_far(REALM_STAGE_TEXT_START, {0, t});
    uint16_t n = item.word(0, ret);
    // The count written at the head of the packed block is that of the item, not the number of
    // texts kept for this stage.
    pc_realm_mem_write16(t, 0, n);
    // Both offsets start behind the count word: `cursor` reads in the source and moves over every
    // text, `fill` writes in the packed block and moves only for the kept ones.
    uint32_t fill = 2, cursor = 2;
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t key = item.word(cursor, ret);
        uint32_t start = cursor + 2;
        // The cursor is moved before the stage test, so a skipped text still leaves it on the next
        // key.
        cursor = item.past_string(start, ret);
        uint16_t number = key & KEY_NUMBER;
        // A text is dropped when its key shares no bit with the stage mask, or when its number
        // lies outside the pointer table. The second test keeps the table write below within
        // bounds.
        if ((key & mask) == 0 || number >= REALM_TEXT_ROOM) {
            continue;
        }
        // The length includes the closing zero: for "AB" starting at offset 4 the cursor is at 7
        // and the length is 3, so the copy is already terminated.
        uint32_t length = cursor - start;
        // The larger of the two sizes wins: a 12-byte text that is rewritten later takes the full
        // reserved room, while one longer than that room keeps its own length.
        uint32_t room =
            rewritten_in_place(number) ? std::max<uint32_t>(length, REALM_REWRITTEN_TEXT_ROOM) : length;
        // Checked before the pointer is stored or a byte copied, since `fill` is cut to 16 bits
        // below and would otherwise wrap to the start of the block.
        if (fill + room > REALM_TABLE_BLOCK_BYTES) {
            fail(REALM_STAGE_TEXT_ITEM, ret);
        }
        // If the same number is kept twice, the later text takes over the entry and the earlier
        // copy just stays in the block.
        realm_set_ds_far(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * number),
                         {static_cast<uint16_t>(fill), t});
        realm_set_ds16(REALM_LAST_TEXT_LENGTH, static_cast<uint16_t>(length));
        far_copy(s, start, t, fill, length, static_cast<uint16_t>(ret + 0x30));
        // The rest of the reserved room is zeroed, so it holds no leftover bytes when a caller
        // later writes a longer text there.
        for (uint32_t pad = length; pad < room; ++pad) {
            pc_realm_mem_write8(t, static_cast<uint16_t>(fill + pad), 0);
        }
        fill += room;
    }
    realm_set_ds_far(REALM_STAGE_TEXT_FILL, {static_cast<uint16_t>(fill), t});
    realm_set_ds_far(REALM_STAGE_SOURCE_CURSOR, {static_cast<uint16_t>(cursor), s});
    realm_call_far(realm_free_paragraphs, static_cast<uint16_t>(ret + 0x40), {s, REALM_STAGE_TEXT_SOURCE});
    resize_block(t, fill + 4, REALM_STAGE_TEXT_SHRUNK, static_cast<uint16_t>(ret + 0x50));
}

// Works like load_stage_texts with a source and a packed block, but the records have a fixed size
// and are copied whole, key word included, so no scan for a terminator is needed.
void load_stage_styles(uint16_t mask, uint16_t ret)
{
    uint16_t y = alloc_block(REALM_STAGE_STYLE_BLOCK, ret);
    realm_set_ds16(REALM_STAGE_STYLE_SEGMENT, y);
    realm_set_ds_far(REALM_STAGE_STYLE_FILL, {0, y});
    uint16_t s = alloc_block(REALM_STAGE_STYLE_SOURCE, static_cast<uint16_t>(ret + 0x08));
    realm_set_ds_far(REALM_STAGE_SOURCE_CURSOR, {0, s});
    Item item = load_item(s, REALM_STAGE_STYLE_ITEM, static_cast<uint16_t>(ret + 0x10));
    realm_set_ds_far(REALM_STAGE_STYLE_START, {0, y});
    uint16_t n = item.word(0, ret);
    pc_realm_mem_write16(y, 0, n);
    uint32_t fill = 2, cursor = 2;
    for (uint16_t i = 0; i < n; ++i) {
        // The whole record is checked first, before its key is looked at, so the later copy of a
        // full record cannot read past the item.
        item.need(cursor + realm_style::SIZE, ret);
        uint16_t key = item.word(cursor, ret);
        uint16_t number = key & KEY_NUMBER;
        if ((key & mask) != 0 && number < REALM_SCROLL_STYLE_ROOM) {
            if (fill + realm_style::SIZE > REALM_TABLE_BLOCK_BYTES) {
                fail(REALM_STAGE_STYLE_ITEM, ret);
            }
            realm_set_ds_far(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * number),
                             {static_cast<uint16_t>(fill), y});
            far_copy(s, cursor, y, fill, realm_style::SIZE, static_cast<uint16_t>(ret + 0x30));
            fill += realm_style::SIZE;
        }
        // Moves on for kept and skipped records alike; only `fill` depends on the stage.
        cursor += realm_style::SIZE;
    }
    realm_set_ds_far(REALM_STAGE_STYLE_FILL, {static_cast<uint16_t>(fill), y});
    realm_set_ds_far(REALM_STAGE_SOURCE_CURSOR, {static_cast<uint16_t>(cursor), s});
    realm_call_far(realm_free_paragraphs, static_cast<uint16_t>(ret + 0x40), {s, REALM_STAGE_STYLE_SOURCE});
    resize_block(y, fill + 4, REALM_STAGE_STYLE_SHRUNK, static_cast<uint16_t>(ret + 0x50));
}

// Runs a load; a damaged item has already ended the program (or, with a
// file layer that returns, the load simply stops).
template <typename Body>
void guarded(Body body)
{
    try {
        body();
    } catch (const DamagedItem&) {
    }
}

} // namespace

void realm_resize_paragraphs()
{
    realm_enter(ID_RESIZE);
    RealmFrame f;
    uint16_t segment = f.arg(0);
    uint32_t size = f.arg(1) | static_cast<uint32_t>(f.arg(2)) << 16;
    // Memory is counted in paragraphs of 16 bytes, rounded up: 33 bytes need (33 + 15) / 16 = 3
    // paragraphs, and 32 bytes need 2.
    uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16);
    if (dos_realm_resize_block(segment, paragraphs) == 0) {
        mod_realm_out_of_memory(f.arg(3), REALM_ALLOC_FAILURE_TEXT);
    }
    // The answer is the segment that was passed in, so the pointers already built into the block
    // stay usable.
    cpu.ax = segment;
    f.leave();
    realm_return();
}

// Both graphics items come from one open file. That file is closed before the stage tables are
// loaded, because those open a file of their own and the close call takes no handle to tell two
// apart.
void realm_setup_graphics_tables()
{
    realm_enter(ID_SETUP_TABLES);
    RealmFrame f;
    guarded([] {
        open_or_fail(REALM_GRAPHICS_FILE, 0x0010);
        load_picture_list(0x0030);
        load_cell_lists(0x0110);
        realm_link_call(&RealmLinks::realm_close_data_file, 0x01AE);
        realm_screens_call(realm_load_stage_tables, 0x01B3);
    });
    f.leave();
    realm_return();
}

// Another stage's entries are cleared first: they pointed into the blocks
// the last load freed.
void realm_load_stage_tables()
{
    realm_enter(ID_LOAD_STAGE);
    RealmFrame f;
    // This function allocates new blocks without freeing the old ones. A caller that reloads has
    // to free the text and style segments first, as realm_redraw_after_restore does.
    clear_table(REALM_FAR_TEXT_SLOTS, REALM_TEXT_ROOM);
    clear_table(REALM_SCROLL_STYLE_TABLE, REALM_SCROLL_STYLE_ROOM);
    guarded([] {
        open_or_fail(REALM_STAGE_FILE, 0x01C6);
        // The mask is read once and given to both loads, so texts and styles are chosen for the
        // same stage.
        uint16_t mask = stage_mask();
        load_stage_texts(mask, 0x01E0);
        load_stage_styles(mask, 0x0380);
        realm_link_call(&RealmLinks::realm_close_data_file, 0x04A0);
    });
    f.leave();
    realm_return();
}

void realm_startup_pictures()
{
    realm_enter(ID_STARTUP_PICTURES);
    RealmFrame f;
    realm_gate(GFX_PICTURE_PALETTE, 0x1AA4, {REALM_STARTUP_PALETTE_A, REALM_STARTUP_PALETTE_B});
    realm_link_call(&RealmLinks::realm_open_data_file, 0x1AB0, {REALM_STARTUP_FILE});
    realm_gate(GFX_ALLOC_WORK_BUFFER, 0x1AB8);
    realm_link_call(&RealmLinks::realm_load_picture, 0x1AC4, {REALM_STARTUP_PICTURE, 1});
    // The five pointer images are stacked in the picture, each 22 by 7 pixels, so image 3 is cut
    // at y = 21. Each result goes into its own word from REALM_POINTER_IMAGES on.
    for (uint16_t i = 0; i < 5; ++i) {
        uint16_t image = realm_gate(GFX_GRAB_IMAGE, 0x1AE0, {1, 0, static_cast<uint16_t>(7 * i), 22, 7});
        realm_set_ds16(static_cast<uint16_t>(REALM_POINTER_IMAGES + 2 * i), image);
    }
    struct Cut {
        uint16_t x, y, w, h, word;
    };
    const Cut cuts[] = {{0, 44, 19, 9, REALM_HONOR_ICON},        {0, 69, 20, 9, REALM_SWORDSMANSHIP_ICON},
                        {1, 80, 13, 9, REALM_GENERALSHIP_ICON},  {0, 57, 17, 9, REALM_LAND_ICON},
                        {0, 90, 17, 6, REALM_TROOPS_ICON},       {24, 0, 21, 18, REALM_FINAL_CORNER_IMAGE},
                        {23, 19, 44, 38, REALM_FINAL_SIDE_IMAGE}};
    uint16_t ret = 0x1B00;
    // Each cut names the data word that receives its image. All cuts must be taken before the work
    // buffer is released below.
    for (const Cut& c : cuts) {
        realm_set_ds16(c.word, realm_gate(GFX_GRAB_IMAGE, ret, {1, c.x, c.y, c.w, c.h}));
        ret = static_cast<uint16_t>(ret + 0x14);
    }
    realm_gate(GFX_RELEASE_WORK_BUFFER, 0x1BA0);
    realm_link_call(&RealmLinks::realm_close_data_file, 0x1BA5);
    f.leave();
    realm_return();
}

void realm_free_province_map()
{
    realm_enter(ID_FREE_PROVINCE_MAP);
    RealmFrame f;
    realm_call_far(realm_free_paragraphs, 0x0124,
                   {realm_ds16(REALM_PROVINCE_IMAGES_WORD), REALM_PROVINCE_IMAGES_NAME});
    // The province data is kept as a far pointer, so its segment is the second word, 2 bytes in;
    // the images are kept as a bare segment. Neither word is cleared, so both are stale until the
    // map is set up again.
    realm_call_far(realm_free_paragraphs, 0x0134,
                   {realm_ds16(REALM_PROVINCE_DATA_PTR + 2), REALM_PROVINCE_DATA_NAME});
    f.leave();
    realm_return();
}

// Page 2, the province map and both stage blocks are released before anything new is allocated, so
// old and new copies are never held together. The stage segments must be read before
// realm_load_stage_tables, which overwrites those words.
void realm_redraw_after_restore()
{
    realm_enter(ID_REDRAW_AFTER_RESTORE);
    RealmFrame f;
    realm_screens_call(realm_check_disk, 0x21B8, {1});
    realm_gate(GFX_FREE_PAGE, 0x21C4, {2});
    realm_screens_call(realm_free_province_map, 0x21CC);
    realm_call_far(realm_free_paragraphs, 0x21DC,
                   {realm_ds16(REALM_STAGE_STYLE_SEGMENT), REALM_STYLE_BLOCK_NAME});
    realm_call_far(realm_free_paragraphs, 0x21EC,
                   {realm_ds16(REALM_STAGE_TEXT_SEGMENT), REALM_TEXT_BLOCK_NAME});
    realm_gate(GFX_SCREEN_OFF, 0x21F4);
    realm_link_call(&RealmLinks::realm_province_map_setup, 0x21F9);
    realm_screens_call(realm_load_stage_tables, 0x21FE);
    // The new page has to be registered as page 2 before the portrait picture is loaded into it.
    uint16_t page = realm_gate(GFX_ALLOC_PAGE, 0x2208, {2});
    realm_gate(GFX_SET_PAGE_SEGMENT, 0x2214, {2, page});
    realm_screens_call(realm_check_disk, 0x221E, {2});
    realm_link_call(&RealmLinks::realm_open_data_file, 0x2228, {REALM_PORTRAIT_FILE});
    realm_link_call(&RealmLinks::realm_load_picture, 0x2236, {REALM_PORTRAIT_PICTURE, 2});
    realm_link_call(&RealmLinks::realm_close_data_file, 0x223E);
    uint16_t sheet = realm_ds16(REALM_PICTURE_SCREEN);
    // Source and destination are on the same screen: the 192 by 100 area at the top left goes to
    // 128, 100, and so ends at the right and bottom edges of a 320 by 200 screen.
    realm_gate(GFX_COPY_RECT, 0x2260, {sheet, 0, 0, 192, 100, sheet, 128, 100});
    f.leave();
    realm_return();
}

void realm_check_disk()
{
    realm_enter(ID_CHECK_DISK);
    RealmFrame f;
    // The disk number counts from 1 and the name table from 0, so disk 2 uses the second word of
    // the table. The screen is cleared on each call, so callers have to draw again afterwards.
    uint16_t n = static_cast<uint16_t>(f.arg(0) - 1);
    realm_screens_call(realm_fill_rect, 0x0CE0, {realm_ds16(REALM_MAIN_SCREEN), 0, 0, 320, 200, 0});
    realm_screens_call(realm_set_border_colour, 0x0CEA, {0});
    realm_gate(GFX_SCREEN_ON, 0x0CF0);
    cpu.ax = dos_realm_make_fcb_name(realm_ds16(static_cast<uint16_t>(REALM_DISK_CHECK_NAMES + 2 * n)));
    (void)realm_ds16(static_cast<uint16_t>(REALM_DISK_CHECK_WORDS + 2 * n));
    f.leave();
    realm_return();
}
