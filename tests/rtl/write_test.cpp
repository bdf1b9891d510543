// write() in text and binary mode over the battle's and the duel's copies,
// and the stream buffer routines of the battle and the melee.
#include <gmock/gmock.h>

#include <string>

#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Checks the byte-level write of the battle, duel, melee and title run-times against a fake DOS,
// and with it the buffers that the battle's and the melee's output streams get. Arguments go on an
// emulated stack, the routines work on the global cpu registers and emulated memory, and results
// are read back from AX, the module's error words and the log kept in dos. Parameterised suites
// put the same expectations to several modules, each described by an RtlModule of addresses. use()
// has to select the module first, because the later steps work on the segments and stack it
// leaves.
constexpr uint16_t BUF = 0x3000;
constexpr uint16_t STACK = 0x6000;

// Holds each module's write to one set of expectations. GetParam() supplies the routine and the
// address table, so a test body must reach run-time variables through m and not through fixed
// offsets.
class Write : public RtlMachine, public ::testing::WithParamInterface<Member> {
  protected:
    const RtlModule* m = nullptr;
    void SetUp() override
    {
        m = GetParam().module;
        use(*m, STACK);
        // With SP at 0x6000 and 22 bytes in use when write measures, this limit leaves 0x6000 - 22
        // - 0x1000 = 20458 bytes free. Tests that do not call free_stack therefore get the
        // 512-byte conversion buffer.
        put16(m->stack_limit, 0x1000);
        // An errno taken from these twenty entries would lie between 100 and 119. The 9 and 28
        // expected below can thus be told apart from a value looked up here.
        for (int i = 0; i < 20; ++i) {
            pc_write8(m->data_segment, static_cast<uint16_t>(m->error_map + i),
                      static_cast<uint8_t>(100 + i));
        }
        put16(m->exit_routine, 0x1234);
    }
    void flags(uint16_t handle, uint8_t value)
    {
        put8(static_cast<uint16_t>(m->handle_flags + handle), value);
    }
    // Copies the data to BUF and passes handle, offset and count, with the answer read as signed
    // AX. A failing write must leave FFFFh in DX as well, and that is checked here for every test
    // of the suite.
    int16_t write(uint16_t handle, const std::string& data)
    {
        for (size_t i = 0; i < data.size(); ++i) {
            put8(static_cast<uint16_t>(BUF + i), static_cast<uint8_t>(data[i]));
        }
        call(GetParam().fn, {handle, BUF, static_cast<uint16_t>(data.size())});
        if (static_cast<int16_t>(cpu.ax) == -1) {
            EXPECT_EQ(cpu.dx, 0xFFFF);
        }
        return static_cast<int16_t>(cpu.ax);
    }
    // Free stack at the query: the SP inside write's frame minus the limit.
    void free_stack(uint16_t bytes) { put16(m->stack_limit, static_cast<uint16_t>(STACK - 22 - bytes)); }
};

TEST_P(Write, BinaryWritesGoToDosAsTheyStand)
{
    EXPECT_EQ(write(5, "a\nb"), 3);
    EXPECT_EQ(dos.written[5], "a\nb");
    size_t calls = dos.calls.size();
    EXPECT_EQ(write(5, ""), 0);
    EXPECT_EQ(dos.calls.size(), calls) << "no DOS call for 0 bytes";
    // Handle 20 is refused by the run-time itself: errno becomes 9, while the DOS error byte is 0
    // because no DOS failure lies behind it.
    EXPECT_EQ(write(20, "x"), -1);
    EXPECT_EQ(get16(m->errno_word), 9);
    EXPECT_EQ(get8(m->dos_error), 0);
}

TEST_P(Write, NothingWrittenIsAnErrorExceptCtrlZOnADevice)
{
    // A limit of 0 makes the fake DOS accept the call but take no bytes. That is not a DOS error,
    // so write has to recognise it from the count and report errno 28.
    dos.write_limit = 0;
    EXPECT_EQ(write(5, "abc"), -1);
    EXPECT_EQ(get16(m->errno_word), 28);
    flags(5, RTL_HANDLE_DEVICE);
    // The literal is split because a hex escape takes in all hex digits that follow, and a, b and
    // c are hex digits.
    EXPECT_EQ(write(5, "\x1a"
                       "abc"),
              0);
    EXPECT_EQ(write(5, "abc"), -1);
    EXPECT_EQ(write(5, "\x1a"), 0) << "a device that takes nothing";
    flags(5, 0);
    // Cleared so that the 28 checked below must come from this call and not from the first one.
    put16(m->errno_word, 0);
    EXPECT_EQ(write(5, "\x1a"), -1) << "a full disk";
    EXPECT_EQ(get16(m->errno_word), 28);
    EXPECT_EQ(get8(m->dos_error), 0);
    flags(5, RTL_HANDLE_DEVICE | RTL_HANDLE_TEXT);
    EXPECT_EQ(write(5, "\x1a\n"), 0) << "text mode: the caller's first byte decides";
    // -1 lifts the byte limit, leaving the DOS error as the only cause of failure. Code 6 then
    // lands in dos_error unchanged, while errno becomes 9.
    dos.write_limit = -1;
    dos.write_error = 6;
    EXPECT_EQ(write(5, "abc"), -1);
    EXPECT_EQ(get16(m->errno_word), 9);
    EXPECT_EQ(get8(m->dos_error), 6);
}

