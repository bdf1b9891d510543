// The hand-over to the fights in direct mode: the fight's words, the park,
// the exit with the kind, the resume through the restored image (a
// returning hand-over here) and the screen built anew.
#include <gtest/gtest.h>

#include <set>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_rig.h"
#include "tests/support/realm_stand_ins.h"

namespace {

// The tests here take both sides of a fight: a start call sends its words, the on_hand_over
// callback plays the fight in the middle, and the start call then finishes as if the program had
// come back. What the callback captures is therefore the state at the exit, while what is read
// after call_far has already passed through the resume and the settling of the result. Persons are
// written to the live area first, since the start calls take skills from there and put gains and
// losses back there. The later tests turn to start_fight itself: the order of its rebuild, the
// bytes it may change, and a return by way of a fresh realm_main.
constexpr uint16_t PARK = 0x1C72;

class RealmHandOverTest : public RealmRig {
  protected:
    RealmHandOverTest()
    {
        // Gate 0 answers 0x7000 so that the value can be recognised later: the rebuild test
        // expects it as the second word of a gate 23 call.
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
        PersonRecord player;
        // Both skills start at 50, the base of the later sums: 54 after one win, 46 after one
        // fight not won.
        player.swordsmanship = 50;
        player.generalship = 50;
        write_person(PersonAreaKind::live, 0, player);
    }
    uint16_t hor(uint16_t field) const { return pc_read16(HAND_OVER_SEGMENT, field); }
    void set_hor(uint16_t field, uint16_t value) { pc_write16(HAND_OVER_SEGMENT, field, value); }
    // The fight's outcome words, written inside the hand-over.
    void fight_ends(std::vector<std::pair<uint16_t, uint16_t>> words)
    {
        // The list is captured by copy because the callback runs after fight_ends has returned and
        // its parameter is gone.
        on_hand_over = [this, words](int) {
            for (auto [field, value] : words) {
                set_hor(field, value);
            }
        };
    }
    RealmStandIns stand_ins;
};

// An own army of 600 gives the scale 8, so 600 and 200 leave as 75 and 25, and losses of 15 and 7
// come back as 120 and 56.
TEST_F(RealmHandOverTest, BattleScalesArmiesAndLossesByTheVariant)
{
    PersonRecord rival;
    rival.generalship = 40;
    write_person(PersonAreaKind::live, 3, rival);
    std::vector<uint16_t> at_exit;
    // The last two captures show that the fight kind is stored before the image is parked: the
    // parked copy, which begins 4 bytes into its segment, already holds the 2.
    on_hand_over = [&](int) {
        at_exit = {hor(100), hor(102), get16(REALM_FIGHT_KIND), hor(hand_over::HAND_OVER_ACTIVE),
                   pc_read16(PARK, 4 + REALM_FIGHT_KIND)};
        set_hor(86, 15);
        set_hor(88, 7);
        set_hor(hand_over::FIGHT_WON, 1);
    };
    call_far(realm_start_battle, {8, 3, 600, 200});
    EXPECT_EQ(hand_overs, (std::vector<int>{2}));
    EXPECT_EQ(at_exit, (std::vector<uint16_t>{75, 25, 2, 1, 2}));
    EXPECT_EQ(hor(86), 120);
    EXPECT_EQ(hor(88), 56);
    EXPECT_EQ(hor(hand_over::HAND_OVER_ACTIVE), 0);
    EXPECT_EQ(hor(hand_over::WORD_118), 1);
    EXPECT_EQ(hor(90), 8);
    EXPECT_EQ(hor(108), 50);
    EXPECT_EQ(hor(110), 40);
    // A won battle adds 4 to generalship, but word 108 still holds the 50 that was sent before the
    // fight.
    EXPECT_EQ(read_person(PersonAreaKind::live, 0).generalship, 54);
    EXPECT_FALSE(realm_hand_over_armed);
}

TEST_F(RealmHandOverTest, BattleVariantFollowsTheOwnArmy)
{
    struct Case {
        uint16_t own, rival, variant, own_sent, rival_sent, losses, losses_back;
    };
    // The pairs sit on both sides of each limit: up to 128 the scale is 1, up to 256 it is 2, up
    // to 512 it is 4, and above that 8. The rival's size has no say, so 128 against 300 sends all
    // 300. Division drops the remainder, as 5 / 4 sends 1 and 100 / 8 sends 12. Losses of 0xFFFF
    // times 8 wrap within 16 bits to 0xFFF8.
    const Case cases[] = {{128, 300, 1, 128, 300, 7, 7}, {129, 300, 2, 64, 150, 7, 14},
                          {256, 5, 2, 128, 2, 3, 6},     {257, 5, 4, 64, 1, 3, 12},
                          {512, 512, 4, 128, 128, 0, 0}, {513, 100, 8, 64, 12, 0xFFFF, 0xFFF8}};
    for (const Case& c : cases) {
        set_hor(hand_over::HAND_OVER_ACTIVE, 0);
        uint16_t sent[2] = {0, 0};
        on_hand_over = [&](int) {
            sent[0] = hor(100);
            sent[1] = hor(102);
            set_hor(88, c.losses);
            set_hor(hand_over::FIGHT_WON, 0);
        };
        call_far(realm_start_battle, {9, 1, c.own, c.rival});
        EXPECT_EQ(get16(REALM_BATTLE_VARIANT), c.variant) << c.own;
        EXPECT_EQ(sent[0], c.own_sent) << c.own;
        EXPECT_EQ(sent[1], c.rival_sent) << c.own;
        EXPECT_EQ(hor(88), c.losses_back) << c.own;
    }
    // Lost every time: 50 - 6 * 4.
    EXPECT_EQ(read_person(PersonAreaKind::live, 0).generalship, 26);
}

TEST_F(RealmHandOverTest, DuelHandsOverSkillsAndNatureAndGainsOnlyOnAWin)
{
    PersonRecord rival;
    rival.nature = -1;
    write_person(PersonAreaKind::live, 2, rival);
    put16(REALM_GAME_STAGE, 2);
    struct Case {
        uint16_t rival, won, lost, withdrew, nature;
        int16_t swordsmanship;
    };
    // The player's record is not reset between cases, so the last column runs on: 50 and a win
    // give 54, a loss gives 50, a withdrawal gives 46. The rival's nature of -1 travels as 0xFFFF,
    // and a rival of 0 sends 0.
    const Case cases[] = {{2, 1, 0, 0, 0xFFFF, 54}, {0, 0, 1, 0, 0, 50}, {2, 0, 0, 1, 0xFFFF, 46}};
    for (const Case& c : cases) {
        fight_ends({{hand_over::FIGHT_WON, c.won},
                    {hand_over::FIGHT_LOST, c.lost},
                    {hand_over::FIGHT_WITHDREW, c.withdrew}});
        call_far(realm_start_duel, {7, c.rival, 33});
        EXPECT_EQ(hor(92), 7);
        EXPECT_EQ(hor(56), 2);
        EXPECT_EQ(hor(106), 33);
        EXPECT_EQ(hor(786), c.nature);
        EXPECT_EQ(read_person(PersonAreaKind::live, 0).swordsmanship, c.swordsmanship);
    }
    EXPECT_EQ(hand_overs, (std::vector<int>{1, 1, 1}));
}

TEST_F(RealmHandOverTest, MeleeTakesTheRivalsSkillForItsPersonKinds)
{
    PersonRecord rival, fourth;
    rival.swordsmanship = 70;
    fourth.swordsmanship = 90;
    write_person(PersonAreaKind::live, 1, rival);
    write_person(PersonAreaKind::live, 4, fourth);
    struct Case {
        uint16_t kind, setup_flag, skill_sent;
    };
    // Kinds 0, 1 and 24 replace the passed skill of 33 with a person's: the rival's 70 while the
    // set-up flag is 0, person 4's 90 when it is 1. The other kinds keep 33 whatever the flag; 23
    // and 25 show that 24 stands alone and is not part of a range.
    const Case cases[] = {{0, 0, 70},  {1, 0, 70}, {24, 0, 70}, {1, 1, 90},
                          {24, 1, 90}, {2, 1, 33}, {23, 0, 33}, {25, 0, 33}};
    for (const Case& c : cases) {
        put16(REALM_FIGHT_SETUP_FLAG, c.setup_flag);
        uint16_t sent = 0;
        on_hand_over = [&](int) { sent = hor(106); };
        call_far(realm_start_melee, {c.kind, 1, 11, 12, 33, 13});
        EXPECT_EQ(sent, c.skill_sent) << c.kind;
        EXPECT_EQ(hor(58), c.kind);
        EXPECT_EQ(hor(60), 11);
        EXPECT_EQ(hor(96), 12);
        EXPECT_EQ(hor(92), 13);
        // The skill was sent before the fight, and a melee without a win then costs 4, so the word
        // lies 4 above what the record holds now.
        EXPECT_EQ(hor(104), read_person(PersonAreaKind::live, 0).swordsmanship + 4);
    }
}

TEST_F(RealmHandOverTest, StartFightLeavesAndRebuildsInOrder)
{
    call_far(start_fight, {3});
    EXPECT_EQ(hand_overs, (std::vector<int>{3}));
    // The rebuild's own calls; the emblem panel follows them.
    std::vector<int> all = gates();
    // The size is asserted first because taking begin() + 12 of a shorter list would be undefined.
    ASSERT_GE(all.size(), 12u);
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 12),
              (std::vector<int>{101, 100, 0, 33, 21, 0, 23, 25, 22, 0, 23, 18}));
    EXPECT_EQ(gate_calls[0].words[0], 0);
    EXPECT_EQ(gate_calls[5].words[0], 1);
    EXPECT_EQ((std::vector<uint16_t>{gate_calls[6].words[0], gate_calls[6].words[1]}),
              (std::vector<uint16_t>{1, 0x7000}));
    EXPECT_EQ((std::vector<uint16_t>{gate_calls[7].words[0], gate_calls[7].words[1]}),
              (std::vector<uint16_t>{7196, 7180}));
    std::vector<std::string> names = stand_ins.names();
    ASSERT_GE(names.size(), 11u);
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + 11),
        (std::vector<std::string>{
            "realm_check_disk", "realm_startup_pictures", "realm_load_strategic_map_data", "realm_fill_rect",
            "realm_draw_text_centred", "realm_setup_graphics_tables", "realm_province_map_setup",
            "realm_check_disk", "realm_open_data_file", "realm_load_picture", "realm_close_data_file"}));
    // The disk check runs twice in the rebuild, at places 0 and 7 of the list, and asks for a
    // different disk number each time.
    EXPECT_EQ(stand_ins.calls[0].words[0], 3);
    EXPECT_EQ(stand_ins.calls[7].words[0], 2);
    EXPECT_EQ(count_trace(0x1568100E), 1);
    EXPECT_EQ(get8(REALM_TIMER_RUNNING), 1);
}

