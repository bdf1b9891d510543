// The graphics and stage tables loaded from their items, the start-up
// images, the disk check, and the message scroll's geometry.
#include <gtest/gtest.h>

#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/arena.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/game/realm/screens/screens_rig.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_stand_ins.h"

namespace {

// Runs the loading and drawing routines of the screens on items built in memory, then checks the
// data segment, the arena and the recorded calls. The loader tests fill stand_ins.items, set the
// stage and call load, which gives -1 when the routine came back and 99 when it ended the program
// through file_error_exit. Filled tables are read back as far pointers. The scroll tests pass the
// loader by: they write styles and texts straight into memory, point the tables at them and look
// at the graphics calls.
class RealmTablesTest : public ScreensRig {
  protected:
    RealmTablesTest()
    {
        dos_arena_reset(0x5000, 0x9F00);
        put16(REALM_GAME_STAGE, 1);
    }
    RealmFar entry(uint16_t table, uint16_t n) { return {get16(table + 4 * n), get16(table + 4 * n + 2)}; }
    std::string far_text(RealmFar p) { return text_at(p.offset, p.segment); }
    // The size is in paragraphs of 16 bytes. Only a used block that starts exactly at the segment
    // counts, so 0 also stands for a block that was freed.
    uint16_t block_size(uint16_t segment)
    {
        for (int i = 0; i < dos_arena_count(); ++i) {
            if (dos_arena_blocks()[i].segment == segment && dos_arena_blocks()[i].used) {
                return dos_arena_blocks()[i].size;
            }
        }
        return 0;
    }
    int load(void (*routine)())
    {
        return exit_status([&] { call_far(routine); });
    }
    RealmStandIns stand_ins;
};

// The top four bits of a key are a mask of stages and the low twelve the entry's number; at stage
// 1 a key needs bit 0x1000. So 0x1005 fills slot 5, 0x2005 is left out, and 0x3007, with the bits
// of stages 1 and 2, takes slot 7 from the earlier 0x1007. Numbers 500 and 4095 fit the stage but
// lie past the slots.
TEST_F(RealmTablesTest, StageMaskPicksTheEntries)
{
    ScrollStyle kept, other;
    kept.key = 0x1003;
    other.key = 0x2004;
    stand_ins.items["TEXTS"] = stage_text_item({{0x1005, "five"},
                                                {0x2005, "other stage"},
                                                {0x1007, "seven first"},
                                                {0x3007, "seven later"},
                                                {0x11F4, "number 500"},
                                                {0x1FFF, "number 4095"}});
    stand_ins.items["STYLES"] = style_item({kept, other});
    put_text(REALM_NAME_ENTRY_TEXT, "untouched");
    EXPECT_EQ(load(realm_load_stage_tables), -1);
    EXPECT_EQ(far_text(entry(REALM_FAR_TEXT_SLOTS, 5)), "five");
    EXPECT_EQ(far_text(entry(REALM_FAR_TEXT_SLOTS, 7)), "seven later");
    EXPECT_TRUE(entry(REALM_FAR_TEXT_SLOTS, 4).null());
    EXPECT_EQ(text_at(REALM_NAME_ENTRY_TEXT), "untouched") << "no entry past the table";
    RealmFar style = entry(REALM_SCROLL_STYLE_TABLE, 3);
    EXPECT_EQ(pc_read16(style.segment, style.offset), 0x1003);
    EXPECT_TRUE(entry(REALM_SCROLL_STYLE_TABLE, 4).null());
    EXPECT_EQ(get16(REALM_STAGE_STYLE_SEGMENT), style.segment);
    // The kept blocks are shrunk to what they hold plus 4 bytes; the
    // sources are freed.
    EXPECT_EQ(block_size(get16(REALM_STAGE_TEXT_SEGMENT)), (2 + 5 + 12 + 12 + 4 + 15) / 16);
    EXPECT_EQ(block_size(style.segment), (2 + 56 + 4 + 15) / 16);
    EXPECT_EQ(dos_arena_count() > 0, true);
    EXPECT_EQ(stand_ins.calls_of("realm_close_data_file").size(), 1u);
}

// The second load has nothing for slot 5, so the slot is null only if the table is cleared before
// it is filled. Otherwise it would still point at a text of the old stage.
TEST_F(RealmTablesTest, AStageChangeReloadsWithoutTheOldEntries)
{
    stand_ins.items["TEXTS"] = stage_text_item({{0x1005, "five"}});
    load(realm_load_stage_tables);
    ASSERT_FALSE(entry(REALM_FAR_TEXT_SLOTS, 5).null());
    put16(REALM_GAME_STAGE, 2);
    stand_ins.items["TEXTS"] = stage_text_item({{0x2006, "six"}});
    load(realm_load_stage_tables);
    EXPECT_TRUE(entry(REALM_FAR_TEXT_SLOTS, 5).null());
    EXPECT_EQ(far_text(entry(REALM_FAR_TEXT_SLOTS, 6)), "six");
}

// The text numbered in REALM_FAR_TEXT_SLOT gets 100 bytes however short it is: "line" needs 5 with
// its zero, yet text 6 starts 100 bytes after it.
TEST_F(RealmTablesTest, TextsRewrittenInPlaceGetTheirRoom)
{
    put16(REALM_FAR_TEXT_SLOT, 5);
    stand_ins.items["TEXTS"] = stage_text_item({{0x1005, "line"}, {0x1006, "next"}});
    load(realm_load_stage_tables);
    EXPECT_EQ(entry(REALM_FAR_TEXT_SLOTS, 6).offset - entry(REALM_FAR_TEXT_SLOTS, 5).offset, 100);
}

TEST_F(RealmTablesTest, ABlockFilledToItsEndKeepsItsSize)
{
    // A text rewritten in place copied 599 times with its 100 bytes of room,
    // and a text of 98 bytes, fill the 60000 bytes with the count word; the
    // 4 bytes more would have grown the block into its neighbour.
    put16(REALM_FAR_TEXT_SLOT, 1);
    std::vector<std::pair<uint16_t, std::string>> texts(599, {0x1001, "x"});
    // With its zero this text takes 98 bytes, and 2 + 599 * 100 + 98 is exactly 60000.
    texts.push_back({0x1002, std::string(97, 't')});
    stand_ins.items["TEXTS"] = stage_text_item(texts);
    EXPECT_EQ(load(realm_load_stage_tables), -1);
    // 60000 / 16 is 3750 with nothing left over; 60004 bytes would need 3751 paragraphs.
    EXPECT_EQ(block_size(get16(REALM_STAGE_TEXT_SEGMENT)), 3750);
}

TEST_F(RealmTablesTest, GraphicsTablesFillInFileOrder)
{
    stand_ins.items["PICLIST"] = picture_list_item({{"CAT", 40, 30}, {"DOG", 64, 100}}, {"x", "yy"});
    stand_ins.items["CELLS"] = cell_list_item({"\xFF\x6F", "\xF6"});
    EXPECT_EQ(load(realm_setup_graphics_tables), -1);
    RealmFar dog = entry(REALM_SCROLL_PICTURE_TABLE, 1);
    EXPECT_EQ(far_text(dog), "DOG");
    EXPECT_EQ(pc_read16(dog.segment, static_cast<uint16_t>(dog.offset + 10)), 64);
    // The count word takes 2 bytes, "x" and "yy" with their zeros 2 and 3, and CAT's record 14, so
    // DOG starts at byte 21.
    EXPECT_EQ(dog.offset, 2 + 2 + 3 + 14);
    EXPECT_EQ(far_text(entry(REALM_CELL_LIST_TABLE, 1)), "\xF6");
    // Then the stage tables, from their own file.
    EXPECT_EQ(stand_ins.calls_of("realm_open_data_file").size(), 2u);
    EXPECT_EQ(stand_ins.calls_of("realm_load_file_to_buffer").size(), 4u);
}

// With no items given, each block holds the 2-byte count and the 4 spare bytes, which round up to
// 1 paragraph.
TEST_F(RealmTablesTest, EmptyItemsShrinkToSixBytes)
{
    EXPECT_EQ(load(realm_setup_graphics_tables), -1);
    EXPECT_EQ(block_size(entry(REALM_PICTURE_LIST_START, 0).segment), 1);
    EXPECT_EQ(block_size(entry(REALM_CELL_LIST_START, 0).segment), 1);
    EXPECT_TRUE(entry(REALM_SCROLL_PICTURE_TABLE, 0).null());
}

// Each item ends too early in its own way, and the loader must stop with the item's name instead
// of reading on. The graphics set-up also loads the stage tables, so one call reaches all four
// items.
TEST_F(RealmTablesTest, DamagedItemsEndTheProgramNamingThem)
{
    struct Case {
        const char* item;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> unterminated = stage_text_item({{0x1001, "abc"}});
    unterminated.pop_back();
    std::vector<uint8_t> short_style = style_item({ScrollStyle{}});
    short_style.resize(30);
    // The short cases written out here are a count of 5 with one key behind it, a single byte
    // where the count word needs two, and a count of 3 with one cell list.
    const Case cases[] = {{"TEXTS", unterminated},
                          {"TEXTS", {5, 0, 1, 0x10}},
                          {"STYLES", short_style},
                          {"STYLES", {1}},
                          {"PICLIST", picture_list_item({{"CAT", 1, 1}, {"DOG", 1, 1}})},
                          {"CELLS", {3, 0, 'a', 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        stand_ins.items.clear();
        stand_ins.calls.clear();
        // A load that ends the program midway can leave blocks allocated, so each case gets a new
        // arena.
        dos_arena_reset(0x5000, 0x9F00);
        std::vector<uint8_t> bytes = c.bytes;
        if (std::string(c.item) == "PICLIST") {
            // The list is still whole in the table of cases; losing its last byte here cuts DOG's
            // record.
            bytes.resize(bytes.size() - 1);
        }
        stand_ins.items[c.item] = bytes;
        EXPECT_EQ(load(realm_setup_graphics_tables), 99);
        ASSERT_EQ(stand_ins.calls_of("file_error_exit").size(), 1u);
        EXPECT_EQ(text_at(stand_ins.calls_of("file_error_exit")[0].words[0]), c.item);
    }
}

TEST_F(RealmTablesTest, AFileThatDoesNotOpenEndsTheProgram)
{
    realm_links.realm_open_data_file = [] {
        RealmFrame f;
        cpu.ax = 0;
        f.leave();
        realm_return();
    };
    EXPECT_EQ(load(realm_setup_graphics_tables), 99);
    EXPECT_EQ(text_at(stand_ins.calls_of("file_error_exit").at(0).words[0]), RealmBuilder::GRAPHICS_FILE);
}

TEST_F(RealmTablesTest, StartupPicturesCutTwelveImages)
{
    uint16_t next = 0x3000;
    // Hands out 0x3000, 0x3001 and so on, one for each cut, so a stored word tells which cut it
    // came from. This takes the place of the rig's recorder, so only gate_calls is filled.
    graphics_answer = [&next](int entry) -> uint16_t { return entry == 2 ? next++ : 0; };
    call_far(realm_startup_pictures);
    std::vector<std::vector<uint16_t>> cuts;
    for (const RealmGateCall& c : gate_calls) {
        if (c.number == 2) {
            cuts.push_back({c.words.begin(), c.words.begin() + 5});
        }
    }
    // Behind the leading 1 come x, y, width and height. The first five images are 22 by 7 and lie
    // 7 rows apart, from row 0 to row 28.
    const std::vector<std::vector<uint16_t>> want{{1, 0, 0, 22, 7},  {1, 0, 7, 22, 7},   {1, 0, 14, 22, 7},
                                                  {1, 0, 21, 22, 7}, {1, 0, 28, 22, 7},  {1, 0, 44, 19, 9},
                                                  {1, 0, 69, 20, 9}, {1, 1, 80, 13, 9},  {1, 0, 57, 17, 9},
                                                  {1, 0, 90, 17, 6}, {1, 24, 0, 21, 18}, {1, 23, 19, 44, 38}};
    EXPECT_EQ(cuts, want);
    // Byte 8 is the fifth word, so it holds the fifth cut, 0x3000 + 4. The twelfth cut is 0x3000 +
    // 11, or 0x300B.
    EXPECT_EQ(get16(REALM_POINTER_IMAGES + 8), 0x3004);
    EXPECT_EQ(get16(REALM_FINAL_SIDE_IMAGE), 0x300B);
    EXPECT_EQ(count(16), 1);
    EXPECT_EQ(count(8), 1);
}

// Disks are counted from 1: argument 3 picks the third pointer, at REALM_DISK_CHECK_NAMES + 4, and
// so DISKC.
TEST_F(RealmTablesTest, DiskCheckNamesItsDisk)
{
    put_text(22000, "DISKA.DAT");
    put_text(22020, "DISKB.DAT");
    put_text(22040, "DISKC.DAT");
    for (uint16_t i = 0; i < 3; ++i) {
        put16(static_cast<uint16_t>(REALM_DISK_CHECK_NAMES + 2 * i), static_cast<uint16_t>(22000 + 20 * i));
    }
    call_far(realm_check_disk, {3});
    std::string fcb;
    // A file control block starts with a drive byte and pads the name with blanks, so the name is
    // searched for among the bytes and not compared as a whole text.
    for (uint16_t at = 1495; at < 1495 + 13; ++at) {
        fcb.push_back(static_cast<char>(get8(at)));
    }
    EXPECT_NE(fcb.find("DISKC"), std::string::npos);
    EXPECT_EQ(entries(35).size(), 1u);
    EXPECT_EQ(count(22), 1);
}

TEST_F(RealmTablesTest, RestoringAnotherStageReloadsItsTablesAndTheSheet)
{
    stand_ins.items["TEXTS"] = stage_text_item({{0x1005, "five"}});
    load(realm_load_stage_tables);
    uint16_t old_texts = get16(REALM_STAGE_TEXT_SEGMENT);
    put16(REALM_GAME_STAGE, 2);
    stand_ins.items["TEXTS"] = stage_text_item({{0x2006, "six"}});
    stand_ins.calls.clear();
    gate_calls.clear();
    EXPECT_EQ(load(realm_redraw_after_restore), -1);
    // The old block was freed first: the new one takes its place.
    EXPECT_EQ(get16(REALM_STAGE_TEXT_SEGMENT), old_texts);
    EXPECT_TRUE(entry(REALM_FAR_TEXT_SLOTS, 5).null());
    EXPECT_EQ(far_text(entry(REALM_FAR_TEXT_SLOTS, 6)), "six");
    EXPECT_EQ(stand_ins.calls_of("realm_province_map_setup").size(), 1u);
    ASSERT_EQ(stand_ins.calls_of("realm_load_picture").size(), 1u);
    EXPECT_EQ(stand_ins.calls_of("realm_load_picture")[0].words[1], 2);
    EXPECT_EQ(count(9), 1);
    EXPECT_EQ(count(0), 1);
    // The redraw ends with a copy within the sheet: 192 by 100 pixels from (0, 0) to (128, 100),
    // which reaches exactly to column 320 and row 200.
    const std::vector<uint16_t>& last = gate_calls.back().words;
    EXPECT_EQ(gate_calls.back().number, 18);
    EXPECT_EQ(std::vector<uint16_t>(last.begin(), last.begin() + 8),
              (std::vector<uint16_t>{RealmBuilder::PICTURE_SCREEN_RECORD, 0, 0, 192, 100,
                                     RealmBuilder::PICTURE_SCREEN_RECORD, 128, 100}));
}

// Styles lie in segment 0x3000 and texts in 0x3800, both below the arena, with 64 bytes for each
// number. A style record of 56 bytes fits; a text must stay under 64 characters.
class RealmScrollTest : public RealmTablesTest {
  protected:
    RealmScrollTest()
    {
        pc_write16(HAND_OVER_SEGMENT, hand_over::DISPLAY_KIND, 4);
        pc_write16(HAND_OVER_SEGMENT, hand_over::FULL_GRAPHICS, 0);
    }
    void style(uint16_t n, const ScrollStyle& s)
    {
        std::vector<uint8_t> b = s.bytes();
        uint16_t offset = static_cast<uint16_t>(64 * n);
        for (size_t i = 0; i < b.size(); ++i) {
            pc_write8(0x3000, static_cast<uint16_t>(offset + i), b[i]);
        }
        put16(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n), offset);
        put16(static_cast<uint16_t>(REALM_SCROLL_STYLE_TABLE + 4 * n + 2), 0x3000);
    }
    void text(uint16_t n, const std::string& t)
    {
        put_far_text(0x3800, static_cast<uint16_t>(64 * n), t);
        put16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n), static_cast<uint16_t>(64 * n));
        put16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n + 2), 0x3800);
    }
    void draw(uint16_t n, std::initializer_list<uint16_t> options = {})
    {
        std::vector<uint16_t> words{n};
        words.insert(words.end(), options.begin(), options.end());
        // Options that are not given are passed as 0; the call below reads all ten words, so the
        // list must be filled up first.
        words.resize(10, 0);
        call_far(draw_message_scroll, {words[0], words[1], words[2], words[3], words[4], words[5], words[6],
                                       words[7], words[8], words[9]});
    }
    // Reads the record in memory, not the ScrollStyle handed to style(), so it shows the height as
    // it stands after drawing.
    uint8_t height(uint16_t n) { return pc_read8(0x3000, static_cast<uint16_t>(64 * n + 28)); }
};

