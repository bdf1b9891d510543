// The title's items (archive first, then plain files), its fatal file path
// and its three picture loaders, on the real DOS and picture decoder.
#include <gtest/gtest.h>

#include <string>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/module_links.h"
#include "rtl/rtl_title.h"
#include "tests/game/title/draw_rig.h"
#include "tests/support/fight_file_cases.h"
#include "tests/support/picture_encoder.h"

namespace {

// The tests put names and run-time words into the title's data memory, run a routine through
// call() with its arguments, and read the answer from cpu.ax or from the words the routine keeps.
// The constructor lays out what the run-time needs to open files and word an error, and folder
// supplies the files themselves. An archive has to be opened before a name is looked up in it,
// since the lookup goes by the handle kept in TITLE_ARCHIVE_HANDLE. Failures that end the program
// run inside rig_exit_status, which gives back the exit status and the error text.
class TitleFiles : public TitleDrawRig {
  protected:
    // Offsets in the title's data memory. Each open_item overwrites the text at NAME, while the
    // archive's name at ARCHIVE stays for the whole test.
    static constexpr uint16_t NAME = 2000, ARCHIVE = 2100;

    TitleFiles()
    {
        // The run-time's words: 20 handles, DOS 5, the error table and
        // messages (number 2: not found), the print's separator and end.
        put16(8196, 20);
        put8(8191, 5);
        put8(8512 + 2, 2);
        // Three numbers, 0 to 2, have a message of their own. The fourth text, at index 3, serves
        // the numbers outside that range, such as 3 and -1.
        put16(TITLE_ERROR_MESSAGE_COUNT, 3);
        const char* messages[] = {"Error 0", "Error 1", "No such file", "Unknown error"};
        for (uint16_t i = 0; i < 4; ++i) {
            // The texts stand 20 bytes apart, at 3000, 3020, 3040 and 3060. The longest, "Unknown
            // error", needs 14 with its zero, so a longer message than 19 characters would run
            // into the next.
            put_text(static_cast<uint16_t>(3000 + 20 * i), messages[i]);
            put16(static_cast<uint16_t>(TITLE_ERROR_MESSAGES + 2 * i), static_cast<uint16_t>(3000 + 20 * i));
        }
        put_text(TITLE_ERROR_SEPARATOR, ": ");
        put_text(TITLE_ERROR_LINE_END, "\n");
        put_text(ARCHIVE, "TITLE.DAT");
    }

