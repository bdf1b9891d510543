// The game folders users give the program, through the real host on both
// systems: one that is not there, names in any letters and blanks, names
// of Windows' devices, paths past 260 characters and Windows' own forms of
// a path, a game file another program holds open, and the menu's settings
// for a folder nobody may write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/programs/run.h"
#include "os/os.h"
#include "tests/host/held_file.h"
#include "tests/host/host_runner.h"
#include "tests/support/game_folder.h"
#include "tests/support/test_child.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The run entry's start: the machine loads the resident files from the
// game folder; the game reports it and the settings it was given.
int start_the_machine(HostInterface* host)
{
    bool loaded = mod_load_machine(host);
    stub_say("loaded %s, no_title %d", loaded ? "yes" : "no", host->no_title);
    return loaded ? 0 : -1;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The kit's game files, and a Tessarin.cfg of the folder's own.
void fill_game_folder(const std::string& path)
{
    GameFolder game(path);
    game.add_resident_files('A');
    game.add_program_files();
    const std::string cfg = "[General]\nskip_title = true\n";
    game.write("Tessarin.cfg", std::vector<uint8_t>(cfg.begin(), cfg.end()));
}

// Five levels of 60 letters: past Windows' 260 characters from any
// temporary folder.
std::string deep_folder()
{
    std::string deep;
    for (char level = 'a'; level <= 'e'; ++level)
        deep += (deep.empty() ? "" : "/") + std::string(60, level);
    return deep;
}

// The game played from the folder made, named as given, and from a plain
// one: the same exit code and the same lines, the folder's name aside.
void expect_plays_as_plain(HostRunner& runner, const std::string& made, const std::string& given)
{
    runner.set_env("TESSARIN_SEED", "7");
    runner.set_game(start_the_machine);
    const std::string plain = runner.make_folder("plain");
    fill_game_folder(plain);
    HostRun plain_run = runner.run({plain});
    ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
    ASSERT_TRUE(contains(plain_run.err,
                         "tessarin: the in-game menu's settings from " + os_join(plain, "Tessarin.cfg\n")))
        << plain_run.err;
    ASSERT_TRUE(contains(plain_run.err, "stub: loaded yes, no_title 1\n")) << plain_run.err;

    fill_game_folder(made);
    HostRun run = runner.run({given});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(replaced(run.err, given, plain), plain_run.err);
    // A folder given in backslashes alone: no line joins a name to it with
    // the other separator.
    if (given.find('/') == std::string::npos) {
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(contains(line, "\\") && contains(line, "/")) << line;
    }
}

// A GAMEDIR that is not a game folder is named as given, and the run ends
// with 1 on both systems.
TEST(HostStartUp, AGameFolderThatIsNotThereIsNamed)
{
    struct Case {
        const char* label;
        const char* name;
        const char* file; // a file made first; null: nothing
        std::string line;
    };
    const std::string not_all_in =
        "tessarin: the game's files are not all in GAMEDIR (SUNDRY.EXE, NAUDIO.MRV, "
        "PIXELDRV.EXE, GLYPHS.MRV, OVERTURE.EXE, ...)\n";
    const Case cases[] = {
        {"missing", "no such game", nullptr, not_all_in + "tessarin: the folder GAMEDIR does not exist\n"},
        {"missing, in other letters", "Kestrune Spiel \xC3\x84\xC3\x96\xC3\xBC", nullptr,
         not_all_in + "tessarin: the folder GAMEDIR does not exist\n"},
        {"a file", "GAME.ZIP", "GAME.ZIP", not_all_in + "tessarin: GAMEDIR is not a folder\n"},
        // A part of the path is a file: no such folder, not one that
        // cannot be read.
        {"through a file", "GAME.ZIP/game", "GAME.ZIP",
         not_all_in + "tessarin: the folder GAMEDIR does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HostRunner runner;
        const std::string path = runner.path(c.name);
        if (c.file)
            runner.write_file(c.file, "PK");
        runner.set_game(start_the_machine);
        HostRun run = runner.run({path});
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_TRUE(contains(run.err, "stub: loaded no")) << run.err;
        EXPECT_TRUE(contains(run.err, replaced(c.line, "GAMEDIR", path))) << run.err;
    }
}

// Names in any letters, names of Windows' devices and long paths are
// names like others: the game plays from them as from a plain one.
TEST(HostStartUp, AGameFolderOfAnyNamePlaysAsAPlainOne)
{
    const std::string deep = deep_folder();
    const struct {
        const char* label;
        std::string relative;
    } cases[] = {
        {"letters of any kind and blanks", "Kestrune Spiel \xC3\x84\xC3\x96\xC3\xBC"},
        {"a device's name", "CON"},
        {"another device's name", "games/NUL"},
        {"past 260 characters", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HostRunner runner;
        const std::string made = runner.make_folder(c.relative);
        ASSERT_GT(made.size(), c.relative == deep ? 260u : 0u);
        expect_plays_as_plain(runner, made, made);
    }
}

// A shared install: a game folder whose files are links to the real ones
// plays as the real folder does.
TEST(HostStartUp, AGameFolderOfLinksToTheFilesPlaysAsAPlainOne)
{
    if (OS_WINDOWS)
        GTEST_SKIP() << "a link on Windows takes a privilege that a player's account does not have";
    HostRunner runner;
    const std::string real = runner.make_folder("install");
    fill_game_folder(real);
    const std::string shared = runner.make_folder("shared");
    for (const auto& entry : std::filesystem::directory_iterator(real))
        std::filesystem::create_symlink(entry.path(),
                                        std::filesystem::path(shared) / entry.path().filename());
    ASSERT_TRUE(std::filesystem::is_symlink(os_join(shared, "OVERTURE.EXE")));
    expect_plays_as_plain(runner, shared, shared);
}

// The folder's path as Windows users write it: backslashes, a drive
// letter, past 260 characters, and with ".." in it.
TEST(HostStartUp, AWindowsFormOfTheGameFolderPlaysAsAPlainOne)
{
    if (!OS_WINDOWS)
        GTEST_SKIP() << "Linux has no drive letters, and a backslash is a letter of a name there";
    const std::string deep = deep_folder();
    const struct {
        const char* label;
        std::string relative;
        bool drive_letter;
        bool up_and_back; // through a sibling folder and ".."
    } cases[] = {
        {"backslashes", "game", false, false},
        {"a drive letter and backslashes", "game", true, false},
        {"a drive letter, past 260 characters", deep, true, false},
        {"a drive letter and \"..\"", "game", true, true},
        {"\"..\" past 260 characters", deep, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        HostRunner runner;
        const std::string made = runner.make_folder(c.relative);
        if (c.up_and_back)
            runner.make_folder("aside");
        // Made absolute first: that takes a ".." out.
        std::string given = c.up_and_back ? runner.path("aside") : made;
        if (c.drive_letter)
            given = std::filesystem::absolute(given).string();
        if (c.up_and_back)
            given += "/../" + c.relative;
        std::replace(given.begin(), given.end(), '/', '\\');
        ASSERT_EQ(given.find('/'), std::string::npos);
        if (c.drive_letter) {
            ASSERT_EQ(given.substr(1, 2), ":\\") << given;
        }
        ASSERT_EQ(given.find("..") != std::string::npos, c.up_and_back) << given;
        ASSERT_GT(given.size(), c.relative == deep ? 260u : 0u);
        expect_plays_as_plain(runner, made, given);
    }
}

// A game file another program holds open with no sharing: its line says
// what to do, and asks for no fresh copy of a good file.
TEST(HostStartUp, AGameFileHeldWithNoSharingIsNamedAsHeld)
{
    if (!OS_WINDOWS)
        GTEST_SKIP() << "POSIX has no hold that keeps a reader out";
    HostRunner runner;
    const std::string path = runner.make_folder("game");
    std::optional<HeldFile> hold;
    // The run's child finds the folder made, its file held.
    if (!HostRunner::replaying()) {
        fill_game_folder(path);
        hold.emplace(os_join(path, "OVERTURE.EXE"), HeldFile::NO_SHARING);
        ASSERT_TRUE(hold->held());
    }
    runner.set_game([](HostInterface*) { return -1; });
    HostRun run = runner.run({path});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: the game's files are not all in " + path)) << run.err;
    EXPECT_TRUE(contains(run.err, "\ntessarin: OVERTURE.EXE cannot be read: " + os_error_text(EBUSY) + "\n"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "fresh copy")) << run.err;
}

// Another program that has game files open to read (a viewer, a virus
// scanner, a second copy) keeps neither the machine's loads nor the
// host's check from reading them.
TEST(HostStartUp, GameFilesAnotherProgramHoldsOpenStillRead)
{
    struct Case {
        const char* label;
        StubGame game;
        int exit_code;
        std::string line;
    };
    const Case cases[] = {
        {"the machine's loads", start_the_machine, 0, "stub: loaded yes, no_title 1\n"},
        // The check after a run without a code finds every file readable.
        {"the host's check", [](HostInterface*) { return -1; }, 1,
         "tessarin: the game ended without reporting an exit code\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HostRunner runner;
        const std::string path = runner.make_folder("game");
        fill_game_folder(path);
        std::vector<std::unique_ptr<TestChild>> readers;
        if (!HostRunner::replaying()) {
            for (const char* name : {"PIXELDRV.EXE", "OVERTURE.EXE"}) {
                readers.push_back(
                    std::make_unique<TestChild>(std::vector<std::string>{"hold", path + "/" + name}));
                ASSERT_EQ(readers.back()->line(), "open") << name;
            }
        }
        runner.set_game(c.game);
        HostRun run = runner.run({path});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_TRUE(contains(run.err, c.line)) << run.err;
        EXPECT_FALSE(contains(run.err, "not all in")) << run.err;
    }
}

// The menu's settings for a game folder nobody may write: the menu says
// they are not saved, the old ones stay, and the game goes on.
TEST(HostStartUp, TheMenusSettingsForAFolderNobodyMayWriteAreNotSaved)
{
    if (OS_WINDOWS)
        GTEST_SKIP() << "a folder's read-only mark keeps no new file out on Windows, and under Wine as root "
                        "every folder takes one";
    HostRunner runner;
    const std::string path = runner.make_folder("game");
    fill_game_folder(path);
    const std::string cfg = runner.read_file("game/Tessarin.cfg");
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Root writes into any folder: the run gives up root for nobody's id.
    runner.set_user(65534);
    // SETTINGS, GENERAL, then Volume one lower, and close.
    runner.set_env("TESSARIN_TAPS", "2:F4 3:Up 4:Up 5:Return 6:Return 7:Down 8:Left 9:F4");
    runner.set_game([](HostInterface* host) {
        stub_draw_card();
        for (int frame = 1; frame <= 6; ++frame)
            host->present_frame(host->user_data);
        stub_say("played on");
        return 0;
    });
    HostRun run = runner.run({"game"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(
        run.err, "tessarin: cannot write game/Tessarin.cfg: Permission denied: the menu's settings are not "
                 "saved\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "stub: played on\n")) << run.err;
    EXPECT_EQ(runner.read_file("game/Tessarin.cfg"), cfg) << "the old file is kept";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

} // namespace
