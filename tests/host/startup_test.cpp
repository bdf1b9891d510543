// The program's start from its command line, settings and environment: the
// usage text, the game's folder, the seed, the sound letter, the options,
// the cheats, the settings files' messages and the end status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/cheat_flags.h"
#include "host/game_check.h"
#include "host/host.h"
#include "machine/pc/game_files.h"
#include "os/os.h"
#include "tests/host/host_runner.h"
#include "tests/support/bytes_read.h"
#include "tests/support/game_folder.h"
#include "tests/support/mz_builder.h"
#include "tests/support/whole_game_folder.h"

namespace {

// What the game saw of the interface record.
int report_interface(HostInterface* host)
{
    stub_say("folder %s no_title %d letter %c joystick %s fast %s seed %llu date %d-%d-%d %d:%d:%d",
             host->game_folder, host->no_title, host->sound_letter, host->joystick_read ? "on" : "off",
             host->fast_poll_hint ? "yes" : "no", static_cast<unsigned long long>(host->random_seed),
             host->year, host->month, host->day, host->hour, host->minute, host->second);
    // Zero is the one result here that lets the run end with status 0; the tests below show both
    // -1 and 99 turned into exit status 1.
    return 0;
}

// A plain substring search, case and spaces included. An empty part is found in any text, so the
// table tests treat an empty expected message separately instead of passing it here.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The file's modification time an hour before the other's.
void make_older(const std::string& path, const std::string& than)
{
    // The time is taken from the other file and not from the clock, so the order holds however
    // close together the two were written and however coarse the file system's times are.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(than) - std::chrono::hours(1));
}

// No game function is set, because both runs must end before a game would start. The whole of
// standard error is compared, so a further message beside the usage text fails the test too.
TEST(HostStartUp, WithoutAGameFolderTheUsageTextAndExitTwo)
{
    HostRunner runner;
    HostRun run = runner.run({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, HOST_USAGE_TEXT);
    // A lone option gets the search too.
    run = runner.run({"/NT"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, HOST_USAGE_TEXT);
}

// The folder is not named on the command line: a file with the program's name in lower case and
// two bytes of content is enough for the search to settle on ".". The stub runs in the game's
// place, so the short file does not have to load.
TEST(HostStartUp, TheGameFolderFromTheCurrentFolder)
{
    HostRunner runner;
    runner.write_file("overture.exe", "MZ");
    runner.set_game(report_interface);
    HostRun run = runner.run({"/NT"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: folder . no_title 1 ")) << run.err;
}

// A result of -1 stands for a game that ended without an exit code. The host then looks at the
// folder, and since this one does not exist it lists the files it wants. The next test returns the
// same -1 with the files present and gets a different message.
TEST(HostStartUp, MissingFilesMessageAndExitOne)
{
    HostRunner runner;
    runner.set_game([](HostInterface*) { return -1; });
    // A mistyped absolute path is a game folder, not an option.
    HostRun run = runner.run({"/no/such/kestrune"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "tessarin: the game's files are not all in /no/such/kestrune (SUNDRY.EXE, "
                                  "NAUDIO.MRV, PIXELDRV.EXE, GLYPHS.MRV, OVERTURE.EXE, ...)\n"))
        << run.err;
    // Had the leading slash made the path an option, no folder would be left and the usage text
    // would follow.
    EXPECT_FALSE(contains(run.err, "usage:"));
}

// The counterpart of the missing files test: with the files in place, -1 must be reported as what
// it is, without sending the user after files that are there.
TEST(HostStartUp, AGameEndingWithoutACodeIsNotSentLookingForFiles)
{
    HostRunner runner;
    GameFolder game(runner.make_folder("game"));
    game.add_resident_files('A');
    game.add_program_files();
    runner.set_game([](HostInterface*) { return -1; });
    HostRun run = runner.run({game.path()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "tessarin: the game ended without reporting an exit code\n")) << run.err;
    EXPECT_FALSE(contains(run.err, "not all in")) << run.err;
}

// The game's own code goes into the message, while the process ends with 1: 99 is printed and 1 is
// returned.
TEST(HostStartUp, ASequenceEndingWithAnotherCodeExitsNonZero)
{
    HostRunner runner;
    runner.set_game([](HostInterface*) { return 99; });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "tessarin: the game ended with exit code 99\n")) << run.err;
}

// The byte count when the game function began, or -1 while nothing is recorded. It is a global
// because std::atexit takes a function without arguments, so the exit handler has no other way to
// get the value.
long long read_at_the_games_end = -1;

// Said at the exit: what the end sequence read after the game.
void say_bytes_read_at_the_exit()
{
    // A negative count on either side means there is nothing to subtract. No line is said then,
    // and the test that looks for it keeps its own -1.
    long long now = test_bytes_read();
    if (now >= 0 && read_at_the_games_end >= 0)
        stub_say("read %lld bytes after the game", now - read_at_the_games_end);
}

// A program that ends with a file error names only what it was reading;
// the host adds the game file to replace: the one its check finds failing,
// else the program's last game file (and item) as it is, else nothing.
TEST(HostStartUp, AProgramsFileErrorNamesTheGameFileToReplace)
{
    // What is done to the complete folder before the run. At most one file is changed per case, so
    // a message that names another file is an error of the check and not of the setup.
    enum class Damage { NONE, HALF_OVERTURE, HUGE_OVERTURE, SUNDRY_WITHOUT_ENTRIES, PIXELDRV_PAST_106 };
    // Which notes the game function leaves before it returns, standing for what a real program
    // last tried to open. They are independent of the damage, so a case can note a good file while
    // another one on the disk is broken.
    enum class Note {
        NOTHING,
        ITEM,
        ITEM_NOT_IN_ARCHIVE,
        MISSING_ARCHIVE,
        FIFO_ARCHIVE,
        MISSING_FILE,
        FOLDER_FILE,
        UNREADABLE_FILE,
        HELD_FILE,
        UNPRINTABLE_NAME,
        PLAIN
    };
    // The expected line is compared as a prefix of what follows the exit code's line. A case may
    // therefore stop before details that depend on the built files, as "cut short" does; an empty
    // line asks for no further output at all.
    struct Case {
        const char* label;
        Damage damage;
        Note note;
        int code;
        std::string line; // empty: no line after the exit code's
    };
    // It ends in the newline, so a case that uses it is checked up to the end of its line.
    const std::string fresh = ": replace it with a fresh copy from the release disks\n";
    // GAME before a newline stands for the run's folder and is filled in before the comparison.
    // The damage rows also note the intact GR.DAT, which shows that a file failing the check is
    // named before the last one noted. The last row repeats the cut program with code 4 and
    // expects silence. The 5368709120 bytes are 5 times 2 to the 30th, the size set below.
    const Case cases[] = {
        {"an item", Damage::NONE, Note::ITEM, 99,
         "tessarin: the program's last game file was GR.DAT (its item PICLIST)" + fresh},
        {"an archive that opens without the item", Damage::NONE, Note::ITEM_NOT_IN_ARCHIVE, 99,
         "tessarin: GR.DAT is damaged: it has no item PICLIST" + fresh},
        {"a file of its own", Damage::NONE, Note::PLAIN, 99,
         "tessarin: the program's last game file was BACK.PIC" + fresh},
        {"a missing archive", Damage::NONE, Note::MISSING_ARCHIVE, 99,
         "tessarin: MAPS.LIB is missing (the program read its item MAP.DAT from a file of its own): put a "
         "fresh copy from the release disks in GAME\n"},
        {"a FIFO in an archive's place", Damage::NONE, Note::FIFO_ARCHIVE, 99,
         "tessarin: MAPS.LIB is not a regular file (the program read its item MAP.DAT from a file of its "
         "own)" +
             fresh},
        {"a missing file", Damage::NONE, Note::MISSING_FILE, 99,
         "tessarin: TITLE.DAT is missing: put a fresh copy from the release disks in GAME\n"},
        {"a folder in a file's place", Damage::NONE, Note::FOLDER_FILE, 99,
         "tessarin: BACK.PIC is a folder, not the game's file" + fresh},
        {"a file that may not be read", Damage::NONE, Note::UNREADABLE_FILE, 99,
         "tessarin: TITLE.DAT cannot be read: Permission denied" + fresh},
        // A good file another program holds: what to do is said, and no
        // replacement is asked for.
        {"a file another program holds open", Damage::NONE, Note::HELD_FILE, 99,
         "tessarin: TITLE.DAT cannot be read: " + os_error_text(EBUSY) + "\n"},
        {"a name with control and non-ASCII bytes", Damage::NONE, Note::UNPRINTABLE_NAME, 99,
         "tessarin: A\\x1B[2J\\xE9.PIC is missing: put a fresh copy from the release disks in GAME\n"},
        {"nothing noted", Damage::NONE, Note::NOTHING, 99, ""},
        {"a program cut short", Damage::HALF_OVERTURE, Note::ITEM, 99,
         "tessarin: OVERTURE.EXE is damaged: cut short"},
        {"a program over 4 GB", Damage::HUGE_OVERTURE, Note::ITEM, 99,
         "tessarin: OVERTURE.EXE is damaged: too big for its place in memory (5368709120 bytes)" + fresh},
        {"a services header without entries", Damage::SUNDRY_WITHOUT_ENTRIES, Note::ITEM, 99,
         "tessarin: SUNDRY.EXE is damaged: its driver header has no usable entries (0 from "},
        {"a graphics header past entry 106", Damage::PIXELDRV_PAST_106, Note::ITEM, 99,
         "tessarin: PIXELDRV.EXE is damaged: its driver header has no usable entries (48 from 60)" + fresh},
        {"another code", Damage::HALF_OVERTURE, Note::ITEM, 4, ""},
    };
    for (const Case& c : cases) {
        // A new runner and folder for each case, because the damage changes the files on the disk
        // and must not reach the next case.
        HostRunner runner;
        GameFolder game(runner.make_folder("game"));
        // The folder has to pass the host's check before it is damaged. Otherwise the rows with
        // Damage::NONE would name a file that fails instead of the one the game noted.
        whole_game_folder_write(game);
        if (c.damage == Damage::HALF_OVERTURE) {
            std::filesystem::resize_file(game.file("OVERTURE.EXE"),
                                         std::filesystem::file_size(game.file("OVERTURE.EXE")) / 2);
        } else if (c.damage == Damage::HUGE_OVERTURE) {
            // Sparse: it takes no room on the disk, and goes with the folder.
            std::filesystem::resize_file(game.file("OVERTURE.EXE"), 5ull << 30);
        } else if (c.damage != Damage::NONE) {
            const char* name = c.damage == Damage::SUNDRY_WITHOUT_ENTRIES ? "SUNDRY.EXE" : "PIXELDRV.EXE";
            // Opened for both reading and writing, which patches the file in place; opening it for
            // output alone would empty it first.
            std::fstream file(game.file(name), std::ios::in | std::ios::out | std::ios::binary);
            char header[2];
            file.seekg(8);
            file.read(header, 2);
            // The word at offset 8 of an MZ file is its header's size in paragraphs of 16 bytes,
            // low byte first, so this is where the program's image begins: bytes 20 00 give 0x20 *
            // 16 = 512. The casts keep a byte of 0x80 or more from being taken as negative.
            long image = (static_cast<uint8_t>(header[0]) | static_cast<uint8_t>(header[1]) << 8) * 16;
            if (c.damage == Damage::SUNDRY_WITHOUT_ENTRIES) {
                // The word at 48 in the image is the count of entries. The seek also does what a
                // file stream needs between a read and a write.
                file.seekp(image + 48);
                // The length is given because the text consists of zero bytes, which a string
                // function would take for its end.
                file.write("\0\0", 2);
            } else {
                file.seekp(image + 46); // the first entry, 60: 48 entries reach entry 107
                // 0x3C is 60. The count stays as the file has it, 48, so the entries run from 60
                // to 60 + 48 - 1 = 107, one past 106.
                file.write("\x3C", 1);
            }
        }
        Note note = c.note;
        int code = c.code;
        // Reading is measured for the 5 GB file, where loading it before looking at its size would
        // show up as a huge count.
        bool count_reads = c.damage == Damage::HUGE_OVERTURE;
        runner.set_game([note, code, count_reads](HostInterface*) {
            if (count_reads) {
                // Taken before the notes and the return, so that everything the host's check reads
                // afterwards is in the difference. The check runs once this function has returned,
                // which is why the second count is left to the process's exit.
                read_at_the_games_end = test_bytes_read();
                std::atexit(say_bytes_read_at_the_exit);
            }
            // As the programs' opens note them: the archive's own open,
            // then the archive, then the item in it or as a file of its own.
            auto archive = [](const char* name, RegularFileOpen state) {
                mod_note_game_file(name, state);
                // The archive's note keeps just whether it opened; the reason it did not is in the
                // file's note made before it, so both calls are needed and in this order.
                mod_note_game_archive(name, state == RegularFileOpen::OPENED);
            };
            auto item_of_its_own = [](const char* name, RegularFileOpen state) {
                mod_note_game_file(name, state);
                // False says the item did not come out of the archive. Whether its own file opened
                // is told by the file's note before it.
                mod_note_game_item(name, false);
            };
            switch (note) {
            case Note::ITEM:
                archive("GR.DAT", RegularFileOpen::OPENED);
                mod_note_game_item("PICLIST", true);
                break;
            // The archive opens, the item is not in it, and no file of its own exists either. The
            // expected message blames GR.DAT and does not ask for a file called PICLIST.
            case Note::ITEM_NOT_IN_ARCHIVE:
                archive("GR.DAT", RegularFileOpen::OPENED);
                item_of_its_own("PICLIST", RegularFileOpen::MISSING);
                break;
            // MAP.DAT opens here as a file of its own, yet the expected message names MAPS.LIB:
            // the state of the archive is remembered past the later open that succeeded.
            case Note::MISSING_ARCHIVE:
            case Note::FIFO_ARCHIVE:
                archive("MAPS.LIB", note == Note::MISSING_ARCHIVE ? RegularFileOpen::MISSING
                                                                  : RegularFileOpen::NOT_REGULAR);
                item_of_its_own("MAP.DAT", RegularFileOpen::OPENED);
                break;
            case Note::MISSING_FILE:
                mod_note_game_file("TITLE.DAT", RegularFileOpen::MISSING);
                break;
            case Note::FOLDER_FILE:
                mod_note_game_file("BACK.PIC", RegularFileOpen::FOLDER);
                break;
            // The error number travels with the note, since errno may have changed by the time the
            // host writes its message. EACCES becomes "Permission denied".
            case Note::UNREADABLE_FILE:
                mod_note_game_file("TITLE.DAT", RegularFileOpen::UNREADABLE, EACCES);
                break;
            case Note::HELD_FILE:
                mod_note_game_file("TITLE.DAT", RegularFileOpen::HELD, EBUSY);
                break;
            // The name holds the raw bytes 1B and E9, and the message must spell them out as \x1B
            // and \xE9, so that a file's name cannot send control sequences to the terminal. Each
            // hex escape in the literal ends by itself, at "[" and at ".", as neither is a hex
            // digit.
            case Note::UNPRINTABLE_NAME:
                mod_note_game_file("A\x1B[2J\xE9.PIC", RegularFileOpen::MISSING);
                break;
            case Note::PLAIN:
                mod_note_game_file("BACK.PIC", RegularFileOpen::OPENED);
                break;
            case Note::NOTHING:
                break;
            }
            return code;
        });
        HostRun run = runner.run({game.path()});
        if (count_reads) {
            // A file too big for its place is refused from its size, never
            // read first: the end's check reads the other files, each at
            // most three times, and nothing of it.
            uintmax_t others = 0;
            for (const auto& entry : std::filesystem::directory_iterator(game.path())) {
                if (entry.path().filename() != "OVERTURE.EXE" && entry.is_regular_file())
                    others += entry.file_size();
            }
            long long read = -1;
            // The line comes from the exit handler, and 11 is the length of "stub: read ", which
            // leaves atoll at the number. If the line is absent, read stays -1.
            if (size_t at = run.err.find("stub: read "); at != std::string::npos)
                read = std::atoll(run.err.c_str() + at + 11);
            // Where reads cannot be counted the number is negative and the limits are not tested.
            // Where they can, a missing line fails the first check instead of passing as a low
            // count.
            if (test_bytes_read() >= 0) {
                EXPECT_GE(read, 0) << run.err;
                EXPECT_LT(read, static_cast<long long>(3 * others + 65536))
                    << c.label << ": OVERTURE.EXE was read (the other files: " << others << " bytes)";
            }
        }
        EXPECT_EQ(run.exit_code, 1) << c.label;
        std::string ended = "tessarin: the game ended with exit code " + std::to_string(c.code) + "\n";
        size_t at = run.err.find(ended);
        // An assertion that ends the test, because the substr below would start from npos plus a
        // length, which wraps round to a meaningless position.
        ASSERT_NE(at, std::string::npos) << c.label << ": " << run.err;
        std::string after = run.err.substr(at + ended.size());
        std::string line = c.line;
        // The newline in the search picks out the placeholder at the end of the line; 4 characters
        // are replaced, so the newline stays and the comparison still reaches the line's end.
        if (size_t game_at = line.find("GAME\n"); game_at != std::string::npos)
            line.replace(game_at, 4, game.path());
        // With no line expected, nothing at all may follow. Otherwise the prefix is compared,
        // which leaves room for the exit handler's line after the host's message.
        if (line.empty())
            EXPECT_EQ(after, "") << c.label;
        else
            EXPECT_EQ(after.substr(0, line.size()), line) << c.label << ": " << run.err;
        EXPECT_FALSE(contains(run.err, "not all in")) << c.label;
    }
}

// The check after a run that found no files opens nothing that could wait:
// a FIFO in a file's place is named, and the host ends.
TEST(HostStartUp, TheFileCheckNeverWaitsOnAFifo)
{
    // A null result means the system can make a FIFO; otherwise the text is the reason shown for
    // the skip.
    if (const char* why = GameFolder::cannot_make(GameFolder::Damage::FIFO))
        GTEST_SKIP() << why;
    HostRunner runner;
    GameFolder game(runner.make_folder("game"));
    game.add_resident_files('A');
    game.add_program_files();
    // Done after the folder is complete, so the FIFO is the one thing wrong with it and the
    // message can name just that file.
    game.damage("SUNDRY.EXE", GameFolder::Damage::FIFO);
    runner.set_game([](HostInterface*) { return -1; });
    // A check that waited on the FIFO would hold the run until it is killed.
    HostRun run = runner.run({game.path()}, 120);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err,
                         "tessarin: SUNDRY.EXE is not a regular file: replace it with a fresh copy from "
                         "the release disks\n"))
        << run.err;
}

// The start's check looks each file up as named and in lower case, as the
// machine's loader does: a lower-case copy of the game folder starts, and
// its damaged file is named as the game names it.
TEST(HostStartUp, TheFileCheckFindsTheGameFilesInEitherCase)
{
    using Damage = GameFolder::Damage;
    // A resident driver whose header gives the programs entry 0 alone (the
    // first entry's number at 46, the count's word at 48).
    std::vector<uint8_t> image(64, 0x90);
    image[46] = 0;
    image[48] = 1;
    image[49] = 0;
    // One driver serves for the three resident files, so their contents are alike and a case
    // differs from the whole folder just by its damage.
    const std::vector<uint8_t> driver = MzBuilder().image(image).entry(0, 0).stack(0, 0x100).build();
    // The damaged name is the one on the disk and may be in lower case, while the expected text
    // has the name in upper case, as the game asks for it.
    struct Case {
        const char* label;
        bool lower_case;
        const char* damaged; // as it stands in the folder; null: nothing
        Damage damage;
        std::string what; // empty: every file loads
    };
    // In the two whole rows the Damage value has no effect on the folder, since no file is named.
    // In the last row pixeldrv.exe would load, but the upper-case name is looked up first and
    // exists, so its failure is the one reported.
    const Case cases[] = {
        {"whole", false, nullptr, Damage::MISSING, ""},
        {"whole, in lower case", true, nullptr, Damage::MISSING, ""},
        {"an empty driver", false, "PIXELDRV.EXE", Damage::EMPTY, "PIXELDRV.EXE is empty (0 bytes)"},
        {"an empty driver, in lower case", true, "pixeldrv.exe", Damage::EMPTY,
         "PIXELDRV.EXE is empty (0 bytes)"},
        // Nothing of its name: the file is put in the folder, not replaced.
        {"a missing driver, in lower case", true, "pixeldrv.exe", Damage::MISSING, "PIXELDRV.EXE is missing"},
        {"a folder for the title, in lower case", true, "overture.exe", Damage::FOLDER,
         "OVERTURE.EXE is a folder, not the game's file"},
        // The name as given that is there but does not open is the one to name.
        {"a folder of the name as given beside a lower-case copy", true, "PIXELDRV.EXE", Damage::FOLDER,
         "PIXELDRV.EXE is a folder, not the game's file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The check is called directly in the test's own process here, without a runner, so
        // anything it keeps between calls lasts from case to case.
        GameFolder game;
        game.add_resident_files('A', c.lower_case);
        game.add_program_files(c.lower_case);
        for (const char* name : {"SUNDRY.EXE", "AAUDIO.MRV", "PIXELDRV.EXE"}) {
            std::string stored = name;
            if (c.lower_case)
                std::transform(stored.begin(), stored.end(), stored.begin(),
                               [](char ch) { return static_cast<char>(std::tolower(ch)); });
            game.write(stored, driver);
        }
        // The damage comes last; writing the drivers after it would put a good file back in the
        // damaged one's place.
        if (c.damaged)
            game.damage(c.damaged, c.damage);
        GameFilesFault fault;
        // The result is true when a file fails, and the whole folders must return false.
        EXPECT_EQ(host_game_files_fault(game.path().c_str(), 'A', &fault), !c.what.empty());
        EXPECT_EQ(fault.what, c.what);
        // The file's name is the first word of the text: in "PIXELDRV.EXE is empty (0 bytes)" the
        // first space is at 12, which gives "PIXELDRV.EXE". For a whole folder find returns npos
        // and the expected name is empty as well.
        EXPECT_EQ(fault.file, c.what.substr(0, c.what.find(' ')));
        EXPECT_FALSE(fault.sound_driver);
        // With no note left there is no last game file to fall back on, so the text below can come
        // from the folder's check alone, and a whole folder gives no text.
        mod_game_file_note_reset();
        // A file that is not there is to be put in the folder, which the message names; one that
        // is there but fails is to be replaced.
        const std::string remedy = c.damage == Damage::MISSING
                                       ? "put a fresh copy from the release disks in " + game.path()
                                       : std::string("replace it with a fresh copy from the release disks");
        EXPECT_EQ(host_game_file_to_replace(game.path().c_str(), 'A'),
                  c.what.empty() ? "" : "tessarin: " + c.what + ": " + remedy + "\n");
    }
}

TEST(HostStartUp, OptionsAndSoundLetters)
{
    // The message may be empty, and then nothing is asked of the host's own lines. The expected
    // text is looked for in the line report_interface says.
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
        std::string message;
    };
    const std::string letter_message = "tessarin: the reconstruction has the AdLib's sound driver (/AA), the "
                                       "IBM speaker's (/AI), Tandy's (/AT), "
                                       "the MT-32's (/AR) or none (/AN)\n";
    // Options are taken in either case and from left to right, so /j undoes the /NJ before it. A
    // dash works for the sound letter, as -at gives T, but -NT leaves no_title at 0. An unknown
    // letter does not keep the one before it: /AN and then /AX ends at A, with the message.
    const Case cases[] = {
        {{"."}, "no_title 0 letter A joystick on", ""},
        {{".", "/nt", "/ai"}, "no_title 1 letter I joystick on", ""},
        {{".", "-NT", "-at"}, "no_title 0 letter T joystick on", ""},
        {{".", "/nj"}, "letter A joystick off", ""},
        {{".", "/NJ", "/j"}, "letter A joystick on", ""},
        {{".", "/AN", "/AX"}, "letter A", letter_message},
        {{".", "/ar"},
         "letter A",
         "tessarin: no MT-32 emulation (libmt32emu was not found)\ntessarin: the AdLib's sound instead\n"},
    };
    for (const Case& c : cases) {
        HostRunner runner;
        runner.set_game(report_interface);
        HostRun run = runner.run(c.arguments);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // back() is the option under test and labels the failure; it is valid because every case
        // has at least the folder ".".
        EXPECT_TRUE(contains(run.err, c.expected)) << c.arguments.back() << ": " << run.err;
        if (!c.message.empty()) {
            EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        }
    }
}

TEST(HostStartUp, TheSeedLineAndItsSources)
{
    // A null seed leaves the variable unset, which is not the same as a seed of 0: the table has
    // both.
    struct Case {
        const char* seed; // null: not set
        const char* ini;
        bool fast;
        std::string line;
    };
    // The variable wins over the settings file, and 0 counts as a seed there, so it also beats
    // "clock". Fast mode gives seed 0 in spite of the file's 1234. The line prints the seed in
    // decimal whatever form it was given in: 0x10 is reported as 16.
    const Case cases[] = {
        {"0x10", "", false, "tessarin: random seed 16 (TESSARIN_SEED=16 repeats it)\n"},
        {"0", "[AdditionalFeatures]\nrandom_seed = clock\n", false,
         "tessarin: random seed 0 (TESSARIN_SEED=0 repeats it)\n"},
        {nullptr, "[AdditionalFeatures]\nrandom_seed = 1234\n", false,
         "tessarin: random seed 1234 (TESSARIN_SEED=1234 repeats it)\n"},
        {nullptr, "[AdditionalFeatures]\nrandom_seed = 1234\n", true,
         "tessarin: random seed 0 (TESSARIN_SEED=0 repeats it)\n"},
        // A seed that is no number is named; the settings' seed stands.
        {"12abc", "[AdditionalFeatures]\nrandom_seed = 1234\n", false,
         "tessarin: TESSARIN_SEED: \"12abc\" is not a seed (a number from 0 to 18446744073709551615, 0x for "
         "hexadecimal): not used\ntessarin: random seed 1234 (TESSARIN_SEED=1234 repeats it)\n"},
    };
    for (const Case& c : cases) {
        HostRunner runner;
        runner.write_file("Tessarin.ini", c.ini);
        if (c.seed)
            runner.set_env("TESSARIN_SEED", c.seed);
        if (c.fast)
            runner.set_env("TESSARIN_FAST", "");
        runner.set_game(report_interface);
        HostRun run = runner.run({"."});
        EXPECT_TRUE(contains(run.err, c.line)) << run.err;
    }
}

// The settings file asks for skip_title, so no_title 0 in the expected line proves it was not
// used. Seed 0 and a fixed noon date take the clock out of the run, which lets two fast runs start
// alike.
TEST(HostStartUp, FastModeFixesTheDateAndInstallsTheHint)
{
    HostRunner runner;
    runner.set_env("TESSARIN_FAST", "1");
    runner.write_file("Tessarin.ini", "[General]\nskip_title = true\n");
    runner.set_game(report_interface);
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "no_title 0 letter A joystick on fast yes seed 0 date 1989-10-25 12:0:0"))
        << run.err;
    // The settings files are not read in fast mode.
    EXPECT_FALSE(contains(run.err, "settings from"));
}