    void open_archive()
    {
        // Success also leaves the handle in TITLE_ARCHIVE_HANDLE, which the tests compare with
        // what open_item answers.
        call(title_open_archive, {ARCHIVE});
        ASSERT_EQ(cpu.ax, 1);
    }
    // The handle title_open_data_item answers for the name.
    uint16_t open_item(const std::string& name)
    {
        put_text(NAME, name);
        call(title_open_data_item, {NAME, 0});
        return cpu.ax;
    }
};

TEST_F(TitleFiles, ItemsAreFoundInTheArchiveCaseBlindOnTwelveCharactersElsePlain)
{
    // The second name fills the twelve characters of a directory entry, so there is no room for
    // more of it. A search for AVERYLONGNAME.PIC meets it because only AVERYLONGNAM is compared.
    folder.write("TITLE.DAT",
                 archive_bytes({{"MARKS.PIC", text_bytes("aaaa")}, {"averyLongNam", text_bytes("bbbb")}}));
    folder.write("plain.pic", text_bytes("cccc"));
    open_archive();
    uint16_t archive = get16(TITLE_ARCHIVE_HANDLE);
    const FightNameCase cases[] = {
        {"marks.pic", true, "aaaa"},
        {"AVERYLONGNAME.PIC", true, "bbbb"},
        {"plain.pic", false, "cccc"},
        {"Plain.PIC", false, "cccc"},
    };
    for (const FightNameCase& c : cases) {
        uint16_t handle = open_item(c.name);
        // An item in the archive is answered with the archive's own handle, a plain file with a
        // new one. Comparing the handles therefore tells where the name was found.
        EXPECT_EQ(handle == archive, c.in_archive) << c.name;
        // No seek comes before this read, so the right bytes show that the lookup left the file
        // position on the item's first byte.
        EXPECT_EQ(dos_read(handle, 4), c.data) << c.name;
        call(title_close_file, {handle});
    }
    // Closing an archive item's handle left the archive open.
    EXPECT_EQ(get16(TITLE_ARCHIVE_HANDLE), archive);
    // The archive's position has moved since the first lookup, and the item is still found, so a
    // search does not depend on where the last one stopped.
    EXPECT_EQ(open_item("marks.pic"), archive);
    call(title_close_archive, {});
    EXPECT_EQ(get16(TITLE_ARCHIVE_HANDLE), TITLE_NO_ARCHIVE);
    // A second close finds TITLE_NO_ARCHIVE and has to leave it there.
    call(title_close_archive, {});
    EXPECT_EQ(get16(TITLE_ARCHIVE_HANDLE), TITLE_NO_ARCHIVE);
}

TEST_F(TitleFiles, AnEmptyShortOrMissingDirectoryFallsBackToPlainFiles)
{
    // The plain file's content differs from the archive item of the same name, so the text read
    // later shows which of the two was opened.
    folder.write("marks.pic", text_bytes("plain"));
    auto full = archive_bytes({{"MARKS.PIC", text_bytes("aaaa")}, {"OTHER.PIC", text_bytes("bbbb")}});
    struct Case {
        const char* what;
        std::vector<uint8_t> archive; // empty: none opened
    } cases[] = {
        {"no archive", {}},
        {"count 0", archive_bytes({{"MARKS.PIC", text_bytes("aaaa")}}, 0)},
        {"a short count", {1}},
        // The count says 3, the directory holds one entry and half another.
        {"a short entry",
         [&] {
             auto a = archive_bytes({{"OTHER.PIC", text_bytes("bbbb")}}, 3);
             // Two count bytes, one whole entry of 24 and 12 bytes of the next make 38. The search
             // passes OTHER.PIC and then runs out of file inside the second of the three counted
             // entries.
             a.resize(2 + 24 + 12);
             return a;
         }()},
    };
    for (const Case& c : cases) {
        // Starts each case without an archive, which the first case relies on because it opens
        // none.
        put16(TITLE_ARCHIVE_HANDLE, TITLE_NO_ARCHIVE);
        if (!c.archive.empty()) {
            folder.write("TITLE.DAT", c.archive);
            // Even the file of one byte opens with answer 1: a damaged directory shows only when a
            // name is looked up.
            open_archive();
        }
        uint16_t handle = open_item("MARKS.PIC");
        // In the case without an archive this compares with TITLE_NO_ARCHIVE, in the others with
        // the open archive's handle.
        EXPECT_NE(handle, get16(TITLE_ARCHIVE_HANDLE)) << c.what;
        EXPECT_EQ(dos_read(handle, 5), "plain") << c.what;
        call(title_close_file, {handle});
        call(title_close_archive, {});
    }
}

TEST_F(TitleFiles, ANameFoundNowhereEndsWith99AndSaysSoOnStandardError)
{
    // With an archive open, the name has to fail in the directory and then as a plain file before
    // the program ends.
    folder.write("TITLE.DAT", archive_bytes({{"MARKS.PIC", text_bytes("aaaa")}}));
    open_archive();
    put_text(NAME, "nowhere.pic");
    std::string err;
    EXPECT_EQ(rig_exit_status([&] { call(title_open_data_item, {NAME, 0}); }, &err), MODULE_EXIT_FILE_ERROR);
    EXPECT_EQ(err, "overture: nowhere.pic: No such file\n");
    EXPECT_EQ(get16(TITLE_ERRNO), 2) << "the mode switch keeps the error number";
}

TEST_F(TitleFiles, TheErrorPrintWritesNameMessageAndLineEndToHandle2)
{
    // Sends the interrupts to the rig's fake, which collects what is written by handle in
    // dos.written.
    runtime_hooks.interrupt_hook = fake_interrupt;
    put_text(NAME, "x.pic");
    // An empty name, as distinct from the name offset 0 in the second case. Both leave out the
    // name and the separator, so error 0 prints just "Error 0" and the line end.
    put_text(NAME + 20, "");
    struct Case {
        uint16_t name;
        int16_t error;
        const char* written;
    } cases[] = {
        {NAME, 2, "x.pic: No such file\n"},   {0, 1, "Error 1\n"},
        {NAME + 20, 0, "Error 0\n"},          {NAME, 3, "x.pic: Unknown error\n"},
        {NAME, -1, "x.pic: Unknown error\n"},
    };
    for (const Case& c : cases) {
        // The fake adds to what it already holds, so the text of the case before must go first.
        dos.written.clear();
        put16(TITLE_ERRNO, static_cast<uint16_t>(c.error));
        call(rtl_title_print_error, {c.name});
        EXPECT_EQ(dos.written[2], c.written) << c.error;
    }
}

TEST_F(TitleFiles, AnArchiveThatIsNotThereIsOnlyAnAnswer)
{
    // The folder holds no TITLE.DAT here. A missing archive is answered with 0 and does not end
    // the program, unlike a missing item.
    call(title_open_archive, {ARCHIVE});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(get16(TITLE_ARCHIVE_HANDLE), TITLE_NO_ARCHIVE);
}

TEST_F(TitleFiles, TheRefillGateRunsOnlyTheRefillRoutine)
{
    folder.write("data.bin", text_bytes("0123456789"));
    uint16_t handle = open_item("data.bin");
    call(title_picture_from_file, {handle});
    EXPECT_EQ(get16(TITLE_PICTURE_INPUT_POSITION), TITLE_PICTURE_ROW_BUFFER);
    EXPECT_EQ(get16(TITLE_PICTURE_REFILL_ROUTINE), TITLE_REFILL_OFFSET);
    EXPECT_EQ(get16(TITLE_PICTURE_REFILL_ROUTINE + 2), TITLE_CODE_SEGMENT);
    // The gate takes these three segments together with the refill offset. The death tests below
    // show that another segment, or an offset one higher, is refused.
    for (uint16_t segment : {uint16_t{0x27CC}, uint16_t{0}, uint16_t{0x1000}}) {
        // Back to byte 2 of ten, so each refill finds eight bytes, "23456789", and answers 8.
        call(title_file_seek, {handle, 2, 0});
        EXPECT_EQ(cpu.ax, 0);
        // Cleared so that the check after the refill proves the position was set anew.
        put16(TITLE_PICTURE_INPUT_POSITION, 0);
        // The gate is called directly, without call(), so the far return address it drops is
        // pushed by hand: segment first, then offset. Those two words are the 4 by which sp must
        // rise.
        pc_push(TITLE_CODE_SEGMENT);
        pc_push(0xCAFE);
        uint16_t sp = cpu.sp;
        title_picture_refill(segment, TITLE_REFILL_OFFSET);
        EXPECT_EQ(cpu.sp, sp + 4);
        EXPECT_EQ(cpu.ax, 8);
        EXPECT_EQ(text_at(TITLE_PICTURE_INPUT_BUFFER).substr(0, 8), "23456789");
        EXPECT_EQ(get16(TITLE_PICTURE_INPUT_POSITION), TITLE_PICTURE_INPUT_BUFFER);
    }
    EXPECT_DEATH(title_picture_refill(0x2F23, TITLE_REFILL_OFFSET),
                 "recode: call to 2F23:4587, which is not known");
    EXPECT_DEATH(title_picture_refill(0x27CC, 0x4588), "recode: call to 27CC:4588, which is not known");
}

PictureEncoderInput picture(uint16_t width, uint16_t height)
{
    PictureEncoderInput in;
    in.width = width;
    in.height = height;
    for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i) {
        // Values run from 1 to 251 and are never 0, so a pixel that was not written stands out on
        // a cleared page. The i / width term shifts the rows: at width 8 they begin with 1, 58 and
        // 115.
        in.pixels.push_back(static_cast<uint8_t>((i * 7 + i / width) % 251 + 1));
    }
    return in;
}

