// The battle's file layer and pictures on the real DOS and picture decoder,
// the same cases as the melee's: archive items, plain files, the fatal
// path's 99 and its lines, pictures from a file, an item and memory, the
// refills and the far-call gate.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/interrupts.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/fight_file_cases.h"
#include "tests/support/melee_image_set.h"

namespace {

class BattleFiles : public BattleRig {
  protected:
    // The three areas lie 256 bytes apart in the data segment. A read of more than 256 bytes into
    // BUFFER runs over the archive's name, so it must come after the last open_archive of a test.
    static constexpr uint16_t NAME = 0xC000;
    static constexpr uint16_t BUFFER = 0xC100;
    static constexpr uint16_t ARCHIVE = 0xC200;

    BattleFiles()
    {
        // Entry 17 gets the row's offset, the page, the row's number and its width. The pixels are
        // copied during the call, so the decoder may use the same buffer for its next row. A row
        // drawn twice keeps the later pixels.
        answer = [this](const BattleGfxCall& c) -> uint16_t {
            if (c.entry == 17) {
                std::vector<uint8_t>& row = rows[c.args[2]];
                row.clear();
                for (uint16_t x = 0; x < c.args[3]; ++x) {
                    row.push_back(get8(static_cast<uint16_t>(c.args[0] + x)));
                }
            }
            return 0;
        };
        put_text(ARCHIVE, "WARFIELD.DAT");
    }
    // Returns nothing because ASSERT_EQ can stand only in a void function. A failed assertion
    // leaves this helper, not the test that called it.
    void open_archive(const std::vector<uint8_t>& bytes)
    {
        folder.write("WARFIELD.DAT", bytes);
        battle_call_offset(0x6DE6, 0x1234, {ARCHIVE});
        ASSERT_EQ(cpu.ax, 1);
    }
    // The result is the archive's own handle when the item was found there, and a handle of its
    // own for a plain file; the tests tell the two apart by this.
    uint16_t open_item(const std::string& name)
    {
        put_text(NAME, name);
        call(battle_open_data_item, {NAME, 0});
        return cpu.ax;
    }
    // Uses DOS function 3Fh from the handle's current position. AX is the number of bytes read, so
    // the text is shorter than n at the end of a file. The carry is not looked at: the handle must
    // be open.
    std::string read(uint16_t handle, uint16_t n)
    {
        cpu.ax = 0x3F00;
        cpu.bx = handle;
        cpu.cx = n;
        cpu.dx = BUFFER;
        pc_soft_interrupt(0x21);
        std::string out;
        for (uint16_t i = 0; i < cpu.ax; ++i) {
            out += static_cast<char>(get8(static_cast<uint16_t>(BUFFER + i)));
        }
        return out;
    }
    // The capture must start before the body runs and be collected after it, so that err holds the
    // lines of this one failure.
    int fails(const std::function<void()>& body, std::string* err)
    {
        testing::internal::CaptureStderr();
        int status = exit_status(body);
        *err = testing::internal::GetCapturedStderr();
        return status;
    }
    // Joins the rows from 0 to the height. A row that was never drawn is created empty by the map,
    // which makes the result too short and fails the comparison.
    std::vector<uint8_t> picture_rows(const PictureEncoderInput& in)
    {
        std::vector<uint8_t> out;
        for (uint16_t y = 0; y < in.height; ++y) {
            out.insert(out.end(), rows[y].begin(), rows[y].end());
        }
        return out;
    }
    std::map<uint16_t, std::vector<uint8_t>> rows;
};

TEST_F(BattleFiles, ItemsAreFoundCaseBlindOnTwelveCharactersTheFirstOfTwoWins)
{
    folder.write("plain.pic", text_bytes("cccc"));
    open_archive(fight_archive());
    uint16_t archive = get16(BATTLE_ARCHIVE_HANDLE);
    for (const FightNameCase& c : fight_name_cases()) {
        uint16_t handle = open_item(c.name);
        EXPECT_EQ(handle == archive, c.in_archive) << c.name;
        EXPECT_EQ(read(handle, 4), c.data) << c.name;
        // A plain file is really closed here, while the archive stays open through the same call,
        // so the next name can still be looked up.
        call(battle_close_file, {handle});
    }
    uint16_t other = open_item("OTHER.PIC");
    // Both items share one handle, and opening the second moves its position. The first item can
    // no longer be read from where it was opened.
    EXPECT_EQ(open_item("MARKS.PIC"), other);
    EXPECT_EQ(read(archive, 4), "aaaa") << "one position for every item";
    call(battle_close_file, {archive});
    // The read goes on 4 bytes after the last one, which proves that the handle is still open and
    // was not moved.
    EXPECT_EQ(read(archive, 4), "dddd") << "closing the archive's handle does nothing";
}

TEST_F(BattleFiles, AnEmptyOrCutDirectoryListsNothing)
{
    folder.write("MARKS.PIC", text_bytes("plain"));
    auto cut = fight_archive();
    // The archive now ends after 14 bytes, so MARKS.PIC, which the whole archive holds, must come
    // from the folder.
    cut.resize(2 + 12);
    for (const auto& bytes : {DataArchiveWriter().build(), cut}) {
        open_archive(bytes);
        uint16_t handle = open_item("MARKS.PIC");
        EXPECT_NE(handle, get16(BATTLE_ARCHIVE_HANDLE));
        EXPECT_EQ(read(handle, 5), "plain");
        call(battle_close_file, {handle});
    }
}

TEST_F(BattleFiles, AMissingFileEndsWith99AfterItsNameAndMessageOnHandle2AndStandardError)
{
    runtime_hooks.interrupt_hook = fake_interrupt;
    std::string err;
    put_text(NAME, "missing");
    EXPECT_EQ(fails([&] { call(battle_open_data_item, {NAME, 0}); }, &err), MODULE_EXIT_FILE_ERROR);
    // The same failure is told twice: through DOS on handle 2 without the program's name, and on
    // standard error with it.
    EXPECT_EQ(dos.written[2], "missing: No such file or directory\n");
    EXPECT_EQ(err, "warfield: missing: No such file or directory\n");
}

TEST_F(BattleFiles, WholeFilesAreReadWithinTheBuffersSegment)
{
    folder.write("big.dat", std::vector<uint8_t>(300, 7));
    put_text(NAME, "big.dat");
    // From offset FF80h there are 10000h - FF80h = 128 bytes left in the segment, so 128 of the
    // file's 300 are read.
    call(battle_read_file_sized, {NAME, 0xFF80, 0x6FF0});
    EXPECT_EQ(cpu.ax, 128);
    // 6FF0:0000 plus 64 KB is 7FF0:0000, the first byte beyond the buffer's segment.
    EXPECT_EQ(pc_read8(0x7FF0, 0x0000), 0) << "nothing past the segment";
    call(battle_read_file, {NAME, BUFFER});
    EXPECT_EQ(cpu.ax, 300);
}

TEST_F(BattleFiles, PicturesFromAFileAnItemAndMemoryEqualTheirSource)
{
    std::vector<PictureEncoderInput> pictures = fight_pictures();
    pictures.push_back(sigils_picture());
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> bytes = pic_encode_picture(pictures[k]);
        folder.write("SIGILS.PIC", bytes);
        rows.clear();
        call(battle_load_picture, {1, BATTLE_SIGILS_NAME});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "file";
        // The one-byte item in front keeps the picture from being the archive's first data, so the
        // decoder must start at the item's own position.
        open_archive(DataArchiveWriter().item("X", {1}).item("B.PIC", bytes).build());
        put_text(NAME, "b.pic");
        rows.clear();
        call(battle_load_picture_default, {NAME, 2});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "item";
        EXPECT_EQ(graphics_of(17).back().args[1], 2);
        // The next picture loads SIGILS.PIC as a plain file again, so the archive's handle is
        // taken out of use first.
        put16(BATTLE_ARCHIVE_HANDLE, 0xFFFF);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The picture is laid from offset 0 of its own segment, as the decoder is given a
            // segment and a page but no offset.
            pc_write8(0x6000, static_cast<uint16_t>(i), bytes[i]);
        }
        rows.clear();
        call(battle_decode_picture_from_memory, {0x6000, 1});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "memory";
    }
}

