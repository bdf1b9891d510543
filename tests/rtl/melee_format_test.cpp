// The melee's own copy of the format engine, with its words, its flag list
// and its smaller text buffer: the cases where its switches show, the
// conversions a player's messages use, and the precision cap; printf through
// standard output's temporary buffer, the stream flushes and perror.
#include <algorithm>

#include "rtl/rtl_families.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Offsets of separate scratch areas in the data segment. The output area has 0x400 bytes before
// the format text begins, and the argument words have 0x100 before the stream record.
constexpr uint16_t OUT = 0xB000, FMT = 0xB400, TEXT = 0xB600, ARGS = 0xB800, STREAM = 0xB900, WORD = 0xBA00;

// Fixture that runs the melee's engine on a stream that writes to memory, so each test can compare
// the produced text directly.
class MeleeFormat : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(melee_rtl, 0xF000);
        // The module's data is not loaded with its real contents, so the words and texts the
        // engine looks up are written here. The two null texts differ so that a test can tell
        // which one was used.
        put16(melee_rtl.stack_limit, 0xC000);
        put_text(melee_rtl.format_flag_chars, "-+ #");
        put_text(melee_rtl.null_text_far, "(FAR)");
        put_text(melee_rtl.null_text_near, "(nul)");
        put_text(TEXT, "abc");
    }
    // Formats text with args, one 16-bit word each, and returns what reached the output. Longs and
    // far pointers therefore take two entries, low word or offset first.
    std::string format(const std::string& text, const std::vector<uint16_t>& args)
    {
        put_text(FMT, text);
        // The stream record holds the next write position at 0, the room left at 2, the buffer's
        // start at 4 and the flags at 6. With 0x7FFF bytes of room, the short texts of these tests
        // never fill it.
        put16(STREAM, OUT);
        put16(STREAM + 2, 0x7FFF);
        put16(STREAM + 4, OUT);
        pc_write8(ds, STREAM + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
        for (size_t i = 0; i < args.size(); ++i) {
            put16(static_cast<uint16_t>(ARGS + 2 * i), args[i]);
        }
        // Clearing the area ends the text, as reading it back stops at the first zero. The fill
        // stops exactly where the format text begins.
        pc_fill(ds, OUT, 0, 0x400);
        uint16_t sp = cpu.sp, bp = cpu.bp;
        call(rtl_melee_format_engine, {STREAM, FMT, ARGS});
        EXPECT_EQ(cpu.sp, sp);
        EXPECT_EQ(cpu.bp, bp);
        std::string result = text_at(OUT);
        // The engine returns the number of characters it put out, which must agree with the text.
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
    // Worth knowing here: "%.0d" of 0 prints "0", plus beats blank in either order, and 0xFFD6 is
    // -42, so "%05d" puts the sign before the zeros. A width on a far pointer pads each half
    // separately. The star width 0xFFFB is -5 and means left-justified in 5, and the star
    // precision 0xFFFF is -1 and counts as none. A format that ends inside a conversion, such as
    // "%-08.3l", simply stops after the text before it.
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
    // %n stores the 3 characters put out so far and prints nothing, and the d after it is plain
    // text, so the total reaches 4 while the stored count stays 3.
    EXPECT_EQ(format("abc%nd", {WORD}), "abcd");
    EXPECT_EQ(get16(WORD), 3);
    // The engine keeps its state in the melee's own words.
    EXPECT_EQ(get16(melee_rtl.format.out_stream), STREAM);
    EXPECT_EQ(get16(melee_rtl.format.out_count), 4);
    // One argument word was used, the pointer for %n, so the argument pointer has moved on by 2.
    EXPECT_EQ(get16(melee_rtl.format.arg_ptr), ARGS + 2);
}

TEST_F(MeleeFormat, PrecisionIsCappedAtTheTextBuffer)
{
    // 352 bytes: the zeros, a sign and the terminator stay inside.
    std::string text = format("%.400d|", {0xFFF9});
    // Of the 400 digits asked for, 350 appear: the sign, 349 zeros, the 7 and the bar make 352
    // characters.
    EXPECT_EQ(text.size(), 352u);
    EXPECT_EQ(text.substr(0, 2), "-0");
    EXPECT_EQ(text.substr(347), "0007|");
}

} // namespace