// The numbers follow from the box's corner at (40, 20) and its height: rows 20 to 36 are 17 rows,
// the text starts 5 pixels in from the left and the top, and the frame runs 1 pixel inside the
// edges.
TEST_F(RealmScrollTest, ABoxGrowsWithItsText)
{
    ScrollStyle s;
    s.text = 1;
    s.background = 31;
    text(1, "Hi");
    style(2, s);
    draw(2);
    EXPECT_EQ(height(2), 17);
    // What is kept is the scroll's own number, 2, and not that of its text, 1.
    EXPECT_EQ(get16(REALM_LAST_SCROLL_TEXT), 2);
    std::vector<GfxRegisters> fills = entries(35);
    ASSERT_EQ(fills.size(), 2u) << "the plain background, then the box";
    EXPECT_EQ(fills[1].ax, 20);
    EXPECT_EQ(fills[1].cx, 36);
    EXPECT_EQ(get16(REALM_SPAN_LEFT + 2 * 20), 40);
    EXPECT_EQ(get16(REALM_SPAN_RIGHT + 2 * 20), 239);
    ASSERT_EQ(drawn_texts().size(), 1u);
    EXPECT_EQ(drawn_texts()[0].x, 45);
    EXPECT_EQ(drawn_texts()[0].y, 25);
    EXPECT_EQ(drawn_texts()[0].text, "Hi");
    std::vector<std::vector<int>> lines;
    for (const GfxRegisters& r : entries(38)) {
        lines.push_back({r.ax, r.bx, r.cx, r.dx});
    }
    // Twelve lines go round the box and close where they began, at (43, 21). Each corner is
    // stepped in by 2 pixels: the top edge stops at 236, and the right edge runs at 238 from two
    // rows lower.
    const std::vector<std::vector<int>> frame{{43, 21, 236, 21},  {236, 21, 236, 23}, {236, 23, 238, 23},
                                              {238, 23, 238, 33}, {238, 33, 236, 33}, {236, 33, 236, 35},
                                              {236, 35, 43, 35},  {43, 35, 43, 33},   {43, 33, 41, 33},
                                              {41, 33, 41, 23},   {41, 23, 43, 23},   {43, 23, 43, 21}};
    EXPECT_EQ(lines, frame);
    EXPECT_EQ(entries(37).back().ax >> 8, 14);
}

