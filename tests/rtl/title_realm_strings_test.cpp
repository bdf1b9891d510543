// The title's near and the strategic program's far string and long
// members: the same results from both call forms, the stack as each form
// leaves it, and each module's hook policy.
#include "machine/modules.h"
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_realm.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

constexpr uint16_t A = 0x8000, B = 0x8100, C = 0x8200;

struct Form {
    const RtlModule* module;
    bool far;
    void (*length)();
    void (*copy)();
    void (*append)();
    void (*far_copy)();
    void (*compare)();
    void (*multiply)();
};

const Form forms[] = {
    {&title_rtl, false, rtl_title_string_length, rtl_title_string_copy, rtl_title_string_append,
     rtl_title_far_copy, rtl_title_string_compare_nocase_bounded, rtl_title_long_multiply},
    {&realm_rtl, true, rtl_realm_string_length, rtl_realm_string_copy, rtl_realm_string_append,
     rtl_realm_far_copy, rtl_realm_string_compare_nocase_bounded, rtl_realm_long_multiply},
};

class Members : public RtlMachine, public ::testing::WithParamInterface<Form> {
  protected:
    // A call as the program made it: near return offset, or far return
    // address; the member pops its return and `popped` argument bytes.
    void invoke(void (*member)(), std::initializer_list<uint16_t> args, uint16_t popped = 0)
    {
        if (!GetParam().far) {
            call(member, args, popped);
            return;
        }
        const uint16_t* last = args.begin() + args.size();
        while (last != args.begin()) {
            pc_push(*--last);
        }
        uint16_t before = cpu.sp, bp = cpu.bp;
        pc_push(0x1234);
        pc_push(0xCAFE);
        member();
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(before + popped)) << "stack after the far member";
        EXPECT_EQ(cpu.bp, bp);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size() - popped);
    }
};

TEST_P(Members, StringsAndCopies)
{
    const Form& f = GetParam();
    use(*f.module);
    put_text(A, "Kestrune");
    invoke(f.length, {A});
    EXPECT_EQ(cpu.ax, 8);
    EXPECT_EQ(cpu.cs, f.far ? RTL_REALM_CODE_SEGMENT : RTL_CODE_SEGMENT);
    invoke(f.copy, {static_cast<uint16_t>(B + 1), A}); // odd destination
    EXPECT_EQ(cpu.ax, B + 1);
    EXPECT_EQ(text_at(B + 1), "Kestrune");
    put_text(C, "Lord ");
    invoke(f.append, {C, A});
    EXPECT_EQ(text_at(C), "Lord Kestrune");
    put_text(A, "ABCdef");
    put_text(B, "abcDEG");
    invoke(f.compare, {A, B, 5});
    EXPECT_EQ(cpu.ax, 0);
    invoke(f.compare, {A, B, 6});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    pc_fill(0x5000, 0x10, 0, 8);
    put_text(A, "pqrs");
    invoke(f.far_copy, {ds, A, 0x5000, 0x10, 3});
    EXPECT_EQ(text_at(0x10, 0x5000), "pqr");
    EXPECT_EQ(cpu.es, 0x5000);
}

TEST_P(Members, LongMultiplyRemovesItsArguments)
{
    const Form& f = GetParam();
    use(*f.module);
    // 0x12345 * -3 mod 2^32
    invoke(f.multiply, {0x2345, 0x0001, 0xFFFD, 0xFFFF}, 8);
    uint32_t product = static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
    EXPECT_EQ(product, static_cast<uint32_t>(0x12345u * 0xFFFFFFFDu));
}

TEST_F(RtlMachine, TitleRandomNumbersFollowTheSeed)
{
    use(title_rtl);
    put16(8508, 0x7777);
    call(rtl_title_random_seed, {1});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(get16(8508), 0) << "seeding clears the high word";
    std::vector<uint16_t> values;
    for (int i = 0; i < 5; ++i) {
        call(rtl_title_random_next, {});
        values.push_back(cpu.ax);
    }
    EXPECT_EQ(values, (std::vector<uint16_t>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(RtlMachine, MeleeLongMultiplyRemovesItsArguments)
{
    use(melee_rtl);
    call(rtl_melee_long_multiply, {0x0000, 0x0001, 0x0000, 0x0001}, 8); // 2^16 * 2^16
    EXPECT_EQ(cpu.dx, 0);
    EXPECT_EQ(cpu.ax, 0);
    call(rtl_melee_long_multiply, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 8); // -1 * -1
    EXPECT_EQ(cpu.dx, 0);
    EXPECT_EQ(cpu.ax, 1);
}

INSTANTIATE_TEST_SUITE_P(TitleAndStrategic, Members, ::testing::ValuesIn(forms),
                         [](const auto& info) { return std::string(info.param.module->name); });

TEST(HookPolicy, TheStrategicProgramGoesOnAndTheTitleOnlyTraces)
{
    static std::vector<TraceId> traced;
    runtime_hooks.realm_trace_hook = [](TraceId id) { traced.push_back(id); };
    runtime_hooks.realm_override_hook = [](TraceId) { return 1; };
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    pc_write8(REALM_DATA_SEGMENT, A, 'x');
    pc_write8(REALM_DATA_SEGMENT, A + 1, 0);
    cpu.ss = cpu.ds = REALM_DATA_SEGMENT;
    cpu.sp = 0xF000;
    pc_push(A);
    pc_push(0x1234);
    pc_push(0xCAFE);
    rtl_realm_string_length();
    EXPECT_EQ(cpu.ax, 1) << "the override's answer does not take the call";
    cpu.ss = cpu.ds = TITLE_DATA_SEGMENT;
    pc_write8(TITLE_DATA_SEGMENT, A, 0);
    cpu.sp = 0xF000;
    pc_push(A);
    pc_push(0xCAFE);
    rtl_title_string_length();
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(traced, (std::vector<TraceId>{trace_id(0x202E, 0x06DC), trace_id(0x1000, 0x5562)}));
}

} // namespace
