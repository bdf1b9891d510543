// Long arithmetic, integer to text and random numbers over every module that
// carries each member: results, the stack as the near and far forms leave
// it, the calls between members with their return offsets, and the divide
// by zero with and without a known divide-error handler.
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/entry_points.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_realm.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Offset in the data segment that the tests use as scratch: the long the assign forms update and
// the buffer the text conversions fill.
constexpr uint16_t A = 0x6000;

struct Arith {
    const char* name;
    const RtlModule* module;
    void (*fn)();
    // Chooses the call form in invoke: a far member finds a segment word above its return offset,
    // a near one finds the offset alone.
    bool far;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing parameter shows as its
// name and not as a dump of its bytes.
void PrintTo(const Arith& a, std::ostream* os)
{
    *os << a.name;
}
// Supplies the suffix of each instantiated test; GoogleTest needs it unique within the suite and
// made of letters, digits and underscores.
std::string arith_name(const ::testing::TestParamInfo<Arith>& info)
{
    return info.param.name;
}

// Every trace with the word on top of the stack at that moment (a member
// called by another sees its return offset there).
struct Trace {
    TraceId id;
    uint16_t top;
    bool operator==(const Trace&) const = default;
};
// Shared by all the hooks and emptied by invoke just before each call, so after several calls it
// holds the reports of the last one alone.
std::vector<Trace> traces;
void record(TraceId id)
{
    // Reads the top word without popping it; the member still needs it as its return offset or
    // saved register.
    traces.push_back({id, pc_read16(cpu.ss, cpu.sp)});
}
void PrintTo(const Trace& t, std::ostream* os)
{
    *os << std::hex << (t.id >> 16) << ':' << (t.id & 0xFFFF) << " top " << t.top;
}

// Fixture for the arithmetic members. It calls them on the emulated registers and stack, and
// checks after each call that the stack and the registers came back as the calling convention
// demands.
class LongMachine : public RtlMachine {
  protected:
    void SetUp() override
    {
        // Every module's hook gets the same recorder, so a parameterised test can compare traces
        // without knowing which module it runs.
        runtime_hooks.realm_trace_hook = record;
        runtime_hooks.melee_trace_hook = record;
        runtime_hooks.title_trace_hook = record;
        runtime_hooks.duel_trace_hook = record;
        runtime_hooks.battle_trace_hook = record;
    }

    // A call as the program made it (near: the return offset; far: the
    // return address); checks the bytes removed and the registers kept.
    void invoke(void (*member)(), bool far, std::initializer_list<uint16_t> args, uint16_t popped,
                bool keeps_bx = false)
    {
        const uint16_t* last = args.begin() + args.size();
        // Pushes from last to first, which leaves the first argument at the lowest address, next
        // to the return address. An empty list pushes nothing.
        while (last != args.begin()) {
            pc_push(*--last);
        }
        // Taken after the arguments but before the return address. A member that returns properly
        // has removed the return address, so SP must end at this value plus the argument bytes it
        // pops itself.
        uint16_t before = cpu.sp, bp = cpu.bp;
        // Marker values that show whether the member restores its registers. The one in DI also
        // turns up as a stack top in the trace of the integer conversion.
        cpu.si = 0x5151;
        cpu.di = 0xD1D1;
        cpu.bx = 0xB0B0;
        // The segment goes first so that the offset lies on top, as a far call leaves it. That
        // makes 0xCAFE the top word in the first trace of near and far members alike.
        if (far) {
            pc_push(0x1234);
        }
        pc_push(0xCAFE);
        traces.clear();
        member();
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(before + popped)) << "stack after the member";
        EXPECT_EQ(cpu.bp, bp);
        EXPECT_EQ(cpu.si, 0x5151);
        EXPECT_EQ(cpu.di, 0xD1D1);
        // BX is checked on request: the divides and the remainder are held to keeping it, while
        // the multiplies are called without that demand.
        if (keeps_bx) {
            EXPECT_EQ(cpu.bx, 0xB0B0);
        }
        // Puts SP back to where it was before the arguments. With three arguments, a member that
        // pops 6 bytes needs 0 more and one that pops none needs 6, so one test can make many
        // calls without drifting down the stack.
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size() - popped);
    }

    void invoke_long(const Arith& a, uint32_t x, uint32_t y, bool keeps_bx)
    {
        // Each long goes low word first, so in memory it reads as a little-endian 32-bit value
        // with x nearest the return address. The 8 says the member itself removes both operands.
        invoke(a.fn, a.far,
               {static_cast<uint16_t>(x), static_cast<uint16_t>(x >> 16), static_cast<uint16_t>(y),
                static_cast<uint16_t>(y >> 16)},
               8, keeps_bx);
    }

    void install_handler(uint16_t segment, uint16_t offset, uint16_t word_at, uint16_t word)
    {
        // Interrupt vector 0 is the divide error on the 8086: its offset lies at 0000:0000 and its
        // segment at 0000:0002.
        pc_write16(0, 0, offset);
        pc_write16(0, 2, segment);
        // The word the handler consults is written into the fixture's data segment, so that
        // segment is made the current one first.
        current_data_segment = ds;
        put16(word_at, word);
    }
};

