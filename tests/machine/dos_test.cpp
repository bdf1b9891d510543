// The int 21h services: the game folder's files read-only, FCB find and
// parse, overlays, the service-backed functions, refusals and traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/memory.h"
#include "os/os.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/mz_builder.h"

namespace {

// Segment for names, FCBs and buffers in these tests. A segment counts 16-byte steps, so 3000:0100
// is linear 30100h.
constexpr uint16_t DATA = 0x3000;

// Stands in for the host's keyboard, date and time. Requests carry the number of the DOS function
// that asks, and each answer is packed into one 32-bit value that the DOS side splits into
// registers.
uint32_t fake_service(void*, int request)
{
    switch (request) {
    case 0x07:
    case 0x08:
        // Only the low byte reaches AL: function 08h turns 1E61h into AX=0861h.
        return 0x1E61; // 'a'
    case 0x0B:
        return 0xFF;
    case 0x2A:
        // High word 07E8h is the year 2024 for CX; low word 0C1Fh is month 12 and day 31 for DH
        // and DL.
        return 0x07E80C1Fu; // 2024-12-31
    case 0x2C:
        // High word 173Bh is hour 23 and minute 59; low word 3B63h is second 59 and hundredth 99.
        return 0x173B3B63u; // 23:59:59.99
    default:
        return 0;
    }
}

// -1 means no exit was passed on. An exit code comes from AL, so a real one lies between 0 and 255
// and cannot be mistaken for it.
int terminated_with = -1;
void fake_terminate(int code)
{
    terminated_with = code;
}

// Gives each test its own game folder, a context that points at it, and DS and ES set to DATA. A
// test fills registers in the global cpu, makes the call and reads the answer from the same
// registers.
class Dos : public MachineTest {
  protected:
    void SetUp() override
    {
        context = DosContext{folder.path().c_str(), fake_service, fake_terminate, nullptr};
        dos_set_context(&context);
        // The CPU state is global, so it is cleared here before the two segments are set;
        // registers a test does not set then start from zero.
        cpu = CpuState{};
        cpu.ds = DATA;
        cpu.es = DATA;
    }
    // Open handles live outside the fixture. Closing them lets the next test count on its first
    // open getting DOS_FIRST_FILE_HANDLE.
    void TearDown() override { dos_close_all_handles(); }

    // Copies the text with its final zero (strlen + 1), because DOS path names end at a zero byte.
    void put_text(uint16_t offset, const char* text)
    {
        pc_copy_in(DATA, offset, reinterpret_cast<const uint8_t*>(text),
                   static_cast<uint32_t>(std::strlen(text) + 1));
    }
    // AH selects the function and AL its sub-function. The result is 1 when the call was served,
    // even if it failed with carry set, and 0 when it goes back unhandled. Other registers must be
    // loaded first.
    int call(uint16_t ax)
    {
        cpu.ax = ax;
        return dos_int21();
    }
    // Opens for reading through DS:DX and overwrites the text at DATA:0100 and DX. The return
    // value is AX, a handle on success but an error code on failure, so only cpu.cf tells the two
    // apart.
    uint16_t open(const char* name)
    {
        put_text(0x100, name);
        cpu.dx = 0x100;
        call(0x3D00);
        return cpu.ax;
    }

    GameFolder folder;
    DosContext context{};
};

TEST_F(Dos, OpenFindsTheFileInAnyCaseAndTracesTheRequestedName)
{
    os_setenv("DOS_DEBUG", "1");
    // Stored in capitals and asked for in small letters below, so the match has to ignore case
    // while trace and note keep the spelling asked for.
    folder.write("MAPDATA.BIN", {1, 2, 3});
    testing::internal::CaptureStderr();
    uint16_t handle = open("mapdata.bin");
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(handle, DOS_FIRST_FILE_HANDLE);
    EXPECT_EQ(trace, "dos: open mapdata.bin -> ok\n");
    EXPECT_STREQ(mod_game_file_note().file, "mapdata.bin") << "noted for the host, as the program named it";
    EXPECT_EQ(mod_game_file_note().state, RegularFileOpen::OPENED);

    testing::internal::CaptureStderr();
    // Cleared first, so the carry checked below must come from the failing open itself.
    cpu.cf = 0;
    open("absent.bin");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dos: open absent.bin -> not found\n");
    EXPECT_STREQ(mod_game_file_note().file, "absent.bin");
    EXPECT_EQ(mod_game_file_note().state, RegularFileOpen::MISSING);
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, DOS_ERROR_NOT_FOUND);
}

