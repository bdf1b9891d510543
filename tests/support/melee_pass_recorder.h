// The live melee recorded pass by pass for a run of its second form beside
// it: at each pass start (the 1000:11EA report) the data segment, the
// hand-over block, the pass's segment-1000 reports (bare offsets) and the
// ticks its wait counted; at each poll of the hero's input the four input
// bytes DS:14732-14735. The replay hands the form those bytes in order and
// the ticks; the diff printer names the first differences of a pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/hooks.h"
#include "unwired/headless_melee.h"

struct MeleePoll {
    bool fire = false; // 9F4Fh (fire) or 9F8Ah (direction)
    std::array<uint8_t, 4> input{};
};

struct MeleePass {
    std::vector<uint8_t> data;      // 65536 bytes at the pass start
    std::vector<uint8_t> hand_over; // the hand-over block then
    std::vector<uint16_t> reports;  // segment 1000, from 11EA to the next pass
    uint16_t ticks = 0;             // the wait's count less the count of the pass before
    std::vector<MeleePoll> polls;
    // Bytes `before_pass` wrote into the data segment at the pass start
    // (in `data` already): the replay writes them into the form's image.
    std::vector<std::pair<uint16_t, uint8_t>> pokes;
};

class MeleePassRecorder {
  public:
    MeleePassRecorder();
    ~MeleePassRecorder();
    MeleePassRecorder(const MeleePassRecorder&) = delete;
    MeleePassRecorder& operator=(const MeleePassRecorder&) = delete;

    // Into the melee trace hook and the melee poll hook (after the run's
    // reset, which empties the trace hook); `uninstall` empties both.
    void install();
    void uninstall();

    // Passes beyond this are not recorded (their reports are dropped too).
    size_t max_passes = 2000;
    // Called at each pass start before the snapshot (pass number from 0):
    // a script's writes to the data segment from outside the melee.
    std::function<void(size_t)> before_pass;
    std::vector<MeleePass> passes;
    // The state once the main loop has left its last pass (the first
    // report after it), the end of the last recorded pass.
    std::vector<uint8_t> end_data, end_hand_over;
    // Recording stopped (end_data set); the melee's main loop was left
    // (not only the recording's limit reached).
    bool ended = false, loop_left = false;
    // The stack pointer (SS is DS) at the pass starts and the lowest at any
    // report of a pass.
    uint16_t pass_sp = 0, lowest_sp = 0xFFFF;

    static MeleePassRecorder* current;

  private:
    friend struct MeleePassRecorderHooks;
    void on_report(TraceId id);
    void on_poll(uint16_t code_offset);
    uint16_t pass_start_count_ = 0;
    bool counted_ = false;
    bool in_loop_ = false;
};

// The recorded passes as the form's host record: pass k's polls in order
// (zero bytes past them, counted as `extra_polls`), a poll of the wrong
// kind counted in `wrong_kind`.
class MeleePassReplay {
  public:
    explicit MeleePassReplay(const std::vector<MeleePass>& passes);
    const HeadlessMeleeOps* ops() const { return &ops_; }
    // Pass k's polls from the start; answers its ticks.
    uint16_t begin_pass(size_t k);
    // Pass k's pokes into the form's image, before the pass is compared
    // with the end of the pass before it.
    void apply_pokes(size_t k, uint8_t* image) const;
    // Polls of pass k that the form did not take.
    size_t polls_left() const;
    size_t extra_polls = 0, wrong_kind = 0;

  private:
    static uint32_t poll(uint64_t user_data, bool fire);
    const std::vector<MeleePass>& passes_;
    size_t pass_ = 0, next_ = 0;
    HeadlessMeleeOps ops_{};
};

// A DS range the comparison leaves out, with the reason.
struct MeleeAllowed {
    uint16_t first, last; // inclusive
    const char* reason;
};

// Empty when the images agree outside `allowed`, the hand-over blocks agree
// and the reports agree; else the pass, the first differing offsets with
// both values and the last offsets each side reported.
std::string melee_pass_diff(size_t pass, const std::vector<uint8_t>& live, const uint8_t* form,
                            const std::vector<MeleeAllowed>& allowed,
                            const std::vector<uint8_t>& live_hand_over, const uint8_t* form_hand_over,
                            const std::vector<uint16_t>& live_reports,
                            const std::vector<uint16_t>& form_reports);
