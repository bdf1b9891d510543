// The strategic program's file layer: handles, creation with the safe
// replace, reads, writes, intdos, streams and traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/pc/dos.h"
#include "machine/pc/memory.h"
#include "machine/pc/user_file.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "os/os.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_child.h"
#include "tests/support/user_file_syncs.h"

namespace {

// Calls the strategic program's DOS and stream functions the way the program would, with names,
// counts and handles passed as offsets into the emulated data segment, and then looks at the real
// folder on disk. A create or a write stream collects its bytes in a temporary file beside the
// target; the close, or dos_realm_close_all_handles, puts it in the target's place. Most checks
// therefore come in pairs, the file's contents and the folder's listing, which also shows a
// temporary left behind. Some tests start child processes to act as other copies or other
// programs.
constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t NAME = 0x0100;
constexpr uint16_t MODE = 0x0180;
constexpr uint16_t HANDLE = 0x01C0;
constexpr uint16_t COUNT = 0x01C2;
// The test of the 8000h byte write fills far past this buffer, over the two intdos blocks and the
// message offset 0400h, so it cannot share a test with those.
constexpr uint16_t BUFFER = 0x0200;
constexpr uint16_t IN_BLOCK = 0x0300;
constexpr uint16_t OUT_BLOCK = 0x0320;

// Gives each test its own folder and a link that allows writing. The module is handed the address
// of link, so link has to live until TearDown replaces it with null.
class RealmFiles : public MachineTest {
  protected:
    // The end word holds the offset of the last stream record, not of the place after it: the
    // records lie at 0, 8, 16 and 24 from REALM_STREAMS_FIRST.
    void SetUp() override
    {
        link.game_folder = folder.path().c_str();
        link.files_writable = 1;
        mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &link);
        // Room for four stream records.
        pc_write16(DS, REALM_STREAMS_END_WORD, REALM_STREAMS_FIRST + 3 * 8);
    }
    void TearDown() override
    {
        // Closing comes before the link is taken away, because a close may still have a save to
        // put in place.
        dos_realm_close_all_handles();
        mod_realm_init(nullptr, 0, HAND_OVER_SEGMENT, nullptr);
    }

