// The fake host: callbacks find the one live FakeHost (user_data stays null,
// as the real host leaves it).
#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "machine/pc/bios.h"
#include "machine/programs/run.h"
#include "os/os.h"
#include "tests/support/wait_record.h"

// Supplies the host callbacks a game run needs and records what the run does with them. The
// callbacks are static and reach their state through this pointer, so a single FakeHost can live
// at a time. Each presented frame drives the scripts: it checks the limits, then releases due keys
// and scan codes, then calls the test's hook. Time moves in now_us and in the two waits, either
// virtually or on the steady clock. A spent limit is thrown out of a callback as FrameBudgetSpent,
// which run_game turns into a return value.
FakeHost* FakeHost::current = nullptr;

FakeHost::FakeHost(const std::string& game_folder) : folder_(game_folder)
{
    if (current != nullptr) {
        std::abort(); // one fake host at a time
    }
    current = this;
    host_.present_frame = present_frame;
    host_.now_us = now_us;
    host_.sleep_until = sleep_until;
    host_.idle_until = idle_until;
    host_.key_available = key_available;
    host_.key_read = key_read;
    host_.year = 1989;
    host_.month = 10;
    host_.day = 25;
    host_.hour = 12;
    host_.minute = 0;
    host_.second = 0;
    host_.hundredths = 0;
    // Points into this object's own copy of the path, so it holds as long as the host does.
    host_.game_folder = folder_.c_str();
    host_.no_title = 0;
    host_.user_data = nullptr;
    host_.sound_letter = 'A';
    host_.sound_out = sound_out;
    host_.midi_out = midi_out;
    // This slot and fast_poll_hint stay null until set_joystick and enable_fast_poll_hint fill
    // them.
    host_.joystick_read = nullptr;
    host_.random_seed = 0x123456789ABCDEFull;
    host_.fast_poll_hint = nullptr;
}

FakeHost::~FakeHost()
{
    current = nullptr;
}

void FakeHost::set_joystick(std::vector<FakeJoystickState> script)
{
    joystick_script = std::move(script);
    host_.joystick_read = joystick_read;
}

// The failure is recorded before the throw, so the case fails even though run_game catches the
// exception. Exactly the budgeted number of frames still passes; the next one throws.
void FakeHost::check_bounds()
{
    uint64_t budget = current->frame_budget != 0 ? current->frame_budget : FRAME_LIMIT;
    if (current->frames > budget) {
        ADD_FAILURE() << "the run took more than " << budget << " frames";
        throw FrameBudgetSpent{};
    }
    if (current->real_clock &&
        std::chrono::steady_clock::now() - current->created_ >= std::chrono::seconds(REAL_CLOCK_LIMIT_S)) {
        ADD_FAILURE() << "the run took more than " << REAL_CLOCK_LIMIT_S << " s on the real clock";
        throw FrameBudgetSpent{};
    }
}

void FakeHost::present_frame(void*)
{
    ++current->frames;
    if (current->record_pictures) {
        current->picture_hashes.push_back(screen_hash());
    }
    check_bounds();
    // A scripted key waits until the ring is empty and its delay since the last read is over:
    // after a read at frame 12, a key with delay 5 arrives at frame 17. The first delay counts
    // from frame 0.
    if (!current->key_script.empty() && current->keys.empty() &&
        current->frames - current->last_key_read_frame >= current->key_script.front().frames) {
        current->keys.push_back(current->key_script.front().key_word);
        current->key_script.pop_front();
    }
    // The hook is asked about again before every code, as handling one may change it. Only the
    // front entry is looked at, so an entry out of frame order holds back those behind it.
    while (!current->scan_script.empty() && current->scan_script.front().frame <= current->frames &&
           bios_module_keyboard_hooked()) {
        const ScriptedScan& s = current->scan_script.front();
        bios_module_keyboard_scan(s.scan, s.extended, s.pressed);
        current->scan_script.pop_front();
    }
    if (current->on_frame) {
        current->on_frame(current->frames);
    }
}

uint64_t FakeHost::now_us(void*)
{
    ++current->now_calls;
    if (current->real_clock) {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    // A pending step replaces now_step for one call: with steps of 500 and 10, the call after the
    // hint adds 500 and later ones 10.
    current->now += current->pending_step != 0 ? current->pending_step : current->now_step;
    current->pending_step = 0;
    return current->now;
}

void FakeHost::sleep_until(void*, uint64_t deadline)
{
    ++current->sleep_calls;
    current->sleep_deadlines.push_back(deadline);
    // The hook runs before time passes, so it still sees the clock as it was when the wait began.
    if (current->on_wait) {
        current->on_wait(deadline);
    }
    pass_time_until(deadline);
}

// The real clock sleeps; the virtual one jumps to the deadline.
void FakeHost::pass_time_until(uint64_t deadline)
{
    if (current->real_clock) {
        auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline));
        // The sleep ends at the real-time limit at the latest, and the check after it then ends
        // the run.
        std::this_thread::sleep_until(
            std::min(until, current->created_ + std::chrono::seconds(REAL_CLOCK_LIMIT_S)));
        check_bounds();
        return;
    }
    // A deadline already past leaves the clock alone, so virtual time does not run backwards.
    if (deadline > current->now) {
        current->now = deadline;
    }
}