TEST_F(Dos, OnlyRegularFilesAreFound)
{
    std::filesystem::create_directory(folder.file("SAVES"));
    EXPECT_EQ(open("SAVES"), DOS_ERROR_NOT_FOUND);
    EXPECT_EQ(cpu.cf, 1);

    // FCB find: name up to its blank, extension after a point.
    folder.write("CASTLE.PIC", {0});
    // An FCB starts with a drive byte (0 is the default drive), then eight name and three
    // extension characters, padded with blanks. It is copied as 12 raw bytes since put_text would
    // stop at the leading zero.
    std::memcpy(pc_mem(DATA, 0x200), "\0CASTLE  PIC", 12);
    cpu.dx = 0x200;
    call(0x1100);
    EXPECT_EQ(pc_lo(cpu.ax), 0x00);
    std::memcpy(pc_mem(DATA, 0x200), "\0SAVES      ", 12);
    call(0x1100);
    // FFh in AL is the FCB functions' "not found"; a folder called SAVES does not count as a
    // match.
    EXPECT_EQ(pc_lo(cpu.ax), 0xFF);
}

TEST_F(Dos, SixteenthOpenFailsWithNoFreeHandle)
{
    folder.write("A.DAT", {1});
    // Nothing is closed in this loop, so the table fills from the lowest free handle upwards: 5 to
    // 19 is fifteen opens, and the next one finds no room.
    for (int i = DOS_FIRST_FILE_HANDLE; i < DOS_HANDLE_COUNT; ++i) {
        ASSERT_EQ(open("A.DAT"), i);
    }
    // Kept to show that the refused open does not replace the file in the last slot.
    std::FILE* last = dos_handle_file(19);
    EXPECT_EQ(open("A.DAT"), DOS_ERROR_NO_HANDLE);
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(dos_handle_file(19), last);
    // The handles below the first file handle are the standard devices and have no host file
    // behind them.
    for (int i = 0; i < DOS_FIRST_FILE_HANDLE; ++i) {
        EXPECT_EQ(dos_handle_file(i), nullptr);
    }
}

TEST_F(Dos, ReadStopsAtTheEndAndWrapsInTheSegment)
{
    folder.write("SHORT.DAT", {0xA1, 0xA2, 0xA3, 0xA4});
    uint16_t handle = open("SHORT.DAT");
    cpu.bx = handle;
    cpu.cx = 10;
    // Four bytes land at FFFEh, FFFFh, 0000h and 0001h: the offset is 16 bits wide and wraps
    // inside the segment instead of running on into the next one.
    cpu.dx = 0xFFFE;
    call(0x3F00);
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, 4);
    EXPECT_EQ(pc_read8(DATA, 0xFFFF), 0xA2);
    EXPECT_EQ(pc_read8(DATA, 0x0000), 0xA3);
    EXPECT_EQ(pc_read8(DATA, 0x0001), 0xA4);
    // The file is now at its end. Reading there is no error: carry stays clear and AX reports 0
    // bytes, which is how a program sees the end.
    cpu.bx = handle;
    cpu.cx = 10;
    call(0x3F00);
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, 0);
}

TEST_F(Dos, HandlesWithoutAFile)
{
    struct Case {
        uint16_t ax, bx;
        uint8_t cf;
    } cases[] = {
        {0x3E00, 2, 0},  // closing a standard device succeeds
        {0x3E00, 7, 1},  // a free handle
        {0x3E00, 20, 1}, // beyond the table
        {0x3F00, 0, 1},  // reading a device
        {0x4200, 9, 1},
    };
    for (const Case& c : cases) {
        cpu.bx = c.bx;
        // Starts as the opposite of the expected carry, so a call that leaves the flag alone fails
        // the check.
        cpu.cf = static_cast<uint8_t>(1 - c.cf);
        ASSERT_EQ(call(c.ax), 1);
        EXPECT_EQ(cpu.cf, c.cf) << std::hex << c.ax << " " << c.bx;
        if (c.cf != 0) {
            EXPECT_EQ(cpu.ax, DOS_ERROR_BAD_HANDLE);
        }
    }
}

