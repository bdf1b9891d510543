// The title's image sheets, cut once a run, and its display steps.
#include <gtest/gtest.h>

#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "tests/game/title/draw_rig.h"
#include "tests/support/data_archive.h"
#include "tests/support/title_kit.h"

namespace {

class TitleSheets : public TitleDrawRig {
  protected:
    TitleSheets()
    {
        put_text(TITLE_IMAGES_ARCHIVE_NAME, "TITLE.DAT");
        const uint16_t names[4] = {TITLE_SHEET_MARKERS, TITLE_SHEET_FRAMES, TITLE_SHEET_REGIONS,
                                   TITLE_SHEET_REGIONS_2};
        DataArchiveWriter archive;
        // The index ties each name slot to its sheet, so the order of `names` must stay that of
        // kit_sheets().
        for (int s = 0; s < 4; ++s) {
            const KitPicture& sheet = kit_sheets()[s];
            put_text(names[s], sheet.name);
            archive.item(sheet.name, sheet.encoded);
        }
        folder.write("TITLE.DAT", archive.build());
        // Each cut answers its own segment.
        answer = [this](const GfxCall& c) -> uint16_t {
            // The call is already in the list when its answer is asked for, so the count less 1
            // gives the first cut 7000h.
            return c.entry == GFX_GRAB_IMAGE
                       ? static_cast<uint16_t>(0x7000 + calls_of(GFX_GRAB_IMAGE).size() - 1)
                       : 0;
        };
    }
};

TEST_F(TitleSheets, CutsTheSheetsInTheProgramsOrderAndKeepsEachImage)
{
    // Slot 0 of both tables is marked, since images are stored from slot 1 on; the marks must
    // still be there at the end.
    put16(TITLE_IMAGE_SHEET_CELLS, 0xBEEF);
    put16(TITLE_IMAGE_SHEET_CELLS + 80, 0xBEEF);
    call(title_prepare_images, {});
    auto grabs = calls_of(GFX_GRAB_IMAGE);
    const auto& cuts = kit_sheet_cuts();
    ASSERT_EQ(grabs.size(), cuts.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        const KitCut& c = cuts[i];
        EXPECT_EQ(grabs[i].args[0], 1) << i;
        EXPECT_EQ(std::vector<uint16_t>(grabs[i].args.begin() + 1, grabs[i].args.begin() + 5),
                  (std::vector<uint16_t>{c.x, c.y, c.width, c.height}))
            << "cut " << i;
    }
    // Cut i answered 7000h + i; the fourth label (cut 7) is kept nowhere.
    auto segment = [](int cut) { return static_cast<uint16_t>(0x7000 + cut); };
    std::vector<std::pair<uint16_t, int>> words = {
        {TITLE_SHEET_LABEL_44, 5},         {TITLE_SHEET_LABEL_69, 6},      {TITLE_SHEET_LABEL_57, 8},
        {TITLE_TABLE_CORNER_PICTURE, 9},   {TITLE_TABLE_SIDE_PICTURE, 10}, {TITLE_DIFFICULTY_IMAGES, 15},
        {TITLE_DIFFICULTY_IMAGES + 6, 18}, {TITLE_TEXT_PAGE_PICTURE, 19},  {TITLE_BONUS_MENU_PICTURE, 20},
        {TITLE_NAME_SCREEN_PICTURE, 21},   {TITLE_BAR_IMAGE_0, 22},        {TITLE_BAR_IMAGE_1, 23},
        {TITLE_BAR_IMAGE_2, 24},           {TITLE_BAR_IMAGE_3, 25},
    };
    for (int i = 0; i < 5; ++i) {
        words.emplace_back(static_cast<uint16_t>(TITLE_MARKER_IMAGES + 2 * i), i);
    }
    for (int k = 0; k < 4; ++k) {
        words.emplace_back(static_cast<uint16_t>(TITLE_CORNER_PICTURES + 2 * k), 11 + k);
    }
    // Cuts 26 to 64 fill slots 1 to 39. Cuts 65 to 71 go to the second table, which begins 80
    // bytes on, at what would be slot 40.
    for (int n = 1; n <= 39; ++n) {
        words.emplace_back(static_cast<uint16_t>(TITLE_IMAGE_SHEET_CELLS + 2 * n), 25 + n);
    }
    for (int m = 1; m <= 7; ++m) {
        words.emplace_back(static_cast<uint16_t>(TITLE_IMAGE_SHEET_CELLS + 80 + 2 * m), 64 + m);
    }
    for (const auto& [at, cut] : words) {
        EXPECT_EQ(get16(at), segment(cut)) << "DS:" << at;
    }
    EXPECT_EQ(get16(TITLE_IMAGE_SHEET_CELLS), 0xBEEF);
    EXPECT_EQ(get16(TITLE_IMAGE_SHEET_CELLS + 80), 0xBEEF);

    // The screen cleared and shown, the buffer taken before the first cut
    // and cut down after the last, the archive closed again.
    std::vector<int> head;
    for (size_t i = 0; i < 7; ++i) {
        head.push_back(calls[i].entry);
    }
    EXPECT_EQ(head, (std::vector<int>{GFX_SELECT_PAGE, GFX_SET_COLOUR, GFX_FILL_SPANS, 36, GFX_SHOW_PAGE,
                                      GFX_ALLOC_WORK_BUFFER, GFX_PICTURE_PALETTE}));
    EXPECT_EQ(calls[6].args[0], 872);
    EXPECT_EQ(calls[6].args[1], 840);
    auto palettes = calls_of(GFX_PICTURE_PALETTE);
    ASSERT_EQ(palettes.size(), 2u);
    EXPECT_EQ(palettes[1].args[1], 776);
    EXPECT_EQ(calls.back().entry, GFX_RELEASE_WORK_BUFFER);
    EXPECT_EQ(calls_of(GFX_PUT_ROW).size(), 4u * 200u);
    EXPECT_EQ(get16(TITLE_ARCHIVE_HANDLE), TITLE_NO_ARCHIVE);
}

TEST_F(TitleSheets, ASheetThatIsMissingEndsWith99)
{
    folder.write("TITLE.DAT", DataArchiveWriter().build());
    testing::internal::CaptureStderr();
    // The archive exists but holds no items, so the first sheet asked for is the one named in the
    // message.
    EXPECT_EQ(exit_status([&] { call(title_prepare_images, {}); }), MODULE_EXIT_FILE_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("overture: " + kit_sheets()[0].name),
              std::string::npos);
}

TEST_F(TitleDrawRig, DisplayStepsToggleTheSequencePageOnlyForAFlippingDriver)
{
    for (uint16_t flips : {0, 1}) {
        answer = [flips](const GfxCall& c) -> uint16_t {
            return c.entry == GFX_LOOKUP_WORD && c.args[0] == 0 ? flips : 0;
        };
        // Both passes start from page 1. Without flipping the word stays 1 through the three
        // steps; with flipping each step shows the page and then toggles the word, so pages 1, 0,
        // 1 are shown and 0 is left.
        put16(SEQUENCE_RECORD, 1);
        calls.clear();
        call(title_show_window, {});
        call(title_dissolve_window, {});
        call(title_show_window, {});
        std::vector<std::pair<int, uint16_t>> shown;
        for (const GfxCall& c : calls) {
            if (c.entry == GFX_SHOW_PAGE || c.entry == GFX_DISSOLVE_PAGE) {
                shown.emplace_back(c.entry, c.args[0]);
            }
        }
        if (flips == 0) {
            EXPECT_EQ(shown, (std::vector<std::pair<int, uint16_t>>{
                                 {GFX_SHOW_PAGE, 1}, {GFX_DISSOLVE_PAGE, 1}, {GFX_SHOW_PAGE, 1}}));
            EXPECT_EQ(get16(SEQUENCE_RECORD), 1);
        } else {
            EXPECT_EQ(shown, (std::vector<std::pair<int, uint16_t>>{
                                 {GFX_SHOW_PAGE, 1}, {GFX_DISSOLVE_PAGE, 0}, {GFX_SHOW_PAGE, 1}}));
            EXPECT_EQ(get16(SEQUENCE_RECORD), 0);
        }
    }
}

// The retrace bit is set for 3 reads of every 8: each wait passes one rise.
int status_reads = 0;
uint8_t status_port(uint16_t port)
{
    return port == 0x3DA && status_reads++ % 8 < 3 ? 0x08 : 0x00;
}

TEST_F(TitleDrawRig, RetraceWaitsPassOneStartOfARetraceEach)
{
    runtime_hooks.port_in_hook = status_port;
    for (uint16_t n : {0, 1, 60}) {
        status_reads = 0;
        call(title_wait_retraces, {n});
        // The first wait starts with the bit set: reads 0 to 3 reach the clear part and read 8
        // finds the next start, 9 reads in all. Each further wait begins inside that retrace and
        // takes 8 more, so 60 waits give 481. With 0 waits the port is not read.
        EXPECT_EQ(status_reads, n == 0 ? 0 : 8 * n + 1) << n;
    }
}

} // namespace
