// The recordings' faults that need POSIX: a run killed on its way, and a
// file-size limit (a full disk) through the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/host/host_runner.h"
#include "tests/host/runtime_kit.h"

namespace {

TEST(HostRecordings, AKilledRunKeepsTheOldFileAndLeavesAValidPart)
{
    HostRunner runner;
    runner.write_file("keep.wav", OLD_RECORDING);
    runner.set_env("TESSARIN_WAV", "keep.wav");
    runner.set_game([](HostInterface* host) {
        one_second_of_sound(host);
        stub_say("recorded");
        for (;;)
            pause();
        return 0;
    });
    int child = runner.start({"."});
    for (int i = 0; i < 2000 && !contains(runner.read_file(".stderr"), "stub: recorded"); ++i)
        usleep(5000);
    kill(child, SIGKILL);
    HostRun run = runner.wait(child);
    EXPECT_EQ(run.exit_code, 128 + SIGKILL) << run.err;
    EXPECT_EQ(runner.read_file("keep.wav"), OLD_RECORDING);
    // The run's own temporary file beside it holds what reached the disk,
    // its header current to the last whole second.
    const std::string part = "keep.wav." + std::to_string(child) + ".part";
    std::string wav = runner.read_file(part);
    ASSERT_GE(wav.size(), 44u) << part;
    uint32_t frames = le32(wav, 40) / 4;
    EXPECT_GE(frames, 44100u);
    EXPECT_EQ(le32(wav, 4), frames * 4 + 36);
    EXPECT_GE(wav.size(), 44u + frames * 4);
    EXPECT_EQ(sox_frames(runner.path(part)), std::to_string(frames) + "\n");
}

TEST(HostRecordings, AFileSizeLimitKeepsWhatReachedTheDisk)
{
    HostRunner runner;
    runner.write_file("keep.wav", OLD_RECORDING);
    runner.write_file("1.ppm", "old picture");
    runner.write_file("keep.mid", OLD_RECORDING);
    runner.set_env("TESSARIN_WAV", "keep.wav");
    runner.set_env("TESSARIN_MIDI", "keep.mid");
    runner.set_env("TESSARIN_SHOTS", "1");
    runner.set_game([](HostInterface* host) {
        // As a full disk: writes past 100044 bytes fail (EFBIG, the signal
        // ignored), also for root.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {44 + 100000, 44 + 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        one_second_of_sound(host);
        for (uint64_t i = 0; i < 40000; ++i) {
            for (uint8_t byte : {uint8_t{0x90}, uint8_t{0x3C}, uint8_t{0x64}})
                host->midi_out(host->user_data, byte, i);
        }
        host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write keep.wav: File too large\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write 1.ppm: File too large\n")) << run.err;
    EXPECT_EQ(runner.read_file("1.ppm"), "old picture");
    std::string wav = runner.read_file("keep.wav");
    ASSERT_EQ(wav.size(), 44u + 100000u);
    EXPECT_EQ(le32(wav, 40), 100000u);
    EXPECT_EQ(le32(wav, 4), 100036u);
    EXPECT_EQ(sox_frames(runner.path("keep.wav")), "25000\n");
    // A MIDI file cannot be read in part: the old one stays.
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write keep.mid: the MIDI recording is not complete\n"))
        << run.err;
    EXPECT_EQ(runner.read_file("keep.mid"), OLD_RECORDING);
    EXPECT_TRUE(leftovers(runner.folder()).empty());
}

// Past a file-size limit the game's write fails as on a full disk and the
// game goes on: the host itself ignores SIGXFSZ.
TEST(HostRecordings, AFileSizeLimitFailsTheWriteAndTheGameGoesOn)
{
    HostRunner runner;
    runner.set_game([](HostInterface*) {
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::FILE* file = std::fopen("GAMES.SAV", "wb");
        static char bytes[8192];
        bool ok = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes && std::fflush(file) == 0;
        int error = errno;
        std::fclose(file);
        stub_say("the write %s: %s", ok ? "went through" : "failed", ok ? "" : std::strerror(error));
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "the write failed: File too large")) << run.err;
}

} // namespace
