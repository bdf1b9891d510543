// One frame's mono block to stereo, the MT-32 added, recorded to the WAV
// file before the volume, then queued to SDL unless too much waits.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/mt32.h"
#include "machine/pc/pc_facts.h"

FILE* wav_file = nullptr;
uint32_t wav_frames = 0;
const char* wav_path = nullptr;

namespace {

constexpr int SAMPLE_BLOCK_MAX = 4096;
constexpr uint32_t QUEUE_LIMIT = 44099;
// The largest count whose RIFF size, frames x 4 + 36, still fits 32 bits.
constexpr uint32_t WAV_FRAMES_MAX = (0xFFFFFFFFu - 36u) / 4u;

int16_t stereo_block[2 * SAMPLE_BLOCK_MAX];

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

void wav_failed()
{
    std::fprintf(stderr, "tessarin: cannot write %s: %s\n", wav_path ? wav_path : "the WAV file",
                 std::strerror(errno));
}

// Little-endian samples whatever the host's byte order.
void write_frames(int frames)
{
    if (!wav_file)
        return;
    if (wav_frames >= WAV_FRAMES_MAX)
        return;
    uint32_t room = WAV_FRAMES_MAX - wav_frames;
    uint32_t n = static_cast<uint32_t>(frames) < room ? static_cast<uint32_t>(frames) : room;
    static uint8_t bytes[4 * SAMPLE_BLOCK_MAX];
    for (uint32_t i = 0; i < 2 * n; ++i)
        put16(bytes + 2 * i, static_cast<uint16_t>(stereo_block[i]));
    if (std::fwrite(bytes, 4, n, wav_file) != n) {
        wav_failed();
        std::fclose(wav_file);
        wav_file = nullptr;
        return;
    }
    wav_frames += n;
    if (wav_frames == WAV_FRAMES_MAX)
        std::fprintf(stderr, "tessarin: %s has reached the WAV format's 4 GiB: the recording stops here\n",
                     wav_path ? wav_path : "the WAV file");
}

} // namespace

void host_wav_open(const char* path)
{
    wav_path = path;
    wav_frames = 0;
    wav_file = std::fopen(path, "wb");
    if (!wav_file) {
        wav_failed();
        return;
    }
    host_wav_write_header(0);
}

void host_wav_write_header(uint32_t frames)
{
    if (!wav_file)
        return;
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
    if (std::fseek(wav_file, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, wav_file) != sizeof header ||
        std::fseek(wav_file, 0, SEEK_END) != 0) {
        wav_failed();
        std::fclose(wav_file);
        wav_file = nullptr;
    }
}

void host_wav_finish()
{
    if (!wav_file)
        return;
    host_wav_write_header(wav_frames);
    if (wav_file && std::fclose(wav_file) != 0)
        wav_failed();
    wav_file = nullptr;
}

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
    if (!audio_device || SDL_GetQueuedAudioSize(audio_device) > QUEUE_LIMIT)
        return;
    int32_t volume = host_settings.volume;
    if (volume <= 14) {
        if (volume < 0)
            volume = 0;
        for (int i = 0; i < 2 * n; ++i)
            stereo_block[i] = static_cast<int16_t>(stereo_block[i] * volume / 15);
    }
    SDL_QueueAudio(audio_device, stereo_block, static_cast<Uint32>(4 * n));
}
