// The melee form's frame alone, on a zeroed data image with the fields each
// case needs: its random numbers, the host record's input, clock and seed,
// the elapsed count, the ending's countdown and the reports of a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/unwired/headless_melee_leaf_rig.h"
#include "unwired/headless_melee_internal.h"

namespace {

// Drives the frame, timer pass and per-character update on a data image whose fields are set by
// hand, then checks the fields left behind and the ordered list of report codes. The usual path is
// to write fields, start the trace, make one call and compare both. Where a table of cases shares
// one image, the loop zeroes it first, which also wipes what quiet() wrote, so the starting fields
// have to be written again after the fill. Tests that need a host pass a record of callbacks to
// headless_melee_init, and the callbacks find their state through user_data.
class HeadlessMeleeFrame : public HeadlessMeleeImage {
  protected:
    // Everyone out, the route slot built, a redraw pause running, the ending
    // counting down, no arrivals: a pass touches only the frame's own fields.
    void quiet()
    {
        // The image itself holds the offset of the timer table. After a zero fill this word would
        // be 0, not the place where the tests put their timer words.
        put16(HM_TIMERS_OFFSET, HM_TIMERS);
        put8(HM_ROUTE_VALID, 1);
        put16(HM_REDRAW_PAUSE, 5);
        put8(HM_ENDING_STAGE, 2);
        // High enough that a pass of a few ticks doesn't run the counter out. Only a pass of 200
        // ticks or more reloads it, which the 255-tick case below does on purpose.
        put8(HM_ENDING_COUNTER, 200);
        put8(HM_BUILDING_KIND, 2);
    }
    // One update of character i reports the update, the frozen test and the
    // fall test, then `after`.
    void expect_update_reports(int i, const std::vector<uint16_t>& after, const char* what)
    {
        // Has to come after the fields are set and right before the update, because the comparison
        // is against the whole list.
        trace();
        headless_melee_update_character(i);
        std::vector<uint16_t> want = {0x1230, 0x3AFA, 0x13B8};
        want.insert(want.end(), after.begin(), after.end());
        // The whole vector is compared, so a missing, extra or reordered report fails. An empty
        // `after` therefore states that the update stopped after its three opening reports.
        EXPECT_EQ(reports, want) << what;
    }
};

// ---- Random numbers ---------------------------------------------------------------

TEST_F(HeadlessMeleeFrame, RandomStepsTheRunTimeSeedInTheImage)
{
    // Only the low word is set; the high word is 0 from the zeroed image, so the 32-bit seed is
    // 4660. The first step gives 4660 * 214013 + 2531011 = 999831591, whose high word, 15256, is
    // the first number drawn.
    put16(HM_RANDOM_SEED, 0x1234);
    uint32_t seed = 0x1234;
    for (int k = 0; k < 5; ++k) {
        // The unsigned 32-bit product wraps modulo 2^32, and the later steps depend on that wrap.
        // Signed arithmetic would overflow here.
        seed = seed * 214013u + 2531011u;
        EXPECT_EQ(headless_melee_random(), (seed >> 16) & 0x7FFF) << k;
    }
    // The seed is kept as two words, low word first. The result drops bit 31 of the seed, but the
    // stored high word keeps it.
    EXPECT_EQ(u16(HM_RANDOM_SEED), seed & 0xFFFF);
    EXPECT_EQ(u16(HM_RANDOM_SEED + 2), seed >> 16);
}

TEST_F(HeadlessMeleeFrame, RandomBelowTakesTheSignedRemainderAndDrawsEvenForZero)
{
    struct Case {
        int n;
        const char* what;
    };
    const Case cases[] = {
        {0, "zero: the divide handler's 0"}, {1, "one"},         {7, "seven"}, {-7, "below 0: |n|"},
        {0xFFF9, "the word FFF9h is -7"},    {0x8000, "-32768"}, {-1, "-1"},   {0x10007, "only the low word"},
    };
    // Seed 99 steps to 23718298, whose high word is 361, so each case divides the same draw. A
    // divisor of 7, -7, FFF9h or 10007h leaves 361 - 357 = 4, 1 and -1 leave 0, and 8000h leaves
    // 361 itself.
    for (const Case& c : cases) {
        put16(HM_RANDOM_SEED, 99);
        put16(HM_RANDOM_SEED + 2, 0);
        uint32_t seed = 99u * 214013u + 2531011u;
        int draw = static_cast<int>((seed >> 16) & 0x7FFF);
        // The divisor is cut to its low word first and only then read as signed, so 10007h becomes
        // 7 and FFF9h becomes -7. The negation below is done in int, so -32768 turns into 32768
        // without overflow.
        int16_t divisor = static_cast<int16_t>(static_cast<uint16_t>(c.n));
        int want = divisor == 0 ? 0 : draw % (divisor < 0 ? -divisor : divisor);
        trace();
        EXPECT_EQ(hm_random_below(c.n), want) << c.what;
        EXPECT_EQ(reports, std::vector<uint16_t>{0x170E}) << c.what;
        // Checked for n = 0 as well: the sequence advances by one step whatever the divisor, so a
        // caller that asks for 0 still shifts the numbers drawn after it.
        EXPECT_EQ(u16(HM_RANDOM_SEED + 2), seed >> 16) << c.what << ": the seed moved";
    }
}

TEST_F(HeadlessMeleeFrame, SeedAndClockGoThroughTheRecordWhenItHasTheField)
{
    struct Host {
        uint16_t seen = 0;
        int seeds = 0;
    } host;
    HeadlessMeleeOps ops{};
    // The callbacks are captureless lambdas, as plain function pointers require, so the only way
    // back to `host` is its address carried as an integer. `host` has to outlive every call that
    // may reach a callback.
    ops.user_data = reinterpret_cast<uint64_t>(&host);
    ops.seed_notify = [](uint64_t u, uint16_t seed) {
        auto* h = reinterpret_cast<Host*>(u);
        h->seen = seed;
        ++h->seeds;
    };
    ops.clock_millis = [](uint64_t) -> uint16_t { return 0xBEEF; };
    headless_melee_init(image.data(), &ops);
    // A non-zero high word is planted so that the check for 0 below proves that seeding clears it
    // and doesn't just set the low word.
    put16(HM_RANDOM_SEED + 2, 0x5555);
    EXPECT_EQ(headless_melee_seed_random(321), 0);
    EXPECT_EQ(host.seen, 321);
    EXPECT_EQ(host.seeds, 1);
    EXPECT_EQ(u16(HM_RANDOM_SEED), 321);
    EXPECT_EQ(u16(HM_RANDOM_SEED + 2), 0);

    // The filler makes untouched bytes visible: the clock record has to write all ten bytes, with
    // zeros around the clock word. That word sits at offset 4, low byte first, so BEEFh appears as
    // EFh, BEh.
    for (int k = 0; k < 10; ++k) {
        put8(1000 + k, 0xAA);
    }
    EXPECT_EQ(headless_melee_clock_record(1000), 0);
    const uint8_t want[10] = {0, 0, 0, 0, 0xEF, 0xBE, 0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(u8(1000 + k), want[k]) << k;
    }
    EXPECT_EQ(u8(1010), 0);

    // The record is changed in place with no second init. The expectations below hold only if the
    // callbacks are looked up in the caller's record at call time, so `ops` has to stay alive and
    // a field may be cleared between calls.
    ops.clock_millis = nullptr;
    ops.seed_notify = nullptr;
    // A stale clock value, so that the 0 expected next must have been written by a call that has
    // no clock to ask.
    put16(1004, 0x1111);
    EXPECT_EQ(headless_melee_clock_record(1000), 0);
    EXPECT_EQ(u16(1004), 0);
    EXPECT_EQ(headless_melee_seed_random(7), 0);
    EXPECT_EQ(host.seeds, 1);
    EXPECT_EQ(u16(HM_RANDOM_SEED), 7);

    // The record at the top of the segment wraps to its start.
    headless_melee_init(image.data(), nullptr);
    // With the record at FFFCh the clock word falls at FFFCh + 4 = 10000h, which is offset 0 in a
    // 16-bit segment. The planted 7777h shows that the word really lands there.
    put16(0, 0x7777);
    EXPECT_EQ(headless_melee_clock_record(0xFFFC), 0);
    EXPECT_EQ(u16(0), 0);
}

// ---- The host's input ----------------------------------------------------------------

TEST_F(HeadlessMeleeFrame, PollFillsTheFourInputBytesFromTheChosenField)
{
    HeadlessMeleeOps ops{};
    // With user_data at 0 the exclusive-or leaves the constant as it is. If another value were
    // passed to the callback, the four bytes below would differ.
    ops.poll_direction = [](uint64_t u) -> uint32_t { return static_cast<uint32_t>(u) ^ 0x11223344u; };
    ops.poll_fire = [](uint64_t) -> uint32_t { return 0x01020304u; };
    ops.user_data = 0;
    headless_melee_init(image.data(), &ops);
    // An argument of 0 polls the direction, and any of the non-zero values used here polls fire.
    // The 32-bit answer is stored low byte first, so 11223344h puts 44h in the first input byte.
    headless_melee_poll_input(0);
    EXPECT_EQ(u8(HM_INPUT), 0x44);
    EXPECT_EQ(u8(HM_INPUT + 1), 0x33);
    EXPECT_EQ(u8(HM_INPUT + 2), 0x22);
    EXPECT_EQ(u8(HM_INPUT + 3), 0x11);
    headless_melee_poll_input(5);
    EXPECT_EQ(u16(HM_INPUT), 0x0304);
    EXPECT_EQ(u16(HM_INPUT + 2), 0x0102);

    // A record that lacks the callback counts as an answer of 0. The bytes of the previous fire
    // poll are still in the image, so the zeros show that they were overwritten and not merely
    // left alone.
    ops.poll_fire = nullptr;
    headless_melee_poll_input(1);
    EXPECT_EQ(u16(HM_INPUT), 0);
    EXPECT_EQ(u16(HM_INPUT + 2), 0);

    headless_melee_init(image.data(), nullptr);
    for (int fire : {0, 1}) {
        put16(HM_INPUT, 0xFFFF);
        put16(HM_INPUT + 2, 0xFFFF);
        headless_melee_poll_input(fire);
        EXPECT_EQ(u16(HM_INPUT), 0) << fire;
        EXPECT_EQ(u16(HM_INPUT + 2), 0) << fire;
    }
}

// ---- The frame and timer passes -------------------------------------------------------

TEST_F(HeadlessMeleeFrame, RunCountsTheElapsedTicksAsAByte)
{
    struct Case {
        uint16_t elapsed, last;
        int ticks;
    };
    // The tick clock advances by the full word, but the pass works on the low byte of the elapsed
    // count only. 300 elapsed moves the clock from 7 to 307 yet gives 300 - 256 = 44 ticks, and
    // 256 gives none. In the third case the clock itself wraps: FFF0h + 44 = 001Ch.
    const Case cases[] = {{0, 500, 0},  {1, 500, 1}, {44, 0xFFF0, 44},
                          {300, 7, 44}, {256, 7, 0}, {255, 0, 255}};
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        quiet();
        put16(HM_LAST_TICK_COUNT, c.last);
        put16(HM_FRAME_COUNT, 10);
        put16(HM_TICK_TOTAL, 1000);
        // Three words probe the timer table: one inside it, the last one at index 76, and one just
        // past the end that must not move. Timers stop at 0, so 255 ticks take the 100 to 0 and no
        // further.
        put16(HM_TIMERS + 2 * 20, 100);
        put16(HM_TIMERS + 2 * 76, 2);
        put16(HM_TIMERS + 2 * 77, 9); // beyond the 77 words
        trace();
        EXPECT_EQ(headless_melee_run(c.elapsed), 0) << c.elapsed;
        auto now = static_cast<uint16_t>(c.last + c.elapsed);
        EXPECT_EQ(u16(HM_TICK_COUNTER), now) << c.elapsed;
        EXPECT_EQ(u16(HM_LAST_TICK_COUNT), now) << c.elapsed;
        EXPECT_EQ(u16(HM_FRAME_COUNT), 11) << c.elapsed;
        EXPECT_EQ(u16(HM_TICK_TOTAL), 1000 + c.ticks) << c.elapsed;
        EXPECT_EQ(u16(HM_TIMERS + 2 * 20), 100 - std::min(c.ticks, 100)) << c.elapsed;
        EXPECT_EQ(u16(HM_TIMERS + 2 * 76), 2 - std::min(c.ticks, 2)) << c.elapsed;
        EXPECT_EQ(u16(HM_TIMERS + 2 * 77), 9) << c.elapsed;
        // The ending counter takes the ticks in one subtraction and not tick by tick. With 255
        // ticks it runs out and is reloaded with 60; the surplus of 55 is not taken from the new
        // period.
        EXPECT_EQ(u8(HM_ENDING_COUNTER), c.ticks >= 200 ? 60 : 200 - c.ticks) << c.elapsed;
        EXPECT_EQ(count_of(0x07C2), c.ticks) << c.elapsed;
        EXPECT_EQ(headless_pass_count, 0) << c.elapsed;
    }
}