TEST(HostStartUp, CheatsFromTheEnvironment)
{
    HostRunner runner;
    // Commas, spaces and the two together separate the entries, and a name without a number sets
    // 1. max_honorx must not pass for max_honor, so names are compared whole. An entry that is
    // refused does not stop those after it: faster_troops comes last and is still set.
    runner.set_env("TESSARIN_CHEATS", "walk_map=8, max_honor max_honorx,stealth=x faster_troops=20");
    runner.set_game([](HostInterface*) {
        // The flags are read inside the game function, after the host has applied the variable.
        // walk_map=8 also reaches the cheat menu's own block, where it stands as 3.
        stub_say("walk_map %d level %d max_honor %d stealth %d faster_troops %d", cheat_flags.walk_map,
                 cheat_menu_block.values[6], cheat_flags.max_honor, cheat_flags.stealth,
                 cheat_flags.faster_troops);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "tessarin: TESSARIN_CHEATS: no cheat \"max_honorx\"\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: TESSARIN_CHEATS: \"stealth=x\" has no number after '='\n"));
    EXPECT_TRUE(contains(run.err, "tessarin: TESSARIN_CHEATS: faster_troops=20 is clamped to 8 (1 to 8)\n"));
    // A number out of range is brought to the nearest limit, 20 to 8, while one that cannot be
    // read leaves its flag at 0, as with stealth=x.
    EXPECT_TRUE(contains(run.err, "stub: walk_map 8 level 3 max_honor 1 stealth 0 faster_troops 8"))
        << run.err;
}