TEST_P(Write, TextModeTurnsLineFeedsIntoCrLf)
{
    flags(5, RTL_HANDLE_TEXT);
    // DOS takes four bytes, but the caller gets 4 - 1 = 3: inserted CRs are taken off the result,
    // so it can be compared with the count passed in.
    EXPECT_EQ(write(5, "A\nB"), 3);
    EXPECT_EQ(dos.written[5], "A\r\nB");
    EXPECT_EQ(dos.write_sizes, std::vector<uint16_t>{4}) << "one chunk";
    dos.written.clear();
    dos.write_sizes.clear();
    EXPECT_EQ(write(5, "no line feed"), 12);
    EXPECT_EQ(dos.write_sizes, std::vector<uint16_t>{12});
    EXPECT_EQ(write(5, ""), 0);
    EXPECT_EQ(dos.write_sizes.size(), 1u);
    // Fifteen bytes with four line feeds, one of them on an empty line, go out as nineteen. The
    // return value is 19 - 4 = 15.
    std::string lines = "one\ntwo\n\nthree\n";
    dos.written.clear();
    EXPECT_EQ(write(5, lines), static_cast<int16_t>(lines.size()));
    EXPECT_EQ(dos.written[5], "one\r\ntwo\r\n\r\nthree\r\n");
}

TEST_P(Write, ConversionBufferIsSizedByTheFreeStack)
{
    flags(5, RTL_HANDLE_TEXT);
    std::string data(1000, 'x');
    data[0] = '\n';
    // Three argument words, the return offset, the saved BP, eight bytes of locals and the saved
    // DI and SI make the 22 bytes that free_stack allows for. With 300 bytes left write settles
    // for a 128-byte buffer, so the 1001 converted bytes need several DOS calls.
    free_stack(300);
    EXPECT_EQ(write(5, data), 1000);
    ASSERT_GE(dos.write_sizes.size(), 2u);
    EXPECT_EQ(dos.write_sizes[0], 128);
    EXPECT_EQ(dos.written[5].size(), 1001u);
    dos.write_sizes.clear();
    // 600 free bytes are enough for the large buffer, and the same data starts with a chunk of
    // 512.
    free_stack(600);
    EXPECT_EQ(write(5, data), 1000);
    EXPECT_EQ(dos.write_sizes[0], 512);
    EXPECT_EQ(cpu.sp, STACK) << "the stack is given back";
}

TEST_P(Write, LineFeedAtTheLastFreeByte)
{
    flags(5, RTL_HANDLE_TEXT);
    free_stack(300);
    // The 127 letters and the inserted CR fill the 128-byte buffer exactly. The line feed itself
    // has to wait for the next chunk, \n y z, so a CR LF pair may be split between two DOS calls
    // without a byte lost or doubled.
    std::string data(127, 'x');
    data += "\nyz";
    EXPECT_EQ(write(5, data), 130);
    EXPECT_EQ(dos.write_sizes, (std::vector<uint16_t>{128, 3}));
    EXPECT_EQ(dos.written[5], std::string(127, 'x') + "\r\nyz");
}

TEST_P(Write, ShortWritesAndErrorsDuringTheConversion)
{
    flags(5, RTL_HANDLE_TEXT);
    // Two line feeds become four bytes and DOS takes one. Taking off the two inserted CRs gives 1
    // - 2, which is below zero and must be reported as -1, not returned as a count.
    dos.write_limit = 1;
    EXPECT_EQ(write(5, "\n\n"), -1) << "fewer bytes written than CRs inserted";
    dos.write_limit = -1;
    free_stack(300);
    // 300 line feeds double to 600 bytes, far more than the 128-byte buffer holds, so the failing
    // DOS call below happens inside the conversion. The SP check at the end shows that the error
    // path gives the buffer back too.
    std::string data(300, '\n');
    dos.write_error = 0;
    EXPECT_EQ(write(5, data), 300);
    dos.write_error = 29;
    EXPECT_EQ(write(5, data), -1);
    EXPECT_EQ(get16(m->errno_word), 9);
    EXPECT_EQ(get8(m->dos_error), 29);
    EXPECT_EQ(cpu.sp, STACK);
}

