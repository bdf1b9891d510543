// Strings, copies, number conversions, long arithmetic and random numbers,
// run over every module that carries each member.
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Scratch places 0x100 bytes apart. A text of more than 255 characters at A runs into B, so such a
// text is used only where B is not needed.
constexpr uint16_t A = 0x6000, B = 0x6100, C = 0x6200;

class StringLength : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(StringLength, CountsBytesBeforeTheTerminator)
{
    use(*GetParam().module);
    // The lengths are the empty string, the shortest text, and 300, which does not fit in one byte
    // and so needs the whole of AX.
    for (const std::string& text : {std::string(), std::string("a"), std::string(300, 'x')}) {
        put_text(A, text);
        call(GetParam().fn, {A});
        EXPECT_EQ(cpu.ax, text.size());
    }
}

// The duel module is listed twice, since its entry and the body can be called separately and have
// to give the same length.
INSTANTIATE_TEST_SUITE_P(Modules, StringLength,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_string_length},
                                           Member{"duel", &duel_rtl, rtl_duel_string_length_entry},
                                           Member{"duel_body", &duel_rtl, rtl_duel_string_length},
                                           Member{"melee", &melee_rtl, rtl_melee_string_length_entry}),
                         member_name);

class StringCopy : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(StringCopy, CopiesTheTerminatorToOddAndEvenDestinations)
{
    use(*GetParam().module);
    // A copy that moves words may treat an odd destination differently from an even one, so each
    // text goes to both.
    for (uint16_t destination : {B, static_cast<uint16_t>(B + 1)}) {
        for (const std::string& text : {std::string(), std::string("ab"), std::string("abcde")}) {
            put_text(A, text);
            pc_fill(ds, destination, 'z', 8);
            call(GetParam().fn, {destination, A});
            EXPECT_EQ(text_at(destination), text);
            // The byte right after the terminator must still be the filler. A copy that rounds up
            // to whole words would overwrite it.
            EXPECT_EQ(get8(static_cast<uint16_t>(destination + text.size() + 1)), 'z') << "nothing beyond";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, StringCopy,
                         ::testing::Values(Member{"duel", &duel_rtl, rtl_duel_string_copy_entry},
                                           Member{"melee", &melee_rtl, rtl_melee_string_copy}),
                         member_name);

TEST_F(RtlMachine, MeleeCopyAnswersTheDestinationAndDuelAppends)
{
    use(melee_rtl);
    put_text(A, "xy");
    call(rtl_melee_string_copy, {B, A});
    EXPECT_EQ(cpu.ax, B);
    // Changes the module in the middle of the test, so both texts are written again for the new
    // one.
    use(duel_rtl);
    put_text(A, "cd");
    put_text(B, "ab");
    call(rtl_duel_string_append, {B, A});
    // The appended text starts on the old terminator of "ab", and its own terminator ends the
    // result.
    EXPECT_EQ(text_at(B), "abcd");
}

class BoundedCopy : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(BoundedCopy, FillsWithZerosOrLeavesNoTerminator)
{
    use(*GetParam().module);
    struct Case {
        const char* source;
        uint16_t n;
        std::string written; // then 'z' where nothing was written
    };
    // The expected texts that contain zeros are built with an explicit length, because a plain
    // literal would end at the first zero. "ab" with 5 gives two letters and three zeros; "abc"
    // with 3 fills the count exactly and gets no terminator.
    for (const Case& c : {Case{"ab", 5, std::string("ab\0\0\0z", 6)}, Case{"abcdef", 3, "abcz"},
                          Case{"abc", 3, "abcz"}, Case{"", 2, std::string("\0\0z", 3)}, Case{"ab", 0, "z"}}) {
        put_text(A, c.source);
        pc_fill(ds, B, 'z', 8);
        call(GetParam().fn, {B, A, c.n});
        EXPECT_EQ(cpu.ax, B);
        // Compares raw memory over the expected length, since reading up to a terminator would
        // miss the padding and could run on where none was written.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(pc_mem(ds, B)), c.written.size()), c.written)
            << c.source << " " << c.n;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, BoundedCopy,
                         ::testing::Values(Member{"duel", &duel_rtl, rtl_duel_string_copy_bounded},
                                           Member{"melee", &melee_rtl, rtl_melee_string_copy_bounded},
                                           Member{"title", &title_rtl, rtl_title_string_copy_bounded}),
                         member_name);

TEST_F(RtlMachine, MeleeBoundedCopyReportsItsOwnTraceId)
{
    use(melee_rtl);
    // Static, so that the lambda without captures can reach it. It outlives the test, which is why
    // it is cleared first.
    static std::vector<TraceId> traced;
    traced.clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { traced.push_back(id); };
    // Answering 1 tells the run-time that the call has been handled, so the copy itself must not
    // run.
    runtime_hooks.melee_override_hook = [](TraceId) { return 1; };
    put_text(A, "ab");
    put_text(B, "zz");
    pc_push(3);
    pc_push(A);
    pc_push(B);
    pc_push(0xCAFE);
    rtl_melee_string_copy_bounded();
    // Exactly one id is expected, so a copy that also reported the id of another member would fail
    // here.
    EXPECT_EQ(traced, (std::vector<TraceId>{trace_id(0x1000, 0xF5EE)}));
    EXPECT_EQ(text_at(B), "zz") << "the override took the call";
}

struct CompareCase {
    const char* a;
    const char* b;
    uint16_t n;
    int16_t result;
};

class NocaseCompare : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(NocaseCompare, FoldsOnlyLettersAndStopsAtATerminator)
{
    use(*GetParam().module);
    // "[" is 0x5B and "{" is 0x7B, which differ only in the bit that separates upper from lower
    // case. Folding by that bit alone would call them equal, so the fold has to check for letters
    // first. A count of 0 compares nothing and gives 0.
    for (const CompareCase& c :
         {CompareCase{"ABC", "abd", 3, -1}, CompareCase{"ABC", "abc", 3, 0}, CompareCase{"[", "{", 1, -1},
          CompareCase{"a", "b", 0, 0}, CompareCase{"", "a", 5, -1}, CompareCase{"a", "", 5, 1},
          CompareCase{"abX", "abY", 2, 0}, CompareCase{"b", "A", 1, 1}}) {
        put_text(A, c.a);
        put_text(B, c.b);
        call(GetParam().fn, {A, B, c.n});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.result) << c.a << " " << c.b << " " << c.n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, NocaseCompare,
    ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_string_compare_nocase_bounded},
                      Member{"melee", &melee_rtl, rtl_melee_string_compare_nocase_bounded},
                      Member{"duel", &duel_rtl, rtl_duel_compare_text_nocase}),
    member_name);

TEST_F(RtlMachine, MeleeBoundedCompareComparesTheTerminatorToo)
{
    use(melee_rtl);
    // In "ab" against "abc" the terminator 0 meets "c" and is the smaller one, giving -1. The byte
    // 0xFF must count as 255, above "a"; taken as signed it would be -1. Equal texts stop at the
    // terminator although the count is 9.
    for (const CompareCase& c :
         {CompareCase{"ab", "abc", 5, -1}, CompareCase{"abc", "ab", 5, 1}, CompareCase{"ab", "abc", 2, 0},
          CompareCase{"x", "y", 0, 0}, CompareCase{"\xff", "a", 1, 1}, CompareCase{"same", "same", 9, 0}}) {
        put_text(A, c.a);
        put_text(B, c.b);
        call(rtl_melee_string_compare_bounded, {A, B, c.n});
        EXPECT_EQ(static_cast<int16_t>(cpu.ax), c.result) << c.a << " " << c.b;
    }
}

class FarCopy : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(FarCopy, CopiesUpwardBetweenSegments)
{
    use(*GetParam().module);
    for (int i = 0; i < 6; ++i) {
        pc_write8(0x5000, static_cast<uint16_t>(0x10 + i), static_cast<uint8_t>('0' + i));
    }
    // With a count of 0 the first byte at B must keep its starting value of 0. This has to run
    // before the real copy, which writes there.
    call(GetParam().fn, {0x5000, 0x10, ds, B, 0});
    EXPECT_EQ(get8(B), 0);
    call(GetParam().fn, {0x5000, 0x10, ds, B, 5});
    // Five of the six source bytes are copied. No terminator comes with them; the text ends at the
    // untouched 0 behind them.
    EXPECT_EQ(text_at(B), "01234");
    EXPECT_EQ(cpu.es, ds);
    // Overlap moving up repeats the first byte, as the byte-wise copy did.
    put_text(A, "abcdef");
    // Each byte is read after the one before it was written, so the "a" spreads over A+1 to A+4.
    // The "f" at A+5 is outside the count of 4 and stays.
    call(GetParam().fn, {ds, A, ds, static_cast<uint16_t>(A + 1), 4});
    EXPECT_EQ(text_at(A), "aaaaaf");
}

INSTANTIATE_TEST_SUITE_P(Modules, FarCopy,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_far_copy},
                                           Member{"melee", &melee_rtl, rtl_melee_far_copy}),
                         member_name);