// A row record is three words: left, top and value. The value is the option's place in the style,
// not among the rows shown: with option 1 switched off, the second row is "three" and its value is
// 2.
TEST_F(RealmScrollTest, OptionRowsAreValuedByTheirIndex)
{
    // The row's left edge moves in steps of 4, and these two positions lie on either side of a
    // step.
    for (uint16_t x : {21, 22}) {
        SCOPED_TRACE(x);
        ScrollStyle s;
        s.text = 1;
        s.x = x;
        s.options_on = 2;
        s.options = {2, 3, 4, 0xFFFF, 5, 5, 5, 5, 5};
        text(1, "Pick");
        text(2, "one");
        text(3, "two");
        text(4, "three");
        style(3, s);
        put16(REALM_CHOICE_ROW_COUNT, 9);
        // Switches 0, 2, 3 and 4 are on. Option 3 is 0xFFFF and option 4 is text 5, which has no
        // text here, so neither adds a row.
        draw(3, {1, 0, 1, 1, 1});
        ASSERT_EQ(get16(REALM_CHOICE_ROW_COUNT), 2);
        EXPECT_EQ(get16(REALM_CHOICE_ROWS), x == 21 ? 0 : 4);
        EXPECT_EQ(get16(REALM_CHOICE_ROWS + 2), 37);
        EXPECT_EQ(get16(REALM_CHOICE_ROWS + 4), 0);
        EXPECT_EQ(get16(REALM_CHOICE_ROWS + 8), 47);
        EXPECT_EQ(get16(REALM_CHOICE_ROWS + 10), 2);
        EXPECT_EQ(text_at(REALM_TEXT_BUFFER), "Pick\rone\rthree\r");
    }
}

