// The program as a new user first meets it: the real binary, run in an
// empty folder with the dummy video driver and no display, asked for help,
// given a wrong option or a folder whose files are missing, empty or
// damaged. Each case checks the whole message and the exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_runner.h"
#include "tests/support/bytes_read.h"
#include "tests/support/game_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/whole_game_folder.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exit_code = -1;
    std::string err;
    long max_rss_kb = 0;       // the most memory the program held
    long long bytes_read = -1; // by the kernel's count; -1 unknown
};

// The program in the folder with the arguments; one that hangs is killed
// after two minutes.
ProgramRun run_program(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::string err_path = folder + "/.stderr";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(folder.c_str()) != 0)
            _exit(97);
        test_drop_display();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TESSARIN_SEED", "1", 1);
        std::vector<std::string> strings{TESSARIN_PROGRAM};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(TESSARIN_PROGRAM, argv.data());
        _exit(98);
    }
    ProgramRun result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    struct rusage usage {};
    siginfo_t ended{};
    // Ended but kept unreaped, so that its count can still be read.
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the program did not end within two minutes";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.bytes_read = test_bytes_read_by(child);
    wait4(child, &status, 0, &usage);
    result.max_rss_kb = usage.ru_maxrss;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}

const char* const GAME_FILES[] = {"SUNDRY.EXE", "NAUDIO.MRV",   "AAUDIO.MRV", "IAUDIO.MRV",   "RAUDIO.MRV",
                                  "TAUDIO.MRV", "PIXELDRV.EXE", "GLYPHS.MRV", "OVERTURE.EXE", "REALM.EXE",
                                  "CLASH.EXE",  "WARFIELD.EXE", "BRAWL.EXE",  "KESTRUNE.DAT"};