TEST_P(Write, OneLineFeedInAFullBufferGoesOutInTwoChunks)
{
    flags(5, RTL_HANDLE_TEXT);
    std::string data(600, 'x');
    // One CR makes 601 bytes out of 600. The 512-byte buffer goes out full and the remaining 89
    // follow.
    data[300] = '\n';
    EXPECT_EQ(write(5, data), 600);
    EXPECT_EQ(dos.write_sizes, (std::vector<uint16_t>{512, 89}));
    EXPECT_EQ(dos.written[5], std::string(300, 'x') + "\r\n" + std::string(299, 'x'));
}

TEST_P(Write, NothingToWriteStillMovesAnAppendHandle)
{
    for (uint8_t mode : {uint8_t{0}, RTL_HANDLE_TEXT}) {
        dos.files[5] = FakeFile{"12345", 1};
        dos.calls.clear();
        flags(5, static_cast<uint8_t>(RTL_HANDLE_APPEND | mode));
        // DOS function 42h takes its offset in CX:DX. A leftover 0x2222 in DX would carry the
        // handle past byte 5, so write has to load a zero offset itself.
        cpu.dx = 0x2222;
        EXPECT_EQ(write(5, ""), 0);
        EXPECT_EQ(dos.calls, std::vector<uint16_t>{0x4202}) << "no DOS write";
        EXPECT_EQ(dos.files[5].position, 5u);
        EXPECT_TRUE(dos.write_sizes.empty());
    }
}

TEST_P(Write, AppendMovesToTheEndFirst)
{
    dos.files[5] = FakeFile{"12345", 0};
    flags(5, RTL_HANDLE_APPEND);
    EXPECT_EQ(write(5, "ab"), 2);
    EXPECT_EQ(dos.calls[0], 0x4202);
    // Still 5 after two bytes were written: the fake does not advance the position on a write, so
    // this value shows the seek alone.
    EXPECT_EQ(dos.files[5].position, 5u);
    // Without a file behind handle 5 the seek fails with DOS error 6. Plain writes in the other
    // tests need no such file, so only the append step can notice it.
    dos.files.clear();
    EXPECT_EQ(write(5, "ab"), -1) << "a failed seek writes nothing";
    EXPECT_EQ(get8(m->dos_error), 6);
}

// The duel appears twice because its write can be called at two functions, and both must give the
// same answers.
INSTANTIATE_TEST_SUITE_P(Modules, Write,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_file_write},
                                           Member{"duel", &duel_rtl, rtl_duel_file_write_entry},
                                           Member{"duel_body", &duel_rtl, rtl_duel_file_write},
                                           Member{"melee", &melee_rtl, rtl_melee_file_write},
                                           Member{"title", &title_rtl, rtl_title_file_write}),
                         member_name);

TEST_F(RtlMachine, TooLittleStackForTheConversionIsFatal)
{
    use(battle_rtl, STACK);
    // FFFFh ends the message table, so the table is empty and the fatal path finds no text to
    // print. What is left to check is how the program ends.
    put16(battle_rtl.message_table, 0xFFFF);
    put8(battle_rtl.handle_flags + 5, RTL_HANDLE_TEXT);
    // 167 bytes is the largest amount of free stack that is still fatal for the battle and the
    // duel; the floor table further down checks both sides of it.
    put16(battle_rtl.stack_limit, static_cast<uint16_t>(STACK - 22 - 167));
    put_text(BUF, "\n");
    try {
        call(rtl_battle_file_write, {5, BUF, 1});
        ADD_FAILURE() << "write came back";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 255);
    }
    use(duel_rtl, STACK);
    put16(duel_rtl.message_table, 0xFFFF);
    // The duel's fatal path ends in a call through this word. The offset planted here comes back
    // in the death message, which proves the word was used.
    put16(duel_rtl.exit_routine, 0x3734);
    put8(duel_rtl.handle_flags + 5, RTL_HANDLE_TEXT);
    put16(duel_rtl.stack_limit, static_cast<uint16_t>(STACK - 22 - 167));
    put_text(BUF, "\n");
    EXPECT_DEATH(call(rtl_duel_file_write_entry, {5, BUF, 1}), "recode: call to FFFF:3734");
}

// ---- Streams ----

