// The operating system's layer where the systems differ: names in any
// letters, the paths Windows has (a drive, backslashes, past 260
// characters, a folder named like a device), a file another program has
// open, a folder opened as a file, the tests' own processes, temporary
// folder and file-size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/pc/game_files.h"
#include "os/os.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/test_child.h"

namespace {

using OsLayer = MachineTest;

// A failed ASSERT leaves this function only, not the test that called it, and it needs a function
// that returns void. The binary mode keeps Windows from changing line ends, so sizes stay exact.
void write_all(const std::string& path, const std::string& text)
{
    std::FILE* out = os_fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << "cannot make the file " << path << ": " << os_error_text(errno);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// The file's bytes through the game's own open, or "(not opened)".
std::string read_all(const std::string& path)
{
    OsOpen why = OsOpen::MISSING;
    int error = 0;
    std::FILE* in = os_open_regular(path.c_str(), &why, &error);
    if (in == nullptr)
        return "(not opened)";
    std::string text;
    // The character is held in an int because EOF lies outside the range of a byte; in a char, a
    // byte FFh could be taken for the end of the file.
    for (int c; (c = std::fgetc(in)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(in);
    return text;
}

std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    // An EXPECT, because an ASSERT does not compile in a function that returns a value. The names
    // are then sorted, as a folder lists them in no fixed order.
    EXPECT_TRUE(os_list_folder(folder.c_str(), &names)) << folder;
    std::sort(names.begin(), names.end());
    return names;
}

// What the game does with a file in a folder: written, listed, opened,
// replaced through a temporary beside it, and removed.
void check_a_file_in(const std::string& folder, const std::string& name, char separator = '/')
{
    SCOPED_TRACE(folder + separator + name);
    const std::string file = folder + separator + name, temporary = file + ".1.tmp";
    write_all(file, "old");
    // The whole list is compared, so an entry such as "." or ".." or a name in changed letters
    // would fail here.
    EXPECT_EQ(listing(folder), std::vector<std::string>{name});
    EXPECT_EQ(read_all(file), "old");
    OsStatus status;
    EXPECT_EQ(os_status(file.c_str(), &status), 0);
    EXPECT_EQ(status.kind, OsKind::FILE);
    EXPECT_EQ(status.size, 3);
    // "new" is as long as "old", so the size could not tell the two apart; the contents are read
    // back for that reason.
    write_all(temporary, "new");
    EXPECT_EQ(os_replace(temporary.c_str(), file.c_str()), 0);
    EXPECT_EQ(read_all(file), "new");
    // The replace is a move: the temporary's name must be gone and the file alone be left.
    EXPECT_EQ(listing(folder), std::vector<std::string>{name});
    EXPECT_EQ(os_remove(file.c_str()), 0);
    // The folder ends empty, and callers rely on it: they check the next name in the same folder,
    // where a leftover would spoil the listing.
    EXPECT_EQ(listing(folder), std::vector<std::string>{});
}

TEST_F(OsLayer, ANameInAnyLettersOpensListsAndIsReplaced)
{
    GameFolder folder;
    // The names go from accented Latin letters to Greek, Japanese and an emoji. The last lies
    // above U+FFFF and takes two units in UTF-16, the form Windows keeps names in.
    const std::string names[] = {"Spielstände", "Ωμέγα.SAV", "名前.DAT", "Würfel 🎲"};
    for (const std::string& name : names)
        check_a_file_in(folder.path(), name);
    // A folder so named holds the game's files as well.
    const std::string inner = folder.file(names[0]);
    ASSERT_EQ(os_make_folder(inner.c_str()), 0);
    EXPECT_TRUE(os_is_folder(inner.c_str()));
    check_a_file_in(inner, "GAMES.SAV");
    EXPECT_EQ(os_remove_folder(inner.c_str()), 0);
}

TEST_F(OsLayer, APathWithADriveLetterAndBackslashes)
{
    GameFolder folder;
    if (!OS_WINDOWS) {
        // Elsewhere a backslash is a letter of a name like any other.
        EXPECT_FALSE(os_is_separator('\\'));
        check_a_file_in(folder.path(), "SAVE\\GAMES.SAV");
        GTEST_SKIP() << "drive letters and backslashes are Windows's; here a backslash is a letter of a name";
    }
    std::string path = std::filesystem::absolute(std::filesystem::path(folder.path())).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    // The length comes first because the next check reads the first three characters.
    ASSERT_GE(path.size(), 3u);
    ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\')
        << path;
    EXPECT_TRUE(os_is_folder(path.c_str())) << path;
    check_a_file_in(path, "GAMES.SAV", '\\');
    // The answer is an index. The backslash was added right behind the path, so it stands at
    // path.size().
    EXPECT_EQ(os_last_separator(path + "\\GAMES.SAV"), path.size());
    // The game finds its programs there.
    std::FILE* file = os_fopen((path + "\\GAME.EXE").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> program = GameFolder::small_program(4, 1);
    std::fwrite(program.data(), 1, program.size(), file);
    std::fclose(file);
    EXPECT_EQ(mod_game_file_fault(path.c_str(), "GAME.EXE", 0x2000, LOAD_LIMIT_CONVENTIONAL, false), "");
}

TEST_F(OsLayer, APathLongerThan260Characters)
{
    GameFolder folder;
    std::vector<std::string> levels;
    std::string deep = folder.path();
    // Each round adds 61 characters, a slash and a name of 60, until the path has at least 300.
    // From a start of 40 it goes 101, 162, 223, 284, 345: five folders. No single name is long;
    // the path as a whole is.
    while (deep.size() < 300) {
        deep += "/" + std::string(60, static_cast<char>('a' + levels.size()));
        ASSERT_EQ(os_make_folder(deep.c_str()), 0) << deep.size() << " characters";
        levels.push_back(deep);
    }
    check_a_file_in(deep, "GAMES.SAV");
    // An empty program is a fault that can be reported only after the file was found, so this
    // message shows that the long path was followed to its end.
    write_all(deep + "/GAME.EXE", "");
    EXPECT_EQ(mod_game_file_fault(deep.c_str(), "GAME.EXE", 0x2000, LOAD_LIMIT_CONVENTIONAL, false),
              "GAME.EXE is empty (0 bytes)");
    EXPECT_EQ(os_remove((deep + "/GAME.EXE").c_str()), 0);
    // Deepest first, so that each folder is empty when its turn comes.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        EXPECT_EQ(os_remove_folder(level->c_str()), 0) << level->size() << " characters";
    EXPECT_EQ(listing(folder.path()), std::vector<std::string>{});
}

// Windows reads CON, NUL, AUX, COM1, LPT1 as devices in any folder; the
// game's folder may still be named so.
TEST_F(OsLayer, AFolderNamedLikeADeviceHoldsTheGamesFiles)
{
    GameFolder folder;
    // Both cases of letters are here, since Windows reads device names without regard to them.
    for (const char* device : {"CON", "NUL", "aux", "COM1", "lpt1"}) {
        SCOPED_TRACE(device);
        const std::string inner = folder.file(device);
        ASSERT_EQ(os_make_folder(inner.c_str()), 0);
        EXPECT_TRUE(os_is_folder(inner.c_str()));
        // The folder must be listed under the plain name it was given, whatever form of the path
        // the layer uses to reach it.
        EXPECT_EQ(listing(folder.path()), std::vector<std::string>{device});
        check_a_file_in(inner, "GAMES.SAV");
        // Two bytes hold the signature of a DOS program and nothing of the header that follows it,
        // so the file is reported as damaged rather than missing.
        write_all(inner + "/GAME.EXE", "MZ");
        EXPECT_EQ(mod_game_file_fault(inner.c_str(), "GAME.EXE", 0x2000, LOAD_LIMIT_CONVENTIONAL, false),
                  "GAME.EXE is damaged: not a DOS program (2 bytes)");
        EXPECT_EQ(os_remove((inner + "/GAME.EXE").c_str()), 0);
        EXPECT_EQ(os_remove_folder(inner.c_str()), 0);
    }
}

// Windows does not replace a file another program has open (or a handle
// of this one opened without sharing): the old file stays, and the error
// says what to do; once it is closed the replace goes through. POSIX
// replaces the name under the reader at once.
TEST_F(OsLayer, AFileAnotherProgramHasOpenIsNotReplacedOnWindows)
{
    GameFolder folder;
    const std::string file = folder.file("GAMES.SAV"), temporary = file + ".1.tmp";
    for (bool other_program : {true, false}) {
        SCOPED_TRACE(other_program ? "another program" : "a handle held alone");
        write_all(file, "old");
        write_all(temporary, "new");
        std::unique_ptr<TestChild> reader;
        int held = -1;
        if (other_program) {
            reader = std::make_unique<TestChild>(std::vector<std::string>{"hold", file});
            // Waits until the child reports that it has the file open. Without this the replace
            // below could come first and go through.
            ASSERT_EQ(reader->line(), "open");
        } else {
            ASSERT_GE(held = os_hold_file(file.c_str()), 0);
        }
        // The error comes back as the return value, so the check does not depend on errno staying
        // untouched.
        int error = os_replace(temporary.c_str(), file.c_str());
        if (OS_WINDOWS) {
            EXPECT_EQ(error, EBUSY);
            EXPECT_EQ(read_all(file), "old");
            EXPECT_EQ(read_all(temporary), "new");
            EXPECT_EQ(os_error_text(error),
                      "another program holds it open: close that program and try again");
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(read_all(file), "new");
        }
        // One of the two holders exists in each pass, and it has to let go before the file is
        // replaced again or written in the next pass.
        reader.reset();
        if (held >= 0)
            os_close(held);
        // On POSIX the first replace has already used up the temporary, so there is nothing left
        // to repeat.
        if (OS_WINDOWS) {
            EXPECT_EQ(os_replace(temporary.c_str(), file.c_str()), 0) << "once it is closed";
            EXPECT_EQ(read_all(file), "new");
        }
        EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"GAMES.SAV"});
    }
}

TEST_F(OsLayer, AnOpenSaysWhatStandsUnderTheName)
{
    GameFolder folder;
    folder.write("FILE.DAT", {1});
    std::filesystem::create_directory(folder.file("FOLDER.DAT"));
    struct Case {
        const char* name;
        OsOpen why;
        OsKind kind;
    } cases[] = {
        {"FILE.DAT", OsOpen::OPENED, OsKind::FILE},
        {"FOLDER.DAT", OsOpen::FOLDER, OsKind::FOLDER},
        {"NONE.DAT", OsOpen::MISSING, OsKind::MISSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start with values that no case expects, so a call that leaves them unwritten fails.
        OsOpen why = OsOpen::UNREADABLE;
        int error = -1;
        std::FILE* file = os_open_regular(folder.file(c.name).c_str(), &why, &error);
        EXPECT_EQ(file != nullptr, c.why == OsOpen::OPENED);
        if (file != nullptr)
            std::fclose(file);
        EXPECT_EQ(why, c.why);
        // A folder brings no error number; the reason stands in why alone. For a missing file the
        // two agree: MISSING and ENOENT.
        EXPECT_EQ(error, c.why == OsOpen::MISSING ? ENOENT : 0);
        OsStatus status;
        EXPECT_EQ(os_status(folder.file(c.name).c_str(), &status), c.kind == OsKind::MISSING ? ENOENT : 0);
        // Checked for the missing name too: os_status fills in the kind even when it returns an
        // error.
        EXPECT_EQ(status.kind, c.kind);
    }
}

// A child's output, errors and exit code come back; one that is killed is
// gone, and one that runs is not.
TEST_F(OsLayer, AChildProcessRunsEndsAndIsKilled)
{
    std::string output;
    // The child is this test program itself, started with a flag and the parent's process number.
    // A role it does not know makes it print a line and end with 2.
    EXPECT_EQ(os_run({os_program_path(), "--tessarin-test-child", std::to_string(os_process_id()), "none"},
                     &output),
              2);
    EXPECT_EQ(output, "no such test child role: none\n");
    // A program that cannot be started gives -1, which keeps it apart from one that ran and ended
    // with a code of its own.
    EXPECT_EQ(os_run({"no-such-program-here"}, &output), -1);

    TestChild child({"wait"});
    ASSERT_GT(child.pid(), 0);
    // A copy of the number, so that the last check asks about the process and not about the object
    // that was told to kill it.
    long pid = child.pid();
    EXPECT_FALSE(os_process_gone(pid));
    EXPECT_FALSE(os_process_other_program(pid)) << "a copy of this program";
    child.kill();
    EXPECT_TRUE(os_process_gone(pid));
}

TEST_F(OsLayer, ATemporaryFolderIsMadeInTmpdir)
{
    GameFolder root;
    const char* before = os_getenv("TMPDIR");
    // The text is copied because setenv may make the pointer from getenv invalid.
    const std::string kept = before != nullptr ? before : "";
    ASSERT_EQ(os_setenv("TMPDIR", root.path().c_str()), 0);
    std::string first = os_make_temporary_folder("tessarin-test-");
    std::string second = os_make_temporary_folder("tessarin-test-");
    // Put back before the checks. A variable that was not set is removed again, since an empty
    // value is not the same as none.
    if (before != nullptr)
        os_setenv("TMPDIR", kept.c_str());
    else
        os_unsetenv("TMPDIR");
    EXPECT_NE(first, second);
    for (const std::string& made : {first, second}) {
        EXPECT_EQ(made.rfind(root.path(), 0), 0u) << made;
        // The name starts one character behind the root, after a single separator: with a root of
        // 20 characters, at index 21.
        EXPECT_EQ(made.find("tessarin-test-"), root.path().size() + 1) << made;
        EXPECT_TRUE(os_is_folder(made.c_str())) << made;
    }
    EXPECT_EQ(listing(root.path()).size(), 2u);
}

TEST_F(OsLayer, AFileSizeLimitFailsTheWritePastIt)
{
    GameFolder folder;
    const std::string file = folder.file("BIG.DAT");
    bool ran = false;
    std::string errors;
    int result = os_with_file_size_limit(
        10,
        [&] {
            ran = true;
            std::FILE* out = os_fopen(file.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            // The 100 bytes can wait in the stream's buffer, so the write itself may look
            // successful. The limit shows at the flush, whose errno is read before fclose can
            // change it.
            std::fwrite(std::string(100, 'x').data(), 1, 100, out);
            EXPECT_NE(std::fflush(out), 0);
            EXPECT_EQ(errno, EFBIG);
            std::fclose(out);
            // Written inside the call to show that standard error is caught and handed back
            // through the last argument.
            std::fputs("a line on standard error\n", stderr);
        },
        &errors);
    if (OS_WINDOWS) {
        EXPECT_EQ(result, ENOSYS);
        EXPECT_FALSE(ran);
        GTEST_SKIP() << "Windows has no file-size limit: the call says so and runs nothing";
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(errors, "a line on standard error\n");
    OsStatus status;
    EXPECT_EQ(os_status(file.c_str(), &status), 0);
    // The write is cut, not undone: the first 10 of the 100 bytes stay in the file.
    EXPECT_EQ(status.size, 10);
    // Without the limit again, the same write goes through.
    write_all(file, std::string(100, 'x'));
    EXPECT_EQ(os_status(file.c_str(), &status), 0);
    EXPECT_EQ(status.size, 100);
}

} // namespace
