// The host's shared state and its calls: start-up and end, the HostInterface
// callbacks, the event pump, the keyboard, joystick, presentation, sound and
// automation. One thread runs all of it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/scripts.h"
#include "host/settings.h"
#include "machine/pc/host_interface.h"

using RunGameEntry = int (*)(HostInterface* host);

// Start-up to end; never returns (the end sequence exits the process).
// run_game is the machine's mod_run_game, or a test's stand-in.
[[noreturn]] void host_main(int argc, char** argv, RunGameEntry run_game);
[[noreturn]] void host_shutdown(int exit_code);
void host_apply_settings(int flags);
// Every host global back to its state at process start, the part of each
// file by its own reset below. The host's tests start every run from it.
void host_reset();
void host_keyboard_reset();
void host_automation_reset();
void host_events_reset();
void host_joystick_reset();
void host_present_reset();
void host_sound_reset();

constexpr int GAMEDIR_MAX = 1024;

extern HostSettings host_settings;
extern HostInterface host_record;
extern bool fast_mode;
extern bool joystick_switch;
extern char game_dir[GAMEDIR_MAX];
extern char cfg_path[SETTINGS_PATH_MAX];
extern SDL_Window* host_window;
extern SDL_Renderer* host_renderer;
extern SDL_AudioDeviceID audio_device;

// Clock and events.
extern uint64_t paused_us;
extern uint64_t virtual_clock_us;
extern int64_t fast_step_us;
uint64_t host_time_us();
uint64_t host_now_us(void* user_data);
void host_sleep_until(void* user_data, uint64_t deadline_us);
void host_idle_until(void* user_data, uint64_t deadline_us);
void host_fast_poll_hint(void* user_data, int poll_site);
int host_key_available(void* user_data);
void host_pump_events();
void host_toggle_fullscreen();
void host_set_fullscreen(bool on);
// False only where nothing carries out SDL's request for the full screen
// (an X display without a window manager).
bool host_window_manager_present(SDL_Window* window);

// Keyboard.
constexpr int KEY_RING_SLOTS = 64;
constexpr int KEY_RING_FILL_LIMIT = 15;
extern uint16_t key_ring[KEY_RING_SLOTS];
extern int key_ring_read;
extern int key_ring_write;
extern uint8_t key_pressed[2][128];
extern int32_t injected_release_frame;
int host_key_ring_count();
void host_key_ring_append(uint16_t word);
uint16_t host_key_read(void* user_data);
uint8_t host_scancode_to_set1(int scancode, bool* extended);
uint16_t host_bios_key_word(int32_t key_code, uint16_t modifiers);
void host_key_event(uint8_t code, bool extended, bool make);
void host_sdl_key_event(const SDL_KeyboardEvent& event);
void host_inject_key(uint16_t word, uint8_t code, bool extended, bool alt);
void host_release_injected_key();

// Joystick.
extern SDL_Joystick* joystick_device;
extern SDL_GameController* controller_device;
extern bool joystick_wait_release;
extern bool joystick_script_given;
extern std::vector<JoyScriptEntry> joystick_script;
void host_joystick_open(int index, bool announce);
void host_joystick_close();
int32_t host_joystick_read(void* user_data, int32_t* x, int32_t* y);
int host_controller_read(uint32_t* buttons, int32_t* x, int32_t* y);

// Presentation.
constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 200;
constexpr int FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;
extern uint32_t frame_pixels[FRAME_PIXELS];
extern SDL_Texture* frame_texture;
extern SDL_Texture* fuzzy_target;
// SDL's video driver shows nothing (dummy, offscreen): no renderer is made
// and nothing is drawn; the frames still go through the automation.
extern bool host_headless;
// Pictures drawn into the window: a still one is drawn once.
extern int32_t draw_count;
bool host_video_shows_nothing(const char* driver);
// The renderer without vertical sync, and its textures; ends the run when
// there is none.
void host_renderer_open();
void host_video_setup();
void host_present();
// The window lost what it showed (an expose, a resize, another display):
// the next present draws the picture again.
void host_present_redraw();
void host_present_window_event(const SDL_Event& event);
// The game's indexed picture as the presentation takes it.
const uint8_t* host_indexed_frame();
// The indexed picture through the DAC into ARGB.
void host_frame_to_argb(const uint8_t* indexed, uint32_t* argb);
// "P6 320 200 255" and the pixels; false (after a message) when the file
// cannot be written.
bool host_write_ppm(const char* path, const uint32_t* argb);

// Sound.
// The WAV recording goes to a temporary file beside wav_path, its header
// kept current about once a second; the end renames it over wav_path, and
// a start that fails before the game runs removes it (host_wav_discard).
// SDL's audio queue as sound_out and the menu's pause reach it: SDL's own
// calls, or a test's stand-in device.
struct HostAudioQueue {
    Uint32 (*queued_size)(SDL_AudioDeviceID device);
    int (*queue)(SDL_AudioDeviceID device, const void* data, Uint32 bytes);
    void (*pause)(SDL_AudioDeviceID device, int pause_on);
};
extern HostAudioQueue host_audio_queue;
extern int wav_fd;
extern uint32_t wav_frames;
extern const char* wav_path;
void host_sound_out(void* user_data, const int16_t* samples, int count);
void host_wav_open(const char* path);
void host_wav_write_header(uint32_t frames);
void host_wav_finish();
void host_wav_discard();

// Automation.
extern int32_t frame_count;
extern int32_t present_count;
extern int32_t frame_limit;
void host_automation_load();
void host_pictures_load();
void host_present_frame(void* user_data);
void host_present_automation();
// A picture dump is due at this present.
bool host_present_wants_picture();
void host_vga_dump(FILE* out, long frame);
