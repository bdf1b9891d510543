// The live melee's passes recorded through its trace hook and its poll
// hook, their replay as the second form's host record, and the printer of
// a pass's first differences.
#include "tests/support/melee_pass_recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/melee/melee_data.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/programs/sequence.h"

namespace {

// Splits a running melee into passes and lets a second form of it run on the same input. The trace
// hook opens a pass at each character update and the poll hook adds the input bytes to the open
// pass. The replay then hands out one pass's polls at a time through callbacks, and the diff
// compares memory, hand-over block and reports. Install the recorder before the melee runs; for
// the replay, call `begin_pass` before the form polls.
constexpr uint16_t UPDATE_CHARACTERS = 0x11EA, ENDING_STEP = 0x3B7C;
constexpr uint16_t FIRE_POLL = 0x9F4F;

std::vector<uint8_t> data_copy()
{
    return std::vector<uint8_t>(pc_mem(MELEE_DATA_SEGMENT, 0), pc_mem(MELEE_DATA_SEGMENT, 0) + 65536);
}

std::vector<uint8_t> hand_over_copy()
{
    return std::vector<uint8_t>(pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE);
}

} // namespace

// The hooks are plain functions with no object argument, so they find their recorder here; while
// it is null, reports and polls are dropped.
MeleePassRecorder* MeleePassRecorder::current = nullptr;

struct MeleePassRecorderHooks {
    static void report(TraceId id)
    {
        if (MeleePassRecorder::current != nullptr) {
            MeleePassRecorder::current->on_report(id);
        }
    }
    static void poll(uint16_t code_offset)
    {
        if (MeleePassRecorder::current != nullptr) {
            MeleePassRecorder::current->on_poll(code_offset);
        }
    }
};

MeleePassRecorder::MeleePassRecorder()
{
    current = this;
}

MeleePassRecorder::~MeleePassRecorder()
{
    uninstall();
    current = nullptr;
}

void MeleePassRecorder::install()
{
    current = this;
    runtime_hooks.melee_trace_hook = MeleePassRecorderHooks::report;
    mod_melee_poll_hook = MeleePassRecorderHooks::poll;
}

void MeleePassRecorder::uninstall()
{
    // A hook is emptied only while it still holds this recorder's function, so one set by somebody
    // else since then stays.
    if (runtime_hooks.melee_trace_hook == MeleePassRecorderHooks::report) {
        runtime_hooks.melee_trace_hook = nullptr;
    }
    if (mod_melee_poll_hook == MeleePassRecorderHooks::poll) {
        mod_melee_poll_hook = nullptr;
    }
}

// A pass's steps are called from the main loop at one stack depth: a
// report above it once the end flag is set comes after the loop.
void MeleePassRecorder::on_report(TraceId id)
{
    // The high word of the id is the segment; reports of other segments are no part of a pass.
    if (ended || (id >> 16) != 0x1000) {
        return;
    }
    auto offset = static_cast<uint16_t>(id);
    if (offset == UPDATE_CHARACTERS) {
        // The limit is tested at the start of the pass after the last one, so the end state is
        // that pass's full result. `loop_left` stays false here.
        if (passes.size() == max_passes) {
            end_data = data_copy();
            end_hand_over = hand_over_copy();
            ended = true;
            return;
        }
        in_loop_ = true;
        counted_ = false;
        pass_sp = cpu.sp;
        std::vector<std::pair<uint16_t, uint8_t>> pokes;
        if (before_pass) {
            // The script's writes are found by comparing the segment before and after the call, so
            // a byte written with the value it already had gives no poke.
            std::vector<uint8_t> before = data_copy();
            before_pass(passes.size());
            const uint8_t* now = pc_mem(MELEE_DATA_SEGMENT, 0);
            for (uint32_t o = 0; o < 65536; ++o) {
                if (now[o] != before[o]) {
                    pokes.emplace_back(static_cast<uint16_t>(o), now[o]);
                }
            }
        }
        // The snapshot is taken after the script has run and so holds its writes. The update's own
        // report is then added below as the first of the new pass.
        passes.push_back({data_copy(), hand_over_copy(), {}, 0, {}, std::move(pokes)});
        pass_start_count_ = pc_read16(MELEE_DATA_SEGMENT, MELEE_LAST_TICK_COUNT);
    } else if (!in_loop_) {
        return;
    } else if (pc_read8(MELEE_DATA_SEGMENT, MELEE_END_FLAG) != 0 && cpu.sp > pass_sp) {
        end_data = data_copy();
        end_hand_over = hand_over_copy();
        ended = loop_left = true;
        return;
    }
    MeleePass& pass = passes.back();
    lowest_sp = std::min(lowest_sp, cpu.sp);
    // Only the first ending step of a pass sets the ticks. The 16-bit difference survives a wrap
    // of the counter: from FFFEh to 3 gives 5. A pass without this step keeps 0.
    if (offset == ENDING_STEP && !counted_) {
        counted_ = true;
        pass.ticks =
            static_cast<uint16_t>(pc_read16(MELEE_DATA_SEGMENT, MELEE_LAST_TICK_COUNT) - pass_start_count_);
    }
    pass.reports.push_back(offset);
}

void MeleePassRecorder::on_poll(uint16_t code_offset)
{
    if (ended || !in_loop_ || passes.empty()) {
        return;
    }
    MeleePoll p;
    p.fire = code_offset == FIRE_POLL;
    for (uint16_t k = 0; k < 4; ++k) {
        p.input[k] = pc_read8(MELEE_DATA_SEGMENT, static_cast<uint16_t>(MELEE_KEY_STICK_X + k));
    }
    passes.back().polls.push_back(p);
}