TEST_F(Dos, SeekReportsThePositionOrAFailedSeek)
{
    folder.write("HUNDRED.DAT", std::vector<uint8_t>(100, 7));
    uint16_t handle = open("HUNDRED.DAT");
    cpu.bx = handle;
    cpu.cx = 0xFFFF;
    // CX:DX is a signed 32-bit distance: FFFF:FFFE is -2. Counted from the end of 100 bytes (AL=2)
    // that gives 98, or 62h, returned in DX:AX.
    cpu.dx = 0xFFFE;
    call(0x4202);
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.dx, 0x0000);
    EXPECT_EQ(cpu.ax, 0x0062);

    cpu.bx = handle;
    cpu.cx = 0;
    // From the current position (AL=1): 98 + 16 = 114, or 72h. This is past the end of the file,
    // and the seek still succeeds.
    cpu.dx = 0x10;
    call(0x4201);
    EXPECT_EQ(cpu.ax, 0x0072);

    // Before the start of the file: the host refuses, DOS reports it.
    cpu.bx = handle;
    cpu.cx = 0xFFFF;
    // FFFF:FFF0 is -16, counted from the start because AL is 0.
    cpu.dx = 0xFFF0;
    call(0x4200);
    EXPECT_EQ(cpu.cf, 1);
    EXPECT_EQ(cpu.ax, DOS_ERROR_SEEK);
}

TEST_F(Dos, WritesAreReportedCompleteAndKeptNowhere)
{
    // Without the variable the call prints no trace, so any captured text would be the written
    // bytes leaking out.
    os_unsetenv("DOS_DEBUG");
    std::memcpy(pc_mem(DATA, 0x300), "hello", 5);
    testing::internal::CaptureStderr();
    cpu.bx = 1;
    cpu.cx = 5;
    cpu.dx = 0x300;
    cpu.cf = 1;
    call(0x4000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cpu.cf, 0);
    EXPECT_EQ(cpu.ax, 5);
}

TEST_F(Dos, WritingFunctionsAreRefusedAndChangeNothing)
{
    folder.write("KEEP.DAT", {1, 2});
    put_text(0x100, "KEEP.DAT");
    put_text(0x180, "NEW.DAT");
    // Make and remove folder, create, delete, set attributes (43h with AL=1), rename, create
    // temporary and create new.
    const uint16_t refused[] = {0x3900, 0x3A00, 0x3C00, 0x4100, 0x4301, 0x5600, 0x5A00, 0x5B00};
    for (uint16_t ax : refused) {
        // The two creating calls get the name that does not exist yet, so a file they made would
        // show up below; the others aim at the existing file. Rename takes its new name from
        // ES:DI, set on the next line.
        cpu.dx = ax == 0x3C00 || ax == 0x5B00 ? 0x180 : 0x100;
        cpu.di = 0x180;
        cpu.cf = 0;
        ASSERT_EQ(call(ax), 1) << std::hex << ax;
        EXPECT_EQ(cpu.cf, 1) << std::hex << ax;
        EXPECT_EQ(cpu.ax, DOS_ERROR_ACCESS_DENIED) << std::hex << ax;
    }
    EXPECT_TRUE(folder.exists("KEEP.DAT"));
    EXPECT_FALSE(folder.exists("NEW.DAT"));
    EXPECT_EQ(std::filesystem::file_size(folder.file("KEEP.DAT")), 2u);
}

// FCB delete, create and rename report their failure as FCB functions do.
TEST_F(Dos, FcbWritingFunctionsAreRefusedWithALFF)
{
    folder.write("KEEP.DAT", {1, 2});
    // One block serves all three calls. Delete and create use the name at offset 1; rename also
    // reads the new name at offset 11h, which is why the zeros pad the first part to 17 bytes.
    const uint8_t fcb[] = {0, 'K', 'E', 'E', 'P', ' ', ' ', ' ', ' ', 'D', 'A', 'T', 0,   0,
                           0, 0,   0,   'N', 'E', 'W', ' ', ' ', ' ', ' ', ' ', 'D', 'A', 'T'};
    pc_copy_in(DATA, 0x100, fcb, sizeof fcb);
    for (uint16_t ax : {0x1300, 0x1600, 0x1700}) {
        cpu.dx = 0x100;
        ASSERT_EQ(call(ax), 1) << std::hex << ax;
        // AH keeps the function number and AL becomes FFh; FCB functions report failure there and
        // not through carry.
        EXPECT_EQ(cpu.ax, (ax & 0xFF00) | 0x00FF) << std::hex << ax;
    }
    EXPECT_TRUE(folder.exists("KEEP.DAT"));
    EXPECT_FALSE(folder.exists("NEW.DAT"));
}

