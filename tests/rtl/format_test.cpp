// The battle's format engine through its string forms: flags, width,
// precision, sizes and every conversion; the melee's number reader; perror.
#include "machine/pc/entry_points.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Runs the battle's formatter on the emulated machine and compares the text it leaves in memory
// with the text expected. A test puts strings at fixed offsets in the data segment, hands over
// arguments as 16-bit words, calls the routine and then checks the output, the count in AX and,
// for the string form, SP and BP. Later tests call the engine directly on a hand-made stream
// record, replace the float hooks, and run the number reader and the error printer. The closing
// test runs one engine body under two sets of switches.
constexpr uint16_t OUT = 0x7000, FMT = 0x7400, TEXT = 0x7600, WORD = 0x7700;

class Format : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(battle_rtl, 0xF000);
        put16(battle_rtl.stack_limit, 0x8000);
        put_text(battle_rtl.format_flag_chars, "-+ #");
        put_text(battle_rtl.null_text_far, "(FAR)");
        put_text(battle_rtl.null_text_near, "(null)");
        put_text(TEXT, "abcdef");
    }
    // Calls the string form as a C caller would: arguments go on the stack last to first, so OUT
    // ends up nearest the return word. Each entry of args is one 16-bit word, so a long takes two,
    // low word first.
    std::string format(const std::string& text, std::initializer_list<uint16_t> args)
    {
        put_text(FMT, text);
        std::vector<uint16_t> all{OUT, FMT};
        all.insert(all.end(), args.begin(), args.end());
        const uint16_t* last = all.data() + all.size();
        while (last != all.data()) {
            pc_push(*--last);
        }
        uint16_t before = cpu.sp, bp = cpu.bp;
        // Stands for the near return address. The routine must take it off the stack, otherwise
        // every stack offset of its arguments would be 2 too low.
        pc_push(0xCAFE);
        // Filled with a nonzero byte so that a missing terminating zero shows up as extra
        // characters after the text.
        pc_fill(ds, OUT, 0x55, 400);
        rtl_battle_format_to_string();
        // The callee removes just the return word. The arguments are still on the stack and are
        // dropped below, 2 bytes for each word.
        EXPECT_EQ(cpu.sp, before);
        EXPECT_EQ(cpu.bp, bp);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * all.size());
        std::string result = text_at(OUT);
        EXPECT_EQ(cpu.ax, result.size()) << text;
        return result;
    }
};

// One row of the table: args holds raw stack words, so a far pointer is offset first and then
// segment, as in 5678h, 1234h for "1234:5678".
struct FormatCase {
    const char* format;
    std::vector<uint16_t> args;
    const char* text;
};

