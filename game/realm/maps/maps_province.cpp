// The province maps: the set-up that cuts the marker and walking images
// from the sprite sheet and allocates the province-data block, the load of
// one province's data with the grid adapted to the stage, and the map drawn
// from its runs and its MarkerScript (images, owner and name labels, the
// title box, texts), left as the clean copy on the work page. The runs and
// the script end where the decoded data ends; a group of an unknown kind is
// stepped over.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "game/realm/maps/maps_words.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_realm.h"

namespace {

// Trace ids here use segment 0x261B, the same one load_room recognises when it limits a province's
// data to 2800 bytes.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x261B, offset);
}

// The sheet is loaded onto this page, and the images are cut from the same one.
constexpr uint16_t SPRITE_PAGE = 1;
constexpr uint16_t MARKER_W = 17, MARKER_H = 15, WALKER_W = 18, WALKER_H = 14;
// The code written over a grid cell whose place does not count at the current stage.
constexpr uint8_t GRID_ORDINARY = 53;
constexpr uint16_t PLAYER_PROVINCE = realm_person_field(0, REALM_PERSON_PROVINCE);
constexpr uint16_t PERSON4_PROVINCE = realm_person_field(4, REALM_PERSON_PROVINCE);

uint16_t ds(uint16_t offset)
{
    return realm_ds16(offset);
}
// Entries are words, so index 3 reads the word at table + 6.
uint16_t table_word(uint16_t table, uint16_t index)
{
    return ds(static_cast<uint16_t>(table + 2 * index));
}

// The codes of the grid that become ordinary ground at a stage.
bool becomes_ordinary(uint8_t code, uint16_t stage, bool home, bool person4)
{
    // The place codes that can vanish: 29 and 102 to 109. Other codes are left alone at every
    // stage.
    bool places = code == 29 || (code >= 102 && code <= 109);
    // At stage 1 the home province keeps 102 to 106, person 4's keeps only 102, and others lose
    // all place codes. Home is tested first, so it decides when both share a province.
    if (stage == 1) {
        if (home) {
            return code == 29 || (code >= 107 && code <= 109);
        }
        if (person4) {
            return code == 29 || (code >= 103 && code <= 109);
        }
        return places;
    }
    // At stage 2 the home province loses only 102 to 105 and keeps 29 and 106 to 109; person 4's
    // province keeps just 102 and 106.
    if (stage == 2) {
        if (home) {
            return code >= 102 && code <= 105;
        }
        if (person4) {
            return places && code != 102 && code != 106;
        }
        return places;
    }
    return false;
}

// The MarkerScript within the decoded data: groups of a kind, a count and
// count 3-byte items, ended by FFh.
void mark_script_end(uint16_t segment, uint16_t start, uint16_t length)
{
    RunCursor cursor{segment, start, length, REALM_PROVINCE_DATA_BYTES};
    // The end mark is tested before asking for two bytes, because FFh has no count byte behind it.
    while (cursor.fits(1) && cursor.byte(cursor.at) != 0xFF && cursor.fits(2)) {
        uint8_t count = cursor.byte(static_cast<uint16_t>(cursor.at + 1));
        // A group takes 2 + 3 * count bytes, so one with 4 items needs 14. It must fit whole
        // before the cursor steps over it.
        if (!cursor.fits(2u + 3u * count)) {
            return;
        }
        cursor.previous = cursor.at;
        cursor.at = static_cast<uint16_t>(cursor.at + 2 + 3 * count);
    }
}

// One 3-byte script item unpacked: x has 9 bits (0 to 511), index has 7 bits (0 to 127) and y is a
// byte.
struct Item {
    uint16_t x, y, index;
};

// marker_item := marker_cursor; the cursor steps over the item.
Item read_item()
{
    uint16_t offset = ds(REALM_MARKER_CURSOR), segment = ds(REALM_MARKER_CURSOR + 2);
    realm_set_ds_far_words(REALM_MARKER_ITEM, offset, segment);
    // Only the offset moves on, by the item's 3 bytes; the segment stays as it was.
    realm_set_ds16(REALM_MARKER_CURSOR, static_cast<uint16_t>(offset + 3));
    uint16_t word = pc_realm_mem_read16(segment, offset);
    uint8_t y = pc_realm_mem_read8(segment, static_cast<uint16_t>(offset + 2));
    realm_set_ds8(REALM_MARKER_ITEM_Y, y);
    // The low 9 bits are x and the rest the index: the bytes 2C 03 50 (hex) give the word 032Ch,
    // so x = 300, index = 1 and y = 80.
    return {static_cast<uint16_t>(word & 0x1FF), y, static_cast<uint16_t>(word >> 9)};
}

