// The duel's game files: members of the data archive found case-blind on
// twelve characters, plain files otherwise, the seek, the fatal path with
// its message on handle 2 and on standard error, and pictures onto a page
// on the real DOS and picture decoder.
#include <gtest/gtest.h>

#include <string>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/interrupts.h"
#include "rtl/rtl_duel.h"
#include "tests/game/duel/duel_rig.h"
#include "tests/support/data_archive.h"
#include "tests/support/fight_file_cases.h"
#include "tests/support/picture_encoder.h"

namespace {

// Pixels count through base to base + 6 across row ends, so the value at any place can be
// computed. With the default base none is 0, which sets them apart from a cleared page.
std::vector<uint8_t> picture(uint16_t width, uint16_t height, uint8_t base = 1)
{
    PictureEncoderInput in;
    in.width = width;
    in.height = height;
    for (uint32_t i = 0; i < uint32_t{width} * height; ++i) {
        in.pixels.push_back(static_cast<uint8_t>(base + i % 7));
    }
    return pic_encode_picture(in);
}

class DuelFiles : public DuelRig {
  protected:
    static constexpr uint16_t NAME = 2000;

    // A failed assertion leaves this helper but not the test that called it.
    void open_archive()
    {
        call(duel_open_archive, {DUEL_ARCHIVE_NAME});
        ASSERT_EQ(cpu.ax, 1);
    }
    // Answers the handle from ax: the archive's own for a member, a separate one for a plain file.
    // The tests tell the two apart by comparing it with DUEL_ARCHIVE_HANDLE.
    uint16_t open_file(const std::string& name)
    {
        put_text(NAME, name);
        call(duel_open_game_file, {NAME, 0});
        return cpu.ax;
    }
};

TEST_F(DuelFiles, MembersAreFoundCaseBlindOnTwelveCharactersTheFirstOfTwoWins)
{
    // The first two names are equal once case is folded, so directory order decides. The third
    // fills all twelve characters, so a longer name that starts the same way matches it too.
    folder.write(ClashBuilder::ARCHIVE, DataArchiveWriter()
                                            .item("MARKS.PIC", text_bytes("aaaa"))
                                            .item("marks.pic", text_bytes("dddd"))
                                            .item("averyLongNam", text_bytes("bbbb"))
                                            .build());
    folder.write("plain.pic", text_bytes("cccc"));
    open_archive();
    uint16_t archive = get16(DUEL_ARCHIVE_HANDLE);
    const FightNameCase cases[] = {
        {"marks.pic", true, "aaaa"},
        {"AVERYLONGNAM", true, "bbbb"},
        {"AVERYLONGNAME.PIC", true, "bbbb"},
        {"plain.pic", false, "cccc"},
    };
    for (const FightNameCase& c : cases) {
        uint16_t handle = open_file(c.name);
        EXPECT_EQ(handle == archive, c.in_archive) << c.name;
        // Reading straight from the handle also shows that the open left the position at the
        // member's first byte.
        EXPECT_EQ(dos_read(handle, 4), c.data) << c.name;
        call(duel_close_game_file, {handle});
    }
    EXPECT_EQ(get16(DUEL_ARCHIVE_HANDLE), archive) << "a member's close leaves the archive open";
    call(duel_close_archive, {});
    EXPECT_EQ(get16(DUEL_ARCHIVE_HANDLE), DUEL_NO_ARCHIVE);
    // A second close finds no archive open and must leave the handle word as it is.
    call(duel_close_archive, {});
    EXPECT_EQ(get16(DUEL_ARCHIVE_HANDLE), DUEL_NO_ARCHIVE);
}

TEST_F(DuelFiles, AShortDirectoryEndsTheSearch)
{
    folder.write("marks.pic", text_bytes("plain"));
    auto damaged = DataArchiveWriter().item("OTHER.PIC", text_bytes("bbbb")).count(3).build();
    // The directory claims three entries, but the file is set to 38 bytes, 2 + 24 + 12, so it ends
    // inside the second. The other archive is a single byte, too short even for the count.
    damaged.resize(2 + 24 + 12);
    const std::vector<uint8_t> archives[] = {damaged, {1}};
    for (const auto& a : archives) {
        folder.write(ClashBuilder::ARCHIVE, a);
        open_archive();
        uint16_t handle = open_file("MARKS.PIC");
        // The search has to give up quietly and fall back to the plain file, not end the game.
        EXPECT_NE(handle, get16(DUEL_ARCHIVE_HANDLE));
        EXPECT_EQ(dos_read(handle, 5), "plain");
        call(duel_close_game_file, {handle});
        call(duel_close_archive, {});
    }
}

TEST_F(DuelFiles, AMissingFileEndsWith99AfterItsNameAndMessageOnHandle2AndStandardError)
{
    runtime_hooks.interrupt_hook = fake_interrupt; // handle 2 as the fake DOS keeps it
    std::string err;
    put_text(NAME, "missing");
    EXPECT_EQ(rig_exit_status([&] { call(duel_open_game_file, {NAME, 0}); }, &err), MODULE_EXIT_FILE_ERROR);
    // The same message goes out twice: through DOS on handle 2 as it stands, and on the real
    // standard error with the program's name in front.
    EXPECT_EQ(dos.written[2], "missing: No such file or directory\n");
    EXPECT_EQ(err, "clash: missing: No such file or directory\n");
    EXPECT_EQ(get16(DUEL_ERRNO), 2) << "the mode switch keeps the error number";
}

TEST_F(DuelFiles, ThePrintNamesTheTextOnlyWhenThereIsOneAndBoundsTheErrorNumber)
{
    runtime_hooks.interrupt_hook = fake_interrupt;
    put_text(NAME, "x.pic");
    put_text(NAME + 20, "");
    // A name of 0 and an empty text both drop the prefix and its colon. Errors 0 to 2 have texts
    // of their own here; 3 and -1 lie beyond the two ends and share one.
    struct Case {
        uint16_t name;
        int16_t error;
        const char* written;
    } cases[] = {
        {NAME, 2, "x.pic: No such file or directory\n"},
        {0, 1, "Invalid argument\n"},
        {NAME + 20, 0, "Error 0\n"},
        {NAME, 3, "x.pic: Unknown error\n"},
        {NAME, -1, "x.pic: Unknown error\n"},
    };
    for (const Case& c : cases) {
        dos.written.clear();
        put16(DUEL_ERRNO, static_cast<uint16_t>(c.error));
        call(rtl_duel_print_error, {c.name});
        EXPECT_EQ(dos.written[2], c.written) << c.error;
    }
}

TEST_F(DuelFiles, TheCompareFoldsLettersAndStopsAtZeroOrTheCount)
{
    // The third pair is equal because the count ends the compare before the longer text goes on;
    // in the fourth the zero comes first and counts as a difference. "[" and "{" are 20h apart
    // like the two cases of a letter, but are no letters and must stay different.
    struct Case {
        const char *a, *b;
        uint16_t count;
        bool equal;
    } cases[] = {
        {"SHEET.PIC", "sheet.pic", 12, true},
        {"SHEET.PIC", "sheet.pix", 12, false},
        {"ABCDEFGHIJKL", "abcdefghijklmn", 12, true},
        {"AB", "ABC", 12, false},
        {"AB[", "ab{", 12, false},
        {"xyz", "XYQ", 2, true},
    };
    for (const Case& c : cases) {
        put_text(NAME, c.a);
        put_text(NAME + 40, c.b);
        call(rtl_duel_compare_text_nocase, {NAME, NAME + 40, c.count});
        EXPECT_EQ(cpu.ax == 0, c.equal) << c.a << " " << c.b;
    }
}

TEST_F(DuelFiles, TheSeekAnswersTheDosErrorAndSetsTheErrorNumber)
{
    folder.write("data.bin", text_bytes("0123456789"));
    uint16_t handle = open_file("data.bin");
    call(duel_seek_file, {handle, 4, 0});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(dos_read(handle, 2), "45");
    // Cleared first, so that a value found afterwards can only come from the failed seek.
    put16(DUEL_ERRNO, 0);
    call(duel_seek_file, {0x33, 0, 0});
    EXPECT_EQ(cpu.ax, 6) << "invalid handle";
    EXPECT_NE(get16(DUEL_ERRNO), 0);
}

TEST_F(DuelFiles, PicturesGoRowByRowOntoThePageAndCloseOnlyPlainFiles)
{
    auto pic = picture(12, 5);
    folder.write(ClashBuilder::ARCHIVE, DataArchiveWriter().item("M.PIC", pic).build());
    folder.write("P.PIC", pic);
    folder.write("EMPTY.PIC", picture(8, 0));
    open_archive();
    uint16_t archive = get16(DUEL_ARCHIVE_HANDLE);
    for (const char* name : {"m.pic", "P.PIC", "EMPTY.PIC"}) {
        graphics.clear();
        // The page is wiped for each name, or the first picture's pixels would pass for the
        // second's.
        page_rows[2].assign(320 * 200, 0);
        put_text(NAME, name);
        call(duel_load_picture, {NAME, 2});
        auto rows = graphics_of(GFX_PUT_ROW);
        bool empty = std::string(name) == "EMPTY.PIC";
        ASSERT_EQ(rows.size(), empty ? 0u : 5u) << name;
        for (size_t r = 0; r < rows.size(); ++r) {
            // Checked are the row buffer, the page, the row number and the width. The last four
            // arguments are taken from the call itself, so they match whatever they are.
            EXPECT_EQ(rows[r].args, (std::vector<uint16_t>{
                                        DUEL_PICTURE_ROW_BUFFER, 2, static_cast<uint16_t>(r), 12,
                                        rows[r].args[4], rows[r].args[5], rows[r].args[6], rows[r].args[7]}));
        }
        if (!empty) {
            // Row 4, column 11 is pixel 4 * 12 + 11 = 59; 59 % 7 = 3, so the byte must be 4.
            EXPECT_EQ(page_rows[2][320 * 4 + 11], 1 + (4 * 12 + 11) % 7) << name;
        }
    }
    EXPECT_EQ(get16(DUEL_ARCHIVE_HANDLE), archive);
    // The plain files were closed: the next open gets the lowest handle again.
    uint16_t a = open_file("P.PIC");
    call(duel_close_game_file, {a});
    uint16_t b = open_file("EMPTY.PIC");
    EXPECT_EQ(a, b);
}

TEST_F(DuelFiles, APictureTheRowBufferOrThePageCannotHoldOrADamagedOneEndsWith99NamingTheFile)
{
    auto damaged = picture(16, 16);
    // Half the bytes are gone while the picture's stated size stays, so the decoder runs out of
    // data.
    damaged.resize(damaged.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* err;
    } cases[] = {
        {"WIDE.PIC", picture(321, 1), "clash: WIDE.PIC: the picture is wider than 320 pixels\n"},
        {"TALL.PIC", picture(1, 201), "clash: TALL.PIC: the picture is taller than 200 rows\n"},
        {"CUT.PIC", damaged, "clash: CUT.PIC: the picture's data ends early\n"},
    };
    for (const Case& c : cases) {
        folder.write(c.name, c.bytes);
        put_text(NAME, c.name);
        std::string err;
        EXPECT_EQ(rig_exit_status(
                      [&] {
                          call(duel_load_picture, {NAME, 3});
                      },
                      &err),
                  MODULE_EXIT_FILE_ERROR)
            << c.name;
        EXPECT_EQ(err, c.err);
        // The exit broke off the load in the middle of its calls, so the stack registers are set
        // again before the next case.
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

} // namespace
