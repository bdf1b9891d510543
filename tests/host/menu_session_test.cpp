// The menu in the running host, driven by typed keys: its picture over the
// paused game, a settings change that leaves Tessarin.cfg, and a cheat
// change that leaves none.
#include <gtest/gtest.h>

#include <string>

#include "host/cheat_flags.h"
#include "tests/host/host_runner.h"

namespace {

// Shows the test card for this many frames, then reports the cheat that
// the session switches.
int card_frames(HostInterface* host, int frames)
{
    stub_draw_card();
    for (int f = 1; f <= frames; ++f) {
        host->present_frame(host->user_data);
    }
    stub_say("invulnerable_melee %d", cheat_flags.invulnerable_melee);
    return 0;
}

// Pixel (x, y) of a P6 file of 320x200, channel c.
int channel(const std::string& ppm, int x, int y, int c)
{
    const size_t header = std::string("P6 320 200 255\n").size();
    size_t at = header + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c);
    return at < ppm.size() ? static_cast<uint8_t>(ppm[at]) : -1;
}

TEST(MenuSession, TheMenuOverThePausedGame)
{
    HostRunner runner;
    runner.set_env("TESSARIN_SHOTS", "1");
    runner.set_env("TESSARIN_PICTURES", "4");
    runner.set_env("TESSARIN_TAPS", "2:F4 6:F4");
    runner.set_game([](HostInterface* host) { return card_frames(host, 8); });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string game = runner.read_file("1.ppm");
    std::string menu = runner.read_file("pic-4.ppm");
    ASSERT_EQ(menu.size(), game.size());
    // Away from the buttons the game shows through at alpha 120.
    for (int c = 0; c < 3; ++c) {
        for (int x : {0, 25, 300}) {
            EXPECT_EQ(channel(menu, x, 10, c), (channel(game, x, 10, c) * 135 + 127) / 255) << x << " " << c;
        }
        EXPECT_EQ(channel(menu, 71, 195, c), 0) << "the GAME PAUSED strip";
        EXPECT_EQ(channel(menu, 0, 195, c), (channel(game, 0, 195, c) * 135 + 127) / 255);
    }
    EXPECT_TRUE(runner.read_file("Tessarin.cfg").empty()) << "nothing changed";
}

TEST(MenuSession, ASettingChangedInTheMenuIsWrittenToTessarinCfg)
{
    HostRunner runner;
    // SETTINGS, GENERAL, then Volume one lower, and close.
    runner.set_env("TESSARIN_TAPS", "2:F4 3:Up 4:Up 5:Return 6:Return 7:Down 8:Left 9:F4");
    runner.set_game([](HostInterface* host) { return card_frames(host, 6); });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string cfg = runner.read_file("Tessarin.cfg");
    EXPECT_EQ(cfg, "; Tessarin.cfg: the settings of Tessarin's in-game menu (Tessarin.ini's syntax). They "
                   "are read after\n"
                   "; Tessarin.ini unless Tessarin.ini is newer. Delete this file to go back to "
                   "Tessarin.ini's settings.\n"
                   "\n[General]\nsound = adlib\nvolume = 14\nskip_title = false\nstart_fullscreen = false\n"
                   "use_correct_aspect_ratio = true\nuse_integer_scaling = false\nscaling_type = sharp\n"
                   "\n[Controller]\nenable_joystick = true\n"
                   "\n[AdditionalFeatures]\nrandom_seed = clock\n");
    EXPECT_NE(run.err.find("stub: invulnerable_melee 0"), std::string::npos) << run.err;
}

TEST(MenuSession, ACheatChangeActsAndWritesNoCfg)
{
    HostRunner runner;
    // CHEATS, then "Invulnerable (melee)" on, and close.
    runner.set_env("TESSARIN_TAPS", "2:F4 3:Down 4:Down 5:Return 6:Right 7:F4");
    runner.set_game([](HostInterface* host) { return card_frames(host, 6); });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("stub: invulnerable_melee 1"), std::string::npos) << run.err;
    EXPECT_TRUE(runner.read_file("Tessarin.cfg").empty());
}

} // namespace