TEST_F(HeadlessMeleeFrame, EndingCountsDownInPeriodsOfSixtyTicks)
{
    struct Case {
        uint8_t stage, started, counter;
        uint16_t elapsed;
        uint8_t want_stage, want_counter;
        uint16_t want_periods;
        int result;
        const char* what;
    };
    // A run-out reloads the counter with 60 and takes one from the period count whether or not the
    // ending has started; only a started ending also drops a stage. For example, stage 2 with
    // counter 5 and 7 ticks becomes stage 1, counter 60 and 99 periods, while 3 ticks only leave
    // the counter at 2.
    const Case cases[] = {
        {0, 1, 30, 3, 0, 30, 100, 1, "stage 0 ends at once"},
        {2, 1, 5, 7, 1, 60, 99, 0, "a run-out with the ending begun"},
        {2, 0, 5, 7, 2, 60, 99, 0, "a run-out before it"},
        {2, 1, 5, 3, 2, 2, 100, 0, "counting down"},
        {2, 1, 5, 5, 1, 60, 99, 0, "exactly to 0"},
        {2, 1, 5, 0, 2, 5, 100, 0, "no tick: the counter holds"},
        {2, 1, 0, 0, 1, 60, 99, 0, "a zero counter runs out without a tick"},
        {1, 1, 1, 1, 0, 60, 99, 0, "the last period leaves stage 0"},
    };
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        quiet();
        put8(HM_ENDING_STAGE, c.stage);
        put8(HM_ENDING_STARTED, c.started);
        put8(HM_ENDING_COUNTER, c.counter);
        put16(HM_PERIOD_COUNT, 100);
        EXPECT_EQ(headless_melee_run(c.elapsed), c.result) << c.what;
        // The end flag is written only by the run that returns 1; a run that merely lowers the
        // stage, even to 0, leaves it clear.
        EXPECT_EQ(u8(HM_END_FLAG), c.result == 1 ? 5 : 0) << c.what;
        EXPECT_EQ(u8(HM_ENDING_STAGE), c.want_stage) << c.what;
        EXPECT_EQ(u8(HM_ENDING_COUNTER), c.want_counter) << c.what;
        EXPECT_EQ(u16(HM_PERIOD_COUNT), c.want_periods) << c.what;
    }
    // Stage 0 reached in a pass ends the melee one pass later.
    EXPECT_EQ(headless_melee_run(1), 1);
}