    void text(uint16_t offset, const char* value)
    {
        pc_copy_in(DS, offset, reinterpret_cast<const uint8_t*>(value),
                   static_cast<uint32_t>(std::strlen(value) + 1));
    }
    // Reads the file anew from the disk, so bytes still buffered or in a temporary do not show. A
    // missing file gives an empty string too; a test that expects "" needs the listing to tell the
    // two apart.
    std::string contents(const std::string& name)
    {
        std::ifstream in(folder.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sorted because a directory iterator gives its entries in no set order, and the tests compare
    // whole lists.
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Answers the DOS error code, 0 on success; the handle itself arrives in the HANDLE word. That
    // word is first set to AAAAh so that a test can see a failed call leave it alone.
    uint16_t create(const char* name)
    {
        text(NAME, name);
        pc_write16(DS, HANDLE, 0xAAAA);
        return dos_realm_create(NAME, 0, HANDLE);
    }
    uint16_t open(const char* name)
    {
        text(NAME, name);
        pc_write16(DS, HANDLE, 0xAAAA);
        return dos_realm_open(NAME, 0, HANDLE);
    }
    // Copies the bytes without an ending zero. The result is the error code, and the number of
    // bytes written goes to the COUNT word.
    uint16_t write(uint16_t handle, const char* bytes)
    {
        uint16_t n = static_cast<uint16_t>(std::strlen(bytes));
        pc_copy_in(DS, BUFFER, reinterpret_cast<const uint8_t*>(bytes), n);
        return dos_realm_write(handle, BUFFER, DS, n, COUNT);
    }
    // Answers the offset of the stream record in DS, or 0 when the open fails, unlike create and
    // open, where 0 is success.
    uint16_t fopen(const char* name, const char* mode)
    {
        text(NAME, name);
        text(MODE, mode);
        return dos_realm_fopen(NAME, MODE);
    }
    // Takes the table's file handles by opening one file again and again. A failed ASSERT_EQ
    // leaves only this helper, not the test that called it.
    void fill_handles()
    {
        folder.write("FILLER", {0});
        for (int i = REALM_FIRST_FILE_HANDLE; i < REALM_HANDLE_COUNT; ++i) {
            ASSERT_EQ(open("FILLER"), 0);
        }
    }

    GameFolder folder;
    RealmModuleLink link{};
};

TEST_F(RealmFiles, CreateUsesUpperCaseThenTheExistingSpelling)
{
    ASSERT_EQ(create("save.dat"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    EXPECT_EQ(handle, REALM_FIRST_FILE_HANDLE);
    EXPECT_EQ(write(handle, "slot data"), 0);
    EXPECT_EQ(pc_read16(DS, COUNT), 9);
    EXPECT_EQ(dos_realm_close_handle(handle), 0);
    // The name was given in lower case; a file that does not exist yet is made in upper case.
    EXPECT_EQ(listing(), std::vector<std::string>{"SAVE.DAT"});
    EXPECT_EQ(contents("SAVE.DAT"), "slot data");

    // An existing file in another case is found and emptied.
    folder.remove("SAVE.DAT");
    folder.write("Save.Dat", {'o', 'l', 'd'});
    ASSERT_EQ(create("SAVE.DAT"), 0);
    // Nothing was written between create and close, so the replacement is an empty file, under the
    // spelling found on disk.
    EXPECT_EQ(dos_realm_close_handle(pc_read16(DS, HANDLE)), 0);
    EXPECT_EQ(listing(), std::vector<std::string>{"Save.Dat"});
    EXPECT_EQ(contents("Save.Dat"), "");
}

TEST_F(RealmFiles, SaveReplacesTheOldFileOnlyAtItsClose)
{
    folder.write("GAMES.SAV", {'o', 'l', 'd'});
    ASSERT_EQ(create("GAMES.SAV"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    write(handle, "new");
    // The new bytes are not in the target yet: until the close, a reader finds the complete old
    // file.
    EXPECT_EQ(contents("GAMES.SAV"), "old");
    EXPECT_EQ(dos_realm_close_handle(handle), 0);
    EXPECT_EQ(contents("GAMES.SAV"), "new");
    EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});

    // The module's end completes a file left open.
    ASSERT_EQ(create("GAMES.SAV"), 0);
    write(pc_read16(DS, HANDLE), "newer");
    // Unlike the reset in the next test, this counts as a normal end and carries the open save
    // through to its file.
    dos_realm_close_all_handles();
    EXPECT_EQ(contents("GAMES.SAV"), "newer");
}

// A reset is no module end: a save still being written is abandoned.
TEST_F(RealmFiles, ResetAbandonsASaveBeingWritten)
{
    folder.write("GAMES.SAV", {'o', 'l', 'd'});
    ASSERT_EQ(create("GAMES.SAV"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    write(handle, "new");
    // The handle is freed, the old contents stay, and the temporary is removed, so the listing
    // holds the one file again.
    mod_programs_reset();
    EXPECT_FALSE(dos_realm_handle_open(handle));
    EXPECT_EQ(contents("GAMES.SAV"), "old");
    EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
}

TEST_F(RealmFiles, FailedSaveKeepsTheOldFileAndIsReported)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    folder.write("GAMES.SAV", {'o', 'l', 'd'});
    // The file being written finds no room.
    ASSERT_EQ(create("GAMES.SAV"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    EXPECT_EQ(write(handle, "new"), 0); // buffered for now
    // A limit of 0 lets no byte reach the disk. The three buffered bytes are first written out at
    // the close, so the close is the call that has to report the failure.
    std::string err = with_file_size_limit(0, [&] { EXPECT_NE(dos_realm_close_handle(handle), 0); });
    // The line says why.
    EXPECT_EQ(err, "realm: cannot write " + folder.file("GAMES.SAV") + ": " + std::strerror(EFBIG) +
                       ": the old file is kept\n");
    EXPECT_EQ(contents("GAMES.SAV"), "old");
    // The handle is free again even though the close failed, so the create that follows can use
    // the table as before.
    EXPECT_FALSE(dos_realm_handle_open(handle));

    // A write too large for the buffer fails at once: count and error.
    ASSERT_EQ(create("GAMES.SAV"), 0);
    handle = pc_read16(DS, HANDLE);
    pc_fill(DS, BUFFER, 'x', 0x8000);
    // 8000h bytes meet a limit of 1000h, so this time the write itself fails. COUNT may tell of at
    // most the bytes that fitted, and the close must fail as well, or the partial file would
    // replace the old one.
    with_file_size_limit(0x1000, [&] {
        EXPECT_EQ(dos_realm_write(handle, BUFFER, DS, 0x8000, COUNT), DOS_ERROR_WRITE_FAULT);
        EXPECT_NE(dos_realm_close_handle(handle), 0);
    });
    EXPECT_LE(pc_read16(DS, COUNT), 0x1000);
    EXPECT_EQ(contents("GAMES.SAV"), "old");
    EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
}

// The temporary is made under a name of its own: a link planted where it
// might go is never written through, and the save lands as a plain file.
TEST_F(RealmFiles, ASaveNeverWritesThroughALink)
{
    if (const char* why = GameFolder::cannot_make(GameFolder::Damage::LINK_LOOP))
        GTEST_SKIP() << why;
    folder.write("VICTIM", {'k', 'e', 'e', 'p'});
    // Both links lead to VICTIM, one under the plain .tmp name and one under a name the save code
    // itself makes up. Writing through either would change VICTIM's contents.
    std::filesystem::create_symlink(folder.file("VICTIM"), folder.file("GAMES.SAV.tmp"));
    std::filesystem::create_symlink(folder.file("VICTIM"),
                                    pc_user_file_temporary_name(folder.file("GAMES.SAV"), ".tmp", 0));
    ASSERT_EQ(create("GAMES.SAV"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    write(handle, "new");
    EXPECT_EQ(dos_realm_close_handle(handle), 0);
    EXPECT_EQ(contents("VICTIM"), "keep");
    EXPECT_EQ(contents("GAMES.SAV"), "new");
    // The rename has to leave an ordinary file as the target, not one of the links.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file("GAMES.SAV")));
}

// A save killed on its way leaves its temporary; the next save removes
// those of its own name whose writer is gone, and nothing else.
TEST_F(RealmFiles, ASaveRemovesTheTemporariesOfGoneCopies)
{
    // 2147483000 is above any process id the system hands out; the copy
    // runs on.
    TestChild copy({"wait"});
    ASSERT_GT(copy.pid(), 0);
    // The two forms a temporary's name can take: the process id alone, or the id with a number
    // after a dash.
    const std::vector<std::string> gone = {"GAMES.SAV.2147483000.tmp", "GAMES.SAV.2147483000-7.tmp"};
    // Each name misses one condition for removal: the process is alive, there is no id, the id is
    // not a number, the ending is another, or the temporary belongs to another target.
    const std::vector<std::string> kept = {"GAMES.SAV." + std::to_string(copy.pid()) + ".tmp",
                                           "GAMES.SAV.tmp", "GAMES.SAV.12x.tmp", "GAMES.SAV.2147483000.bak",
                                           "HALL.DAT.2147483000.tmp"};
    // Two that this copy is writing right now.
    ASSERT_EQ(create("HALL.DAT"), 0);
    uint16_t writing = pc_read16(DS, HANDLE);
    std::string held;
    // A second temporary for the same target, made by this very process and still open. The save
    // below must pick another name and leave this one alone; held receives its path.
    int fd = pc_user_file_create(folder.file("GAMES.SAV"), ".tmp", &held);
    ASSERT_GE(fd, 0);
    for (const std::string& name : gone) {
        folder.write(name, {'x'});
    }
    for (const std::string& name : kept) {
        folder.write(name, {'x'});
    }
    // The name matches that of a gone process, but it is a folder, and the sweep takes files only.
    std::filesystem::create_directory(folder.file("GAMES.SAV.2147483001.tmp"));

    ASSERT_EQ(create("GAMES.SAV"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    write(handle, "new");
    EXPECT_EQ(dos_realm_close_handle(handle), 0);
    std::vector<std::string> left = listing();
    for (const std::string& name : gone) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("GAMES.SAV.2147483001.tmp")));
    EXPECT_TRUE(std::filesystem::exists(held));
    // The descriptor and the file came from pc_user_file_create directly, so no realm handle
    // cleans them up and the test does it here.
    os_close(fd);
    os_remove(held.c_str());
    // This save was open all the while. That it still completes shows that its temporary was not
    // swept away.
    EXPECT_EQ(dos_realm_close_handle(writing), 0);
}

// A copy killed while it writes leaves its temporary, which it held while
// it lived: the next save keeps it while the copy runs, and removes it once
// the copy is gone.
TEST_F(RealmFiles, AKilledCopysTemporaryGoesWithTheNextSave)
{
    folder.write("GAMES.SAV", {'o', 'l', 'd'});
    TestChild writer({"write", folder.file("GAMES.SAV")});
    ASSERT_GT(writer.pid(), 0);
    // The child prints the path of its temporary, so waiting for the line also makes sure that the
    // file exists before the first save.
    const std::string temporary = writer.line();
    ASSERT_EQ(temporary, folder.file("GAMES.SAV") + "." + std::to_string(writer.pid()) + ".tmp");
    // The first pass saves while the writer lives and must leave its temporary; the second kills
    // the writer first, and the same kind of save must then remove it.
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "writing");
        if (killed)
            writer.kill();
        ASSERT_EQ(create("GAMES.SAV"), 0);
        // The text differs between the passes, so that the second check cannot be met by the first
        // save's file.
        write(pc_read16(DS, HANDLE), killed ? "newer" : "new");
        EXPECT_EQ(dos_realm_close_handle(pc_read16(DS, HANDLE)), 0);
        EXPECT_EQ(contents("GAMES.SAV"), killed ? "newer" : "new");
        EXPECT_EQ(std::filesystem::exists(temporary), !killed);
    }
}

// A process id is handed out again: a temporary under the id of a live
// process of another program goes once it is old and nobody holds it,
// and a live copy of this program keeps its own.
TEST_F(RealmFiles, ALiveUnrelatedProcessIdOnAStaleTemporary)
{
    // Declared before the child processes, so it is destroyed after them and the folder is not
    // removed while the copied program still runs from it.
    GameFolder programs;
    TestChild other({"wait"}, TestChild::copy_of_this_program(programs.path())), copy({"wait"});
    ASSERT_GT(other.pid(), 0);
    ASSERT_GT(copy.pid(), 0);
    const std::string others = std::to_string(other.pid()), copys = std::to_string(copy.pid());
    // The fields old and held are set up on the file before the save; removed is the outcome
    // expected after it.
    struct Case {
        std::string name;
        bool old;
        bool held;
        bool removed;
    };
    // Only the first case meets all the conditions: the id belongs to another program, the file is
    // old and nobody holds it. Each of the others changes one of them: a new file, a held file, or
    // the id of a live copy of this program.
    const Case cases[] = {
        {"GAMES.SAV." + others + ".tmp", true, false, true},
        {"GAMES.SAV." + others + "-1.tmp", false, false, false},
        {"GAMES.SAV." + others + "-2.tmp", true, true, false},
        {"GAMES.SAV." + copys + ".tmp", true, false, false},
    };
    std::vector<int> holds;
    for (const Case& c : cases) {
        folder.write(c.name, {'x'});
        // A file just written counts as new, so its time is set back by two minutes.
        if (c.old)
            std::filesystem::last_write_time(folder.file(c.name),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::seconds(120));
        if (c.held) {
            // The hold has to last through the save, so the descriptors are kept and closed only
            // after the checks.
            holds.push_back(os_hold_file(folder.file(c.name).c_str()));
            ASSERT_GE(holds.back(), 0);
        }
    }
    // An empty save is enough: creating and closing the target does the removal.
    ASSERT_EQ(create("GAMES.SAV"), 0);
    EXPECT_EQ(dos_realm_close_handle(pc_read16(DS, HANDLE)), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(folder.exists(c.name), !c.removed)
            << c.name << (c.old ? " old" : " new") << (c.held ? " held" : "");
    }
    for (int fd : holds)
        os_close(fd);
}

// Another program that has the old file open: Windows refuses to replace
// it, so the save fails, is reported, and the old file is kept; POSIX
// replaces it under the reader.
TEST_F(RealmFiles, ASaveOverAFileAnotherProgramHasOpen)
{
    folder.write("GAMES.SAV", {'o', 'l', 'd'});
    TestChild reader({"hold", folder.file("GAMES.SAV")});
    // The child prints this line once it has the file open. Without waiting for it the save could
    // be over before the reader is there.
    ASSERT_EQ(reader.line(), "open");
    ASSERT_EQ(create("GAMES.SAV"), 0);
    write(pc_read16(DS, HANDLE), "new");
    // Standard error is captured around the close alone, so the comparison sees just what the
    // close reports.
    testing::internal::CaptureStderr();
    uint16_t closed = dos_realm_close_handle(pc_read16(DS, HANDLE));
    std::string err = testing::internal::GetCapturedStderr();
    if (OS_WINDOWS) {
        EXPECT_NE(closed, 0);
        EXPECT_EQ(err,
                  "realm: cannot write " + folder.file("GAMES.SAV") +
                      ": another program holds it open: close that program and try again: the old file is "
                      "kept\n");
        EXPECT_EQ(contents("GAMES.SAV"), "old");
    } else {
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(err, "");
        EXPECT_EQ(contents("GAMES.SAV"), "new");
    }
    // Holds on both systems: after a refused rename the temporary is removed too.
    EXPECT_EQ(listing(), std::vector<std::string>{"GAMES.SAV"});
}

// The bytes are on the disk before the rename puts them in the target's
// place, and the rename after it: a save by handle and one by stream (the
// end table's way).
TEST_F(RealmFiles, ASaveIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    // The same twelve bytes go out by both ways, since a stream's close has to give the same
    // guarantee as a handle's.
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "handle");
        const char* name = stream ? "LIVES.DAT" : "GAMES.SAV";
        folder.write(name, {'o', 'l', 'd'});
        // Set up before the file is created, so that it sees every step of the save from the
        // start.
        UserFileSyncs syncs(folder.file(name));
        pc_fill(DS, BUFFER, 'x', 12);
        if (stream) {
            uint16_t record = fopen(name, "wb");
            ASSERT_NE(record, 0);
            EXPECT_EQ(dos_realm_fwrite(BUFFER, 4, 3, record), 3);
            EXPECT_EQ(dos_realm_fclose(record), 0);
        } else {
            ASSERT_EQ(create(name), 0);
            uint16_t handle = pc_read16(DS, HANDLE);
            EXPECT_EQ(dos_realm_write(handle, BUFFER, DS, 12, COUNT), 0);
            EXPECT_EQ(dos_realm_close_handle(handle), 0);
        }
        EXPECT_EQ(contents(name), std::string(12, 'x'));
        EXPECT_EQ(syncs.story(), "the whole file before its rename; the folder after the rename");
    }
}

TEST_F(RealmFiles, NamesThatAreNotPlainDosNamesAreNotCreated)
{
    std::filesystem::create_directory(folder.file("SUB"));
    // Path parts, a drive, the parent folder, an empty name, a base longer than eight characters,
    // an extension longer than three, a space, a dot with nothing after it and one with nothing
    // before it.
    const char* names[] = {"../ESCAPE",   "SUB/FILE", "SUB\\FILE", "C:FILE", "..",  "",
                           "TOOLONGNAME", "A.LONG",   "A B",       "NAME.",  ".DAT"};
    for (const char* name : names) {
        EXPECT_EQ(create(name), DOS_ERROR_ACCESS_DENIED) << name;
        // The handle word keeps its AAAAh, so a refused create hands out no handle.
        EXPECT_EQ(pc_read16(DS, HANDLE), 0xAAAA) << name;
        EXPECT_EQ(fopen(name, "wb"), 0) << name;
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"SUB"});
    // The listing shows only the game folder itself; "../ESCAPE" would have landed beside it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()).parent_path() / "ESCAPE"));
    EXPECT_FALSE(dos_realm_handle_open(REALM_FIRST_FILE_HANDLE));
}

TEST_F(RealmFiles, FullTableCreatesNothing)
{
    folder.write("SCORES.DAT", {'k', 'e', 'e', 'p'});
    fill_handles();
    // The free handle has to be looked for before the file is touched, or a refused create could
    // already have emptied SCORES.DAT.
    EXPECT_EQ(create("SCORES.DAT"), DOS_ERROR_NO_HANDLE);
    EXPECT_EQ(fopen("SCORES.DAT", "w"), 0);
    EXPECT_EQ(open("FILLER"), DOS_ERROR_NO_HANDLE);
    // Closing comes before the check because it would complete a save wrongly begun above and so
    // bring it to light.
    dos_realm_close_all_handles();
    EXPECT_EQ(contents("SCORES.DAT"), "keep");
    EXPECT_EQ(listing(), (std::vector<std::string>{"FILLER", "SCORES.DAT"}));
}

TEST_F(RealmFiles, WithoutWritingAllowedNothingIsCreated)
{
    // The module was given the link's address, so a change made after mod_realm_init still takes
    // effect.
    link.files_writable = 0;
    EXPECT_EQ(create("SAVE.DAT"), 0);
    // 19 is handed out in place of a real file. A write to it reports success and the full count,
    // so the program carries on, yet the handle is not open and closing it answers a bad handle.
    EXPECT_EQ(pc_read16(DS, HANDLE), 19);
    EXPECT_EQ(write(19, "abc"), 0);
    EXPECT_EQ(pc_read16(DS, COUNT), 3);
    EXPECT_EQ(dos_realm_close_handle(19), DOS_ERROR_BAD_HANDLE);

    // Streams pretend in the same way, but here the close succeeds as well.
    uint16_t stream = fopen("SCORES.DAT", "w");
    ASSERT_NE(stream, 0);
    EXPECT_EQ(dos_realm_fwrite(BUFFER, 4, 3, stream), 3);
    EXPECT_EQ(dos_realm_fclose(stream), 0);
    EXPECT_TRUE(listing().empty());

    // No link at all: nothing written either.
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, nullptr);
    EXPECT_EQ(create("SAVE.DAT"), 0);
    EXPECT_EQ(pc_read16(DS, HANDLE), 19);
    EXPECT_TRUE(listing().empty());
}

TEST_F(RealmFiles, OpenReadAndClose)
{
    folder.write("PROVINCE.07", {10, 20, 30, 40, 50});
    EXPECT_EQ(open("nothing.here"), DOS_ERROR_NOT_FOUND);
    EXPECT_EQ(pc_read16(DS, HANDLE), 0xAAAA);
    // A folder of the name is there: refused, not missing (a folder named
    // GAMES.SAV gets the damaged-file box, not six empty slots).
    std::filesystem::create_directory(folder.file("MAPS"));
    EXPECT_EQ(open("maps"), DOS_ERROR_ACCESS_DENIED);

    ASSERT_EQ(open("province.07"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    // The note keeps the name as the program gave it, not the upper-case spelling on disk.
    EXPECT_STREQ(mod_game_file_note().file, "province.07") << "noted for the host";
    EXPECT_EQ(handle, REALM_FIRST_FILE_HANDLE);
    // The four bytes 10, 20, 30, 40 go to offsets FFFEh, FFFFh, 0000h and 0001h: the offset wraps
    // inside the segment and does not run on into the next one.
    EXPECT_EQ(dos_realm_read(handle, 0xFFFE, 0x6000, 4, COUNT), 0);
    EXPECT_EQ(pc_read16(DS, COUNT), 4);
    EXPECT_EQ(pc_read8(0x6000, 0xFFFF), 20);
    EXPECT_EQ(pc_read8(0x6000, 0x0000), 30);
    // One of the five bytes is left. A read that meets the end of the file is no error; COUNT
    // tells how much came.
    EXPECT_EQ(dos_realm_read(handle, 0, 0x6000, 100, COUNT), 0);
    EXPECT_EQ(pc_read16(DS, COUNT), 1);

    EXPECT_EQ(dos_realm_close_handle(handle), 0);
    EXPECT_EQ(dos_realm_close_handle(handle), DOS_ERROR_BAD_HANDLE);
    EXPECT_EQ(dos_realm_close_handle(20), DOS_ERROR_BAD_HANDLE);
}

TEST_F(RealmFiles, TraceLines)
{
    os_setenv("REALM_DEBUG_FILES", "");
    folder.write("A.DAT", {1});
    testing::internal::CaptureStderr();
    // The trace prints the name as the program passed it; for create it prints the full path on
    // disk instead, with the upper-case name.
    open("a.dat");
    pc_write16(DS, COUNT, 0x5555);
    EXPECT_EQ(dos_realm_read(3, 0x0010, 0x2000, 100, COUNT), DOS_ERROR_BAD_HANDLE);
    create("b.dat");
    fopen("a.dat", "rb");
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(trace, "realm: open a.dat -> ok\n"
                     "realm: read 3 2000:0010 100 (not open)\n"
                     "realm: create " +
                         folder.file("B.DAT") +
                         " -> ok\n"
                         "realm: fopen a.dat rb -> ok\n");
    // A read on a handle that is not open leaves the count word as it was.
    EXPECT_EQ(pc_read16(DS, COUNT), 0x5555);
}

TEST_F(RealmFiles, IntdosSeeksAndReportsOtherFunctions)
{
    folder.write("HUNDRED", std::vector<uint8_t>(100, 1));
    ASSERT_EQ(open("HUNDRED"), 0);
    uint16_t handle = pc_read16(DS, HANDLE);
    // Words 0 to 6 carry AX, BX, CX and DX. Word 12 starts at 7777h so that the checks can see the
    // call replace it with 0 or 1, and the word at 8 has to come back in the output block
    // unchanged.
    auto block = [&](uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
        pc_write16(DS, IN_BLOCK, ax);
        pc_write16(DS, IN_BLOCK + 2, bx);
        pc_write16(DS, IN_BLOCK + 4, cx);
        pc_write16(DS, IN_BLOCK + 6, dx);
        pc_write16(DS, IN_BLOCK + 8, 0x1111);
        pc_write16(DS, IN_BLOCK + 10, 0x2222);
        pc_write16(DS, IN_BLOCK + 12, 0x7777);
        return dos_realm_intdos(IN_BLOCK, OUT_BLOCK);
    };
    // 4202h seeks from the end, with CX:DX as a signed 32-bit offset: FFFF:FFFEh is -2, so the new
    // position is 98 = 62h. The low word is the result and the high word goes to DX.
    EXPECT_EQ(block(0x4202, handle, 0xFFFF, 0xFFFE), 0x0062);
    EXPECT_EQ(pc_read16(DS, OUT_BLOCK + 6), 0);
    EXPECT_EQ(pc_read16(DS, OUT_BLOCK + 8), 0x1111);
    EXPECT_EQ(pc_read16(DS, OUT_BLOCK + 12), 0);
    EXPECT_EQ(block(0x4200, handle, 0, 10), 10);
    // From position 10 only 90 of the 100 bytes remain, which proves that the seek moved the file
    // and did not just report a position.
    EXPECT_EQ(dos_realm_read(handle, BUFFER, DS, 200, COUNT), 0);
    EXPECT_EQ(pc_read16(DS, COUNT), 90);

    // A seek before the start is refused and reported.
    EXPECT_EQ(block(0x4200, handle, 0xFFFF, 0xFFF0), DOS_ERROR_SEEK);
    // Word 12 is the carry flag by which DOS reports an error; the result is then the error code
    // instead of a position.
    EXPECT_EQ(pc_read16(DS, OUT_BLOCK + 12), 1);
    // A bad handle changes nothing further.
    EXPECT_EQ(block(0x4200, 12, 0, 5), 0x4200);

    testing::internal::CaptureStderr();
    // 3Eh is DOS's close, but this path only names it in the trace: AX comes back as it went in
    // and the handle stays open.
    EXPECT_EQ(block(0x3E00, handle, 0, 0), 0x3E00);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "realm: intdos AH=3E\n");
    EXPECT_EQ(pc_read16(DS, OUT_BLOCK + 12), 0);
    EXPECT_TRUE(dos_realm_handle_open(handle));
}

TEST_F(RealmFiles, StreamsReadWholeItems)
{
    folder.write("TABLE.DAT", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    uint16_t stream = fopen("table.dat", "rb");
    ASSERT_EQ(stream, REALM_STREAMS_FIRST);
    EXPECT_EQ(pc_read8(DS, stream + REALM_STREAM_FLAG), 1);
    EXPECT_EQ(pc_read8(DS, stream + REALM_STREAM_FILE), REALM_FIRST_FILE_HANDLE);
    // Twelve bytes hold two whole items of five. The last two bytes are copied as well, as the
    // next check shows, but are not counted, so the stream is then at its end.
    EXPECT_EQ(dos_realm_fread(BUFFER, 5, 3, stream), 2);
    EXPECT_EQ(pc_read8(DS, BUFFER + 11), 12);
    EXPECT_EQ(dos_realm_fread(BUFFER, 1, 1, stream), 0);
    EXPECT_EQ(dos_realm_fread(BUFFER, 0xFFFF, 1, stream), 0);
    EXPECT_EQ(dos_realm_fread(BUFFER, 1, 1, 0), 0);
    EXPECT_EQ(dos_realm_fclose(stream), 0);
    // A closed record is marked free by flag 0 and file FFh; that is why a second close answers
    // FFFFh.
    EXPECT_EQ(pc_read8(DS, stream + REALM_STREAM_FLAG), 0);
    EXPECT_EQ(pc_read8(DS, stream + REALM_STREAM_FILE), 0xFF);
    EXPECT_EQ(dos_realm_fclose(stream), 0xFFFF);
    EXPECT_EQ(dos_realm_fclose(0), 0xFFFF);
    EXPECT_FALSE(dos_realm_handle_open(REALM_FIRST_FILE_HANDLE));
}

TEST_F(RealmFiles, StreamsWriteThroughTheSafeReplace)
{
    folder.write("HALL.DAT", {'o', 'l', 'd'});
    uint16_t stream = fopen("hall.dat", "wb");
    ASSERT_NE(stream, 0);
    // The flag byte tells the directions apart: 1 for a stream that reads, 2 for one that writes.
    EXPECT_EQ(pc_read8(DS, stream + REALM_STREAM_FLAG), 2);
    text(BUFFER, "abcdefghijkl");
    EXPECT_EQ(dos_realm_fwrite(BUFFER, 4, 3, stream), 3);
    // An item size of 0 writes nothing and answers 0 items.
    EXPECT_EQ(dos_realm_fwrite(BUFFER, 0, 3, stream), 0);
    EXPECT_EQ(contents("HALL.DAT"), "old");
    EXPECT_EQ(dos_realm_fclose(stream), 0);
    EXPECT_EQ(contents("HALL.DAT"), "abcdefghijkl");

    // A close that fails keeps the old file: the disk is full, or on
    // Windows, which has no file-size limit, another program has the file
    // open.
    stream = fopen("HALL.DAT", "w");
    // The four bytes fit in the buffer, so the failure first shows at the close, which answers
    // FFFFh.
    dos_realm_fwrite(BUFFER, 4, 1, stream);
    if (OS_WINDOWS) {
        TestChild reader({"hold", folder.file("HALL.DAT")});
        ASSERT_EQ(reader.line(), "open");
        testing::internal::CaptureStderr();
        EXPECT_EQ(dos_realm_fclose(stream), 0xFFFF);
        testing::internal::GetCapturedStderr();
    } else {
        with_file_size_limit(0, [&] { EXPECT_EQ(dos_realm_fclose(stream), 0xFFFF); });
    }
    EXPECT_EQ(contents("HALL.DAT"), "abcdefghijkl");
    EXPECT_EQ(listing(), std::vector<std::string>{"HALL.DAT"});
}

TEST_F(RealmFiles, StreamRecordsAndModes)
{
    folder.write("X", {1});
    // Appending is refused even for a file that exists.
    EXPECT_EQ(fopen("X", "a"), 0);
    EXPECT_EQ(fopen("absent", "r"), 0);
    // A failed fopen gives back what it took: the first record is still free and no handle stays
    // open.
    EXPECT_EQ(pc_read8(DS, REALM_STREAMS_FIRST + REALM_STREAM_FLAG), 0);
    EXPECT_FALSE(dos_realm_handle_open(REALM_FIRST_FILE_HANDLE));

    // Four records fit; the fifth finds the last one in use.
    uint16_t streams[4];
    for (int i = 0; i < 4; ++i) {
        streams[i] = fopen("X", "r");
        EXPECT_EQ(streams[i], REALM_STREAMS_FIRST + 8 * i);
    }
    EXPECT_EQ(fopen("X", "r"), 0);
    // With a gap in the middle of the table, the next fopen takes the freed record again.
    dos_realm_fclose(streams[1]);
    EXPECT_EQ(fopen("X", "r"), streams[1]);
}

TEST_F(RealmFiles, PrintMessage)
{
    text(0x0400, "Disk full");
    testing::internal::CaptureStderr();
    // The text is read from DS up to its ending zero; the prefix and the line end are added on the
    // way out.
    dos_realm_print_message(0x0400);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "realm: Disk full\n");
}

} // namespace