struct LongTextCase {
    uint32_t value;
    uint16_t radix;
    const char* text;
};

class LongToText : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(LongToText, WritesUnsignedDigitsInAnyRadix)
{
    use(*GetParam().module);
    // The value is unsigned in radix 10 too: 0xFFFFFFFF gives 4294967295 and not -1. It is passed
    // as two words, the low one first.
    for (const LongTextCase& c :
         {LongTextCase{0, 10, "0"}, LongTextCase{0xFFFFFFFFu, 16, "ffffffff"},
          LongTextCase{255, 2, "11111111"}, LongTextCase{0xFFFFFFFFu, 10, "4294967295"},
          LongTextCase{123456789, 10, "123456789"}, LongTextCase{35, 36, "z"}, LongTextCase{8, 8, "10"}}) {
        call(GetParam().fn,
             {static_cast<uint16_t>(c.value), static_cast<uint16_t>(c.value >> 16), B, c.radix});
        EXPECT_EQ(cpu.ax, B);
        EXPECT_EQ(text_at(B), c.text);
    }
}

TEST_P(LongToText, RadixBelowTwoWritesNothing)
{
    use(*GetParam().module);
    // Neither radix can produce digits: dividing by 0 fails, and dividing by 1 never makes the
    // value smaller. The buffer must stay as it was, but its address is still returned.
    for (uint16_t radix : {0, 1}) {
        put_text(B, "keep");
        call(GetParam().fn, {123, 0, B, radix});
        EXPECT_EQ(cpu.ax, B);
        EXPECT_EQ(text_at(B), "keep");
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, LongToText,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_long_to_text},
                                           Member{"melee", &melee_rtl, rtl_melee_long_to_text}),
                         member_name);

