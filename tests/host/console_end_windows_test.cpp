// Ctrl+C in the console that started tessarin.exe ends the run as on
// Linux: exit 0, the recording completed. The test makes a console of its
// own, starts the real program from it (its lines going to that console,
// as from a terminal), and sends the console's Ctrl+C once the recording
// grows: the run is under way. Windows only.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/pc/pc_facts.h"
#include "os/os.h"
#include "tests/support/game_folder.h"
#include "tests/support/whole_game_folder.h"

namespace {

std::wstring wide(const std::string& text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
    out.resize(out.size() - 1);
    return out;
}

// The size of the first file of the folder whose name begins with prefix
// and ends with suffix; -1 where there is none.
int64_t size_of(const GameFolder& folder, const std::string& prefix, const std::string& suffix)
{
    std::vector<std::string> names;
    if (!os_list_folder(folder.path().c_str(), &names))
        return -1;
    for (const std::string& name : names) {
        if (name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            OsStatus status;
            if (os_status(folder.file(name).c_str(), &status) == 0)
                return status.size;
        }
    }
    return -1;
}

// Stereo, 16 bits.
constexpr int64_t WAV_BYTES_A_SECOND = int64_t{OUTPUT_RATE} * 4;

uint32_t word32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

TEST(ConsoleEnd, CtrlCInTheStartingConsoleEndsTheRunWithTheRecordingCompleted)
{
    GameFolder game;
    whole_game_folder_write(game);
    const std::string wav = game.file("run.wav");
    ASSERT_EQ(os_setenv("TESSARIN_WAV", wav.c_str()), 0);

    // A console of this process's own.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();

    // No standard files given: the program takes its parent's console, as
    // started from a terminal.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    std::wstring command = L"\"" + wide(TESSARIN_PROGRAM) + L"\" \"" + wide(game.path()) + L"\"";
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    os_unsetenv("TESSARIN_WAV");
    ASSERT_TRUE(started) << GetLastError();
    // Its Ctrl+C this process ignores: set only now, since a child takes
    // that from its parent, and would ignore it too.
    SetConsoleCtrlHandler(nullptr, TRUE);
    CloseHandle(process.hThread);

    // Under way once its recording holds samples past the header.
    bool ended_early = false;
    while (size_of(game, "run.wav.", ".part") <= 44) {
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
            ended_early = true;
            break;
        }
    }
    int64_t at_the_request = size_of(game, "run.wav.", ".part");
    BOOL sent = !ended_early && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    // A run that goes on records on: ten seconds of sound more, and it did
    // not take the request.
    bool went_on = false;
    while (sent && WaitForSingleObject(process.hProcess, 20) != WAIT_OBJECT_0) {
        if (size_of(game, "run.wav.", ".part") > at_the_request + 10 * WAV_BYTES_A_SECOND) {
            went_on = true;
            TerminateProcess(process.hProcess, 99);
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    ASSERT_FALSE(ended_early) << "the run ended before Ctrl+C, with " << code;
    ASSERT_TRUE(sent) << GetLastError();
    ASSERT_FALSE(went_on) << "the run went on after Ctrl+C";

    EXPECT_EQ(code, 0u);
    EXPECT_EQ(size_of(game, "run.wav.", ".part"), -1) << "no recording left unfinished";
    std::string bytes;
    if (std::FILE* file = os_fopen(wav.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    // Its header covers every byte that follows it.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(word32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(word32(bytes, 40), bytes.size() - 44);
}

} // namespace
