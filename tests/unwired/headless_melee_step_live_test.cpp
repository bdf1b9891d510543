// The melee form's per-character step and its whole passes against the live
// update and main-loop steps: from the same data segment both leave the same
// bytes and enter the same routines in the same order, for the hero's input,
// walking, fights, falls, the others' turns by alert state, the noticing of
// the hero, routes, actions, the ending and the arrivals.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

#include "game/melee/characters/melee_characters.h"
#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {

// The run-time's members start here; the rig's stack lies in this range.
constexpr uint16_t RUN_TIME_FIRST = 0xE0D6;
// expect_same leaves out the bytes from STACK_LOW up to but not including STACK_HIGH, because the
// live routines use the stack in the data segment and the form runs on the host's own. A
// difference that falls in this range goes unreported, so no melee variable under test may lie
// here.
constexpr uint32_t STACK_LOW = 0xE000, STACK_HIGH = 0xF000;
// The form counts its rectangle copies here; the live melee leaves the word.
// The tick counter is the live timer's; the form takes it from its caller.

// The four input bytes the host gives the form: the ones the live melee
// finds in its segment.
uint32_t input_bytes = 0;
// Answers the bytes that set_input packed from the starting image. The argument is ignored, so
// repeated polls within one update or pass read the same input, as the live code does from its
// segment.
uint32_t poll_bytes(uint64_t)
{
    return input_bytes;
}
// Both polling entries share one function, so the form gets the same four bytes through either of
// them.
const HeadlessMeleeOps INPUT_OPS = {poll_bytes, poll_bytes, nullptr, nullptr, 0};

// One character's update, or (with `elapsed` ticks) one whole pass, from
// the scene with these characters and bytes.
struct StepCase {
    // Shown by SCOPED_TRACE when the case fails, so it should tell the cases of one test apart.
    const char* what;
    int i;
    std::vector<ScenePlace> places;
    std::vector<ScenePoke> pokes;
};
// There is no character index here, since a pass runs the main loop's steps over the whole scene.
// `elapsed` reaches the live side as a clock reading and the form as an argument.
struct PassCase {
    const char* what;
    uint16_t elapsed;
    std::vector<ScenePlace> places;
    std::vector<ScenePoke> pokes;
};

// Each case builds a fresh scene, lays its characters and bytes over it, and runs the live code
// and the form from that same image. expect_same then compares the routines entered and the
// resulting bytes. The live side is the reference: a case states no expected values of its own, so
// it proves agreement and not that a particular branch was reached.
class HeadlessMeleeStepLive : public HeadlessMeleeLeafLive {
  protected:
    // input_bytes is global and outlives the fixture, so it is cleared here to keep one test's
    // input out of the next.
    ~HeadlessMeleeStepLive() override { input_bytes = 0; }

