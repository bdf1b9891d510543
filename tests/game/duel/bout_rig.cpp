// The bout's machine: stand-ins on the override hook.
#include "tests/game/duel/bout_rig.h"

#include <algorithm>

#include "game/duel/duel_calls.h"

namespace {

// The hook is a static function that receives only a TraceId, so it reaches the rig through this
// pointer. The constructor sets it and the destructor clears it, which allows one live BoutRig at
// a time.
BoutRig* current = nullptr;

struct StandIn {
    TraceId id;
    // True when the routine is entered by a far call, whose return address takes four bytes on the
    // stack instead of two.
    bool far;
};

constexpr StandIn STAND_INS[] = {
    {PLAY_SOUND, false},  {TOGGLE_SOUND, false},   {SHOW_PAGE, false},     {DRAW_TEXT, false},
    {READ_BUTTON, false}, {WAIT_RETRACES, false},  {CLOSE_ARCHIVE, false}, {FILL_BOX, true},
    {STOP_TIMER, true},   {UNHOOK_KEYBOARD, true}, {READ_KEY, false},
};

} // namespace

struct BoutRigAccess {
    static int override_hook(TraceId id)
    {
        BoutRig& r = *current;
        // Noted before the table is searched, so routines that run for real are in the list as
        // well.
        r.entered.push_back(id);
        for (const StandIn& s : STAND_INS) {
            if (s.id != id || r.passed_through.count(id) != 0) {
                continue;
            }
            // Skips the return address: with a near call the first argument is at sp + 2, with a
            // far call at sp + 4.
            uint16_t above = s.far ? 4 : 2;
            StandInCall call{id, {}};
            // Six words are read whatever the routine takes. Words past its real arguments are
            // just what the stack held, so a test should look only at those that were passed.
            for (uint16_t i = 0; i < 6; ++i) {
                call.args.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + above + 2 * i)));
            }
            r.stand_ins.push_back(call);
            auto answer = r.stand_in_answer.find(id);
            // The answer is worked out at the moment of the call, so it can depend on the state of
            // the rig then, as READ_KEY does with `typed`.
            cpu.ax = answer != r.stand_in_answer.end() ? answer->second() : 0;
            // The skipped routine's own return.
            cpu.sp = static_cast<uint16_t>(cpu.sp + above);
            return 1;
        }
        return 0;
    }
};

BoutRig::BoutRig()
{
    current = this;
    runtime_hooks.duel_override_hook = BoutRigAccess::override_hook;
    // The keyboard's positions at rest, as the hook leaves them.
    put8(DUEL_KEY_HORIZONTAL, 128);
    put8(DUEL_KEY_VERTICAL, 128);
    stand_in_answer[READ_KEY] = [this]() -> uint16_t {
        if (typed.empty()) {
            return ' ';
        }
        uint16_t c = typed.front();
        typed.pop_front();
        return c;
    };
    // `flips` is read at each call, so a test can change it after construction.
    answer = [this](const DuelGfxCall& c) -> uint16_t { return c.entry == GFX_LOOKUP_WORD ? flips : 0; };
}

BoutRig::~BoutRig()
{
    current = nullptr;
}

std::vector<uint16_t> BoutRig::stand_in_args(TraceId id, int arg) const
{
    std::vector<uint16_t> out;
    for (const StandInCall& c : stand_ins) {
        if (c.id == id) {
            // `arg` must be 0 to 5, as six words are kept for each call.
            out.push_back(c.args[static_cast<size_t>(arg)]);
        }
    }
    return out;
}

std::vector<uint16_t> BoutRig::first_call(TraceId id, size_t words) const
{
    for (const StandInCall& c : stand_ins) {
        if (c.id == id) {
            return std::vector<uint16_t>(c.args.begin(), c.args.begin() + static_cast<long>(words));
        }
    }
    return {};
}

std::vector<uint16_t> BoutRig::played() const
{
    return stand_in_args(PLAY_SOUND);
}

std::vector<uint16_t> BoutRig::modes() const
{
    return sound_args(SDRV_SET_MODE);
}

int16_t BoutRig::fighter(uint16_t first, int i) const
{
    return static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, static_cast<uint16_t>(first + 2 * i)));
}

void BoutRig::set_fighter(uint16_t first, int i, int16_t value)
{
    pc_write16(DUEL_DATA_SEGMENT, static_cast<uint16_t>(first + 2 * i), static_cast<uint16_t>(value));
}

void BoutRig::state_row(uint16_t state, uint8_t branch, const std::vector<uint8_t>& next, uint16_t hold)
{
    auto row = static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * state);
    put16(static_cast<uint16_t>(row + DUEL_ROW_HOLD), hold);
    put8(static_cast<uint16_t>(row + DUEL_ROW_BRANCH), branch);
    // A shorter `next` leaves the remaining bytes of the row as they were; an empty one changes
    // only the hold and the branch.
    for (size_t d = 0; d < next.size() && d < 9; ++d) {
        put8(static_cast<uint16_t>(row + DUEL_ROW_NEXT + d), next[d]);
    }
}

void BoutRig::place(int16_t px, int16_t py, int16_t ox, int16_t oy)
{
    set_fighter(DUEL_FIGHTER_X, 0, px);
    set_fighter(DUEL_FIGHTER_Y, 0, py);
    set_fighter(DUEL_FIGHTER_X, 1, ox);
    set_fighter(DUEL_FIGHTER_Y, 1, oy);
}