TEST_F(RtlMachine, BattleLongToTextCoreSignsWithBl)
{
    use(battle_rtl);
    // The core runs on its caller's frame: value, buffer and radix at BP+4.
    pc_push(10);
    pc_push(B);
    pc_push(0xFFFF);
    pc_push(0xFFFF);
    pc_push(0x1234); // the caller's return
    pc_push(cpu.bp);
    // BP now points at its saved value, with the return address at BP+2. The value follows at BP+4
    // and BP+6, the buffer at BP+8 and the radix at BP+10.
    cpu.bp = cpu.sp;
    // BL = 1 asks for a signed number, so 0xFFFFFFFF is written as "-1". The unsigned entry tested
    // above writes the same bits as 4294967295.
    pc_set_lo(cpu.bx, 1);
    pc_push(0xCAFE);
    rtl_battle_long_to_text_core();
    EXPECT_EQ(text_at(B), "-1");
    // Works because the core removes just its own return address, which leaves the saved BP on top
    // of the stack.
    cpu.bp = pc_pop();
}

TEST_F(RtlMachine, DuelIntToTextHasThreeRadixes)
{
    use(duel_rtl);
    struct Case {
        uint16_t value, radix;
        const char* text;
    };
    // Radix 2 and 16 have fixed widths of 16 and 4 digits, and only radix 10 has a sign. Hex
    // digits above 9 simply go on in ASCII after "9": in 0x1A9F the A becomes ":" (0x30 + 10) and
    // the F becomes "?" (0x30 + 15).
    for (const Case& c :
         {Case{0, 10, "0"}, Case{0x8000, 10, "-32768"}, Case{1234, 10, "1234"}, Case{0xFFFF, 10, "-1"},
          Case{5, 2, "0000000000000101"}, Case{0, 16, "0000"}, Case{0x1A9F, 16, "1:9?"}, Case{5, 7, ""}}) {
        // The old text shows that an unsupported radix such as 7 really writes an empty string and
        // does not just leave the buffer alone.
        put_text(B, "junk");
        call(rtl_duel_int_to_text, {c.value, B, c.radix});
        EXPECT_EQ(cpu.ax, B);
        EXPECT_EQ(text_at(B), c.text) << c.value << " radix " << c.radix;
    }
}

TEST_F(RtlMachine, MeleeTextToLong)
{
    use(melee_rtl);
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Blanks and one sign are skipped, and the first character that is no digit ends the number.
    // Overflow wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    for (const Case& c : {Case{"  \t-123x", static_cast<uint32_t>(-123)}, Case{"+7", 7}, Case{"x", 0},
                          Case{"4294967297", 1}, Case{"-", 0}, Case{"2147483648", 0x80000000u}}) {
        put_text(A, c.text);
        call(rtl_melee_text_to_long, {A});
        EXPECT_EQ(dx_ax(), c.value) << c.text;
    }
}

TEST_F(RtlMachine, DuelAbsoluteValue)
{
    use(duel_rtl);
    // 0xFFFB is -5 and gives 5. 0x8000 is -32768, whose positive value does not fit in 16 signed
    // bits, so negating it gives 0x8000 again.
    for (auto [in, out] : {std::pair<uint16_t, uint16_t>{5, 5}, {0xFFFB, 5}, {0x8000, 0x8000}, {0, 0}}) {
        call(rtl_duel_absolute_value, {in});
        EXPECT_EQ(cpu.ax, out);
    }
}