TEST_F(HeadlessMeleeFrame, TimerPassRunsTheCountSetAndTheFrameOverwritesIt)
{
    quiet();
    // Three passes take the timer from 50 to 47 while the tick total rises by only 2, so the two
    // counts must not be expected to agree here.
    put16(HM_TIMERS, 50);
    headless_melee_set_passes(3);
    EXPECT_EQ(headless_pass_count, 3);
    headless_melee_timer_pass();
    EXPECT_EQ(u16(HM_TIMERS), 47);
    EXPECT_EQ(u16(HM_TICK_TOTAL), 2) << "the first tick is counted by the frame pass";
    EXPECT_EQ(headless_pass_count, 0);

    // The 9 is discarded: the run replaces it with its own elapsed count of 2, which takes the
    // timer from 47 to 45 and the total from 2 to 4.
    headless_melee_set_passes(9);
    headless_melee_run(2);
    EXPECT_EQ(u16(HM_TIMERS), 45);
    EXPECT_EQ(u16(HM_TICK_TOTAL), 4);
}

TEST_F(HeadlessMeleeFrame, QuietPassReportsTheLiveStepsInOrder)
{
    quiet();
    trace();
    headless_melee_run(2);
    // The order of the whole pass is fixed here. Each 1230h is one character update, which stops
    // at once because nobody is active. The two 07C2h are the two ticks passed to the run, so that
    // part of the list grows with the argument.
    std::vector<uint16_t> want = {0x11EA};
    for (int i = 0; i < 7; ++i) {
        want.push_back(0x1230);
    }
    want.insert(want.end(), {0xC47E, 0xC498, 0x0A2E});
    for (int i = 0; i < 7; ++i) {
        want.push_back(0x38EA);
    }
    want.insert(want.end(), {0x3A70, 0x3BB8, 0x3B7C, 0x3B2E, 0x07C2, 0x07C2, 0x71B4, 0x6B8E});
    for (int i = 0; i < 6; ++i) {
        want.push_back(0x6B70);
    }
    want.insert(want.end(), {0x098C, 0x4DEE, 0x4E32, 0x7122, 0xBA00});
    for (int i = 0; i < 6; ++i) {
        want.insert(want.end(), {0x6AF2, 0x2276});
    }
    want.push_back(0xBC52);
    EXPECT_EQ(reports, want);
    // The pause drops by one for the run, not by the two ticks that passed.
    EXPECT_EQ(u16(HM_REDRAW_PAUSE), 4);
    EXPECT_EQ(u8(HM_SOUND_MODE), 1);
}