// Pairs for a check against exact arithmetic: both the single-word and
// the shifted path, magnitudes near the edges.
std::vector<std::pair<uint32_t, uint32_t>> operand_pairs()
{
    // A fixed seed, with a generator whose output the C++ standard prescribes, gives the same
    // pairs on each run, so a failure can be repeated.
    std::mt19937 rng(20261215);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (int i = 0; i < 3000; ++i) {
        uint32_t a = rng(), b = rng();
        // The four shapes take turns. The third has a dividend of 0xFFFF0000 or more and a divisor
        // of at most 18 bits; the signed tests read that same dividend as -65536 to -1. The last
        // sets bit 16, so its divisor never fits one word.
        switch (i % 4) {
        case 0:
            b &= 0xFFFF;
            break; // single-word divisor
        case 1:
            b >>= rng() % 31;
            break; // any width
        case 2:
            a |= 0xFFFF0000u;
            b >>= 14;
            break; // near 2^32, shifted path
        default:
            b = (b >> (rng() % 16)) | 0x10000u;
            break;
        }
        // The masks and shifts above can leave 0, which would raise a divide error; division by
        // zero has its own tests.
        if (b == 0) {
            b = 1;
        }
        pairs.emplace_back(a, b);
    }
    return pairs;
}

// ---- Multiply ----

class LongProduct : public LongMachine, public ::testing::WithParamInterface<Arith> {};