TEST_F(Dos, FixedAnswers)
{
    // Nonzero on purpose: the version call has to clear BX and CX itself.
    cpu.bx = 0x1234;
    cpu.cx = 0x5678;
    call(0x3000);
    // AL holds the major version and AH the minor one, so this reads as DOS 5.0.
    EXPECT_EQ(cpu.ax, 0x0005);
    EXPECT_EQ(cpu.bx, 0);
    EXPECT_EQ(cpu.cx, 0);

    call(0x0E02);
    EXPECT_EQ(cpu.ax, 0x0E00 | DOS_DRIVE_COUNT);
    call(0x1900);
    // Drives count from 0 here, so AL=2 is drive C.
    EXPECT_EQ(cpu.ax, 0x1902);

    // No name is placed at this offset, yet the call succeeds with attribute 20h, the archive bit.
    cpu.dx = 0xAAAA;
    call(0x4300);
    EXPECT_EQ(cpu.cx, 0x0020);
    EXPECT_EQ(cpu.cf, 0);

    cpu.bx = 1;
    call(0x4400);
    // Bit 7 set marks a character device. Handle 12 below answers 0002h instead: bit 7 clear means
    // a file, and the low bits give drive 2, C.
    EXPECT_EQ(cpu.dx, 0x80D3);
    EXPECT_EQ(cpu.ax, 0x80D3);
    cpu.bx = 12;
    call(0x4400);
    EXPECT_EQ(cpu.dx, 0x0002);

    // Sub-functions and functions that are not served go back unhandled.
    EXPECT_EQ(call(0x4302), 0);
    EXPECT_EQ(call(0x4401), 0);
    EXPECT_EQ(call(0x4B00), 0);
    EXPECT_EQ(call(0x0600), 0);
    EXPECT_EQ(call(0x4D00), 0);
    for (uint16_t ax : {0x4800, 0x4900, 0x4A00}) {
        EXPECT_EQ(call(ax), 0);
    }
}

TEST_F(Dos, VectorsAreSetAndRead)
{
    cpu.ds = 0x1234;
    cpu.dx = 0x5678;
    call(0x2560);
    // A vector takes four bytes, offset first, so vector 60h lies at 60h * 4 = 180h with its
    // segment at 182h.
    EXPECT_EQ(pc_read16(0, 0x180), 0x5678);
    EXPECT_EQ(pc_read16(0, 0x182), 0x1234);
    call(0x3560);
    EXPECT_EQ(cpu.bx, 0x5678);
    EXPECT_EQ(cpu.es, 0x1234);
}

TEST_F(Dos, ServiceFunctionsGoThroughTheContext)
{
    call(0x0800);
    EXPECT_EQ(cpu.ax, 0x0861);
    call(0x0B00);
    EXPECT_EQ(cpu.ax, 0x0BFF);
    call(0x2A00);
    EXPECT_EQ(cpu.ax, 0x2A00);
    EXPECT_EQ(cpu.cx, 2024);
    EXPECT_EQ(cpu.dx, 0x0C1F);
    call(0x2C00);
    EXPECT_EQ(cpu.cx, 0x173B);
    EXPECT_EQ(cpu.dx, 0x3B63);

    // With no context the calls are still served: key, date and time answers fall to zero, and
    // terminate returns 1 without calling anybody.
    dos_set_context(nullptr);
    call(0x0700);
    EXPECT_EQ(cpu.ax, 0x0700);
    call(0x2A00);
    EXPECT_EQ(cpu.cx, 0);
    EXPECT_EQ(cpu.dx, 0);
    EXPECT_EQ(call(0x4C03), 1);
    EXPECT_EQ(terminated_with, -1);
}

TEST_F(Dos, TerminateGoesToTheContext)
{
    EXPECT_EQ(call(0x4C03), 1);
    // The exit code is AL of 4C03h.
    EXPECT_EQ(terminated_with, 3);
}

