// The module sequence driven by fake programs: exit codes, fights and their
// hand-over, the resume, the process frame and the clean-up after each
// program.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_module.h"
#include "tests/machine/run_fixture.h"

namespace {

using Log = std::vector<std::string>;

// One row of the table. The lists from title to melee hold the exit codes that the fake program of
// that name gives, one per start, and realm holds the steps of the strategic program, which go on
// after a resume. result is what run() must return, and log is the exact order of starts and
// resumes.
struct SequenceCase {
    const char* name;
    std::vector<int> title, duel, battle, melee;
    std::vector<RealmStep> realm;
    // Both words go into the hand-over segment when the strategic program starts. With 5 and 1 a
    // melee that ends with code 3 is followed by a duel; with 5 and 2 the same code leads straight
    // to the resume.
    uint16_t duel_after_melee, duel_after_melee_mode;
    int result;
    Log log;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The kind picks the program: 1 is the duel, 2 the battle and 3 the melee. The row with 7 shows a
// number that starts no fight and becomes the result of the run instead.
constexpr RealmStep fight(int kind)
{
    return {RealmStep::FIGHT, kind};
}
constexpr RealmStep quit(int code)
{
    return {RealmStep::EXIT, code};
}

// The initialisers are positional, and the first four lists have the same type, so a swapped pair
// still compiles. Steps may be left over: in the row where the battle gives 0, the strategic
// program's quit(4) is not reached and the run ends with 0.
const SequenceCase sequence_cases[] = {
    {"title quits", {0}, {}, {}, {}, {}, 0, 0, 0, {"title"}},
    {"title again three times",
     {4, 4, 4, 1},
     {},
     {},
     {},
     {quit(0)},
     0,
     0,
     0,
     {"title", "title", "title", "title", "realm"}},
    {"realm back to the title", {1, 0}, {}, {}, {}, {quit(4)}, 0, 0, 0, {"title", "realm", "title"}},
    {"realm 1 without a hand-over starts afresh",
     {1},
     {},
     {},
     {},
     {quit(1), quit(0)},
     0,
     0,
     0,
     {"title", "realm", "realm"}},
    {"a duel and back", {1}, {7}, {}, {}, {fight(1), quit(0)}, 0, 0, 0, {"title", "realm", "duel", "resume"}},
    {"a battle and back",
     {1},
     {},
     {2},
     {},
     {fight(2), quit(0)},
     0,
     0,
     0,
     {"title", "realm", "battle", "resume"}},
    {"a fight that quits ends the game",
     {1},
     {},
     {0},
     {},
     {fight(2), quit(4)},
     0,
     0,
     0,
     {"title", "realm", "battle"}},
    {"a melee that quits needs no duel", {1}, {}, {}, {0}, {fight(3)}, 5, 1, 0, {"title", "realm", "melee"}},
    {"a melee and a duel after it",
     {1},
     {3},
     {},
     {3},
     {fight(3), quit(0)},
     5,
     1,
     0,
     {"title", "realm", "melee", "duel", "resume"}},
    {"the duel after a melee quits",
     {1},
     {0},
     {},
     {3},
     {fight(3)},
     5,
     1,
     0,
     {"title", "realm", "melee", "duel"}},
    {"a melee without a duel",
     {1},
     {},
     {},
     {3},
     {fight(3), quit(0)},
     5,
     2,
     0,
     {"title", "realm", "melee", "resume"}},
    {"exit 7 is no fight", {1}, {}, {}, {}, {fight(7)}, 0, 0, 7, {"title", "realm"}},
    {"an unknown code is passed on", {1}, {}, {}, {}, {quit(99)}, 0, 0, 99, {"title", "realm"}},
    {"an unknown title code is passed on", {255}, {}, {}, {}, {}, 0, 0, 255, {"title"}},
};

class Sequence : public MachineRun, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequence, FollowsTheExitCodes)
{
    const SequenceCase& c = GetParam();
    programs.title_codes.assign(c.title.begin(), c.title.end());
    programs.duel_codes.assign(c.duel.begin(), c.duel.end());
    programs.battle_codes.assign(c.battle.begin(), c.battle.end());
    programs.melee_codes.assign(c.melee.begin(), c.melee.end());
    programs.realm_steps.assign(c.realm.begin(), c.realm.end());
    // The words are written at the strategic program's start, so they are in place when its melee
    // ends. The hook may hold c by reference, since the parameter outlives run().
    programs.on_start = [&](const std::string& module) {
        if (module == "realm") {
            pc_write16(HAND_OVER_SEGMENT, hand_over::DUEL_AFTER_MELEE, c.duel_after_melee);
            pc_write16(HAND_OVER_SEGMENT, hand_over::DUEL_AFTER_MELEE_MODE, c.duel_after_melee_mode);
        }
    };
    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(programs.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sequence, ::testing::ValuesIn(sequence_cases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so "a
                             // duel and back" becomes a_duel_and_back. Names must still differ
                             // after the replacement, as a duplicate is refused.
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(MachineRun, TheProcessFrameOfEveryProgram)
{
    host.host()->no_title = 1;
    programs.title_codes = {1};
    programs.duel_codes = {5};
    programs.realm_steps = {fight(1), quit(0)};
    int checked = 0;
    programs.on_start = [&](const std::string& module) {
        SCOPED_TRACE(module);
        ++checked;
        // Memory-control blocks of the environment and of the program.
        EXPECT_EQ(pc_read8(0x2772, 0), 'M');
        // A DOS memory block starts with a header paragraph: its letter, the owner's segment at 1
        // and the size in paragraphs at 3. The environment's data begin at 2773h, and 2773h + 48h
        // = 27BBh is the next header, marked Z as the last one.
        EXPECT_EQ(pc_read16(0x2772, 1), 0x27BC);
        EXPECT_EQ(pc_read16(0x2772, 3), 0x0048);
        EXPECT_EQ(pc_read8(0x27BB, 0), 'Z');
        // 27BCh + 7843h = 9FFFh, the memory top that the prefix shows for the title and the duel.
        // The header in memory keeps this size for the strategic program too, although its arena
        // block has shrunk by then: 27BCh + 2A26h = 51E2h.
        EXPECT_EQ(pc_read16(0x27BB, 3), 0x7843);
        // The environment block.
        const char expected_env[] = "COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0PROMPT=$P$G\0\0\x01\0C:\\MORVANE\\";
        // The loop stops before the zero that the compiler adds to the literal, so the comparison
        // ends with the folder's last backslash. The zeros inside the literal are compared too; a
        // string comparison would stop at the first one.
        for (size_t i = 0; i + 1 < sizeof expected_env; ++i) {
            EXPECT_EQ(pc_read8(0x2773, static_cast<uint16_t>(i)), static_cast<uint8_t>(expected_env[i])) << i;
        }
        // The program segment prefix.
        EXPECT_EQ(pc_read16(0x27BC, 0x00), 0x20CD);
        EXPECT_EQ(pc_read16(0x27BC, 0x02), module == "realm" ? 0x51E2 : 0x9FFF);
        EXPECT_EQ(pc_read16(0x27BC, 0x0A), pc_read16(0, 0x88));
        // The table maps handles 0 to 4 to open files and marks the other fifteen free with FFh.
        // The prefix describes it by the count at 32h and the far pointer at 34h, which here leads
        // back to 27BC:0018 inside the prefix itself.
        const uint8_t handles[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        for (uint16_t i = 0; i < 20; ++i) {
            EXPECT_EQ(pc_read8(0x27BC, static_cast<uint16_t>(0x18 + i)), handles[i]);
        }
        EXPECT_EQ(pc_read16(0x27BC, 0x2C), 0x2773);
        EXPECT_EQ(pc_read16(0x27BC, 0x32), 20);
        EXPECT_EQ(pc_read16(0x27BC, 0x34), 0x0018);
        EXPECT_EQ(pc_read16(0x27BC, 0x36), 0x27BC);
        EXPECT_EQ(pc_read8(0x27BC, 0x50), 0xCD);
        EXPECT_EQ(pc_read8(0x27BC, 0x52), 0xCB);
        EXPECT_EQ(fake_program_command_tail(), " /NT");
        // The tail's text starts at 81h, after its length byte, so the four characters of " /NT"
        // put the carriage return at 85h.
        EXPECT_EQ(pc_read8(0x27BC, 0x85), 0x0D);
        // The program's image, relocated and loaded at 27CCh.
        EXPECT_EQ(pc_read8(0x27CC, 0), module == "title" ? 1 : module == "realm" ? 2 : 3);
        if (module != "realm") {
            ASSERT_EQ(dos_arena_count(), 2);
            EXPECT_EQ(dos_arena_blocks()[1].segment, 0x27BC);
            // A fight's run starts on a fresh register set.
            EXPECT_EQ(cpu.cs, 0x27CC);
            EXPECT_EQ(cpu.ds, 0x27BC);
            EXPECT_EQ(cpu.es, 0x27BC);
            EXPECT_EQ(cpu.ss, 0x27CC);
            EXPECT_EQ(cpu.sp, 0x100);
        } else {
            // The strategic start shrinks its block and starts main with its registers.
            EXPECT_EQ(dos_arena_blocks()[1].size, 0x2A26);
            EXPECT_EQ(pc_read16(0x27BC, 0x02), 0x51E2);
            EXPECT_EQ(cpu.sp, 0x9754);
            EXPECT_EQ(cpu.ss, 0x41E2);
            EXPECT_EQ(cpu.es, 0x2773);
            EXPECT_EQ(pc_read16(0, 0), 0x00B8);
            EXPECT_EQ(pc_read16(0, 2), 0x37FA);
            EXPECT_EQ(pc_read16(0x41E2, 0x34B1), 0xF000);
            EXPECT_EQ(pc_read16(0x41E2, 0x9756), 0x37FA);
            EXPECT_EQ(current_data_segment, 0x41E2);
        }
    };
    ASSERT_EQ(run(), 0);
    // Title, strategic program and duel; the resume after the duel does not call the hook.
    EXPECT_EQ(checked, 3);
}

TEST_F(MachineRun, WithoutNoTitleTheTailIsEmpty)
{
    // The start value differs from the expected empty tail, so the test also fails when no program
    // was started.
    std::string tail = "unset";
    programs.on_start = [&](const std::string&) { tail = fake_program_command_tail(); };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(tail, "");
}

TEST_F(MachineRun, EveryProgramEndRestoresVectorsHandlesAndMemory)
{
    programs.title_codes = {1};
    programs.duel_codes = {5};
    programs.battle_codes = {5};
    programs.realm_steps = {fight(1), fight(2), quit(0)};
    int starts = 0;
    programs.on_start = [&](const std::string& module) {
        SCOPED_TRACE(module);
        ++starts;
        // What the previous program changed is undone.
        EXPECT_EQ(pc_read16(0, 0x88), 0x0258);
        // A vector takes four bytes, so 88h and 8Ah are the offset and segment of int 22h, 8Ch is
        // the offset of int 23h and 92h the segment of int 24h.
        EXPECT_EQ(pc_read16(0, 0x8A), 0x189E);
        EXPECT_EQ(pc_read16(0, 0x8C), 0x0128);
        EXPECT_EQ(pc_read16(0, 0x92), 0x072F);
        for (int i = 0; i < dos_arena_count(); ++i) {
            const ArenaBlock& block = dos_arena_blocks()[i];
            EXPECT_TRUE(!block.used || block.owner == 0x27BC);
        }
        // This program hooks int 22h-24h and takes memory.
        pc_write16(0, 0x88, 0x1111);
        pc_write16(0, 0x8A, 0x2222);
        pc_write16(0, 0x8C, 0x3333);
        pc_write16(0, 0x92, 0x4444);
        if (module != "realm") {
            // A title or fight program owns the memory up to 9FFFh at its start, so function 4Ah
            // has to shrink its block to 100h paragraphs before function 48h can find 40h free
            // ones.
            cpu.ax = 0x4A00;
            cpu.es = 0x27BC;
            cpu.bx = 0x100;
            pc_soft_interrupt(0x21);
            cpu.ax = 0x4800;
            cpu.bx = 0x40;
            pc_soft_interrupt(0x21);
            EXPECT_EQ(cpu.cf, 0);
            // The shrunk block ends at 28BCh, the next header takes one paragraph and the new
            // memory follows at 28BDh. Getting the same address in title, duel and battle needs
            // the arena to start from the same state each time.
            EXPECT_EQ(cpu.ax, 0x27BC + 0x101);
        }
    };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(starts, 4); // the strategic program only resumes after each fight
    // The battle was the last program to overwrite this vector, so the check covers the clean-up
    // after the last fight as well.
    EXPECT_EQ(pc_read16(0, 0x88), 0x0258);
}

TEST_F(MachineRun, MissingTitleOrStrategicProgramFailsTheRun)
{
    folder.remove("OVERTURE.EXE");
    EXPECT_EQ(run(), -1);
    folder.add_program_files();
    folder.remove("REALM.EXE");
    programs.title_codes = {1};
    programs.log.clear();
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(programs.log, Log{"title"});
}

// A fight program that does not load: the strategic game goes on, and the
// line says what stands in the file's place and what to do about it.
TEST_F(MachineRun, AFightThatCannotBeLoadedResumesTheStrategicGameAndSaysWhy)
{
    using Damage = GameFolder::Damage;
    const std::string goes_on = ", so the strategic game goes on without the fight: ";
    const std::string fresh = goes_on + "replace it with a fresh copy from the release disks\n";
    struct Case {
        Damage damage;
        bool junk; // a file that is no DOS program
        std::string line;
    };
    // The second EMPTY row is emptied first and then filled with five bytes, which makes it a file
    // with content that is still no DOS program. The huge file has 3 * 1024 * 1024 * 1024 =
    // 3221225472 bytes.
    const Case cases[] = {
        {Damage::MISSING, false,
         " is missing" + goes_on + "put a fresh copy from the release disks in " + folder.path() + "\n"},
        {Damage::EMPTY, false, " is empty (0 bytes)" + fresh},
        {Damage::EMPTY, true, " is damaged: not a DOS program (5 bytes)" + fresh},
        {Damage::FOLDER, false, " is a folder, not the game's file" + fresh},
        {Damage::FIFO, false, " is not a regular file" + fresh},
        {Damage::LINK_LOOP, false, " cannot be read: Too many levels of symbolic links" + fresh},
        {Damage::HUGE_FILE, false, " is damaged: too big for its place in memory (3221225472 bytes)" + fresh},
    };
    const char* files[] = {"CLASH.EXE", "WARFIELD.EXE", "BRAWL.EXE"};
    CasesLeftOut left_out;
    for (int kind = 1; kind <= 3; ++kind) {
        for (const Case& c : cases) {
            const char* file = files[kind - 1];
            SCOPED_TRACE(std::string(file) + c.line);
            // Damage that cannot be produced here is noted and passed over, and the test reports
            // itself as skipped at the end, after the remaining cases have run.
            if (!left_out.makes(c.damage, "damage " + std::to_string(static_cast<int>(c.damage))))
                continue;
            folder.damage(file, Damage::MISSING); // the last case's folder or FIFO
            folder.add_program_files();
            folder.damage(file, c.damage);
            if (c.junk)
                folder.write(file, {'h', 'e', 'l', 'l', 'o'});
            programs.title_codes = {1};
            programs.realm_steps = {fight(kind), quit(0)};
            programs.log.clear();
            testing::internal::CaptureStderr();
            EXPECT_EQ(run(), 0);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err, "tessarin: " + std::string(file) + c.line);
            // The fight is absent from the log, since it did not load, and the strategic program
            // resumes rather than starting again.
            EXPECT_EQ(programs.log, (Log{"title", "realm", "resume"}));
        }
    }
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

// After a fight fails the line names a file to replace only when one is
// damaged: the program itself when it is cut short, or the driver's file
// that did not load, else after a file error the last game file it looked
// for. A whole program that fails on its driver, or a fight that ends
// well, gets no line.
TEST_F(MachineRun, AFailingFightNamesAFileToReplaceOnlyWhenOneIsDamaged)
{
    // What the fake duel asks DOS for at its start: SHEET opens a picture file, and the others
    // load a driver overlay whose file the loop has left empty, missing or sound.
    enum class Opens { SHEET, OVERLAY_EMPTY, OVERLAY_MISSING, OVERLAY_SOUND };
    struct Case {
        int code;
        bool cut;
        Opens opens;
        std::string line; // CUT: the cut-short line with the file's sizes
    };
    const std::string fresh = ": replace it with a fresh copy from the release disks\n";
    const std::string put = ": put a fresh copy from the release disks in " + folder.path() + "\n";
    // The rows fix the priority. A cut program that fails is named before the missing sheet or the
    // empty driver, code 99 names the missing sheet while 255 does not, and code 5 prints nothing
    // even for a cut program.
    const Case cases[] = {
        {99, false, Opens::SHEET, "tessarin: SHEET4.PIC is missing" + put},
        {255, false, Opens::SHEET, ""},
        {5, false, Opens::SHEET, ""},
        {255, true, Opens::SHEET, "CUT"},
        {99, true, Opens::SHEET, "CUT"},
        {5, true, Opens::SHEET, ""},
        {255, false, Opens::OVERLAY_EMPTY, "tessarin: EPLATES.BRL is empty (0 bytes)" + fresh},
        {255, false, Opens::OVERLAY_MISSING, "tessarin: EPLATES.BRL is missing" + put},
        {255, false, Opens::OVERLAY_SOUND, ""},
        {255, true, Opens::OVERLAY_EMPTY, "CUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.cut ? " cut " : " whole ") + std::to_string(int(c.opens)));
        folder.add_program_files();
        std::vector<uint8_t> program = GameFolder::small_program(4, 3);
        std::string line = c.line;
        if (c.cut) {
            // The full size has to be read before the last 16 bytes are dropped. The cut row with
            // code 5 keeps its empty line, so the sizes go in only where the row says CUT.
            std::string whole = std::to_string(program.size());
            program.resize(program.size() - 16);
            if (line == "CUT")
                line = "tessarin: CLASH.EXE is damaged: cut short (" + std::to_string(program.size()) +
                       " of " + whole + " bytes)" + fresh;
        }
        folder.write("CLASH.EXE", program);
        // Each round starts without the driver file, so none stays from the row before. The
        // missing and the sheet rows need nothing more.
        folder.damage("EPLATES.BRL", GameFolder::Damage::MISSING);
        if (c.opens == Opens::OVERLAY_EMPTY)
            folder.damage("EPLATES.BRL", GameFolder::Damage::EMPTY);
        if (c.opens == Opens::OVERLAY_SOUND)
            folder.write("EPLATES.BRL", GameFolder::small_program(2, 0xEE));
        programs.title_codes = {1};
        programs.realm_steps = {fight(1), quit(0)};
        programs.duel_codes = {c.code};
        programs.log.clear();
        // The hook stays in programs after this round ends, so it takes a copy and not a reference
        // into the loop.
        Opens opens = c.opens;
        programs.on_start = [opens](const std::string& module) {
            if (module != "duel")
                return;
            // The duel's sheet or a driver, through DOS as a program asks.
            const char* name = opens == Opens::SHEET ? "SHEET4.PIC" : "EPLATES.BRL";
            // DOS wants the name ended by a zero, hence the + 1. At most 12 bytes are used, which
            // leaves the word at 20h free for the load segment that the overlay call reads through
            // es:bx.
            pc_copy_in(0x9000, 0, reinterpret_cast<const uint8_t*>(name),
                       static_cast<uint32_t>(std::strlen(name) + 1));
            pc_write16(0x9000, 0x20, 0x5000);
            cpu.ds = cpu.es = 0x9000;
            cpu.dx = 0;
            cpu.bx = 0x20;
            cpu.ax = opens == Opens::SHEET ? 0x3D00 : 0x4B03;
            pc_soft_interrupt(0x21);
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        // Unlike a file that cannot be loaded, a cut program is started, so the duel is in the log
        // in every row.
        EXPECT_EQ(programs.log, (Log{"title", "realm", "duel", "resume"}));
    }
}

TEST_F(MachineRun, TenThousandFightsDoNotGrowTheStack)
{
    programs.title_codes = {1};
    for (int i = 0; i < 10000; ++i) {
        programs.realm_steps.push_back(fight(1));
        programs.duel_codes.push_back(5);
    }
    programs.realm_steps.push_back(quit(0));
    int marker = 0;
    programs.on_start = [&](const std::string& module) {
        // The strategic program's data survive each fight through the park area.
        if (module == "duel") {
            // The marker was written at offset 100h of 41E2h, and the parked image begins 4 bytes
            // into 1C72h, so it is found at 104h.
            EXPECT_EQ(pc_read16(0x1C72, 4 + 0x100), static_cast<uint16_t>(marker));
        }
        if (module == "realm") {
            pc_write16(0x41E2, 0x100, static_cast<uint16_t>(++marker));
        }
    };
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(programs.fights, 10000);
    // A sequence that called itself for the next program would put the last duel deeper on the
    // stack than the first.
    EXPECT_EQ(programs.first_duel_frame, programs.last_duel_frame);
    EXPECT_EQ(marker, 1); // the strategic program started once; the restarts only resumed it
    EXPECT_EQ(realm_hand_over_armed, 0);
}

TEST_F(MachineRun, ParkAndRestoreKeepTheStrategicData)
{
    programs.title_codes = {1};
    programs.duel_codes = {5};
    programs.realm_steps = {fight(1), quit(0)};
    uint16_t seen_after_resume = 0;
    int realm_starts = 0;
    programs.on_start = [&](const std::string& module) {
        if (module == "realm" && realm_starts++ == 0) {
            pc_write16(0x41E2, 0x2000, 0xCAFE);
            // This is the last word of the image; a copy that stops short would lose it while the
            // mark at 2000h survived.
            pc_write16(0x41E2, REALM_IMAGE_SIZE - 2, 0xBEEF);
        }
        if (module == "duel") {
            // The park area holds the stack word and the image.
            EXPECT_EQ(pc_read16(0x1C72, 4 + 0x2000), 0xCAFE);
            EXPECT_EQ(pc_read16(0x1C72, 4 + REALM_IMAGE_SIZE - 2), 0xBEEF);
            EXPECT_EQ(realm_park_segment, 0x1C72);
        }
    };
    ASSERT_EQ(run(), 0);
    seen_after_resume = pc_read16(0x41E2, 0x2000);
    EXPECT_EQ(seen_after_resume, 0xCAFE);
    EXPECT_EQ(pc_read16(0x41E2, REALM_IMAGE_SIZE - 2), 0xBEEF);
}

TEST_F(MachineRun, OutOfMemoryEndsTheRunAsAFailure)
{
    programs.title_codes = {1};
    programs.on_start = [&](const std::string& module) {
        if (module == "realm") {
            const char first[] = "need 64K";
            const char second[] = " more";
            // The routine takes offsets in the strategic data segment 41E2h, so the texts are
            // copied there with their ending zeros, which sizeof includes. The message joins the
            // two after its fixed beginning.
            pc_copy_in(0x41E2, 0x100, reinterpret_cast<const uint8_t*>(first), sizeof first);
            pc_copy_in(0x41E2, 0x200, reinterpret_cast<const uint8_t*>(second), sizeof second);
            mod_realm_out_of_memory(0x100, 0x200);
        }
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), MODULE_EXIT_FAILURE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Insufficient system memory - need 64K more\n"),
              std::string::npos);
}

} // namespace