TEST_P(LongProduct, GivesTheProductModulo2To32)
{
    use(*GetParam().module);
    struct Case {
        uint32_t a, b, product;
    };
    // 0xFFFF squared carries into the high word, 0x10000 squared is 2^32 and so leaves 0, and
    // 0xFFFFFFFF squared leaves 1, as -1 times -1. The last pair is the multiplier and increment
    // of the random step, its expected value wrapped by the compiler's own unsigned arithmetic.
    for (const Case& c : {Case{0xFFFF, 0xFFFF, 0xFFFE0001u}, Case{0x10000, 0x10000, 0},
                          Case{0xFFFFFFFFu, 0xFFFFFFFFu, 1}, Case{0x12345678u, 1, 0x12345678u},
                          Case{1, 0x12345678u, 0x12345678u}, Case{0x343FD, 0x269EC3, 0x343FDu * 0x269EC3u}}) {
        invoke_long(GetParam(), c.a, c.b, false);
        EXPECT_EQ(dx_ax(), c.product) << std::hex << c.a << " x " << c.b;
        // After the return CS must name the code segment of the member's module, which differs
        // between the far module and the near ones.
        EXPECT_EQ(cpu.cs, GetParam().far ? RTL_REALM_CODE_SEGMENT : RTL_CODE_SEGMENT);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, LongProduct,
                         ::testing::Values(Arith{"realm", &realm_rtl, rtl_realm_long_multiply, true},
                                           Arith{"melee", &melee_rtl, rtl_melee_long_multiply, false},
                                           Arith{"title", &title_rtl, rtl_title_long_multiply, false},
                                           Arith{"battle", &battle_rtl, rtl_battle_long_multiply, false}),
                         arith_name);

// ---- Signed divide ----

class LongQuotient : public LongMachine, public ::testing::WithParamInterface<Arith> {};

TEST_P(LongQuotient, TruncatesTowardZero)
{
    use(*GetParam().module);
    struct Case {
        int32_t a, b, q;
    };
    // The first four cases run through the sign combinations: 7 / -2 is -3 and not -4. INT32_MIN /
    // -1 would be 2^31, which does not fit and wraps back to INT32_MIN. Small dividends over a
    // divisor wider than 16 bits must give 0, and 0x40000000 / 0x3FFFF is just above 4096.
    for (const Case& c :
         {Case{7, -2, -3}, Case{-7, 2, -3}, Case{-7, -2, 3}, Case{7, 2, 3}, Case{INT32_MIN, -1, INT32_MIN},
          Case{INT32_MIN, 1, INT32_MIN}, Case{INT32_MIN, INT32_MIN, 1}, Case{5, 0x12345, 0},
          Case{-5, 0x12345, 0}, Case{0x10000, 0x1FFFF, 0}, Case{0x7FFFFFFF, 0x10000, 0x7FFF},
          Case{1000000000, 123456, 8100}, Case{0x7FFFFFFF, 0x7FFFFFFF, 1}, Case{0x40000000, 0x3FFFF, 4096},
          Case{-100000, 3, -33333}}) {
        invoke_long(GetParam(), static_cast<uint32_t>(c.a), static_cast<uint32_t>(c.b), true);
        EXPECT_EQ(static_cast<int32_t>(dx_ax()), c.q) << c.a << " / " << c.b;
    }
}

TEST_P(LongQuotient, EveryPathGivesTheExactQuotient)
{
    use(*GetParam().module);
    for (auto [ua, ub] : operand_pairs()) {
        // The expected value is worked out in 64 bits because INT32_MIN / -1 overflows in 32-bit
        // C++, which is undefined; narrowing the wide quotient afterwards gives the wrapped result
        // the member should return.
        int64_t a = static_cast<int32_t>(ua), b = static_cast<int32_t>(ub);
        invoke_long(GetParam(), ua, ub, true);
        int64_t q = a / b;
        // A fatal assertion, so a broken member stops at the first bad pair and does not print
        // thousands of failures.
        ASSERT_EQ(dx_ax(), static_cast<uint32_t>(q)) << a << " / " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, LongQuotient,
                         ::testing::Values(Arith{"realm", &realm_rtl, rtl_realm_long_divide, true},
                                           Arith{"melee", &melee_rtl, rtl_melee_long_divide, false},
                                           Arith{"battle", &battle_rtl, rtl_battle_long_divide, false}),
                         arith_name);

TEST_F(LongMachine, MeleeDivideAsksItsMultiplyForTheProductAndReportsNothingItself)
{
    use(melee_rtl);
    // 2147483647 / 131075 is about 16383.6, so the quotient is 3FFFh. The divisor's high word is
    // not zero, which is what sends the member to its multiply to check the estimate.
    invoke(rtl_melee_long_divide, false, {0xFFFF, 0x7FFF, 0x0003, 0x0002}, 8, true); // 7FFFFFFFh / 20003h
    EXPECT_EQ(dx_ax(), 0x7FFFFFFFu / 0x20003u);
    // One trace only: the multiply at 1000:FE40, entered with return offset FE18 on its stack. The
    // divide adds no trace of its own.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], (Trace{trace_id(0x1000, 0xFE40), 0xFE18}));
    // The product asked for, below the return offset, BP and the three
    // saved registers: the divisor, then the estimate 3FFFh as a long.
    uint16_t asked = static_cast<uint16_t>(cpu.sp - 8 - 2 - 2 - 6 - 8);
    // These words were popped long ago but nothing has been pushed since, so the memory still
    // holds them. Starting 26 bytes below the restored SP, the loop climbs through the multiply's
    // four argument words; it reads them through ds, so the stack must share the data segment.
    for (uint16_t word : {0x0003, 0x0002, 0x3FFF, 0x0000}) {
        EXPECT_EQ(pc_read16(ds, asked), word);
        asked = static_cast<uint16_t>(asked + 2);
    }

    // 100 / 7 has a divisor whose high word is 0. That path divides directly without asking for a
    // product, so no trace appears at all.
    invoke(rtl_melee_long_divide, false, {100, 0, 7, 0}, 8, true);
    EXPECT_EQ(dx_ax(), 14u);
    EXPECT_TRUE(traces.empty()) << "its callers report the divide";
    // The id under which the callers report the divide is kept in the module's table, since the
    // divide does not report it itself.
    EXPECT_EQ(melee_rtl.ids.long_divide_by_caller, trace_id(0x1000, 0xFD9C));
}

// ---- Remainder and unsigned divide (the strategic program) ----

TEST_F(LongMachine, RemainderTakesTheDividendsSign)
{
    use(realm_rtl);
    struct Case {
        int32_t a, b, r;
    };
    // The sign follows the dividend alone: 7 rem -2 is 1 and -7 rem 2 is -1. For INT32_MIN and
    // 0x10001, 2147483648 less 32767 times 65537 leaves 32769, so the answer is -32769. INT32_MIN
    // rem -1 must be 0 even though the matching quotient overflows.
    for (const Case& c :
         {Case{7, -2, 1}, Case{-7, 2, -1}, Case{-7, -2, -1}, Case{7, 2, 1}, Case{-6, 3, 0},
          Case{INT32_MIN, -1, 0}, Case{INT32_MIN, 0x10001, -static_cast<int32_t>(0x80000000u % 0x10001u)},
          Case{5, 0x12345, 5}, Case{-5, 0x12345, -5}, Case{0x7FFFFFFF, 0x7FFFFFFF, 0}}) {
        invoke(rtl_realm_long_remainder, true,
               {static_cast<uint16_t>(c.a), static_cast<uint16_t>(static_cast<uint32_t>(c.a) >> 16),
                static_cast<uint16_t>(c.b), static_cast<uint16_t>(static_cast<uint32_t>(c.b) >> 16)},
               8, true);
        EXPECT_EQ(static_cast<int32_t>(dx_ax()), c.r) << c.a << " rem " << c.b;
    }
    for (auto [ua, ub] : operand_pairs()) {
        // Widened to 64 bits for the same reason as in the quotient test: the C++ remainder of
        // INT32_MIN and -1 is undefined in 32 bits.
        int64_t a = static_cast<int32_t>(ua), b = static_cast<int32_t>(ub);
        invoke_long({"realm", &realm_rtl, rtl_realm_long_remainder, true}, ua, ub, true);
        ASSERT_EQ(dx_ax(), static_cast<uint32_t>(a % b)) << a << " rem " << b;
    }
}

TEST_F(LongMachine, UnsignedDivideKeepsTheEstimateNear2To32)
{
    use(realm_rtl);
    const Arith u{"realm", &realm_rtl, rtl_realm_ulong_divide, true};
    struct Case {
        uint32_t a, b, q;
    };
    // 0xFFFFFFF3 / 0x3FFF3 is the hard one. Dropping two bits from both, so that the divisor fits
    // a word, gives 0x3FFFFFFC / 0xFFFC = 0x4001, one too many. Multiplying back, 0x4001 times
    // 0x3FFF3 passes 2^32, so a check on the low 32 bits alone would miss that the estimate must
    // drop to 0x4000.
    for (const Case& c : {Case{0xFFFFFFFFu, 0x10000, 0xFFFF}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 1},
                          Case{0xFFFFFFFFu, 0x10001, 0xFFFF}, Case{0xFFFFFFF3u, 0x3FFF3, 0x4000},
                          Case{0xFFFFFFFFu, 1, 0xFFFFFFFFu}, Case{0x80000000u, 0x80000001u, 0}}) {
        invoke_long(u, c.a, c.b, true);
        EXPECT_EQ(dx_ax(), c.q) << std::hex << c.a << " / " << c.b;
    }
    // Here the divide does report itself; the list holds the traces of the last case in the table.
    EXPECT_EQ(traces.front().id, trace_id(0x202E, 0x0C68));
    for (auto [a, b] : operand_pairs()) {
        invoke_long(u, a, b, true);
        ASSERT_EQ(dx_ax(), a / b) << a << " / " << b;
    }
}

// ---- Assign forms ----

TEST_F(LongMachine, AssignFormsStoreTheResultAndCallTheirMember)
{
    use(realm_rtl);
    uint32_t value = 0x12345678u;
    put16(A, static_cast<uint16_t>(value));
    put16(A + 2, static_cast<uint16_t>(value >> 16));
    // The arguments are a near pointer to the long and the long -3, low word first: three words,
    // all removed by the member.
    invoke(rtl_realm_long_multiply_assign, true, {A, 0xFFFD, 0xFFFF}, 6); // times -3
    uint32_t product = value * 0xFFFFFFFDu;
    // The result must come back twice, in DX:AX and in the long at the pointer. Here it is
    // 0xC962FC98, or -916259688.
    EXPECT_EQ(dx_ax(), product);
    EXPECT_EQ(get16(A), static_cast<uint16_t>(product));
    EXPECT_EQ(get16(A + 2), static_cast<uint16_t>(product >> 16));
    // The assign form is entered from the test, so 0xCAFE is on top; it then calls the plain
    // multiply, which sees 0C5A, the offset it returns to inside the assign form.
    EXPECT_EQ(traces,
              (std::vector<Trace>{{trace_id(0x202E, 0x0C44), 0xCAFE}, {trace_id(0x202E, 0x0B4A), 0x0C5A}}));

    // Works on the product the first call stored, so the order of the two calls matters.
    // -916259688 / 7 truncates to -130894241, which also shows that the division is signed.
    invoke(rtl_realm_long_divide_assign, true, {A, 7, 0}, 6);
    int32_t quotient = static_cast<int32_t>(product) / 7;
    EXPECT_EQ(static_cast<int32_t>(dx_ax()), quotient);
    EXPECT_EQ(get16(A), static_cast<uint16_t>(quotient));
    EXPECT_EQ(get16(A + 2), static_cast<uint16_t>(static_cast<uint32_t>(quotient) >> 16));
    EXPECT_EQ(traces,
              (std::vector<Trace>{{trace_id(0x202E, 0x0C20), 0xCAFE}, {trace_id(0x202E, 0x0AAE), 0x0C36}}));
}

// ---- Integer to text ----

TEST_F(LongMachine, IntToTextIsSignedOnlyInRadix10)
{
    use(realm_rtl);
    struct Case {
        uint16_t value, radix;
        const char* text;
    };
    // The same bits give different texts by radix: 0xFFFF is "-1" in radix 10 but "ffff" in 16 and
    // sixteen ones in 2. 0x8000 is the value whose negation does not fit 16 bits, and 35 in radix
    // 36 reaches the last digit, z.
    for (const Case& c :
         {Case{0, 10, "0"}, Case{0x8000, 10, "-32768"}, Case{255, 16, "ff"}, Case{0xFFFF, 16, "ffff"},
          Case{0xFFFF, 10, "-1"}, Case{12345, 10, "12345"}, Case{0xFFFF, 2, "1111111111111111"},
          Case{35, 36, "z"}, Case{0x8000, 8, "100000"}}) {
        // Twenty marker bytes cover the longest text here, 16 digits and a terminator, and leave
        // at least one to show an overrun.
        pc_fill(ds, A, 'x', 20);
        // The arguments are the value, the buffer and the radix. The 0 says the member leaves them
        // on the stack for its caller, unlike the long arithmetic members.
        invoke(rtl_realm_int_to_text, true, {c.value, A, c.radix}, 0);
        EXPECT_EQ(cpu.ax, A);
        EXPECT_EQ(text_at(A), c.text) << c.value << " radix " << c.radix;
        // The terminator sits at the text's length, so the byte after it must still be the marker.
        EXPECT_EQ(get8(static_cast<uint16_t>(A + std::string(c.text).size() + 1)), 'x') << "nothing beyond";
    }
    EXPECT_EQ(traces,
              (std::vector<Trace>{{trace_id(0x202E, 0x06F8), 0xCAFE}, {trace_id(0x202E, 0x150E), 0xD1D1}}))
        << "the stage is entered with the entry's saved DI on top";
}

TEST_F(LongMachine, ConversionStageEndsTheEntryThatJumpedToIt)
{
    use(realm_rtl);
    // Builds by hand the frame an entry has set up when it jumps to the stage: arguments, far
    // return address, BP, SI and DI. The stage must unwind all of it, since no entry code runs
    // after it.
    pc_push(10); // the entry's arguments, left to its caller
    pc_push(A);
    pc_push(0xFFFF);
    // SP with the arguments in place but no return address: the value the stage must leave, as it
    // removes the 10 bytes of frame above the arguments and not the arguments.
    uint16_t before = cpu.sp, bp = cpu.bp;
    pc_push(0x1234);
    pc_push(0xCAFE);
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    pc_push(0x5151); // SI
    pc_push(0xD1D1); // DI
    // The stage takes its input in registers: the value in DX:AX, the radix in CX, the signed flag
    // in BX and the buffer in DI.
    cpu.dx = 0xFFFF;
    cpu.ax = 0xFFFF;
    cpu.cx = 10;
    cpu.bx = 1;
    cpu.di = A;
    rtl_realm_long_to_text_core();
    EXPECT_EQ(text_at(A), "-1");
    EXPECT_EQ(cpu.ax, A);
    EXPECT_EQ(cpu.sp, before);
    EXPECT_EQ(cpu.bp, bp);
    EXPECT_EQ(cpu.si, 0x5151);
    EXPECT_EQ(cpu.di, 0xD1D1);

    // With the flag clear the value is unsigned in radix 10 too.
    cpu.sp = static_cast<uint16_t>(before - 10);
    cpu.bp = static_cast<uint16_t>(before - 6);
    // Only the return offset and BP are written again. The segment, SI, DI and the radix in CX are
    // what the first call left, so this part cannot run on its own.
    pc_write16(ds, static_cast<uint16_t>(before - 4), 0xCAFE);
    pc_write16(ds, cpu.bp, bp);
    cpu.dx = 0xFFFF;
    cpu.ax = 0xFFFF;
    cpu.bx = 0;
    cpu.di = A;
    rtl_realm_long_to_text_core();
    // With the flag clear, 0xFFFFFFFF prints as 4294967295 where it printed as -1 before.
    EXPECT_EQ(text_at(A), "4294967295");
    EXPECT_EQ(cpu.sp, before);
}

// ---- Random numbers ----

struct Random {
    const char* name;
    const RtlModule* module;
    void (*seed)(); // nullptr: the seed is written directly
    void (*next)();
    bool far;
    std::vector<Trace> next_traces; // what one draw reports
};
void PrintTo(const Random& r, std::ostream* os)
{
    *os << r.name;
}

class RandomDraws : public LongMachine, public ::testing::WithParamInterface<Random> {
  protected:
    // Sets the module's 32-bit state to n, either by writing both words or by calling its seed
    // member, which leaves its argument to the caller and must end with n in AX.
    void seed(uint16_t n)
    {
        const Random& r = GetParam();
        if (r.seed == nullptr) {
            put16(r.module->random_seed, n);
            put16(r.module->random_seed + 2, 0);
            return;
        }
        invoke(r.seed, r.far, {n}, 0);
        EXPECT_EQ(cpu.ax, n);
    }
    // Collects count draws from AX. After each one DX must equal the high word of the stored
    // state. As invoke empties the traces, those left afterwards belong to the last draw.
    std::vector<uint16_t> draws(int count)
    {
        std::vector<uint16_t> values;
        for (int i = 0; i < count; ++i) {
            invoke(GetParam().next, GetParam().far, {}, 0);
            values.push_back(cpu.ax);
            EXPECT_EQ(cpu.dx, get16(GetParam().module->random_seed + 2)) << "DX keeps the seed's high word";
        }
        return values;
    }
};

TEST_P(RandomDraws, FollowTheSeed)
{
    const Random& r = GetParam();
    use(*r.module);
    // Dirties the high word first; otherwise a seed member that set the low word alone would pass
    // unnoticed.
    put16(r.module->random_seed + 2, 0x7777);
    seed(1);
    EXPECT_EQ(get16(r.module->random_seed), 1);
    EXPECT_EQ(get16(r.module->random_seed + 2), 0) << "seeding clears the high word";
    // From seed 1 the step gives 1 * 214013 + 2531011 = 2745024, whose high word is 41, the first
    // value. From seed 0 the state is 2531011 and the high word 38, the first value of the second
    // list.
    EXPECT_EQ(draws(5), (std::vector<uint16_t>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(traces, r.next_traces);
    seed(0);
    EXPECT_EQ(draws(3), (std::vector<uint16_t>{38, 7719, 21238}));
}

TEST_P(RandomDraws, LongRunMatchesTheStep)
{
    use(*GetParam().module);
    seed(12345);
    uint32_t state = 12345;
    for (uint16_t value : draws(200)) {
        // The state wraps modulo 2^32 in unsigned arithmetic. A draw is bits 16 to 30, so it lies
        // between 0 and 32767 while the top bit stays in the state.
        state = state * 214013u + 2531011u;
        ASSERT_EQ(value, (state >> 16) & 0x7FFF);
    }
}

// Three of the modules report a second member during a draw: their long multiply, with its return
// offset inside the draw. The duel's draw reports itself alone.
INSTANTIATE_TEST_SUITE_P(
    Modules, RandomDraws,
    ::testing::Values(Random{"realm",
                             &realm_rtl,
                             rtl_realm_random_seed,
                             rtl_realm_random_next,
                             true,
                             {{trace_id(0x202E, 0x0A1C), 0xCAFE}, {trace_id(0x202E, 0x0B4A), 0x0A31}}},
                      Random{"melee",
                             &melee_rtl,
                             rtl_melee_random_seed,
                             rtl_melee_random_next,
                             false,
                             {{trace_id(0x1000, 0xFD0C), 0xCAFE}, {trace_id(0x1000, 0xFE40), 0xFD1F}}},
                      Random{"title",
                             &title_rtl,
                             rtl_title_random_seed,
                             rtl_title_random_next,
                             false,
                             {{trace_id(0x1000, 0x57E6), 0xCAFE}, {trace_id(0x1000, 0x58C2), 0x57F9}}},
                      Random{"duel",
                             &duel_rtl,
                             rtl_duel_random_seed,
                             rtl_duel_random_next,
                             false,
                             {{trace_id(0x1000, 0x5100), 0xCAFE}}}),
    [](const ::testing::TestParamInfo<Random>& info) { return std::string(info.param.name); });

// ---- Divide by zero ----

struct ZeroDivide {
    const char* name;
    const RtlModule* module;
    void (*fn)();
    // Offset text that must appear in the message when no known handler is installed.
    const char* first_fault;
    bool is_signed, is_remainder;
    // The vector to install, and the data offset of the word the handler consults; the word's
    // value comes from the test, not from here.
    uint16_t handler_segment, handler_offset, handler_word;
};
void PrintTo(const ZeroDivide& z, std::ostream* os)
{
    *os << z.name;
}

class LongDivideByZero : public LongMachine, public ::testing::WithParamInterface<ZeroDivide> {};

TEST_P(LongDivideByZero, GoesOnWithTheHandlersAnswerFromEachDivide)
{
    const ZeroDivide& z = GetParam();
    use(*z.module);
    const Arith a{z.name, z.module, z.fn, z.module->far_members};
    // Two words that differ in the top bit alone, which is what picks the handler's answer.
    for (uint16_t word : {uint16_t{0x0001}, uint16_t{0x8001}}) {
        install_handler(z.handler_segment, z.handler_offset, z.handler_word, word);
        uint32_t answer = word & 0x8000 ? 0x8100 : 0x7F00; // the sign of the handler's word against DX = 0
        // A long is divided in two steps, high word then low word. With a zero divisor both steps
        // fault and both take the handler's answer, so 0x7F00 becomes 0x7F007F00.
        answer |= answer << 16;
        // 5 and the bits of -5, so that the signed members also have to apply their sign to the
        // handler's answer.
        for (uint32_t dividend : {5u, 0xFFFFFFFBu}) {
            invoke_long(a, dividend, 0, true);
            uint32_t expected = answer;
            // The remainder is 0 whatever the handler answers. A signed divide negates the
            // quotient for the negative dividend, 0x7F007F00 becoming 0x80FF8100; the unsigned one
            // takes the same bits as a large positive number and leaves the answer alone.
            if (z.is_remainder) {
                expected = 0;
            } else if (z.is_signed && (dividend & 0x80000000u) != 0) {
                expected = 0u - answer;
            }
            EXPECT_EQ(dx_ax(), expected) << std::hex << dividend << " with word " << word;
        }
    }
}

TEST_P(LongDivideByZero, WithoutAKnownHandlerTheRunEnds)
{
    const ZeroDivide& z = GetParam();
    use(*z.module);
    pc_write16(0, 0, 0xE0B7); // the run-time's own entry is not one the machine knows
    pc_write16(0, 2, RTL_CODE_SEGMENT);
    const Arith a{z.name, z.module, z.fn, z.module->far_members};
    // The death test runs the call in a child process, so the run ending there does not end the
    // suite. The message must name the offset of the first faulting divide.
    EXPECT_DEATH(invoke_long(a, 5, 0, true), std::string("recode: divide error at ") + z.first_fault);
}

// The realm's signed divide and remainder share one handler and its word, while its unsigned
// divide is paired with another handler and word.
INSTANTIATE_TEST_SUITE_P(Modules, LongDivideByZero,
                         ::testing::Values(ZeroDivide{"realm_divide", &realm_rtl, rtl_realm_long_divide,
                                                      "0AF2", true, false, 0x2E58, 0x0305, 0x2C97},
                                           ZeroDivide{"realm_remainder", &realm_rtl, rtl_realm_long_remainder,
                                                      "0BC0", true, true, 0x2E58, 0x0305, 0x2C97},
                                           ZeroDivide{"realm_unsigned", &realm_rtl, rtl_realm_ulong_divide,
                                                      "0C7C", false, false, 0x2E58, 0x04DA, 0x2CA5},
                                           ZeroDivide{"melee_divide", &melee_rtl, rtl_melee_long_divide,
                                                      "FDE2", true, false, 0x37B3, 0x0ACB, 0x4DF3}),
                         [](const ::testing::TestParamInfo<ZeroDivide>& info) {
                             return std::string(info.param.name);
                         });

// ---- The melee's dispatcher of stored near pointers ----

uint16_t dispatched = 0, dispatch_return = 0;

TEST_F(LongMachine, MeleeNearPointersGoThroughItsDispatcherSlot)
{
    use(melee_rtl);
    // Must come before the slot is filled: it shows that a call through the empty slot ends the
    // run with a message naming the slot.
    EXPECT_DEATH(rtl_call_near_pointer(melee_rtl, 0xE0D6, 0x1234),
                 "recode: no native code is registered for melee_dispatch");
    // Stands in for the dispatcher. It captures nothing, so it passes its findings through the two
    // globals, and it pops the return offset as a called near member would; without that pop the
    // SP check below would fail.
    entry_points.melee_dispatch = [](uint16_t offset) {
        dispatched = offset;
        dispatch_return = pc_pop();
    };
    uint16_t sp = cpu.sp;
    rtl_call_near_pointer(melee_rtl, 0xE0D6, 0x1234);
    EXPECT_EQ(dispatched, 0xE0D6);
    EXPECT_EQ(dispatch_return, 0x1234);
    EXPECT_EQ(cpu.sp, sp);
}

} // namespace