TEST_F(HeadlessMeleeFrame, SoundModeFollowsTheHostileOthersAndTheObject)
{
    struct Case {
        int hostile, inactive_hostile, calm;
        int deed, hero_item, item6;
        int mode;
    };
    // Only active hostile characters count: in the third case three more hostile but inactive ones
    // leave the mode at 2, though five active ones give 3. One hostile with two calm stays at 1.
    // The deed or either item byte gives 4 with no hostile present at all.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 1}, {1, 0, 2, 0, 0, 0, 1}, {2, 3, 0, 0, 0, 0, 2}, {5, 0, 0, 0, 0, 0, 3},
        {0, 0, 0, 1, 0, 0, 4}, {0, 0, 0, 0, 2, 0, 4}, {0, 0, 0, 0, 0, 1, 4},
    };
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        quiet();
        // Slots are handed out from 1 upwards across the three loops, so slot 0, the hero, is
        // never made hostile and the groups don't overlap. The `j < 7` bounds keep the writes
        // inside the seven entries.
        int j = 1;
        for (int k = 0; k < c.hostile; ++k, ++j) {
            put8(HM_ACTIVE + j, 1);
            put8(HM_ALERT_STATE + j, 2);
            put8(29533 + j, 1); // frozen: the step skips them
        }
        for (int k = 0; k < c.inactive_hostile && j < 7; ++k, ++j) {
            put8(HM_ALERT_STATE + j, 2);
        }
        for (int k = 0; k < c.calm && j < 7; ++k, ++j) {
            put8(HM_ACTIVE + j, 1);
            put8(HM_ALERT_STATE + j, 1);
            put8(29533 + j, 1);
        }
        put8(HM_DEED_DONE, c.deed);
        put8(HM_ITEM, c.hero_item);
        put8(HM_ITEM + 6, c.item6);
        headless_melee_run(0);
        EXPECT_EQ(u8(HM_SOUND_MODE), c.mode) << c.hostile << " " << c.deed << c.hero_item << c.item6;
    }
}

