// The title program run whole through mod_run_game on the kit's folder: the
// opening show and the text page with their sounds and screens, the ways
// out of the show, the hold on its last picture, images that could not be
// cut, the skipped show, a silent sound device, a lost sheet, the frame
// measurement and the end at the start menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/title/title_calls.h"
#include "game/title/title_data.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/hand_over.h"
#include "tests/game/title/title_run.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint64_t SECOND_US = 1000000;
constexpr TraceId CURRENT_TIME = trace_id(0x1000, 0x56FE), POLL_INPUT = trace_id(0x1000, 0x08AC);
// The key or the button comes this far into the hold (some 2 seconds).
constexpr uint64_t INPUT_AFTER_FRAMES = 140;

enum class HoldInput { NONE, KEY, BUTTON };

struct HoldCase {
    const char* name;
    char sound_letter;
    // Where in a second of the title's clock the hold's first read falls.
    uint64_t into_second_us;
    HoldInput input;
};

// The hold on the show's last picture: from the title's first clock read
// after the closing tune's command to the closing steps' screen off.
struct Hold {
    bool started = false, ended = false;
    uint64_t start_clock_us = 0, end_clock_us = 0;
    uint64_t start_frame = 0, end_frame = 0, input_frame = 0;
    int polls = 0;
    size_t keys_left = 0;
};

class TitleWholeRun : public TitleRun {
  protected:
    // Alt+Q once the text page polls for input; `traced`, when set, sees
    // every TraceId first.
    void quit_on_text_page()
    {
        static TitleWholeRun* self = nullptr;
        static bool on_page = false, pushed = false;
        self = this;
        on_page = pushed = false;
        // The run's reset empties the hook slots: install at the first call.
        chained = recorder.on_call;
        recorder.on_call = [this](int gate) {
            if (runtime_hooks.title_trace_hook == nullptr) {
                runtime_hooks.title_trace_hook = [](TraceId id) {
                    if (self->traced) {
                        self->traced(id);
                    }
                    if (id == trace_id(0x1000, 0x1269)) {
                        on_page = true;
                    } else if (on_page && !pushed && id == trace_id(0x1000, 0x08AC)) {
                        pushed = true;
                        self->host.push_key(TITLE_KEY_QUIT);
                    }
                };
            }
            if (chained) {
                chained(gate);
            }
        };
    }
    std::function<void(int)> chained;
    std::function<void(TraceId)> traced;

    // The title's clock in microseconds of the day: the host's start time
    // and the host time gone by in the run. Its time() counts the whole
    // seconds of it.
    uint64_t clock_us()
    {
        const HostInterface* h = host.host();
        uint64_t start_hundredths =
            (static_cast<uint64_t>(h->hour) * 3600 + static_cast<uint64_t>(h->minute) * 60 + h->second) *
                100 +
            h->hundredths;
        return start_hundredths * 10000 + (host.now - run_start_us);
    }

