// The event pump, run by each presented frame: the close button ends the run through the end sequence,
// Alt+Enter toggles fullscreen without reaching the game, and joystick
// devices come and go (SDL's virtual joystick stands in for a real one).
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "tests/host/host_runner.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(HostEvents, TheCloseButtonEndsTheRunWithACompleteWav)
{
    HostRunner runner;
    runner.set_env("TESSARIN_WAV", "end.wav");
    runner.set_game([](HostInterface* host) {
        int16_t block[100] = {};
        // Each of the 100 samples becomes a stereo pair of 16 bits, so 400 bytes of sound follow
        // the 44 of the header.
        host->sound_out(host->user_data, block, 100);
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        host->present_frame(host->user_data);
        // Reached only if present_frame returns. The close button ends the run inside that call.
        stub_say("still running");
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(contains(run.err, "still running")) << run.err;
    std::string wav = runner.read_file("end.wav");
    ASSERT_EQ(wav.size(), 444u);
    // The low two bytes of the data size in the header: 0x90 and 0x01 give 400. They are right
    // only if the header was completed at the end.
    EXPECT_EQ(static_cast<uint8_t>(wav[40]) | (static_cast<uint8_t>(wav[41]) << 8), 400);
}

TEST(HostEvents, AltEnterTogglesFullscreenAndNeverReachesTheGame)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_RETURN;
        event.key.keysym.sym = SDLK_RETURN;
        event.key.keysym.mod = KMOD_LALT;
        // SDL copies the event into its queue, so the same variable can be changed and pushed
        // again.
        SDL_PushEvent(&event);
        event.key.repeat = 1; // held down: one toggle only
        // Both events are handled by the one frame below. If the repeat toggled too, the window
        // would be back to normal and the first check would read 0.
        SDL_PushEvent(&event);
        host->present_frame(host->user_data);
        bool full = (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) != 0;
        event.key.repeat = 0;
        // The second toggle uses the keypad's Enter, with Alt still set in the event, so both
        // Enter keys are covered.
        event.key.keysym.sym = SDLK_KP_ENTER;
        event.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
        SDL_PushEvent(&event);
        host->present_frame(host->user_data);
        int waiting = host->key_available(host->user_data);
        bool windowed = (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) == 0;
        stub_say("fullscreen %d windowed %d keys %d", full, windowed, waiting);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: fullscreen 1 windowed 1 keys 0")) << run.err;
}

TEST(HostEvents, JoystickDevicesComeAndGo)
{
    HostRunner runner;
    // The dummy window never has the focus.
    runner.set_env("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    runner.set_game([](HostInterface* host) {
        void* u = host->user_data;
        int32_t x = 0, y = 0;
        // The host leaves this pointer null when the joystick is switched off, so a game has to
        // test it before calling. The last run of this test takes this branch.
        if (!host->joystick_read) {
            stub_say("no joystick");
            return 0;
        }
        stub_say("before %d", host->joystick_read(u, &x, &y));
        // Two axes, two buttons and one hat.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 1);
        host->present_frame(u); // the frame's pump opens it
        if (!joystick_device) {
            stub_say("not opened (%d): %s", index, SDL_GetError());
            return 0;
        }
        SDL_JoystickSetVirtualAxis(joystick_device, 0, 1000);
        SDL_JoystickSetVirtualAxis(joystick_device, 1, -2000);
        SDL_JoystickSetVirtualButton(joystick_device, 1, 1);
        // Virtual values become readable only after an update, so one follows every change.
        SDL_JoystickUpdate();
        // Button 1 is bit 1 of the answer, which gives 2. An answer of -1 means that no device is
        // open.
        int32_t buttons = host->joystick_read(u, &x, &y);
        stub_say("stick %d %d buttons %d", x, y, buttons);
        // Each hat direction overrides only the axes it names.
        const struct {
            const char* name;
            Uint8 value;
        } hats[] = {{"centred", SDL_HAT_CENTERED},     {"up", SDL_HAT_UP},
                    {"right-up", SDL_HAT_RIGHTUP},     {"right", SDL_HAT_RIGHT},
                    {"right-down", SDL_HAT_RIGHTDOWN}, {"down", SDL_HAT_DOWN},
                    {"left-down", SDL_HAT_LEFTDOWN},   {"left", SDL_HAT_LEFT}};
        // The readings are gathered and said at the end, since the first check below expects its
        // lines to follow one another without a break.
        std::string hat_readings;
        for (const auto& hat : hats) {
            // The axes keep 1000 and -2000 throughout. Up replaces only y, giving 1000 and -32768,
            // and the centred hat shows both axes again.
            SDL_JoystickSetVirtualHat(joystick_device, 0, hat.value);
            SDL_JoystickUpdate();
            host->joystick_read(u, &x, &y);
            hat_readings += std::string(hat.name) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
        SDL_JoystickSetVirtualHat(joystick_device, 0, SDL_HAT_LEFTUP);
        SDL_JoystickUpdate();
        buttons = host->joystick_read(u, &x, &y);
        stub_say("hat %d %d buttons %d", x, y, buttons);

        // After the menu closes, buttons count only once both were up.
        joystick_wait_release = true;
        stub_say("held %d", host->joystick_read(u, &x, &y));
        SDL_JoystickSetVirtualButton(joystick_device, 1, 0);
        SDL_JoystickUpdate();
        stub_say("released %d", host->joystick_read(u, &x, &y));
        SDL_JoystickSetVirtualButton(joystick_device, 0, 1);
        SDL_JoystickUpdate();
        stub_say("pressed %d", host->joystick_read(u, &x, &y));

        SDL_JoystickDetachVirtual(index);
        // The device is closed by the frame that handles its removal, after which reads answer -1
        // again.
        host->present_frame(u);
        stub_say("after %d", host->joystick_read(u, &x, &y));
        stub_say("%s", hat_readings.c_str());
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err,
                         "stub: before -1\nstub: stick 1000 -2000 buttons 2\nstub: hat -32768 -32768 "
                         "buttons 2\nstub: held 0\nstub: released 0\nstub: pressed 1\nstub: after -1\n"))
        << run.err;
    EXPECT_TRUE(contains(
        run.err, "stub: centred 1000 -2000\nup 1000 -32768\nright-up 32767 -32768\nright 32767 -2000\n"
                 "right-down 32767 32767\ndown 1000 32767\nleft-down -32768 32767\nleft -32768 -2000\n"))
        << run.err;

    // Switched off, there is no joystick at all.
    run = runner.run({".", "/NJ"});
    EXPECT_TRUE(contains(run.err, "stub: no joystick")) << run.err;
}

TEST(HostEvents, ASecondDeviceIsLeftAlone)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
        host->present_frame(host->user_data);
        SDL_Joystick* open = joystick_device;
        int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
        host->present_frame(host->user_data);
        // The null test matters: if nothing had been opened, two null pointers would compare equal
        // and pass as kept.
        bool kept = joystick_device == open && open != nullptr;
        // The second device goes first, which shows that a removal closes only the device that is
        // open. It also leaves the first one's index valid for the next removal.
        SDL_JoystickDetachVirtual(second);
        host->present_frame(host->user_data);
        kept = kept && joystick_device == open;
        SDL_JoystickDetachVirtual(first);
        host->present_frame(host->user_data);
        stub_say("kept %d closed %d", kept, joystick_device == nullptr);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: kept 1 closed 1")) << run.err;
}