    // Building kind 2 with rooms 0, 1, 2, 11, 12 and 13 open, sound off, a
    // stick table whose centre is no direction.
    static std::vector<uint8_t> scene()
    {
        // Everything not set below starts at zero, and a case's pokes are changes against that. A
        // case that needs a nonzero timer, flag or tag must poke it.
        std::vector<uint8_t> s(HEADLESS_MELEE_IMAGE_BYTES, 0);
        headless_melee_put_grid_tables(s);
        s[HM_BUILDING_KIND] = 2;
        s[MELEE_SOUND_SETTING] = 2;
        s[HM_RANDOM_SEED] = 0x35;
        s[HM_WALKING_STEP] = 1;
        s[HM_BASE_STEP_DELAY] = 3;
        s[HM_TIMERS_OFFSET] = HM_TIMERS;
        // Read as three rows of three, the codes run clockwise from 0 at the top middle to 7 at
        // the top left, with 8 in the centre. The facings in the cases use the same codes: 2 is
        // right and 6 is left.
        const uint8_t codes[9] = {7, 0, 1, 6, 8, 2, 5, 4, 3};
        for (int k = 0; k < 9; ++k) {
            s[HM_DIRECTION_TABLE + k] = codes[k];
        }
        // Room k stands at row k / 11 and column k % 11 of a grid of 7 by 7 blocks in a map 77
        // cells wide. Room 12 is row 1, column 1, so its first cell is 7 * 77 + 7 = 546. The six
        // rooms together make one open area, 21 cells wide and 14 high.
        for (int k : {0, 1, 2, 11, 12, 13}) {
            for (int r = 0; r < 7; ++r) {
                for (int c = 0; c < 7; ++c) {
                    s[MELEE_BUILDING_MAP + (7 * (k / 11) + r) * 77 + 7 * (k % 11) + c] = 1;
                }
            }
        }
        return s;
    }
    void expect_same_update(const std::vector<uint8_t>& start, int i)
    {
        // The input must be in place before the form runs, because the form polls for it while the
        // live update reads it from the image.
        set_input(start);
        LeafOutcome l = live(start, melee_update_character, {static_cast<uint16_t>(i)});
        // The update gives no answer, so the lambda returns 0 and the comparison rests on the
        // image and the reports.
        LeafOutcome h = form(start, [i] {
            headless_melee_init(data_segment_image, &INPUT_OPS);
            headless_melee_update_character(i);
            return 0;
        });
        expect_same(start, l, h);
    }
    // One pass of the live main loop's steps against headless_melee_run.
    void expect_same_pass(const std::vector<uint8_t>& start, uint16_t elapsed)
    {
        set_input(start);
        // The word is stored low byte first. It is read from the starting image, before any live
        // step can change it.
        auto last = static_cast<uint16_t>(start[HM_LAST_TICK_COUNT] | start[HM_LAST_TICK_COUNT + 1] << 8);
        // The live wait step is answered with the old count plus `elapsed`, cut to 16 bits. From
        // 0xFFF0 with 300 ticks this is 0x011C, so the wrapped counter is covered as well.
        wait_answer = [last, elapsed](uint16_t) { return static_cast<uint16_t>(last + elapsed); };
        LeafOutcome l{start, {}, 0};
        // The order of this list is part of the test: the reports are joined in it and must match
        // the order in which headless_melee_run enters the same routines. Moving a step would also
        // change the image that the later ones start from.
        for (void (*step)() : {melee_update_characters, melee_routes_step, melee_actions_step,
                               melee_redraw_step, melee_wait_step, melee_update_music_mode,
                               melee_arrivals_step, melee_noticing_pass, melee_keyboard_commands}) {
            // Each step starts from the image the one before it left, so the separate calls add up
            // to one pass. `start` itself stays untouched for the form.
            LeafOutcome part = live(l.image, step, {});
            l.image = part.image;
            l.reports.insert(l.reports.end(), part.reports.begin(), part.reports.end());
        }
        // The value -1 is neither of the two accepted answers, so the last check also fails if the
        // lambda did not run.
        int ended = -1;
        LeafOutcome h = form(start, [elapsed, &ended] {
            headless_melee_init(data_segment_image, &INPUT_OPS);
            ended = headless_melee_run(elapsed);
            return 0;
        });
        expect_same(start, l, h);
        // The answer must be exactly 1 when the live steps left the end flag nonzero, and exactly
        // 0 otherwise.
        EXPECT_EQ(ended, l.image[HM_END_FLAG] != 0 ? 1 : 0) << "run's answer";
    }

    void expect_same_updates(const std::vector<StepCase>& cases)
    {
        for (const StepCase& c : cases) {
            SCOPED_TRACE(c.what);
            // A new scene for each case keeps the bytes one case changes from reaching the next.
            // The pokes are laid over it, so they may replace the scene's own settings, such as
            // the building kind.
            std::vector<uint8_t> s = scene();
            headless_melee_lay_out(s, c.places, c.pokes);
            expect_same_update(s, c.i);
        }
    }
    void expect_same_passes(const std::vector<PassCase>& cases)
    {
        for (const PassCase& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> s = scene();
            headless_melee_lay_out(s, c.places, c.pokes);
            expect_same_pass(s, c.elapsed);
        }
    }

