// The duel's main flow on the rig, with the routines that need files, the
// timer or a bout answered by the override hook as the host's cheats do
// (the hook takes the return address off the stack itself): the opponent's
// skill and plan bias, the results written back, the page and scene
// rulings and the exit code.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/hand_over.h"
#include "tests/game/duel/duel_rig.h"

namespace {

// TraceId -> bytes the hook pops (2 near, 4 far); what it does besides.
std::map<TraceId, int> skipped;
// The outcome that skip_hook writes from the second bout on. The fixture sets it to
// DUEL_OPPONENT_FELLED, and a test may replace it before it runs the program.
uint16_t bout_outcome = DUEL_OPPONENT_FELLED;
// Bouts seen since the last reset. It has to be 0 before a run: a count left at 2 would give the
// next run its outcome in the first bout, and the loop would go untested.
int bouts = 0;

// Returns 0 for a routine that is not in `skipped`, so it runs as usual. For a listed one it drops
// the return address and returns 1, so the body does not run.
int skip_hook(TraceId id)
{
    auto it = skipped.find(id);
    if (it == skipped.end()) {
        return 0;
    }
    // This stands in for a bout. The first call leaves DUEL_RUNNING, so the main flow must come
    // round again, and the second writes bout_outcome and lets it finish. The exit code of 1
    // written here is what the completed runs are expected to return.
    if (id == duel_id(0x0594)) {
        ++bouts;
        pc_write16(DUEL_DATA_SEGMENT, DUEL_OUTCOME, bouts < 2 ? uint16_t{DUEL_RUNNING} : bout_outcome);
        pc_write16(DUEL_DATA_SEGMENT, DUEL_EXIT_CODE, 1);
    }
    // The stack grows downwards, so adding 2 or 4 to sp removes a near or a far return address. A
    // wrong size in the map would leave the caller's stack shifted.
    cpu.sp = static_cast<uint16_t>(cpu.sp + it->second);
    return 1;
}

class DuelMain : public DuelRig {
  protected:
    DuelMain()
    {
        // DuelRig's constructor has already run and set the hand-over pointer. Tests can erase an
        // entry from this map to let the real routine run.
        skipped = {{duel_id(0x0121, 0x1533), 4}, {duel_id(0x236E), 2},         {duel_id(0x1BE2), 2},
                   {duel_id(0x0170, 0x1533), 4}, {duel_id(0x01AE, 0x1533), 4}, {duel_id(0x0594), 2},
                   {duel_id(0x0361), 2}};
        bout_outcome = DUEL_OPPONENT_FELLED;
        bouts = 0;
        runtime_hooks.duel_override_hook = skip_hook;
        // The hand-over segment is placed at 0:04F0 and the pointer's segment half is cleared, so
        // a correct pointer after a run shows that the program filled it in itself.
        pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
        put16(DUEL_HAND_OVER_POINTER + 2, 0);
        // Page n is given segment 7000h + n, so page 3 gets 7003h, and a mix-up between pages
        // shows in the recorded arguments. Other calls are answered with 0.
        answer = [](const DuelGfxCall& c) -> uint16_t {
            return c.entry == GFX_ALLOC_PAGE ? 0x7000 + c.args[0] : 0;
        };
    }
    int run_main()
    {
        return exit_status([] { duel_main(); });
    }
};

// Inputs first, then the skill and bias expected from them. The hand-over holds unsigned words, so
// the signed values are cast on the way in and back again on the way out.
struct SkillCase {
    int16_t difficulty, player, opponent, person;
    int16_t skill, bias;
};

TEST_F(DuelMain, TheOpponentsSkillAndPlanBiasFollowDifficultyAndSwordsmanship)
{
    // At difficulty 0 against a player of 50, an opponent of 50, 66 or 98 gets skill 0, 1 or 2. At
    // difficulty 4 with an opponent of 50, raising the player from 50 to 82 lowers the skill from
    // 7 to 6. The bias is -1 in the rows with skill 0 or 1 and in the row whose person word is -5,
    // which has skill 7.
    const SkillCase cases[] = {
        {0, 50, 66, 0, 1, -1}, {0, 0, 255, 0, 4, 0},   {3, 51, 50, 0, 5, 0}, {2, 67, 50, 0, 2, 0},
        {4, 82, 50, 0, 6, 0},  {0, 50, 50, 0, 0, -1},  {0, 50, 98, 0, 2, 0}, {3, 82, 50, 0, 4, 0},
        {4, 50, 50, 0, 7, 0},  {4, 50, 50, -5, 7, -1}, {1, 50, 50, 0, 2, 0},
    };
    for (const SkillCase& c : cases) {
        hand_over(hand_over::DIFFICULTY, static_cast<uint16_t>(c.difficulty));
        hand_over(hand_over::PLAYER_SWORDSMANSHIP, static_cast<uint16_t>(c.player));
        hand_over(hand_over::OPPONENT_SWORDSMANSHIP, static_cast<uint16_t>(c.opponent));
        hand_over(hand_over::OPPONENT_PERSON_WORD, static_cast<uint16_t>(c.person));
        bouts = 0;
        EXPECT_EQ(run_main(), 1);
        EXPECT_EQ(static_cast<int16_t>(get16(DUEL_OPPONENT_SKILL)), c.skill)
            << c.difficulty << " " << c.player << " " << c.opponent;
        EXPECT_EQ(static_cast<int16_t>(get16(DUEL_OPPONENT_PLAN_BIAS)), c.bias)
            << c.difficulty << " " << c.player << " " << c.opponent;
        // A program exit is thrown through the emulated calls, so sp and bp stay where the exit
        // found them. Putting them back gives the next case the same stack.
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

// `wounds` is the player's wound word going in, and `wounded` is what the same word must hold
// afterwards.
struct ResultCase {
    uint16_t outcome, wounds;
    uint16_t won, lost, withdrew, wounded;
};

TEST_F(DuelMain, TheOutcomeAndThePlayersWoundsGoBackIntoTheHandOver)
{
    // The wound word comes back as a flag, not a count: 4 and 2 both return as 1, and 0 stays 0.
    // The cases share one hand-over, so the second also shows that FIGHT_WON, set by the first, is
    // taken back to 0.
    const ResultCase cases[] = {{DUEL_OPPONENT_FELLED, 0, 1, 0, 0, 0},
                                {DUEL_PLAYER_FELLED, 4, 0, 1, 0, 1},
                                {DUEL_PLAYER_WITHDREW, 2, 0, 0, 1, 1},
                                {DUEL_OPPONENT_FELLED, 1, 1, 0, 0, 1}};
    for (const ResultCase& c : cases) {
        bout_outcome = c.outcome;
        bouts = 0;
        hand_over(hand_over::PLAYER_WOUNDED, c.wounds);
        EXPECT_EQ(run_main(), 1);
        EXPECT_EQ(bouts, 2) << "bouts until one has an outcome";
        EXPECT_EQ(hand_over(hand_over::FIGHT_WON), c.won);
        EXPECT_EQ(hand_over(hand_over::FIGHT_LOST), c.lost);
        EXPECT_EQ(hand_over(hand_over::FIGHT_WITHDREW), c.withdrew);
        EXPECT_EQ(hand_over(hand_over::PLAYER_WOUNDED), c.wounded);
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

TEST_F(DuelMain, TheSetUpRunsInTheProgramsOrder)
{
    hand_over(hand_over::JOYSTICK_PRESENT, 1);
    EXPECT_EQ(run_main(), 1);
    EXPECT_EQ(get16(DUEL_HAND_OVER_POINTER + 2), HAND_OVER_SEGMENT);
    EXPECT_EQ(get16(DUEL_JOYSTICK_ON), 1);
    EXPECT_EQ(get16(ClashBuilder::DRAW_RECORD + DUEL_RECORD_FONT), 3);
    // The whole gate list is compared, so an extra, missing or swapped call fails. Each page's
    // segment is set straight after its allocation, before the next page is asked for.
    std::vector<int> expected{GFX_SET_MODE_13H};
    for (int page = 0; page < 4; ++page) {
        expected.push_back(GFX_ALLOC_PAGE);
        expected.push_back(GFX_SET_PAGE_SEGMENT);
    }
    for (int g :
         std::initializer_list<int>{GFX_SET_PAGE_PALETTE, GFX_SET_PAGE_PALETTE, GFX_APPLY_PAGE_PALETTE,
                                    SDRV_INIT, GFX_SCREEN_OFF, GFX_APPLY_PAGE_PALETTE}) {
        expected.push_back(g);
    }
    EXPECT_EQ(gates, expected);
    auto segments = graphics_of(GFX_SET_PAGE_SEGMENT);
    EXPECT_EQ(segments[3].args[0], 3);
    EXPECT_EQ(segments[3].args[1], 0x7003);
    EXPECT_EQ(graphics_of(GFX_SET_PAGE_PALETTE)[1].args[1], DUEL_PAGE2_COLOURS);
    EXPECT_EQ(graphics_of(GFX_APPLY_PAGE_PALETTE).back().args[0], 0);
    // Offset 24h is 4 * 9, the vector of the keyboard interrupt.
    EXPECT_EQ(pc_read16(0, 0x24), 0) << "the unhook put back the vector it found";
}

TEST_F(DuelMain, ASceneOutsideTheThreeBackdropsGetsAClearedPageThree)
{
    // Scenes 0 and 2 must fill nothing, while 3 must fill page 3 with colour 0. The recorded calls
    // are cleared for each scene, since they would otherwise add up over the runs.
    for (uint16_t scene : {0, 2, 3}) {
        graphics.clear();
        hand_over(hand_over::DUEL_SCENE, scene);
        EXPECT_EQ(run_main(), 1);
        auto fills = graphics_of(GFX_FILL_PAGE);
        if (scene == 3) {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0].args[0], 3);
            EXPECT_EQ(fills[0].args[1], 0);
        } else {
            EXPECT_TRUE(fills.empty());
        }
        cpu.sp = 0xF000;
        cpu.bp = 0x1111;
    }
}

TEST_F(DuelMain, APageTheDriverCannotGiveEndsInTextModeWith255)
{
    // Page 2 gets segment 0, which the program must take as a failure. Pages 0 and 1 were already
    // given, hence the two segment calls expected below.
    answer = [](const DuelGfxCall& c) -> uint16_t {
        return c.entry == GFX_ALLOC_PAGE && c.args[0] != 2 ? 0x7000 + c.args[0] : 0;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_main(), MODULE_EXIT_FAILURE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clash: no memory for page 2\n");
    EXPECT_EQ(graphics_of(GFX_SET_PAGE_SEGMENT).size(), 2u) << "nothing set at segment 0";
}

TEST_F(DuelMain, ADuelEndingBeforeItsResultsHandsOnNoEarlierFights)
{
    // The three flags start at 1, so the zeros expected at the end can't be mere leftovers. They
    // must be cleared before the backdrop is loaded, because that failure ends the run before any
    // bout.
    hand_over(hand_over::FIGHT_WON, 1);
    hand_over(hand_over::FIGHT_LOST, 1);
    hand_over(hand_over::FIGHT_WITHDREW, 1);
    skipped.erase(duel_id(0x236E)); // the backdrop is loaded: no such file
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_main(), MODULE_EXIT_FILE_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clash: BACK1.PIC: No such file or directory\n");
    EXPECT_EQ(hand_over(hand_over::FIGHT_WON), 0);
    EXPECT_EQ(hand_over(hand_over::FIGHT_LOST), 0);
    EXPECT_EQ(hand_over(hand_over::FIGHT_WITHDREW), 0);
}

TEST_F(DuelMain, TheSeedIsTheHostsRandomWordElseTheClocksLow15Bits)
{
    // The rig's link leaves `random` unset, so this first call falls back to the clock.
    call(duel_seed_random, {});
    uint16_t from_clock = get16(10854);
    EXPECT_EQ(from_clock & 0x8000, 0);
    EXPECT_EQ(get16(10856), 0);
    // Static, so the pointer given to mod_duel_init stays valid after the test body. The host's
    // 12345h must be cut to its low word, 2345h, with 0 in the word above it.
    static FightModuleLink link{};
    link.random = [](void*) -> uint32_t { return 0x12345; };
    link.exit = [](void*, int code) { throw ProgramExit{code}; };
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &link);
    call(duel_seed_random, {});
    EXPECT_EQ(get16(10854), 0x2345);
    EXPECT_EQ(get16(10856), 0);
}

} // namespace
