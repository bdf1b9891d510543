// The ROM search, the fallback messages, the report handler, the rendering
// and midi_out against the fake libmt32emu, in-process and loaded as a
// module through SDL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/mt32.h"
#include "host/settings.h"
#include "machine/pc/pc_facts.h"
#include "os/os.h"
#include "tests/host/fake_mt32/fake_mt32.h"

namespace {

namespace fs = std::filesystem;

// Checks the host's MT-32 support by what it writes to stderr, by the letter it hands back and by
// what a fake synthesiser library records of the calls it receives. Most tests install the fake's
// function table in-process before they search or start; one loads the fake as a module, which has
// a record of its own. The fixture gives each test a reset host, a cleared in-process record and
// an empty folder, where short text files stand for ROMs. The host's state and the record outlive
// a test, so the reset must come before anything else.
class Mt32 : public ::testing::Test {
  protected:
    void SetUp() override
    {
        host_mt32_reset();
        *fake_mt32_record() = FakeMt32Record{};
        // The process id keeps test programs running side by side apart, and the test's name keeps
        // the tests within one program apart. A folder left by an earlier process that had the
        // same id is removed first.
        root = fs::temp_directory_path() / ("tessarin-mt32-" + std::to_string(os_process_id()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // SDL's preference folder goes into the test's own folder.
        os_setenv("XDG_DATA_HOME", (root / "data").string().c_str());
    }
    void TearDown() override { fs::remove_all(root); }
    std::string folder(const std::string& name)
    {
        fs::create_directories(root / name);
        return (root / name).string();
    }
    // The folder must exist already. The text names the kind and the machine, as in "pcm
    // mt32_2_04"; the temporary stream is closed at the end of the statement, so the file is
    // complete before a search reads it.
    static void rom(const std::string& folder, const std::string& name, const std::string& text)
    {
        std::ofstream(folder + "/" + name) << text;
    }
    fs::path root;
};

TEST_F(Mt32, SearchTriesMachinesInOrderAndSkipsHiddenNames)
{
    Mt32Api api = fake_mt32_api();
    host_mt32_use_api(&api);
    FakeMt32Record* record = fake_mt32_record();
    std::string roms = folder("roms");
    rom(roms, ".hidden.rom", "control mt32_1_07");
    rom(roms, "a.rom", "control mt32_2_04");
    rom(roms, "b.rom", "pcm mt32_2_04");
    rom(roms, "c.rom", "junk");
    std::string missing = (root / "missing").string();
    // A folder that does not exist and a null entry come before the good one. The exact text
    // expected below shows that both are passed over without a message.
    const char* folders[] = {missing.c_str(), nullptr, roms.c_str()};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(host_mt32_search_folders(folders, 3));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "tessarin: the MT-32's display: 1989 KESTRUNE FAKE\ntessarin: the MT-32 (mt32_2_04) from " +
                  roms + "\n");
    EXPECT_TRUE(host_mt32_is_open());
    // mt32_1_07 to mt32_2_06 failed and were freed; mt32_2_04 stays open.
    EXPECT_EQ(record->created, 8);
    EXPECT_EQ(record->freed, 7);
    // Eight machines times three visible files is 24 offers, the junk file included; the hidden
    // file would have made it 32.
    EXPECT_EQ(record->offered.size(), 8u * 3);
    EXPECT_EQ(record->offered.front().first, "mt32_1_07");
    EXPECT_EQ(record->offered.back().first, "mt32_2_04");
    for (const auto& [machine, path] : record->offered) {
        EXPECT_EQ(path.find(".hidden"), std::string::npos) << path;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the path begins with the folder and its separator.
        EXPECT_EQ(path.rfind(roms + OS_SEPARATOR, 0), 0u) << path;
    }
    EXPECT_EQ(record->rate, double(OUTPUT_RATE));
    EXPECT_EQ(record->version_seen, 0);
}

TEST_F(Mt32, WithoutRomsEveryFolderIsNamedAndTheAdLibPlays)
{
    Mt32Api api = fake_mt32_api();
    host_mt32_use_api(&api);
    std::string env = folder("env");
    rom(env, "only-control.rom", "control mt32_1_07");
    std::string game = folder("game");
    // The letter is passed by address: it becomes 'A' when the start falls back to the AdLib and
    // stays 'R' when the MT-32 opens.
    char letter = 'R';
    testing::internal::CaptureStderr();
    host_mt32_start(env.c_str(), "", game.c_str(), &letter);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(letter, 'A');
    EXPECT_FALSE(host_mt32_is_open());
    EXPECT_EQ(
        err.rfind("tessarin: no MT-32 ROMs (a control ROM and a PCM ROM, any names) in:\n  " + env + "\n", 0),
        0u)
        << err;
    // The empty setting is no folder; the preference and program folders are.
    // SDL's preference folder ends in Windows' own separator there.
    EXPECT_NE(err.find(OS_WINDOWS ? "Tessarin\\roms\n" : "Tessarin/roms\n"), std::string::npos) << err;
    EXPECT_NE(err.find("  " + game + "\ntessarin: the AdLib's sound instead\n"), std::string::npos) << err;
    // A failed search must free as many synthesisers as it created, however many machines it
    // tried.
    EXPECT_EQ(fake_mt32_record()->created, fake_mt32_record()->freed);
}

TEST_F(Mt32, WithoutTheLibraryTheAdLibPlays)
{
    ASSERT_FALSE(host_mt32_load_library((root / "libmt32emu-nowhere.so").string().c_str()));
    char letter = 'R';
    // The default search may find a library installed on this machine, and then the message for a
    // missing one cannot be provoked.
    if (host_mt32_load()) {
        GTEST_SKIP() << "a real libmt32emu is installed here";
    }
    testing::internal::CaptureStderr();
    host_mt32_start(nullptr, nullptr, root.string().c_str(), &letter);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "tessarin: no MT-32 emulation (libmt32emu was not found)\ntessarin: the AdLib's sound instead\n");
    EXPECT_EQ(letter, 'A');
}

TEST_F(Mt32, LoadedModuleFeedsTheSynthesiserAndRenders)
{
    ASSERT_TRUE(host_mt32_load_library(TESSARIN_FAKE_MT32)) << SDL_GetError();
    // The host has this module loaded already, so loading it again yields the same instance, and
    // the record found through it is the one the host's calls fill.
    void* module = SDL_LoadObject(TESSARIN_FAKE_MT32);
    ASSERT_NE(module, nullptr);
    auto record_of = reinterpret_cast<FakeMt32Record* (*)()>(SDL_LoadFunction(module, "fake_mt32_record"));
    ASSERT_NE(record_of, nullptr);
    FakeMt32Record* record = record_of();
    // Were the two records the same, the test could not tell calls into the module from calls into
    // the fake linked into this program.
    ASSERT_NE(record, fake_mt32_record()) << "the module's own copy";

    std::string roms = folder("roms");
    rom(roms, "ctrl", "control cm32l_1_00");
    rom(roms, "pcm", "pcm cm32l_1_00");
    char letter = 'R';
    testing::internal::CaptureStderr();
    host_mt32_start(roms.c_str(), nullptr, nullptr, &letter);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(letter, 'R');
    EXPECT_NE(err.find("tessarin: the MT-32 (cm32l_1_00) from " + roms), std::string::npos) << err;
    ASSERT_EQ(record->opened.size(), 1u);

    // Every byte reaches the synthesiser at its converted time, real-time
    // bytes included.
    const uint8_t bytes[] = {0x90, 0x3C, 0x64, 0xF8};
    for (int i = 0; i < 4; ++i) {
        host_midi_out(nullptr, bytes[i], 1000 + i);
    }
    ASSERT_EQ(record->parsed.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record->parsed[i].first, bytes[i]);
        EXPECT_EQ(record->parsed[i].second, fake_mt32_synth_time(1000 + i));
    }

