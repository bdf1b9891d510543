// The game's 320x200 indexed picture through the DAC to ARGB, the menu over
// it, and SDL's renderer scaling it sharp, fuzzy or blurry.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/menu.h"
#include "machine/pc/user_file.h"
#include "machine/programs/host_seam.h"

uint32_t frame_pixels[FRAME_PIXELS];
SDL_Texture* frame_texture = nullptr;
SDL_Texture* fuzzy_target = nullptr;

namespace {

uint8_t planar_picture[FRAME_PIXELS];

} // namespace

void host_video_setup()
{
    SDL_RenderSetLogicalSize(host_renderer, 320, host_settings.use_correct_aspect_ratio ? 240 : 200);
    SDL_RenderSetIntegerScale(host_renderer, host_settings.use_integer_scaling ? SDL_TRUE : SDL_FALSE);
    if (frame_texture)
        SDL_DestroyTexture(frame_texture);
    if (fuzzy_target)
        SDL_DestroyTexture(fuzzy_target);
    frame_texture = nullptr;
    fuzzy_target = nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY,
                host_settings.scaling_type == SCALING_BLURRY ? "linear" : "nearest");
    frame_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      FRAME_WIDTH, FRAME_HEIGHT);
    if (host_settings.scaling_type == SCALING_FUZZY) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        fuzzy_target = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         2 * FRAME_WIDTH, 2 * FRAME_HEIGHT);
        if (!fuzzy_target)
            std::fprintf(stderr, "tessarin: no render target (%s): sharp scaling\n", SDL_GetError());
    }
}

const uint8_t* host_indexed_frame()
{
    if (planar_mode) {
        vga_frame_to_indexed(planar_picture);
        return planar_picture;
    }
    return pc_mem(0xA000, 0);
}

void host_frame_to_argb(const uint8_t* indexed, uint32_t* argb)
{
    // One table of the 256 colours, then one lookup a pixel.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        uint32_t r = vga_dac[i][0] & 0x3Fu;
        uint32_t g = vga_dac[i][1] & 0x3Fu;
        uint32_t b = vga_dac[i][2] & 0x3Fu;
        colours[i] = 0xFF000000u | ((r * 4 + r / 16) << 16) | ((g * 4 + g / 16) << 8) | (b * 4 + b / 16);
    }
    for (int i = 0; i < FRAME_PIXELS; ++i)
        argb[i] = colours[indexed[i]];
}

bool host_write_ppm(const char* path, const uint32_t* argb)
{
    std::string temporary;
    FILE* file = pc_user_file_open(path, ".tmp", &temporary);
    if (!file) {
        std::fprintf(stderr, "tessarin: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    static uint8_t bytes[FRAME_PIXELS * 3];
    for (int i = 0; i < FRAME_PIXELS; ++i) {
        bytes[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
        bytes[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(argb[i]);
    }
    bool ok = std::fputs("P6 320 200 255\n", file) >= 0;
    ok = ok && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    int error = ok ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "tessarin: cannot write %s: %s\n", path, std::strerror(error));
        return false;
    }
    return true;
}

void host_present()
{
    host_frame_to_argb(host_indexed_frame(), frame_pixels);
    host_menu_overlay(frame_pixels);
    ++present_count;
    host_present_automation();
    if (!host_renderer)
        return;
    SDL_UpdateTexture(frame_texture, nullptr, frame_pixels, FRAME_WIDTH * 4);
    SDL_RenderClear(host_renderer);
    if (fuzzy_target) {
        SDL_SetRenderTarget(host_renderer, fuzzy_target);
        SDL_RenderCopy(host_renderer, frame_texture, nullptr, nullptr);
        SDL_SetRenderTarget(host_renderer, nullptr);
        SDL_RenderCopy(host_renderer, fuzzy_target, nullptr, nullptr);
    } else {
        SDL_RenderCopy(host_renderer, frame_texture, nullptr, nullptr);
    }
    SDL_RenderPresent(host_renderer);
}

void host_present_reset()
{
    std::memset(frame_pixels, 0, sizeof frame_pixels);
    frame_texture = nullptr;
    fuzzy_target = nullptr;
}