TEST(HostEvents, ApplyingTheVideoSettingsRebuildsTheFuzzyTarget)
{
    HostRunner runner;
    runner.set_game([](HostInterface*) {
        host_renderer_open();
        // The target exists only while fuzzy scaling is chosen: null at first, made by the first
        // apply and gone after the second.
        bool before = fuzzy_target != nullptr;
        host_settings.scaling_type = SCALING_FUZZY;
        host_apply_settings(1);
        bool fuzzy = fuzzy_target != nullptr;
        host_settings.scaling_type = SCALING_SHARP;
        host_apply_settings(1);
        bool sharp = fuzzy_target != nullptr;
        host_settings.start_fullscreen = 1;
        // This call passes 2 instead of 1, and the window must then be fullscreen as the setting
        // asks.
        host_apply_settings(2);
        bool full = (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) != 0;
        stub_say("target %d %d %d fullscreen %d", before, fuzzy, sharp, full);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: target 0 1 0 fullscreen 1")) << run.err;
}

TEST(HostEvents, AOneAxisDeviceHasNoY)
{
    HostRunner runner;
    runner.set_env("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    runner.set_game([](HostInterface* host) {
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 1, 2, 0);
        host->present_frame(host->user_data);
        // Returning without a word makes the check below fail, as the expected line is never said.
        if (!joystick_device)
            return 0;
        SDL_JoystickSetVirtualAxis(joystick_device, 0, -300);
        SDL_JoystickUpdate();
        // Both start at 5, so a y of 0 shows that the read wrote it and did not merely leave it
        // alone.
        int32_t x = 5, y = 5;
        host->joystick_read(host->user_data, &x, &y);
        stub_say("one axis %d %d", x, y);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: one axis -300 0")) << run.err;
}

} // namespace