    // Runs the title whole and notes its last hold. The host's clock is
    // moved on, just before the hold's first read, to the case's place in
    // a second; the key or the button comes INPUT_AFTER_FRAMES later.
    Hold run_hold(const HoldCase& c)
    {
        machine_test_reset();
        recorder = GateRecorder{};
        host.frames = 0;
        host.keys.clear();
        host.host()->joystick_read = nullptr;
        TitleKitOptions options;
        options.sound_letter = c.sound_letter;
        prepare(options);
        if (c.sound_letter == 'I') {
            entry_points.sdrv_speaker_entry = entry_points.sdrv_adlib_entry;
        }
        if (c.input == HoldInput::BUTTON) {
            host.set_joystick({{0, 0, 0}});
        }
        Hold hold;
        bool closing_tune = false;
        recorder.on_call = [&](int gate) {
            if (gate == SDRV_COMMAND && recorder.sound.back().argument == 86) {
                closing_tune = true;
            }
            if (gate == GFX_SCREEN_OFF && hold.started && !hold.ended) {
                hold.ended = true;
                hold.end_clock_us = clock_us();
                hold.end_frame = host.frames;
                hold.keys_left = host.keys.size();
                host.joystick_script = {{0, 0, 0}};
            }
        };
        traced = [&](TraceId id) {
            if (id == CURRENT_TIME && closing_tune && !hold.started) {
                uint64_t now = clock_us();
                uint64_t at = now / SECOND_US * SECOND_US + c.into_second_us;
                if (at < now) {
                    at += SECOND_US;
                }
                host.now += at - now;
                // The frames of the time moved over run now, not in the hold.
                pc_catch_up();
                hold.started = true;
                hold.start_clock_us = at;
                hold.start_frame = host.frames;
            } else if (id == POLL_INPUT && hold.started && !hold.ended) {
                ++hold.polls;
            }
        };
        host.on_frame = [&](uint64_t frame) {
            if (c.input == HoldInput::NONE || !hold.started || hold.ended || hold.input_frame != 0 ||
                frame < hold.start_frame + INPUT_AFTER_FRAMES) {
                return;
            }
            hold.input_frame = frame;
            if (c.input == HoldInput::KEY) {
                host.push_key(0x1C0D);
            } else {
                host.joystick_script = {{0, 0, 1}};
            }
        };
        quit_on_text_page();
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(hold.started && hold.ended);
        host.on_frame = nullptr;
        traced = nullptr;
        recorder.uninstall();
        return hold;
    }

    static bool row_is(int y, uint8_t colour)
    {
        for (uint16_t x = 0; x < 320; ++x) {
            if (pc_read8(0xA000, static_cast<uint16_t>(320 * y + x)) != colour) {
                return false;
            }
        }
        return true;
    }
};

struct QuitCase {
    const char* name;
    bool low_memory;
    std::vector<uint16_t> commands;
    int animation_pictures;
};

TEST_F(TitleWholeRun, AltQOnTheTextPageEndsTheGameAfterTheShow)
{
    const QuitCase cases[] = {{"full", false, {28, 86, 0}, 9}, {"low_memory", true, {86, 0}, 1}};
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine_test_reset();
        recorder = GateRecorder{};
        prepare();
        if (c.low_memory) {
            recorder.answer = [](int entry) {
                if (entry != GFX_LARGEST_FREE) {
                    return false;
                }
                cpu.ax = 0x3000;
                return true;
            };
        }
        std::vector<uint8_t> first, final, page;
        bool text_page_rows = false;
        recorder.on_call = [&](int gate) {
            if (gate == GFX_LARGEST_FREE && first.empty()) {
                first = screen_ppm();
            }
            auto commands = recorder.sound_commands();
            bool played_86 = std::find(commands.begin(), commands.end(), 86) != commands.end();
            if (gate == GFX_SCREEN_OFF && played_86 && final.empty()) {
                final = screen_ppm();
            }
            if (gate == SDRV_COMMAND && recorder.sound.back().argument == 0) {
                page = screen_ppm();
                text_page_rows = row_is(0, 4) && row_is(2, 4) && row_is(197, 4) && row_is(199, 4);
            }
        };
        quit_on_text_page();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(recorder.sound_commands(), c.commands);
        EXPECT_EQ(recorder.count(GFX_IMAGE_END), c.animation_pictures);
        EXPECT_EQ(recorder.gate_log.back(), SDRV_STOP);
        EXPECT_EQ(pit.channels[0].reload % 65536, 0u);
        EXPECT_EQ(title8(TITLE_TIMER_INSTALLED), 0);
        EXPECT_EQ(video_mode, 3);
        EXPECT_EQ(hand_over16(hand_over::DIFFICULTY), 0);
        EXPECT_EQ(hand_over16(hand_over::WORD_716), 1);
        EXPECT_TRUE(text_page_rows);
        if (!c.low_memory) {
            expect_reference_image("tests/game/title/reference/first_screen.ppm", first);
            expect_reference_image("tests/game/title/reference/final_screen.ppm", final);
            expect_reference_image("tests/game/title/reference/text_page.ppm", page);
        }
        recorder.uninstall();
    }
}