TEST_F(Dos, ParseFileNameIntoAnFcb)
{
    put_text(0x400, "  a:file.extra");
    cpu.si = 0x400;
    cpu.di = 0x500;
    // EEh is neither a blank nor a letter, so bytes the parser leaves alone stay visible.
    pc_fill(DATA, 0x500, 0xEE, 12);
    call(0x2901);
    EXPECT_EQ(pc_read8(DATA, 0x500), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc_mem(DATA, 0x501)), 11), "FILE    EXT");
    EXPECT_EQ(pc_lo(cpu.ax), 0);
    // SI moves over the whole text: two blanks, "a:", "file" and ".extra" make 14 bytes, or 0Eh.
    // The extension is cut to three letters but its rest is still skipped.
    EXPECT_EQ(cpu.si, 0x40E);
    EXPECT_EQ(pc_read8(DATA, cpu.si), 0);

    // One parse: the text, the control bits for AL, and the expected drive byte, 11 name and
    // extension bytes, AL (1 when the name holds a wildcard) and distance SI moves.
    // "longername1.TXT" stores LONGERNA and TXT, yet SI advances by all 15 characters.
    struct Case {
        const char* text;
        uint8_t control;
        uint8_t drive;
        const char* fields;
        uint8_t al;
        uint16_t si_advance;
    } cases[] = {
        {"*.PIC", 0x00, 0x00, "*       PIC", 1, 5},
        {"SAVE?.DAT", 0x00, 0x00, "SAVE?   DAT", 1, 9},
        // Bit 1 leaves the drive, bits 2 and 3 leave the fields.
        {"AB", 0x0E, 0xEE, "AB\xEE\xEE\xEE\xEE\xEE\xEE\xEE\xEE\xEE", 0, 2},
        // Blanks are not skipped without bit 0: the name is empty.
        {" X.Y", 0x00, 0x00, "           ", 0, 0},
        {"c:\\dir", 0x00, 0x03, "           ", 0, 2},
        {"longername1.TXT", 0x00, 0x00, "LONGERNATXT", 0, 15},
    };
    for (const Case& c : cases) {
        // Refilled for every case, so the "AB" case sees EEh and not what the case before it
        // stored.
        pc_fill(DATA, 0x500, 0xEE, 12);
        put_text(0x400, c.text);
        cpu.si = 0x400;
        cpu.di = 0x500;
        call(static_cast<uint16_t>(0x2900 | c.control));
        EXPECT_EQ(pc_read8(DATA, 0x500), c.drive) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc_mem(DATA, 0x501)), 11), c.fields) << c.text;
        EXPECT_EQ(pc_lo(cpu.ax), c.al) << c.text;
        EXPECT_EQ(cpu.si, 0x400 + c.si_advance) << c.text;
    }
}

TEST_F(Dos, ParseOfATextWithoutAnEndStopsAtTheSegmentSize)
{
    // Blanks all round the segment, then letters all round: both end.
    pc_fill(DATA, 0, ' ', 0x10000);
    cpu.si = 0x40;
    cpu.di = 0x40;
    call(0x2901);
    // Skipping 10000h blanks brings the 16-bit offset round to where it began, so SI is 40h again.
    EXPECT_EQ(cpu.si, 0x40);
    pc_fill(DATA, 0, 'q', 0x10000);
    // The FCB goes to another segment, because writing it into DATA would break the endless run of
    // letters being parsed.
    cpu.es = 0x4000;
    cpu.di = 0;
    call(0x2900);
    EXPECT_EQ(cpu.si, 0x40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc_mem(0x4000, 1)), 11), "QQQQQQQQ   ");
}