TEST_F(HeadlessMeleeFrame, AlarmFlashEndsOnlyOnTheCgaWithItsTimerOut)
{
    struct Case {
        int display, timer, cleared;
    };
    // Both conditions are needed: byte 68 must be 0 and the timer must have run out. The run of 0
    // ticks below leaves a timer of 3 running, so that case really tests a flash still in
    // progress.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 3, 0}, Case{1, 0, 0}}) {
        std::fill(image.begin(), image.end(), 0);
        quiet();
        put8(68, c.display);
        put8(HM_ALARM_FLASH_PENDING, 1);
        put16(HM_ALARM_FLASH_TIMER, c.timer);
        trace();
        headless_melee_run(0);
        EXPECT_EQ(u8(HM_ALARM_FLASH_PENDING), c.cleared ? 0 : 1) << c.display << c.timer;
        EXPECT_EQ(count_of(0x0827), c.cleared) << c.display << c.timer;
    }
}

TEST_F(HeadlessMeleeFrame, NoticingAlertsTheCalmInTheHerosHall)
{
    quiet();
    // Byte 3 of a seven-byte room record. Rooms 10 and 11 share the value 4 and room 12 has 5, so
    // equal tags, not equal rooms, decide who shares the hero's hall. The floor is 0, so the
    // records are indexed by room number alone.
    constexpr int TAG = 3;
    put8(HM_ROOM, 10);
    put8(HM_ROOM_RECORDS + 7 * 10 + TAG, 4);
    put8(HM_ROOM_RECORDS + 7 * 11 + TAG, 4);
    put8(HM_ROOM_RECORDS + 7 * 12 + TAG, 5);
    // Only character 1 changes: it has alert 1 and stands in room 11, whose tag matches the
    // hero's. Character 2 is calm but in room 12, characters 3 and 4 share the tag but are not at
    // alert 1, and 5 and 6 are in untagged room 0. Entry 0 is not used by the loop.
    const int rooms[7] = {10, 11, 12, 11, 10, 0, 0};
    const int alert[7] = {2, 1, 1, 3, 0, 1, 1};
    for (int j = 1; j < 7; ++j) {
        put8(HM_ROOM + j, rooms[j]);
        put8(HM_ALERT_STATE + j, alert[j]);
    }
    headless_melee_timer_pass();
    const int want[7] = {2, 2, 1, 3, 0, 1, 1};
    for (int j = 1; j < 7; ++j) {
        EXPECT_EQ(u8(HM_ALERT_STATE + j), want[j]) << j;
    }
    EXPECT_EQ(u8(HM_ROUTE_MAP_STALE), 1);
}

