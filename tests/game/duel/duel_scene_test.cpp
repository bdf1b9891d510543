// The scene set-up: sheets loaded in the order their kinds first appear,
// each frame's inside cut, the player's and the second images' bases, the
// eight wound marks, and a table without its end cut at 184 records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "tests/game/duel/duel_rig.h"
#include "tests/support/picture_encoder.h"

namespace {

class DuelScene : public DuelRig {
  protected:
    // Each sheet name gets the same tiny 4 x 2 picture, enough for a load to succeed. Grabs are
    // answered with 100h, 101h and so on, so a value in the image table tells which cut put it
    // there.
    DuelScene()
    {
        PictureEncoderInput in;
        in.width = 4;
        in.height = 2;
        in.pixels.assign(8, 1);
        for (const std::string& name : ClashBuilder::sheet_names()) {
            folder.write(name, pic_encode_picture(in));
        }
        answer = [this](const DuelGfxCall& c) -> uint16_t {
            return c.entry == GFX_GRAB_IMAGE ? static_cast<uint16_t>(0x100 + cut++) : 0;
        };
    }
    // The records' kinds, each with the rectangle (10n, 5, 10n + 9, 20),
    // and an end record behind them.
    void records(std::vector<uint16_t> kinds)
    {
        kinds.push_back(0xFFFF);
        for (uint16_t n = 0; n < kinds.size(); ++n) {
            // A record is seven words, 14 bytes. Record 1, for example, lies 14 bytes into the
            // table with the rectangle (10, 5, 19, 20).
            const uint16_t words[7] = {
                kinds[n], static_cast<uint16_t>(10 * n), 5, static_cast<uint16_t>(10 * n + 9), 20, 0, 0};
            for (uint16_t i = 0; i < 7; ++i) {
                put16(static_cast<uint16_t>(DUEL_IMAGE_RECORDS + 14 * n + 2 * i), words[i]);
            }
        }
    }
    int cut = 0; // images cut so far: the next one answers 100h + cut
    // The sheets loaded, in order (the file names the loads opened).
    std::vector<uint16_t> sheet_loads() const
    {
        // A sheet load is recognised by its recolour call with 14 and 0. The wound marks'
        // recolours, with 15 and 14 or 4 and 5, are left out. The result is simply 1, 2, 3 and so
        // on, so its size is what counts.
        std::vector<uint16_t> rows;
        uint16_t loads = 0;
        for (const DuelGfxCall& c : graphics) {
            if (c.entry == GFX_RECOLOUR_RECT && c.args[5] == 14 && c.args[6] == 0) {
                rows.push_back(++loads);
            }
        }
        return rows;
    }
};

// `cut` leaves out the eight wound marks, and a player_base of FFFFh means that none was found.
struct SceneCase {
    const char* what;
    std::vector<uint16_t> kinds; // FFFFh ends the table
    size_t cut;
    uint16_t player_base, second_base;
    int sheets, buffers;
};

TEST_F(DuelScene, SheetsLoadByFirstAppearanceAndTheBasesFollowTheRecords)
{
    // A sheet is loaded whenever the kind changes, so 2, 2, 3, 2 takes three loads, the last for a
    // kind already seen. Record 0 is cut even when it is the end mark, but it never gives the
    // player's base: 2, 2, 3, 2 gives 1, and 2, 3 gives FFFFh. In 4, 5, 5, 2, 3 the second base is
    // 1, the first record of kind 5. The buffers come to one more than the sheets.
    const SceneCase cases[] = {
        {"the first record already ends", {0xFFFF}, 1, 0xFFFF, 0, 0, 1},
        {"two runs of kind 2 around kind 3", {2, 2, 3, 2, 0xFFFF}, 4, 1, 0, 3, 4},
        {"only record 0 of kind 2", {2, 3, 0xFFFF}, 2, 0xFFFF, 0, 2, 3},
        {"kinds 4, 5, 2, 3", {4, 5, 5, 2, 3, 0xFFFF}, 5, 3, 1, 4, 5},
        {"an unknown kind loads nothing", {7, 7, 0xFFFF}, 2, 0xFFFF, 0, 0, 1},
    };
    for (const SceneCase& c : cases) {
        graphics.clear();
        cut = 0;
        // The second base is put back to 0 because the cases without kind 5 expect 0, and a value
        // from the case before would spoil them.
        put16(DUEL_IMAGE_B_BASE, 0);
        records(c.kinds);
        call(duel_setup_scene, {});
        auto cuts = graphics_of(GFX_GRAB_IMAGE);
        // Record 0 is (0, 5, 9, 20). Its inside starts one pixel in, at (1, 6), and is 9 - 0 - 1 =
        // 8 wide and 20 - 5 - 1 = 14 high.
        ASSERT_EQ(cuts.size(), c.cut + 8) << c.what;
        // Each frame's inside, without its border.
        EXPECT_EQ(cuts[0].args,
                  (std::vector<uint16_t>{2, 1, 6, 8, 14, cuts[0].args[5], cuts[0].args[6], cuts[0].args[7]}))
            << c.what;
        EXPECT_EQ(get16(DUEL_IMAGE_TABLE), 0x100) << c.what;
        EXPECT_EQ(get16(DUEL_PLAYER_IMAGE_BASE), c.player_base) << c.what;
        EXPECT_EQ(get16(DUEL_IMAGE_B_BASE), c.second_base) << c.what;
        EXPECT_EQ(static_cast<int>(sheet_loads().size()), c.sheets) << c.what;
        EXPECT_EQ(static_cast<int>(graphics_of(GFX_ALLOC_WORK_BUFFER).size()), c.buffers) << c.what;
        EXPECT_EQ(graphics.back().entry, GFX_RELEASE_WORK_BUFFER);
    }
}

TEST_F(DuelScene, TheWoundMarksAreCutTwiceFromTheLastSheetRecoloured)
{
    records({2, 0xFFFF});
    call(duel_setup_scene, {});
    auto cuts = graphics_of(GFX_GRAB_IMAGE);
    ASSERT_EQ(cuts.size(), 9u);
    // The x positions are 122, 168, 214 and 260, and k % 4 brings them round again for the second
    // set of four. The one record took image 100h, so the marks are numbered from 101h and fill
    // the table from entry 184.
    for (uint16_t k = 0; k < 8; ++k) {
        const DuelGfxCall& c = cuts[1 + k];
        EXPECT_EQ(c.args[1], 122 + 46 * (k % 4));
        EXPECT_EQ(c.args[2], 162);
        EXPECT_EQ(c.args[3], 45);
        EXPECT_EQ(c.args[4], 37);
        EXPECT_EQ(get16(static_cast<uint16_t>(DUEL_IMAGE_TABLE + 2 * (184 + k))), 0x101 + k);
    }
    auto recolours = graphics_of(GFX_RECOLOUR_RECT);
    // The first recolour belongs to the sheet's load. The other two are for the marks.
    ASSERT_EQ(recolours.size(), 3u);
    EXPECT_EQ(recolours[1].args, (std::vector<uint16_t>{ClashBuilder::SHEET_RECORD, 122, 162, 197, 37, 15, 14,
                                                        recolours[1].args[7]}));
    EXPECT_EQ(recolours[2].args[5], 4);
    EXPECT_EQ(recolours[2].args[6], 5);
}

TEST_F(DuelScene, ATableWithoutItsEndIsCutAt184Records)
{
    // With 189 records the end mark lies well past the limit, so a loop that looked for it alone
    // would cut too many. Records 0 to 183 take 100h to 1B7h, which leaves 1B8h for the first mark
    // in entry 184.
    std::vector<uint16_t> kinds(189, 0);
    records(kinds);
    call(duel_setup_scene, {});
    EXPECT_EQ(graphics_of(GFX_GRAB_IMAGE).size(), 184u + 8u);
    EXPECT_EQ(duel_images_cut(), 184);
    EXPECT_EQ(get16(DUEL_IMAGE_TABLE + 2 * 184), 0x100 + 184) << "the first wound mark, not a record";
}

} // namespace
