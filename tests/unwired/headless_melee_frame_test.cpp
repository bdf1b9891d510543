// The melee form's frame alone, on a zeroed data image with the fields each
// case needs: its random numbers, the host record's input, clock and seed,
// the elapsed count, the ending's countdown and the reports of a pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/programs/hand_over.h"
#include "unwired/headless_melee_internal.h"

namespace {

std::vector<uint32_t>* reported = nullptr;

void record_report(uint32_t offset)
{
    reported->push_back(offset);
}

class HeadlessMeleeFrame : public testing::Test {
  protected:
    HeadlessMeleeFrame() : image(HEADLESS_MELEE_IMAGE_BYTES, 0)
    {
        saved_image = data_segment_image;
        saved_hook = runtime_hooks.headless_trace_hook;
        headless_melee_init(image.data(), nullptr);
    }
    ~HeadlessMeleeFrame() override
    {
        data_segment_image = saved_image;
        runtime_hooks.headless_trace_hook = saved_hook;
        reported = nullptr;
        headless_pass_count = 0;
    }
    void trace()
    {
        reported = &offsets;
        runtime_hooks.headless_trace_hook = record_report;
    }
    uint8_t u8(int at) const { return image[static_cast<size_t>(at)]; }
    uint16_t u16(int at) const
    {
        return static_cast<uint16_t>(image[static_cast<size_t>(at)] |
                                     (image[static_cast<size_t>(at) + 1] << 8));
    }
    void put8(int at, uint8_t v) { image[static_cast<size_t>(at)] = v; }
    void put16(int at, uint16_t v)
    {
        image[static_cast<size_t>(at)] = static_cast<uint8_t>(v);
        image[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v >> 8);
    }

    std::vector<uint8_t> image;
    std::vector<uint32_t> offsets;
    uint8_t* saved_image = nullptr;
    void (*saved_hook)(uint32_t) = nullptr;
};

// ---- Random numbers ---------------------------------------------------------------

TEST_F(HeadlessMeleeFrame, RandomStepsTheRunTimeSeedInTheImage)
{
    put16(HM_RANDOM_SEED, 0x1234);
    uint32_t seed = 0x1234;
    for (int k = 0; k < 5; ++k) {
        seed = seed * 214013u + 2531011u;
        EXPECT_EQ(headless_melee_random(), (seed >> 16) & 0x7FFF) << k;
    }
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
    for (const Case& c : cases) {
        put16(HM_RANDOM_SEED, 99);
        put16(HM_RANDOM_SEED + 2, 0);
        uint32_t seed = 99u * 214013u + 2531011u;
        int draw = static_cast<int>((seed >> 16) & 0x7FFF);
        int16_t divisor = static_cast<int16_t>(static_cast<uint16_t>(c.n));
        int want = divisor == 0 ? 0 : draw % (divisor < 0 ? -divisor : divisor);
        offsets.clear();
        trace();
        EXPECT_EQ(hm_random_below(c.n), want) << c.what;
        EXPECT_EQ(offsets, std::vector<uint32_t>{0x170E}) << c.what;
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
    ops.user_data = reinterpret_cast<uint64_t>(&host);
    ops.seed_notify = [](uint64_t u, uint16_t seed) {
        auto* h = reinterpret_cast<Host*>(u);
        h->seen = seed;
        ++h->seeds;
    };
    ops.clock_millis = [](uint64_t) -> uint16_t { return 0xBEEF; };
    headless_melee_init(image.data(), &ops);
    put16(HM_RANDOM_SEED + 2, 0x5555);
    EXPECT_EQ(headless_melee_seed_random(321), 0);
    EXPECT_EQ(host.seen, 321);
    EXPECT_EQ(host.seeds, 1);
    EXPECT_EQ(u16(HM_RANDOM_SEED), 321);
    EXPECT_EQ(u16(HM_RANDOM_SEED + 2), 0);

    for (int k = 0; k < 10; ++k) {
        put8(1000 + k, 0xAA);
    }
    EXPECT_EQ(headless_melee_clock_record(1000), 0);
    const uint8_t want[10] = {0, 0, 0, 0, 0xEF, 0xBE, 0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(u8(1000 + k), want[k]) << k;
    }
    EXPECT_EQ(u8(1010), 0);

    ops.clock_millis = nullptr;
    ops.seed_notify = nullptr;
    put16(1004, 0x1111);
    EXPECT_EQ(headless_melee_clock_record(1000), 0);
    EXPECT_EQ(u16(1004), 0);
    EXPECT_EQ(headless_melee_seed_random(7), 0);
    EXPECT_EQ(host.seeds, 1);
    EXPECT_EQ(u16(HM_RANDOM_SEED), 7);

    // The record at the top of the segment wraps to its start.
    headless_melee_init(image.data(), nullptr);
    put16(0, 0x7777);
    EXPECT_EQ(headless_melee_clock_record(0xFFFC), 0);
    EXPECT_EQ(u16(0), 0);
}

// ---- The host's input ----------------------------------------------------------------

TEST_F(HeadlessMeleeFrame, PollFillsTheFourInputBytesFromTheChosenField)
{
    HeadlessMeleeOps ops{};
    ops.poll_direction = [](uint64_t u) -> uint32_t { return static_cast<uint32_t>(u) ^ 0x11223344u; };
    ops.poll_fire = [](uint64_t) -> uint32_t { return 0x01020304u; };
    ops.user_data = 0;
    headless_melee_init(image.data(), &ops);
    headless_melee_poll_input(0);
    EXPECT_EQ(u8(HM_INPUT), 0x44);
    EXPECT_EQ(u8(HM_INPUT + 1), 0x33);
    EXPECT_EQ(u8(HM_INPUT + 2), 0x22);
    EXPECT_EQ(u8(HM_INPUT + 3), 0x11);
    headless_melee_poll_input(5);
    EXPECT_EQ(u16(HM_INPUT), 0x0304);
    EXPECT_EQ(u16(HM_INPUT + 2), 0x0102);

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

TEST_F(HeadlessMeleeFrame, StubsAnswerTheirConstants)
{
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
