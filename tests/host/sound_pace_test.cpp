// The host's real sound_out on a stand-in for SDL's audio queue: a device
// that takes 1,024 frames at a time at a rate the case sets, on a virtual
// clock, fed one frame's sound at a time as the time base hands it over
// (frames back to back after a stop, the device paused under the menu).
// Each case holds the queue short, never dry, nothing dropped but in the
// second after a stop, the pitch steady, and the WAV file as without a
// device.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/mt32.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/time_base.h"
#include "os/os.h"
#include "tests/host/fake_mt32/fake_mt32.h"

namespace {

namespace fs = std::filesystem;

constexpr double PI = 3.14159265358979323846;
constexpr uint32_t DEVICE_BUFFER = 1024; // frames SDL's thread takes at a time
// The sound the game makes per second of the host's clock.
constexpr double GAME_RATE = double(OUTPUT_RATE) * FRAME_TICKS * 1e6 / (double(PIT_HZ) * FRAME_US);
// The bounds the player is promised: the level seen before a block averages
// about two frames' sound beyond SDL's buffer (a card off by the control's
// whole reach holds a little above, where the glide to it left the queue);
// it swings by that buffer and a block; the quarter second is the last
// guard.
constexpr double MEAN_BOUND = 0.050 * OUTPUT_RATE;
constexpr double PEAK_BOUND = 0.080 * OUTPUT_RATE;
constexpr double QUARTER_SECOND = OUTPUT_RATE / 4.0;

struct StandIn {
    double rate = OUTPUT_RATE;
    double now_us = 0;
    double next_take_us = 0;
    bool paused = false;
    double paused_at_us = 0;
    uint64_t frames = 0; // queued, not yet taken
    bool game_running = false;
    int dry = 0; // takes that found less than a buffer while the game ran
    int queue_calls = 0;
    std::vector<int16_t> left; // the left channel as queued, while kept
    size_t keep_limit = 0;
    bool all_silent = true;

