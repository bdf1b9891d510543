// Finding game files, their version check, and the plain and EXEPACK loader
// with its bounds: every refused file leaves the emulated memory untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "os/os.h"
#include "tests/support/bytes_read.h"
#include "tests/support/exepack_builder.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/mz_builder.h"

using GameFileCheck = MachineTest;

namespace {

// Segment most of these tests load at. Its linear address is PROGRAM * 16 = 27CC0h, and the
// default limit of A000h leaves 7834h paragraphs, that is 78340h bytes, above it.
constexpr uint16_t PROGRAM = 0x27CC;

// Compared with everything captured from stderr, so a second printing or any other output fails
// the test as surely as a changed word.
const char WARNING[] =
    "tessarin: SUNDRY.EXE is not the version the game was rebuilt from (612.40, the original "
    "floppy's): it may not work\n";

std::vector<uint8_t> bytes_of(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Copies count bytes from linear address segment * 16. The run may go past 64 KB, as no 16-bit
// offset is involved.
std::vector<uint8_t> memory_at(uint16_t segment, uint32_t count)
{
    const uint8_t* start = pc_linear(static_cast<uint32_t>(segment) * 16);
    return std::vector<uint8_t>(start, start + count);
}

// The whole emulated memory and the hand-over block, with a pattern where a
// program would go so that a stray zero shows as well.
std::vector<uint8_t> patterned_snapshot()
{
    // Fills the two places where the refused programs are aimed, PROGRAM and segment D000h. The
    // values run over C0h to C6h and A0h to A4h, so none is zero, and the short odd periods also
    // give away a block moved by a paragraph. The pattern goes in before the copy is taken and
    // stays in the emulated memory.
    for (uint32_t i = 0; i < 0x2000; ++i) {
        *pc_linear(PROGRAM * 16u + i) = static_cast<uint8_t>(0xC0 + i % 7);
        *pc_linear(0xD0000 + i) = static_cast<uint8_t>(0xA0 + i % 5);
    }
    std::vector<uint8_t> all(pc_linear(0), pc_linear(0) + EMULATED_MEMORY_SIZE);
    all.insert(all.end(), pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
    return all;
}

// The same range as patterned_snapshot() but without writing the pattern. The state after a load
// has to be taken with this one, since laying the pattern again would cover up what the loader had
// changed.
std::vector<uint8_t> snapshot()
{
    std::vector<uint8_t> all(pc_linear(0), pc_linear(0) + EMULATED_MEMORY_SIZE);
    all.insert(all.end(), pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
    return all;
}

// Neighbouring bytes differ by 7 modulo 256, and as 7 is odd the 256 values come round without a
// repeat, so bytes copied to the wrong place show up. Zero occurs as well, first at offset 73,
// where 73 * 7 + 1 = 512.
std::vector<uint8_t> counting_image(uint32_t size)
{
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return image;
}

// Reads the low byte first, as the 8086 stores words. Both at and at + 1 must lie inside the
// vector, which is not checked.
uint16_t word_of(const std::vector<uint8_t>& bytes, uint32_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Does to the expected bytes what a relocation does to the loaded ones. The sum wraps at 16 bits:
// in a counting image offset 2 holds 0Fh 16h, the word 160Fh, and adding PROGRAM gives 3DDBh,
// stored as DBh 3Dh.
void add_to_word(std::vector<uint8_t>& bytes, uint32_t at, uint16_t value)
{
    uint16_t sum = static_cast<uint16_t>(word_of(bytes, at) + value);
    bytes[at] = static_cast<uint8_t>(sum);
    bytes[at + 1] = static_cast<uint8_t>(sum >> 8);
}

class GameFiles : public MachineTest {
  protected:
    // The folder member is built before SetUp runs, so its path exists when the machine is pointed
    // at it. Each test gets a fixture object of its own, and a folder with it.
    void SetUp() override { mod_set_game_folder(folder.path().c_str()); }

    // Writes the bytes to PROG.EXE, replacing those of the call before, and loads that file. A
    // limit of 0 stands for the loader's default one, so a true limit of 0 cannot be asked for
    // here. The limit is a segment, the first one the program may not reach.
    bool load(const std::vector<uint8_t>& file, uint16_t segment, ExeLoadInfo* info, uint32_t limit = 0)
    {
        folder.write("PROG.EXE", file);
        std::string path = folder.file("PROG.EXE");
        return limit == 0 ? mod_load_exe(path.c_str(), segment, info)
                          : mod_load_exe_bounded(path.c_str(), segment, limit, info);
    }

    GameFolder folder;
};

TEST(SoundDriverFiles, ByTheCardsLetter)
{
    struct Case {
        char letter;
        const char* file;
    };
    // The letter must match exactly: a small 'a' gives no file although 'A' does, and so does 'N'.
    // A null file means that the function has to return null.
    const Case cases[] = {{'A', "AAUDIO.MRV"}, {'I', "IAUDIO.MRV"}, {'R', "RAUDIO.MRV"}, {'T', "TAUDIO.MRV"},
                          {'N', nullptr},      {'a', nullptr},      {'\0', nullptr},     {'X', nullptr}};
    for (const Case& c : cases) {
        const char* file = mod_sound_driver_file(c.letter);
        if (c.file == nullptr) {
            // Printed as a number because one of these letters is the zero character, which would
            // not show in the message.
            EXPECT_EQ(file, nullptr) << int(c.letter);
        } else {
            EXPECT_STREQ(file, c.file) << c.letter;
        }
    }
}

TEST_F(GameFiles, ReadWholeFileNeedsAFileWithBytes)
{
    folder.write("FULL.DAT", {1, 2, 3});
    folder.write("EMPTY.DAT", {});
    std::filesystem::create_directory(folder.file("DIR.DAT"));
    // Sparse: no room on the disk, removed with the folder.
    folder.write("3G.DAT", {1});
    // The two sizes overflow different types: 3 GB does not fit a signed 32-bit number, and 5 GB
    // does not fit an unsigned one. Cut to 32 bits, 5 GB would look like 1 GB and slip under the
    // FFFFFFFFh limit.
    std::filesystem::resize_file(folder.file("3G.DAT"), 3ull << 30);
    folder.write("5G.DAT", {1});
    std::filesystem::resize_file(folder.file("5G.DAT"), 5ull << 30);
    // max_size is the largest size still accepted, so 3 passes for three bytes and 2 does not.
    // size is what the caller is told it got, 0 on a refusal, while file_size is the real length
    // even of a file that was refused for it.
    struct Case {
        const char* name;
        uint64_t max_size;
        uint32_t size;
        RegularFileOpen why;
        uint64_t file_size;
    } cases[] = {
        {"FULL.DAT", 0xFFFFFFFFu, 3, RegularFileOpen::OPENED, 3},
        {"FULL.DAT", 3, 3, RegularFileOpen::OPENED, 3},
        {"FULL.DAT", 2, 0, RegularFileOpen::TOO_LARGE, 3},
        {"EMPTY.DAT", 0xFFFFFFFFu, 0, RegularFileOpen::OPENED, 0},
        {"MISSING.DAT", 0xFFFFFFFFu, 0, RegularFileOpen::MISSING, 0},
        {"DIR.DAT", 0xFFFFFFFFu, 0, RegularFileOpen::FOLDER, 0},
        {"3G.DAT", 1u << 20, 0, RegularFileOpen::TOO_LARGE, 3ull << 30},
        {"5G.DAT", 0xFFFFFFFFu, 0, RegularFileOpen::TOO_LARGE, 5ull << 30},
    };
    // The peak belongs to the whole process and does not go down again, so one value taken before
    // the loop serves all the cases. Allocating room for the 3 GB file would exceed the 1 GB of
    // slack allowed below.
    const int64_t peak_before = os_process_peak_memory();
    for (const Case& c : cases) {
        // Both 99s are values no case expects, so an output that the function forgets to set is
        // caught.
        uint32_t size = 99;
        WholeFileRead read;
        read.error = 99;
        // A negative count means there is nothing to measure with, and the check on the bytes read
        // is then passed over.
        const long long read_before = test_bytes_read();
        uint8_t* bytes = mod_read_whole_file(folder.file(c.name).c_str(), &size, c.max_size, &read);
        // Refused from its size, never read first: neither the bytes nor
        // the memory of a whole read.
        if (read_before >= 0) {
            EXPECT_LT(test_bytes_read() - read_before, 1 << 20) << c.name;
        }
        EXPECT_LT(os_process_peak_memory(), peak_before + (int64_t{1} << 30)) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        // An empty file opens but gives a null pointer and size 0, just as a refused one does. A
        // caller that needs to tell them apart has to look at read.why.
        EXPECT_EQ(bytes != nullptr, c.size != 0) << c.name;
        EXPECT_EQ(read.why, c.why) << c.name;
        EXPECT_EQ(read.size, c.file_size) << c.name;
        EXPECT_EQ(read.error, c.why == RegularFileOpen::MISSING ? ENOENT : 0)
            << c.name << ": no error of a read that did not happen";
        if (bytes != nullptr) {
            EXPECT_EQ(bytes[2], 3);
        }
        // The caller owns the buffer and must release it with the array form. For the cases that
        // gave null this does nothing.
        delete[] bytes;
    }
}

// A fight's program that ends with a file error is named when it is cut
// short: it loads, and fails on the names its lost data held.
TEST_F(GameFiles, AProgramCutShortIsToldFromItsHeader)
{
    // Large enough that the 300 bytes kept below hold the complete header, so the length it claims
    // can still be read from the cut copy.
    std::vector<uint8_t> program = GameFolder::small_program(40, 0x90);
    uint32_t claimed = mod_exe_claimed_size(program.data());
    // The expected message quotes this length, so the test stops here if the builder's header and
    // its file disagree.
    ASSERT_EQ(claimed, program.size());
    std::vector<uint8_t> cut(program.begin(), program.begin() + 300);
    folder.write("WHOLE.EXE", program);
    // Stored in lower case but asked for as CUT.EXE: the message carries the name asked for, not
    // the one on the disk.
    folder.write("cut.exe", cut);
    // Without the MZ signature there is no claimed length to fall short of, so 400 bytes of text
    // yield an empty answer. The missing NONE.EXE does too.
    folder.write("TEXT.EXE", std::vector<uint8_t>(400, 'x'));
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"WHOLE.EXE", ""},
        {"CUT.EXE", "CUT.EXE is damaged: cut short (300 of " + std::to_string(claimed) + " bytes)"},
        {"TEXT.EXE", ""},
        {"NONE.EXE", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mod_program_cut_short(c.name), c.text) << c.name;
    // Looking into a file for the message must not replace the note on the last file the game
    // opened, which is what the failure report is built from.
    EXPECT_STREQ(mod_game_file_note().file, "") << "nothing is noted";
}

TEST_F(GameFiles, FindsTheNameAsGivenOrInLowerCase)
{
    folder.write("SUNDRY.EXE", {1});
    folder.write("glyphs.mrv", {2});
    char path[GAME_PATH_MAX];
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_EQ(std::string(path), folder.file("SUNDRY.EXE"));
    // Windows's names ignore case: the name as given opens it there.
    ASSERT_TRUE(mod_open_game_file("GLYPHS.MRV", path));
    EXPECT_EQ(std::string(path), folder.file(OS_WINDOWS ? "GLYPHS.MRV" : "glyphs.mrv"));
    // path still holds the glyph file's name from the call before, so the empty string expected
    // next proves that a failed search clears it.
    EXPECT_FALSE(mod_open_game_file("NAUDIO.MRV", path));
    EXPECT_STREQ(path, "");
}

// The check names what keeps a file from loading at its place, by the
// loader's own rules, and finds it as named or in lower case: a copy from a
// FAT disk or a CD often has every name in lower case.
TEST_F(GameFiles, TheFileCheckNamesWhatKeepsAFileFromLoading)
{
    using Damage = GameFolder::Damage;
    // Four paragraphs of image. The cases below that load expect this 4, and the ones around the
    // limit are built on it.
    const std::vector<uint8_t> program = GameFolder::small_program(4, 0x90);
    const uint32_t claimed = mod_exe_claimed_size(program.data());
    ASSERT_EQ(claimed, program.size());
    auto first = [&](size_t count) { return std::vector<uint8_t>(program.begin(), program.begin() + count); };
    auto with_byte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = program;
        bytes[at] = value;
        return bytes;
    };
    // Sixteen bytes beyond the claimed length. They are no part of the program: the case expects 4
    // paragraphs, not 5.
    std::vector<uint8_t> longer = program;
    longer.resize(program.size() + 16, 0);
    auto not_dos = [](size_t size) {
        return " is damaged: not a DOS program (" + std::to_string(size) + " bytes)";
    };
    auto cut = [&](size_t size) {
        return " is damaged: cut short (" + std::to_string(size) + " of " + std::to_string(claimed) +
               " bytes)";
    };
    auto too_big = [](uint64_t size) {
        return " is damaged: too big for its place in memory (" + std::to_string(size) + " bytes)";
    };
    const std::string no_load =
        " is damaged: its program does not load (too big, or a relocation outside it)";
    // A raw file at RAW may fill the one paragraph below RAW + 1.
    constexpr uint16_t RAW = 0x1C00;
    const uint32_t conventional = LOAD_LIMIT_CONVENTIONAL;
    using S = RegularFileOpen;
    using Put = GameFolder::Content;
    struct Case {
        const char* label;
        Put file;
        bool raw;
        uint32_t limit;   // at PROGRAM, or at RAW for a raw file
        std::string what; // after the name; empty: it loads
        RegularFileOpen state;
        uint16_t paragraphs; // of a program that loads
    };
    // The rows sit on both sides of each bound. A DOS header takes 28 bytes, so 27 are no program
    // and 28 are a program cut short. The limit is exclusive: 4 paragraphs fit below PROGRAM + 4
    // but not below PROGRAM + 3. One paragraph takes a raw file of 16 bytes and refuses 17. The
    // relocation at 10h:0 points to byte 256 of a 64-byte image. A program too big for its place
    // keeps the state OPENED, whereas a raw file gets TOO_LARGE.
    const Case cases[] = {
        {"missing", Damage::MISSING, false, conventional, " is missing", S::MISSING, 0},
        {"a folder", Damage::FOLDER, false, conventional, " is a folder, not the game's file", S::FOLDER, 0},
        {"a FIFO", Damage::FIFO, false, conventional, " is not a regular file", S::NOT_REGULAR, 0},
        {"a link loop", Damage::LINK_LOOP, false, conventional,
         std::string(" cannot be read: ") + std::strerror(ELOOP), S::UNREADABLE, 0},
        {"a program of 3 GB", Damage::HUGE_FILE, false, conventional, too_big(3ull << 30), S::TOO_LARGE, 0},
        {"an empty program", Damage::EMPTY, false, conventional, " is empty (0 bytes)", S::OPENED, 0},
        {"27 bytes", first(27), false, conventional, not_dos(27), S::OPENED, 0},
        {"28 bytes", first(28), false, conventional, cut(28), S::OPENED, 0},
        {"no M", with_byte(0, 'Z'), false, conventional, not_dos(program.size()), S::OPENED, 0},
        {"no Z", with_byte(1, 'M'), false, conventional, not_dos(program.size()), S::OPENED, 0},
        {"a byte short", first(program.size() - 1), false, conventional, cut(program.size() - 1), S::OPENED,
         0},
        {"whole", program, false, conventional, "", S::OPENED, 4},
        {"longer than it claims", longer, false, conventional, "", S::OPENED, 4},
        {"ending at the limit", program, false, PROGRAM + 4u, "", S::OPENED, 4},
        {"past the limit", program, false, PROGRAM + 3u, no_load, S::OPENED, 0},
        {"a relocation outside",
         MzBuilder().image(std::vector<uint8_t>(64, 0x90)).relocation(0x10, 0).build(), false, conventional,
         no_load, S::OPENED, 0},
        {"an empty raw file", Damage::EMPTY, true, RAW + 1u, " is empty (0 bytes)", S::OPENED, 0},
        {"raw, not a program", bytes_of("hello"), true, RAW + 1u, "", S::OPENED, 0},
        {"raw, filling its room", std::vector<uint8_t>(16, 7), true, RAW + 1u, "", S::OPENED, 0},
        {"raw, a byte too big", std::vector<uint8_t>(17, 7), true, RAW + 1u, too_big(17), S::TOO_LARGE, 0},
    };
    // Collects the cases this system cannot set up, such as a FIFO where there are none, so that
    // the skip message at the end can name them.
    CasesLeftOut left_out;
    for (bool lower_case : {false, true}) {
        const std::string stored = lower_case ? "game.exe" : "GAME.EXE";
        for (const Case& c : cases) {
            SCOPED_TRACE(stored + ": " + c.label);
            if (!left_out.makes(c.file, c.label))
                continue;
            // Both spellings are removed first. Otherwise what the previous case stored would
            // still be there, and the name as given would win over the lower-case one under test.
            folder.damage("GAME.EXE", Damage::MISSING);
            folder.damage("game.exe", Damage::MISSING);
            folder.put(stored, c.file);
            // No case expects READ_ERROR or BEEFh, so they show whether the function wrote its
            // outputs.
            RegularFileOpen state = S::READ_ERROR;
            uint16_t paragraphs = 0xBEEF;
            EXPECT_EQ(mod_game_file_fault(folder.path().c_str(), "GAME.EXE", c.raw ? RAW : PROGRAM, c.limit,
                                          c.raw, &state, &paragraphs),
                      c.what.empty() ? "" : "GAME.EXE" + c.what);
            EXPECT_EQ(state, c.state);
            // A zero in the table means that the value must be left as it was. That holds for raw
            // files too, which load without having a paragraph count to report.
            EXPECT_EQ(paragraphs, c.paragraphs != 0 ? c.paragraphs : 0xBEEF)
                << "set only by a program that loads";
        }
    }

    // The name as given that is there but does not open is the one to name;
    // the lower-case name is looked at only when nothing has the name as given.
    struct Both {
        Put as_given, lower_case;
        std::string what;
        RegularFileOpen state;
    };
    // The first row has a sound program under the lower-case name, and it must not be used,
    // because the folder holding the given name already decides the outcome. The second row is the
    // reverse: the lower-case folder is not even looked at.
    const Both both[] = {
        {Damage::FOLDER, program, "GAME.EXE is a folder, not the game's file", S::FOLDER},
        {program, Damage::FOLDER, "", S::OPENED},
    };
    // GTEST_SKIP leaves the test at once, so the list of cases left out has to be added here: the
    // report at the end would not be reached.
    if (OS_WINDOWS)
        GTEST_SKIP() << "GAME.EXE and game.exe cannot stand side by side: Windows's names ignore case"
                     << (left_out.line().empty() ? "" : "; " + left_out.line());
    for (const Both& b : both) {
        folder.put("GAME.EXE", b.as_given);
        folder.put("game.exe", b.lower_case);
        RegularFileOpen state = S::READ_ERROR;
        // Called without the last argument, the paragraph count, which a caller may leave off.
        EXPECT_EQ(
            mod_game_file_fault(folder.path().c_str(), "GAME.EXE", PROGRAM, conventional, false, &state),
            b.what);
        EXPECT_EQ(state, b.state) << b.what;
    }
    // Placed last so that every case that could be made has been checked before the test is marked
    // as skipped.
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

// Runs the open in a thread; one that still waits after a minute (an open
// that does not wait returns at once, on any machine) is released by a
// writer on the FIFO (the waiting open is its reader, so the writer's open
// returns), so the test ends either way.
bool ends_without_a_writer(const std::string& fifo, const std::function<bool()>& open)
{
    std::packaged_task<bool()> task(open);
    // The future must be taken before the task is moved into the thread, since the moved-from task
    // has no state left to give one.
    std::future<bool> result = task.get_future();
    std::thread thread(std::move(task));
    bool ended = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        // Opening a FIFO for writing itself waits for a reader. It is therefore done just when the
        // open is known to be still waiting, as that open is the reader.
        if (std::FILE* writer = std::fopen(fifo.c_str(), "wb"))
            std::fclose(writer);
    }
    // The open may hold references to the caller's variables, so the thread has to finish before
    // this function returns.
    thread.join();
    EXPECT_TRUE(ended) << "the open waited for a writer";
    // Gives what the open returned, even when it had to be released. An exception thrown inside it
    // comes out here as well.
    return result.get();
}

TEST_F(GameFiles, AFifoInAGameFilesPlaceIsNoFileAndNeverWaits)
{
    RegularFileOpen why = RegularFileOpen::OPENED;
    std::filesystem::create_directory(folder.file("DIR"));
    EXPECT_EQ(mod_open_regular_file(folder.file("DIR").c_str(), &why), nullptr);
    EXPECT_EQ(why, RegularFileOpen::FOLDER);
    EXPECT_EQ(mod_open_regular_file(folder.file("NONE").c_str(), &why), nullptr);
    EXPECT_EQ(why, RegularFileOpen::MISSING);
    folder.write("FULL.DAT", {7});
    // A file that opens is handed over as an ordinary stream, which the caller closes.
    std::FILE* file = mod_open_regular_file(folder.file("FULL.DAT").c_str(), &why);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(why, RegularFileOpen::OPENED);
    EXPECT_EQ(std::fgetc(file), 7) << "reads as a plain file";
    std::fclose(file);

    // The checks above need no FIFO and so run on every system; the rest is skipped where none can
    // be made.
    if (const char* no_fifo = GameFolder::cannot_make(GameFolder::Damage::FIFO))
        GTEST_SKIP() << no_fifo;
    const std::string fifo = folder.file("SUNDRY.EXE");
    // The FIFO takes the name of a game file, so the search by name finds it as well as the calls
    // given its path.
    ASSERT_EQ(os_make_fifo(fifo.c_str()), 0);
    char path[GAME_PATH_MAX];
    uint32_t size = 99;
    ExeLoadInfo info{};
    // The lambdas write to path, size and info through references. This is sound because
    // ends_without_a_writer() joins its thread before the next case starts.
    struct Case {
        const char* label;
        std::function<bool()> open; // true: a file was given
    } cases[] = {
        {"found", [&] { return mod_open_game_file("SUNDRY.EXE", path); }},
        {"read whole", [&] { return mod_read_whole_file(fifo.c_str(), &size) != nullptr; }},
        {"loaded", [&] { return mod_load_exe(fifo.c_str(), PROGRAM, &info); }},
        {"raw", [&] { return mod_load_raw_file(fifo.c_str(), PROGRAM, nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ends_without_a_writer(fifo, c.open)) << c.label;
    // It started at 99, so the refused read has set it to 0.
    EXPECT_EQ(size, 0u);
    // Called on the test's own thread with nothing to release it: an open that waits would hang
    // here.
    EXPECT_EQ(mod_open_regular_file(fifo.c_str(), &why), nullptr);
    EXPECT_EQ(why, RegularFileOpen::NOT_REGULAR);
}

TEST_F(GameFiles, TheLastGameFileOpenedOrLookedForIsNoted)
{
    folder.write("SUNDRY.EXE", {1});
    std::filesystem::create_directory(folder.file("naudio.mrv"));
    char path[GAME_PATH_MAX];
    // Puts the note into one line as file|item|state, and adds the archive with its own state when
    // there is one. An empty item leaves two bars side by side, as in "SUNDRY.EXE||opened".
    auto noted = [] {
        const GameFileNote& note = mod_game_file_note();
        // Indexed by the value of RegularFileOpen, so the texts must stay in the order of the
        // enum, and a state added to it needs a text here.
        const char* states[] = {"opened",     "missing",   "folder",    "not regular",
                                "unreadable", "too large", "read error"};
        std::string text =
            std::string(note.file) + "|" + note.item + "|" + states[static_cast<int>(note.state)];
        if (note.archive[0] != '\0')
            text += std::string("|") + note.archive + " " + states[static_cast<int>(note.archive_state)];
        return text;
    };
    EXPECT_EQ(noted(), "||opened") << "nothing yet";
    EXPECT_EQ(mod_game_file_note_line("GAME"), "") << "nothing to name";
    mod_open_game_file("SUNDRY.EXE", path);
    EXPECT_EQ(noted(), "SUNDRY.EXE||opened");
    mod_open_game_file("NAUDIO.MRV", path);
    EXPECT_EQ(noted(), "NAUDIO.MRV||folder") << "there in lower case, but no file";
    mod_open_game_file("GLYPHS.MRV", path);
    EXPECT_EQ(noted(), "GLYPHS.MRV||missing");

    // An item of the open archive is kept under the archive's name, the
    // files opened since notwithstanding.
    mod_note_game_file("GR.DAT", RegularFileOpen::OPENED);
    // The order of calls matters: the archive's file is noted first, then the archive itself. An
    // item reported with true afterwards brings the archive's name back as the file, although
    // BACK.PIC was noted in between.
    mod_note_game_archive("GR.DAT", true);
    mod_note_game_file("BACK.PIC", RegularFileOpen::OPENED);
    mod_note_game_item("PICLIST", true);
    EXPECT_EQ(noted(), "GR.DAT|PICLIST|opened");
    // A name the open archive does not hold is opened as a file of its own.
    mod_note_game_file("UP.PIC", RegularFileOpen::OPENED);
    // With false the name came from a file of its own, so the file noted just before stays in
    // front, the item is empty and the open archive is added at the end.
    mod_note_game_item("UP.PIC", false);
    EXPECT_EQ(noted(), "UP.PIC||opened|GR.DAT opened");
    mod_note_game_file("CELLS", RegularFileOpen::MISSING);
    mod_note_game_item("CELLS", false);
    EXPECT_EQ(noted(), "CELLS||missing|GR.DAT opened");

    // The archive did not open: its items come from files of their own, and
    // it keeps why it did not open.
    mod_note_game_file("MAPS.LIB", RegularFileOpen::NOT_REGULAR);
    // The archive is recorded as not open right after its file was noted as not regular, and that
    // reason stays with it while MAP.DAT is noted as opened.
    mod_note_game_archive("MAPS.LIB", false);
    mod_note_game_file("MAP.DAT", RegularFileOpen::OPENED);
    mod_note_game_item("MAP.DAT", false);
    EXPECT_EQ(noted(), "MAP.DAT||opened|MAPS.LIB not regular");

    // A closed archive, or the end of the program, leaves none to blame.
    for (auto forget : {+[] { mod_note_game_archive(nullptr, false); }, +[] { dos_close_all_handles(); }}) {
        // Set again on each pass, because the pass before has dropped it. The plus signs turn the
        // two lambdas into plain function pointers, which gives the braced list the single type it
        // needs.
        mod_note_game_archive("MAPS.LIB", false);
        forget();
        mod_note_game_file("MAP.DAT", RegularFileOpen::OPENED);
        mod_note_game_item("MAP.DAT", false);
        EXPECT_EQ(noted(), "MAP.DAT||opened");
    }

    pc_machine_reset();
    EXPECT_EQ(noted(), "||opened") << "a new run starts with nothing";
}

TEST_F(GameFiles, NamesAndPathsAreNeverCut)
{
    // A folder whose path with "/SUNDRY.EX" is exactly 1023 characters: the
    // cut path would open the wrong file.
    std::string deep = folder.path();
    // The file name with its slash takes 10 characters, which leaves 1013 of the 1023 for the
    // folder. "/SUNDRY.EXE" then makes 1024, and with the closing zero that is one more than the
    // buffer holds.
    size_t wanted = GAME_PATH_MAX - 1 - std::strlen("/SUNDRY.EX");
    while (deep.size() < wanted) {
        // File systems limit a single name, commonly to 255 characters, so the path grows in parts
        // of at most 200. The 1 is the slash. From a path of 20 characters four steps of 201 give
        // 824, and a last part of 188 with its slash gives 1013.
        size_t part = std::min<size_t>(200, wanted - deep.size() - 1);
        // Piece by piece: a literal plus a temporary draws a false -Wrestrict.
        deep += '/';
        deep.append(part, 'd');
    }
    ASSERT_EQ(deep.size(), wanted);
    // Makes each folder on the way down, as a folder needs its parent first. The first slash found
    // is the one after the test folder, which is there already, so the results are not looked at;
    // the call for the full path is the one that counts.
    for (size_t slash = deep.find('/', folder.path().size()); slash != std::string::npos;
         slash = deep.find('/', slash + 1))
        os_make_folder(deep.substr(0, slash).c_str());
    ASSERT_EQ(os_make_folder(deep.c_str()), 0);
    {
        std::FILE* out = os_fopen((deep + "/SUNDRY.EX").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputc('x', out);
        std::fclose(out);
    }
    mod_set_game_folder(deep.c_str());
    char path[GAME_PATH_MAX];
    EXPECT_FALSE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_STREQ(path, "");

    // The lower-case form covers the whole name, not its first 63 characters.
    mod_set_game_folder(folder.path().c_str());
    // 70 characters against a decoy file of 63: a lower-case form cut at 63 would find the decoy
    // and succeed.
    std::string name(70, 'A');
    folder.write(std::string(63, 'a'), {1});
    EXPECT_FALSE(mod_open_game_file(name.c_str(), path));
    folder.write(std::string(70, 'a'), {1});
    ASSERT_TRUE(mod_open_game_file(name.c_str(), path));
    EXPECT_EQ(std::string(path), folder.file(OS_WINDOWS ? name : std::string(70, 'a')))
        << "as given on Windows";
}

TEST_F(GameFileCheck, Crc32IsTheZlibOne)
{
    std::vector<uint8_t> digits = bytes_of("123456789");
    // CBF43926h is the published check value of this CRC for the digits 1 to 9.
    EXPECT_EQ(mod_crc32(digits.data(), 9), 0xCBF43926u);
    EXPECT_EQ(mod_crc32(digits.data(), 0), 0u);
    // The third argument continues an earlier sum. The CRC of the first four digits carried into
    // the other five equals the CRC of all nine in one go.
    EXPECT_EQ(mod_crc32(digits.data() + 4, 5, mod_crc32(digits.data(), 4)), 0xCBF43926u);
}

TEST_F(GameFileCheck, TableHoldsTheThirteenFiles)
{
    const char* names[] = {"OVERTURE.EXE", "REALM.EXE",   "CLASH.EXE",  "WARFIELD.EXE", "BRAWL.EXE",
                           "PIXELDRV.EXE", "EPLATES.BRL", "SUNDRY.EXE", "NAUDIO.MRV",   "GLYPHS.MRV",
                           "IAUDIO.MRV",   "TAUDIO.MRV",  "AAUDIO.MRV"};
    for (const char* name : names) {
        EXPECT_TRUE(mod_game_file_check_set_values(name, 1, 2)) << name;
    }
    // The setter reports whether the table has the name. RAUDIO.MRV is a driver that
    // mod_sound_driver_file() can name but has no entry here, and a name in lower case does not
    // match its entry.
    EXPECT_FALSE(mod_game_file_check_set_values("RAUDIO.MRV", 1, 2));
    EXPECT_FALSE(mod_game_file_check_set_values("sundry.exe", 1, 2));
}

TEST_F(GameFiles, CheckWarnsOncePerRunAboutAnUnknownVersion)
{
    // Stored in lower case but opened by its upper-case name, which is the one looked up in the
    // table; otherwise no warning would come.
    folder.write("sundry.exe", bytes_of("123456789"));
    // The CRC of the digits is CBF43926h, neither 1 nor 2, so the file counts as an unknown
    // version.
    mod_game_file_check_set_values("SUNDRY.EXE", 1, 2);
    char path[GAME_PATH_MAX];
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), WARNING);

    // Forgets that the file has been checked but keeps the two values set above: the warning comes
    // back without setting them again.
    mod_game_file_checks_reset();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), WARNING);
}

TEST_F(GameFiles, CheckAcceptsEitherValueAndSkipsWhatItDoesNotKnow)
{
    folder.write("SUNDRY.EXE", bytes_of("123456789"));
    folder.write("RAUDIO.MRV", bytes_of("123456789"));
    std::string sundry = folder.file("SUNDRY.EXE");
    // The order of the rows matters, as values set by one row stay in the table for the next. The
    // row without known values has to come first. A file that cannot be read counts as CRC 0,
    // which is accepted when one of the values is 0 and warned about when they are 1 and 5.
    struct Case {
        const char* what;
        bool set;
        uint32_t crc1, crc2;
        const char* name;
        const char* path;
        bool warns;
    } cases[] = {
        {"values not known", false, 0, 0, "SUNDRY.EXE", sundry.c_str(), false},
        {"first value", true, 0xCBF43926u, 7, "SUNDRY.EXE", sundry.c_str(), false},
        {"second value", true, 7, 0xCBF43926u, "SUNDRY.EXE", sundry.c_str(), false},
        {"not in the table", false, 0, 0, "RAUDIO.MRV", sundry.c_str(), false},
        {"names are case-sensitive", true, 1, 2, "sundry.exe", sundry.c_str(), false},
        {"missing file is CRC 0", true, 0, 5, "SUNDRY.EXE", "/nonexistent/SUNDRY.EXE", false},
        {"missing file warns", true, 1, 5, "SUNDRY.EXE", "/nonexistent/SUNDRY.EXE", true},
    };
    for (const Case& c : cases) {
        // Without this only the first check of SUNDRY.EXE would be made, and the later rows would
        // pass or fail for the wrong reason.
        mod_game_file_checks_reset();
        if (c.set) {
            mod_game_file_check_set_values("SUNDRY.EXE", c.crc1, c.crc2);
        }
        testing::internal::CaptureStderr();
        mod_game_file_check(c.name, c.path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warns ? WARNING : "") << c.what;
    }
}

TEST_F(GameFiles, DamagedCopyOfAKnownFileIsWarnedAbout)
{
    std::vector<uint8_t> good = GameFolder::small_program(4, 0x5E);
    folder.write("SUNDRY.EXE", good);
    // The true CRC goes in as the second value, with one that does not match in front of it.
    mod_game_file_check_set_values("SUNDRY.EXE", 0,
                                   mod_crc32(good.data(), static_cast<uint32_t>(good.size())));
    char path[GAME_PATH_MAX];
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // One byte changes and the length does not, so the warning can come from nothing but the sum
    // over the contents.
    folder.patch("SUNDRY.EXE", 40, 0x00);
    // The first open has already used up this run's check of the file.
    mod_game_file_checks_reset();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mod_open_game_file("SUNDRY.EXE", path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), WARNING);
}

TEST_F(GameFiles, PlainProgramIsCopiedAndRelocated)
{
    std::vector<uint8_t> image = counting_image(0x50);
    MzBuilder mz;
    // Entry and stack are given relative to the image, as in the file's header. The relocations
    // 0:2 and 1:6 point to the words at offsets 2 and 16h.
    mz.image(image).entry(2, 4).stack(3, 0x200).alloc(0x10, 0x20).relocation(0, 2).relocation(1, 6);
    ExeLoadInfo info{};
    ASSERT_TRUE(load(mz.build(), PROGRAM, &info));
    // The loader adds the load segment to each relocated word. Doing the same to the expected
    // image and comparing all 50h bytes shows that these two words changed and no others.
    add_to_word(image, 2, PROGRAM);
    add_to_word(image, 0x16, PROGRAM);
    EXPECT_EQ(memory_at(PROGRAM, 0x50), image);
    // The segments come back ready for use, with the load segment added: CS is 27CCh + 2 = 27CEh.
    // IP and SP are offsets and stay as they were.
    EXPECT_EQ(info.cs, PROGRAM + 2);
    EXPECT_EQ(info.ip, 4);
    EXPECT_EQ(info.ss, PROGRAM + 3);
    EXPECT_EQ(info.sp, 0x200);
    EXPECT_EQ(info.min_alloc, 0x10);
    EXPECT_EQ(info.max_alloc, 0x20);
    EXPECT_EQ(info.paragraphs, 5);
}

TEST_F(GameFiles, RelocationTablePastTheEndIsUsedUpToItsLastWholeEntry)
{
    std::vector<uint8_t> image = counting_image(0x20);
    std::vector<uint8_t> file = MzBuilder()
                                    .image(image)
                                    .relocation(0, 0)
                                    .relocation(0, 4)
                                    .relocation(0, 8)
                                    .table_after_image()
                                    .build();
    // Each entry takes four bytes, offset and segment. With the table at the end of the file, two
    // bytes less leave two whole entries and half of the third.
    file.erase(file.end() - 2, file.end()); // the last entry cut in half
    ExeLoadInfo info{};
    ASSERT_TRUE(load(file, PROGRAM, &info));
    // The words at 0 and 4 are relocated. The one at 8 belonged to the cut entry and must be left
    // alone, without the load failing.
    add_to_word(image, 0, PROGRAM);
    add_to_word(image, 4, PROGRAM);
    EXPECT_EQ(memory_at(PROGRAM, 0x20), image);
}

TEST_F(GameFiles, ProgramsThatOnlyLookPackedLoadPlain)
{
    // "RB" where the packer's record would be, but the image ends before the
    // record would, or a relocation rules the packer out, or no "RB" at all.
    struct Case {
        const char* what;
        uint32_t size;
        uint16_t cs;
        bool rb;
        bool relocated;
    } cases[] = {
        {"image shorter than the record", 0x21, 1, true, false},
        {"with relocations", 0x40, 1, true, true},
        {"without RB", 0x40, 1, false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = counting_image(c.size);
        if (c.rb) {
            // With CS = 1 the packer's record would start at 10h, and its "RB" stands 16 bytes in,
            // at 20h. In the image of 21h bytes there is room for the R alone.
            image[0x20] = 'R';
            if (c.size > 0x21) {
                image[0x21] = 'B';
            }
        }
        MzBuilder mz;
        mz.image(image).entry(c.cs, 0);
        if (c.relocated) {
            // The relocation serves two ends: it rules the packer out, and the relocated first
            // word shows that the plain path was taken.
            mz.relocation(0, 0);
            add_to_word(image, 0, PROGRAM);
        }
        ExeLoadInfo info{};
        ASSERT_TRUE(load(mz.build(), PROGRAM, &info)) << c.what;
        EXPECT_EQ(memory_at(PROGRAM, c.size), image) << c.what;
        // A part of a paragraph counts as a whole one: 21h bytes give (33 + 15) / 16 = 3.
        EXPECT_EQ(info.paragraphs, (c.size + 15) / 16) << c.what;
        EXPECT_EQ(info.cs, PROGRAM + c.cs) << c.what;
    }
}

TEST_F(GameFiles, RefusedProgramsLeaveMemoryAlone)
{
    std::vector<uint8_t> good = MzBuilder().image(counting_image(0x100)).build();
    // One byte less than the 28 of a DOS header.
    std::vector<uint8_t> short_file(good.begin(), good.begin() + 27);
    std::vector<uint8_t> not_mz = good;
    not_mz[0] = 'Z';
    not_mz[1] = 'M';
    std::vector<uint8_t> end_below_header = good;
    // The file would then end after 16 bytes, yet byte 8 claims a header of two paragraphs, 32
    // bytes, so the image would have a negative length.
    end_below_header[2] = 0x10; // 16 bytes in the last page, one page
    end_below_header[3] = 0;
    end_below_header[4] = 1;
    end_below_header[8] = 2;
    // The image is 100h bytes, 16 paragraphs, so a limit 15 above PROGRAM is one short. A
    // relocation at FFh has its second byte at 100h, outside. FFFFh:0Eh would, if the segment sum
    // wrapped, hit the two bytes just below the program. 3000h added to D000h wraps to segment 0.
    // Both must be judged by their offset in the image, before the load segment is added.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint16_t segment;
        uint32_t limit;
    } cases[] = {
        {"empty", {}, PROGRAM, 0},
        {"27 bytes", short_file, PROGRAM, 0},
        {"no MZ", not_mz, PROGRAM, 0},
        {"end below the header", end_below_header, PROGRAM, 0},
        {"image past the limit", good, PROGRAM, PROGRAM + 0xF},
        {"segment at the limit", good, PROGRAM, PROGRAM},
        {"relocation past the image", MzBuilder().image(counting_image(0x100)).relocation(0x10, 0).build(),
         PROGRAM, 0},
        {"relocated word half outside", MzBuilder().image(counting_image(0x100)).relocation(0, 0xFF).build(),
         PROGRAM, 0},
        {"relocation below the image",
         MzBuilder().image(counting_image(0x100)).relocation(0xFFFF, 0x0E).build(), PROGRAM, 0},
        {"relocation segment wraps", MzBuilder().image(counting_image(0x100)).relocation(0x3000, 0).build(),
         0xD000, 0},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that damage done by one is not blamed on the next.
        std::vector<uint8_t> before = patterned_snapshot();
        ExeLoadInfo info{};
        // A value the loader would not produce: the caller's info must stay as it was when a
        // program is refused.
        info.cs = 0x1234;
        EXPECT_FALSE(load(c.file, c.segment, &info, c.limit)) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_EQ(info.cs, 0x1234) << c.what;
    }
    ExeLoadInfo info{};
    EXPECT_FALSE(mod_load_exe(folder.file("MISSING.EXE").c_str(), PROGRAM, &info));
}

TEST_F(GameFiles, DefaultLimitIsConventionalMemoryOrTheFirstMegabyte)
{
    // A program that starts below A000h has to end there, at 640 KB. One that starts higher, like
    // D000h, may go up to segment 10000h, the end of the first megabyte.
    EXPECT_EQ(mod_default_load_limit(PROGRAM), 0xA000u);
    EXPECT_EQ(mod_default_load_limit(0xD000), 0x10000u);
    // Each pair fills its room exactly and then exceeds it by one byte. From PROGRAM the room is
    // 7834h paragraphs, from D000h it is 3000h, which is 30000h bytes.
    struct Case {
        uint16_t segment;
        uint32_t size;
        bool loads;
    } cases[] = {
        {PROGRAM, (0xA000 - PROGRAM) * 16, true},
        {PROGRAM, (0xA000 - PROGRAM) * 16 + 1, false},
        {0xD000, 0x30000, true},
        {0xD000, 0x30001, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(c.size, 0x11);
        // The last byte differs from the rest, so finding it in its place proves that the image
        // was copied to its very end.
        image[c.size - 1] = 0x77;
        ExeLoadInfo info{};
        EXPECT_EQ(load(MzBuilder().image(image).build(), c.segment, &info), c.loads) << c.size;
        // In the refused cases this address is A0000h or 100000h, one past what the case before
        // filled, so it still holds 0.
        EXPECT_EQ(*pc_linear(c.segment * 16u + c.size - 1), c.loads ? 0x77 : 0) << c.size;
    }
}

TEST_F(GameFiles, PackedProgramIsUnpackedAndRelocated)
{
    std::vector<uint8_t> image = counting_image(0x60);
    std::fill(image.begin() + 0x10, image.begin() + 0x30, 0x00); // a fill block
    std::fill(image.begin() + 0x40, image.begin() + 0x48, 0xFF); // FFh inside the stream
    // The same program with no verbatim bytes, with a few, and with as many as the image has, so
    // the unpacker has to cope with a stream that covers all, part or none of it.
    for (uint32_t verbatim : {0u, 5u, 0x60u}) {
        ExepackBuilder pack;
        pack.image(image).entry(3, 0x12).stack(4, 0x300).alloc(0x40, 0x80).verbatim(verbatim);
        pack.relocation(0, 0x08).relocation(2, 0x03);
        std::vector<uint8_t> expected = pack.unpacked();
        // The second relocation, 2:3, is offset 23h. That lies in the block of zeros, so the word
        // there becomes PROGRAM itself, provided that relocation comes after unpacking.
        add_to_word(expected, 0x08, PROGRAM);
        add_to_word(expected, 0x23, PROGRAM);
        // The snapshot starts at linear address 0, so a segment times 16 is an index into it. The
        // pattern reaches far past the 60h bytes of the image and serves for the check behind it.
        std::vector<uint8_t> before = patterned_snapshot();
        ExeLoadInfo info{};
        ASSERT_TRUE(load(pack.build(), PROGRAM, &info)) << verbatim;
        EXPECT_EQ(memory_at(PROGRAM, 0x60), expected) << verbatim;
        // The packed data, the record and the unpacker are larger than what may be left behind:
        // the 100h bytes after the six paragraphs must keep the pattern.
        EXPECT_EQ(memory_at(PROGRAM + 6, 0x100),
                  std::vector<uint8_t>(before.begin() + (PROGRAM + 6) * 16,
                                       before.begin() + (PROGRAM + 6) * 16 + 0x100))
            << "nothing behind the image";
        // The registers are those of the program before packing, not the packer's own entry point
        // that the file's header names.
        EXPECT_EQ(info.cs, PROGRAM + 3);
        EXPECT_EQ(info.ip, 0x12);
        EXPECT_EQ(info.ss, PROGRAM + 4);
        EXPECT_EQ(info.sp, 0x300);
        EXPECT_EQ(info.min_alloc, 0x40);
        EXPECT_EQ(info.max_alloc, 0x80);
        EXPECT_EQ(info.paragraphs, 6);
    }
}

TEST_F(GameFiles, PackedRelocationsReachEverySixtyFourKilobytes)
{
    std::vector<uint8_t> image(0x20040, 0);
    image[0x10] = 0x34;
    image[0x10010] = 0x12;
    image[0x20030] = 0x56;
    ExepackBuilder pack;
    // The format keeps one list for each 64 KB of the image. These three fall into the first,
    // second and third: offsets 10h, 10010h and 20030h, the last one written as 2003h:0.
    pack.image(image).relocation(0, 0x10).relocation(0x1000, 0x10).relocation(0x2003, 0);
    ExeLoadInfo info{};
    ASSERT_TRUE(load(pack.build(), PROGRAM, &info));
    // 34h + 27CCh = 2800h. The third word is read as 2000h:30h from the load segment, the same
    // place as 2003h:0.
    EXPECT_EQ(pc_read16(PROGRAM, 0x10), 0x34 + PROGRAM);
    EXPECT_EQ(pc_read16(PROGRAM + 0x1000, 0x10), 0x12 + PROGRAM);
    EXPECT_EQ(pc_read16(PROGRAM + 0x2000, 0x30), 0x56 + PROGRAM);
    EXPECT_EQ(info.paragraphs, 0x2004);
}

TEST_F(GameFiles, DamagedPackedProgramsFailWithMemoryUntouched)
{
    // The kind of the last block depends on how the image ends. A counting image has no run to
    // fill, so it ends in a copy block; the other one ends in 32 zeros and gives a fill block. The
    // count-too-large damage is tried on both.
    std::vector<uint8_t> copy_tail = counting_image(0x40);
    std::vector<uint8_t> fill_tail = counting_image(0x40);
    std::fill(fill_tail.begin() + 0x20, fill_tail.end(), 0x00);
    // The unpacker reads its stream from the end, so in the hand-made streams the command is the
    // last byte and its count stands before it. 05h 00h B3h asks for five bytes where none are
    // left. The image has four paragraphs: an unpacked length of 3 or a limit of PROGRAM + 3 is
    // one too few, and relocations at 4:0 or 0:3Fh reach past byte 3Fh.
    struct Case {
        const char* what;
        ExepackBuilder pack;
        uint32_t limit;
    } cases[] = {
        {"bad command", ExepackBuilder().image(copy_tail).damage(ExepackDamage::bad_command), 0},
        {"r != w at the last block", ExepackBuilder().image(copy_tail).damage(ExepackDamage::last_block_gap),
         0},
        {"r != w after a prefix",
         ExepackBuilder().image(copy_tail).verbatim(9).damage(ExepackDamage::last_block_gap), 0},
        {"copy count too large", ExepackBuilder().image(copy_tail).damage(ExepackDamage::count_too_large), 0},
        {"fill count too large", ExepackBuilder().image(fill_tail).damage(ExepackDamage::count_too_large), 0},
        {"stream of two bytes", ExepackBuilder().image(copy_tail).damage(ExepackDamage::short_stream), 0},
        {"fill without its byte", ExepackBuilder().image(copy_tail).packed_stream({0x00, 0x00, 0xB1}), 0},
        {"copy past the stream", ExepackBuilder().image(copy_tail).packed_stream({0x05, 0x00, 0xB3}), 0},
        {"no last block", ExepackBuilder().image(copy_tail).packed_stream({0x00, 0x00, 0xB2}), 0},
        {"unpacked length too small", ExepackBuilder().image(copy_tail).unpacked_paragraphs(3), 0},
        {"no text", ExepackBuilder().image(copy_tail).damage(ExepackDamage::missing_text), 0},
        {"lists cut",
         ExepackBuilder().image(copy_tail).relocation(0, 2).damage(ExepackDamage::relocations_cut), 0},
        {"list count past the end", ExepackBuilder().image(copy_tail).damage(ExepackDamage::relocation_count),
         0},
        {"relocation past the image", ExepackBuilder().image(copy_tail).relocation(4, 0), 0},
        {"relocated word half outside", ExepackBuilder().image(copy_tail).relocation(0, 0x3F), 0},
        {"image past the limit", ExepackBuilder().image(copy_tail), PROGRAM + 3},
        {"unpacked length past the limit", ExepackBuilder().image(copy_tail).unpacked_paragraphs(0xFFFF), 0},
    };
    for (const Case& c : cases) {
        // Several of these faults come to light midway through unpacking. The comparison thus
        // demands that the result is written to the emulated memory after everything has been
        // checked.
        std::vector<uint8_t> before = patterned_snapshot();
        ExeLoadInfo info{};
        EXPECT_FALSE(load(c.pack.build(), PROGRAM, &info, c.limit)) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
    }
}

TEST_F(GameFiles, PackedResidentFileLoads)
{
    folder.write("SUNDRY.EXE", GameFolder::small_packed_program(2, 0x5E));
    ExeLoadInfo info{};
    // The room from 1983h up to 19AAh is 27h paragraphs, of which the unpacked program takes 2.
    ASSERT_TRUE(mod_load_exe_bounded(folder.file("SUNDRY.EXE").c_str(), 0x1983, 0x19AA, &info));
    // The first and the last byte of the two paragraphs, so the image has been unpacked over its
    // whole length.
    EXPECT_EQ(pc_read8(0x1983, 0), 0x5E);
    EXPECT_EQ(pc_read8(0x1983, 0x1F), 0x90);
    EXPECT_EQ(info.paragraphs, 2);
}

TEST_F(GameFiles, RawFileIsCopiedWithinItsLimit)
{
    folder.write("GLYPHS.MRV", {1, 2, 3, 4, 5});
    folder.write("EMPTY.MRV", {});
    std::string glyphs = folder.file("GLYPHS.MRV");
    uint32_t count = 0;
    // On success the count is the number of bytes copied. The call for 1B00h passes null instead,
    // which is allowed.
    ASSERT_TRUE(mod_load_raw_file(glyphs.c_str(), 0x1A00, &count));
    EXPECT_EQ(count, 5u);
    // Reads one byte more than the file has: the 0 shows that nothing was written behind it.
    EXPECT_EQ(memory_at(0x1A00, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_TRUE(mod_load_raw_file(glyphs.c_str(), 0x1B00, nullptr));
    EXPECT_EQ(pc_read8(0x1B00, 4), 5);

    // No pattern is needed here: the files aimed at 1C00h hold no zero bytes, so any byte of them
    // that got in would change the memory that is still clear there.
    std::vector<uint8_t> before = snapshot();
    EXPECT_FALSE(mod_load_raw_file(folder.file("EMPTY.MRV").c_str(), 0x1C00, &count));
    // A limit equal to the segment leaves no room at all, so even five bytes are refused.
    EXPECT_FALSE(mod_load_raw_file_bounded(glyphs.c_str(), 0x1C00, 0x1C00, &count));
    // 17 bytes against the 16 between 1C00h and 1C01h. The file is refused as a whole, not cut to
    // what fits.
    folder.write("BIG.MRV", std::vector<uint8_t>(17, 9));
    EXPECT_FALSE(mod_load_raw_file_bounded(folder.file("BIG.MRV").c_str(), 0x1C00, 0x1C01, &count));
    EXPECT_TRUE(snapshot() == before);
}

} // namespace
