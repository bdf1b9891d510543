// A HostInterface for the tests: a virtual clock (sleep_until jumps to the
// deadline and counts the calls), a scripted key ring, recorders for frames,
// samples and MIDI bytes, an optional scripted joystick, a fixed start date.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/host_interface.h"

struct FrameBudgetSpent {};

struct ScriptedKey {
    uint16_t key_word;
    uint64_t frames;
};

// A make (pressed) or break code handed to the running module's keyboard
// handler at the given frame, or at the first frame after it at which a
// module's handler is hooked.
struct ScriptedScan {
    uint64_t frame;
    uint8_t scan;
    bool pressed;
    bool extended = false;
};

struct FakeJoystickState {
    int32_t x = 0, y = 0;
    int32_t buttons = 0; // -1: no device answers
};

class FakeHost {
  public:
    explicit FakeHost(const std::string& game_folder = ".");
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    HostInterface* host() { return &host_; }

    // The joystick slot is filled only when a script is given.
    void set_joystick(std::vector<FakeJoystickState> script);
    void enable_fast_poll_hint() { host_.fast_poll_hint = fast_poll_hint; }
    // Keys to hand out, oldest first.
    void push_key(uint16_t key_word) { keys.push_back(key_word); }
    // A key script: each key is handed out `frames` frames after the one
    // before it was read (the first, after the run's first frame).
    void script_key(uint16_t key_word, uint64_t frames) { key_script.push_back({key_word, frames}); }
    // More frames than the budget fail the case and throw FrameBudgetSpent,
    // so that a run that waits for ever ends instead of hanging. Without a
    // budget of its own a host still ends a wait that nothing answers (a key
    // read, a frame wait) the same way: after FRAME_LIMIT frames, and on the
    // real clock after REAL_CLOCK_LIMIT_S seconds of its life, sleeps cut there.
    void set_frame_budget(uint64_t frames) { frame_budget = frames; }
    static constexpr uint64_t FRAME_LIMIT = 200'000; // some 47 minutes of the game's time
    static constexpr int64_t REAL_CLOCK_LIMIT_S = 300;
    // mod_run_game on this host within the budget; -2 when it ran out.
    int run_game(uint64_t budget);

    // Scan codes for the hooked keyboard, by frame (kept in frame order).
    void script_scan(uint64_t frame, uint8_t scan, bool pressed, bool extended = false)
    {
        scan_script.push_back({frame, scan, pressed, extended});
    }

    // Each present_frame call runs this, when set (after counting).
    std::function<void(uint64_t frame)> on_frame;
    // Each sleep_until and idle_until call runs this first, when set.
    std::function<void(uint64_t deadline)> on_wait;

    uint64_t now = 1000000; // virtual host time, microseconds
    uint64_t now_step = 0;  // added at every now_us call
    // The host's fast clock: a hint at the melee's calibration (072Bh)
    // makes the next step this one instead (0: no change).
    uint64_t calibration_step = 0;
    uint64_t pending_step = 0;
    // The real monotonic clock instead of the virtual one: now_us reads it
    // and sleep_until sleeps.
    bool real_clock = false;
    uint64_t frames = 0; // present_frame calls
    uint64_t sleep_calls = 0;
    // The idles of a program that waits by asking (idle_until), apart from
    // the frame waits' sleeps.
    uint64_t idle_calls = 0;
    uint64_t now_calls = 0;
    std::vector<uint64_t> sleep_deadlines;
    std::deque<uint16_t> keys;
    std::vector<std::vector<int16_t>> sample_blocks;
    std::vector<std::pair<uint8_t, uint64_t>> midi;
    std::vector<FakeJoystickState> joystick_script;
    size_t joystick_reads = 0;
    std::vector<int> poll_hints;
    std::deque<ScriptedKey> key_script;
    std::deque<ScriptedScan> scan_script;
    uint64_t last_key_read_frame = 0;
    // The frame of every key read, and with record_pictures the hash of
    // the picture at each present_frame (tests/support/wait_record.h).
    std::vector<uint64_t> key_read_frames;
    bool record_pictures = false;
    std::vector<uint64_t> picture_hashes;
    uint64_t frame_budget = 0; // 0: none

  private:
    static FakeHost* current;
    // Fails the case and ends the run when the frames or the real time
    // are spent.
    static void check_bounds();
    static void present_frame(void*);
    static uint64_t now_us(void*);
    static void sleep_until(void*, uint64_t deadline);
    static void idle_until(void*, uint64_t deadline);
    static void pass_time_until(uint64_t deadline);
    static int key_available(void*);
    static uint16_t key_read(void*);
    static void sound_out(void*, const int16_t* samples, int count);
    static void midi_out(void*, uint8_t byte, uint64_t time);
    static int32_t joystick_read(void*, int32_t* x, int32_t* y);
    static void fast_poll_hint(void*, int site);

    std::string folder_;
    HostInterface host_{};
    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
};

// A fresh fake host at the given time (with the fast-mode hint, and a
// joystick at rest when asked), installed as the machine's host.
FakeHost& fake_host_install(uint64_t now_us, bool with_joystick = false);

// Frames presented per second of the real clock, and the share of a
// processor taken, over a window that opens and closes only at a wait that
// finds the loop ahead of its deadline (feed it from on_wait). There the
// loop is within a frame of its schedule, so frames it ran back to back
// after the machine held it count too: the rate holds however loaded the
// machine is.
struct RealClockWindow {
    bool open = false;
    uint64_t start_us = 0;
    uint64_t start_frames = 0;
    double start_cpu = 0;
    double rate = 0;
    double share = 0;

    // The real clock's now when the wait is ahead of its deadline, else 0.
    static uint64_t ahead(uint64_t deadline);
    void start(uint64_t now_us, uint64_t frames);
    // Closes the window once it has lasted the seconds: true, with rate and
    // share set.
    bool close_after(double seconds, uint64_t now_us, uint64_t frames);
};
// Ends the installed fake host, if any, so that the next case may make its own.
void fake_host_uninstall();
