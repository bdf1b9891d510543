// The melee's file layer and pictures on the real DOS and picture decoder:
// archive items found case-blind on twelve characters, one shared handle,
// plain files otherwise, the fatal path's 99 and its lines; pictures from
// a file, an item and memory row by row onto a page; the refills and the
// far-call gate.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/interrupts.h"
#include "tests/game/melee/melee_rig.h"
#include "tests/support/fight_file_cases.h"

namespace {

class MeleeFiles : public MeleeRig {
  protected:
    // Names have the 256 bytes from C000h to C0FFh; file data read back starts right behind them.
    static constexpr uint16_t NAME = 0xC000;
    static constexpr uint16_t BUFFER = 0xC100;

    MeleeFiles()
    {
        // Graphics entry 17 passes the pixels' offset, the page, the row and the width. The pixels
        // are copied during the call, because the same memory may hold another row by the time a
        // test looks. A row drawn twice keeps its last pixels.
        answer = [this](const MeleeGfxCall& c) -> uint16_t {
            if (c.entry == 17) {
                std::vector<uint8_t>& row = rows[c.args[2]];
                row.clear();
                for (uint16_t x = 0; x < c.args[3]; ++x) {
                    row.push_back(get8(static_cast<uint16_t>(c.args[0] + x)));
                }
            }
            return 0;
        };
    }
    // The archive must be in the folder before the open. The ASSERT here leaves only this helper,
    // so a failed open marks the test as failed but the test body still runs on.
    void open_archive()
    {
        folder.write(BrawlBuilder::ARCHIVE, fight_archive());
        call(melee_open_archive, {MELEE_ARCHIVE_NAME});
        ASSERT_EQ(cpu.ax, 1);
    }
    uint16_t open_item(const std::string& name)
    {
        put_text(NAME, name);
        call(melee_open_data_item, {NAME, 0});
        return cpu.ax;
    }
    // Reads through DOS function 3Fh, which takes the handle in BX, the count in CX and the buffer
    // in DS:DX and returns the count read in AX. Near the end of a file the string is shorter than
    // n. The carry flag is not looked at, so the handle must be open.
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
    // Runs a body that is expected to end the program and returns its exit status. The capture
    // brackets the run, so err holds the lines of this body alone, even when a test calls it
    // several times.
    int fails(const std::function<void()>& body, std::string* err)
    {
        testing::internal::CaptureStderr();
        int status = exit_status(body);
        *err = testing::internal::GetCapturedStderr();
        return status;
    }
    // Joins rows 0 to height - 1 in order. A row that was never drawn adds nothing, so the result
    // comes out too short and the comparison with the source pixels fails.
    std::vector<uint8_t> picture_rows(const PictureEncoderInput& in)
    {
        std::vector<uint8_t> out;
        for (uint16_t y = 0; y < in.height; ++y) {
            out.insert(out.end(), rows[y].begin(), rows[y].end());
        }
        return out;
    }
    // Keyed by the row number. Nothing empties it between pictures, so a test clears it before
    // each load; otherwise rows of the last picture could stand in for missing ones.
    std::map<uint16_t, std::vector<uint8_t>> rows;
};

TEST_F(MeleeFiles, ItemsAreFoundCaseBlindOnTwelveCharactersTheFirstOfTwoWins)
{
    folder.write("plain.pic", text_bytes("cccc"));
    open_archive();
    // An item is told from a plain file by its handle: an item's open returns this very number.
    uint16_t archive = get16(MELEE_ARCHIVE_HANDLE);
    for (const FightNameCase& c : fight_name_cases()) {
        uint16_t handle = open_item(c.name);
        EXPECT_EQ(handle == archive, c.in_archive) << c.name;
        EXPECT_EQ(read(handle, 4), c.data) << c.name;
        // For an item this close has no effect, for a plain file it frees the handle, so the loop
        // can treat both alike.
        call(melee_close_file, {handle});
    }
    // One handle and one position for every item.
    uint16_t a = open_item("OTHER.PIC");
    // The second open moves the shared position to MARKS.PIC, so reading through the first handle
    // gives that item's data and not OTHER.PIC's.
    uint16_t b = open_item("MARKS.PIC");
    EXPECT_EQ(a, b);
    EXPECT_EQ(read(a, 4), "aaaa");
    call(melee_close_file, {archive});
    EXPECT_EQ(get16(MELEE_ARCHIVE_HANDLE), archive) << "closing the archive's handle does nothing";
    // The read goes on four bytes further, right behind the "aaaa" read before, so the close has
    // kept the position too.
    EXPECT_EQ(read(archive, 4), "dddd") << "and it stays open";
    call(melee_close_archive, {});
    EXPECT_EQ(get16(MELEE_ARCHIVE_HANDLE), 0xFFFF);
    // Closing twice is allowed: the handle word is already FFFFh and stays so.
    call(melee_close_archive, {});
    EXPECT_EQ(get16(MELEE_ARCHIVE_HANDLE), 0xFFFF);
}

TEST_F(MeleeFiles, AnEmptyOrCutDirectoryListsNothing)
{
    // The plain file bears the name of an item in the full archive, so its text shows that the
    // lookup found no item and fell through to the folder.
    folder.write("MARKS.PIC", text_bytes("plain"));
    auto cut = fight_archive();
    cut.resize(2 + 12); // the first entry cut short
    // No items at all, a directory that breaks off inside its first entry, and a file of one byte.
    const std::vector<uint8_t> archives[] = {DataArchiveWriter().build(), cut, {1}};
    for (const auto& bytes : archives) {
        folder.write(BrawlBuilder::ARCHIVE, bytes);
        call(melee_open_archive, {MELEE_ARCHIVE_NAME});
        uint16_t handle = open_item("MARKS.PIC");
        EXPECT_NE(handle, get16(MELEE_ARCHIVE_HANDLE));
        EXPECT_EQ(read(handle, 5), "plain");
        call(melee_close_file, {handle});
        call(melee_close_archive, {});
    }
    // No archive: the open fails softly and names go to plain files.
    call(melee_open_archive, {NAME + 0x80});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(get16(MELEE_ARCHIVE_HANDLE), 0xFFFF);
}

TEST_F(MeleeFiles, AMissingFileEndsWith99AfterItsNameAndMessageOnHandle2AndStandardError)
{
    // With the fake interrupt in place, text sent to a DOS handle is kept in dos.written, so the
    // line on handle 2 can be checked apart from the one on standard error. Only the latter starts
    // with "brawl: ".
    runtime_hooks.interrupt_hook = fake_interrupt;
    std::string err;
    put_text(NAME, "missing");
    EXPECT_EQ(fails([&] { call(melee_open_data_item, {NAME, 0}); }, &err), MODULE_EXIT_FILE_ERROR);
    EXPECT_EQ(dos.written[2], "missing: No such file or directory\n");
    EXPECT_EQ(err, "brawl: missing: No such file or directory\n");
}

TEST_F(MeleeFiles, WholeFilesAreReadWithinTheBuffersSegmentAndAWriteThatFailsEnds)
{
    folder.write("small.dat", text_bytes("0123456789"));
    put_text(NAME, "small.dat");
    call(melee_read_file, {NAME, BUFFER});
    EXPECT_EQ(cpu.ax, 10);
    // Ten bytes were read, so whatever stands behind them in the buffer is cut off.
    EXPECT_EQ(text_at(BUFFER).substr(0, 10), "0123456789");
    // Near the segment's end only what is left of it is read.
    folder.write("big.dat", std::vector<uint8_t>(300, 7));
    put_text(NAME, "big.dat");
    // From offset FF00h there are 10000h - FF00h = 256 bytes left in the segment, so 44 of the
    // file's 300 stay unread. Offset FFFFh gets the last one, and 7FF0:0000 is the very next byte
    // in memory.
    call(melee_read_file_far, {NAME, 0xFF00, 0x6FF0});
    EXPECT_EQ(cpu.ax, 256);
    EXPECT_EQ(pc_read8(0x6FF0, 0xFFFF), 7);
    EXPECT_EQ(pc_read8(0x7FF0, 0x0000), 0) << "nothing past the segment";
    // The game folder takes no new files: the create ends the melee.
    std::string err;
    put_text(NAME, "saved.dat");
    EXPECT_EQ(fails(
                  [&] {
                      call(melee_write_file, {NAME, BUFFER, MELEE_DATA_SEGMENT, 10});
                  },
                  &err),
              MODULE_EXIT_FILE_ERROR);
    // Only the start of the line is compared, as the reason behind the name is left open.
    EXPECT_EQ(err.rfind("brawl: saved.dat: ", 0), 0u) << err;
}

TEST_F(MeleeFiles, PicturesFromAFileAnItemAndMemoryEqualTheirSource)
{
    const std::vector<PictureEncoderInput> pictures = fight_pictures();
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> bytes = pic_encode_picture(pictures[k]);
        folder.write("A.PIC", bytes);
        put_text(NAME, "A.PIC");
        rows.clear();
        call(melee_load_picture, {2, NAME});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "file";
        // An item of one byte stands in front, so the picture is found only if the reader goes to
        // B.PIC's own place in the archive. The folder has no plain B.PIC to fall back on.
        folder.write(BrawlBuilder::ARCHIVE, DataArchiveWriter().item("X", {1}).item("B.PIC", bytes).build());
        call(melee_open_archive, {MELEE_ARCHIVE_NAME});
        put_text(NAME, "b.pic");
        rows.clear();
        // The page comes second here, while melee_load_picture takes it first.
        call(melee_load_picture_by_name, {NAME, 4});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "item";
        EXPECT_EQ(graphics_of(17).back().args[1], 4);
        // The archive is closed before the next round writes a new one under the same name.
        call(melee_close_archive, {});
        // The encoded bytes start at offset 0 of segment 6000h, and the decoder is given the
        // segment and the page.
        for (size_t i = 0; i < bytes.size(); ++i) {
            pc_write8(0x6000, static_cast<uint16_t>(i), bytes[i]);
        }
        rows.clear();
        call(melee_decode_picture_from_memory, {0x6000, 2});
        EXPECT_EQ(picture_rows(pictures[k]), pictures[k].pixels) << "memory";
    }
}