constexpr uint16_t STDOUT = 8934, STDERR = 8942, STREAM3 = 8950;

// Sets up the battle's stream records by hand. As the checks show, a record is eight bytes: next
// position at +0, room left at +2, buffer start at +4, flags at +6 and handle at +7.
class Streams : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(battle_rtl, 0x8F00);
        put16(battle_rtl.psp_segment, 0x27BC);
        put16(battle_rtl.segment_table, 0x9000);
        put16(battle_rtl.segment_table + 2, 0x3109);
        put16(battle_rtl.segment_table_last, battle_rtl.segment_table);
        put16(battle_rtl.data_size, 0xBFFF);
        put16(battle_rtl.stack_limit, 0x100);
        pc_fill(ds, 9228, 0, 22);
        open_stream(STDOUT, 1);
        open_stream(STDERR, 2);
        open_stream(STREAM3, 5);
    }
    // Leaves a stream with no buffer and no room, the state in which the first flush has to find
    // it one. Only the eight bytes of the record are cleared, not its extra record.
    void open_stream(uint16_t stream, uint8_t handle, uint8_t flag = RTL_STREAM_WRITE)
    {
        pc_fill(ds, stream, 0, 8);
        put8(stream + 6, flag);
        put8(stream + 7, handle);
    }
    // The extra records are six bytes each and parallel the eight-byte streams from 8926 on.
    // STDOUT is (8934 - 8926) / 8 = 1, so its extra record is at 9086 + 6 = 9092.
    uint16_t extra(uint16_t stream) { return static_cast<uint16_t>(9086 + 6 * ((stream - 8926) / 8)); }
    int16_t flush(uint16_t stream, uint16_t c)
    {
        call(rtl_battle_stream_flush_char, {c, stream});
        return static_cast<int16_t>(cpu.ax);
    }
};

TEST_F(Streams, FlushRefusesStreamsNotOpenForWriting)
{
    // A stream open for reading, one with no mode at all and a string stream are all refused with
    // -1. The first case also checks that the refusal leaves the error flag on the stream.
    open_stream(STREAM3, 5, RTL_STREAM_READ);
    EXPECT_EQ(flush(STREAM3, 'x'), -1);
    EXPECT_NE(get8(STREAM3 + 6) & RTL_STREAM_ERROR, 0);
    open_stream(STREAM3, 5, 0);
    EXPECT_EQ(flush(STREAM3, 'x'), -1);
    open_stream(STREAM3, 5, RTL_STREAM_WRITE | RTL_STREAM_STRING);
    EXPECT_EQ(flush(STREAM3, 'x'), -1);
}

TEST_F(Streams, StandardOutputOnAFileGetsItsStaticBuffer)
{
    // Only the low byte of the character counts: 141h is stored and returned as 41h. It takes the
    // first of 512 bytes, hence the position one past the start and room for 511, and nothing
    // reaches DOS yet.
    EXPECT_EQ(flush(STDOUT, 0x141), 0x41);
    EXPECT_EQ(get16(STDOUT + 4), 23580);
    EXPECT_EQ(get16(STDOUT), 23581);
    EXPECT_EQ(static_cast<int16_t>(get16(STDOUT + 2)), 511);
    EXPECT_EQ(get8(23580), 'A');
    EXPECT_EQ(get16(battle_rtl.stream_buffer_count), 1);
    EXPECT_EQ(get8(extra(STDOUT)), RTL_STREAM_RUNTIME_BUFFER);
    EXPECT_TRUE(dos.written[1].empty());
    // The buffer fills; the next flush writes what it holds.
    put16(STDOUT, 23580 + 4);
    // With the position four past the buffer start, the flush writes four bytes and then puts E in
    // the first place. Only the A was really stored, so only that byte of the output is compared.
    EXPECT_EQ(flush(STDOUT, 'E'), 'E');
    EXPECT_EQ(dos.written[1].substr(0, 1), "A");
    EXPECT_EQ(dos.written[1].size(), 4u);
    EXPECT_EQ(get8(23580), 'E');
}

TEST_F(Streams, StandardErrorOnADeviceWritesTheCharacterAtOnce)
{
    // The device flag is what separates this from the file case: the character goes straight to
    // DOS and the buffer word stays 0. A device that takes nothing then gives -1 and marks the
    // stream.
    put8(battle_rtl.handle_flags + 2, RTL_HANDLE_DEVICE);
    EXPECT_EQ(flush(STDERR, 'z'), 'z');
    EXPECT_EQ(dos.written[2], "z");
    EXPECT_EQ(get16(STDERR + 4), 0);
    dos.write_limit = 0;
    EXPECT_EQ(flush(STDERR, 'z'), -1);
    EXPECT_NE(get8(STDERR + 6) & RTL_STREAM_ERROR, 0);
}