TEST_F(Dos, OverlayLoadsAtTheParameterBlockSegment)
{
    os_setenv("DOS_DEBUG", "1");
    folder.write("EPLATES.BRL", GameFolder::small_program(2, 0xC3));
    put_text(0x100, "eplates.brl");
    // The overlay's parameter block is two words: the segment to load at, then the value added to
    // relocated segments.
    pc_write16(DATA, 0x600, 0x5000);
    pc_write16(DATA, 0x602, 0x5000);
    cpu.dx = 0x100;
    cpu.bx = 0x600;
    cpu.cf = 1;
    testing::internal::CaptureStderr();
    call(0x4B03);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dos: overlay eplates.brl at 5000 -> ok\n");
    EXPECT_EQ(cpu.cf, 0);
    // The two image bytes arrive at the load segment without the file's header in front of them.
    EXPECT_EQ(pc_read8(0x5000, 0), 0xC3);
    EXPECT_EQ(pc_read8(0x5000, 1), 0x90);

    // Not found, not a program, or no file: each fails with 2, and the
    // overlay's own file is noted for the host, not the one opened before.
    folder.write("RAW.BIN", {1, 2, 3});
    folder.write("OTHER.DAT", {1});
    std::filesystem::create_directory(folder.file("DIR.BRL"));
    // Collects the cases this host cannot make. The others still run, and the test reports itself
    // skipped at the end instead of passing in silence.
    CasesLeftOut left_out;
    if (left_out.makes(GameFolder::Damage::FIFO, "FIFO.BRL")) {
        ASSERT_EQ(os_make_fifo(folder.file("FIFO.BRL").c_str()), 0);
    }
    folder.write("BIG.BRL", GameFolder::small_program(2, 0xC3));
    // More than 4 GB, so a size kept in 32 bits would lose its top part and fail the size check
    // after the loop.
    std::filesystem::resize_file(folder.file("BIG.BRL"), 5ull << 30); // sparse
    struct Case {
        const char* name;
        RegularFileOpen state;
    } cases[] = {{"NONE.BRL", RegularFileOpen::MISSING},
                 {"RAW.BIN", RegularFileOpen::OPENED},
                 {"DIR.BRL", RegularFileOpen::FOLDER},
                 {"FIFO.BRL", RegularFileOpen::NOT_REGULAR},
                 {"BIG.BRL", RegularFileOpen::TOO_LARGE}};
    for (const Case& c : cases) {
        if (c.state == RegularFileOpen::NOT_REGULAR && !left_out.line().empty())
            continue;
        // Puts a different file in the note first; a failing overlay load that noted nothing would
        // leave OTHER.DAT there.
        open("OTHER.DAT");
        put_text(0x100, c.name);
        cpu.dx = 0x100;
        cpu.cf = 0;
        testing::internal::CaptureStderr();
        call(0x4B03);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cpu.cf, 1) << c.name;
        EXPECT_EQ(cpu.ax, DOS_ERROR_NOT_FOUND) << c.name;
        EXPECT_STREQ(mod_game_file_note().file, c.name);
        EXPECT_EQ(mod_game_file_note().state, c.state) << c.name;
    }
    // Reads the note of the last case, so BIG.BRL has to stay at the end of the table.
    EXPECT_EQ(mod_game_file_note().size, 5ull << 30);
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

TEST_F(Dos, PrintStringEchoesOnlyWhenTracing)
{
    os_setenv("DOS_DEBUG", "1");
    // The dollar sign ends the string and is not printed; neither is the text after it. The trace
    // adds the newline.
    put_text(0x700, "Not enough memory$rest");
    cpu.dx = 0x700;
    testing::internal::CaptureStderr();
    call(0x0900);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough memory\n");
}

TEST_F(Dos, PrintStringWithoutItsEndStopsAtTheSegmentSize)
{
    os_setenv("DOS_DEBUG", "1");
    pc_fill(DATA, 0, 'x', 0x10000);
    cpu.dx = 0x10;
    testing::internal::CaptureStderr();
    call(0x0900);
    std::string out = testing::internal::GetCapturedStderr();
    // 10000h characters, one full turn of the segment from offset 10h, plus the newline.
    EXPECT_EQ(out.size(), 0x10001u);
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(Dos, RegisterLineForEveryCallAtLevelTwo)
{
    os_setenv("DOS_DEBUG", "2");
    cpu.bx = 1;
    cpu.cx = 2;
    cpu.dx = 3;
    testing::internal::CaptureStderr();
    // The line is printed although the call itself goes back unhandled.
    EXPECT_EQ(call(0x4800), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dos: int 21h AX=4800 BX=0001 CX=0002 DX=0003\n");
}

TEST_F(Dos, ReadTraceAndModuleEndClosesEverything)
{
    os_setenv("DOS_DEBUG", "1");
    folder.write("T.DAT", {1, 2, 3});
    testing::internal::CaptureStderr();
    uint16_t handle = open("T.DAT");
    cpu.bx = handle;
    cpu.cx = 8;
    cpu.dx = 0x20;
    call(0x3F00);
    // The read line gives the handle, the buffer address, the bytes asked for and the bytes
    // delivered.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dos: open T.DAT -> ok\ndos: read 5 3000:0020 8 -> 3\n");
    dos_close_all_handles();
    EXPECT_EQ(dos_handle_file(handle), nullptr);
    // Closing everything frees the slots too, so numbering starts again at the first file handle.
    EXPECT_EQ(open("T.DAT"), DOS_FIRST_FILE_HANDLE);
}

} // namespace
