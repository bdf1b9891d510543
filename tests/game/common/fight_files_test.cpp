// The file layer and pictures that the battle and the melee share, run on
// each program's rig with the real DOS and picture decoder, one record per
// program naming its routines, words and lines: archive items found
// case-blind on twelve characters, one shared handle, plain files
// otherwise, the fatal path's 99 and its lines; whole files read within
// the buffer's segment; pictures from a file, an item and memory row by
// row onto a page; the refills and the far-call gate.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/interrupts.h"
#include "os/os.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/game/melee/melee_rig.h"
#include "tests/support/fight_file_cases.h"
#include "tests/support/game_folder.h"
#include "tests/support/melee_image_set.h"

namespace {

// Runs the same tests on the battle and the melee by way of a record type per program, which gives
// the routines, memory words, limits and messages under common names. The fixture derives from the
// program's own rig and catches the rows a picture loader draws, so decoded pixels can be compared
// with their source. Tests write files into the rig's folder, place names at fixed data-segment
// offsets, call a routine and read its result from AX, from memory or from the exit status. State
// carries over between calls within a test, so archives, handles and caught rows are put back by
// hand.
constexpr uint16_t NAME = 0xC000;
constexpr uint16_t BUFFER = 0xC100;
constexpr uint16_t ARCHIVE = 0xC200;

// What differs between the programs: routines, data-segment words, the
// prefix of their lines, the pages their loaders take.
struct BattleProgram {
    using Rig = BattleRig;
    static constexpr const char* PREFIX = "warfield";
    static constexpr const char* ARCHIVE_FILE = "WARFIELD.DAT";
    // Routine pointers held as constants let one test body call either program's version through
    // P.
    static constexpr auto open_item = battle_open_data_item;
    static constexpr auto close_file = battle_close_file;
    static constexpr auto read_file = battle_read_file;
    static constexpr auto read_file_far = battle_read_file_sized;
    static constexpr auto load_picture = battle_load_picture;
    static constexpr auto load_picture_by_name = battle_load_picture_default;
    static constexpr auto load_picture_page = battle_load_picture_page;
    static constexpr auto decode_from_memory = battle_decode_picture_from_memory;
    static constexpr auto first_block = battle_picture_first_block;
    static constexpr auto refill = battle_picture_refill;
    // Selects at compile time how the fixture opens and closes an archive, and whether the closing
    // checks run.
    static constexpr bool HAS_CLOSE_ARCHIVE = false;
    static constexpr uint16_t ARCHIVE_HANDLE = BATTLE_ARCHIVE_HANDLE, PICTURE_HANDLE = BATTLE_PICTURE_HANDLE;
    static constexpr uint16_t PICTURE_SOURCE = BATTLE_PICTURE_SOURCE;
    static constexpr uint16_t INPUT_POSITION = BATTLE_PICTURE_INPUT_POSITION;
    static constexpr uint16_t INPUT_BUFFER = BATTLE_PICTURE_INPUT_BUFFER;
    static constexpr uint16_t MEMORY_REFILL = BATTLE_MEMORY_REFILL;
    static constexpr uint16_t REFILL_RETURN_SEGMENT = 0x30DD;
    // Segment and offset of the refused call: the death test passes segment 0x2000 with the memory
    // refill's own offset.
    static constexpr const char* UNKNOWN_REFILL = "recode: call to 2000:6D20";
    // The two pages differ, so a loader that ignored its page argument would be caught by the item
    // check.
    static constexpr uint16_t FILE_PAGE = 1, ITEM_PAGE = 2;
    // The rows a picture may have, and the line past them.
    static constexpr uint16_t MAX_ROWS = 200;
    static constexpr const char* TALL_LINE = "the picture is taller than 200 rows";
};

// Has to define the same names as BattleProgram, since the test bodies reach both through P. The
// file pages, the row limit and the tall picture's message differ in value.
struct MeleeProgram {
    using Rig = MeleeRig;
    static constexpr const char* PREFIX = "brawl";
    static constexpr const char* ARCHIVE_FILE = BrawlBuilder::ARCHIVE;
    static constexpr auto open_item = melee_open_data_item;
    static constexpr auto close_file = melee_close_file;
    static constexpr auto read_file = melee_read_file;
    static constexpr auto read_file_far = melee_read_file_far;
    static constexpr auto load_picture = melee_load_picture;
    static constexpr auto load_picture_by_name = melee_load_picture_by_name;
    static constexpr auto load_picture_page = melee_load_picture_page;
    static constexpr auto decode_from_memory = melee_decode_picture_from_memory;
    static constexpr auto first_block = melee_picture_first_block;
    static constexpr auto refill = melee_picture_refill;
    static constexpr bool HAS_CLOSE_ARCHIVE = true;
    static constexpr uint16_t ARCHIVE_HANDLE = MELEE_ARCHIVE_HANDLE, PICTURE_HANDLE = MELEE_PICTURE_HANDLE;
    static constexpr uint16_t PICTURE_SOURCE = MELEE_PICTURE_SOURCE;
    static constexpr uint16_t INPUT_POSITION = MELEE_PICTURE_INPUT_POSITION;
    static constexpr uint16_t INPUT_BUFFER = MELEE_PICTURE_INPUT_BUFFER;
    static constexpr uint16_t MEMORY_REFILL = MELEE_MEMORY_REFILL;
    static constexpr uint16_t REFILL_RETURN_SEGMENT = 0x3861;
    static constexpr const char* UNKNOWN_REFILL = "recode: call to 2000:DE32";
    static constexpr uint16_t FILE_PAGE = 2, ITEM_PAGE = 4;
    // The tall picture is built one row past this, so 401 rows here and 201 for the battle.
    static constexpr uint16_t MAX_ROWS = 400;
    static constexpr const char* TALL_LINE = "the picture is taller than its page";
};

// The rig is a base that depends on the template argument, so its members are reached through
// this-> throughout.
template <class Program>
class FightFiles : public Program::Rig {
  protected:
    using P = Program;
    FightFiles()
    {
        // Answers the driver calls in place of a screen. Entry 17 draws one row: its arguments are
        // the pixels' offset, the page, the row number and the width. The pixels are copied out
        // during the call, so the row survives whatever the buffer holds afterwards.
        this->answer = [this](const RigGfxCall& c) -> uint16_t {
            if (c.entry == 17) {
                std::vector<uint8_t>& row = rows[c.args[2]];
                // A row drawn twice keeps only its last pixels instead of growing.
                row.clear();
                for (uint16_t x = 0; x < c.args[3]; ++x) {
                    row.push_back(this->get8(static_cast<uint16_t>(c.args[0] + x)));
                }
            }
            return 0;
        };
        this->put_text(ARCHIVE, P::ARCHIVE_FILE);
    }
    // The archive of the name at `name`: 1 when it opened, 0 when not
    // (the handle kept). The battle reaches its opener only through its
    // dispatcher.
    uint16_t open_archive_named(uint16_t name)
    {
        // The branch not taken is never instantiated, so the melee's routine is not called on a
        // battle rig.
        if constexpr (P::HAS_CLOSE_ARCHIVE) {
            this->call(melee_open_archive, {name});
        } else {
            battle_call_offset(0x6DE6, 0x1234, {name});
        }
        return cpu.ax;
    }
    void open_archive(const std::vector<uint8_t>& bytes)
    {
        this->folder.write(P::ARCHIVE_FILE, bytes);
        // ASSERT_EQ needs a function that returns void. A failure leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(open_archive_named(ARCHIVE), 1);
    }
    // The battle has no closer: its handle word is put back to none.
    void close_archive()
    {
        if constexpr (P::HAS_CLOSE_ARCHIVE) {
            this->call(melee_close_archive, {});
        } else {
            // Only the word changes; the DOS handle it named is not closed here.
            this->put16(P::ARCHIVE_HANDLE, 0xFFFF);
        }
    }
    uint16_t open_item(const std::string& name)
    {
        this->put_text(NAME, name);
        this->call(P::open_item, {NAME, 0});
        return cpu.ax;
    }
    std::vector<uint8_t> picture_rows(const PictureEncoderInput& in)
    {
        std::vector<uint8_t> out;
        // Indexing the map makes an empty row where none was drawn, so a missing row shows up as
        // too few pixels in the comparison. A height of zero gives an empty result.
        for (uint16_t y = 0; y < in.height; ++y) {
            out.insert(out.end(), rows[y].begin(), rows[y].end());
        }
        return out;
    }
    // Whether the handle was open (it is closed now).
    bool closes(uint16_t handle)
    {
        // DOS function 3E closes the handle in BX and sets carry when it cannot. The probe uses
        // the handle up: asked twice about one open handle, it answers true and then false.
        cpu.ax = 0x3E00;
        cpu.bx = handle;
        pc_soft_interrupt(0x21);
        return cpu.cf == 0;
    }
    // Keyed by row number and not emptied between pictures, so a test that loads several clears it
    // before each load.
    std::map<uint16_t, std::vector<uint8_t>> rows;
};

struct ProgramNames {
    template <class T>
    static std::string GetName(int)
    {
        // Test names then carry the program's prefix in place of the type's index.
        return T::PREFIX;
    }
};

using Programs = testing::Types<BattleProgram, MeleeProgram>;
TYPED_TEST_SUITE(FightFiles, Programs, ProgramNames);

// Tells an archive item from a plain file by the handle: an item comes back on the archive's own
// handle, placed at the item's data. Reading four bytes then shows which entry was chosen.
TYPED_TEST(FightFiles, ItemsAreFoundCaseBlindOnTwelveCharactersTheFirstOfTwoWins)
{
    using P = TypeParam;
    // A file outside the archive, for a name that the archive does not hold.
    this->folder.write("plain.pic", text_bytes("cccc"));
    this->open_archive(fight_archive());
    uint16_t archive = this->get16(P::ARCHIVE_HANDLE);
    for (const FightNameCase& c : fight_name_cases()) {
        uint16_t handle = this->open_item(c.name);
        EXPECT_EQ(handle == archive, c.in_archive) << c.name;
        EXPECT_EQ(this->dos_read(handle, 4, BUFFER), c.data) << c.name;
        // For a plain file this releases the handle; for an item it leaves the shared archive
        // handle open for the next case.
        this->call(P::close_file, {handle});
    }
    // One handle and one position for every item.
    uint16_t a = this->open_item("OTHER.PIC");
    // The second open moves the shared position, so the read below gives the data of MARKS.PIC
    // although OTHER.PIC was opened first.
    EXPECT_EQ(this->open_item("MARKS.PIC"), a);
    EXPECT_EQ(this->dos_read(a, 4, BUFFER), "aaaa");
    this->call(P::close_file, {archive});
    EXPECT_EQ(this->get16(P::ARCHIVE_HANDLE), archive) << "closing the archive's handle does nothing";
    // The read goes on four bytes after the last one, so the ignored close has not moved the
    // position either.
    EXPECT_EQ(this->dos_read(archive, 4, BUFFER), "dddd") << "and it stays open";
    if constexpr (P::HAS_CLOSE_ARCHIVE) {
        this->close_archive();
        EXPECT_EQ(this->get16(P::ARCHIVE_HANDLE), 0xFFFF);
        // DOS refuses the handle because the archive closer has already given it back.
        EXPECT_FALSE(this->closes(archive));
        // A second close, with no archive open, has to leave the word at none.
        this->close_archive();
        EXPECT_EQ(this->get16(P::ARCHIVE_HANDLE), 0xFFFF);
    }
}

// Each damaged archive is opened beside a plain MARKS.PIC. The item must then come from the plain
// file, on a handle other than the archive's, and not stop the program.
TYPED_TEST(FightFiles, AnEmptyOrCutDirectoryListsNothing)
{
    using P = TypeParam;
    this->folder.write("MARKS.PIC", text_bytes("plain"));
    auto cut = fight_archive();
    // Fourteen bytes are left.
    cut.resize(2 + 12); // the first entry cut short
    // An archive built with no items, one cut inside its first entry, and one of a single byte.
    const std::vector<uint8_t> archives[] = {DataArchiveWriter().build(), cut, {1}};
    for (const auto& bytes : archives) {
        this->folder.write(P::ARCHIVE_FILE, bytes);
        this->open_archive_named(ARCHIVE);
        uint16_t handle = this->open_item("MARKS.PIC");
        EXPECT_NE(handle, this->get16(P::ARCHIVE_HANDLE));
        EXPECT_EQ(this->dos_read(handle, 5, BUFFER), "plain");
        this->call(P::close_file, {handle});
        // Puts the handle word back to none before the next archive is opened.
        this->close_archive();
    }
    // No archive: the open fails softly and names go to plain files.
    this->close_archive();
    // Placed 0x80 bytes past NAME so that open_item, which writes its name at NAME, does not
    // overlap it.
    this->put_text(NAME + 0x80, "NONE.DAT");
    EXPECT_EQ(this->open_archive_named(NAME + 0x80), 0);
    EXPECT_EQ(this->get16(P::ARCHIVE_HANDLE), 0xFFFF);
    uint16_t handle = this->open_item("MARKS.PIC");
    EXPECT_EQ(this->dos_read(handle, 5, BUFFER), "plain");
}

// The host names the file to replace after a file error: an item under its
// archive, a file of its own under its name, and with either the archive it
// was looked for in first, as that archive is: one whose directory lacks
// the item or ends early, or one that is missing or there but does not open.
TYPED_TEST(FightFiles, TheFileToReplaceIsNotedForTheHost)
{
    using P = TypeParam;
    // What stands under the archive's name. The first four are regular files and are expected to
    // open, however little they hold; the last four are expected not to.
    enum class Archive { FULL, EMPTY, ONE_BYTE, CUT, MISSING, FIFO, FOLDER, LINK_LOOP };
    // The last member has a default, so a case that gives five values uses the program's usual
    // archive name.
    struct Case {
        const char* label;
        Archive archive;
        const char* item;
        bool fails;       // the open ends the program
        std::string line; // the host's line; FOLDER stands for the game folder
        std::string archive_name = P::ARCHIVE_FILE;
    };
    const std::string a = P::ARCHIVE_FILE;
    // Names of both ends of the bytes the line escapes, and of those it keeps.
    const std::string odd = "\x01\x1F \x7E\x7F\xFF";
    // Bytes 01, 1F, 7F and FF are shown as escapes, while the space and the tilde, 20 and 7E, stay
    // as they are. These are the values on both sides of each limit.
    const std::string odd_shown = "\\x01\\x1F ~\\x7F\\xFF";
    // With six odd bytes the archive's name comes to 11 characters and the plain file's to 8, both
    // within the twelve that are compared.
    const std::string odd_archive = "W" + odd + ".DAT", odd_archive_shown = "W" + odd_shown + ".DAT";
    const std::string odd_file = odd + ".P", odd_file_shown = odd_shown + ".P";
    const std::string fresh = ": replace it with a fresh copy from the release disks\n";
    // The odd items are pointers into the strings above, which therefore have to outlive this
    // table.
    const Case cases[] = {
        {"an item", Archive::FULL, "other.pic", false,
         "tessarin: the program's last game file was " + a + " (its item other.pic)" + fresh},
        {"a file of its own", Archive::FULL, "plain.pic", false,
         "tessarin: the program's last game file was plain.pic, a file of its own (" + a +
             " has no item plain.pic): replace it, or " + a +
             " if it should hold it, with a fresh copy from the release disks\n"},
        {"an item the archive lacks", Archive::FULL, "absent.pic", true,
         "tessarin: " + a + " is damaged: it has no item absent.pic" + fresh},
        {"an empty archive", Archive::EMPTY, "OTHER.PIC", true,
         "tessarin: " + a + " is damaged: it has no item OTHER.PIC" + fresh},
        // Its directory ends early: a file of its own may stand in, the
        // archive is still the damaged one.
        {"an archive cut in its directory", Archive::CUT, "MARKS.PIC", false,
         "tessarin: " + a + " is damaged: it has no item MARKS.PIC" + fresh},
        {"an empty archive beside a file of its own", Archive::EMPTY, "MARKS.PIC", false,
         "tessarin: " + a + " is damaged: it has no item MARKS.PIC" + fresh},
        {"a one-byte archive beside a file of its own", Archive::ONE_BYTE, "MARKS.PIC", false,
         "tessarin: " + a + " is damaged: it has no item MARKS.PIC" + fresh},
        {"an odd item in an odd archive", Archive::FULL, odd.c_str(), false,
         "tessarin: the program's last game file was " + odd_archive_shown + " (its item " + odd_shown + ")" +
             fresh,
         odd_archive},
        {"an odd file of its own beside an odd archive", Archive::FULL, odd_file.c_str(), false,
         "tessarin: the program's last game file was " + odd_file_shown + ", a file of its own (" +
             odd_archive_shown + " has no item " + odd_file_shown + "): replace it, or " + odd_archive_shown +
             " if it should hold it, with a fresh copy from the release disks\n",
         odd_archive},
        {"an odd archive missing", Archive::MISSING, "MARKS.PIC", false,
         "tessarin: " + odd_archive_shown +
             " is missing (the program read its item MARKS.PIC from a file of its own): put a fresh copy "
             "from "
             "the release disks in FOLDER\n",
         odd_archive},
        {"a missing archive", Archive::MISSING, "MARKS.PIC", false,
         "tessarin: " + a +
             " is missing (the program read its item MARKS.PIC from a file of its own): put a fresh copy "
             "from the "
             "release disks in FOLDER\n"},
        {"a FIFO in the archive's place", Archive::FIFO, "MARKS.PIC", false,
         "tessarin: " + a +
             " is not a regular file (the program read its item MARKS.PIC from a file of its own)" + fresh},
        {"a link loop in the archive's place", Archive::LINK_LOOP, "MARKS.PIC", false,
         "tessarin: " + a +
             " cannot be read: Too many levels of symbolic links (the program read its item MARKS.PIC from a "
             "file of its own)" +
             fresh},
        {"a folder in the archive's place", Archive::FOLDER, "absent.pic", true,
         "tessarin: " + a + " is a folder, not the game's file" + fresh},
        {"neither archive nor file", Archive::MISSING, "absent.pic", true,
         "tessarin: " + a + " is missing: put a fresh copy from the release disks in FOLDER\n"},
    };
    // What this system cannot make is left out and named in the skip: on
    // Windows the FIFO, the link and the odd names (a Windows name holds
    // no control character and only UTF-8).
    CasesLeftOut left_out;
    // Kept apart from the other omissions because the skip line gives these a reason of their own.
    std::vector<std::string> odd_left_out;
    for (const Case& c : cases) {
        // The kind of case is tested first, so makes is asked only about the damage this case
        // needs.
        if ((c.archive == Archive::FIFO && !left_out.makes(GameFolder::Damage::FIFO, c.label)) ||
            (c.archive == Archive::LINK_LOOP && !left_out.makes(GameFolder::Damage::LINK_LOOP, c.label)))
            continue;
        // An odd name matters here only where it has to be a file in the folder: as the archive or
        // as the plain file. The odd item exists only inside an archive, but its archive's name is
        // odd too.
        if (OS_WINDOWS && (c.archive_name == odd_archive || c.item == odd_file)) {
            odd_left_out.push_back(c.label);
            continue;
        }
        // As after the end of a program, which may have been the last case's.
        dos_close_all_handles();
        // Closing the DOS handles does not touch the program's word, which would otherwise still
        // name the last case's archive.
        this->put16(P::ARCHIVE_HANDLE, 0xFFFF);
        const std::string& name = c.archive_name;
        // Clears the archive's place first, since the case before may have left a file, folder,
        // FIFO or link there under the same name.
        this->folder.damage(name, GameFolder::Damage::MISSING);
        this->folder.write("plain.pic", text_bytes("cccc"));
        this->folder.write("MARKS.PIC", text_bytes("plain"));
        if (!OS_WINDOWS)
            this->folder.write(odd_file, text_bytes("ffff"));
        // The small archive serves the oddly named cases and the cut one; a full archive under the
        // usual name is replaced by the shared set below.
        std::vector<uint8_t> bytes =
            DataArchiveWriter().item("MARKS.PIC", text_bytes("aaaa")).item(odd, text_bytes("gggg")).build();
        if (c.archive == Archive::FULL && name == a)
            bytes = fight_archive();
        // Cuts the bytes to the case: none, one, or 14, which ends inside the first directory
        // entry. For the other cases the size stays as it is.
        bytes.resize(c.archive == Archive::EMPTY      ? 0
                     : c.archive == Archive::ONE_BYTE ? 1
                     : c.archive == Archive::CUT      ? 2 + 12
                                                      : bytes.size());
        bool opens = c.archive == Archive::FULL || c.archive == Archive::EMPTY ||
                     c.archive == Archive::ONE_BYTE || c.archive == Archive::CUT;
        // A missing archive matches no branch, so its place stays empty.
        if (opens)
            this->folder.write(name, bytes);
        else if (c.archive == Archive::FIFO)
            this->folder.damage(name, GameFolder::Damage::FIFO);
        else if (c.archive == Archive::FOLDER)
            this->folder.damage(name, GameFolder::Damage::FOLDER);
        else if (c.archive == Archive::LINK_LOOP)
            this->folder.damage(name, GameFolder::Damage::LINK_LOOP);
        this->put_text(ARCHIVE, name);
        // The opener answers 1 or 0, which compares directly with the flag. Opening says nothing
        // about the contents: even the empty file answers 1.
        EXPECT_EQ(this->open_archive_named(ARCHIVE), opens) << c.label;
        std::string err;
        // Runs the open so that a program end comes back as a status, and the loop can go on to
        // the next case.
        int status = rig_exit_status([&] { this->open_item(c.item); }, &err);
        EXPECT_EQ(status == MODULE_EXIT_FILE_ERROR, c.fails) << c.label << ": " << err;
        std::string line = c.line;
        // Replaces the six letters of FOLDER and keeps the newline. The folder's path is known
        // only at run time, so the table cannot hold it.
        if (size_t at = line.find("FOLDER\n"); at != std::string::npos)
            line.replace(at, 6, this->folder.path());
        // Checked for opens that succeed as well, because the note is kept for an error that may
        // come later.
        EXPECT_EQ(mod_game_file_note_line(this->folder.path().c_str()), line) << c.label;
    }
    std::string skipped = left_out.line();
    for (size_t i = 0; i < odd_left_out.size(); ++i) {
        // The opening words are added only when the first list was empty; otherwise a comma joins
        // the two. Two odd cases alone give the opening words, then both labels with a comma
        // between.
        skipped += i > 0 ? ", " : skipped.empty() ? "the other cases ran; left out here: " : ", ";
        skipped += odd_left_out[i];
    }
    if (!odd_left_out.empty())
        skipped += " (a Windows name holds no control character and no byte that is not UTF-8)";
    // Skipping comes last, so that the cases this system can make have already been checked.
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Compares the two copies of the message: the one written to DOS handle 2 has no prefix, while the
// one on standard error starts with the program's.
TYPED_TEST(FightFiles, AMissingFileEndsWith99AfterItsNameAndMessageOnHandle2AndStandardError)
{
    using P = TypeParam;
    // The recording DOS takes the place of the real one, so that text written to a handle can be
    // read back from dos.written.
    runtime_hooks.interrupt_hook = fake_interrupt;
    std::string err;
    this->put_text(NAME, "missing");
    EXPECT_EQ(rig_exit_status([&] { this->call(P::open_item, {NAME, 0}); }, &err), MODULE_EXIT_FILE_ERROR);
    EXPECT_EQ(this->dos.written[2], "missing: No such file or directory\n");
    EXPECT_EQ(err, std::string(P::PREFIX) + ": missing: No such file or directory\n");
}

// Reads a file into the data segment and then to a far address near a segment's end, with the byte
// count coming back in AX. The failing write applies to the melee alone.
TYPED_TEST(FightFiles, WholeFilesAreReadWithinTheBuffersSegmentAndAWriteThatFailsEnds)
{
    using P = TypeParam;
    this->folder.write("small.dat", text_bytes("0123456789"));
    this->put_text(NAME, "small.dat");
    this->call(P::read_file, {NAME, BUFFER});
    EXPECT_EQ(cpu.ax, 10);
    EXPECT_EQ(this->text_at(BUFFER).substr(0, 10), "0123456789");
    // Near the segment's end only what is left of it is read.
    this->folder.write("big.dat", std::vector<uint8_t>(300, 7));
    this->put_text(NAME, "big.dat");
    // From offset 0xFF80 to the segment's end there are 0x80 bytes, so 128 of the file's 300 are
    // read.
    this->call(P::read_file_far, {NAME, 0xFF80, 0x6FF0});
    EXPECT_EQ(cpu.ax, 128);
    EXPECT_EQ(pc_read8(0x6FF0, 0xFFFF), 7);
    // 7FF0:0000 is the byte straight after 6FF0:FFFF, where a read that ran on would have left a
    // 7.
    EXPECT_EQ(pc_read8(0x7FF0, 0x0000), 0) << "nothing past the segment";
    // The same file at an offset with room to spare is read whole.
    this->call(P::read_file, {NAME, BUFFER});
    EXPECT_EQ(cpu.ax, 300);
    if constexpr (std::is_same_v<P, MeleeProgram>) {
        // The game folder takes no new files: the create ends the melee.
        std::string err;
        this->put_text(NAME, "saved.dat");
        EXPECT_EQ(rig_exit_status(
                      [&] {
                          this->call(melee_write_file, {NAME, BUFFER, MELEE_DATA_SEGMENT, 10});
                      },
                      &err),
                  MODULE_EXIT_FILE_ERROR);
        // Only the start of the message is compared, which leaves the system's reason after it
        // open.
        EXPECT_EQ(err.rfind("brawl: saved.dat: ", 0), 0u) << err;
    }
}

// Encodes each picture and loads it by three routes: plain file, archive item and memory. The rows
// caught each time, joined from the top, must equal the pixels that went into the encoder.
TYPED_TEST(FightFiles, PicturesFromAFileAnItemAndMemoryEqualTheirSource)
{
    using P = TypeParam;
    std::vector<PictureEncoderInput> pictures = fight_pictures();
    pictures.push_back(sigils_picture());
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint8_t> bytes = pic_encode_picture(pictures[k]);
        this->folder.write("A.PIC", bytes);
        this->put_text(NAME, "A.PIC");
        // Without this, rows left by the last picture could hide rows that this load failed to
        // draw.
        this->rows.clear();
        this->call(P::load_picture, {P::FILE_PAGE, NAME});
        EXPECT_EQ(this->picture_rows(pictures[k]), pictures[k].pixels) << "file";
        // A one-byte item comes first, so the picture does not start at the beginning of the
        // archive's data.
        this->open_archive(DataArchiveWriter().item("X", {1}).item("B.PIC", bytes).build());
        // Lower case on purpose: the archive holds the item as B.PIC.
        this->put_text(NAME, "b.pic");
        this->rows.clear();
        // This loader takes the name before the page, the reverse of the plain file loader above.
        this->call(P::load_picture_by_name, {NAME, P::ITEM_PAGE});
        EXPECT_EQ(this->picture_rows(pictures[k]), pictures[k].pixels) << "item";
        EXPECT_EQ(this->graphics_of(17).back().args[1], P::ITEM_PAGE);
        this->close_archive();
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The whole file lies at offset 0 of segment 0x6000, the segment handed to the decoder
            // below.
            pc_write8(0x6000, static_cast<uint16_t>(i), bytes[i]);
        }
        this->rows.clear();
        this->call(P::decode_from_memory, {0x6000, P::FILE_PAGE});
        EXPECT_EQ(this->picture_rows(pictures[k]), pictures[k].pixels) << "memory";
    }
}