namespace {

// Stream records in the melee's data, 8 bytes apart, the size that open_stream clears.
constexpr uint16_t STDOUT = 20176, STDERR = 20184, FMT2 = 0xB400;

uint16_t extra_of_handle(uint16_t handle)
{
    // Each handle has a 6-byte extra record. Byte 0 marks a lent buffer and the word at 2 holds
    // the buffer's size. The index is the handle, not the stream's position: the stream at 20192
    // with handle 5 uses 20358.
    return static_cast<uint16_t>(20328 + 6 * handle);
}

std::vector<TraceId>& melee_trace_ids()
{
    static std::vector<TraceId> ids;
    return ids;
}

// Fixture for output that ends in DOS writes, with standard output on handle 1 and standard error
// on handle 2, both open for writing and without a buffer.
class MeleePrint : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(melee_rtl, 0xF000);
        put16(melee_rtl.stack_limit, 0xC000);
        put_text(melee_rtl.format_flag_chars, "-+ #");
        open_stream(STDOUT, 1);
        open_stream(STDERR, 2);
    }
    // Clears the record and the handle's extra record, so that no buffer or count is left from
    // earlier use, then sets the flags and the handle.
    void open_stream(uint16_t stream, uint8_t handle, uint8_t flag = RTL_STREAM_WRITE)
    {
        pc_fill(ds, stream, 0, 8);
        put8(stream + 6, flag);
        put8(stream + 7, handle);
        pc_fill(ds, extra_of_handle(handle), 0, 6);
    }
    // Calls the print entry as a C caller would: arguments pushed right to left, the format last,
    // and all of them removed by the caller afterwards. Returns AX, the number of characters
    // printed.
    uint16_t print(const std::string& text, std::initializer_list<uint16_t> values)
    {
        put_text(FMT2, text);
        std::vector<uint16_t> all{FMT2};
        all.insert(all.end(), values.begin(), values.end());
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            pc_push(*it);
        }
        uint16_t before = cpu.sp, bp = cpu.bp, di = cpu.di = 0x4444;
        pc_push(0xCAFE);
        rtl_melee_format_print_entry();
        EXPECT_EQ(cpu.sp, before);
        EXPECT_EQ(cpu.bp, bp);
        EXPECT_EQ(cpu.di, di);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * all.size());
        return cpu.ax;
    }
};

TEST_F(MeleePrint, StdoutToAFileKeepsTheStaticBuffer)
{
    EXPECT_EQ(print("ab%d", {7}), 3);
    EXPECT_TRUE(dos.written[1].empty()) << "nothing written at the end of the print";
    // The static buffer starts at 29566; three characters move the next position to 29569. The
    // buffer stays attached because handle 1 is not marked as a device.
    EXPECT_EQ(get16(STDOUT + 4), 29566);
    EXPECT_EQ(get16(STDOUT), 29569);
    EXPECT_EQ(get8(extra_of_handle(1)), 0x01);
    // Later output fills the same buffer.
    EXPECT_EQ(print("cd", {}), 2);
    EXPECT_TRUE(dos.written[1].empty());
    EXPECT_EQ(get16(STDOUT), 29571);
    // An explicit flush is what finally writes both prints at once; it then sets the position back
    // to the start and the room to 0.
    call(rtl_melee_stream_flush, {STDOUT});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(dos.written[1], "ab7cd");
    EXPECT_EQ(get16(STDOUT), 29566);
    EXPECT_EQ(get16(STDOUT + 2), 0);
}