TEST(FirstRun, MessagesAndExitCodes)
{
    enum class Folder {
        NONE,
        MISSING,
        EMPTY,
        ZERO_BYTES,
        NO_SOUND_DRIVER,
        TRUNCATED,
        FIFO,
        TITLE_3G,
        TITLE_5G
    };
    struct Case {
        const char* label;
        std::vector<std::string> arguments; // "GAME" stands for the game folder
        Folder folder;
        int exit_code;
        std::string message; // the whole standard error when usage, else a part of it ({GAME}: the folder)
    };
    const std::string files_line = " (SUNDRY.EXE, NAUDIO.MRV, PIXELDRV.EXE, GLYPHS.MRV, OVERTURE.EXE, ...)\n";
    const Case cases[] = {
        {"no argument", {}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"--help", {"--help"}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"-h", {"-h"}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"/?", {"/?"}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"/h", {"/h"}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"-x", {"-x"}, Folder::NONE, 2, HOST_USAGE_TEXT},
        {"help after the folder", {"GAME", "--help"}, Folder::EMPTY, 2, HOST_USAGE_TEXT},
        {"a missing folder",
         {"/no/such/kestrune"},
         Folder::NONE,
         1,
         "tessarin: the game's files are not all in /no/such/kestrune" + files_line +
             "tessarin: the folder /no/such/kestrune does not exist\n"},
        {"an empty folder",
         {"GAME"},
         Folder::EMPTY,
         1,
         "tessarin: SUNDRY.EXE is missing: put a fresh copy from the release disks in {GAME}\n"},
        {"zero-byte files",
         {"GAME"},
         Folder::ZERO_BYTES,
         1,
         "tessarin: SUNDRY.EXE is empty (0 bytes): replace it with a fresh copy from the release disks\n"},
        {"one missing file",
         {"GAME"},
         Folder::NO_SOUND_DRIVER,
         1,
         "tessarin: AAUDIO.MRV is missing: put a fresh copy from the release disks in {GAME}\ntessarin: /AN "
         "runs the game without its sound\n"},
        {"one truncated file",
         {"GAME"},
         Folder::TRUNCATED,
         1,
         "tessarin: SUNDRY.EXE is damaged: not a DOS program (16 bytes): replace it with a fresh copy from "
         "the release disks\n"},
        // Opened as a file, a FIFO would hold the start for ever.
        {"a FIFO in a file's place",
         {"GAME"},
         Folder::FIFO,
         1,
         "tessarin: SUNDRY.EXE is not a regular file: replace it with a fresh copy from the release disks\n"},
        // Refused from its size at once, never read whole first.
        {"a program of 3 GB",
         {"GAME"},
         Folder::TITLE_3G,
         1,
         "tessarin: OVERTURE.EXE is damaged: too big for its place in memory (3221225472 bytes)"
         ": replace it with a fresh copy from the release disks\n"},
        {"a program of 5 GB",
         {"GAME"},
         Folder::TITLE_5G,
         1,
         "tessarin: OVERTURE.EXE is damaged: too big for its place in memory (5368709120 bytes)"
         ": replace it with a fresh copy from the release disks\n"},
    };
    for (const Case& c : cases) {
        GameFolder cwd;
        GameFolder game;
        switch (c.folder) {
        case Folder::ZERO_BYTES:
            for (const char* name : GAME_FILES)
                game.write(name, {});
            break;
        case Folder::NO_SOUND_DRIVER:
        case Folder::TRUNCATED:
        case Folder::FIFO:
        case Folder::TITLE_3G:
        case Folder::TITLE_5G:
            game.add_resident_files('A');
            game.add_program_files();
            if (c.folder == Folder::TITLE_3G || c.folder == Folder::TITLE_5G) {
                // Sparse: no room on the disk, removed with the folder.
                fs::resize_file(game.file("OVERTURE.EXE"), (c.folder == Folder::TITLE_3G ? 3ull : 5ull)
                                                               << 30);
            } else if (c.folder == Folder::NO_SOUND_DRIVER) {
                game.remove("AAUDIO.MRV");
            } else if (c.folder == Folder::TRUNCATED) {
                fs::resize_file(game.file("SUNDRY.EXE"), 16);
            } else {
                game.remove("SUNDRY.EXE");
                ASSERT_EQ(mkfifo(game.file("SUNDRY.EXE").c_str(), 0644), 0);
            }
            break;
        default:
            break;
        }
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "GAME" ? game.path() : argument);
        ProgramRun run = run_program(cwd.path(), arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.label << ": " << run.err;
        // No file is read whole to be refused: neither its bytes nor its
        // memory.
        EXPECT_GE(run.bytes_read, 0) << c.label;
        EXPECT_LT(run.bytes_read, 64ll << 20) << c.label;
        EXPECT_LT(run.max_rss_kb, 1024 * 1024) << c.label;
        if (c.exit_code == 2) {
            // Nothing started: no seed, no SDL, only the usage text.
            EXPECT_EQ(run.err, c.message) << c.label;
        } else {
            std::string message = c.message;
            if (size_t at = message.find("{GAME}"); at != std::string::npos)
                message.replace(at, 6, game.path());
            EXPECT_NE(run.err.find(message), std::string::npos) << c.label << ": " << run.err;
            EXPECT_NE(run.err.find("tessarin: the game's files are not all in "), std::string::npos)
                << c.label;
        }
    }
}

// The title cut in half loads and then stops on a file error that names
// nothing; the host says which file to replace.
TEST(FirstRun, AProgramCutShortIsNamedAfterItsFileError)
{
    GameFolder cwd;
    GameFolder game;
    whole_game_folder_write(game);
    fs::resize_file(game.file("OVERTURE.EXE"), fs::file_size(game.file("OVERTURE.EXE")) / 2);
    ProgramRun run = run_program(cwd.path(), {game.path()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("tessarin: the game ended with exit code 99\ntessarin: OVERTURE.EXE is damaged: "
                           "cut short"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("bytes): replace it with a fresh copy from the release disks\n"),
              std::string::npos)
        << run.err;
}

// make run without the game's folder refuses before it builds anything.
TEST(FirstRun, MakeRunWithoutAGame)
{
    const char* source = std::getenv("TESSARIN_SOURCE_DIR");
    if (!source || std::system("command -v make >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no source folder or no make";
    GameFolder cwd;
    std::string command =
        std::string("cd '") + source + "' && timeout 60 make -s run GAME= > '" + cwd.path() + "/out' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(cwd.path() + "/out");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(
        text.str().find("make run needs the folder of the game's files: make run GAME=/path/to/kestrune"),
        std::string::npos)
        << text.str();
}

} // namespace