    // The rendering is added, saturated.
    int16_t block[6] = {100, 100, 32767, -32768, -5, 7};
    // The length is in stereo frames, so 3 covers all six samples. The first frame gains +1 and -1
    // (100, 100 becomes 101, 99) and the third +3 and -3 (-5, 7 becomes -2, 4); the middle one is
    // at both limits already and must stay there, not wrap round.
    host_mt32_render_add(block, 3);
    const int16_t expected[6] = {101, 99, 32767, -32768, -2, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(block[i], expected[i]) << i;
    }
    EXPECT_EQ(record->rendered, 3u);
    SDL_UnloadObject(module);
}

TEST_F(Mt32, ABlockLongerThanAFrameIsRenderedWhole)
{
    Mt32Api api = fake_mt32_api();
    host_mt32_use_api(&api);
    std::string roms = folder("roms");
    rom(roms, "c", "control mt32_1_07");
    rom(roms, "p", "pcm mt32_1_07");
    const char* folders[] = {roms.c_str()};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host_mt32_search_folders(folders, 1));
    testing::internal::GetCapturedStderr();
    // More frames than the fixed rendering block holds: rendered in pieces,
    // every frame added once.
    std::vector<int16_t> block(2 * 9000, 0);
    host_mt32_render_add(block.data(), 9000);
    EXPECT_EQ(fake_mt32_record()->rendered, 9000u);
    // The block began as zeros, so each sample must equal the fake's own value for that frame: a
    // piece skipped, repeated or restarted from frame 0 would show. Frame 8999 is the last, at
    // samples 17998 and 17999.
    for (uint32_t k : {0u, 4095u, 4096u, 8999u}) {
        EXPECT_EQ(block[2 * k], fake_mt32_left(k)) << k;
        EXPECT_EQ(block[2 * k + 1], -fake_mt32_left(k)) << k;
    }
}