// Holds the passes by reference, so the vector must outlive the replay. The callbacks capture
// nothing and reach the object through `user_data`, which is its address: a copy would still point
// at the first object.
MeleePassReplay::MeleePassReplay(const std::vector<MeleePass>& passes) : passes_(passes)
{
    ops_.poll_direction = [](uint64_t user) { return poll(user, false); };
    ops_.poll_fire = [](uint64_t user) { return poll(user, true); };
    ops_.user_data = reinterpret_cast<uintptr_t>(this);
}

void MeleePassReplay::apply_pokes(size_t k, uint8_t* image) const
{
    for (const auto& [offset, value] : passes_[k].pokes) {
        image[offset] = value;
    }
}

// Rewinds to the pass's first poll. The counts of extra and wrong polls are not reset, so they add
// up over the run. k must be a recorded pass.
uint16_t MeleePassReplay::begin_pass(size_t k)
{
    pass_ = k;
    next_ = 0;
    return passes_[k].ticks;
}

size_t MeleePassReplay::polls_left() const
{
    return passes_[pass_].polls.size() - next_;
}

uint32_t MeleePassReplay::poll(uint64_t user_data, bool fire)
{
    auto& r = *reinterpret_cast<MeleePassReplay*>(static_cast<uintptr_t>(user_data));
    const auto& polls = r.passes_[r.pass_].polls;
    // Past the last poll the form gets four zero bytes, and `next_` stays at the end so that
    // `polls_left` cannot drop below 0.
    if (r.next_ >= polls.size()) {
        ++r.extra_polls;
        return 0;
    }
    const MeleePoll& p = polls[r.next_++];
    // A poll of the wrong kind is counted but still used up, so later polls keep their places.
    if (p.fire != fire) {
        ++r.wrong_kind;
    }
    // The first input byte is the lowest: 1, 0, 255, 0 become 00FF0001h.
    return static_cast<uint32_t>(p.input[0]) | (static_cast<uint32_t>(p.input[1]) << 8) |
           (static_cast<uint32_t>(p.input[2]) << 16) | (static_cast<uint32_t>(p.input[3]) << 24);
}

namespace {

bool allowed_at(const std::vector<MeleeAllowed>& allowed, uint16_t offset)
{
    for (const MeleeAllowed& a : allowed) {
        if (offset >= a.first && offset <= a.last) {
            return true;
        }
    }
    return false;
}

std::string offsets_tail(const std::vector<uint16_t>& reports, size_t from, size_t count)
{
    std::string s;
    // Lists up to `count` offsets before `from`, which may lie past the end of the list. With from
    // 23 and count 10 it shows entries 13 to 22.
    size_t start = from > count ? from - count : 0;
    char buffer[16];
    for (size_t k = start; k < from && k < reports.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, " %04X", reports[k]);
        s += buffer;
    }
    return s;
}

} // namespace

// `form` must hold 65536 bytes and `form_hand_over` as many as the live block, as neither size is
// checked.
std::string melee_pass_diff(size_t pass, const std::vector<uint8_t>& live, const uint8_t* form,
                            const std::vector<MeleeAllowed>& allowed,
                            const std::vector<uint8_t>& live_hand_over, const uint8_t* form_hand_over,
                            const std::vector<uint16_t>& live_reports,
                            const std::vector<uint16_t>& form_reports)
{
    constexpr size_t SHOWN = 12;
    std::string out;
    char line[96];
    size_t shown = 0, differing = 0;
    for (uint32_t o = 0; o < 65536; ++o) {
        auto offset = static_cast<uint16_t>(o);
        if (live[o] != form[o] && !allowed_at(allowed, offset)) {
            // The first twelve differing bytes are printed, but all outside the allowed ranges are
            // counted for the total.
            if (shown++ < SHOWN) {
                std::snprintf(line, sizeof line, " DS:%u live %u form %u;", o, live[o], form[o]);
                out += line;
            }
            ++differing;
        }
    }
    if (differing != 0) {
        std::snprintf(line, sizeof line, " (%zu bytes differ)", differing);
        out += line;
    }
    for (uint32_t o = 0; o < live_hand_over.size(); ++o) {
        if (live_hand_over[o] != form_hand_over[o]) {
            std::snprintf(line, sizeof line, " hand-over +%u live %u form %u;", o, live_hand_over[o],
                          form_hand_over[o]);
            out += line;
            break;
        }
    }
    // Length of the common start of both lists. A list that merely ends sooner differs too, so
    // both lengths are tested.
    size_t same = 0;
    while (same < live_reports.size() && same < form_reports.size() &&
           live_reports[same] == form_reports[same]) {
        ++same;
    }
    if (same != live_reports.size() || same != form_reports.size()) {
        std::snprintf(line, sizeof line, " reports part at %zu of %zu/%zu; live", same, live_reports.size(),
                      form_reports.size());
        out += line;
        // Three past the parting point with ten shown gives seven agreed offsets and the first
        // three from where the lists part.
        out += offsets_tail(live_reports, same + 3, 10) + "; form" + offsets_tail(form_reports, same + 3, 10);
    }
    if (out.empty()) {
        return out;
    }
    std::snprintf(line, sizeof line, "pass %zu:", pass);
    std::string head = line;
    // The reports agree, so the last six of each side show how far the pass had come when the
    // bytes differed.
    if (same == live_reports.size() && same == form_reports.size()) {
        head += " last reported live" + offsets_tail(live_reports, live_reports.size(), 6) + " form" +
                offsets_tail(form_reports, form_reports.size(), 6) + ";";
    }
    return head + out;
}