TEST_F(BattleFiles, ABadPictureEndsWith99NamingIt)
{
    PictureEncoderInput wide;
    // Width and height each go one past the limit, 321 against 320 and 201 against 200, so a limit
    // that is off by one would let them through.
    wide.width = 321;
    wide.height = 1;
    wide.pixels.assign(321, 5);
    std::vector<uint8_t> cut = pic_encode_picture(fight_pictures()[0]);
    cut.resize(cut.size() / 2);
    PictureEncoderInput tall;
    tall.width = 2;
    tall.height = 201;
    tall.pixels.assign(402, 1);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {{pic_encode_picture(wide), "warfield: SIGILS.PIC: the picture is wider than 320 pixels\n"},
                 {cut, "warfield: SIGILS.PIC: the picture's data ends early\n"},
                 {pic_encode_picture(tall), "warfield: SIGILS.PIC: the picture is taller than 200 rows\n"}};
    for (const Case& c : cases) {
        folder.write("SIGILS.PIC", c.bytes);
        std::string err;
        EXPECT_EQ(fails(
                      [&] {
                          call(battle_load_picture, {1, BATTLE_SIGILS_NAME});
                      },
                      &err),
                  MODULE_EXIT_FILE_ERROR);
        EXPECT_EQ(err, c.line);
    }
}