// Takes the data-segment place that holds a screen and returns the word stored there, which is
// what the drawing calls expect.
uint16_t screen(uint16_t pointer)
{
    return ds(pointer);
}

// Expects the place holding the screen, not the value screen() returns from it.
void set_text_colour(uint16_t pointer, uint16_t colour)
{
    realm_set_screen_word(pointer, REALM_SCREEN_COLOUR, colour);
}

void copy_text(uint16_t to, uint16_t from, uint16_t ret)
{
    realm_call_far(rtl_realm_string_copy, ret, {to, from});
}

// The name an owner label shows, in scratch_text; false when none.
bool given_name(uint16_t person, uint16_t ret)
{
    // An item's index can be as high as 127, so anything above person 5 is turned away before the
    // person table is read.
    if (person > 5) {
        return false;
    }
    uint16_t g = realm_ds8(realm_person_field(person, REALM_PERSON_NAME_INDEX));
    copy_text(REALM_TEXT_BUFFER, table_word(REALM_GIVEN_NAME_TEXTS, g), ret);
    return true;
}
// The player's name lies behind the hand-over block's far pointer, so it needs the far copy
// instead of copy_text. It returns true to fit beside given_name in owner_name's choices.
bool player_name(uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_copy_string_from_far, ret,
                    {REALM_TEXT_BUFFER,
                     static_cast<uint16_t>(ds(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME),
                     ds(REALM_HANDOVER_PTR + 2)});
    return true;
}

// Picks whose name belongs to the item and leaves it in REALM_TEXT_BUFFER for owner_label. On
// false nothing was copied, and the buffer still holds older text.
bool owner_name(uint16_t kind, uint16_t i, uint16_t stage, bool home, bool person4)
{
    // Index 0 stands for person 4 in that person's province and otherwise for the player; a higher
    // index is a person's number and counts only in the home province.
    if (kind == 27) {
        if (i != 0) {
            return home && given_name(i, 0x0A10);
        }
        return person4 ? given_name(4, 0x0A20) : player_name(0x0A30);
    }
    // At stage 1 the other kind names person 5, for index 0 alone.
    if (stage == 1) {
        return i == 0 && given_name(5, 0x0A40);
    }
    if (i == 0) {
        return person4 ? given_name(4, 0x0A50) : player_name(0x0A60);
    }
    return home && given_name(i, 0x0A70);
}

// The box in colour 4 and the name of scratch_text beside the marker.
void owner_label(uint16_t x, uint16_t y)
{
    uint16_t text = screen(REALM_SECOND_SCREEN);
    uint16_t w = realm_link_call(&RealmLinks::realm_string_width, 0x0B10, {text, REALM_TEXT_BUFFER});
    set_text_colour(REALM_SECOND_SCREEN, 15);
    // The box starts at x + 17, just past the 17-pixel marker image, with a pixel of margin around
    // the text. For x = 100, y = 50 and a width of 30, the box is 32 by 8 at (117, 53) and the
    // text starts at (118, 54).
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0B20,
                    {text, static_cast<uint16_t>(x + 17), static_cast<uint16_t>(y + 3),
                     static_cast<uint16_t>(w + 2), 8, 4});
    realm_link_call(&RealmLinks::realm_draw_text, 0x0B30,
                    {text, static_cast<uint16_t>(x + 18), static_cast<uint16_t>(y + 4), REALM_TEXT_BUFFER});
}

// Kind indexes the image table that realm_province_map_setup fills, so the set-up must have run
// and kind must be below REALM_MARKER_KINDS.
void draw_image(uint16_t x, uint16_t y, uint16_t kind, uint16_t ret)
{
    realm_gate(GFX_DRAW_IMAGE, ret,
               {screen(REALM_MAIN_SCREEN), x, y, table_word(REALM_PROVINCE_IMAGES_WORD, kind)});
}

