// The strategic program's main in direct mode: the start-up's order, the
// random seed's dropped draws, and a start with the hand-over mark but no
// armed hand-over.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/realm_registration.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "machine/programs/realm_module.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_rig.h"
#include "tests/support/realm_stand_ins.h"

namespace {

// The digit 1 as a key word: scan code 2 above the character 0x31.
constexpr uint16_t KEY_1 = 0x0231;
constexpr uint16_t NO_DRIVER = 0x8000; // a segment whose header links nothing

class RealmMainTest : public RealmRig {
  protected:
    RealmMainTest()
    {
        // Entry 0 answers a value that turns up again in a later gate call, and entry 14 answers
        // the page word: 1 here gives the pages 1 and 2, while 0 gives 3 and 4.
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : entry == 14 ? 1 : 0; };
        for (uint16_t field :
             {hand_over::GRAPHICS_SEGMENT, hand_over::SOUND_SEGMENT, hand_over::SERVICES_SEGMENT}) {
            pc_write16(HAND_OVER_SEGMENT, field, NO_DRIVER);
        }
        // A restore that finds nothing, then quit: the shortest whole start.
        pc_write16(HAND_OVER_SEGMENT, hand_over::START_KIND, 1);
        // The start-up writes page and colour into the two screen records, so both pointers must
        // lead to real records before the main runs.
        put16(REALM_MAIN_SCREEN, RealmBuilder::MAIN_SCREEN_RECORD);
        put16(REALM_SECOND_SCREEN, RealmBuilder::SECOND_SCREEN_RECORD);
        // One key is enough for one run; a test that runs the main again has to queue it again.
        keys = {KEY_1};
    }
    // The main ends by leaving the program, so exit_status is what turns that end into a value the
    // tests can compare with MODULE_EXIT_QUIT.
    int run_main()
    {
        return exit_status([] { realm_main(); });
    }
    // Draws of random(n) before the first link the start-up calls.
    int draws_before_first_link() const
    {
        // The traces are in call order, so counting stops where the first link reports itself and
        // later draws stay out. If that link never ran, the count would cover the whole run.
        auto first = std::find(traces.begin(), traces.end(), 0x168C0604u);
        return static_cast<int>(std::count(traces.begin(), first, 0x29F7000Eu));
    }
    RealmStandIns stand_ins;
};

TEST_F(RealmMainTest, TheSeedsLowTwelveBitsAreDroppedDraws)
{
    struct Case {
        uint32_t random, draws;
    };
    // The low twelve bits are the random word and 0xFFF: 0xABCD1FFF gives 4095 draws and 0x1000
    // gives none, since its lowest set bit is bit 12.
    for (const Case& c :
         {Case{0x12345000, 0}, Case{0x00001001, 1}, Case{0xABCD1FFF, 4095}, Case{0x1000, 0}}) {
        // The traces pile up from run to run, and both counts below are meant for a single run.
        traces.clear();
        random32 = {c.random};
        keys = {KEY_1};
        EXPECT_EQ(run_main(), MODULE_EXIT_QUIT);
        EXPECT_EQ(draws_before_first_link(), static_cast<int>(c.draws)) << std::hex << c.random;
        // The seed is the random word's low half.
        EXPECT_EQ(count_trace(0x202E0A0A), 1);
    }
}