// ---- The per-character step ------------------------------------------------------------

TEST_F(HeadlessMeleeFrame, AnInactiveOrFrozenCharacterOnlyReportsItsChecks)
{
    trace();
    headless_melee_update_character(3);
    EXPECT_EQ(reports, (std::vector<uint16_t>{0x1230}));
    put8(HM_ACTIVE + 3, 1);
    put8(HM_FROZEN + 3, 1);
    put8(HM_WALK_FRAME + 3, 2);
    // Empties the list without restarting the trace, so the next comparison sees only the second
    // update. Frozen is tested before the fall test, which is why 13B8h is absent.
    reports.clear();
    headless_melee_update_character(3);
    EXPECT_EQ(reports, (std::vector<uint16_t>{0x1230, 0x3AFA}));
    EXPECT_EQ(u8(HM_WALK_FRAME + 3), 2);
}

// A fighting character whose step timer runs: only its fight sequence moves.
TEST_F(HeadlessMeleeFrame, FightSequenceCountsOnPlaysAndEnds)
{
    struct Case {
        int i, state, mode, mission, kind27;
        int want_state, want_in_fight, want_hero_mode;
        std::vector<uint16_t> reports;
        const char* what;
    };
    // States 5 and 9 step on by one, and 0 stays put without ending the fight. State 9 also makes
    // its reports, the second one only outside mode 4. State 16 ends the sequence and clears the
    // state, fight flag, pose and facing flag. The hero's mode returns to 0 only when he is the
    // one ending, the mission is 27 and no actions are left.
    const Case cases[] = {
        {2, 0, 0, 0, 0, 0, 1, 4, {0x7A66}, "no sequence"},
        {2, 5, 0, 0, 0, 6, 1, 4, {0x7A66}, "a wait state counts on"},
        {2, 9, 3, 0, 0, 10, 1, 4, {0x7A66, 0x0948, 0x08C4}, "the step sound"},
        {2, 9, 4, 0, 0, 10, 1, 4, {0x7A66, 0x0948}, "no step sound in mode 4"},
        {2, 16, 0, 27, 0, 0, 0, 4, {0x7A66, 0x7BD4}, "the end"},
        {0, 16, 0, 27, 0, 0, 0, 0, {0x7A66, 0x7BD4}, "the hero's end without actions left"},
        {0, 16, 0, 27, 1, 0, 0, 4, {0x7A66, 0x7BD4}, "the hero's end with actions left"},
        {0, 16, 0, 26, 0, 0, 0, 4, {0x7A66, 0x7BD4}, "the hero's end in another mission"},
    };
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        put8(HM_ACTIVE + c.i, 1);
        put8(HM_ALERT_STATE + c.i, 2);
        put8(HM_IN_FIGHT + c.i, 1);
        put8(HM_FIGHT_STATE + c.i, c.state);
        // For a character other than the hero this byte lies outside its own entry, so the check
        // that it is still 4 shows that one character's end doesn't touch the hero's mode. For the
        // hero the next line writes the same 4 again.
        put8(HM_MODE, 4); // the hero's mode, which only his end resets
        put8(HM_MODE + c.i, c.i == 0 ? 4 : c.mode);
        put8(HM_POSE + c.i, 3);
        put8(HM_FACE_HERO + c.i, 1);
        put8(HM_MISSION_KIND, c.mission);
        put8(HM_KIND27_ACTIONS, c.kind27);
        // A running step timer holds back the walking step. A single update doesn't count it down,
        // so it is still 3 at the end.
        put16(HM_STEP_TIMER + 2 * c.i, 3);
        put16(HM_ACTION_TIMER + 2 * c.i, 1); // no fire input
        expect_update_reports(c.i, c.reports, c.what);
        EXPECT_EQ(u8(HM_FIGHT_STATE + c.i), c.want_state) << c.what;
        EXPECT_EQ(u8(HM_IN_FIGHT + c.i), c.want_in_fight) << c.what;
        EXPECT_EQ(u8(HM_POSE + c.i), c.want_in_fight ? 3 : 0) << c.what;
        EXPECT_EQ(u8(HM_FACE_HERO + c.i), c.want_in_fight ? 1 : 0) << c.what;
        EXPECT_EQ(u8(HM_MODE), c.want_hero_mode) << c.what;
        EXPECT_EQ(u16(HM_UPDATE_GATE_TIMER + 2 * c.i), 2) << c.what;
        EXPECT_EQ(u16(HM_STEP_TIMER + 2 * c.i), 3) << c.what;
    }
}