TEST_F(TitleFiles, APictureLoadedToAPageEqualsItsSourceButAnOddWidthsLastPixel)
{
    for (uint16_t width : {8, 7}) {
        PictureEncoderInput in = picture(width, 3);
        in.flags = 0x08;
        in.block.assign(16, 0x33);
        folder.write("SHEET.PIC", pic_encode_picture(in));
        put_text(NAME, "sheet.pic");
        // Without this the pixels of width 8 would still be on the page when width 7 is checked
        // for its untouched last column.
        page_rows[1].assign(320 * 200, 0);
        calls.clear();
        call(title_load_picture, {NAME, 1});
        for (uint16_t y = 0; y < 3; ++y) {
            for (uint16_t x = 0; x < width; ++x) {
                // For width 7 the limit is 7 / 2 * 2 = 6: columns 0 to 5 carry the picture and
                // column 6 stays 0.
                uint8_t want = x < width / 2 * 2 ? in.pixels[y * width + x] : 0;
                EXPECT_EQ(page_rows[1][y * 320u + x], want) << width << ": " << x << "," << y;
            }
        }
        auto rows = calls_of(GFX_PUT_ROW);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2].args[0], TITLE_PICTURE_ROW_BUFFER);
        EXPECT_EQ(rows[2].args[2], 2);
        // The full width is handed on, 7 for the odd picture too, although its last pixel stays 0.
        EXPECT_EQ(rows[2].args[3], width);
        // The palette block reached entry 25.
        ASSERT_EQ(calls_of(GFX_PICTURE_PALETTE).size(), 1u);
    }
}