TEST_F(MeleePrint, StdoutToTheConsoleIsWrittenWhenThePrintEnds)
{
    // Marking handle 1 as a device makes the difference from the file case: the buffer is lent for
    // one print, written and taken away again.
    put8(melee_rtl.handle_flags + 1, RTL_HANDLE_DEVICE);
    EXPECT_EQ(print("hi%c", {'x'}), 3);
    EXPECT_EQ(dos.written[1], "hix");
    EXPECT_EQ(dos.write_sizes, std::vector<uint16_t>{3}) << "one write for the print";
    EXPECT_EQ(get16(STDOUT + 4), 0) << "the temporary buffer is given back";
    EXPECT_EQ(get8(extra_of_handle(1)), 0);
    EXPECT_EQ(get16(extra_of_handle(1) + 2), 0);
    // A character outside a print goes out on its own.
    call(rtl_melee_stream_flush_char, {'y', STDOUT});
    EXPECT_EQ(cpu.ax, 'y');
    EXPECT_EQ(dos.written[1], "hixy");
    EXPECT_NE(get8(STDOUT + 6) & RTL_STREAM_UNBUFFERED, 0);
}

TEST_F(MeleePrint, StandardErrorGetsItsUnbufferedBitBack)
{
    put8(STDERR + 6, RTL_STREAM_WRITE | RTL_STREAM_UNBUFFERED);
    // AX is 1 when the stream got a buffer. The unbuffered bit goes off meanwhile, as it would
    // send each character out singly, and the caller hands the 1 back to the closing call.
    call(rtl_melee_stream_temp_buffer, {STDERR});
    ASSERT_EQ(cpu.ax, 1);
    EXPECT_EQ(get8(STDERR + 6) & RTL_STREAM_UNBUFFERED, 0);
    // Does by hand what a print would: two characters in the static buffer and the position moved
    // to 29566 + 2.
    put_text(29566, "ok");
    put16(STDERR, 29568);
    call(rtl_melee_stream_end_temp_buffer, {1, STDERR});
    EXPECT_EQ(dos.written[2], "ok");
    EXPECT_NE(get8(STDERR + 6) & RTL_STREAM_UNBUFFERED, 0);
    EXPECT_EQ(get16(STDERR + 4), 0);
    EXPECT_EQ(get16(STDERR), 0);
    EXPECT_EQ(get8(extra_of_handle(2)), 0);
}

TEST_F(MeleePrint, OtherStreamsTakeTheHeapOrWriteUnbuffered)
{
    constexpr uint16_t STREAM = 20192;
    // First with room for a heap, then without. At 0xFFF0 only 16 bytes remain below the 64K
    // limit, so a 512-byte buffer cannot be had.
    for (bool heap : {true, false}) {
        put16(melee_rtl.psp_segment, 0x27BC);
        put16(melee_rtl.segment_table, heap ? 0xC000 : 0xFFF0);
        put16(melee_rtl.segment_table + 2, ds);
        // The last entry is the first one, so the table has a single segment, the data segment
        // itself.
        put16(melee_rtl.segment_table_last, melee_rtl.segment_table);
        put16(melee_rtl.data_size, 0xCFFF);
        pc_fill(ds, melee_rtl.heap, 0, 10);
        put16(melee_rtl.heap_quantum, 0);
        // The first pass leaves buffers attached to both streams, so the output and the records
        // are cleared again before the second.
        dos.written.clear();
        open_stream(STREAM, 5);
        open_stream(STDERR, 2); // on a file, unlike the battle's: no static buffer
        for (uint16_t stream : {STREAM, STDERR}) {
            // 0x171 has a stray high byte. The low byte, 'q', is what gets written, and AX must
            // come back with the high byte clear.
            call(rtl_melee_stream_flush_char, {0x171, stream});
            EXPECT_EQ(cpu.ax, 'q');
            uint16_t handle = get8(stream + 7);
            if (heap) {
                EXPECT_NE(get8(stream + 6) & RTL_STREAM_OWN_BUFFER, 0);
                uint16_t base = get16(stream + 4);
                EXPECT_GE(base, 0xC000);
                EXPECT_EQ(get8(base), 'q');
                EXPECT_EQ(get16(stream), base + 1);
                // Of the 512 bytes, one already holds the character that caused the buffer to be
                // taken; nothing has been written yet.
                EXPECT_EQ(get16(stream + 2), 511);
                EXPECT_EQ(get16(extra_of_handle(handle) + 2), 512);
                EXPECT_TRUE(dos.written[handle].empty());
            } else {
                // Without a heap the stream falls back to unbuffered output and the character goes
                // straight to DOS.
                EXPECT_EQ(get8(stream + 6), RTL_STREAM_WRITE | RTL_STREAM_UNBUFFERED);
                EXPECT_EQ(get16(stream + 4), 0);
                EXPECT_EQ(dos.written[handle], "q");
            }
        }
    }
}