// Kinds 30 to 37: the box (dx, dy from the item, w the text's width).
struct LabelPlace {
    int16_t w_factor; // 0, -1 (x - w) or -2 (x - w/2)
    int16_t dx, dy;
};
// Indexed by kind - 30. Kinds 30 and 31 go below the item, 32 and 33 above it, 34 and 35 centred
// below and above, 36 to its right and 37 to its left.
constexpr LabelPlace LABEL_PLACES[8] = {{-1, 13, 15}, {0, 13, 12},  {0, 1, -10}, {-1, 13, -10},
                                        {-2, 6, 15},  {-2, 6, -10}, {0, 17, 2},  {-1, -4, 2}};

// Kind must be 30 to 37, which draw_marker checks, or the place table is read out of its bounds.
void name_label(uint16_t kind, const Item& item)
{
    uint16_t text = screen(REALM_SECOND_SCREEN);
    uint16_t name = table_word(REALM_PROVINCE_WORD_TEXTS, item.index);
    uint16_t w = realm_link_call(&RealmLinks::realm_string_width, 0x0C10, {text, name});
    set_text_colour(REALM_SECOND_SCREEN, 1);
    const LabelPlace& place = LABEL_PLACES[kind - 30];
    // Half widths round down. Kind 34 at (100, 60) with a text 41 wide shifts by 20, so the box
    // lands at (86, 75) and is 43 wide.
    uint16_t shift = place.w_factor == -1 ? w : place.w_factor == -2 ? static_cast<uint16_t>(w >> 1) : 0;
    auto bx = static_cast<uint16_t>(item.x - shift + place.dx);
    auto by = static_cast<uint16_t>(item.y + place.dy);
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0C20,
                    {text, bx, by, static_cast<uint16_t>(w + 2), 8, 15});
    realm_link_call(&RealmLinks::realm_draw_text, 0x0C30,
                    {text, static_cast<uint16_t>(bx + 1), static_cast<uint16_t>(by + 1), name});
}

void title_box(const Item& item, uint16_t n)
{
    uint16_t main = screen(REALM_MAIN_SCREEN);
    // The title is the text entry of province n; the item supplies only the position, and its
    // index is not used.
    uint16_t title = table_word(REALM_PROVINCE_WORD_TEXTS, n);
    uint16_t w = realm_link_call(&RealmLinks::realm_string_width, 0x0D10, {main, title});
    uint16_t x = item.x, y = item.y;
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0D20,
                    {main, static_cast<uint16_t>(x + 1), static_cast<uint16_t>(y + 1),
                     static_cast<uint16_t>(w + 4), 12, 15});
    set_text_colour(REALM_MAIN_SCREEN, 0);
    realm_link_call(&RealmLinks::realm_draw_text, 0x0D30,
                    {main, static_cast<uint16_t>(x + 3), static_cast<uint16_t>(y + 3), title});
    // The frame's right and bottom lines fall on the fill's last column and row. With x = 10, y =
    // 5 and w = 60 the fill covers columns 11 to 74 and rows 6 to 17, and r = 74, b = 17.
    auto r = static_cast<uint16_t>(x + w + 4), b = static_cast<uint16_t>(y + 12);
    const uint16_t lines[4][4] = {{x, y, r, y}, {r, y, r, b}, {r, b, x, b}, {x, b, x, y}};
    for (const auto& l : lines) {
        realm_link_call(&RealmLinks::realm_draw_line, 0x0D40, {main, l[0], l[1], l[2], l[3], 0});
    }
}