TEST_F(Streams, OtherStreamsGetAHeapBufferOrTheirOneCharacterBuffer)
{
    EXPECT_EQ(flush(STREAM3, 'q'), 'q');
    EXPECT_NE(get8(STREAM3 + 6) & RTL_STREAM_OWN_BUFFER, 0);
    EXPECT_EQ(get16(extra(STREAM3) + 2), 512);
    uint16_t base = get16(STREAM3 + 4);
    EXPECT_EQ(base, 0x9008);
    EXPECT_EQ(get8(base), 'q');

    // Puts the stream and the heap words back, since STREAM3 would otherwise still have the buffer
    // from the first half.
    SetUp();
    pc_fill(ds, 9228, 0, 22);
    put16(battle_rtl.segment_table, 0xFFF0); // no heap to be had
    // A failed allocation is no error for the caller. The stream falls back to the single byte at
    // offset 1 of its extra record, 9104 + 1 = 9105, and the character is written at once.
    EXPECT_EQ(flush(STREAM3, 'q'), 'q');
    EXPECT_NE(get8(STREAM3 + 6) & RTL_STREAM_UNBUFFERED, 0);
    EXPECT_EQ(get16(STREAM3 + 4), extra(STREAM3) + 1);
    EXPECT_EQ(dos.written[5], "q");
}

TEST_F(RtlMachine, MeleeTemporaryBufferForItsStandardStreams)
{
    use(melee_rtl);
    const uint16_t out = 20176, err = 20184, printer = 20200;
    for (auto [stream, handle] : {std::pair<uint16_t, uint8_t>{out, 1}, {err, 2}, {printer, 4}}) {
        pc_fill(ds, stream, 0, 8);
        put8(stream + 7, handle);
    }
    // The flag byte gives way to RTL_STREAM_WRITE while the buffer is lent, and its old value is
    // kept at 29350, as the checks after the call show.
    put8(err + 6, RTL_STREAM_UNBUFFERED);
    call(rtl_melee_stream_temp_buffer, {err});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(get16(err + 4), 29566);
    EXPECT_EQ(get8(29350), RTL_STREAM_UNBUFFERED);
    EXPECT_EQ(get8(err + 6), RTL_STREAM_WRITE);
    EXPECT_EQ(get8(20328 + 6 * 2), RTL_STREAM_RUNTIME_BUFFER) << "extra record by handle";
    call(rtl_melee_stream_temp_buffer, {out});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(get16(out + 2), 512);
    // With its own in-use mark cleared, nothing in the error stream's record stands in its way.
    // The refusal that follows comes from standard output's hold on the buffer.
    put8(20328 + 6 * 2, 0);
    call(rtl_melee_stream_temp_buffer, {err});
    EXPECT_EQ(cpu.ax, 0) << "standard output holds the buffer";
    call(rtl_melee_stream_temp_buffer, {20168});
    EXPECT_EQ(cpu.ax, 0);
    // Two requests succeeded and two were refused, and the word at 20166 has counted all four.
    EXPECT_EQ(get16(20166), 4);
}

} // namespace

namespace {

// The hook lambda captures nothing, so the ids it sees have to go to a vector at namespace scope.
// Each run clears it first.
std::vector<TraceId> write_trace;

TEST_F(RtlMachine, BattleWriteReportsThePartsItRunsThrough)
{
    use(battle_rtl, STACK);
    write_trace.clear();
    runtime_hooks.battle_trace_hook = [](TraceId id) { write_trace.push_back(id); };
    put16(battle_rtl.stack_limit, 0x1000);
    put8(battle_rtl.handle_flags + 5, RTL_HANDLE_TEXT);
    put_text(BUF, "a\n");
    call(rtl_battle_file_write, {5, BUF, 2});
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    EXPECT_EQ(write_trace, (std::vector<TraceId>{id(0x8022), id(0x814A), id(0x80C8), id(0x8108)}));
    write_trace.clear();
    // Without the text flag the same two bytes pass through two parts in place of four. Handle 30,
    // tried afterwards, enters neither path and goes from the start to the error return.
    put8(battle_rtl.handle_flags + 5, 0);
    call(rtl_battle_file_write, {5, BUF, 2});
    EXPECT_EQ(write_trace, (std::vector<TraceId>{id(0x8022), id(0x8116)}));
    write_trace.clear();
    call(rtl_battle_file_write, {30, BUF, 2});
    EXPECT_EQ(write_trace, (std::vector<TraceId>{id(0x8022), id(0x743D), id(0x7450)}));
}

} // namespace