// Sound 5 plays command 40 + 5. Sound 28 is outside the sounds, so style 5 is silent by itself,
// and a command heard with it can only come from the override.
TEST_F(RealmScrollTest, SoundsAndMissingStyles)
{
    ScrollStyle s;
    s.text = 1;
    s.sound = 5;
    text(1, "x");
    style(4, s);
    s.sound = 28;
    style(5, s);
    put16(REALM_SCROLL_SOUND_RESULT, 1);
    draw(5);
    EXPECT_EQ(count(101), 0);
    EXPECT_EQ(get16(REALM_SCROLL_SOUND_RESULT), 0) << "a stale answer is dropped as a scroll starts";
    draw(4);
    ASSERT_EQ(count(101), 1);
    EXPECT_EQ(gate_calls.back().words[0], 45);
    // An override is stored as a negative number: -7 asks for sound 7, so command 47.
    put16(REALM_SCROLL_SOUND_OVERRIDE, static_cast<uint16_t>(-7));
    draw(5);
    EXPECT_EQ(gate_calls.back().words[0], 47);
    put16(REALM_SCROLL_SOUND_OVERRIDE, static_cast<uint16_t>(-40));
    gate_calls.clear();
    draw(5);
    EXPECT_EQ(count(101), 0) << "an override outside the sounds plays nothing";
    // A style past the table or never loaded draws nothing.
    gate_calls.clear();
    draw(6);
    draw(700);
    EXPECT_TRUE(gate_calls.empty());
}

