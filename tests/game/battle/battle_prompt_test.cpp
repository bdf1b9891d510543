// The battle's way back to the strategic game on the real resident driver:
// the search for the strategic program's file and, while it is missing,
// the framed prompt that waits for a key or the joystick button; the
// divide-error handlers and their printing; the timer read between
// retraces and the drivers' jump table.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/fatal.h"
#include "machine/programs/hand_over.h"
#include "tests/game/battle/presentation_rig.h"

namespace {

// Runs the battle's disk prompt, divide-error handlers, timer read and driver-table fill against a
// fake machine, and compares what each leaves behind: boxes, texts, interrupts, port writes and
// memory. The prompt tests let the strategic program's file be present, missing, or appear between
// two searches. The divide tests push an interrupt frame by hand and collect teletype output;
// since the handlers leave through a far jump that cannot be followed here, their results are read
// as the process dies. The timing tests script the display status port and a driver header.
class BattlePrompt : public PresentationRig {
  protected:
    BattlePrompt()
    {
        // "Press any key to continue": 25 characters of 6 pixels.
        w2 = 150;
        // Centred on 320 columns: the 150-pixel line starts at 85, and the other line, 20
        // characters or 120 pixels, at 100.
        x2 = (320 - w2) / 2;
        x1 = (320 - 120) / 2;
    }
    int searches() const
    {
        int n = 0;
        for (const auto& [number, ax] : interrupts) {
            // Function 11h of int 21h is the DOS search for a first directory entry. Each attempt
            // on a drive counts once.
            n += number == 0x21 && (ax >> 8) == 0x11;
        }
        return n;
    }
    int16_t w2, x2, x1;
};

TEST_F(BattlePrompt, TheKitsTextsStandApart)
{
    EXPECT_EQ(text_at(BATTLE_REALM_FILE_NAME, ds), "realm.exe");
    EXPECT_EQ(text_at(BATTLE_PROMPT_LINE_1, ds), "Please insert Disk A");
    EXPECT_EQ(text_at(BATTLE_PROMPT_LINE_2, ds), "Press any key to continue");
    EXPECT_EQ(get16(BATTLE_PROMPT_WINDOW_POINTER), BATTLE_PROMPT_WINDOW);
    EXPECT_EQ(text_at(BATTLE_NAME_FORMAT, ds), "  %s  ");
    EXPECT_EQ(text_at(BATTLE_GRID_NUMBER_FORMAT, ds), "%lu");
    EXPECT_EQ(text_at(get16(BATTLE_FORMATION_NAMES + 4), ds), "Engetsu");
    EXPECT_EQ(get16(BATTLE_FORMATION_NAMES), BATTLE_FORMATION_NAME_TEXTS);
    // Word 256 is at byte 512, so the table holds 257 words, not 256.
    EXPECT_EQ(get16(BATTLE_SINE_TABLE + 2 * 256), 0) << "the sine table's last word";
}

TEST_F(BattlePrompt, TheFileFoundAtOnceShowsNothingButTheClearedPage)
{
    folder.write("REALM.EXE", {1});
    call(battle_await_realm_disk, {});
    EXPECT_EQ(cpu.ax, 1);
    EXPECT_EQ(boxes, (std::vector<std::vector<int16_t>>{{0x1AEA, 0, 0, 320, 200, 0}}));
    EXPECT_EQ(gates, (std::vector<int>{35, 14, 22})) << "the page filled, nothing drawn on it";
    EXPECT_TRUE(blits.empty());
    EXPECT_EQ(searches(), 1);
}

TEST_F(BattlePrompt, AMissingFileShowsTheBoxUntilAltQ)
{
    keys = {BATTLE_KEY_ALT_Q};
    // Int 24h, the DOS critical-error handler, has its vector at 4 * 0x24 = 0x90: offset first,
    // then segment.
    uint32_t vector = pc_read16(0, 0x90) | uint32_t{pc_read16(0, 0x92)} << 16;
    call(battle_await_realm_disk, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(vector, pc_read16(0, 0x90) | uint32_t{pc_read16(0, 0x92)} << 16) << "int 24h put back";
    // Each box is window, x, y, width, height, colour. The page is cleared before the search and
    // again for the prompt; the box then starts at 85 - 5 = 80 and is 150 + 10 = 160 wide.
    EXPECT_EQ(boxes, (std::vector<std::vector<int16_t>>{
                         {0x1AEA, 0, 0, 320, 200, 0},
                         {0x1AEA, 0, 0, 320, 200, 0},
                         {0x1AEA, static_cast<int16_t>(x2 - 5), 87, static_cast<int16_t>(w2 + 10), 27, 4}}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Press any key to continue");
    EXPECT_EQ((std::vector<uint16_t>{texts[0].x, texts[0].y}),
              (std::vector<uint16_t>{static_cast<uint16_t>(x2), 101}));
    EXPECT_EQ(texts[1].text, "Please insert Disk A");
    EXPECT_EQ((std::vector<uint16_t>{texts[1].x, texts[1].y}),
              (std::vector<uint16_t>{static_cast<uint16_t>(x1), 91}));
    EXPECT_EQ(get16(BATTLE_PROMPT_WINDOW + 12), 15);
    auto left = static_cast<int16_t>(x2 - 4), right = static_cast<int16_t>(x2 + w2 + 4);
    // The frame is four lines joined end to end, from (81, 88) to (239, 112), drawn clockwise.
    EXPECT_EQ(lines(), (std::vector<BlitCall>{{true, 0x1AEA, left, 88, right, 88, 12},
                                              {true, 0x1AEA, right, 88, right, 112, 12},
                                              {true, 0x1AEA, right, 112, left, 112, 12},
                                              {true, 0x1AEA, left, 112, left, 88, 12}}));
    EXPECT_EQ(page_pixel(0, x2 - 5, 113), 4) << "the box on the screen page";
    EXPECT_EQ(page_pixel(0, left, 100), 12);
    EXPECT_EQ(searches(), 2) << "one floppy: the current drive, then drive A";
    EXPECT_EQ(std::count(gates.begin(), gates.end(), 95), 0) << "no joystick, no button";
}

TEST_F(BattlePrompt, AnotherKeyOrTheButtonSearchesAgain)
{
    // A waiting key is taken before the button is looked at: the second case has a joystick but
    // polls no button, while the third has no key and polls once.
    struct Case {
        uint16_t joystick, buttons;
        std::deque<uint16_t> keys;
        int button_polls;
    } cases[] = {{0, 0, {0x1E00}, 0}, {1, 0, {0x3920}, 0}, {1, 1, {}, 1}};
    for (const Case& c : cases) {
        // The case before left the file in the folder, and the prompt would not appear with it
        // there.
        folder.remove("REALM.EXE");
        gates.clear();
        boxes.clear();
        hand_over(hand_over::JOYSTICK_PRESENT, c.joystick);
        buttons = c.buttons;
        keys = c.keys;
        int finds = 0;
        on_entry = [&](TraceId id) {
            // Counts entries to the search routine. The file is written as the second one begins,
            // so the first search fails and shows the prompt, and the search after the key or
            // button succeeds.
            if (id == trace_id(0x1883, 0x000A) && ++finds == 2) {
                folder.write("REALM.EXE", {1});
            }
        };
        call(battle_await_realm_disk, {});
        EXPECT_EQ(cpu.ax, 1);
        EXPECT_EQ(finds, 2);
        EXPECT_EQ(boxes.size(), 4u) << "cleared, cleared, the box, cleared again";
        EXPECT_EQ(std::count(gates.begin(), gates.end(), 95), c.button_polls);
    }
}

TEST_F(BattlePrompt, LongLinesAreCutToTheirBuffers)
{
    put_text(BATTLE_PROMPT_LINE_1, std::string(20, 'x'));
    put_text(BATTLE_PROMPT_LINE_2, std::string(25, 'y'));
    // Overwrites the closing zero that put_text wrote, so only the routine's own limit of 20 or 25
    // characters can end the line.
    put8(static_cast<uint16_t>(BATTLE_PROMPT_LINE_1 + 20), 'x'); // no zero where the buffer ends
    put8(static_cast<uint16_t>(BATTLE_PROMPT_LINE_2 + 25), 'y');
    keys = {BATTLE_KEY_ALT_Q};
    call(battle_await_realm_disk, {});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, std::string(25, 'y'));
    EXPECT_EQ(texts[1].text.substr(0, 20), std::string(20, 'x'));
    EXPECT_EQ(texts[1].text.size(), 20u);
}

TEST_F(BattlePrompt, TheSearchOnOneFloppyGivesUpAfterTwoAttempts)
{
    put_text(0x7000, "realm.exe");
    call_far(battle_find_file, {0x7000, 0});
    // Here 0xFFFF means not found and 0 found, whereas battle_await_realm_disk returns 1 for
    // found. A hit on the first attempt adds one search to the two failed ones, making 3.
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_EQ(searches(), 2);
    folder.write("REALM.EXE", {1});
    call_far(battle_find_file, {0x7000, 0});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(searches(), 3);
}

} // namespace

namespace {

// ---- Divide errors ---------------------------------------------------------------

class BattleDivide : public PresentationRig {
  protected:
    BattleDivide() { runtime_hooks.interrupt_hook = record_teletype; }
    static int record_teletype(uint8_t number)
    {
        // AH 0Eh of int 10h is the teletype: AL holds the character, and BX must be 0 for page 0.
        // Other int 10h calls also return 1 but add no text.
        if (number == 0x10 && (cpu.ax >> 8) == 0x0E) {
            printed() += static_cast<char>(cpu.ax & 0xFF);
            EXPECT_EQ(cpu.bx, 0);
        }
        return number == 0x10 ? 1 : 0;
    }
    static std::string& printed()
    {
        static std::string text;
        return text;
    }
    // An interrupt's frame: flags, CS, IP.
    void interrupted_at(uint16_t cs, uint16_t ip)
    {
        // Pushed in the processor's own order, so IP ends on top of the stack, where the handlers
        // look for it.
        pc_push(0x0202);
        pc_push(cs);
        pc_push(ip);
    }
};

TEST_F(BattleDivide, TheInstallKeepsTheOldVectorInTheCode)
{
    pc_write16(0, 0, 0x1234);
    pc_write16(0, 2, 0xABCD);
    call(battle_install_divide_handler, {});
    EXPECT_EQ(cpu.ax, 0);
    EXPECT_EQ(pc_read16(0, 0), 0x687A);
    EXPECT_EQ(pc_read16(0, 2), 0x27CC);
    // The old vector becomes the operand of the far jump at 690A, which starts one byte after the
    // opcode. It is stored low byte first, offset before segment: ABCD:1234 gives 34 12 CD AB.
    EXPECT_EQ((std::vector<uint8_t>{pc_read8(0x27CC, 0x690B), pc_read8(0x27CC, 0x690C),
                                    pc_read8(0x27CC, 0x690D), pc_read8(0x27CC, 0x690E)}),
              (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
}

// Each routine takes its value from AX and uses only the part it needs: the byte routine prints C5
// from 0x12C5, the digit routine C from 0x7C, and the character routine A from 0x5541.
TEST_F(BattleDivide, ThePrintingRoutinesSpellHexDigitsAndTwoBlanks)
{
    struct Case {
        void (*routine)();
        uint16_t ax;
        std::string text;
    } cases[] = {{battle_print_hex_word, 0x0A3F, "0A3F"}, {battle_print_hex_byte, 0x12C5, "C5"},
                 {battle_print_hex_digit, 0x007C, "C"},   {battle_print_hex_digit, 0x0009, "9"},
                 {battle_print_space, 0, "  "},           {battle_print_newline, 0, "\r\n"},
                 {battle_print_char, 0x5541, "A"}};
    for (const Case& c : cases) {
        printed().clear();
        cpu.ax = c.ax;
        call(c.routine, {});
        EXPECT_EQ(printed(), c.text) << c.text;
        EXPECT_EQ(cpu.ax >> 8, 0x0E) << "AH left as the teletype's";
    }
}

using BattleDivideDeathTest = BattleDivide;

// The dump on the text screen, then the far jump to the old handler, which
// this system does not have.
TEST_F(BattleDivideDeathTest, TheHandlerDumpsTheRegistersAndEndsAtItsFarJump)
{
    // The dump covers 16 bytes from 12 before the interrupted IP, 0x1228 to 0x1237, so the byte at
    // IP itself is AC.
    for (uint16_t k = 0; k < 16; ++k) {
        pc_write8(0x27CC, static_cast<uint16_t>(0x1234 - 12 + k), static_cast<uint8_t>(0xA0 + k));
    }
    // The dump shows the segment relative to the loaded program: 27CC less 27BC is 10h, and less
    // the 10h paragraphs of the PSP it is 0, printed as 0000:1234.
    put16(BATTLE_PSP_SEGMENT, 0x27BC);
    pc_set_fatal_callback([] { std::fprintf(stderr, "printed[%s]", printed().c_str()); });
    EXPECT_DEATH(
        {
            interrupted_at(0x27CC, 0x1234);
            cpu.ax = 0x1111;
            cpu.bx = 0x2222;
            cpu.cx = 0x3333;
            cpu.dx = 0x4444;
            cpu.si = 0x5555;
            cpu.di = 0x6666;
            cpu.bp = 0x7777;
            uint16_t sp = cpu.sp;
            (void)sp;
            battle_divide_error_handler();
        },
        "recode: call to 1000:690A, which is not known.*\nprinted\\[1111  2222  3333  4444  \r\n3109  "
        "3109  "
        "3109  27CC\r\n5555  6666  7777  F000\r\n0000:1234  A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF "
        "\\]");
}

// The length of the divide follows from its second byte: a register or plain memory operand makes
// 2 bytes, a byte displacement 3, a word displacement or direct address 4. An opcode other than F6
// or F7 moves IP by 0. AX comes back as 0 in each case.
TEST_F(BattleDivideDeathTest, TheSkipStepsOverTheFaultingDivide)
{
    struct Case {
        std::vector<uint8_t> code;
        uint16_t step;
    } cases[] = {{{0xF7, 0xF1}, 2},
                 {{0xF6, 0x74, 0x05}, 3},
                 {{0xF7, 0x36, 0x34, 0x12}, 4},
                 {{0xF7, 0xB7, 0x34, 0x12}, 4},
                 {{0xF6, 0x37}, 2},
                 {{0x90}, 0}};
    for (const Case& c : cases) {
        for (uint16_t i = 0; i < c.code.size(); ++i) {
            pc_write8(0x27CC, static_cast<uint16_t>(0x2000 + i), c.code[i]);
        }
        pc_set_fatal_callback(
            [] { std::fprintf(stderr, "ip[%04X] ax[%04X]", pc_read16(cpu.ss, cpu.sp), cpu.ax); });
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "recode: call to 1000:6978, which is not known.*\nip\\[%04X\\] ax\\[0000\\]",
                      0x2000 + c.step);
        EXPECT_DEATH(
            {
                interrupted_at(0x27CC, 0x2000);
                cpu.ax = 0x9999;
                rtl_battle_divide_error_skip();
            },
            expected)
            << c.code.size();
    }
}

// ---- Timer read and the drivers' table -------------------------------------------------

class BattleTiming : public PresentationRig {};

TEST_F(BattleTiming, ThePitReadWaitsForTheNextRetraceOnTheMachine)
{
    // The machine's display status: the retrace under way, its end, the
    // next one; the count latched after it.
    std::vector<std::pair<uint16_t, uint8_t>> written;
    // The hook captures nothing, so it reaches the local list through a static pointer.
    static std::vector<std::pair<uint16_t, uint8_t>>* out;
    out = &written;
    runtime_hooks.port_out_hook = [](uint16_t port, uint8_t value) {
        out->emplace_back(port, value);
        return 0;
    };
    call_far(battle_read_pit_counter, {});
    EXPECT_EQ(cpu.bx, cpu.ax);
    EXPECT_EQ(written, (std::vector<std::pair<uint16_t, uint8_t>>{{0x43, 0x00}}));
    static int reads;
    // Two reads inside the retrace, one that sees its end, one still outside, and one that sees
    // the next begin: five in all.
    static const uint8_t status[] = {8, 8, 0, 0, 8};
    reads = 0;
    runtime_hooks.port_in_hook = [](uint16_t port) -> uint8_t {
        if (port == 0x3DA) {
            return status[reads++];
        }
        // The count bytes are 0x34 only if all five status reads came first; an earlier read would
        // put 0x12 into the result.
        return reads == 5 ? 0x34 : 0x12;
    };
    call_far(battle_read_pit_counter, {});
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(cpu.ax, 0x3434);
    // With the bit stuck at 8, the wait for the retrace to end gives up after 65535 reads. With it
    // stuck at 0, that wait ends on the first read and the wait for the next retrace runs out,
    // 65536 in all.
    struct Stuck {
        uint8_t bit;
        int from;
    } stuck[] = {{0x08, 0}, {0x00, 1}};
    for (const Stuck& s : stuck) {
        reads = 0;
        static Stuck current;
        current = s;
        runtime_hooks.port_in_hook = [](uint16_t port) -> uint8_t {
            if (port != 0x3DA) {
                return 0x55;
            }
            return reads++ < current.from ? 0x00 : current.bit;
        };
        written.clear();
        call_far(battle_read_pit_counter, {});
        EXPECT_EQ(cpu.ax, 0) << int{s.bit};
        EXPECT_TRUE(written.empty()) << "nothing latched";
        EXPECT_EQ(reads, s.from == 0 ? 65535 : 1 + 65535) << "each wait its own 65535 reads";
    }
}

TEST_F(BattleTiming, TheDriverTableFillsOnlyTheHeadersEntries)
{
    // The header holds the driver's segment at 40, the first entry at 46, the count at 48 and the
    // offsets from 50. It gets 60 offsets, more than either count, so copying too many would show.
    auto header = [](uint16_t segment, uint8_t first, uint16_t count) {
        pc_write16(segment, 40, 0x4321);
        pc_write8(segment, 46, first);
        pc_write16(segment, 48, count);
        for (uint16_t k = 0; k < 60; ++k) {
            pc_write16(segment, static_cast<uint16_t>(50 + 2 * k), static_cast<uint16_t>(0x100 + k));
        }
    };
    struct Case {
        uint8_t first;
        uint16_t count;
    } cases[] = {{0, 48}, {10, 3}};
    for (const Case& c : cases) {
        for (uint16_t e = 0; e < 107; ++e) {
            put16(static_cast<uint16_t>(BATTLE_DRIVER_JUMP_TABLE + 5 * e + 1), 0);
            put16(static_cast<uint16_t>(BATTLE_DRIVER_JUMP_TABLE + 5 * e + 3), 0);
        }
        header(0xA000, c.first, c.count);
        call_far(battle_fill_driver_table, {0xA000});
        for (uint16_t e = 0; e < 107; ++e) {
            // With first 10 and count 3, entries 10 to 12 get offsets 0x100 to 0x102 and the rest
            // stay 0. Each entry is a five-byte far jump whose opcode EA must survive the fill.
            bool filled = e >= c.first && e < c.first + c.count;
            EXPECT_EQ(get16(static_cast<uint16_t>(BATTLE_DRIVER_JUMP_TABLE + 5 * e + 1)),
                      filled ? 0x100 + e - c.first : 0)
                << e;
            EXPECT_EQ(get16(static_cast<uint16_t>(BATTLE_DRIVER_JUMP_TABLE + 5 * e + 3)),
                      filled ? 0x4321 : 0);
            EXPECT_EQ(get8(static_cast<uint16_t>(BATTLE_DRIVER_JUMP_TABLE + 5 * e)), 0xEA);
        }
    }
    // A count of 0 is refused, and so is 100 + 8 = 108, which runs past the table's 107 entries.
    // Both end the program with status 99.
    for (const Case& bad : {Case{0, 0}, Case{100, 8}}) {
        header(0xA000, bad.first, bad.count);
        testing::internal::CaptureStderr();
        EXPECT_EQ(exit_status([&] { call_far(battle_fill_driver_table, {0xA000}); }), 99);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("warfield: the driver at segment A000"),
                  std::string::npos);
    }
}

} // namespace