// ---- The conversion's stack floor, the chunk writer and the melee's entries ----

namespace {

constexpr uint16_t DATA = 0x3000;
constexpr uint16_t TOP = 0x6000;

struct FloorCase {
    const char* name;
    const RtlModule* module;
    void (*fn)();
    uint16_t fatal_at; // the most free stack that is still fatal
};
// GoogleTest looks this function up by the argument's type. Without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const FloorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes to handle 2 (the run-time's messages) echoed to stderr, so that a
// death test sees them.
int echo_messages(uint8_t number)
{
    // Interrupt 21h with 40h in AH is the DOS write: handle in BX, count in CX, text at DS:DX.
    if (number == 0x21 && pc_hi(cpu.ax) == 0x40 && cpu.bx == 2) {
        for (uint16_t i = 0; i < cpu.cx; ++i) {
            std::fputc(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)), stderr);
        }
    }
    // The call still goes to the fake DOS, so the run-time gets the registers and byte count it
    // expects.
    return fake_interrupt(number);
}

class StackFloor : public RtlMachine, public ::testing::WithParamInterface<FloorCase> {
  protected:
    const RtlModule* m = nullptr;
    void SetUp() override
    {
        m = GetParam().module;
        use(*m, TOP);
        link_module_exit(*m);
        runtime_hooks.interrupt_hook = echo_messages;
        uint16_t table = m->message_table;
        for (auto [number, text] : {std::pair<uint16_t, const char*>{0, "stack overflow"},
                                    {252, "run-time error "},
                                    {255, "R6000\r\n- "}}) {
            put16(table, number);
            put_text(static_cast<uint16_t>(table + 2), text);
            // An entry is a two-byte number, the text and its closing zero. The first one, with 14
            // characters, takes 17 bytes.
            table = static_cast<uint16_t>(table + 3 + std::string(text).size());
        }
        put16(table, 0xFFFF);
        put8(static_cast<uint16_t>(m->handle_flags + 5), RTL_HANDLE_TEXT);
        put_text(DATA, "\n");
    }
    // The free stack the write measures, as in the write table above.
    void free_stack(uint16_t bytes) { put16(m->stack_limit, static_cast<uint16_t>(TOP - 22 - bytes)); }
    // Makes both outcomes visible to a death test. The exit exception becomes an abort with the
    // status on stderr, while a write that returns ends with status 0, which EXPECT_DEATH does not
    // accept as a death.
    void fatal_write()
    {
        try {
            call(GetParam().fn, {5, DATA, 1});
        } catch (const ProgramExit& exit) {
            std::fprintf(stderr, "ended with status %d\n", exit.status);
            std::abort();
        }
        std::fprintf(stderr, "write came back\n");
        std::exit(0);
    }
};

TEST_P(StackFloor, TooLittleFreeStackIsTheStackOverflow)
{
    // One byte above the floor the write must succeed, at the floor it must not. For the battle
    // that is 168 against 167 free bytes.
    free_stack(static_cast<uint16_t>(GetParam().fatal_at + 1));
    call(GetParam().fn, {5, DATA, 1});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(dos.written[5], "\r\n");
    free_stack(GetParam().fatal_at);
    // The run-time's banner and message 0, then the end of the program.
    // The melee's and the title's fatal exit is their module exit.
    // Substrings, not a pattern: gtest's own regular expressions on Windows
    // have no alternation, and their '.' does not cross the banner's line end.
    bool module_exit = m == &melee_rtl || m == &title_rtl;
    // The status line follows the message directly because the run-time prints no line end after
    // it, hence the two texts run together.
    testing::Matcher<const std::string&> end = testing::HasSubstr("stack overflowended with status 255");
    if (!module_exit)
        end = testing::AnyOf(end, testing::HasSubstr("stack overflowrecode: "));
    EXPECT_DEATH(fatal_write(), testing::AllOf(testing::HasSubstr("run-time error R6000"),
                                               testing::HasSubstr("\n- stack overflow"), end));
}

// The floor is not the same everywhere: 167 for the battle and the duel, one byte more for the
// melee and the title.
INSTANTIATE_TEST_SUITE_P(Modules, StackFloor,
                         ::testing::Values(FloorCase{"battle", &battle_rtl, rtl_battle_file_write, 167},
                                           FloorCase{"duel", &duel_rtl, rtl_duel_file_write_entry, 167},
                                           FloorCase{"melee", &melee_rtl, rtl_melee_file_write, 168},
                                           FloorCase{"title", &title_rtl, rtl_title_file_write, 168}),
                         [](const auto& info) { return std::string(info.param.name); });