  private:
    static void set_input(const std::vector<uint8_t>& start)
    {
        // The first input byte goes into the low end of the word. With 61 in the first byte and
        // -61, stored as 195, in the second, the form receives 0xC33D.
        input_bytes = static_cast<uint32_t>(start[HM_INPUT] | start[HM_INPUT + 1] << 8 |
                                            start[HM_INPUT + 2] << 16 | start[HM_INPUT + 3] << 24);
    }
    static void expect_same(const std::vector<uint8_t>& start, const LeafOutcome& l, const LeafOutcome& h)
    {
        // Only the live list is filtered. The live code enters run-time members that the form has
        // no counterpart for, while a report from the form at such an offset would count as a
        // difference.
        std::vector<uint16_t> entered;
        for (uint16_t offset : l.reports) {
            if (offset < RUN_TIME_FIRST) {
                entered.push_back(offset);
            }
        }
        if (h.reports != entered) {
            // k becomes the first index where the lists part, or the length of the shorter one
            // when it is a prefix of the other.
            size_t k = 0;
            while (k < h.reports.size() && k < entered.size() && h.reports[k] == entered[k]) {
                ++k;
            }
            std::ostringstream around;
            around << std::hex;
            // Prints up to three reports before the difference, the differing one and three after
            // it. The test k >= 3 keeps the unsigned subtraction from wrapping: with k = 1 the
            // window is 0 to 4. A place past the end of a list prints as 0.
            for (size_t n = k >= 3 ? k - 3 : 0; n < k + 4; ++n) {
                around << " " << (n < h.reports.size() ? h.reports[n] : 0) << "/"
                       << (n < entered.size() ? entered[n] : 0);
            }
            // This failure does not stop the function, so the images are still compared and both
            // kinds of difference can show in one run.
            ADD_FAILURE() << "reports differ at " << k << " of " << h.reports.size() << "/" << entered.size()
                          << " (form/live):" << around.str();
        }
        for (uint32_t k = 0; k < HEADLESS_MELEE_IMAGE_BYTES; ++k) {
            // Besides the stack, two words are exempt, each as two bytes: the copy count and the
            // tick counter, which the two sides treat differently by design.
            bool kept = (k >= STACK_LOW && k < STACK_HIGH) || k == HM_COPY_COUNT || k == HM_COPY_COUNT + 1 ||
                        k == HM_TICK_COUNTER || k == HM_TICK_COUNTER + 1;
            if (!kept && h.image[k] != l.image[k]) {
                ADD_FAILURE() << "DS:" << k << " form " << int{h.image[k]} << " live " << int{l.image[k]}
                              << " (was " << int{start[k]} << ")";
                // Stops at the first differing byte, since one wrong step can change many bytes
                // after it.
                break;
            }
        }
    }
};

// Room k's tag on floor 0.
ScenePoke tag(int room, int t)
{
    // A room record takes 7 bytes and the tag is its byte 3, so tag(12, 9) writes 9 at 87 bytes
    // past HM_ROOM_RECORDS.
    return {HM_ROOM_RECORDS + 7 * room + 3, t};
}

