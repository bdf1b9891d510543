// The melee's start-up pictures: pages 0, 2 and 4, the four pictures onto
// page 2 from the archive or from plain files, and the 372 images cut from
// them in order; a page the driver cannot give ends the melee with 255.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "tests/game/melee/melee_rig.h"
#include "tests/support/melee_image_set.h"

namespace {

// Plays the graphics driver for melee_load_pictures: the answer lambda hands out a page segment
// for entry 0, records each entry 2 call as a cut and returns a handle for it, and counts the
// entry 17 calls. The two loading tests write the image set into the folder, make the call and let
// check_table compare cuts and memory words with the expected list. The last test gives segment 0
// and expects the exit.
class MeleePictures : public MeleeRig {
  protected:
    MeleePictures()
    {
        stand_ins.native_pictures = true;
        answer = [this](const MeleeGfxCall& c) -> uint16_t {
            if (c.entry == 0) {
                return page_segment;
            }
            if (c.entry == 2) {
                cuts.push_back({c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
                // The size is taken after the push, so the first cut gets 0x5001 and image i gets
                // 0x5001 + i, which check_table relies on.
                return static_cast<uint16_t>(0x5000 + cuts.size());
            }
            if (c.entry == 17) {
                ++rows_drawn;
            }
            return 0;
        };
    }
    void check_table()
    {
        EXPECT_EQ(get16(MELEE_IMAGE_COUNT), 372);
        const std::vector<MeleeImageCut>& expected = melee_image_cuts();
        // Asserted before the loop, which would otherwise index past the end of a short list.
        ASSERT_EQ(cuts.size(), 372u);
        for (uint16_t i = 0; i < 372; ++i) {
            const MeleeImageCut& e = expected[i];
            ASSERT_EQ(cuts[i], (std::vector<uint16_t>{2, e.x, e.y, e.w, e.h})) << i;
            EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_IMAGE_WIDTH + 2 * i)), e.w);
            EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_IMAGE_HEIGHT + 2 * i)), e.h);
            EXPECT_EQ(get16(static_cast<uint16_t>(MELEE_IMAGE_HANDLE + 2 * i)), 0x5001 + i);
        }
        // Neither this counter nor the cuts are reset, so check_table fits one load per test.
        EXPECT_EQ(rows_drawn, 800);
    }
    uint16_t page_segment = 0x6000;
    std::vector<std::vector<uint16_t>> cuts;
    int rows_drawn = 0;
};

TEST_F(MeleePictures, TheImageTableFromTheArchive)
{
    melee_image_set_write(folder, true);
    put8(MELEE_GRAPHICS_KIND, 2);
    call(melee_load_pictures, {});
    check_table();
    // Hand-picked entries of the cut table.
    EXPECT_EQ(cuts[145], (std::vector<uint16_t>{2, 80, 112, 16, 16}));
    EXPECT_EQ(cuts[175], (std::vector<uint16_t>{2, 72, 152, 24, 24}));
    EXPECT_EQ(cuts[250], (std::vector<uint16_t>{2, 256, 128, 32, 32}));
    EXPECT_EQ(cuts[371], (std::vector<uint16_t>{2, 224, 160, 64, 28}));
    // Three pairs of 0 and 23 stand for the three pages, and 16 comes after the last of them.
    std::vector<int> head(gates.begin(), gates.begin() + 7);
    EXPECT_EQ(head, (std::vector<int>{0, 23, 0, 23, 0, 23, 16}));
    EXPECT_EQ(get16(MELEE_CLEAR_COLOUR), 3);
    EXPECT_EQ(get16(MELEE_ARCHIVE_HANDLE), 0xFFFF) << "closed after the sets";
    EXPECT_EQ(count(8), 1);
}

TEST_F(MeleePictures, WithoutTheArchiveTheSameTable)
{
    melee_image_set_write(folder, false);
    call(melee_load_pictures, {});
    check_table();
    EXPECT_EQ(get16(MELEE_CLEAR_COLOUR), 0) << "graphics kind 0 sets no display word";
}

TEST_F(MeleePictures, APageTheDriverCannotGiveEndsWith255)
{
    // The lambda reads the member at call time, so changing it after construction takes effect.
    page_segment = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(exit_status([this] { call(melee_load_pictures, {}); }), MODULE_EXIT_FAILURE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brawl: no memory for page 0\n");
    // The exit comes before the first 23, which a page that was given would have been followed by.
    EXPECT_EQ(count(23), 0);
}

} // namespace