TEST_F(MeleePrint, FlushWritesWhatTheBufferHolds)
{
    constexpr uint16_t STREAM = 20192, BASE = 0xB000;
    open_stream(STREAM, 5, RTL_STREAM_WRITE | RTL_STREAM_OWN_BUFFER);
    put_text(BASE, "hello");
    put16(STREAM + 4, BASE);
    put16(STREAM, BASE + 5);
    put16(STREAM + 2, 507);
    // DOS takes 2 of the 5 bytes, so the flush must return 0xFFFF and set the error bit. It still
    // resets the position, which drops the 3 bytes not written.
    dos.write_limit = 2;
    call(rtl_melee_stream_flush, {STREAM});
    EXPECT_EQ(cpu.ax, 0xFFFF) << "a short write";
    EXPECT_NE(get8(STREAM + 6) & RTL_STREAM_ERROR, 0);
    EXPECT_EQ(get16(STREAM), BASE) << "the buffer is reset anyway";
    EXPECT_EQ(get16(STREAM + 2), 0);
    // A stream that reads writes nothing.
    dos.write_sizes.clear();
    // Same stream, now reading: the flush must succeed, write nothing and only move the position
    // back to the start.
    put8(STREAM + 6, RTL_STREAM_READ | RTL_STREAM_OWN_BUFFER);
    put16(STREAM, BASE + 3);
    call(rtl_melee_stream_flush, {STREAM});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_TRUE(dos.write_sizes.empty());
    EXPECT_EQ(get16(STREAM), BASE);
}

TEST_F(MeleePrint, PrintErrorNamesTheErrnoMessage)
{
    put_text(20766, ": ");
    // The separator and the newline are read from fixed places in the module's data; 3 bytes apart
    // is just enough for ": " and its terminator.
    put_text(20769, "\n");
    const char* texts[] = {"no error", "not owner", "no such file", "unknown error"};
    for (uint16_t i = 0; i < 4; ++i) {
        // Near pointers to the messages, one word each, to texts 32 bytes apart.
        put16(static_cast<uint16_t>(21220 + 2 * i), static_cast<uint16_t>(0xB100 + 32 * i));
        put_text(static_cast<uint16_t>(0xB100 + 32 * i), texts[i]);
    }
    // The index of the last message, which stands for any error beyond the table: the cases with
    // 400 and 0xFFFF, or -1, both expect it.
    put16(21296, 3);
    put_text(0xB200, "brawl.dat");
    put_text(0xB220, "");
    struct Case {
        uint16_t error, text;
        const char* written;
    };
    // The prefix and the ": " are left out both for a null pointer and for an empty text.
    const Case cases[] = {
        {2, 0xB200, "brawl.dat: no such file\n"},
        {0, 0, "no error\n"},
        {0xFFFF, 0, "unknown error\n"},
        {3, 0xB220, "unknown error\n"},
        {400, 0xB200, "brawl.dat: unknown error\n"},
    };
    // Cleared once, before the loop, so the counts checked at the end cover all five cases
    // together.
    melee_trace_ids().clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { melee_trace_ids().push_back(id); };
    for (const Case& c : cases) {
        dos.written.clear();
        put16(melee_rtl.errno_word, c.error);
        call(rtl_melee_print_error, {c.text});
        EXPECT_EQ(dos.written[2], c.written) << c.error;
    }
    // The texts are measured by the string length's body, which reports
    // nothing; the writes go through the write's entry.
    const std::vector<TraceId>& ids = melee_trace_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), trace_id(0x1000, 0xF5D2)), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), trace_id(0x1000, 0xF72C)), 5);
}

