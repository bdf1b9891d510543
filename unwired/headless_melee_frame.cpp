// The melee second form's frame: the image and host record, the frame pass
// (main-loop steps 1 to 5), the timer pass (the ticks and steps 6 to 10),
// its random numbers and the constant entries. Placeholders until built.
#include <cstdio>
#include <cstdlib>

#include "unwired/headless_melee_internal.h"

const HeadlessMeleeOps* hm_ops = nullptr;
uint8_t headless_pass_count = 0;

void hm_pending(const char* name)
{
    std::fprintf(stderr, "recode: the melee's second form has no %s yet\n", name);
    std::abort();
}

void headless_melee_init(uint8_t* image, const HeadlessMeleeOps* ops)
{
    data_segment_image = image;
    hm_ops = ops;
}

int headless_melee_run(uint16_t)
{
    hm_pending("headless_melee_run");
}
void headless_melee_set_passes(uint8_t n)
{
    headless_pass_count = n;
}
void headless_melee_frame_pass()
{
    hm_pending("headless_melee_frame_pass");
}
void headless_melee_timer_pass()
{
    hm_pending("headless_melee_timer_pass");
}
uint16_t headless_melee_random()
{
    uint32_t seed = hm_u32(HM_RANDOM_SEED) * 214013u + 2531011u;
    hm_set_u32(HM_RANDOM_SEED, seed);
    return static_cast<uint16_t>((seed >> 16) & 0x7FFFu);
}

// n is the word the caller pushed, divided as a signed one. The draw is never
// negative, so the remainder takes |n|; n = 0 has the divide handler leave 0.
int hm_random_below(int n)
{
    hm_report(0x170E);
    int draw = headless_melee_random();
    int divisor = static_cast<int16_t>(static_cast<uint16_t>(n));
    if (divisor == 0) {
        return 0;
    }
    return draw % divisor;
}

int headless_melee_seed_random(uint16_t seed)
{
    if (hm_ops != nullptr && hm_ops->seed_notify != nullptr) {
        hm_ops->seed_notify(hm_ops->user_data, seed);
    }
    hm_set_u16(HM_RANDOM_SEED, seed);
    hm_set_u16(HM_RANDOM_SEED + 2, 0);
    return 0;
}

int headless_melee_clock_record(uint16_t offset)
{
    uint16_t millis = 0;
    if (hm_ops != nullptr && hm_ops->clock_millis != nullptr) {
        millis = hm_ops->clock_millis(hm_ops->user_data);
    }
    hm_set_u32(offset, 0);
    hm_set_u16(offset + 4, millis);
    hm_set_u16(offset + 6, 0);
    hm_set_u16(offset + 8, 0);
    return 0;
}

void headless_melee_poll_input(int fire)
{
    uint32_t bytes = 0;
    if (hm_ops != nullptr) {
        uint32_t (*poll)(uint64_t) = fire != 0 ? hm_ops->poll_fire : hm_ops->poll_direction;
        if (poll != nullptr) {
            bytes = poll(hm_ops->user_data);
        }
    }
    hm_set_u16(HM_INPUT, bytes & 0xFFFFu);
    hm_set_u16(HM_INPUT + 2, bytes >> 16);
}

// Constant entries; only the 16th has a caller (the form of 1000:944E).
uint32_t headless_melee_stub_1()
{
    return 0;
}
uint32_t headless_melee_stub_2()
{
    return 0;
}
uint32_t headless_melee_stub_3()
{
    return 0;
}
uint32_t headless_melee_stub_4()
{
    return 0;
}
uint32_t headless_melee_stub_5()
{
    return 0;
}
uint32_t headless_melee_stub_6()
{
    return 0;
}
uint32_t headless_melee_stub_7()
{
    return 0;
}
uint32_t headless_melee_stub_8()
{
    return 0;
}
uint32_t headless_melee_stub_9()
{
    return 0;
}
uint32_t headless_melee_stub_10()
{
    return 0;
}
uint32_t headless_melee_stub_11()
{
    return 0xFFFFFFFFu;
}
uint32_t headless_melee_stub_12()
{
    return 0xFFFFFFFFu;
}
uint32_t headless_melee_stub_13()
{
    return 0;
}
uint32_t headless_melee_stub_14()
{
    return 0;
}
uint32_t headless_melee_stub_15()
{
    return 0;
}
uint32_t headless_melee_stub_16(int)
{
    return 0;
}
uint32_t headless_melee_stub_17()
{
    return 0;
}
uint32_t headless_melee_stub_18()
{
    return 0;
}
uint32_t headless_melee_stub_19()
{
    return 0;
}
uint32_t headless_melee_stub_20()
{
    return 0;
}
uint32_t headless_melee_stub_21()
{
    return 0;
}
uint32_t headless_melee_stub_22()
{
    return 0;
}
uint32_t headless_melee_stub_23()
{
    return 0;
}
uint32_t headless_melee_stub_24()
{
    return 0;
}
uint32_t headless_melee_stub_25()
{
    return 0;
}
uint32_t headless_melee_stub_26()
{
    return 0;
}