// write's frame as the conversion leaves it for the chunk writer and the
// finish: handle, buffer and count, the locals, SI and DI saved.
class WriteFrame : public RtlMachine {
  protected:
    uint16_t caller_sp = 0;
    // Builds by hand the stack that write has at this point: arguments, return offset, old BP,
    // eight bytes of locals, then DI and SI. Total is at BP-2, inserted CRs at BP-4 and the SP to
    // go back to at BP-8, 22 bytes in all.
    void enter(const RtlModule& m, uint16_t handle, uint16_t count, uint16_t total, uint16_t inserted)
    {
        use(m, TOP);
        for (int i = 0; i < 20; ++i) {
            put8(static_cast<uint16_t>(m.error_map + i), static_cast<uint8_t>(100 + i));
        }
        pc_push(count);
        pc_push(DATA);
        pc_push(handle);
        // Taken after the arguments and before the return offset, because the caller removes the
        // arguments itself.
        caller_sp = cpu.sp;
        pc_push(0xCAFE);
        pc_push(cpu.bp);
        cpu.bp = cpu.sp;
        cpu.sp = static_cast<uint16_t>(cpu.sp - 8);
        pc_write16(cpu.ss, static_cast<uint16_t>(cpu.bp - 2), total);
        pc_write16(cpu.ss, static_cast<uint16_t>(cpu.bp - 4), inserted);
        cpu.di = 0xD1D1;
        cpu.si = 0x5151;
        pc_push(cpu.di);
        pc_push(cpu.si);
        pc_write16(cpu.ss, static_cast<uint16_t>(cpu.bp - 8), cpu.sp);
    }
    // Back in write's caller with its SI, DI and BP.
    void expect_returned()
    {
        EXPECT_EQ(cpu.sp, caller_sp);
        EXPECT_EQ(cpu.bp, 0x1111);
        EXPECT_EQ(cpu.si, 0x5151);
        EXPECT_EQ(cpu.di, 0xD1D1);
    }
    uint16_t total() { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp - 2)); }
};

using ChunkFn = void (*)();

class ChunkWriter : public WriteFrame, public ::testing::WithParamInterface<Member> {
  protected:
    // A chunk of the bytes at the carved buffer, DX its start and DI the
    // write position.
    void chunk(const std::string& bytes)
    {
        // SP is not lowered, so whatever the routine pushes grows down from the top of these 512
        // bytes while the chunk sits at the bottom. Chunks in these tests must stay short.
        uint16_t start = static_cast<uint16_t>(cpu.sp - 0x200);
        for (size_t i = 0; i < bytes.size(); ++i) {
            pc_write8(cpu.ss, static_cast<uint16_t>(start + i), static_cast<uint8_t>(bytes[i]));
        }
        cpu.dx = start;
        cpu.di = static_cast<uint16_t>(start + bytes.size());
        cpu.ax = 0xA0A0;
        cpu.bx = 0xB0B0;
        cpu.cx = 0xC0C0;
        // Stands for the return offset of the near call from the conversion; an ordinary return
        // takes it off again.
        pc_push(0x7777);
        GetParam().fn();
    }
};

TEST_P(ChunkWriter, EmptiesTheBufferIntoWritesTotal)
{
    const RtlModule& m = *GetParam().module;
    // The total starts at 7, so the four bytes of the chunk must be added to it, giving 11, and
    // not replace it.
    enter(m, 5, 10, 7, 0);
    uint16_t sp = cpu.sp;
    chunk("ab\r\n");
    EXPECT_EQ(cpu.sp, sp) << "back to the conversion";
    EXPECT_EQ(cpu.di, cpu.dx);
    EXPECT_EQ(total(), 11);
    EXPECT_EQ(dos.written[5], "ab\r\n");
    EXPECT_EQ(cpu.ax, 0xA0A0);
    EXPECT_EQ(cpu.bx, 0xB0B0);
    EXPECT_EQ(cpu.cx, 0xC0C0);
    chunk("");
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(dos.write_sizes.size(), 1u) << "nothing to write: no DOS call";

    // On failure the chunk writer does not go back to the conversion. It drops write's whole frame
    // and returns -1 to write's caller although 11 bytes were already out, so enter() has to build
    // a new frame for each case below.
    dos.write_error = 5;
    chunk("cd");
    expect_returned();
    EXPECT_EQ(cpu.ax, 0xFFFF) << "a failing DOS write ends the write";
    EXPECT_EQ(get16(m.errno_word), 9);
    EXPECT_EQ(get8(m.dos_error), 5);

    enter(m, 5, 10, 0, 0);
    dos.write_error = 0;
    dos.write_limit = 0;
    chunk("cd");
    expect_returned();
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_EQ(get16(m.errno_word), 28);

    enter(m, 5, 10, 0, 0);
    put8(static_cast<uint16_t>(m.handle_flags + 5), RTL_HANDLE_DEVICE);
    // The chunk holds cd, but the Ctrl-Z is looked for at the start of the caller's own buffer,
    // which is why DATA is set here.
    put8(DATA, 0x1A);
    chunk("cd");
    expect_returned();
    EXPECT_EQ(cpu.ax, 0) << "Ctrl-Z to a device that takes nothing";
}

