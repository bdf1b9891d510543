// The kit's folder runs as the machine runs the game: its OVERTURE.EXE
// reaches main with the data image at 2F4Fh and the resident drivers'
// headers where the title reads them.
#include <gtest/gtest.h>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"
#include "tests/game/title/title_run.h"
#include "tests/support/data_archive.h"

namespace {

class TitleKit : public TitleRun {};

struct Seen {
    std::string sheet_archive;
    uint16_t main_window = 0, sp = 0, ss = 0, sound_header = 0, services_first = 0;
    uint16_t timer_handler = 0;
} seen;

TEST_F(TitleKit, OvertureReachesMainWithItsDataImage)
{
    prepare();
    entry_points.title_main = [] {
        for (uint16_t at = 986; pc_read8(TITLE_DATA_SEGMENT, at) != 0; ++at) {
            seen.sheet_archive.push_back(static_cast<char>(pc_read8(TITLE_DATA_SEGMENT, at)));
        }
        seen.main_window = pc_read16(TITLE_DATA_SEGMENT, 84);
        seen.sp = cpu.sp;
        seen.ss = cpu.ss;
        uint16_t sound = pc_read16(HAND_OVER_SEGMENT, hand_over::SOUND_SEGMENT);
        seen.sound_header = pc_read16(sound, 48);
        seen.services_first = pc_read8(pc_read16(HAND_OVER_SEGMENT, hand_over::SERVICES_SEGMENT), 46);
        seen.timer_handler = pc_read16(0x2E60, 0x0899);
        mod_title_exit(0);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen.sheet_archive, "TITLE.DAT");
    EXPECT_EQ(seen.main_window, OvertureBuilder::MAIN_RECORD);
    EXPECT_EQ(seen.ss, TITLE_DATA_SEGMENT);
    // main's frame lies above the start-up's zero area.
    EXPECT_GT(seen.sp, 20368);
    EXPECT_EQ(seen.sound_header, KIT_SOUND_COUNT);
    EXPECT_EQ(seen.services_first, KIT_SERVICES_FIRST);
    EXPECT_EQ(seen.timer_handler, OvertureBuilder::TIMER_HANDLER);
}

TEST(DataArchiveWriter, LaysOutCountDirectoryAndItems)
{
    std::vector<uint8_t> a =
        DataArchiveWriter().item("ABCDEFGHIJKLMNO", {7, 8}).entry_at("X", 0x12345).build();
    ASSERT_EQ(a.size(), 2u + 48u + 2u);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(std::string(a.begin() + 2, a.begin() + 14), "ABCDEFGHIJKL");
    EXPECT_EQ(a[22], 50); // the first item stands behind the directory
    EXPECT_EQ(a[50], 7);
    EXPECT_EQ(a[26 + 20], 0x45);
    EXPECT_EQ(a[26 + 22], 0x01);
}

} // namespace
