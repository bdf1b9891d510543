// One frame's mono block to stereo, the MT-32 added, recorded to the WAV
// file before the volume, then paced into SDL's queue: resampled by a hair
// so that the queue stays short whatever the sound card's clock, and
// dropped where a host that fell behind would make it long.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/mt32.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/user_file.h"
#include "os/os.h"

int wav_fd = -1;
uint32_t wav_frames = 0;
const char* wav_path = nullptr;
HostAudioQueue host_audio_queue{SDL_GetQueuedAudioSize, SDL_QueueAudio, SDL_PauseAudioDevice};

namespace {

constexpr int SAMPLE_BLOCK_MAX = 4096;
constexpr uint32_t QUEUE_LIMIT = 44099;
// The largest count whose RIFF size, frames x 4 + 36, still fits 32 bits.
constexpr uint32_t WAV_FRAMES_MAX = (0xFFFFFFFFu - 36u) / 4u;
// The header's sizes are brought up to date about once a second, so a run
// that is killed leaves a file whose header covers what reached the disk.
constexpr uint32_t WAV_HEADER_EVERY = OUTPUT_RATE;

// The pacing. The queue is what waits beyond the buffer SDL's thread
// plays from, which takes 1,024 frames at a time: the level seen before a
// block swings by that buffer and a block. The control keeps its average
// at two frames' sound; a block that would lift it above the ceiling,
// which steady play never reaches, waits from a host that fell behind and
// is dropped, so a stop leaves no lasting lag.
constexpr double QUEUE_TARGET_FRAMES = 2.0 * 630.0;
constexpr double QUEUE_CEILING_FRAMES = 0.08 * OUTPUT_RATE;
// Dropping ends where the level seen, in the middle of its swing, puts the
// average back at the target.
constexpr double QUEUE_RESUME_FRAMES = QUEUE_TARGET_FRAMES + 512.0;
// Out frames per game frame stay within 1 +- this: 8.6 cents at most, and
// moved slowly, below what an ear hears, yet more than any card's crystal
// is off.
constexpr double PACE_MAX_CORRECTION = 0.005;
// The level is smoothed over about a second of blocks; the PI loop on it
// settles in some ten seconds, well damped, so the pitch never wavers.
constexpr double PACE_SMOOTHING = 1.0 / 64.0;
constexpr double PACE_PROPORTIONAL = 2.0e-5;
constexpr double PACE_INTEGRAL = 6.0e-8;
// And the ratio glides at most 0.1 % a second (1.7 cents).
constexpr double PACE_GLIDE = 0.001 / 70.0;
// Cubic interpolation reads one frame ahead and two behind.
constexpr int PACE_HISTORY = 3;
constexpr int PACE_OUT_MAX = SAMPLE_BLOCK_MAX + SAMPLE_BLOCK_MAX / 100 + 8;

int16_t stereo_block[2 * SAMPLE_BLOCK_MAX];

struct SoundPace {
    bool started = false;
    bool catching_up = false; // dropping down to the target after a stop
    double level = 0;         // the smoothed queue, frames
    double integral = 0;      // the loop's integral part
    double correction = 0;    // out frames = in frames x (1 - correction)
    // Where the next out frame falls in the history followed by the block.
    double position = 1;
    int16_t history[2 * PACE_HISTORY] = {};
};
SoundPace pace;
int16_t pace_input[2 * (PACE_HISTORY + SAMPLE_BLOCK_MAX)];
int16_t pace_output[2 * PACE_OUT_MAX];
int16_t pace_silence[2 * static_cast<int>(QUEUE_TARGET_FRAMES)];
std::string wav_temporary;
uint32_t wav_frames_in_header = 0;
int64_t wav_data_bytes = 0;
bool wav_failed_once = false;

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void wav_failed(int error)
{
    std::fprintf(stderr, "tessarin: cannot write %s: %s\n", wav_path ? wav_path : "the WAV file",
                 os_error_text(error).c_str());
}

// All of the bytes at the offset; false with errno on a failure, with
// *written the bytes that did reach the file.
bool write_at(const uint8_t* bytes, size_t count, int64_t offset, size_t* written)
{
    *written = 0;
    while (*written < count) {
        long n =
            os_write_at(wav_fd, bytes + *written, count - *written, offset + static_cast<int64_t>(*written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        *written += static_cast<size_t>(n);
    }
    return true;
}

// Rewrites the sizes in the header for the frames on disk.
bool write_header(uint32_t frames)
{
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, frames * 4u + 36u);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, 2);
    put32(header + 24, OUTPUT_RATE);
    put32(header + 28, OUTPUT_RATE * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, frames * 4u);
    size_t written = 0;
    if (!write_at(header, sizeof header, 0, &written))
        return false;
    wav_frames_in_header = frames;
    return true;
}

// After a failed write: the header covers the whole frames on disk and the
// recording stops; the file still replaces the old one at the end.
void stop_after_failure(int error)
{
    wav_failed(error);
    wav_failed_once = true;
    write_header(wav_frames);
    os_close(wav_fd);
    wav_fd = -1;
}

// Little-endian samples whatever the host's byte order.
void write_frames(int frames)
{
    if (wav_fd < 0)
        return;
    if (wav_frames >= WAV_FRAMES_MAX)
        return;
    uint32_t room = WAV_FRAMES_MAX - wav_frames;
    uint32_t n = static_cast<uint32_t>(frames) < room ? static_cast<uint32_t>(frames) : room;
    static uint8_t bytes[4 * SAMPLE_BLOCK_MAX];
    for (uint32_t i = 0; i < 2 * n; ++i)
        put16(bytes + 2 * i, static_cast<uint16_t>(stereo_block[i]));
    size_t written = 0;
    bool ok = write_at(bytes, 4u * n, 44 + wav_data_bytes, &written);
    wav_data_bytes += static_cast<int64_t>(written);
    wav_frames += static_cast<uint32_t>(written / 4);
    if (!ok) {
        stop_after_failure(errno);
        return;
    }
    if (wav_frames - wav_frames_in_header >= WAV_HEADER_EVERY && !write_header(wav_frames)) {
        stop_after_failure(errno);
        return;
    }
    if (wav_frames == WAV_FRAMES_MAX)
        std::fprintf(stderr, "tessarin: %s has reached the WAV format's 4 GiB: the recording stops here\n",
                     wav_path ? wav_path : "the WAV file");
}

} // namespace