TEST_F(RealmHandOverTest, TheResumedImageIsTheParkedOneButForTheRebuild)
{
    // A pattern over words the rebuild does not read.
    for (uint16_t at = 2000; at < 8000; at += 2) {
        // Each word gets a different value, from 14001 at 2000 upwards, so a copy restored at a
        // shifted offset would show up as changes.
        put16(at, static_cast<uint16_t>(at * 7 + 1));
    }
    // The two screen records lie above the pattern, which keeps the colour written through the
    // main screen's pointer out of the patterned words.
    put16(REALM_MAIN_SCREEN, 9000);
    put16(REALM_PICTURE_SCREEN, 9080);
    put16(REALM_RANDOM_STATE, 1);
    put16(REALM_RANDOM_STATE + 2, 0);
    std::vector<uint8_t> parked(REALM_IMAGE_SIZE);
    on_hand_over = [&](int) {
        // The parked copy must be taken here, between the park and the resume. The fill that
        // follows makes sure that equal bytes afterwards can only come from the restore and not
        // from data left in place.
        pc_copy_out(parked.data(), PARK, 4, REALM_IMAGE_SIZE);
        // The fight leaves the data segment as it likes.
        pc_fill(REALM_DATA_SEGMENT, 0, 0x55, REALM_IMAGE_SIZE);
    };
    // The stack lies in the compared image too, so its pointer is kept to leave out the 256 bytes
    // below it.
    uint16_t sp_before = cpu.sp;
    call_far(start_fight, {1});
    std::set<uint16_t> changed;
    for (uint16_t at = 0; at < REALM_IMAGE_SIZE; ++at) {
        // Below the caller's stack lie the rebuild's own frames.
        if (at < sp_before - 256 || at >= sp_before) {
            if (get8(at) != parked[at]) {
                changed.insert(at);
            }
        }
    }
    // One draw of the generator, the main screen's colour, the timer's block.
    std::set<uint16_t> allowed{REALM_RANDOM_STATE,         REALM_RANDOM_STATE + 1,
                               REALM_RANDOM_STATE + 2,     REALM_RANDOM_STATE + 3,
                               9000 + REALM_SCREEN_COLOUR, 9001 + REALM_SCREEN_COLOUR};
    for (uint16_t at = REALM_TIMER_RUNNING; at < REALM_CALIBRATION_SUM + 24; ++at) {
        allowed.insert(at);
    }
    // The provinces' shape pointers, which the map data's load writes again.
    for (uint16_t at = 31656 + 4; at < 31656 + 4 * 49; ++at) {
        allowed.insert(at);
    }
    // This only limits where changes may fall, and an allowed byte may well stay the same. The two
    // checks after it fix the values that must have changed: the generator moves from 1 to
    // 2745024, and the colour becomes 7.
    for (uint16_t at : changed) {
        EXPECT_TRUE(allowed.count(at) != 0) << "changed at " << at;
    }
    EXPECT_EQ(get16(REALM_RANDOM_STATE) | static_cast<uint32_t>(get16(REALM_RANDOM_STATE + 2)) << 16,
              1u * 214013u + 2531011u);
    EXPECT_EQ(get16(9000 + REALM_SCREEN_COLOUR), 7);
}