// A pending engage is refused while the character is busy, delayed or calm.
TEST_F(HeadlessMeleeFrame, PendingEngageWaitsUntilTheCharacterIsReady)
{
    struct Case {
        int i, action_timer, phase, alarm_timer, alert, mission, alerted;
        std::vector<uint16_t> reports;
        const char* what;
    };
    // Each of the first three cases blocks for one reason only, with the other fields at values
    // that would let the engage through. Character 6 in mission 6 is also calm, but it makes one
    // more report and consults the alerted table entry for that mission.
    const Case cases[] = {
        {3, 0, 1, 0, 2, 0, 0, {0xA424, 0xA450, 0xA476, 0x38EA}, "an action under way"},
        {3, 0, 0, 5, 2, 0, 0, {0xA424, 0xA450, 0xA476, 0x38EA}, "the alarm delay running"},
        {3, 0, 0, 0, 1, 0, 0, {0xA424, 0xA450, 0xA476, 0x38EA}, "calm"},
        {6, 0, 0, 0, 1, 6, 0, {0xA424, 0xA450, 0xA476, 0x38EA, 0x719C}, "character 6, target not alerted"},
    };
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        put8(HM_ACTIVE + c.i, 1);
        put8(HM_ALERT_STATE + c.i, c.alert);
        put8(HM_PENDING_FLAG + c.i, 1);
        put8(HM_ACTION_PHASE + c.i, c.phase);
        put16(HM_ALARM_TIMER + 2 * c.i, c.alarm_timer);
        put8(HM_MISSION_KIND, c.mission);
        put8(HM_MISSION_ALERTED_TABLE + c.mission, c.alerted);
        put16(HM_STEP_TIMER + 2 * c.i, 3);
        expect_update_reports(c.i, c.reports, c.what);
        // A refusal keeps the request: the flag stays set and no fight sequence begins, so a later
        // update can try again.
        EXPECT_EQ(u8(HM_PENDING_FLAG + c.i), 1) << c.what;
        EXPECT_EQ(u8(HM_FIGHT_STATE + c.i), 0) << c.what;
    }
    // A running action timer skips the engage check itself.
    std::fill(image.begin(), image.end(), 0);
    put8(HM_ACTIVE + 3, 1);
    put8(HM_ALERT_STATE + 3, 2);
    put8(HM_PENDING_FLAG + 3, 1);
    // The timers are words, so character 3 has offset 2 * 3 = 6, while the byte fields above use
    // plain + 3.
    put16(HM_ACTION_TIMER + 6, 4);
    put16(HM_STEP_TIMER + 6, 3);
    expect_update_reports(3, {}, "the action timer running");
}