TEST_F(RealmMainTest, StartUpSetsVideoPagesAndSoundInOrder)
{
    pc_write8(HAND_OVER_SEGMENT, hand_over::VIDEO_MODE_FLAGS, 0x80);
    pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 3);
    // The low twelve bits are zero, so no draws are dropped ahead of the start-up checked here.
    random32 = {0x1000};
    EXPECT_EQ(run_main(), MODULE_EXIT_QUIT);
    std::vector<int> all = gates();
    // Only the first twelve gates are fixed here; those after them belong to the rest of the run.
    std::vector<int> start(all.begin(), all.begin() + 12);
    EXPECT_EQ(start, (std::vector<int>{33, 0, 14, 21, 0, 23, 25, 22, 0, 23, 100, 18}));
    // The first gate gets 0x82, which is the hand-over's 0x80 with 2 added, while the flag byte
    // kept in the data segment stays 0x80. The indices into gate_calls are positions in the list
    // above, so a gate added earlier shifts them all.
    EXPECT_EQ(gate_calls[0].words[0], 0x82);
    EXPECT_EQ(gate_calls[2].words[0], 6);
    // The second word is the answer graphics entry 0 gave, passed on five gates later.
    EXPECT_EQ((std::vector<uint16_t>{gate_calls[5].words[0], gate_calls[5].words[1]}),
              (std::vector<uint16_t>{1, 0x7000}));
    EXPECT_EQ((std::vector<uint16_t>{gate_calls[6].words[0], gate_calls[6].words[1]}),
              (std::vector<uint16_t>{402, 386}));
    EXPECT_EQ((std::vector<uint16_t>(gate_calls[11].words.begin(), gate_calls[11].words.begin() + 8)),
              (std::vector<uint16_t>{get16(REALM_PICTURE_SCREEN), 0, 0, 192, 100, get16(REALM_PICTURE_SCREEN),
                                     128, 100}));
    std::vector<std::string> names = stand_ins.names();
    // The picture needs its data file open, so the load stands between opening and closing. The
    // positions in this list are also the indices into stand_ins.calls: 4 is the centred text, 8
    // the file and 9 the picture.
    std::vector<std::string> links(names.begin(), names.begin() + 11);
    EXPECT_EQ(links, (std::vector<std::string>{
                         "realm_fill_rect", "realm_startup_pictures", "realm_load_strategic_map_data",
                         "realm_fill_rect", "realm_draw_text_centred", "realm_setup_graphics_tables",
                         "realm_province_map_setup", "realm_check_disk", "realm_open_data_file",
                         "realm_load_picture", "realm_close_data_file"}));
    EXPECT_EQ(stand_ins.calls[0].words[0], RealmBuilder::MAIN_SCREEN_RECORD);
    EXPECT_EQ(stand_ins.calls[4].words[1], 100);
    EXPECT_EQ(stand_ins.calls[8].words[0], REALM_START_DATA_FILE);
    EXPECT_EQ((std::vector<uint16_t>{stand_ins.calls[9].words[0], stand_ins.calls[9].words[1]}),
              (std::vector<uint16_t>{REALM_START_PICTURE, 2}));
    // The driver's page word chose the pages 1 and 2.
    EXPECT_EQ(get16(RealmBuilder::MAIN_SCREEN_RECORD + REALM_SCREEN_PAGE), 1);
    EXPECT_EQ(get16(RealmBuilder::SECOND_SCREEN_RECORD + REALM_SCREEN_PAGE), 2);
    EXPECT_EQ(get16(RealmBuilder::MAIN_SCREEN_RECORD + REALM_SCREEN_COLOUR), 7);
    // The difficulty 3 written to the hand-over segment above arrives here as the level.
    EXPECT_EQ(get16(REALM_LEVEL), 3);
    EXPECT_EQ(get16(REALM_GAME_STAGE), 1);
    EXPECT_EQ(get8(REALM_VIDEO_MODE_FLAGS), 0x80);
    // A far pointer is stored with its offset first and its segment in the next word.
    EXPECT_EQ(get16(REALM_HAND_OVER_AREA_PTR), hand_over::PERSON_AREA);
    EXPECT_EQ(get16(REALM_HAND_OVER_AREA_PTR + 2), HAND_OVER_SEGMENT);
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::WORD_56), 1);
}

TEST_F(RealmMainTest, WithoutAJoystickTheHotKeyStateIsCleared)
{
    // All three states start at 1, so the zeros checked after the run must have been written by
    // it.
    put8(REALM_JOYSTICK_STATE_MAP, 1);
    put8(REALM_JOYSTICK_STATE_WALK, 1);
    put16(REALM_HOTKEY_STATE, 1);
    graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
    EXPECT_EQ(run_main(), MODULE_EXIT_QUIT);
    EXPECT_EQ(get8(REALM_JOYSTICK_STATE_MAP), 0);
    EXPECT_EQ(get8(REALM_JOYSTICK_STATE_WALK), 0);
    EXPECT_EQ(get16(REALM_HOTKEY_STATE), 0);
    // The page word 0 chose the pages 3 and 4.
    EXPECT_EQ(get16(RealmBuilder::MAIN_SCREEN_RECORD + REALM_SCREEN_PAGE), 3);
    EXPECT_EQ(get16(RealmBuilder::SECOND_SCREEN_RECORD + REALM_SCREEN_PAGE), 4);
}

TEST_F(RealmMainTest, AMarkWithoutAnArmedHandOverStartsOnTheRestoredImage)
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::HAND_OVER_ACTIVE, 1);
    // The saved image starts at offset 4 of its segment, so a data address x lies at 4 + x there.
    pc_fill(0x1C72, 4, 0, REALM_IMAGE_SIZE);
    // The restored image replaces the data segment, including the screen pointers the constructor
    // set, so the image needs its own copies.
    pc_write16(0x1C72, 4 + REALM_MAIN_SCREEN, RealmBuilder::MAIN_SCREEN_RECORD);
    pc_write16(0x1C72, 4 + REALM_SECOND_SCREEN, RealmBuilder::SECOND_SCREEN_RECORD);
    // Only the segment half is written; the offset half stays 0 from the fill.
    pc_write16(0x1C72, 4 + REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(0x1C72, 4 + 30000, 0x4242);
    // A different value in the live data makes the copy visible: 0x4242 can only come from the
    // image.
    put16(30000, 0x1111);
    EXPECT_EQ(run_main(), MODULE_EXIT_QUIT);
    EXPECT_EQ(get16(30000), 0x4242);
    EXPECT_EQ(stand_ins.messages(), (std::vector<uint16_t>{263}));
}

// The program is whole: once it registers, no far call between its parts
// ends the run (the walk's F1 and F3 once reached an empty slot).
TEST(RealmRegistration, EveryLinkHasItsRoutine)
{
    // Starting from cleared slots means a filled one was set by the registration itself; clearing
    // them again at the end keeps the routines from later tests in the same process.
    realm_links_reset();
    realm_register_entry_points();
    for (size_t i = 0; i < realm_link_count; ++i)
        EXPECT_NE(realm_links.*(realm_link_info[i].slot), nullptr) << realm_link_info[i].name;
    realm_links_reset();
}

} // namespace