    void advance(double to_us)
    {
        if (!paused) {
            while (next_take_us <= to_us) {
                if (frames < DEVICE_BUFFER && game_running)
                    ++dry;
                frames -= frames < DEVICE_BUFFER ? frames : DEVICE_BUFFER;
                next_take_us += DEVICE_BUFFER * 1e6 / rate;
            }
        }
        now_us = to_us;
    }
};
StandIn device;

Uint32 stand_in_queued(SDL_AudioDeviceID)
{
    return static_cast<Uint32>(device.frames * 4);
}

int stand_in_queue(SDL_AudioDeviceID, const void* data, Uint32 bytes)
{
    const auto* samples = static_cast<const int16_t*>(data);
    for (Uint32 i = 0; i < bytes / 2; ++i) {
        if (samples[i] != 0)
            device.all_silent = false;
        if (i % 2 == 0 && device.left.size() < device.keep_limit)
            device.left.push_back(samples[i]);
    }
    device.frames += bytes / 4;
    ++device.queue_calls;
    return 0;
}

void stand_in_pause(SDL_AudioDeviceID, int on)
{
    if (on && !device.paused)
        device.paused_at_us = device.now_us;
    if (!on && device.paused)
        device.next_take_us += device.now_us - device.paused_at_us;
    device.paused = on != 0;
}

struct Case {
    const char* what;
    double rate_factor;
    double seconds;
    double stop_at = 0, stop_seconds = 0;
    double menu_at = 0, menu_seconds = 0;
    bool mt32 = false;
    int volume = 15;
    bool wav = false;
};

struct Findings {
    int dropped = 0; // outside the second after a stop
    int dropped_after_stop = 0;
    int dry = 0;
    double peak = 0;       // level after a block, past the first second
    double worst_mean = 0; // of each second's levels before a block
    double ratio_low = 2, ratio_high = 0;
    double ratio_swing = 0; // the largest change from one second to the next
    bool over_quarter = false;
};

// The game's own sound: a 441 Hz tone whose phase runs on across blocks.
void game_block(uint64_t first, int n, int16_t* block)
{
    for (int i = 0; i < n; ++i)
        block[i] = static_cast<int16_t>(
            std::lround(8000 * std::sin(2 * PI * 441.0 * double(first + i) / OUTPUT_RATE)));
}

uint64_t samples_before(uint64_t frame)
{
    return frame * FRAME_TICKS * OUTPUT_RATE / PIT_HZ;
}

class SoundPace : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("tessarin-pace-" + std::to_string(os_process_id()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        host_reset();
        fs::remove_all(root);
    }

    void open_mt32()
    {
        static Mt32Api api = fake_mt32_api();
        *fake_mt32_record() = FakeMt32Record{};
        host_mt32_use_api(&api);
        std::ofstream((root / "c").string()) << "control mt32_1_07";
        std::ofstream((root / "p").string()) << "pcm mt32_1_07";
        std::string folder = root.string();
        const char* folders[] = {folder.c_str()};
        testing::internal::CaptureStderr();
        ASSERT_TRUE(host_mt32_search_folders(folders, 1));
        testing::internal::GetCapturedStderr();
    }

    // The case's run; with_device false: no audio device, as in fast mode.
    Findings run(const Case& c, bool with_device, const std::string& wav = "", size_t keep = 0)
    {
        host_reset();
        device = StandIn{};
        device.rate = GAME_RATE * c.rate_factor;
        device.keep_limit = keep;
        host_settings.volume = c.volume;
        if (c.mt32)
            open_mt32();
        if (with_device) {
            audio_device = 1;
            host_audio_queue = HostAudioQueue{stand_in_queued, stand_in_queue, stand_in_pause};
        }
        if (!wav.empty())
            host_wav_open(wav.c_str());

        Findings f;
        static int16_t block[SAMPLE_BLOCK_MAX_FRAMES];
        double shift_us = 0; // the stop's and the menu's time
        double returned_us = -1e12;
        bool stopped = false, menu_done = false;
        double second_sum = 0, second_in = 0, second_out = 0;
        int second_count = 0;
        double second_start = 1e6, last_ratio = 0;
        uint64_t total_frames = static_cast<uint64_t>(c.seconds * 1e6 / FRAME_US);
        device.game_running = false;
        for (uint64_t k = 0; k < total_frames; ++k) {
            double due = double(k) * FRAME_US + shift_us;
            if (!menu_done && c.menu_seconds > 0 && due >= c.menu_at * 1e6) {
                menu_done = true;
                device.advance(due);
                host_audio_queue.pause(audio_device, 1);
                device.advance(due + c.menu_seconds * 1e6);
                host_audio_queue.pause(audio_device, 0);
                // The clock the game sees stood still.
                shift_us += c.menu_seconds * 1e6;
                due += c.menu_seconds * 1e6;
            }
            double now = due;
            if (!stopped && c.stop_seconds > 0 && due >= c.stop_at * 1e6) {
                stopped = true;
                device.game_running = false;
                device.advance(due + c.stop_seconds * 1e6);
                returned_us = due + c.stop_seconds * 1e6;
            }
            // Frames due during the stop run back to back at the return.
            if (now < returned_us)
                now = returned_us;
            if (now == returned_us)
                last_ratio = 0; // the stop's seconds are no step of the pitch
            device.advance(now);
            device.game_running = now > 1e6;
            bool counted = now > 1e6;
            bool after_stop = now < returned_us + 1e6;

            uint64_t first = samples_before(k);
            int n = static_cast<int>(samples_before(k + 1) - first);
            game_block(first, n, block);
            double level = double(device.frames);
            int calls = device.queue_calls;
            uint64_t before = device.frames;
            host_sound_out(nullptr, block, n);
            if (!with_device)
                continue;
            bool queued = device.queue_calls > calls;
            if (!queued && counted)
                ++(after_stop ? f.dropped_after_stop : f.dropped);
            if (device.frames > QUARTER_SECOND)
                f.over_quarter = true;
            if (!counted)
                continue;
            f.peak = std::max(f.peak, double(device.frames));
            // Each second's mean level and ratio, from the second after a
            // stop's return on.
            double exempt_until = std::max(1e6, returned_us + 1e6);
            if (now < exempt_until) {
                second_sum = second_in = second_out = 0;
                second_count = 0;
                second_start = exempt_until;
                continue;
            }
            second_sum += level;
            ++second_count;
            if (queued) {
                second_in += n;
                second_out += double(device.frames - before);
            }
            if (now >= second_start + 1e6) {
                f.worst_mean = std::max(f.worst_mean, second_sum / second_count);
                if (second_in > 0) {
                    double ratio = second_out / second_in;
                    f.ratio_low = std::min(f.ratio_low, ratio);
                    f.ratio_high = std::max(f.ratio_high, ratio);
                    if (last_ratio > 0)
                        f.ratio_swing = std::max(f.ratio_swing, std::fabs(ratio - last_ratio));
                    last_ratio = ratio;
                }
                second_sum = second_in = second_out = 0;
                second_count = 0;
                second_start = now;
            }
        }
        f.dry = device.dry;
        if (!wav.empty())
            host_wav_finish();
        return f;
    }

    static constexpr int SAMPLE_BLOCK_MAX_FRAMES = 4096;
    fs::path root;
};

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SoundPaceOnHost : public SoundPace, public ::testing::WithParamInterface<Case> {};

// Each host alone, so that the two hours run side by side.
TEST_P(SoundPaceOnHost, TheQueueStaysShortAndFull)
{
    const Case& c = GetParam();
    std::string wav = c.wav ? (root / "paced.wav").string() : "";
    Findings f = run(c, true, wav);
    EXPECT_EQ(f.dry, 0) << "the device ran dry while the game ran";
    EXPECT_EQ(f.dropped, 0) << "blocks dropped in steady play";
    EXPECT_FALSE(f.over_quarter);
    EXPECT_LE(f.peak, PEAK_BOUND);
    EXPECT_LE(f.worst_mean, MEAN_BOUND);
    EXPECT_GT(f.worst_mean, DEVICE_BUFFER / 2.0) << "a queue that short runs dry on a late frame";
    // Within a hair of 1, and moved slowly: a steady pitch.
    EXPECT_GE(f.ratio_low, 0.995 - 1e-4);
    EXPECT_LE(f.ratio_high, 1.005 + 1e-4);
    EXPECT_LE(f.ratio_swing, 0.0012) << "the glide, and a window's few frames more";
    if (c.stop_seconds > 0) {
        EXPECT_GT(f.dropped_after_stop, 0) << "the missed frames' sound beyond the target";
    }
    if (c.volume == 0) {
        EXPECT_TRUE(device.all_silent);
    }
    if (c.wav) {
        std::string paced = file_bytes(wav);
        std::string plain_path = (root / "plain.wav").string();
        run(c, false, plain_path);
        std::string plain = file_bytes(plain_path);
        EXPECT_GT(plain.size(), 44u + 4u * 629u * 70u * 30u);
        EXPECT_TRUE(paced == plain) << "the recording differs with a device";
    }
}

const Case hosts[] = {
    {"nominal", 1.0, 120},
    {"a device 0.5 % slow, an hour", 0.995, 3600},
    {"a device 0.5 % fast, an hour", 1.005, 3600},
    {"a stop of 1 s", 1.0, 60, 20, 1, 0, 0, false, 15, true},
    {"a stop of 10 s", 1.0, 60, 20, 10},
    {"the menu open for a minute", 1.0, 60, 0, 0, 20, 60},
    {"the MT-32 playing", 1.0, 40, 0, 0, 0, 0, true, 15, true},
    {"the volume at 0", 1.0, 40, 0, 0, 0, 0, false, 0, true},
};

std::string host_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else if (*p == ' ') {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hosts, SoundPaceOnHost, ::testing::ValuesIn(hosts), host_name);

// Resampled blocks join without a click: the tone, queued on a slow device
// while the control moves the ratio, changes from one frame to the next by
// no more than the tone itself does.
TEST_F(SoundPace, ResampledBlocksJoinWithoutAClick)
{
    Case slow{"slow", 0.995, 30};
    run(slow, true, "", 30 * OUTPUT_RATE);
    ASSERT_GT(device.left.size(), 20u * OUTPUT_RATE);
    const double largest_step = 8000 * 2 * PI * 441.0 / OUTPUT_RATE * 1.01 + 2;
    double step = 0;
    // Past the lead of silence.
    for (size_t i = 2 * OUTPUT_RATE; i < device.left.size(); ++i)
        step = std::max(step, std::fabs(double(device.left[i]) - device.left[i - 1]));
    EXPECT_LE(step, largest_step);
    EXPECT_GT(step, largest_step * 0.9) << "the tone itself";
}

} // namespace