TEST_F(Format, ConversionsFlagsWidthsAndPrecisions)
{
    // Rules the rows pin down: a precision or the minus flag switches zero padding off; a width of
    // FFFCh taken through * is -4 and aligns left; a precision of -1 counts as none. F makes %d
    // read two words (1 + 1 * 65536 = 65537), while L leaves it at one. An unknown conversion
    // prints its own letter without padding.
    const FormatCase cases[] = {
        {"%05d", {0xFFD6}, "-0042"},
        {"%5d", {0xFFD6}, "  -42"},
        {"%-5d", {42}, "42   "},
        {"%+d", {5}, "+5"},
        {"% d", {5}, " 5"},
        {"%+ d", {5}, "+5"},
        {"% +d", {5}, "+5"},
        {"%+d", {0xFFFB}, "-5"},
        {"%#x", {255}, "0xff"},
        {"%#X", {255}, "0XFF"},
        {"%#x", {0}, "0"},
        {"%#o", {8}, "010"},
        // The width does not count the 0x prefix.
        {"%#8x", {255}, "      0xff"},
        {"%#08x", {255}, "0x000000ff"},
        {"%.3d", {7}, "007"},
        {"%08.3d", {7}, "     007"},
        {"%*d", {0xFFFC, 7}, "7   "},
        {"%*.*d", {6, 3, 7}, "   007"},
        {"%.*d", {0xFFFF, 7}, "7"},
        {"%ld", {0x0000, 0x8000}, "-2147483648"},
        {"%lu", {0xFFFF, 0xFFFF}, "4294967295"},
        {"%lx", {0x5678, 0x1234}, "12345678"},
        {"%Fd", {1, 1}, "65537"},
        {"%hd", {0xFFFF}, "-1"},
        {"%u", {0xFFFF}, "65535"},
        {"%d", {0xFFFF}, "-1"},
        {"%i", {123}, "123"},
        {"%o", {0xFFFF}, "177777"},
        {"%X", {0xBEEF}, "BEEF"},
        {"%.2s", {TEXT}, "ab"},
        {"%s", {0}, "(null)"},
        {"%Fs", {0, 0}, "(FAR)"},
        {"%Fs", {TEXT, 0x3109}, "abcdef"},
        {"%8s|%-8s|", {TEXT, TEXT}, "  abcdef|abcdef  |"},
        {"%05s", {TEXT + 4}, "000ef"},
        {"%c", {0x41}, "A"},
        {"%3c", {0x41}, "  A"},
        {"%-3c|", {0x41}, "A  |"},
        {"%p", {0x5678, 0x1234}, "1234:5678"},
        {"%Np", {0x1A}, "001A"},
        {"%10p", {0x5678, 0x1234}, " 1234:5678"},
        {"%-10p|", {0x5678, 0x1234}, "1234:5678 |"},
        {"%p%d", {0x5678, 0x1234, 9}, "1234:56789"},
        {"%%", {}, "%"},
        {"%q", {}, "q"},
        {"%5q", {}, "q"},
        {"%l%d", {5}, "5"},
        {"%lq!", {}, "q!"},
        {"%-05d", {5}, "5    "},
        {"abc%dxyz", {12}, "abc12xyz"},
        {"%d%%", {50}, "50%"},
        {"plain", {}, "plain"},
        {"%Ld", {3}, "3"},
        {"end%", {}, "end"},
        {"%5", {}, ""},
    };
    for (const FormatCase& c : cases) {
        put_text(FMT, c.format);
        std::vector<uint16_t> all{OUT, FMT};
        all.insert(all.end(), c.args.begin(), c.args.end());
        // Pushes in reverse, as format() does; that helper takes an initializer_list and cannot be
        // given the vector of a table row.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            pc_push(*it);
        }
        uint16_t before = cpu.sp, bp = cpu.bp;
        pc_fill(ds, OUT, 0x55, 64);
        pc_push(0xCAFE);
        rtl_battle_format_to_string();
        EXPECT_EQ(cpu.sp, before);
        EXPECT_EQ(cpu.bp, bp);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * all.size());
        EXPECT_EQ(text_at(OUT), c.text) << c.format;
        EXPECT_EQ(cpu.ax, std::string(c.text).size()) << c.format;
    }
}

TEST_F(Format, CountStoreAndTheVaForm)
{
    // %n prints nothing and stores the count so far through its pointer: "ab" is out, so WORD
    // receives 2.
    EXPECT_EQ(format("ab%ncd", {WORD}), "abcd");
    EXPECT_EQ(get16(WORD), 2);
    // The va form takes a pointer to the arguments.
    uint16_t args = 0x7800;
    put16(args, 0xFFFF);
    put16(args + 2, TEXT);
    put_text(FMT, "%u %s");
    // Here the third word is the address of the argument block, not an argument itself: FFFFh is
    // read at 7800h and the string's offset at 7802h.
    call(rtl_battle_format_to_string_va, {OUT, FMT, args});
    EXPECT_EQ(text_at(OUT), "65535 abcdef");
    EXPECT_EQ(cpu.ax, 12);
}

TEST_F(Format, PrecisionIsCappedAtTheConversionBuffer)
{
    std::string text = format("%.400d|", {7});
    // A precision of 400 is cut to 352 digits, and the bar makes 353 characters. The last digits
    // stand at 349 to 351, which shows that the zeros were shortened and not the number.
    EXPECT_EQ(text.size(), 353u);
    EXPECT_EQ(text.substr(349), "007|");
    // The engine's frame below BP is all it wrote: the saved BP came back.
    std::string l = format("%.400lu", {0xFFFF, 0xFFFF});
    EXPECT_EQ(l.size(), 352u);
    EXPECT_EQ(l.substr(342), "4294967295");
}