TEST_F(TitleFiles, APictureTheBuffersCannotHoldEndsWith99NamingTheFile)
{
    auto truncated = pic_encode_picture(picture(40, 40));
    // Twelve bytes leave the decoder without the data for its 40 rows.
    truncated.resize(12);
    struct Case {
        std::vector<uint8_t> file;
        void (*loader)();
        const char* reason;
    } cases[] = {
        {pic_encode_picture(picture(321, 1)), title_load_picture_to_work, "wider than 320 pixels"},
        {pic_encode_picture(picture(321, 1)), title_load_picture, "wider than 320 pixels"},
        {pic_encode_picture(picture(2, 201)), title_load_picture, "taller than 200 rows"},
        {truncated, title_load_picture, "data ends early"},
        {truncated, title_load_picture_to_work, "data ends early"},
        {{}, title_load_picture, "data ends early"},
    };
    put_text(NAME, "bad.pic");
    for (const Case& c : cases) {
        folder.write("bad.pic", c.file);
        std::string err;
        int status = rig_exit_status(
            [&] {
                // The two loaders take different arguments: this one needs a page after the name,
                // the other only the name.
                if (c.loader == title_load_picture) {
                    call(title_load_picture, {NAME, 1});
                } else {
                    call(c.loader, {NAME});
                }
            },
            &err);
        EXPECT_EQ(status, MODULE_EXIT_FILE_ERROR) << c.reason;
        EXPECT_NE(err.find("overture: bad.pic: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST_F(TitleFiles, APictureGoesRowByRowIntoTheWorkBuffer)
{
    folder.write("anim.pic", pic_encode_picture(picture(5, 4)));
    put_text(NAME, "anim.pic");
    // The value given at the end of the image must come back as the loader's answer in ax. The
    // other calls are answered with 1.
    answer = [](const GfxCall& c) -> uint16_t { return c.entry == GFX_IMAGE_END ? 0x5123 : 1; };
    call(title_load_picture_to_work, {NAME});
    EXPECT_EQ(cpu.ax, 0x5123);
    std::vector<int> entries;
    for (const GfxCall& c : calls) {
        entries.push_back(c.entry);
    }
    // One call of entry 30 for each of the four rows, between a single begin and a single end.
    EXPECT_EQ(entries, (std::vector<int>{GFX_IMAGE_BEGIN, 30, 30, 30, 30, GFX_IMAGE_END}));
    EXPECT_EQ(calls[0].args[0], 5);
    EXPECT_EQ(calls[0].args[1], 4);
    EXPECT_EQ(calls[1].args[0], TITLE_PICTURE_ROW_BUFFER);
}

TEST_F(TitleFiles, ABlockIsDecodedIntoMemoryWhenItFitsItsCallersRoom)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 50; ++i) {
        data.push_back(static_cast<uint8_t>(i * 3));
    }
    folder.write("map.dat", pic_encode_short(0, 50, data));
    put_text(NAME, "map.dat");
    // The room is a C++ argument and not part of the pushed frame, so a lambda carries it. The
    // frame holds the target as offset 10h and segment 6000h, then the name.
    call([] { title_load_picture_to_buffer(50); }, {0x10, 0x6000, NAME});
    EXPECT_EQ(cpu.ax, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(pc_read8(0x6000, static_cast<uint16_t>(0x10 + i)), data[i]) << i;
    }
    // The decoded bytes reach at most 49 * 3 = 147, so EEh (238) in the last place cannot come
    // from the data.
    pc_write8(0x6000, 0x10 + 49, 0xEE);
    std::string err;
    EXPECT_EQ(rig_exit_status(
                  [&] {
                      // One byte less than the 50 the file unpacks to. The load must be refused
                      // before the first byte is stored.
                      call([] { title_load_picture_to_buffer(49); }, {0x10, 0x6000, NAME});
                  },
                  &err),
              MODULE_EXIT_FILE_ERROR);
    EXPECT_NE(err.find("overture: map.dat: the picture is larger than its buffer"), std::string::npos) << err;
    EXPECT_EQ(pc_read8(0x6000, 0x10 + 49), 0xEE) << "nothing was written";
}

} // namespace