// Apart from the fall seen by the others, which updates character 2, these cases update character
// 0, the hero. The inputs 60 and 61 stand on either side of the stick's threshold, and the
// sub-step cases take a step in its middle and at its last pixel.
TEST_F(HeadlessMeleeStepLive, TheHerosTurnAndFallsAgreeWithTheLiveUpdate)
{
    const std::vector<StepCase> cases = {
        {"standing, no input", 0, {{0, 3, 3, 2, 2}}, {}},
        {"x 61: right", 0, {{0, 3, 3, 2, 2}}, {{HM_INPUT, 61}}},
        {"x 61, y -61: up-right", 0, {{0, 3, 3, 2, 0}}, {{HM_INPUT, 61}, {HM_INPUT + 1, -61}}},
        {"x 60: the centre", 0, {{0, 3, 3, 2, 0}}, {{HM_INPUT, 60}, {HM_WALL_BUMP, 1}, {14720, 8}}},
        {"a stick present reads as at rest", 0, {{0, 3, 3, 2, 0}}, {{82, 1}, scene_word(33068, 0x1234)}},
        {"mid-step", 0, {{0, 3, 3, 2, 2}}, {{HM_SUB_STEP, 2}, {HM_WALK_FRAME, 3}}},
        {"the step's last pixel", 0, {{0, 3, 3, 2, 2}}, {{HM_SUB_STEP, 1}, {HM_INPUT + 1, 100}}},
        {"fire with nothing to do: the wish to engage", 0, {{0, 3, 3, 2, 2}}, {{HM_INPUT + 2, 1}}},
        {"a pending engage",
         0,
         {{0, 3, 3, 2, 2}, {2, 3, 5, 2, 6}},
         {{HM_PENDING_FLAG, 1}, {HM_NOTICED_HERO + 2, 1}}},
        {"the step timer runs", 0, {{0, 3, 3, 2, 2}}, {scene_word(HM_STEP_TIMER, 5), {HM_INPUT, 100}}},
        {"the gate timer runs",
         0,
         {{0, 3, 3, 2, 2}},
         {scene_word(HM_UPDATE_GATE_TIMER, 1), {HM_INPUT + 3, 1}}},
        {"slow ground, wounds and a turned facing",
         0,
         {{0, 3, 3, 2, 2}},
         {{MELEE_BUILDING_MAP + 3 * 77 + 3, 4}, {HM_MOVE_DIR, 3}, {HM_WOUNDS, 1}, {HM_BASE_STEP_DELAY, 100}}},
        {"others noticing the hero in his hall",
         0,
         {{0, 3, 3, 2, 2}, {1, 3, 9, 1, 6}, {2, 10, 3, 2, 0}, {3, 10, 10, 1, 0}},
         {tag(0, 5), tag(1, 5), tag(11, 6), {HM_CHARACTER_LEVEL + 1, 2}, {HM_LEVEL, 3}}},
        {"a fall seen by the others",
         2,
         {{0, 3, 10, 2, 2}, {2, 3, 3, 2, 2}, {3, 3, 5, 1, 2}, {5, 10, 3, 2, 2}},
         {{HM_WOUNDS + 2, 2}, {HM_NOTICED_HERO + 3, 1}, {HM_CHARACTER_LEVEL + 3, 7}}},
        {"the hero falls", 0, {{0, 3, 10, 2, 2}}, {{HM_WOUNDS, 3}, {HM_LAST_ATTACKER_MODE, 1}}},
        {"a delay run out raises the alarm",
         0,
         {{0, 3, 3, 2, 2}, {1, 10, 10, 1, 6}},
         {{HM_WITNESS + 1, 1}, {HM_LEVEL, 9}}},
        {"the alarm raised: a new delay is shorter",
         0,
         {{0, 3, 3, 2, 2}, {1, 10, 10, 1, 6}},
         {{HM_ALARM_RAISED, 1}, {13354, 1}}},
    };
    expect_same_updates(cases);
}

