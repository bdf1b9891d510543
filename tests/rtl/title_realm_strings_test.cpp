// The title's near and the strategic program's far string and long
// members: the same results from both call forms, the stack as each form
// leaves it, and each module's hook policy.
#include "machine/programs/modules.h"
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_realm.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Text buffers 256 bytes apart, at even offsets; tests add 1 where an odd address matters.
constexpr uint16_t A = 0x8000, B = 0x8100, C = 0x8200;

// One module's set of the shared members. The tests run the same calls on each set, and `far`
// tells invoke which kind of return address to push.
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

// The order matters: the strategic program's own tests take the second entry by its index.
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
        // Pushes the last argument first, so that the first one lies next to the return address.
        const uint16_t* last = args.begin() + args.size();
        while (last != args.begin()) {
            pc_push(*--last);
        }
        // Taken between the arguments and the return address: a member that pops only its return
        // comes back to exactly this value.
        uint16_t before = cpu.sp, bp = cpu.bp;
        // Segment first, then offset, as a far call leaves them.
        pc_push(0x1234);
        pc_push(0xCAFE);
        member();
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(before + popped)) << "stack after the far member";
        EXPECT_EQ(cpu.bp, bp);
        // Removes what the member left of the arguments. Two words with popped 0 give back 4
        // bytes; the long multiply's four words with popped 8 give back none.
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
    // Five characters are equal apart from case; the sixth, f against G, makes the first text the
    // smaller one.
    invoke(f.compare, {A, B, 5});
    EXPECT_EQ(cpu.ax, 0);
    invoke(f.compare, {A, B, 6});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_EQ(cpu.cx, cpu.ax) << "CX ends with the result";
    // The far copy moves three bytes and no terminator, so the zeros laid down here end the text.
    pc_fill(0x5000, 0x10, 0, 8);
    put_text(A, "pqrs");
    // Source before destination, each with its segment ahead of its offset.
    invoke(f.far_copy, {ds, A, 0x5000, 0x10, 3});
    EXPECT_EQ(text_at(0x10, 0x5000), "pqr");
    EXPECT_EQ(cpu.es, 0x5000);
    // ES still holds 0x5000 from the far copy, so the near copy has to set it to DS itself.
    invoke(f.copy, {B, A});
    EXPECT_EQ(cpu.es, ds) << "the copy's string steps leave ES = DS";
}

TEST_P(Members, AppendAnswersTheDestinationAndStepsByTheSourceParity)
{
    const Form& f = GetParam();
    use(*f.module);
    put_text(C, "");
    put_text(A, "");
    invoke(f.append, {C, A});
    EXPECT_EQ(cpu.ax, C);
    EXPECT_EQ(get8(C), 0);
    // The source overlaps the destination's end: an even source moves one
    // word (c and its 0 byte), where byte steps would smear the c.
    pc_fill(ds, A, 'z', 8);
    put_text(A, "abc");
    invoke(f.append, {A, static_cast<uint16_t>(A + 2)});
    EXPECT_EQ(cpu.ax, A);
    EXPECT_EQ(text_at(A), "abcc");
    EXPECT_EQ(get8(A + 5), 'z');
}

TEST_P(Members, LengthOfASegmentWithoutATerminator)
{
    const Form& f = GetParam();
    use(*f.module);
    cpu.ss = 0x1000; // the stack elsewhere, so that no 0 byte is in the segment
    pc_fill(ds, 0, 'x', 0x10000);
    invoke(f.length, {A});
    // 0xFFFE is one less than the largest 16-bit count, so the scan ends instead of circling the
    // segment forever.
    EXPECT_EQ(cpu.ax, 0xFFFE) << "the scan's count runs out";
}

TEST_P(Members, LongMultiplyRemovesItsArguments)
{
    const Form& f = GetParam();
    // Each number goes in as two words, low word first. The product is 0xFFFC9631, and the member
    // itself takes the 8 argument bytes off the stack.
    use(*f.module);
    // 0x12345 * -3 mod 2^32
    invoke(f.multiply, {0x2345, 0x0001, 0xFFFD, 0xFFFF}, 8);
    uint32_t product = static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
    EXPECT_EQ(product, static_cast<uint32_t>(0x12345u * 0xFFFFFFFDu));
}

