// The SDL calls of a draw into the window, through one table so that a test
// can make one of them fail. It holds SDL's own; host_present_reset puts
// them back.
#pragma once

#include <SDL.h>

struct HostDrawCalls {
    int (*update_texture)(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    int (*render_clear)(SDL_Renderer* renderer);
    int (*set_render_target)(SDL_Renderer* renderer, SDL_Texture* texture);
    int (*render_copy)(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                       const SDL_Rect* target);
    void (*render_present)(SDL_Renderer* renderer);
};

inline constexpr HostDrawCalls HOST_SDL_DRAW_CALLS = {SDL_UpdateTexture, SDL_RenderClear, SDL_SetRenderTarget,
                                                      SDL_RenderCopy, SDL_RenderPresent};
inline HostDrawCalls host_draw_calls = HOST_SDL_DRAW_CALLS;