void host_wav_open(const char* path)
{
    wav_path = path;
    wav_frames = 0;
    wav_frames_in_header = 0;
    wav_data_bytes = 0;
    wav_failed_once = false;
    // A temporary file beside the target until the end, so a run that
    // fails keeps the last recording.
    wav_fd = pc_user_file_create(path, ".part", &wav_temporary);
    if (wav_fd < 0) {
        wav_failed(errno);
        return;
    }
    if (!write_header(0)) {
        int error = errno;
        os_close(wav_fd);
        wav_fd = -1;
        os_remove(wav_temporary.c_str());
        wav_temporary.clear();
        wav_failed(error);
    }
}

void host_wav_write_header(uint32_t frames)
{
    if (wav_fd >= 0 && !write_header(frames))
        stop_after_failure(errno);
}

void host_wav_finish()
{
    if (wav_temporary.empty())
        return;
    bool ok = true;
    if (wav_fd >= 0) {
        ok = write_header(wav_frames);
        int error = errno;
        if (os_close(wav_fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        wav_fd = -1;
        if (!ok)
            wav_failed(error);
    }
    // Whatever reached the disk is a valid recording, its header covering it.
    if (int error = os_replace(wav_temporary.c_str(), wav_path); error != 0) {
        wav_failed(error);
        os_remove(wav_temporary.c_str());
    }
    wav_temporary.clear();
}

void host_wav_discard()
{
    if (wav_fd >= 0)
        os_close(wav_fd);
    wav_fd = -1;
    if (!wav_temporary.empty())
        os_remove(wav_temporary.c_str());
    wav_temporary.clear();
}

namespace {

// The block at out/in = 1 / step with Catmull-Rom interpolation; the
// position and the last frames carry over, so blocks join without a click.
int pace_resample(int n, double step)
{
    std::memcpy(pace_input, pace.history, sizeof pace.history);
    std::memcpy(pace_input + 2 * PACE_HISTORY, stereo_block, sizeof(int16_t) * 2 * static_cast<size_t>(n));
    double position = pace.position;
    int count = 0;
    while (position < n + 1 && count < PACE_OUT_MAX) {
        int i = static_cast<int>(position);
        double t = position - i;
        for (int channel = 0; channel < 2; ++channel) {
            double p0 = pace_input[2 * (i - 1) + channel], p1 = pace_input[2 * i + channel];
            double p2 = pace_input[2 * (i + 1) + channel], p3 = pace_input[2 * (i + 2) + channel];
            double v =
                p1 +
                0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
            pace_output[2 * count + channel] =
                static_cast<int16_t>(std::clamp(std::floor(v + 0.5), -32768.0, 32767.0));
        }
        ++count;
        position += step;
    }
    pace.position = position - n;
    std::memcpy(pace.history, pace_input + 2 * n, sizeof pace.history);
    return count;
}

// The loop on the queue seen before this block.
void pace_control(double queued)
{
    pace.level += (queued - pace.level) * PACE_SMOOTHING;
    double error = pace.level - QUEUE_TARGET_FRAMES;
    double integral =
        std::clamp(pace.integral + PACE_INTEGRAL * error, -PACE_MAX_CORRECTION, PACE_MAX_CORRECTION);
    // The integral stops growing while the output stands at its limit.
    double wanted = PACE_PROPORTIONAL * error + integral;
    if (std::fabs(wanted) <= PACE_MAX_CORRECTION || wanted * error < 0)
        pace.integral = integral;
    double correction =
        std::clamp(PACE_PROPORTIONAL * error + pace.integral, -PACE_MAX_CORRECTION, PACE_MAX_CORRECTION);
    correction = std::clamp(correction, pace.correction - PACE_GLIDE, pace.correction + PACE_GLIDE);
    pace.correction = correction;
}

} // namespace

void host_sound_out(void*, const int16_t* samples, int count)
{
    if (count <= 0)
        return;
    int n = count < SAMPLE_BLOCK_MAX ? count : SAMPLE_BLOCK_MAX;
    for (int i = 0; i < n; ++i) {
        stereo_block[2 * i] = samples[i];
        stereo_block[2 * i + 1] = samples[i];
    }
    if (host_mt32_is_open())
        host_mt32_render_add(stereo_block, n);
    write_frames(n);
    if (!audio_device)
        return;
    Uint32 queued_bytes = host_audio_queue.queued_size(audio_device);
    if (queued_bytes > QUEUE_LIMIT)
        return;
    double queued = queued_bytes / 4.0;
    if (!pace.started) {
        // The first block finds SDL's buffer to fill as well: a lead of
        // silence, so that the queue starts at its target.
        pace.started = true;
        pace.level = QUEUE_TARGET_FRAMES;
        int lead = static_cast<int>(QUEUE_TARGET_FRAMES) - n;
        if (queued_bytes == 0 && lead > 0) {
            host_audio_queue.queue(audio_device, pace_silence, static_cast<Uint32>(4 * lead));
            queued = lead;
        }
    }
    // Past the ceiling the host has fallen behind (or the card plays slower
    // than the control reaches): the sound of the frames it runs back to
    // back is dropped until the queue is down to the target.
    if (queued + n * (1 - pace.correction) > QUEUE_CEILING_FRAMES)
        pace.catching_up = true;
    if (pace.catching_up && queued > QUEUE_RESUME_FRAMES)
        return;
    pace.catching_up = false;
    pace_control(queued);
    int frames = pace_resample(n, 1.0 / (1.0 - pace.correction));
    int32_t volume = host_settings.volume;
    if (volume <= 14) {
        if (volume < 0)
            volume = 0;
        for (int i = 0; i < 2 * frames; ++i)
            pace_output[i] = static_cast<int16_t>(pace_output[i] * volume / 15);
    }
    host_audio_queue.queue(audio_device, pace_output, static_cast<Uint32>(4 * frames));
}

void host_sound_reset()
{
    if (wav_fd >= 0)
        os_close(wav_fd);
    wav_fd = -1;
    wav_frames = 0;
    wav_path = nullptr;
    wav_temporary.clear();
    wav_frames_in_header = 0;
    wav_data_bytes = 0;
    wav_failed_once = false;
    pace = SoundPace{};
    host_audio_queue = HostAudioQueue{SDL_GetQueuedAudioSize, SDL_QueueAudio, SDL_PauseAudioDevice};
}