// Draws one item and moves the cursor exactly 3 bytes on every path, drawn or not. The loop in
// realm_draw_province_map depends on this to find the next item and group.
void draw_marker(uint16_t kind, uint16_t n, uint16_t stage, bool home, bool person4)
{
    if (kind <= 26 || kind == 40 || kind == 41) {
        realm_call_far(realm_draw_place_marker, 0x0600);
        return;
    }
    if (kind == 27 || kind == 28) {
        // Read before deciding whether to show it, so that a hidden item is still stepped over.
        Item item = read_item();
        // Kind 27 shows at stage 1 in the home or person 4's province. Kind 28 shows in the same
        // provinces at stage 2, and at stage 1 only as index 0 at home.
        bool shown = kind == 27
                         ? stage == 1 && (home || person4)
                         : (stage == 2 && (home || person4)) || (stage == 1 && item.index == 0 && home);
        if (shown && owner_name(kind, item.index, stage, home, person4)) {
            draw_image(item.x, item.y, kind, 0x0610);
            owner_label(item.x, item.y);
        }
        return;
    }
    if (kind == 29) {
        // The cursor is saved because realm_draw_place_marker moves it past the item, whose
        // position is needed again for the label.
        uint16_t offset = ds(REALM_MARKER_CURSOR), segment = ds(REALM_MARKER_CURSOR + 2);
        realm_call_far(realm_draw_place_marker, 0x0620);
        // In the home province at stages 2 and 3 the marker also carries the province's name, in
        // the box used for owners.
        if ((stage == 2 || stage == 3) && home) {
            uint16_t x = pc_realm_mem_read16(segment, offset) & 0x1FF;
            uint16_t y = pc_realm_mem_read8(segment, static_cast<uint16_t>(offset + 2));
            copy_text(REALM_TEXT_BUFFER, table_word(REALM_PROVINCE_NAME_TEXTS, n), 0x0630);
            owner_label(x, y);
        }
        return;
    }
    if (kind >= 30 && kind <= 37) {
        // As for kind 29, the item's place is kept so that it can be unpacked again after the
        // image is drawn.
        uint16_t offset = ds(REALM_MARKER_CURSOR), segment = ds(REALM_MARKER_CURSOR + 2);
        realm_call_far(realm_draw_place_marker, 0x0640);
        uint16_t word = pc_realm_mem_read16(segment, offset);
        Item item{static_cast<uint16_t>(word & 0x1FF),
                  pc_realm_mem_read8(segment, static_cast<uint16_t>(offset + 2)),
                  static_cast<uint16_t>(word >> 9)};
        name_label(kind, item);
        return;
    }
    // Only kinds 38 and 39 get here. Neither has an image: 38 is the title box and 39 a plain
    // text.
    Item item = read_item();
    if (kind == 38) {
        title_box(item, n);
    } else {
        set_text_colour(REALM_SECOND_SCREEN, 0);
        // Plain texts start at entry 49 of the word table, so an item with index 2 shows entry 51.
        realm_link_call(&RealmLinks::realm_draw_text, 0x0650,
                        {screen(REALM_SECOND_SCREEN), item.x, item.y,
                         table_word(REALM_PROVINCE_WORD_TEXTS, static_cast<uint16_t>(49 + item.index))});
    }
}

} // namespace

// Cuts the marker and walking images from the sheet, then allocates the block load_province_map
// fills. The sheet's page must stay in place until the last image is grabbed, so the work buffer
// is released only after both loops.
void realm_province_map_setup()
{
    realm_enter(id(0x000C));
    RealmFrame f(4);
    realm_call_far(realm_open_data_file, 0x001A, {REALM_SPRITE_ARCHIVE});
    realm_gate(GFX_ALLOC_WORK_BUFFER, 0x0024);
    realm_call_far(realm_load_picture, 0x0034, {REALM_SPRITE_SHEET, SPRITE_PAGE});
    for (uint16_t k = 0; k < REALM_MARKER_KINDS; ++k) {
        uint16_t image = realm_gate(
            GFX_GRAB_IMAGE, 0x0060,
            {SPRITE_PAGE, table_word(REALM_MARKER_X, k), table_word(REALM_MARKER_Y, k), MARKER_W, MARKER_H});
        realm_set_ds16(static_cast<uint16_t>(REALM_PROVINCE_IMAGES_WORD + 2 * k), image);
    }
    for (uint16_t d = 0; d < 8; ++d) {
        // An image row has 6 words (12 bytes), but the frame coordinates have 4 words (8 bytes)
        // per facing. For d = 3 and fr = 2 the coordinates are at + 28 and the image goes to 31544
        // + 36 + 4.
        auto row = static_cast<uint16_t>(REALM_WALK_IMAGES + 12 * d);
        for (uint16_t fr = 0; fr < 4; ++fr) {
            auto at = static_cast<uint16_t>(8 * d + 2 * fr);
            uint16_t image =
                realm_gate(GFX_GRAB_IMAGE, 0x00C0,
                           {SPRITE_PAGE, ds(static_cast<uint16_t>(REALM_WALK_FRAME_X + at)),
                            ds(static_cast<uint16_t>(REALM_WALK_FRAME_Y + at)), WALKER_W, WALKER_H});
            realm_set_ds16(static_cast<uint16_t>(row + 2 * fr), image);
        }
        // Words 4 and 5 repeat frames 2 and 1, so stepping through a row's six words plays 0, 1,
        // 2, 3, 2, 1 from four cut images.
        realm_set_ds16(static_cast<uint16_t>(row + 8), ds(static_cast<uint16_t>(row + 4)));
        realm_set_ds16(static_cast<uint16_t>(row + 10), ds(static_cast<uint16_t>(row + 2)));
    }
    realm_gate(GFX_RELEASE_WORK_BUFFER, 0x00F0);
    realm_call_far(realm_close_data_file, 0x00F8);
    uint16_t block = realm_call_far(realm_alloc_paragraphs, 0x0108,
                                    {REALM_PROVINCE_DATA_BYTES, 0, REALM_PROVINCE_BLOCK_LABEL});
    realm_set_ds_far_words(REALM_PROVINCE_DATA_PTR, 0, block);
    // The new block holds no province yet; load_province_map clears this flag once it has filled
    // the block.
    realm_set_hand_over16(hand_over::PROVINCE_RELOAD, 1);
    f.leave();
    realm_return();
}