TEST(HostStartUp, SettingsFilesWithTheirMessagesAndPrecedence)
{
    HostRunner runner;
    runner.write_file("Tessarin.ini", "[General]\nvolume = 16\nskip_title = yes\n[general]\nsound = tandy\n");
    runner.set_game(report_interface);
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "tessarin: Tessarin.ini:2: bad value '16' for 'volume' (kept as it was)\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: Tessarin.ini:4: unknown section [general]\n"));
    EXPECT_TRUE(contains(run.err, "tessarin: Tessarin.ini:5: 'sound' outside a known section\n"));
    EXPECT_TRUE(contains(run.err, "tessarin: settings from Tessarin.ini\n"));
    // skip_title = yes arrives as no_title 1, and the letter stays A because the tandy line stood
    // under the unknown section.
    EXPECT_TRUE(contains(run.err, "no_title 1 letter A"));

    // A newer Tessarin.cfg wins over the .ini; the option over both.
    runner.write_file("Tessarin.cfg", "[General]\nsound = speaker\n");
    // The times are set explicitly because two files written one after the other may carry the
    // same time, and the choice between them rests on which is newer.
    make_older(runner.path("Tessarin.ini"), runner.path("Tessarin.cfg"));
    run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "tessarin: the in-game menu's settings from Tessarin.cfg\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "letter I"));
    // The same two files again, now with an option: the .cfg gave I, and /AT must turn it into T.
    run = runner.run({".", "/AT"});
    EXPECT_TRUE(contains(run.err, "letter T"));

    // An older one is ignored.
    make_older(runner.path("Tessarin.cfg"), runner.path("Tessarin.ini"));
    run = runner.run({"."});
    EXPECT_FALSE(contains(run.err, "in-game menu's settings")) << run.err;
    EXPECT_TRUE(contains(run.err, "letter A"));
}