TEST_F(TitleWholeRun, ImagesThatCouldNotBeCutAreNotDrawn)
{
    prepare();
    int grabs = 0;
    recorder.answer = [&](int entry) {
        if (entry != GFX_GRAB_IMAGE) {
            return false;
        }
        ++grabs;
        cpu.ax = 0; // no memory left for the image
        return true;
    };
    quit_on_text_page();
    EXPECT_EQ(run(), 0);
    EXPECT_GT(grabs, 0);
    int drawn = 0;
    for (const GraphicsCall& c : recorder.graphics) {
        if (c.entry == GFX_DRAW_IMAGE) {
            ++drawn;
            EXPECT_NE(c.argument(3), 0) << "an image segment of 0 reached the driver";
        }
    }
    EXPECT_GT(drawn, 0) << "the animation's pictures are still drawn";
    EXPECT_EQ(recorder.count(SDRV_STOP), 1);
}

TEST_F(TitleWholeRun, KeyInTheTwoSecondWaitSkipsTheRestOfTheShow)
{
    prepare();
    host.script_key(0x1C0D, 60);          // Enter, inside the first wait of the show
    host.script_key(TITLE_KEY_QUIT, 100); // then Alt+Q on the text page
    bool cleared = false;
    recorder.on_call = [&](int gate) {
        // The closing steps: page 0 filled, colour record 0 applied.
        if (gate == GFX_APPLY_PAGE_PALETTE && recorder.graphics.back().argument(0) == 0) {
            cleared = true;
            for (uint16_t i = 0; i < 64000 && cleared; ++i) {
                cleared = pc_read8(0xA000, i) == 0;
            }
        }
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(title16(6176), 0xFFFF) << "the archive is still open";
    EXPECT_EQ(recorder.sound_commands(), std::vector<uint16_t>{0});
    EXPECT_EQ(recorder.count(GFX_DISSOLVE_PAGE), 0);
}

TEST_F(TitleWholeRun, LastPictureIsHeldForSevenSecondsOfTheClockButNotUnderTheSpeaker)
{
    const HoldCase cases[] = {{"a second just begun", 'A', 50000, HoldInput::NONE},
                              {"a second nearly gone", 'A', 900000, HoldInput::NONE},
                              {"speaker", 'I', 50000, HoldInput::NONE}};
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hold hold = run_hold(c);
        uint64_t frames = hold.end_frame - hold.start_frame;
        if (c.sound_letter == 'I') {
            EXPECT_EQ(hold.polls, 0);
            EXPECT_LE(frames, 1u);
            EXPECT_LT(hold.end_clock_us - hold.start_clock_us, FRAME_US);
            continue;
        }
        // The seventh second of the clock after the one the hold began in.
        uint64_t up = (hold.start_clock_us / SECOND_US + 7) * SECOND_US;
        EXPECT_GT(hold.polls, 0);
        EXPECT_GE(hold.end_clock_us, up) << "the hold ended before its seconds were up";
        EXPECT_LT(hold.end_clock_us, up + 2 * FRAME_US) << "the hold went on after its seconds were up";
        // The emulated frames of those seconds, give or take one at each end.
        uint64_t due = (up - hold.start_clock_us) / FRAME_US;
        EXPECT_GE(frames + 1, due);
        EXPECT_LE(frames, due + 2);
    }
}

TEST_F(TitleWholeRun, KeyOrButtonEndsTheLastHoldAtOnce)
{
    const HoldCase cases[] = {{"key", 'A', 50000, HoldInput::KEY}, {"button", 'A', 50000, HoldInput::BUTTON}};
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hold hold = run_hold(c);
        EXPECT_NE(hold.input_frame, 0u) << "the hold was over before the input came";
        if (hold.input_frame == 0) {
            continue;
        }
        EXPECT_LE(hold.end_frame - hold.input_frame, 2u);
        EXPECT_EQ(hold.keys_left, 0u) << "the hold did not take the key";
        // Then the closing steps and the text page, where Alt+Q ends the game.
        EXPECT_EQ(recorder.sound_commands(), (std::vector<uint16_t>{28, 86, 0}));
    }
}