// Loads province n and splits the block into a 400-byte grid, the runs and the marker script. The
// script has no stored position: it starts where the runs end, so the runs are walked first. A
// failed load ends the program inside the loader, so no result is checked here.
void load_province_map()
{
    realm_enter(id(0x02CC));
    RealmFrame f(20);
    uint16_t n = f.arg(0);
    uint16_t name = f.local_offset(20);
    copy_text(name, REALM_PROVINCE_FILE_PREFIX, 0x02E4);
    // The number is written into the shared text buffer, so whatever text was there is lost.
    realm_link_call(&RealmLinks::realm_number_to_text, 0x02F2, {n, REALM_TEXT_BUFFER});
    realm_call_far(rtl_realm_string_append, 0x0300, {name, REALM_TEXT_BUFFER});
    realm_call_far(rtl_realm_string_append, 0x030E, {name, REALM_PROVINCE_FILE_SUFFIX});
    realm_call_far(realm_open_data_file, 0x031A, {REALM_PROVINCE_ARCHIVE});
    uint16_t offset = ds(REALM_PROVINCE_DATA_PTR), segment = ds(REALM_PROVINCE_DATA_PTR + 2);
    uint16_t length = realm_call_far(realm_load_file_to_buffer, 0x0330, {offset, segment, name});
    realm_call_far(realm_close_data_file, 0x0338);
    realm_set_ds_far_words(REALM_PROVINCE_DATA_START, offset, segment);
    realm_set_ds_far_words(REALM_PROVINCE_GRID, offset, segment);
    auto runs = static_cast<uint16_t>(offset + REALM_PROVINCE_GRID_BYTES);
    realm_set_ds_far_words(REALM_PROVINCE_MAP_RUNS, runs, segment);
    // The decoded bytes counted from the block's start.
    auto end = static_cast<uint16_t>(offset + length);
    // The cursor is bounded both by the decoded data and by the end of the 2800-byte block.
    RunCursor cursor{segment, runs, end, static_cast<uint16_t>(offset + REALM_PROVINCE_DATA_BYTES)};
    if (end < runs) {
        // No runs at all: an empty list right behind the grid.
        pc_realm_mem_write8(segment, runs, 0xFF);
        // A length of 0 also tells the script step below that there is no script to walk.
        cursor.length = 0;
    } else {
        MapRun run;
        // The runs themselves are not used here; the loop only brings the cursor to the end of the
        // list.
        while (cursor.next(&run)) {
        }
    }
    cursor.skip_end();
    realm_set_ds_far_words(REALM_MARKER_SCRIPT, cursor.at, segment);
    // With no script data, an end mark of its own makes realm_draw_province_map stop at the first
    // group.
    if (cursor.length == 0) {
        pc_realm_mem_write8(segment, cursor.at, 0xFF);
    } else {
        mark_script_end(segment, cursor.at, end);
    }
    bool home = ds(PLAYER_PROVINCE) == n, person4 = ds(PERSON4_PROVINCE) == n;
    // Both answers are stored for realm_draw_province_map, which reads these words and does not
    // compare the provinces again.
    realm_set_ds16(REALM_ON_HOME_PROVINCE, home ? 1 : 0);
    realm_set_ds16(REALM_ON_PERSON4_PROVINCE, person4 ? 1 : 0);
    uint16_t stage = ds(REALM_GAME_STAGE);
    // The grid is changed in place and the original codes are lost, so a change of stage or of
    // either person's province shows in it only after another load.
    for (uint16_t cell = 0; cell < REALM_PROVINCE_GRID_BYTES; ++cell) {
        auto at = static_cast<uint16_t>(offset + cell);
        if (becomes_ordinary(pc_realm_mem_read8(segment, at), stage, home, person4)) {
            pc_realm_mem_write8(segment, at, GRID_ORDINARY);
        }
    }
    realm_set_hand_over16(hand_over::PROVINCE_SHOWN, n);
    realm_set_hand_over16(hand_over::PROVINCE_RELOAD, 0);
    f.leave();
    realm_return();
}