TEST_F(HeadlessMeleeStepLive, FightsAndTheOthersTurnsAgreeWithTheLiveUpdate)
{
    // A place gives the character, its row, column, state and facing. The cases take states 1 to 4
    // and one beyond them, 7, so that the fall-through for an unlisted state is compared too.
    // Flags such as HM_NOTICED_HERO hold a byte per character, but the turn count holds a word, so
    // character 1's count lies 2 bytes in.
    const std::vector<StepCase> cases = {
        {"inactive", 3, {}, {}},
        {"frozen", 3, {{3, 3, 3, 2, 2}}, {{29533 + 3, 1}}},
        {"calm in a room", 1, {{0, 10, 10, 2, 2}, {1, 3, 3, 1, 2}}, {}},
        {"calm in a hall", 1, {{0, 10, 10, 2, 2}, {1, 3, 3, 1, 2}}, {tag(0, 4)}},
        {"hostile", 2, {{0, 3, 10, 2, 2}, {2, 3, 3, 2, 2}}, {{HM_NOTICED_HERO + 2, 1}}},
        {"posted, waiting", 2, {{0, 10, 10, 2, 2}, {2, 3, 3, 3, 2}}, {{44613 + 2, 2}, {40480 + 0, 13}}},
        {"posted, its patience gone", 2, {{0, 10, 10, 2, 2}, {2, 3, 3, 3, 2}}, {{40480 + 0, 13}}},
        {"gone", 4, {{0, 10, 10, 2, 2}, {4, 3, 3, 4, 2}}, {}},
        {"a state above 4", 4, {{0, 10, 10, 2, 2}, {4, 3, 3, 7, 2}}, {}},
        {"turned to the hero, close", 2, {{0, 3, 5, 2, 6}, {2, 3, 3, 2, 0}}, {{HM_FACE_HERO + 2, 1}}},
        {"turned to the hero, noticed, further off",
         2,
         {{0, 3, 12, 2, 6}, {2, 3, 3, 2, 0}},
         {{HM_FACE_HERO + 2, 1}, {HM_NOTICED_HERO + 2, 1}}},
        {"the turn count flips the side",
         1,
         {{0, 10, 10, 2, 2}, {1, 3, 3, 4, 2}},
         {scene_word(HM_TURN_COUNT + 2, 99)}},
        {"the kind-6 target in view, noticed",
         6,
         {{0, 10, 10, 2, 2}, {6, 3, 3, 1, 2}},
         {{HM_MISSION_KIND, 6}, {HM_NOTICED_HERO + 6, 1}}},
        {"a fight beginning",
         2,
         {{0, 3, 5, 2, 6}, {2, 3, 3, 2, 2}},
         {{HM_IN_FIGHT + 2, 1}, {HM_FIGHT_STATE + 2, 1}, {HM_FACE_HERO + 2, 1}}},
        {"a blow", 2, {{0, 3, 4, 2, 6}, {2, 3, 3, 2, 2}}, {{HM_IN_FIGHT + 2, 1}, {HM_FIGHT_STATE + 2, 10}}},
        {"the hero strikes",
         0,
         {{0, 3, 3, 2, 2}, {2, 3, 4, 2, 6}},
         {{HM_IN_FIGHT, 1}, {HM_FIGHT_STATE, 10}, scene_word(HM_STEP_TIMER, 5)}},
    };
    expect_same_updates(cases);
}

// The building with floors, a room objective and an outcome, so that an
// ending freezes everyone.
std::vector<ScenePoke> floors()
{
    // This replaces the kind 2 that scene() sets.
    std::vector<ScenePoke> pokes = {{HM_BUILDING_KIND, 1}};
    // The stairs rooms are words, one per floor. 255 matches none of the rooms opened in scene(),
    // so a floor has no stairs until a case adds its own word. Such a word must come after these
    // in the joined list, because the later poke has to win.
    for (int f = 0; f < 3; ++f) {
        pokes.push_back(scene_word(HM_STAIRS_UP_ROOM + 2 * f, 255));
        pokes.push_back(scene_word(HM_STAIRS_DOWN_ROOM + 2 * f, 255));
    }
    pokes.push_back({HM_MISSION_KIND, 3});
    pokes.push_back({13486 + 3, 1}); // a room objective
    pokes.push_back({74, 1});        // an outcome: the ending freezes everyone
    return pokes;
}