// Files a user may find in a settings file's place, and the texts editors
// write: each gets its message, and none holds the start.
TEST(HostStartUp, SettingsFilesOfEveryKind)
{
    // How the file under test is made. Apart from TEXT, each kind must be skipped as a whole, even
    // where its text would be valid settings.
    enum class Make { TEXT, FOLDER, FIFO, DEV_ZERO, UNREADABLE, BIG };
    // The settings text is what the game function reports. Volume 15 and skip 0 are the values
    // without a file, so a skipped file must leave both.
    struct Case {
        const char* label;
        const char* name;
        Make make;
        std::string text;
        std::string message; // a part of standard error; empty: no "tessarin: Tessarin" line
        std::string settings;
    };
    // The value of 300 characters passes the limit of 255. The volume on the next line shows that
    // the reader goes on at the following line and does not take the rest of the long value for a
    // line of its own.
    const std::string long_value = "[General]\nmt32_roms = " + std::string(300, 'r') + "\nvolume = 3\n";
    // Without a Tessarin.ini the .cfg is looked for in the game's folder, here ".", so its
    // messages carry the joined path while those for the .ini have the bare name. The text with a
    // NUL is put together from pieces, because a string made from one literal would end at the
    // NUL. Its line is dropped, so volume stays 15, but skip_title after it is read.
    const Case cases[] = {
        {"a folder", "Tessarin.ini", Make::FOLDER, "",
         "tessarin: Tessarin.ini is a folder, not a settings file: skipped\n", "volume 15 skip 0"},
        {"a folder .cfg", "Tessarin.cfg", Make::FOLDER, "",
         "tessarin: " + os_join(".", "Tessarin.cfg") + " is a folder, not a settings file: skipped\n",
         "volume 15 skip 0"},
        {"a FIFO", "Tessarin.ini", Make::FIFO, "", "tessarin: Tessarin.ini is not a regular file: skipped\n",
         "volume 15 skip 0"},
        {"/dev/zero", "Tessarin.ini", Make::DEV_ZERO, "",
         "tessarin: Tessarin.ini is not a regular file: skipped\n", "volume 15 skip 0"},
        {"unreadable .cfg", "Tessarin.cfg", Make::UNREADABLE, "[General]\nvolume = 3\n",
         "tessarin: " + os_join(".", "Tessarin.cfg") + " cannot be read: Permission denied: skipped\n",
         "volume 15 skip 0"},
        {"over 1 MB", "Tessarin.ini", Make::BIG, "", "tessarin: Tessarin.ini is larger than 1 MB: skipped\n",
         "volume 15 skip 0"},
        {"a BOM", "Tessarin.ini", Make::TEXT, "\xEF\xBB\xBF[General]\nvolume = 3\nskip_title = yes\n", "",
         "volume 3 skip 1"},
        {"CR LF", "Tessarin.ini", Make::TEXT, "[General]\r\nvolume = 4\r\nskip_title = yes\r\n", "",
         "volume 4 skip 1"},
        {"CR only", "Tessarin.ini", Make::TEXT, "[General]\rvolume = 5\rskip_title = yes\r", "",
         "volume 5 skip 1"},
        {"a NUL", "Tessarin.ini", Make::TEXT,
         std::string("[General]\nvolume = 6") + '\0' + "\nskip_title = yes\n",
         "tessarin: Tessarin.ini:2: a NUL byte in the line (the line is ignored)\n", "volume 15 skip 1"},
        {"a long value", "Tessarin.ini", Make::TEXT, long_value,
         "tessarin: Tessarin.ini:2: the value of 'mt32_roms' is longer than 255 characters (kept as it "
         "was)\n",
         "volume 3 skip 0 roms 0"},
    };
    // Gives the reason a kind of file cannot be made on this system, or null if it can.
    auto cannot_make = [](Make make) -> const char* {
        if (make == Make::FIFO)
            return GameFolder::cannot_make(GameFolder::Damage::FIFO);
        if (OS_WINDOWS && make == Make::DEV_ZERO)
            return "Windows has no /dev/zero to link to";
        if (OS_WINDOWS && make == Make::UNREADABLE)
            return "Windows' runner has no other user id to run the host as, and the file's owner reads it";
        return nullptr;
    };
    // Collects the cases this system cannot make. The others still run, and the test is marked as
    // skipped at its end with the list, so a gap in the coverage is visible.
    CasesLeftOut left_out;
    for (const Case& c : cases) {
        if (!left_out.makes(cannot_make(c.make), c.label))
            continue;
        HostRunner runner;
        // Root reads every file: the run gives up root for nobody's id.
        if (c.make == Make::UNREADABLE)
            runner.set_user(65534);
        std::string path = runner.path(c.name);
        switch (c.make) {
        case Make::TEXT:
        case Make::UNREADABLE:
            runner.write_file(c.name, c.text);
            // The rights go after the text is written; with none left, an owner without root could
            // not open the file to write it.
            if (c.make == Make::UNREADABLE)
                std::filesystem::permissions(path, std::filesystem::perms::none);
            break;
        case Make::FOLDER:
            runner.make_folder(c.name);
            break;
        case Make::FIFO:
            // Without the FIFO the case would test a missing file instead, so the test ends here.
            ASSERT_EQ(os_make_fifo(path.c_str()), 0);
            break;
        case Make::DEV_ZERO:
            // The link leads to a device that never reaches an end. The host has to judge what the
            // link points to before it reads, or the run would not finish.
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case Make::BIG:
            // The first two lines are 21 bytes, so the file is 21 bytes over 1 MB. They are valid
            // settings, and the expected volume of 15 shows that nothing is used from a file that
            // is too large.
            runner.write_file(c.name, "[General]\nvolume = 3\n" + std::string(1024 * 1024, ';'));
            break;
        }
        runner.set_game([](HostInterface*) {
            // %zu is not in the format checks of Windows' printf.
            stub_say("volume %d skip %d roms %u", host_settings.volume, host_settings.skip_title,
                     static_cast<unsigned>(std::strlen(host_settings.mt32_roms)));
            return 0;
        });
        HostRun run = runner.run({"."}, 10);
        EXPECT_EQ(run.exit_code, 0) << c.label << ": " << run.err;
        if (c.message.empty()) {
            // The colon after the name marks a message about a line of the file. The line saying
            // that settings were read from it has other words before the name and is allowed.
            EXPECT_FALSE(contains(run.err, "tessarin: Tessarin.ini:")) << c.label << ": " << run.err;
        } else {
            EXPECT_TRUE(contains(run.err, c.message)) << c.label << ": " << run.err;
            // GAMEDIR "." names the same file once more: one line for it.
            EXPECT_FALSE(contains(run.err, os_join(".", "Tessarin.ini"))) << c.label << ": " << run.err;
        }
        EXPECT_TRUE(contains(run.err, "stub: " + c.settings)) << c.label << ": " << run.err;
        // What was skipped is not said to be read.
        if (c.make != Make::TEXT) {
            // Left out for TEXT, where the file does count as read even if one of its lines was
            // refused.
            EXPECT_FALSE(contains(run.err, std::string("settings from ") + c.name)) << c.label;
        }
    }
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

// The sound letter N can come from the game folder's file alone: there is no .ini in the current
// folder and no option on the command line.
TEST(HostStartUp, WithoutTessarinIniTheCfgInTheGameFolder)
{
    HostRunner runner;
    runner.make_folder("game");
    runner.write_file("game/Tessarin.cfg", "[General]\nsound = none\n");
    runner.set_game(report_interface);
    HostRun run = runner.run({"game"});
    // os_join gives the separator of the system the test runs on. The newline is part of the
    // joined name so that the line must end right after the file's.
    EXPECT_TRUE(
        contains(run.err, "tessarin: the in-game menu's settings from " + os_join("game", "Tessarin.cfg\n")))
        << run.err;
    EXPECT_TRUE(contains(run.err, "letter N"));
}

// Copies killed while they wrote leave their temporaries: the start
// removes those of the game folder's saves and of Tessarin.cfg before the
// game runs. Fast mode, which touches no settings file, leaves Tessarin.cfg's.
TEST(HostStartUp, TheStartRemovesWhatKilledCopiesLeft)
{
    // The two rounds differ in fast mode and in one expected name, the current folder's
    // Tessarin.cfg temporary.
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "settings");
        HostRunner runner;
        runner.make_folder("game");
        // With the .ini here, the .cfg in use is the one beside it, so game/Tessarin.cfg's
        // temporary stays in both rounds. Two more must stay: notes.text is no save, and .part is
        // not a temporary's ending. lives.dat has the form with "-2" after the number, which is to
        // be removed too.
        runner.write_file("Tessarin.ini", "[General]\n");
        // 2147483000 is above any process id the system hands out.
        for (const char* name : {"game/GAMES.SAV.2147483000.tmp", "game/lives.dat.2147483000-2.tmp",
                                 "Tessarin.cfg.2147483000.tmp", "game/Tessarin.cfg.2147483000.tmp",
                                 "game/notes.text.2147483000.tmp", "game/GAMES.SAV.2147483000.part"})
            runner.write_file(name, "x");
        if (fast)
            runner.set_env("TESSARIN_FAST", "1");
        // The folders are listed from inside the game function, which proves that the removal was
        // over before the game began. The relative names work because the run's current folder is
        // the runner's.
        runner.set_game([](HostInterface*) {
            std::vector<std::string> left;
            for (const char* folder : {".", "game"}) {
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    std::string name = entry.path().filename().string();
                    if (name.find(".2147483000") != std::string::npos)
                        left.push_back(std::string(folder) + "/" + name);
                }
            }
            // A directory is listed in no fixed order, so the names are sorted to match one
            // expected line. The order is by byte: "." comes before "game", and capitals before
            // small letters, which puts Tessarin.cfg ahead of notes.text.
            std::sort(left.begin(), left.end());
            std::string text;
            for (const std::string& name : left)
                text += " " + name;
            stub_say("left%s", text.c_str());
            return 0;
        });
        HostRun run = runner.run({"game"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // "left" is followed at once by the names, and the newline closes the list, so both a
        // missing name and an extra one fail.
        EXPECT_TRUE(contains(run.err, std::string("stub: left") +
                                          (fast ? " ./Tessarin.cfg.2147483000.tmp" : "") +
                                          " game/GAMES.SAV.2147483000.part game/Tessarin.cfg.2147483000.tmp"
                                          " game/notes.text.2147483000.tmp\n"))
            << run.err;
    }
}