// ---- Long arithmetic: the routines remove their 8 bytes of arguments ----

class LongMultiply : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(LongMultiply, GivesTheProductModulo2To32)
{
    use(*GetParam().module);
    struct Case {
        uint32_t a, b, product;
    };
    // The low 32 bits of a product are the same for signed and unsigned factors, so one routine
    // serves both: -7 times 3 gives the bits of -21. 0x10000 squared is 2^32, of which nothing
    // remains.
    for (const Case& c : {Case{65535, 65535, 0xFFFE0001u}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 1},
                          Case{0x10000, 0x10000, 0}, Case{214013, 2531011, 214013u * 2531011u},
                          Case{static_cast<uint32_t>(-7), 3, static_cast<uint32_t>(-21)}}) {
        // The last argument tells call how many bytes the routine itself takes off the stack: two
        // longs, 8 bytes.
        call(GetParam().fn,
             {static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.a >> 16), static_cast<uint16_t>(c.b),
              static_cast<uint16_t>(c.b >> 16)},
             8);
        EXPECT_EQ(dx_ax(), c.product) << c.a << " x " << c.b;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, LongMultiply,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_long_multiply},
                                           Member{"duel", &duel_rtl, rtl_duel_long_multiply}),
                         member_name);

TEST_F(RtlMachine, BattleLongDivideTruncatesTowardZero)
{
    use(battle_rtl);
    struct Case {
        int32_t a, b, q;
    };
    // Divisors above 0xFFFF do not fit the processor's 16-bit divide and need a longer way:
    // 1000000000 / 123456 is 8100 with 6400 left over. INT32_MIN / -1 would be 2^31, which wraps
    // back to INT32_MIN; in C++ that division is undefined, so the quotients are written out.
    for (const Case& c :
         {Case{-7, 2, -3}, Case{7, -2, -3}, Case{-7, -2, 3}, Case{INT32_MIN, -1, INT32_MIN},
          Case{100000, 3, 33333}, Case{2147483647, 65536, 32767}, Case{1000000000, 123456, 8100},
          Case{0x7FFFFFFF, 0x7FFFFFFF, 1}, Case{0x10000, 0x1FFFF, 0}, Case{5, 7, 0}, Case{-1, 0x12345, 0},
          Case{0x40000000, 0x3FFFF, 4096}}) {
        uint32_t a = static_cast<uint32_t>(c.a), b = static_cast<uint32_t>(c.b);
        call(rtl_battle_long_divide,
             {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
              static_cast<uint16_t>(b >> 16)},
             8);
        EXPECT_EQ(static_cast<int32_t>(dx_ax()), c.q) << c.a << " / " << c.b;
    }
}

TEST_F(RtlMachine, BattleLongDivideByZeroIsTheDivideError)
{
    use(battle_rtl);
    EXPECT_DEATH(call(rtl_battle_long_divide, {5, 0, 0, 0}, 8), "recode: divide error at 87AC");
}

TEST_F(RtlMachine, MeleeRandomSequenceFromItsSeed)
{
    use(melee_rtl);
    call(rtl_melee_random_seed, {0xFFFF});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    // The seed is stored low word first, and the 16-bit argument is not sign-extended: the high
    // word for 0xFFFF is 0.
    EXPECT_EQ(get16(20908), 0xFFFF);
    EXPECT_EQ(get16(20910), 0);
    call(rtl_melee_random_seed, {1});
    call(rtl_melee_random_next, {});
    // From seed 1 the step gives 214013 + 2531011 = 2745024, and its high word is 41.
    EXPECT_EQ(cpu.ax, 41);
    put16(20908, 0);
    put16(20910, 0);
    call(rtl_melee_random_next, {});
    // From seed 0 only the added constant remains: 2531011 is 0x00269EC3, whose high word 0x26 is
    // 38. The two checks below find the same number stored as the new seed.
    EXPECT_EQ(cpu.ax, 38);
    EXPECT_EQ(get16(20908), 0x9EC3);
    EXPECT_EQ(get16(20910), 0x0026);
    // The step is the same for every program: a longer run from seed 1.
    call(rtl_melee_random_seed, {1});
    uint32_t seed = 1;
    for (int i = 0; i < 100; ++i) {
        // The unsigned arithmetic wraps at 2^32, just as the run-time's 32-bit product does.
        seed = seed * 214013u + 2531011u;
        call(rtl_melee_random_next, {});
        // The result is the seed's high word without its top bit, so it lies between 0 and 32767.
        // The test stops at the first difference, because each later number depends on the same
        // seed.
        ASSERT_EQ(cpu.ax, (seed >> 16) & 0x7FFF);
    }
}

} // namespace