TEST_F(Format, AFailedStreamStopsOutputAndAnswersMinusOne)
{
    uint16_t stream = 0x7900;
    // The stream record as the test lays it out: next write position at +0, room left at +2,
    // buffer start at +4, flag byte at +6.
    put16(stream, OUT);
    put16(stream + 2, 0); // full at once
    put16(stream + 4, OUT);
    put8(stream + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
    put_text(FMT, "x%dy");
    call(rtl_battle_format_engine, {stream, FMT, 0x7A00});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_NE(get8(stream + 6) & RTL_STREAM_ERROR, 0);
    // Room for two: the count stays the result.
    put16(stream, OUT);
    put16(stream + 2, 2);
    // Writing the whole flag byte again also clears the error bit left by the call before.
    put8(stream + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
    put_text(FMT, "abcdef");
    call(rtl_battle_format_engine, {stream, FMT, 0x7A00});
    EXPECT_EQ(cpu.ax, 0xFFFF) << "a text cut short counts nothing of itself";
    put16(stream, OUT);
    put16(stream + 2, 2);
    put8(stream + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
    put_text(FMT, "ab%dcdef");
    put16(0x7A00, 5);
    // "ab" fills the room of two and is counted as a finished run; the digit 5 then fails, so the
    // result is 2 and not -1.
    call(rtl_battle_format_engine, {stream, FMT, 0x7A00});
    EXPECT_EQ(cpu.ax, 2) << "the characters put before the failure";
}

std::vector<uint16_t> hooks_called;
// Stands in for the float routines, told apart by the offset stored in each hook word. On entry SP
// points at the return word, with the buffer's offset at SP+4 and the precision at SP+8. The
// convert hook writes a fixed text whatever the value is, so the tests check the calls and the
// layout, not the arithmetic.
void float_dispatch(uint16_t offset)
{
    hooks_called.push_back(offset);
    uint16_t buffer = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    if (offset == 0x1000) {
        EXPECT_EQ(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 8)), 2) << "precision";
        const char text[] = "1.50";
        // Five bytes: the four characters and the terminating zero.
        for (int i = 0; i < 5; ++i) {
            pc_write8(0x3109, static_cast<uint16_t>(buffer + i), static_cast<uint8_t>(text[i]));
        }
    }
    if (offset == 0x1030) {
        cpu.ax = 1;
    }
    // Takes off the return word, as a near return would, and leaves the arguments to the engine.
    pc_pop();
}

TEST_F(Format, FloatConversionsGoThroughTheHooks)
{
    hooks_called.clear();
    entry_points.battle_dispatch = float_dispatch;
    put16(battle_rtl.float_convert_hook, 0x1000);
    put16(battle_rtl.float_trim_hook, 0x1010);
    put16(battle_rtl.float_point_hook, 0x1020);
    put16(battle_rtl.float_sign_hook, 0x1030);
    // The four words are the double 1.5, lowest word first. The 4 after them prints correctly only
    // if the engine steps over all 8 bytes. The plus sign comes from the engine, after the sign
    // hook has answered 1.
    EXPECT_EQ(format("%+.2f|%d", {0, 0, 0, 0x3FF8, 4}), "+1.50|4") << "8 bytes consumed";
    EXPECT_EQ(hooks_called, (std::vector<uint16_t>{0x1000, 0x1030}));
    hooks_called.clear();
    format("%.2g", {0, 0, 0, 0});
    // %g without a sign flag calls the trim hook after the conversion and leaves the sign hook
    // alone.
    EXPECT_EQ(hooks_called, (std::vector<uint16_t>{0x1000, 0x1010}));
}

// The reader stores the number through its first argument and answers in AX where it stopped. In
// "012x" the leading zero also sets the pad character, and AX points at the x, 3 further on.
TEST_F(Format, ReadNumberOfBattleAndMelee)
{
    for (const RtlModule* m : {&battle_rtl, &melee_rtl}) {
        use(*m, 0xF000);
        void (*fn)() = m == &battle_rtl ? rtl_battle_format_read_number : rtl_melee_format_read_number;
        put16(m->format.precision_given, 0);
        put16(m->format.pad_char, ' ');
        put_text(FMT, "012x");
        call(fn, {WORD, FMT});
        EXPECT_EQ(cpu.ax, FMT + 3);
        EXPECT_EQ(get16(WORD), 12);
        EXPECT_EQ(get16(m->format.pad_char), '0');
        put_text(FMT, "-7.");
        call(fn, {WORD, FMT});
        EXPECT_EQ(get16(WORD), 0xFFF9);
        put_text(FMT, "*d");
        // For * the number is the next argument word, so the reader takes 33 from here and moves
        // the argument pointer on by 2.
        put16(m->format.arg_ptr, 0x7B00);
        put16(0x7B00, 33);
        call(fn, {WORD, FMT});
        EXPECT_EQ(get16(WORD), 33);
        EXPECT_EQ(get16(m->format.arg_ptr), 0x7B02);
        EXPECT_EQ(cpu.ax, FMT + 1);
        // With no digits the answer is 0 and the position does not move.
        put_text(FMT, "x");
        call(fn, {WORD, FMT});
        EXPECT_EQ(get16(WORD), 0);
        EXPECT_EQ(cpu.ax, FMT);
    }
}

TEST_F(Format, PrintErrorWritesTheTextAndTheErrnoMessage)
{
    put_text(battle_rtl.error_separator, ": ");
    put_text(battle_rtl.error_line_end, "\n");
    const char* texts[] = {"no error", "not owner", "no such file", "unknown error"};
    // Four texts against a count of 3: the entry just past the count serves any errno out of
    // range, which is why both FFFFh and 3 give "unknown error" below.
    for (int i = 0; i < 4; ++i) {
        put16(static_cast<uint16_t>(battle_rtl.error_texts + 2 * i), static_cast<uint16_t>(0x7C00 + 32 * i));
        put_text(static_cast<uint16_t>(0x7C00 + 32 * i), texts[i]);
    }
    put16(battle_rtl.error_text_count, 3);
    put16(battle_rtl.errno_word, 2);
    put_text(TEXT, "open");
    call(rtl_battle_print_error, {TEXT});
    EXPECT_EQ(dos.written[2], "open: no such file\n");
    dos.written.clear();
    put16(battle_rtl.errno_word, 0xFFFF);
    call(rtl_battle_print_error, {0});
    EXPECT_EQ(dos.written[2], "unknown error\n");
    dos.written.clear();
    put16(battle_rtl.errno_word, 3);
    // An empty text is treated like a null one: neither it nor the separator is written.
    put_text(TEXT, "");
    call(rtl_battle_print_error, {TEXT});
    EXPECT_EQ(dos.written[2], "unknown error\n");
}

} // namespace