// Slot 1 stands at (290, 150), where a portrait of 64 by 100 does not fit. Its copy must be cut to
// the 30 columns and 50 rows that are left of a 320 by 200 page.
TEST_F(RealmScrollTest, PortraitsAndNamesStayOnTheScreen)
{
    put16(REALM_GAME_STAGE, 3);
    ScrollStyle s;
    s.text = 1;
    s.slot0 = {0, 100, 30, 0};
    s.slot1 = {1, 290, 150, 0};
    text(1, "x");
    style(7, s);
    put16(REALM_MESSAGE_PARAM1, 2);
    put_text(REALM_TITLE_TEXT_RIVAL, "Sire ");
    put_text(22000, "South");
    put16(REALM_PROVINCE_NAME_TEXTS + 4, 22000);
    put16(realm_person_field(2, REALM_PERSON_PROVINCE), 2);
    put_text(REALM_TITLE_TEXT_FIFTH, "Grey ");
    put_text(22010, std::string(28, 'w'));
    put16(REALM_PROVINCE_NAME_TEXTS + 6, 22010);
    put16(realm_person_field(5, REALM_PERSON_PROVINCE), 3);
    draw(7);
    std::vector<std::vector<uint16_t>> copies;
    for (const RealmGateCall& c : gate_calls) {
        if (c.number == 18) {
            copies.push_back({c.words.begin(), c.words.begin() + 8});
        }
    }
    const uint16_t sheet = RealmBuilder::PICTURE_SCREEN_RECORD, main = RealmBuilder::MAIN_SCREEN_RECORD;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0], (std::vector<uint16_t>{sheet, 128, 0, 64, 100, main, 100, 30}));
    EXPECT_EQ(copies[1], (std::vector<uint16_t>{sheet, 0, 100, 30, 50, main, 290, 150}));
    // "South" under the first portrait (the title dropped at stage 3); the
    // second name is cut to 25 characters and drawn nowhere off the page.
    std::vector<Drawn> names = drawn_texts();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].text, "South");
    // "South" is 5 characters of 6 pixels; half of the 34 pixels left over puts it at 117.
    EXPECT_EQ(names[0].x, 100 + (64 - 30) / 2);
    EXPECT_EQ(names[0].y, 121);
}

