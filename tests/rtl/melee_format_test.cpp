// The melee's own copy of the format engine, with its words, its flag list
// and its smaller text buffer: the cases where its switches show, the
// conversions a player's messages use, and the precision cap.
#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

constexpr uint16_t OUT = 0xB000, FMT = 0xB400, TEXT = 0xB600, ARGS = 0xB800, STREAM = 0xB900, WORD = 0xBA00;

class MeleeFormat : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(melee_rtl, 0xF000);
        put16(melee_rtl.stack_limit, 0xC000);
        put_text(melee_rtl.format_flag_chars, "-+ #");
        put_text(melee_rtl.null_text_far, "(FAR)");
        put_text(melee_rtl.null_text_near, "(nul)");
        put_text(TEXT, "abc");
    }
    std::string format(const std::string& text, const std::vector<uint16_t>& args)
    {
        put_text(FMT, text);
        put16(STREAM, OUT);
        put16(STREAM + 2, 0x7FFF);
        put16(STREAM + 4, OUT);
        pc_write8(ds, STREAM + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
        for (size_t i = 0; i < args.size(); ++i) {
            put16(static_cast<uint16_t>(ARGS + 2 * i), args[i]);
        }
        pc_fill(ds, OUT, 0, 0x400);
        uint16_t sp = cpu.sp, bp = cpu.bp;
        call(rtl_melee_format_engine, {STREAM, FMT, ARGS});
        EXPECT_EQ(cpu.sp, sp);
        EXPECT_EQ(cpu.bp, bp);
        std::string result = text_at(OUT);
        EXPECT_EQ(cpu.ax, result.size()) << text;
        return result;
    }
};

TEST_F(MeleeFormat, ConversionsFlagsAndSwitches)
{
    struct Case {
        const char* format;
        std::vector<uint16_t> args;
        const char* text;
    };
    const Case cases[] = {
        {"%%|%5%", {}, "%|%"},
        {"%lq!", {}, "lq!"},
        {"%Lq", {}, "q"},
        {"%#x %#x %#6x %#o %#X", {0, 255, 255, 8, 255}, "0 0xff     0xff 010 0XFF"},
        {"%+d|% d|%+ d|% +d|%+u", {5, 5, 5, 5, 5}, "+5| 5|+5|+5|5"},
        {"%05d|%-05d|%5.3d|%.0d", {0xFFD6, 42, 0xFFF9, 0}, "-0042|42   | -007|0"},
        {"%u %d %lu %ld", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "65535 -1 4294967295 -1"},
        {"%X %x", {0xABCD, 0xABCD}, "ABCD abcd"},
        {"%p %Np %hp", {0x5678, 0x1234, 0x9ABC, 0x0DEF}, "1234:5678 9ABC 0DEF"},
        {"%6p", {0x5678, 0x1234}, "  1234:  5678"},
        {"%s|%.2s|%05s|%-4c|", {0, TEXT, TEXT, 'z'}, "(nul)|ab|  abc|z   |"},
        {"%Fs", {0, 0}, "(FAR)"},
        {"%*d|%.*d", {0xFFFB, 7, 0xFFFF, 8}, "7    |8"},
        {"ab%-08.3l", {}, "ab"},
        {"\xFF%c", {'y'}, "\xFFy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format(c.format, c.args), c.text) << c.format;
    }
}

TEST_F(MeleeFormat, CountStoreAndFormatWords)
{
    EXPECT_EQ(format("abc%nd", {WORD}), "abcd");
    EXPECT_EQ(get16(WORD), 3);
    // The engine keeps its state in the melee's own words.
    EXPECT_EQ(get16(melee_rtl.format.out_stream), STREAM);
    EXPECT_EQ(get16(melee_rtl.format.out_count), 4);
    EXPECT_EQ(get16(melee_rtl.format.arg_ptr), ARGS + 2);
}

TEST_F(MeleeFormat, PrecisionIsCappedAtTheTextBuffer)
{
    // 352 bytes: the zeros, a sign and the terminator stay inside.
    std::string text = format("%.400d|", {0xFFF9});
    EXPECT_EQ(text.size(), 352u);
    EXPECT_EQ(text.substr(0, 2), "-0");
    EXPECT_EQ(text.substr(347), "0007|");
}

} // namespace