namespace {

// The melee's copy of the engine differs by its switches; the battle's
// offsets stand in for its own here.
RtlModule with_melee_switches()
{
    RtlModule m = battle_rtl;
    m.format_switches = melee_rtl.format_switches;
    return m;
}
// The lambda handed to call() captures nothing, so it finds its module here; set this before each
// call.
const RtlModule* engine_module = nullptr;

TEST_F(Format, MeleeSwitchesOfTheEngine)
{
    const RtlModule melee_switched = with_melee_switches();
    struct Case {
        const char* format;
        std::vector<uint16_t> args;
        const char* battle;
        const char* melee;
    };
    // Under the melee's switches %s pads with blanks despite the 0 flag, and a far pointer's width
    // applies to each half: with %6p both 1234 and 5678 are padded to 6. h makes %p read a single
    // word, and an l before an unknown conversion is printed itself.
    const Case cases[] = {
        {"%05s", {TEXT + 4}, "000ef", "   ef"},
        {"%6p", {0x5678, 0x1234}, "1234:5678", "  1234:  5678"},
        {"%-11p|", {0x5678, 0x1234}, "1234:5678  |", "1234       :5678       |"},
        {"%hp", {0x5678, 0x1234}, "1234:5678", "5678"},
        {"%lq!", {}, "q!", "lq!"},
        {"%l%d", {5}, "5", "l5"},
    };
    for (const Case& c : cases) {
        for (const RtlModule* m : {&battle_rtl, &melee_switched}) {
            put_text(FMT, c.format);
            uint16_t stream = 0x7900;
            put16(stream, OUT);
            put16(stream + 2, 0x7FFF);
            put16(stream + 4, OUT);
            put8(stream + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
            uint16_t args = 0x7A00;
            for (size_t i = 0; i < c.args.size(); ++i) {
                put16(static_cast<uint16_t>(args + 2 * i), c.args[i]);
            }
            // The engine is called without the string form around it, so the zeros give text_at
            // its end. The longest text here has 24 characters, which fits in 32.
            pc_fill(ds, OUT, 0, 32);
            engine_module = m;
            call([] { rtl_format_engine(*engine_module); }, {stream, FMT, args});
            EXPECT_EQ(text_at(OUT), m == &battle_rtl ? c.battle : c.melee) << c.format;
        }
    }
}

} // namespace