// Loads three faulty pictures, each of which must end the program with the file error status and a
// line naming the file. Running each load under rig_exit_status lets one test go through all
// three.
TYPED_TEST(FightFiles, ABadPictureEndsWith99NamingIt)
{
    using P = TypeParam;
    PictureEncoderInput wide;
    // One pixel past the widest picture accepted.
    wide.width = 321;
    wide.height = 1;
    wide.pixels.assign(321, 5);
    std::vector<uint8_t> cut = pic_encode_picture(fight_pictures()[0]);
    // Half the encoded bytes, so the header is followed by too little data for the rows it
    // promises.
    cut.resize(cut.size() / 2);
    PictureEncoderInput tall;
    tall.width = 2;
    tall.height = P::MAX_ROWS + 1;
    tall.pixels.assign(2 * tall.height, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {{"WIDE.PIC", pic_encode_picture(wide), ": WIDE.PIC: the picture is wider than 320 pixels\n"},
                 {"CUT.PIC", cut, ": CUT.PIC: the picture's data ends early\n"},
                 {"TALL.PIC", pic_encode_picture(tall), ": TALL.PIC: "}};
    for (const Case& c : cases) {
        this->folder.write(c.name, c.bytes);
        this->put_text(NAME, c.name);
        std::string err;
        EXPECT_EQ(rig_exit_status(
                      [&] {
                          this->call(P::load_picture, {P::FILE_PAGE, NAME});
                      },
                      &err),
                  MODULE_EXIT_FILE_ERROR);
        std::string line = std::string(P::PREFIX) + c.line;
        // The table holds only the start of the tall picture's line, as its ending differs between
        // the programs. Making one side a std::string compares the text and not the pointers.
        EXPECT_EQ(err, c.name == std::string("TALL.PIC") ? line + P::TALL_LINE + "\n" : line);
    }
}

// Tells the loaders apart by trying to close the picture's handle afterwards: after the first
// loader DOS refuses, after the page loader it agrees.
TYPED_TEST(FightFiles, APictureOfHeightZeroDrawsNothingAndIsClosedButThePageLoaderKeepsItsHandle)
{
    using P = TypeParam;
    PictureEncoderInput flat;
    // Height is left unset, so the encoder is given no rows.
    flat.width = 10;
    this->folder.write("FLAT.PIC", pic_encode_picture(flat));
    this->put_text(NAME, "FLAT.PIC");
    this->call(P::load_picture, {P::FILE_PAGE, NAME});
    EXPECT_TRUE(this->graphics_of(17).empty());
    EXPECT_FALSE(this->closes(this->get16(P::PICTURE_HANDLE))) << "already closed";
    this->call(P::load_picture_page, {NAME, P::FILE_PAGE});
    // This probe also closes the handle that the page loader left open.
    EXPECT_TRUE(this->closes(this->get16(P::PICTURE_HANDLE)));
}

// Calls the memory refill through each accepted segment and expects the same result from all
// three, then checks the first block read from a file.
TYPED_TEST(FightFiles, TheGateRunsTheRefillsAtTheirThreeSegments)
{
    using P = TypeParam;
    for (uint16_t segment : {0x0000, 0x1000, 0x27CC}) {
        // Near the top of the segment so that the advance wraps: 0xFF10 plus 512 is 0x10110, kept
        // as 0x0110 with the segment word unchanged.
        this->put16(P::PICTURE_SOURCE, 0xFF10);
        this->put16(P::PICTURE_SOURCE + 2, 0x1234);
        this->put16(P::INPUT_POSITION, 0);
        pc_write8(0x1234, 0xFF10, 0xAB);
        // Segment first and then offset, as a far call leaves them on the stack. The refill has to
        // take both off, which is why SP ends four higher.
        pc_push(P::REFILL_RETURN_SEGMENT);
        pc_push(0);
        uint16_t sp = cpu.sp;
        P::refill(segment, P::MEMORY_REFILL);
        EXPECT_EQ(cpu.sp, static_cast<uint16_t>(sp + 4));
        EXPECT_EQ(cpu.ax, 512);
        EXPECT_EQ(this->get16(P::PICTURE_SOURCE), 0x0110);
        EXPECT_EQ(this->get16(P::PICTURE_SOURCE + 2), 0x1234);
        EXPECT_EQ(this->get16(P::INPUT_POSITION), P::INPUT_BUFFER);
        // The byte placed at the source's old address shows that the block was copied from there,
        // before the advance.
        EXPECT_EQ(this->get8(P::INPUT_BUFFER), 0xAB);
    }
    // The file refill: the first block of a file, read at once, a short
    // file whole.
    for (uint16_t size : {700, 100}) {
        this->folder.write("F.DAT", std::vector<uint8_t>(size, 9));
        this->put_text(NAME, "F.DAT");
        this->call(P::open_item, {NAME, 0});
        // The handle goes straight from AX to the reader, with no other call between that could
        // overwrite it.
        this->call(P::first_block, {cpu.ax});
        // A block holds 512 bytes: the 700-byte file fills it, and the 100-byte file gives 100.
        EXPECT_EQ(cpu.ax, size > 512 ? 512 : size);
        EXPECT_EQ(this->get16(P::INPUT_POSITION), P::INPUT_BUFFER);
    }
}

// The same fixture under a name ending in DeathTest, which GoogleTest runs ahead of the other
// suites.
template <class Program>
using FightFilesDeathTest = FightFiles<Program>;
TYPED_TEST_SUITE(FightFilesDeathTest, Programs, ProgramNames);

// Each call has one half wrong: first an unknown segment with a good offset, then a good segment
// with an unknown offset. EXPECT_DEATH runs the call in a child process, so the abort does not end
// the test itself.
TYPED_TEST(FightFilesDeathTest, AnyOtherTargetIsTheUnknownCall)
{
    using P = TypeParam;
    EXPECT_DEATH(P::refill(0x2000, P::MEMORY_REFILL), P::UNKNOWN_REFILL);
    EXPECT_DEATH(P::refill(0x27CC, 0x1234), "recode: call to 27CC:1234");
}

} // namespace