TEST_F(TitleWholeRun, SkippedShowPlaysItsTuneAndGoesToTheImages)
{
    host.host()->no_title = 1;
    prepare();
    quit_on_text_page();
    EXPECT_EQ(run(), 0);
    std::vector<int> start(recorder.gate_log.begin(), recorder.gate_log.begin() + 7);
    EXPECT_EQ(start, (std::vector<int>{SDRV_QUERY, GFX_SET_MODE_13H, GFX_ALLOC_PAGE, GFX_ALLOC_PAGE,
                                       GFX_SET_PAGE_SEGMENT, SDRV_INIT, SDRV_COMMAND}));
    EXPECT_EQ(recorder.sound_commands().front(), 86);
    EXPECT_EQ(recorder.count(GFX_DISSOLVE_PAGE), 0);
}

TEST_F(TitleWholeRun, SilentAdlibShowsItsScreenAndQuits)
{
    prepare();
    recorder.query_answer = 'A';
    host.script_key(0x3920, 5);
    EXPECT_EQ(run(), 0);
    std::string shown;
    for (uint16_t at = TITLE_TEXT_BUFFER; title8(at) != 0; ++at) {
        shown.push_back(static_cast<char>(title8(at)));
    }
    EXPECT_EQ(shown, overture.text_at(922));
    EXPECT_TRUE(host.keys.empty() && host.key_script.empty()) << "the key was read";
    EXPECT_EQ(video_mode, 3);
    EXPECT_EQ(recorder.count(SDRV_INIT), 0);
    EXPECT_EQ(title8(TITLE_TIMER_INSTALLED), 0);
}

TEST_F(TitleWholeRun, LostSheetEndsWithTheFileError)
{
    host.host()->no_title = 1;
    TitleKitOptions options;
    options.omit_sheet = 2;
    prepare(options);
    testing::internal::CaptureStderr();
    int code = run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 99);
    EXPECT_NE(err.find("overture: "), std::string::npos) << err;
    EXPECT_NE(err.find("SHEET3.PIC"), std::string::npos) << err;
}

struct MeasureCase {
    const char* name;
    bool stuck;
    uint16_t frame_ticks, periods;
    uint8_t measured;
    uint32_t total;
};

// Port 3DAh that never shows a retrace; the rest as the run routes it.
uint8_t stuck_status(uint16_t port)
{
    return port == 0x3DA ? 0 : pc_port_in_router(port);
}

TEST_F(TitleWholeRun, FrameMeasurementRightAfterTheTimerIsInstalled)
{
    const MeasureCase cases[] = {{"display", false, 17024, 4, 1, 544768}, {"stuck", true, 19886, 5, 0, 0}};
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine_test_reset();
        recorder = GateRecorder{};
        prepare();
        uint16_t ticks = 0, periods = 0, divider = 0, reload = 0;
        uint8_t measured = 0xFF;
        uint32_t total = 0;
        recorder.on_call = [&](int gate) {
            if (gate == GFX_SET_PAGE_SEGMENT && c.stuck) {
                runtime_hooks.port_in_hook = stuck_status;
            }
            // The show's first call comes right after the timer's set-up.
            if (gate == GFX_SET_PAGE_PALETTE && measured == 0xFF) {
                runtime_hooks.port_in_hook = pc_port_in_router;
                ticks = title16(7103);
                periods = title16(7101);
                measured = title8(7107);
                divider = title16(7098);
                reload = title16(7092);
                total = title16(7088) | static_cast<uint32_t>(title16(7090)) << 16;
            }
            if (gate == GFX_DISSOLVE_PAGE) {
                host.push_key(TITLE_KEY_QUIT);
            }
        };
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(ticks, c.frame_ticks);
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(measured, c.measured);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(divider, 1);
        EXPECT_EQ(reload, c.frame_ticks);
        recorder.uninstall();
    }
}

} // namespace