// The hero's direction code from the host's bytes: 60 either side of the
// centre is the centre; the four bytes are the last poll's.
TEST_F(HeadlessMeleeFrame, HeroReadsFireAndDirectionFromTheHostRecord)
{
    struct Host {
        uint32_t direction, fire;
    };
    struct Case {
        bool record;
        int x, y, fire;
        int code;
        const char* what;
    };
    // x and y are signed bytes that each pick one of three columns or rows, and the entry is 3 *
    // row + column. With x = 61 and y = -61 the column is 2 and the row 0, so entry 2 gives code
    // 1; at x = 60 the column falls back to 1 and entry 1 gives code 0.
    const Case cases[] = {
        {false, 0, 0, 0, 8, "no record: the centre"},
        {true, 0, 0, 0, 8, "at rest"},
        {true, 61, -61, 0, 1, "x 61, y -61: entry 2"},
        {true, 60, -61, 0, 0, "x 60 is the centre column"},
        {true, -61, 61, 0, 5, "entry 6"},
        {true, 127, 0, 1, 2, "entry 5, with fire"},
        {true, -128, -128, 0, 7, "entry 0"},
    };
    // Codes run clockwise from 0 at the top middle, with 8 in the centre for no direction. They
    // are written into the image because a zeroed table would turn every input into code 0.
    const uint8_t codes[9] = {7, 0, 1, 6, 8, 2, 5, 4, 3};
    for (const Case& c : cases) {
        std::fill(image.begin(), image.end(), 0);
        for (int k = 0; k < 9; ++k) {
            put8(HM_DIRECTION_TABLE + k, codes[k]);
        }
        put8(HM_ACTIVE, 1);
        put8(HM_ALERT_STATE, 2);
        put8(HM_BUILDING_KIND, 2);
        put8(HM_LAST_DIRECTION, 8);
        put16(HM_INPUT, 0xFFFF);
        put16(HM_INPUT + 2, 0xFFFF);
        // x goes in the lowest byte and y in the next, both masked so that a negative value
        // doesn't spill into its neighbour: 61 and -61 pack to C33Dh. Fire sets the top byte
        // alone, so that byte must be enough to count as pressed.
        Host host{static_cast<uint32_t>((c.x & 0xFF) | (c.y & 0xFF) << 8), c.fire != 0 ? 0x01000000u : 0u};
        HeadlessMeleeOps ops{};
        ops.poll_direction = [](uint64_t u) { return reinterpret_cast<Host*>(u)->direction; };
        ops.poll_fire = [](uint64_t u) { return reinterpret_cast<Host*>(u)->fire; };
        ops.user_data = reinterpret_cast<uint64_t>(&host);
        // Repeated for each case because `host` and `ops` are rebuilt in every turn of the loop,
        // and the earlier record is gone by then.
        headless_melee_init(image.data(), c.record ? &ops : nullptr);
        trace();
        headless_melee_update_character(0);
        EXPECT_EQ(u16(HM_DIRECTION_CODE), c.code) << c.what;
        EXPECT_EQ(u8(HM_LAST_DIRECTION), c.code) << c.what;
        // Both polls fill the same four bytes, so fire has to be read before the direction poll
        // overwrites it. In the case with fire, swapping the two would leave 01000000h here.
        EXPECT_EQ(u32(HM_INPUT), c.record ? host.direction : 0u)
            << c.what << ": the direction poll is the last";
        EXPECT_EQ(count_of(0x7F78), c.code == 8 ? 0 : 1) << c.what << ": the step tried";
        EXPECT_EQ(count_of(0xA440), c.fire) << c.what << ": the wish to engage";
        EXPECT_EQ(count_of(0x9F4E), 1) << c.what;
        EXPECT_EQ(count_of(0x9F8A), 1) << c.what;
    }
}

TEST_F(HeadlessMeleeFrame, StubsAnswerTheirConstants)
{
    // The array type also pins the signature: each of these stubs takes no argument and returns a
    // 32-bit value. Stub 16 takes an argument and stubs 11 and 12 answer all ones, so they are
    // checked separately.
    uint32_t (*const zero[])() = {
        headless_melee_stub_1,  headless_melee_stub_2,  headless_melee_stub_3,  headless_melee_stub_4,
        headless_melee_stub_5,  headless_melee_stub_6,  headless_melee_stub_7,  headless_melee_stub_8,
        headless_melee_stub_9,  headless_melee_stub_10, headless_melee_stub_13, headless_melee_stub_14,
        headless_melee_stub_15, headless_melee_stub_17, headless_melee_stub_18, headless_melee_stub_19,
        headless_melee_stub_20, headless_melee_stub_21, headless_melee_stub_22, headless_melee_stub_23,
        headless_melee_stub_24, headless_melee_stub_25, headless_melee_stub_26,
    };
    for (auto* f : zero) {
        EXPECT_EQ(f(), 0u);
    }
    EXPECT_EQ(headless_melee_stub_11(), 0xFFFFFFFFu);
    EXPECT_EQ(headless_melee_stub_12(), 0xFFFFFFFFu);
    EXPECT_EQ(headless_melee_stub_16(42), 0u);
}

} // namespace