INSTANTIATE_TEST_SUITE_P(Modules, ChunkWriter,
                         ::testing::Values(Member{"battle", &battle_rtl, rtl_battle_file_write_raw},
                                           Member{"duel", &duel_rtl, rtl_duel_file_write_raw},
                                           Member{"melee", &melee_rtl, rtl_melee_file_write_raw},
                                           Member{"title", &title_rtl, rtl_title_file_write_raw}),
                         member_name);

std::vector<TraceId> entries_seen;

TEST_F(WriteFrame, MeleeFinishAndBinaryPathRunInTheCallersFrame)
{
    entries_seen.clear();
    runtime_hooks.melee_trace_hook = [](TraceId id) { entries_seen.push_back(id); };
    // Ten bytes taken less three inserted CRs gives the 7 returned. The pushed offset must be
    // discarded, since the finish leaves through write's frame.
    enter(melee_rtl, 5, 3, 10, 3);
    pc_push(0x7777); // the dispatcher's return offset
    rtl_melee_file_write_finish();
    expect_returned();
    EXPECT_EQ(cpu.ax, 7);

    // 1 - 2 borrows, and that borrow selects the error return.
    enter(melee_rtl, 5, 3, 1, 2);
    pc_push(0x7777);
    rtl_melee_file_write_finish();
    expect_returned();
    EXPECT_EQ(cpu.ax, 0xFFFF) << "fewer bytes taken than CRs put in";

    enter(melee_rtl, 5, 3, 0, 0);
    put_text(DATA, "a\nb");
    uint16_t sp = caller_sp;
    pc_push(0x7777);
    rtl_melee_file_write_binary();
    EXPECT_EQ(cpu.sp, sp);
    EXPECT_EQ(cpu.bp, 0x1111);
    EXPECT_EQ(cpu.ax, 3);
    EXPECT_EQ(dos.written[5], "a\nb");
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    // The first id belongs to the finish that gave 7, the next three to the one that borrowed, and
    // the last to the binary path.
    EXPECT_EQ(entries_seen,
              (std::vector<TraceId>{id(0xF2CE), id(0xF2CE), id(0xE541), id(0xE554), id(0xF2DC)}))
        << "the borrow ends through the AX-or-minus-one return";
}

std::vector<TraceId> write_seen;

TEST_F(RtlMachine, TitleAndMeleeWritesReportThePartsTheyRunThrough)
{
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    runtime_hooks.title_trace_hook = [](TraceId t) { write_seen.push_back(t); };
    runtime_hooks.melee_trace_hook = [](TraceId t) { write_seen.push_back(t); };
    struct Case {
        const RtlModule* module;
        void (*fn)();
        std::vector<TraceId> text, binary;
    };
    // For each module the text ids come first and the binary ids second. The melee's last ids,
    // F2CEh and F2DCh, are those of the finish and the binary path entered directly above.
    for (const Case& c : {Case{&title_rtl,
                               rtl_title_file_write,
                               {id(0x5E36), id(0x6366), id(0x5EDC), id(0x5F1C)},
                               {id(0x5E36), id(0x5F2A)}},
                          Case{&melee_rtl,
                               rtl_melee_file_write,
                               {id(0xF1E8), id(0xF310), id(0xF28E), id(0xF2CE)},
                               {id(0xF1E8), id(0xF2DC)}}}) {
        use(*c.module, TOP);
        put16(c.module->stack_limit, 0x1000);
        put8(static_cast<uint16_t>(c.module->handle_flags + 5), RTL_HANDLE_TEXT);
        put_text(DATA, "a\n");
        write_seen.clear();
        call(c.fn, {5, DATA, 2});
        EXPECT_EQ(write_seen, c.text);
        put8(static_cast<uint16_t>(c.module->handle_flags + 5), 0);
        write_seen.clear();
        call(c.fn, {5, DATA, 2});
        EXPECT_EQ(write_seen, c.binary);
    }
}

} // namespace