// In the building with floors: the stairs room, the objective and the hero's
// fire on the mission's object.
TEST_F(HeadlessMeleeStepLive, StairsObjectiveAndFireAgreeWithTheLiveUpdate)
{
    // The last four cases leave out floors() and so stay in building kind 2. Cells are stored as
    // row * 77 + column: 3 * 77 + 7 is four columns to the right of the hero at row 3, column 3,
    // and 4 * 77 + 4 is diagonally next to him.
    const std::vector<StepCase> cases = {
        {"in the stairs room, away from the stairs",
         0,
         {{0, 3, 3, 2, 4}},
         scene_pokes({floors(), {scene_word(HM_STAIRS_UP_ROOM, 0)}})},
        {"the objective's hall reached",
         0,
         {{0, 3, 3, 2, 2}},
         scene_pokes({floors(), {{13484, 1}, {44550, 1}, tag(0, 7), tag(1, 7)}})},
        {"the objective's hall beside, through an open side",
         0,
         {{0, 3, 6, 2, 2}},
         scene_pokes({floors(), {{13484, 1}, {44550, 1}, tag(1, 7)}})},
        {"the objective on another floor",
         0,
         {{0, 3, 3, 2, 2}},
         scene_pokes({floors(), {{13484, 1}, {29540, 1}, tag(0, 7)}})},
        {"the mission's target beside the hero",
         0,
         {{0, 3, 3, 2, 2}, {6, 3, 5, 1, 6}},
         scene_pokes({floors(), {{13486 + 3, 0}, {HM_NOTICED_HERO + 6, 1}, {HM_FROZEN + 6, 1}}})},
        {"fire while carrying the object", 0, {{0, 3, 3, 2, 2}}, {{HM_ITEM, 4}, {HM_INPUT + 2, 1}}},
        {"fire with the object in the mission's hall",
         0,
         {{0, 3, 3, 2, 2}},
         {{HM_ITEM, 1}, {39828, 3}, tag(0, 3), {HM_INPUT + 3, 1}}},
        {"fire facing the object",
         0,
         {{0, 3, 3, 2, 2}},
         {{HM_MISSION_KIND, 2},
          {13422 + 2, 1},
          {13470 + 1, 1},
          scene_word(30110 + 8 + 2, 3 * 77 + 7),
          {HM_INPUT + 2, 1}}},
        {"fire beside the object to pick up",
         0,
         {{0, 3, 3, 2, 2}},
         {{HM_MISSION_KIND, 2},
          {13486 + 2, 1},
          {13422 + 2, 1},
          {13450 + 1, 1},
          scene_word(30110 + 8 + 2, 4 * 77 + 4),
          {HM_INPUT + 2, 1}}},
    };
    expect_same_updates(cases);
}

// Up and down with the floor left saved and the new one built.
TEST_F(HeadlessMeleeStepLive, TheStairsAgreeWithTheLiveUpdate)
{
    // Both ends of a staircase are set. Going up, floor 0 has its stairs in room 0 and floor 1 has
    // the matching way down in room 12. Going down starts on floor 1 in room 0 and arrives by the
    // stairs of floor 0 in room 13.
    const std::vector<StepCase> cases = {
        {"up the stairs",
         0,
         {{0, 5, 3, 2, 4}, {2, 10, 10, 1, 0}},
         scene_pokes(
             {floors(), {scene_word(HM_STAIRS_UP_ROOM, 0), scene_word(HM_STAIRS_DOWN_ROOM + 2, 12)}})},
        {"down the stairs",
         0,
         {{0, 1, 3, 2, 0}},
         scene_pokes({floors(),
                      {{HM_CURRENT_FLOOR, 1},
                       scene_word(HM_STAIRS_DOWN_ROOM + 2, 0),
                       scene_word(HM_STAIRS_UP_ROOM, 13)}})},
    };
    expect_same_updates(cases);
}

// ---- Whole passes ---------------------------------------------------------------------

// Arrivals on: a mission that brings people in, rooms left to fill.
std::vector<ScenePoke> arrivals(int mission)
{
    // One byte per mission from 13486 on is set for the given mission. The mission 19 case puts it
    // back to 0 with a later poke, so the order of the joined lists matters here too.
    return {{HM_MISSION_KIND, mission},
            {13486 + mission, 1},
            scene_word(13374, 10),
            {13390, 2}, // slots 3 to 6 take newcomers
            {HM_LEVEL, 4}};
}