// The long name has 29 characters. Dropping a five-character title would leave 24, so 25 shows
// that at stage 1 only the cut is made. "Grey" with an empty given name has just 4 characters, and
// dropping five must then give an empty text instead of running past its end.
TEST_F(RealmScrollTest, NamesUnderPortraitsKeepTwentyFiveCharacters)
{
    ScrollStyle s;
    s.text = 1;
    s.slot0 = {0, 100, 30, 0};
    s.slot1 = {0, 200, 30, 0};
    text(1, "x");
    style(8, s);
    put_text(22000, std::string(29, 'n'));
    put16(REALM_GIVEN_NAME_TEXTS + 2, 22000);
    put16(realm_person_field(1, REALM_PERSON_NAME_INDEX), 1);
    put16(REALM_GAME_STAGE, 1);
    put_text(REALM_TITLE_TEXT_FIFTH, "Grey");
    put_text(22040, "");
    put16(REALM_GIVEN_NAME_TEXTS + 4, 22040);
    put16(realm_person_field(5, REALM_PERSON_NAME_INDEX), 2);
    put16(REALM_MESSAGE_PARAM1, 1);
    put16(REALM_MESSAGE_PARAM2, 5);
    char_width = 2;
    draw(8);
    std::vector<Drawn> names = drawn_texts();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].text, std::string(25, 'n'));
    EXPECT_EQ(names[1].text, "") << "fewer than five characters to drop";
}

} // namespace