// Counted apart from sleep_until, and the deadline is not recorded.
void FakeHost::idle_until(void*, uint64_t deadline)
{
    ++current->idle_calls;
    if (current->on_wait) {
        current->on_wait(deadline);
    }
    pass_time_until(deadline);
}

int FakeHost::key_available(void*)
{
    return current->keys.empty() ? 0 : 1;
}

uint16_t FakeHost::key_read(void*)
{
    if (current->keys.empty()) {
        return 0;
    }
    uint16_t key = current->keys.front();
    current->keys.pop_front();
    // The next scripted key's delay counts from here, also when this key came from push_key.
    current->last_key_read_frame = current->frames;
    current->key_read_frames.push_back(current->frames);
    return key;
}

void FakeHost::sound_out(void*, const int16_t* samples, int count)
{
    if (count > 0) {
        current->sample_blocks.emplace_back(samples, samples + count);
    }
}

void FakeHost::midi_out(void*, uint8_t byte, uint64_t time)
{
    current->midi.emplace_back(byte, time);
}

int32_t FakeHost::joystick_read(void*, int32_t* x, int32_t* y)
{
    FakeHost* self = current;
    if (self->joystick_script.empty()) {
        return -1;
    }
    // Once the script is used up, its last state repeats for every further read.
    size_t index = self->joystick_reads < self->joystick_script.size() ? self->joystick_reads
                                                                       : self->joystick_script.size() - 1;
    ++self->joystick_reads;
    const FakeJoystickState& state = self->joystick_script[index];
    // The read has been counted by now, but x and y are left as they were.
    if (state.buttons < 0) {
        return -1;
    }
    *x = state.x;
    *y = state.y;
    return state.buttons;
}

void FakeHost::fast_poll_hint(void*, int site)
{
    current->poll_hints.push_back(site);
    // With calibration_step at 0 the pending step stays 0, which now_us takes as no change.
    if (site == 0x072B) {
        current->pending_step = current->calibration_step;
    }
}

namespace {
std::optional<FakeHost> installed;
}

void fake_host_uninstall()
{
    // The global pointer is cleared only if it still names this host, and before the host is
    // destroyed, so it is not left dangling.
    if (installed.has_value() && host_interface == installed->host()) {
        host_interface = nullptr;
    }
    installed.reset();
}

FakeHost& fake_host_install(uint64_t now_us, bool with_joystick)
{
    // The earlier host has to go first: the constructor aborts while another is live. The
    // reference returned here is good until the next install or uninstall.
    installed.reset();
    installed.emplace();
    FakeHost& host = *installed;
    host.now = now_us;
    host.enable_fast_poll_hint();
    if (with_joystick) {
        host.set_joystick({{0, 0, 0}});
    }
    host_interface = host.host();
    return host;
}

// The frame count is not reset, so a second run on the same host starts with the first run's
// frames already spent. A budget of 0 means FRAME_LIMIT.
int FakeHost::run_game(uint64_t budget)
{
    set_frame_budget(budget);
    try {
        return mod_run_game(host());
    } catch (const FrameBudgetSpent&) {
        return -2; // reported by the host
    }
}

// Reads the same clock and unit as now_us does in real-clock mode, so its result can be passed to
// start and close_after.
uint64_t RealClockWindow::ahead(uint64_t deadline)
{
    auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    return now < deadline ? now : 0;
}

void RealClockWindow::start(uint64_t now_us, uint64_t frames)
{
    open = true;
    start_us = now_us;
    start_frames = frames;
    start_cpu = os_process_cpu_seconds();
}

// For example, 600 frames and 2 s of processor time over 10 s give a rate of 60 and a share of
// 0.2. The seconds must be above zero, since both divide by the elapsed time; after closing, start
// must be called again.
bool RealClockWindow::close_after(double seconds, uint64_t now_us, uint64_t frames)
{
    double wall = static_cast<double>(now_us - start_us) / 1e6;
    if (!open || wall < seconds) {
        return false;
    }
    rate = static_cast<double>(frames - start_frames) / wall;
    share = (os_process_cpu_seconds() - start_cpu) / wall;
    open = false;
    return true;
}