TEST_F(RtlMachine, TitleRandomNumbersFollowTheSeed)
{
    use(title_rtl);
    // Fills the high word of the generator's state, so that the clearing by the seed can be seen.
    put16(8508, 0x7777);
    call(rtl_title_random_seed, {1});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(get16(8508), 0) << "seeding clears the high word";
    std::vector<uint16_t> values;
    for (int i = 0; i < 5; ++i) {
        call(rtl_title_random_next, {});
        values.push_back(cpu.ax);
    }
    // The sequence that seed 1 must give; a high word left over from before would carry into it.
    EXPECT_EQ(values, (std::vector<uint16_t>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(RtlMachine, MeleeLongMultiplyRemovesItsArguments)
{
    use(melee_rtl);
    // The product 2^32 does not fit and leaves 0 in both words.
    call(rtl_melee_long_multiply, {0x0000, 0x0001, 0x0000, 0x0001}, 8); // 2^16 * 2^16
    EXPECT_EQ(cpu.dx, 0);
    EXPECT_EQ(cpu.ax, 0);
    call(rtl_melee_long_multiply, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 8); // -1 * -1
    EXPECT_EQ(cpu.dx, 0);
    EXPECT_EQ(cpu.ax, 1);
}

INSTANTIATE_TEST_SUITE_P(TitleAndStrategic, Members, ::testing::ValuesIn(forms),
                         [](const auto& info) { return std::string(info.param.module->name); });

// ---- The strategic program's own members ----

class Strategic : public Members {};

TEST_P(Strategic, UpperCaseTouchesOnlyLowerCaseLetters)
{
    use(realm_rtl);
    // The characters next to both letter ranges are included: ` and { around a to z, @ and [
    // around A to Z. Bytes from 0x80 up must also stay as they are.
    put_text(A, "az`{@[_09 Kestrune\x80\xE1\xFF");
    // The text is 21 bytes long with its 0 at A + 21, so this letter would turn into Q if the loop
    // ran past the end.
    put_text(A + 22, "q"); // behind the terminator
    invoke(rtl_realm_string_upper, {A});
    EXPECT_EQ(cpu.ax, A);
    EXPECT_EQ(text_at(A), "AZ`{@[_09 KESTRUNE\x80\xE1\xFF");
    EXPECT_EQ(text_at(A + 22), "q");
    put_text(A, "");
    invoke(rtl_realm_string_upper, {A});
    EXPECT_EQ(cpu.ax, A);
}

TEST_P(Strategic, CompareNocaseFoldsToLowerCase)
{
    use(realm_rtl);
    struct Case {
        const char* a;
        const char* b;
        int16_t result;
    };
    // The underscore, 0x5F, lies between the two cases: below a at 0x61 but above A at 0x41. Its
    // result of -1 against either therefore proves folding to lower case. 0xE1 above a shows that
    // bytes compare as unsigned, and a text that ends first is the smaller one.
    for (const Case& c : {Case{"_", "A", -1}, Case{"_", "a", -1}, Case{"A", "_", 1}, Case{"abc", "ABC", 0},
                          Case{"Kestrune", "KESTRUNE", 0}, Case{"ab", "abc", -1}, Case{"abc", "ab", 1},
                          Case{"", "", 0}, Case{"", "a", -1}, Case{"[", "{", -1}, Case{"b", "A", 1},
                          Case{"a\x80", "A\x80", 0}, Case{"\xE1", "a", 1}}) {
        put_text(A, c.a);
        put_text(B, c.b);
        invoke(rtl_realm_string_compare_nocase, {A, B});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.result) << c.a << " / " << c.b;
    }
}

TEST_P(Strategic, MemoryMoveCopiesBackwardOnlyIntoItsSource)
{
    use(realm_rtl);
    cpu.df = 0;
    put_text(A, "abcdef");
    // The destination lies inside the source, so the copy must run from the end; a forward one
    // would spread the first a over the whole text.
    invoke(rtl_realm_memory_move, {static_cast<uint16_t>(A + 1), A, 5});
    EXPECT_EQ(cpu.ax, A + 1);
    EXPECT_EQ(text_at(A), "aabcde") << "shifted up by one";
    EXPECT_EQ(cpu.df, 0) << "the backward copy clears DF again";
    put_text(A, "abcdef");
    // With the destination below the source, a forward copy reads each byte before it is
    // overwritten.
    invoke(rtl_realm_memory_move, {A, static_cast<uint16_t>(A + 1), 5});
    EXPECT_EQ(cpu.ax, A);
    EXPECT_EQ(text_at(A), "bcdeff") << "shifted down by one";
    put_text(A, "abcdef");
    invoke(rtl_realm_memory_move, {static_cast<uint16_t>(A + 1), A, 0});
    EXPECT_EQ(text_at(A), "abcdef") << "n = 0 moves nothing";
    EXPECT_EQ(cpu.ax, A + 1);
    pc_fill(ds, B, 'z', 10);
    // Seven bytes include the terminator and fill B + 1 to B + 7; the z on either side must
    // survive.
    invoke(rtl_realm_memory_move, {static_cast<uint16_t>(B + 1), A, 7});
    EXPECT_EQ(text_at(B + 1), "abcdef") << "odd destination, apart";
    EXPECT_EQ(get8(B), 'z');
    EXPECT_EQ(get8(B + 8), 'z');
    EXPECT_EQ(cpu.es, ds);
}

// Only the far form, because these tests call the strategic program's members directly.
INSTANTIATE_TEST_SUITE_P(Strategic, Strategic, ::testing::Values(forms[1]),
                         [](const auto& info) { return std::string(info.param.module->name); });

// ---- The title's own members ----

TEST_F(RtlMachine, TitleKeyCheckAsksDosOnlyWithoutAPushedBackCharacter)
{
    use(title_rtl);
    // A waiting character answers by itself, even though DOS reports no key.
    put16(8814, 0x0041); // 'A' waits in the slot
    dos.key_ready = 0;
    call(rtl_title_key_available, {});
    EXPECT_EQ(cpu.ax, 0x00FF);
    EXPECT_TRUE(dos.calls.empty());
    put16(8814, 0xFFFF); // the slot is empty
    call(rtl_title_key_available, {});
    EXPECT_EQ(cpu.ax, 0);
    dos.key_ready = 0xFF;
    call(rtl_title_key_available, {});
    EXPECT_EQ(cpu.ax, 0x00FF);
    // Two DOS calls for three questions: the first was answered from the slot.
    EXPECT_EQ(dos.calls, (std::vector<uint16_t>{0x0BFF, 0x0BFF}));
}

TEST_F(RtlMachine, TitlePortReadGivesTheByte)
{
    use(title_rtl);
    runtime_hooks.port_in_hook = [](uint16_t port) {
        return static_cast<uint8_t>(port == 0x0201 ? 0xA7 : 0);
    };
    // Starts with the high byte set, so that the result also shows it being cleared.
    cpu.ax = 0xFFFF;
    call(rtl_title_port_read_byte, {0x0201});
    EXPECT_EQ(cpu.ax, 0x00A7);
    EXPECT_EQ(cpu.dx, 0x0201);
}

TEST_F(RtlMachine, TitleJumpBufferAndTheLongJumpRegisters)
{
    use(title_rtl);
    constexpr uint16_t BUFFER = 9598;
    cpu.bp = 0x1B0B;
    cpu.si = 0x5151;
    cpu.di = 0xD1D1;
    pc_push(BUFFER);
    // The place of the return offset on the stack, which is what the buffer must record as SP.
    uint16_t call_sp = static_cast<uint16_t>(cpu.sp - 2);
    pc_push(0x5A5A); // the setjmp call's return offset
    rtl_title_set_jump();
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(cpu.bx, BUFFER);
    EXPECT_EQ(cpu.sp, call_sp + 2);
    EXPECT_EQ(get16(BUFFER), 0x1B0B);
    EXPECT_EQ(get16(BUFFER + 2), 0xD1D1);
    EXPECT_EQ(get16(BUFFER + 4), 0x5151);
    EXPECT_EQ(get16(BUFFER + 6), call_sp);
    EXPECT_EQ(get16(BUFFER + 8), 0x5A5A);

    // 0 must arrive as 1, since a 0 in AX is what the direct return of setjmp gives; 7 passes
    // unchanged.
    for (uint16_t value : {0, 7}) {
        // Deeper down, with other registers and the return place overwritten.
        cpu.sp = static_cast<uint16_t>(call_sp - 0x40);
        cpu.bp = cpu.si = cpu.di = 0x9999;
        // The long jump has to write the saved return offset back here before it returns through
        // it, so destroying the old one proves that the buffer's copy is used.
        pc_write16(cpu.ss, call_sp, 0x0000);
        pc_push(value);
        pc_push(BUFFER);
        pc_push(0x7777);
        rtl_title_long_jump();
        EXPECT_EQ(cpu.ax, value == 0 ? 1 : value);
        EXPECT_EQ(cpu.bx, BUFFER);
        EXPECT_EQ(cpu.cx, 0x5A5A);
        EXPECT_EQ(cpu.bp, 0x1B0B);
        EXPECT_EQ(cpu.si, 0x5151);
        EXPECT_EQ(cpu.di, 0xD1D1);
        EXPECT_EQ(cpu.sp, call_sp + 2) << "as right after the setjmp call returned";
        EXPECT_EQ(pc_read16(cpu.ss, call_sp), 0x5A5A);
    }
}

TEST_F(RtlMachine, TitleTextToLongAndBoundedCompare)
{
    use(title_rtl);
    static std::vector<TraceId> traced;
    traced.clear();
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    // Blank and tab are skipped, the sign is taken, and the x ends the number.
    put_text(A, " \t-12x");
    call(rtl_title_text_to_long, {A});
    EXPECT_EQ(dx_ax(), static_cast<uint32_t>(-12));
    // One call passes two traced entries, in this order.
    EXPECT_EQ(traced, (std::vector<TraceId>{trace_id(0x1000, 0x678C), trace_id(0x1000, 0x68EC)}));
    put_text(A, "TZ=EST");
    put_text(B, "TZ");
    call(rtl_title_string_compare_bounded, {A, B, 2});
    EXPECT_EQ(cpu.ax, 0);
    // The third character is = against the terminator, so the texts differ.
    call(rtl_title_string_compare_bounded, {A, B, 3});
    EXPECT_NE(cpu.ax, 0);
}

TEST_F(RtlMachine, TitleEnvironmentLookup)
{
    use(title_rtl);
    put16(8222, 0x7200);
    put16(0x7200, 0x7210);
    put16(0x7202, 0x7220);
    put16(0x7204, 0x7230);
    put16(0x7206, 0);
    // One name longer than TZ and one shorter, neither of which may match. The answer is the
    // offset just behind the equals sign, 0x7230 + 3.
    put_text(0x7210, "TZX=1");
    put_text(0x7220, "T");
    put_text(0x7230, "TZ=GMT0");
    put_text(A, "TZ");
    call(rtl_title_find_environment_value, {A});
    EXPECT_EQ(cpu.ax, 0x7233);
    put_text(A, "PATH");
    call(rtl_title_find_environment_value, {A});
    EXPECT_EQ(cpu.ax, 0);
    put16(8222, 0);
    put_text(A, "TZ");
    call(rtl_title_find_environment_value, {A});
    EXPECT_EQ(cpu.ax, 0) << "no array";
}

class HookPolicy : public ModuleRig {};

TEST_F(HookPolicy, TheStrategicProgramGoesOnAndTheTitleOnlyTraces)
{
    static std::vector<TraceId> traced;
    traced.clear();
    runtime_hooks.realm_trace_hook = [](TraceId id) { traced.push_back(id); };
    // Answers 1 at each call. The length must still be worked out, and the strategic member's own
    // trace must still appear.
    runtime_hooks.realm_override_hook = [](TraceId) { return 1; };
    runtime_hooks.title_trace_hook = [](TraceId id) { traced.push_back(id); };
    pc_write8(REALM_DATA_SEGMENT, A, 'x');
    pc_write8(REALM_DATA_SEGMENT, A + 1, 0);
    cpu.ss = cpu.ds = REALM_DATA_SEGMENT;
    cpu.sp = 0xF000;
    // The stack is built by hand here: a far return address of two words for the strategic member,
    // a single offset for the title's below.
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