// SDL takes its audio driver from this variable, and an unknown name makes the audio fail to
// start. That must cost the sound and nothing else: the game still runs, sees device 0, and the
// run ends with 0.
TEST(HostStartUp, AnAudioSystemThatCannotStartRunsSilent)
{
    HostRunner runner;
    runner.set_env("SDL_AUDIODRIVER", "no-such-driver");
    runner.set_game([](HostInterface*) {
        stub_say("audio device %u", audio_device);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.err, "tessarin: no sound: ")) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: audio device 0"));
}

// Unlike a failed audio start, this ends the run, since the game has nowhere to draw.
TEST(HostStartUp, AWindowThatCannotBeCreatedIsReported)
{
    HostRunner runner;
    runner.set_env("SDL_VIDEODRIVER", "offscreen-no-such");
    runner.set_game(report_interface);
    HostRun run = runner.run({"."});
    // Either SDL cannot start at all, or the window cannot be made: a
    // message and exit 1 both ways, and the game never runs.
    EXPECT_EQ(run.exit_code, 1);
    // Just the prefix is checked, because the rest depends on which of the two steps failed.
    EXPECT_TRUE(contains(run.err, "tessarin: ")) << run.err;
    // report_interface would have said a line starting with "stub:", so its absence shows that the
    // game function was not called.
    EXPECT_FALSE(contains(run.err, "stub:"));
}

// The dummy driver shows nothing: the run makes no renderer, and the one a
// window gets waits for no refresh.
TEST(HostStartUp, TheRendererWaitsForNoRefresh)
{
    HostRunner runner;
    runner.set_game([](HostInterface*) {
        // Said before host_renderer_open, as the 0 has to show that the start made no renderer by
        // itself; after the call it would say nothing about that.
        stub_say("headless %d renderer %d", host_headless ? 1 : 0, host_renderer ? 1 : 0);
        host_renderer_open();
        SDL_RendererInfo info;
        SDL_GetRendererInfo(host_renderer, &info);
        // The flags come from SDL's description of the renderer that was made, not from what was
        // asked for. With the vsync flag set, presenting a frame could wait for the display's
        // refresh.
        stub_say("vsync %d", (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: headless 1 renderer 0")) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: vsync 0")) << run.err;
}

} // namespace