TEST_F(Mt32, DisplayMessagesAreShownOnceAndCut)
{
    std::string long_text(80, 'x');
    testing::internal::CaptureStderr();
    host_mt32_lcd_message(nullptr, "HELLO");
    host_mt32_lcd_message(nullptr, "HELLO");
    host_mt32_lcd_message(nullptr, long_text.c_str());
    host_mt32_lcd_message(nullptr, (long_text + "y").c_str()); // same first 63
    // Only the message just before counts as a repeat, so HELLO is shown again after another text.
    // Five calls give three lines, and the 80 characters are printed whole although the comparison
    // stops earlier.
    host_mt32_lcd_message(nullptr, "HELLO");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessarin: the MT-32's display: HELLO\ntessarin: the MT-32's display: " + long_text +
                  "\ntessarin: the MT-32's display: HELLO\n");
}

} // namespace

namespace {

TEST_F(Mt32, MainsCallSearchesTheEnvironmentAndTheSetting)
{
    Mt32Api api = fake_mt32_api();
    host_mt32_use_api(&api);
    std::string env = folder("env");
    std::string setting = folder("setting");
    rom(setting, "c", "control mt32_1_06");
    rom(setting, "p", "pcm mt32_1_06");
    // The variable belongs to the whole process, so it is unset at the end. The checks in between
    // do not stop the test when they fail, so that line is still reached.
    os_setenv("TESSARIN_MT32ROMS", env.c_str());
    HostSettings settings{};
    std::snprintf(settings.mt32_roms, sizeof settings.mt32_roms, "%s", setting.c_str());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(host_mt32_open(&settings, root.string().c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(mt32_1_06) from " + setting), std::string::npos);
    // The environment's folder exists but is empty, so the first file offered must already come
    // from the setting's folder.
    EXPECT_EQ(fake_mt32_record()->offered.front().second.rfind(setting, 0), 0u)
        << "the empty folder offers nothing";
    os_unsetenv("TESSARIN_MT32ROMS");
}

} // namespace