TEST_F(MeleeFiles, ABadPictureEndsWith99NamingIt)
{
    PictureEncoderInput wide;
    // One pixel over the limit of 320.
    wide.width = 321;
    wide.height = 1;
    wide.pixels.assign(321, 5);
    std::vector<uint8_t> cut = pic_encode_picture(fight_pictures()[0]);
    // Half of a good picture: decoding can begin, but the bytes run out on the way.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"WIDE.PIC", pic_encode_picture(wide), "brawl: WIDE.PIC: the picture is wider than 320 pixels\n"},
        {"CUT.PIC", cut, "brawl: CUT.PIC: the picture's data ends early\n"}};
    for (const Case& c : cases) {
        folder.write(c.name, c.bytes);
        put_text(NAME, c.name);
        std::string err;
        EXPECT_EQ(fails([&] { call(melee_load_picture, {2, NAME}); }, &err), MODULE_EXIT_FILE_ERROR);
        EXPECT_EQ(err, c.line);
    }
}

TEST_F(MeleeFiles, APictureOfHeightZeroDrawsNothingAndIsClosed)
{
    PictureEncoderInput flat;
    flat.width = 10;
    folder.write("FLAT.PIC", pic_encode_picture(flat));
    put_text(NAME, "FLAT.PIC");
    call(melee_load_picture, {2, NAME});
    EXPECT_TRUE(graphics_of(17).empty());
    // The handle word still holds the old number after the load, so closing it again through DOS
    // function 3Eh tells whether it was open: carry set means that DOS no longer knows it.
    uint16_t handle = get16(MELEE_PICTURE_HANDLE);
    cpu.ax = 0x3E00;
    cpu.bx = handle;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 1) << "already closed";
    // The page loader keeps its handle open.
    call(melee_load_picture_page, {NAME, 2});
    cpu.ax = 0x3E00;
    cpu.bx = get16(MELEE_PICTURE_HANDLE);
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cf, 0);
}