TEST_F(BattleFiles, APictureOfHeightZeroDrawsNothingAndThePageLoaderKeepsItsHandle)
{
    PictureEncoderInput flat;
    flat.width = 10;
    folder.write("SIGILS.PIC", pic_encode_picture(flat));
    call(battle_load_picture, {1, BATTLE_SIGILS_NAME});
    EXPECT_TRUE(graphics_of(17).empty());
    cpu.ax = 0x3E00;
    // The file's handle stays in this word after the load. Closing it again must fail with the
    // carry, which shows that the loader had closed it.
    cpu.bx = get16(BATTLE_PICTURE_HANDLE);
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 1) << "already closed";
    call(battle_load_picture_page, {BATTLE_SIGILS_NAME, 1});
    cpu.ax = 0x3E00;
    cpu.bx = get16(BATTLE_PICTURE_HANDLE);
    pc_soft_interrupt(0x21);
    // The page loader leaves the file open, so this close succeeds and also does the tidying up.
    EXPECT_EQ(cpu.cf, 0);
}

TEST_F(BattleFiles, TheGateRunsTheRefillsAtTheirThreeSegments)
{
    for (uint16_t segment : {0x0000, 0x1000, 0x27CC}) {
        put16(BATTLE_PICTURE_SOURCE, 0xFF10);
        put16(BATTLE_PICTURE_SOURCE + 2, 0x1234);
        put16(BATTLE_PICTURE_INPUT_POSITION, 0);
        // The refill ends with a far return, so a segment and an offset are pushed for it; SP must
        // end 4 higher.
        pc_push(0x30DD);
        pc_push(0);
        uint16_t sp = cpu.sp;
        battle_picture_refill(segment, BATTLE_MEMORY_REFILL);
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp + 4));
        EXPECT_EQ(cpu.ax, 512);
        // FF10h + 200h is 10110h, which wraps to 0110h. The segment beside it must stay as it was,
        // with no carry into it.
        EXPECT_EQ(get16(BATTLE_PICTURE_SOURCE), 0x0110);
        EXPECT_EQ(get16(BATTLE_PICTURE_SOURCE + 2), 0x1234);
        EXPECT_EQ(get16(BATTLE_PICTURE_INPUT_POSITION), 0x2CCE);
    }
    folder.write("F.DAT", std::vector<uint8_t>(100, 9));
    put_text(NAME, "F.DAT");
    call(battle_open_data_item, {NAME, 0});
    call(battle_picture_first_block, {cpu.ax});
    // A file shorter than the 512-byte block gives its own length.
    EXPECT_EQ(cpu.ax, 100);
}

using BattleFilesDeathTest = BattleFiles;

TEST_F(BattleFilesDeathTest, AnyOtherTargetIsTheUnknownCall)
{
    // The target is refused before any return address is needed, so nothing is pushed here.
    EXPECT_DEATH(battle_picture_refill(0x2000, BATTLE_MEMORY_REFILL), "recode: call to 2000:6D20");
}

} // namespace