// Here the hand-over does not simply return into the waiting call: main runs from its beginning,
// and must find the active hand-over and go on after the fight without starting another.
TEST_F(RealmHandOverTest, AHandOverThatStartsTheProgramAgainResumesInStartFight)
{
    for (uint16_t field :
         {hand_over::GRAPHICS_SEGMENT, hand_over::SOUND_SEGMENT, hand_over::SERVICES_SEGMENT}) {
        // These words go into the hand-over area beforehand because the callback clears the data
        // segment, as a fresh load would.
        set_hor(field, 0x8000);
    }
    int mains = 0;
    on_hand_over = [&](int) {
        ++mains;
        // The machine loads the program afresh: its data cleared, main entered.
        pc_fill(REALM_DATA_SEGMENT, 0, 0, REALM_IMAGE_SIZE);
        // A newly loaded program has no frames of the old one, so the stack pointer goes back to
        // its start before main is entered.
        cpu.sp = STACK;
        realm_main();
    };
    call_far(realm_start_duel, {1, 0, 20});
    EXPECT_EQ(mains, 1);
    EXPECT_EQ(count_trace(0x10000000), 1);
    EXPECT_EQ(hor(hand_over::HAND_OVER_ACTIVE), 0);
    // The duel was not won, so 50 becomes 46. That needs both the person restored from the parked
    // image, after the clearing to 0, and the part of realm_start_duel that follows the fight.
    EXPECT_EQ(read_person(PersonAreaKind::live, 0).swordsmanship, 46);
    EXPECT_FALSE(realm_hand_over_armed);
}

} // namespace