std::vector<TraceId> melee_trace;
// The member that the override hook takes over; 0 matches none, as each id used here has 0x1000 in
// its high word.
TraceId skip_id = 0;

// A member the override takes leaves everything as it was, its return
// offset too.
void call_taken(void (*member)(), std::initializer_list<uint16_t> args)
{
    // A taken member returns at once and does not pop its return offset, so SP must stay where the
    // push of 0xCAFE left it. The helper then drops the offset and the arguments itself.
    uint16_t before = cpu.sp;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
        pc_push(*it);
    }
    pc_push(0xCAFE);
    uint16_t sp = cpu.sp;
    member();
    EXPECT_EQ(cpu.sp, sp);
    cpu.sp = before;
}

TEST_F(MeleePrint, EntriesReportAndBodiesDoNot)
{
    melee_trace.clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { melee_trace.push_back(id); };
    // Returning 1 tells the entry that the call has been dealt with and its body must not run.
    runtime_hooks.melee_override_hook = [](TraceId id) { return id == skip_id ? 1 : 0; };
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    constexpr uint16_t OUT2 = 0xB000, STREAM = 0xB900;
    put16(STREAM, OUT2);
    put16(STREAM + 2, 0x7FFF);
    put16(STREAM + 4, OUT2);
    put8(STREAM + 6, RTL_STREAM_WRITE | RTL_STREAM_STRING);
    // The engine normally sets these words when it starts; the parts are called here directly, so
    // the test sets them.
    put16(melee_rtl.format.out_stream, STREAM);
    put16(melee_rtl.format.out_errors, 0);
    put_text(FMT2, "xyz");
    // The entry puts out 2 characters and the body 1. The position moves by 3 but a single trace
    // appears, since the report is made in the entry.
    call(rtl_melee_format_put_text_entry, {FMT2, ds, 2});
    call(rtl_melee_format_put_text, {FMT2, ds, 1});
    EXPECT_EQ(melee_trace, std::vector<TraceId>{id(0xEF54)});
    EXPECT_EQ(get16(STREAM), OUT2 + 3);
    skip_id = id(0xEF54);
    call_taken(rtl_melee_format_put_text_entry, {FMT2, ds, 2});
    EXPECT_EQ(get16(STREAM), OUT2 + 3) << "taken by the override";

    melee_trace.clear();
    put16(melee_rtl.format.convert_buffer, FMT2);
    put16(melee_rtl.format.width, 0);
    call(rtl_melee_format_number_field, {0});
    // The body may call members that report, so the list need not be empty, but the field's own id
    // must not come first. The empty check guards front().
    EXPECT_TRUE(melee_trace.empty() || melee_trace.front() != id(0xEFBC));
    melee_trace.clear();
    skip_id = id(0xEFBC);
    call_taken(rtl_melee_format_number_field_entry, {0});
    // The report is made before the override is asked, so a taken call still leaves its trace.
    EXPECT_EQ(melee_trace, std::vector<TraceId>{id(0xEFBC)});

    melee_trace.clear();
    skip_id = id(0xE5B4);
    put_text(FMT2, "q");
    call_taken(rtl_melee_format_print_entry, {FMT2});
    EXPECT_EQ(melee_trace, std::vector<TraceId>{id(0xE5B4)});
    EXPECT_TRUE(dos.written[1].empty());
    melee_trace.clear();
    // Nothing is taken from here on, so the print really runs. Called by its body it leaves out
    // its own id, and the first report comes from the first member it calls.
    skip_id = 0;
    call(rtl_melee_format_print, {FMT2});
    ASSERT_FALSE(melee_trace.empty());
    EXPECT_EQ(melee_trace.front(), id(0xE786)) << "the body starts with the temporary buffer";
}

} // namespace