TEST_F(MeleeFiles, TheGateRunsTheRefillsAtTheirThreeSegments)
{
    for (uint16_t segment : {0x0000, 0x1000, 0x27CC}) {
        // The source is a far pointer, offset first. FF10h + 200h is 10110h, so the offset wraps
        // to 0110h and the segment stays 1234h.
        put16(MELEE_PICTURE_SOURCE, 0xFF10);
        put16(MELEE_PICTURE_SOURCE + 2, 0x1234);
        put16(MELEE_PICTURE_INPUT_POSITION, 0);
        pc_write8(0x1234, 0xFF10, 0xAB);
        // Two words as a far call would leave them. The refill has to take them off again, which
        // is why SP must end 4 higher; otherwise the stack would drift with each refill.
        pc_push(0x3861);
        pc_push(0);
        uint16_t sp = cpu.sp;
        melee_picture_refill(segment, MELEE_MEMORY_REFILL);
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp + 4));
        EXPECT_EQ(cpu.ax, 512);
        EXPECT_EQ(get16(MELEE_PICTURE_SOURCE), 0x0110);
        EXPECT_EQ(get16(MELEE_PICTURE_SOURCE + 2), 0x1234);
        EXPECT_EQ(get16(MELEE_PICTURE_INPUT_POSITION), MELEE_PICTURE_INPUT_BUFFER);
        EXPECT_EQ(get8(MELEE_PICTURE_INPUT_BUFFER), 0xAB);
    }
    // The file refill: the first block of a file, read at once.
    folder.write("F.DAT", std::vector<uint8_t>(700, 9));
    put_text(NAME, "F.DAT");
    call(melee_open_data_item, {NAME, 0});
    // The handle goes straight from the open's AX into this call; any call in between could
    // replace it.
    call(melee_picture_first_block, {cpu.ax});
    EXPECT_EQ(cpu.ax, 512);
    EXPECT_EQ(get16(MELEE_PICTURE_INPUT_POSITION), MELEE_PICTURE_INPUT_BUFFER);
}

using MeleeFilesDeathTest = MeleeFiles;

// Segment and offset must both fit: first a wrong segment with a known offset, then a known
// segment with a wrong offset. EXPECT_DEATH runs each call in a child process, so the test itself
// lives on.
TEST_F(MeleeFilesDeathTest, AnyOtherTargetIsTheUnknownCall)
{
    EXPECT_DEATH(melee_picture_refill(0x2000, MELEE_MEMORY_REFILL), "recode: call to 2000:DE32");
    EXPECT_DEATH(melee_picture_refill(0x27CC, 0x1234), "recode: call to 27CC:1234");
}

} // namespace
