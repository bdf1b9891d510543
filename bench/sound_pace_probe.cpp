// Preloaded into the real binary by the sound-pace bench: notes, at each
// of SDL's queue calls, the time, what was queued before and the bytes
// queued, to the file TESSARIN_PACE_LOG names; SDL's own calls do the work.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

FILE* log_file()
{
    static FILE* file = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (const char* path = std::getenv("TESSARIN_PACE_LOG"))
            file = std::fopen(path, "w");
    }
    return file;
}

double now_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// "Q time queued" at every look at the queue, "A time bytes" at every block.
extern "C" Uint32 SDL_GetQueuedAudioSize(SDL_AudioDeviceID device)
{
    static auto real = next<Uint32 (*)(SDL_AudioDeviceID)>("SDL_GetQueuedAudioSize");
    Uint32 queued = real(device);
    if (FILE* file = log_file())
        std::fprintf(file, "Q %.6f %u\n", now_seconds(), queued);
    return queued;
}

extern "C" int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 bytes)
{
    static auto real = next<int (*)(SDL_AudioDeviceID, const void*, Uint32)>("SDL_QueueAudio");
    if (FILE* file = log_file())
        std::fprintf(file, "A %.6f %u\n", now_seconds(), bytes);
    return real(device, data, bytes);
}