// Paints the ground, the runs and then the script's groups, using the pointers and flags
// load_province_map left. The script is only read, so the map can be drawn again without
// reloading.
void realm_draw_province_map()
{
    realm_enter(id(0x0510));
    RealmFrame f;
    uint16_t n = f.arg(0);
    uint16_t main = screen(REALM_MAIN_SCREEN);
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0528, {main, 0, 0, 320, 200, 10});
    realm_call_far(realm_fill_runs, 0x0540,
                   {main, ds(REALM_PROVINCE_MAP_RUNS), ds(REALM_PROVINCE_MAP_RUNS + 2), 9});
    realm_set_ds_far_words(REALM_MARKER_CURSOR, ds(REALM_MARKER_SCRIPT), ds(REALM_MARKER_SCRIPT + 2));
    uint16_t stage = ds(REALM_GAME_STAGE);
    bool home = ds(REALM_ON_HOME_PROVINCE) == 1, person4 = ds(REALM_ON_PERSON4_PROVINCE) == 1;
    for (;;) {
        // Fetched again for each group, because drawing the items moves the cursor in the data
        // segment.
        uint16_t offset = ds(REALM_MARKER_CURSOR), segment = ds(REALM_MARKER_CURSOR + 2);
        uint8_t kind = pc_realm_mem_read8(segment, offset);
        if (kind == 0xFF) {
            break;
        }
        uint8_t count = pc_realm_mem_read8(segment, static_cast<uint16_t>(offset + 1));
        // Kind 24 is drawn with the image of kind 25. The stored word carries the change, and
        // draw_marker is given that word.
        realm_set_ds16(REALM_MARKER_KIND, kind == 24 ? 25 : kind);
        realm_set_ds16(REALM_MARKER_COUNT, count);
        realm_set_ds16(REALM_MARKER_CURSOR, static_cast<uint16_t>(offset + 2));
        // A count of 0 draws nothing and leaves the cursor on the next group's header.
        for (uint16_t i = 0; i < count; ++i) {
            if (kind >= REALM_MARKER_KINDS) {
                // Nothing to draw; its items are not read as groups.
                realm_set_ds16(REALM_MARKER_CURSOR, static_cast<uint16_t>(ds(REALM_MARKER_CURSOR) + 3));
                continue;
            }
            draw_marker(ds(REALM_MARKER_KIND), n, stage, home, person4);
        }
    }
    // Copied last, so the background screen holds the full map with its markers and labels.
    realm_gate(GFX_COPY_RECT, 0x0580, {main, 0, 0, 320, 200, screen(REALM_BACKGROUND_SCREEN), 0, 0});
    f.leave();
    realm_return();
}

// Takes no arguments: the item comes from REALM_MARKER_CURSOR and the image from
// REALM_MARKER_KIND, so both must be set first. The cursor is left on the next item.
void realm_draw_place_marker()
{
    realm_enter(id(0x0E04));
    RealmFrame f;
    Item item = read_item();
    draw_image(item.x, item.y, ds(REALM_MARKER_KIND), 0x0E30);
    f.leave();
    realm_return();
}