TEST_F(HeadlessMeleeStepLive, PassesAgreeWithTheLiveMainLoopSteps)
{
    // In the case of 300 ticks the pass counts the low byte, 300 - 256 = 44. The timer and the
    // ending's counter start at 50, which 44 leaves above zero and 300 would not, so a form that
    // used the full count would differ. The arrival cases vary one condition at a time: the
    // mission, the delay, the level, the free slots and the alarm.
    const std::vector<PassCase> cases = {
        {"a quiet pass", 3, {{0, 3, 3, 2, 2}}, {}},
        {"no tick", 0, {{0, 3, 3, 2, 2}}, {{HM_ENDING_STAGE, 2}, {HM_ENDING_COUNTER, 5}}},
        {"300 ticks count 44",
         300,
         {{0, 3, 3, 2, 2}},
         {scene_word(HM_LAST_TICK_COUNT, 0xFFF0),
          scene_word(HM_TIMERS + 2 * 30, 50),
          {HM_ENDING_STAGE, 2},
          {HM_ENDING_COUNTER, 50}}},
        {"the ending's counter runs out",
         7,
         {{0, 3, 3, 2, 2}},
         {{HM_ENDING_STAGE, 2}, {HM_ENDING_STARTED, 1}, {HM_ENDING_COUNTER, 5}}},
        {"stage 0 ends the melee", 1, {{0, 3, 3, 2, 2}}, {{HM_ENDING_STARTED, 1}}},
        {"a route build in progress", 2, {{0, 3, 3, 2, 2}, {1, 3, 10, 1, 6}}, {{HM_ENDING_STAGE, 2}}},
        {"the route map stale",
         2,
         {{0, 3, 3, 2, 2}},
         {{30590, 1}, {HM_ROUTE_MAP_STALE, 1}, {HM_ROUTE_MAP_ROOM, 5}, {HM_ENDING_STAGE, 2}}},
        {"an action in flight and one waiting for the redraw",
         4,
         {{0, 3, 3, 2, 2}, {2, 3, 10, 2, 6}},
         {{39664 + 0, 3}, {39664 + 2, 2}, {30590, 1}, {HM_ENDING_STAGE, 2}}},
        {"others in sight and an alarm flash pending",
         2,
         {{0, 3, 3, 2, 2}, {1, 3, 9, 1, 6}, {2, 10, 3, 2, 0}},
         {tag(0, 5), tag(1, 5), {30590, 1}, {HM_ENDING_STAGE, 2}, {13365, 1}, {68, 1}}},
        {"an arrival at the border",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({arrivals(3), {{30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"a guard at the border in mission 27",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({arrivals(27), {{30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"a hider in mission 19",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({arrivals(19), {{13486 + 19, 0}, {30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"the delay running, nobody about",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({arrivals(3), {scene_word(40334, 40), {30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"the delay running, someone about",
         2,
         {{0, 3, 3, 2, 2}, {1, 10, 10, 1, 6}},
         scene_pokes({arrivals(3), {scene_word(40334, 40), {30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"a level above 8",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({arrivals(3), {{HM_LEVEL, 12}, {30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"every slot taken",
         2,
         {{0, 3, 3, 2, 2}, {3, 10, 6, 4, 0}, {4, 10, 7, 4, 0}, {5, 10, 8, 4, 0}, {6, 10, 9, 4, 0}},
         scene_pokes({arrivals(3), {{30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"a newcomer in the building with floors, the alarm raised",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes(
             {floors(),
              arrivals(3),
              {{HM_ALARM_RAISED, 1}, tag(2, 9), tag(12, 9), tag(13, 9), {30590, 1}, {HM_ENDING_STAGE, 2}}})},
        {"a newcomer in the building with floors by chance",
         2,
         {{0, 3, 3, 2, 2}},
         scene_pokes({floors(),
                      arrivals(3),
                      {{HM_LEVEL, 8}, tag(2, 9), tag(12, 9), tag(13, 9), {30590, 1}, {HM_ENDING_STAGE, 2}}})},
    };
    expect_same_passes(cases);
}

} // namespace
