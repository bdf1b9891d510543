// The two-fighter form against the live bout on the emulated machine: one
// image (the kit's fight in the form's variant, with sideways steps from
// the stance) and one seed, the form fed each pass the input bytes
// DS:8946-8949 the bout read (delivered through the duel link's
// poll-notify slot). Each bout runs to its end with the whole state of
// the step compared after every pass; a field may differ only in a pass
// where a stated difference acts and only where it can reach, and the
// form then follows the live state:
//   - the live opponent's longer wind-ups below skill 5;
//   - the form's fallback frame chosen by b1 where the duel looks at x
//     (when guards are not instant);
//   - the form's step ending at fighter 0's parry.
// The whole duel's runs compare, after every pass to the bout's end, what
// the data segment shows of the step by the same rule; where a stated
// difference acts, the form's fighter 1 hold and last frame follow the
// bout's rule for its locals (checked against them in the live bouts).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_bout_steps.h"
#include "game/duel/duel_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "machine/programs/modules.h"
#include "machine/programs/sequence.h"
#include "tests/game/duel/bout_rig.h"
#include "tests/game/duel/duel_run.h"
#include "tests/support/clash_fight.h"
#include "tests/support/clash_form_fight.h"
#include "unwired/duel_form.h"

namespace {

constexpr uint16_t RANDOM_SEED = 10854;
constexpr TraceId PASS_REPORT = trace_id(0x1000, 0x20A4); // duel_reset_ticks, at each pass start
constexpr int PASSES = 1500;

struct Fighters {
    int16_t a[2], b[2], frame[2], hits[2], result;
    bool operator==(const Fighters&) const = default;
};

bool one_of(int16_t v, std::initializer_list<int16_t> list)
{
    for (int16_t s : list) {
        if (v == s) {
            return true;
        }
    }
    return false;
}

// A stated difference that acts in this pass, or "". `parried`: the bout
// says fighter 0 parried in the pass (a guard taken in the same pass
// leaves no guard frame before it).
std::string acting(int16_t skill, const Fighters& before, const Fighters& now, const DuelFormRecord& previous,
                   const DuelFormRecord& r, bool parried = false)
{
    if (skill < 5 && one_of(now.frame[1], {67, 79, 90, 109, 114}) && now.frame[1] != before.frame[1]) {
        return "wind-up hold";
    }
    if (one_of(r.frame0, {118, 120, 122}) && (parried || one_of(previous.frame0, {124, 125, 126}))) {
        return "step ends at the parry";
    }
    // The form took its fallback (in the second-button mode) in this step,
    // and the duel's, by fighter 1's x, is the other frame. A felled
    // fighter 1 falls back in the form where the duel keeps its guard
    // goal; the fall sets the frame either way, so that reaches nothing.
    if (r.mode1 == 2 && one_of(r.planned1, {8, 12}) && r.hits1 < 4 &&
        r.planned1 != (now.a[1] >= 160 ? 12 : 8)) {
        return "fallback by b1";
    }
    return "";
}

// Fighter 1's hold and last frame where the bout's rule leaves them when a
// stated difference acts (the whole duel does not show the bout's locals):
// the extra passes of the live wind-up, the hold of the duel's own
// fallback frame, and the hold step the form skips after the parry, which
// counts the recoil frame's hold down once.
void follow_bout_rule(const std::string& cause, int16_t skill, int16_t live_frame1, DuelFormRecord& r)
{
    if (cause == "wind-up hold") {
        r.hold1 = static_cast<int16_t>(r.hold1 + std::clamp(5 - skill, 0, 7));
    } else if (cause == "fallback by b1" && live_frame1 != r.frame1) {
        r.hold1 = static_cast<int16_t>(r.hold1 + duel_state_word(live_frame1, DUEL_ROW_HOLD) -
                                       duel_state_word(r.frame1, DUEL_ROW_HOLD));
    } else if (cause == "step ends at the parry") {
        r.last1 = r.frame1;
        --r.hold1;
    }
}

void unnamed(const Fighters& before, const Fighters& now, const DuelFormRecord& previous,
             const DuelFormRecord& r)
{
    ADD_FAILURE() << "an unnamed difference: live a " << now.a[0] << "," << now.a[1] << " b " << now.b[0]
                  << "," << now.b[1] << " frames " << now.frame[0] << "," << now.frame[1] << " hits "
                  << now.hits[0] << "," << now.hits[1] << " result " << now.result << "; form a " << r.a0
                  << "," << r.a1 << " b " << r.b0 << "," << r.b1 << " frames " << r.frame0 << "," << r.frame1
                  << " hits " << r.hits0 << "," << r.hits1 << " result " << r.result << "; before frames "
                  << before.frame[0] << "," << before.frame[1] << " form " << previous.frame0 << ","
                  << previous.frame1 << " holds " << previous.hold0 << "," << previous.hold1;
}

// The whole state of a step, by field: what the live bout keeps in its
// data segment and its pass record, and what the form keeps in its record.
enum Field {
    F_A0,
    F_A1,
    F_B0,
    F_B1,
    F_FRAME0,
    F_FRAME1,
    F_HITS0,
    F_HITS1,
    F_RESULT,
    F_STRIKE0,
    F_STRIKE1,
    F_PLANNED1,
    F_DISTANCE,
    F_EDGE,
    F_SEED,
    F_STEP,
    F_CHOICE,
    F_LAST0,
    F_LAST1,
    F_HOLD0,
    F_HOLD1,
    F_MODE0,
    F_MODE1,
    F_HISTORY0,
    F_HISTORY1,
    F_COUNT
};
constexpr const char* FIELD_NAMES[F_COUNT] = {
    "a0",      "a1",      "b0",       "b1",       "frame0", "frame1",   "hits0",   "hits1",  "result",
    "strike0", "strike1", "planned1", "distance", "edge",   "seed",     "step",    "choice", "last0",
    "last1",   "hold0",   "hold1",    "mode0",    "mode1",  "history0", "history1"};
using FieldSet = uint32_t;
constexpr FieldSet field_set(std::initializer_list<Field> fields)
{
    FieldSet set = 0;
    for (Field f : fields) {
        set |= FieldSet{1} << f;
    }
    return set;
}

// Fighter 1's planned frame and button mode are the form's own working
// words (the bout clears and sets its goal and button word at other
// points); they are neither compared nor followed.
constexpr FieldSet FORM_OWN = field_set({F_PLANNED1, F_MODE1});

struct StepState {
    int64_t v[F_COUNT] = {};
};

int64_t history_word(const int16_t* history)
{
    uint64_t h = 0;
    for (int k = 0; k < 16; ++k) {
        h = h * 131 + static_cast<uint16_t>(history[k]);
    }
    return static_cast<int64_t>(h >> 1);
}

StepState live_state(const DuelBout& b)
{
    StepState s;
    for (int i = 0; i < 2; ++i) {
        s.v[F_A0 + i] = duel_fighter_word(DUEL_FIGHTER_X, i);
        s.v[F_B0 + i] = duel_fighter_word(DUEL_FIGHTER_Y, i);
        s.v[F_FRAME0 + i] = duel_fighter_word(DUEL_FIGHTER_STATE, i);
        s.v[F_HITS0 + i] = duel_fighter_word(DUEL_FIGHTER_WOUNDS, i);
        s.v[F_STRIKE0 + i] = duel_fighter_word(DUEL_FIGHTER_HEAVY, i);
        s.v[F_LAST0 + i] = b.previous[i];
        s.v[F_HOLD0 + i] = b.hold[i];
        s.v[F_MODE0 + i] = b.attack[i];
        s.v[F_HISTORY0 + i] = history_word(b.history[i]);
    }
    s.v[F_RESULT] = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_OUTCOME));
    s.v[F_PLANNED1] = duel_fighter_word(DUEL_FIGHTER_GOAL, 1);
    s.v[F_DISTANCE] = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_LATERAL_STEPS));
    s.v[F_EDGE] = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_WITHDRAW_COUNT));
    s.v[F_SEED] = pc_read16(DUEL_DATA_SEGMENT, RANDOM_SEED) |
                  static_cast<uint32_t>(pc_read16(DUEL_DATA_SEGMENT, RANDOM_SEED + 2)) << 16;
    s.v[F_STEP] = b.pass;
    s.v[F_CHOICE] = b.plan;
    return s;
}

StepState form_state(const DuelFormRecord& r)
{
    StepState s;
    const int16_t words[] = {r.a0,    r.a1,     r.b0,      r.b1,      r.frame0,   r.frame1,   r.hits0,
                             r.hits1, r.result, r.strike0, r.strike1, r.planned1, r.distance, r.edge_count};
    for (int f = 0; f <= F_EDGE; ++f) {
        s.v[f] = words[f];
    }
    s.v[F_SEED] = r.seed;
    s.v[F_STEP] = static_cast<int16_t>(r.step_count);
    s.v[F_CHOICE] = r.choice;
    s.v[F_LAST0] = r.last0;
    s.v[F_LAST1] = r.last1;
    s.v[F_HOLD0] = r.hold0;
    s.v[F_HOLD1] = r.hold1;
    s.v[F_MODE0] = r.mode0;
    s.v[F_MODE1] = r.mode1;
    s.v[F_HISTORY0] = history_word(r.history0);
    s.v[F_HISTORY1] = history_word(r.history1);
    return s;
}

// The form's record put to the live bout's state, so that the next step
// starts from the same place.
void follow_live(DuelFormRecord& r, const DuelBout& b)
{
    StepState s = live_state(b);
    int16_t* words[] = {&r.a0,    &r.a1,     &r.b0,      &r.b1,      &r.frame0,   &r.frame1,   &r.hits0,
                        &r.hits1, &r.result, &r.strike0, &r.strike1, &r.planned1, &r.distance, &r.edge_count};
    for (int f = 0; f <= F_EDGE; ++f) {
        if ((FORM_OWN >> f & 1) == 0) {
            *words[f] = static_cast<int16_t>(s.v[f]);
        }
    }
    r.seed = static_cast<uint32_t>(s.v[F_SEED]);
    r.step_count = static_cast<uint16_t>(b.pass);
    r.choice = b.plan;
    r.last0 = b.previous[0];
    r.last1 = b.previous[1];
    r.hold0 = b.hold[0];
    r.hold1 = b.hold[1];
    r.mode0 = b.attack[0];
    std::copy(b.history[0], b.history[0] + 16, r.history0);
    std::copy(b.history[1], b.history[1] + 16, r.history1);
}

FieldSet differing(const StepState& live, const StepState& form)
{
    FieldSet set = 0;
    for (int f = 0; f < F_COUNT; ++f) {
        if ((FORM_OWN >> f & 1) != 0) {
            continue;
        }
        set |= live.v[f] != form.v[f] ? FieldSet{1} << f : 0;
    }
    return set;
}

std::string field_names(FieldSet set)
{
    std::string out;
    for (int f = 0; f < F_COUNT; ++f) {
        if ((set >> f & 1) != 0) {
            out += std::string(out.empty() ? "" : ", ") + FIELD_NAMES[f];
        }
    }
    return out;
}

// The fields each stated difference can reach in the step it acts in.
struct Reach {
    const char* cause;
    FieldSet step;
};
const Reach REACHES[] = {
    // The live opponent's extra hold of a wind-up frame: the form goes on
    // to the blow while the bout holds.
    {"wind-up hold", field_set({F_HOLD1})},
    // Fighter 1's fallback frame and its follow-up within the step.
    {"fallback by b1", field_set({F_PLANNED1, F_FRAME1, F_LAST1, F_HOLD1, F_MODE1})},
    // Fighter 1's whole step, which the form skips after the parry.
    {"step ends at the parry", field_set({F_PLANNED1, F_FRAME1, F_LAST1, F_HOLD1, F_MODE1, F_CHOICE, F_SEED,
                                          F_STRIKE0, F_STRIKE1, F_HITS0})},
};

const Reach* reach_of(const std::string& cause)
{
    for (const Reach& r : REACHES) {
        if (cause == r.cause) {
            return &r;
        }
    }
    return nullptr;
}

// The next scripted inputs (x, y, first button, second button).
void next_inputs(uint32_t& script, uint8_t inputs[4])
{
    script = script * 1664525u + 1013904223u;
    static constexpr uint8_t AXIS[3] = {0, 128, 255};
    inputs[0] = AXIS[(script >> 10) % 3];
    inputs[1] = AXIS[(script >> 14) % 3];
    inputs[2] = (script >> 20) % 3 == 0 ? 1 : 0;
    inputs[3] = (script >> 23) % 5 == 0 ? 1 : 0;
}

// The bytes the pass delivers when the bout polls, and what it read.
struct Poll {
    uint8_t deliver[4] = {128, 128, 0, 0};
    uint8_t read[4] = {};
    int polls = 0;
};
Poll poll;
// The live fighters at each pass report.
std::vector<Fighters>* reports = nullptr;
Fighters live_fighters();

// The bout's link: no keys or services, seven ticks a wait, the exit
// thrown, and the inputs delivered through the poll-notify slot.
FightModuleLink form_link{};

class DuelFormLive : public BoutRig {
  protected:
    DuelFormLive()
    {
        form_link.service = [](void*, int request) -> uint32_t {
            return request == 90 ? 0xFFFFu : request == 0x1601 || request == 0x1611 ? 0x10000u : 0u;
        };
        form_link.wait = [](void*) -> uint16_t {
            pc_write16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT,
                       static_cast<uint16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT) + 7));
            return 0;
        };
        form_link.poll_notify = [](void*, uint16_t) {
            for (uint16_t k = 0; k < 4; ++k) {
                pc_write8(DUEL_DATA_SEGMENT, static_cast<uint16_t>(DUEL_KEY_HORIZONTAL + k), poll.deliver[k]);
                poll.read[k] = poll.deliver[k];
            }
            ++poll.polls;
        };
        form_link.exit = [](void*, int code) { throw ProgramExit{code}; };
        form_link.game_folder = folder.path().c_str();
        mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &form_link);
        poll = Poll{};
        reports = &at_reports;
        runtime_hooks.duel_trace_hook = [](TraceId id) {
            if (id == PASS_REPORT && reports != nullptr) {
                reports->push_back(live_fighters());
            }
        };
    }
    ~DuelFormLive() override
    {
        runtime_hooks.duel_trace_hook = nullptr;
        reports = nullptr;
    }
    std::vector<Fighters> at_reports;

    // `backing`: down from the stance steps back 10 (frame 42), and the
    // inputs hold down without buttons, so that the player withdraws.
    // `tactics`, when given, replace the opponent's tactic table.
    void prepare(bool attacking, bool backing = false, const std::vector<ClashTactic>& tactics = {})
    {
        backs = backing;
        ClashBuilder clash;
        clash_form_fight(clash);
        if (attacking) {
            clash_attacking_tactics(clash);
        }
        if (!tactics.empty()) {
            clash_tactics(clash, tactics);
        }
        // Sideways from the stance: left to frame 11, right to frame 15 (2
        // pixels a step each), so that the fighters' distance in steps of
        // 16 meets each of its roundings while they stay near.
        const auto stance_next =
            static_cast<uint16_t>(DUEL_STATE_TABLE + DUEL_STATE_ROW_SIZE * DUEL_STATE_STANCE + DUEL_ROW_NEXT);
        clash.put8(static_cast<uint16_t>(stance_next + 3), 11);
        clash.put8(static_cast<uint16_t>(stance_next + 5), 15);
        if (backing) {
            clash.put8(static_cast<uint16_t>(stance_next + 7), 42);
        }
        load(clash);
        image = clash_data_image(clash);
        duel_form_set_tables(image.data());
        put8(DUEL_KEY_HORIZONTAL, 128);
        put8(DUEL_KEY_VERTICAL, 128);
        ticks_per_wait = 7;
        // The words behind the initialised data that a bout leaves.
        for (int i = 0; i < 2; ++i) {
            set_fighter(DUEL_FIGHTER_WOUNDS, i, 0);
            set_fighter(DUEL_FIGHTER_HEAVY, i, 0);
        }
        put16(DUEL_OUTCOME, DUEL_RUNNING);
        put16(DUEL_WITHDRAW_COUNT, 0);
    }
    static Fighters live() { return live_fighters(); }
    static Fighters form(const DuelFormRecord& r)
    {
        return {{r.a0, r.a1}, {r.b0, r.b1}, {r.frame0, r.frame1}, {r.hits0, r.hits1}, r.result};
    }

    // The bout and the form side by side to the bout's end, every field of
    // the step compared after every pass. A field may differ only in a
    // pass where a stated difference acts and only if that difference can
    // reach it; the form then follows the live state. Answers the stated
    // differences that acted.
    std::set<std::string> compare(int16_t skill, int16_t bias, uint32_t seed, uint32_t script)
    {
        put16(DUEL_OPPONENT_SKILL, static_cast<uint16_t>(skill));
        put16(DUEL_OPPONENT_PLAN_BIAS, static_cast<uint16_t>(bias));
        put16(RANDOM_SEED, static_cast<uint16_t>(seed));
        put16(RANDOM_SEED + 2, static_cast<uint16_t>(seed >> 16));
        DuelBout b;
        duel_bout_start(b);
        DuelFormRecord r{};
        duel_form_start(&r, skill, bias, false, seed);
        EXPECT_EQ(r.choice, b.plan);
        std::set<std::string> acted;
        for (int pass = 0; pass < PASSES; ++pass) {
            // Inputs held for a few passes at a time.
            if (pass % 6 == 0) {
                next_inputs(script, poll.deliver);
                if (backs) {
                    poll.deliver[1] = 255;
                    poll.deliver[2] = poll.deliver[3] = 0;
                }
            }
            int polls = poll.polls;
            Fighters before = live();
            DuelFormRecord previous = r;
            size_t report = at_reports.size();
            duel_bout_pass(b);
            EXPECT_EQ(poll.polls, polls + 1) << "the bout read its input once";
            EXPECT_EQ(at_reports.size(), report + 1);
            // The pass's report: the state the previous steps left.
            EXPECT_EQ(at_reports.back(), form(r)) << "pass " << pass;
            duel_form_step(&r, poll.read[0], poll.read[1], poll.read[2], poll.read[3]);
            Fighters now = live();
            gaps.insert(static_cast<int16_t>(now.a[1] - now.a[0]));
            ++passes;
            FieldSet fields = differing(live_state(b), form_state(r));
            std::string cause = acting(skill, before, now, previous, r, b.parried != 0);
            if (!cause.empty()) {
                // The rule the whole duel's runs follow gives the bout's locals.
                DuelFormRecord ruled = r;
                follow_bout_rule(cause, skill, now.frame[1], ruled);
                EXPECT_EQ(ruled.hold1, b.hold[1]) << "pass " << pass << ", " << cause;
                EXPECT_EQ(ruled.last1, b.previous[1]) << "pass " << pass << ", " << cause;
            }
            if (fields != 0) {
                const Reach* reach = reach_of(cause);
                FieldSet unexplained = fields & ~(reach != nullptr ? reach->step : 0);
                if (unexplained != 0) {
                    unnamed(before, now, previous, r);
                    ADD_FAILURE() << "pass " << pass << ": " << field_names(unexplained) << " differ"
                                  << (cause.empty() ? "" : ", beyond the reach of the " + cause);
                    return acted;
                }
                acted.insert(cause);
                follow_live(r, b);
            }
            if (now.result != DUEL_RUNNING) {
                return acted;
            }
        }
        ADD_FAILURE() << "the bout did not end in " << PASSES << " passes";
        return acted;
    }

    std::vector<uint8_t> image;
    bool backs = false;
    // The distances between the fighters the bouts met, and their passes.
    std::set<int16_t> gaps;
    int passes = 0;
};

Fighters live_fighters()
{
    Fighters f{};
    for (int i = 0; i < 2; ++i) {
        f.a[i] = duel_fighter_word(DUEL_FIGHTER_X, i);
        f.b[i] = duel_fighter_word(DUEL_FIGHTER_Y, i);
        f.frame[i] = duel_fighter_word(DUEL_FIGHTER_STATE, i);
        f.hits[i] = duel_fighter_word(DUEL_FIGHTER_WOUNDS, i);
    }
    f.result = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_OUTCOME));
    return f;
}

TEST_F(DuelFormLive, BoutsAgreeToTheirEndButWhereAStatedDifferenceActs)
{
    struct Case {
        int16_t skill, bias;
        bool attacking;
        uint32_t seed, script;
    } cases[] = {
        {0, 0, false, 1, 5}, {1, 1, true, 2, 6},    {2, 0, true, 3, 7},  {3, 2, false, 4, 8},
        {4, 0, true, 5, 9},  {5, 1, false, 6, 10},  {6, 0, true, 7, 11}, {6, 1, false, 8, 12},
        {7, 0, true, 9, 13}, {7, 2, false, 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " seed " << c.seed);
        prepare(c.attacking);
        std::set<std::string> acted = compare(c.skill, c.bias, c.seed, c.script);
        std::string names;
        for (const std::string& a : acted) {
            names += (names.empty() ? "" : ", ") + a;
        }
        RecordProperty("skill_" + std::to_string(c.skill) + "_seed_" + std::to_string(c.seed),
                       names.empty() ? "whole bout" : names);
        if (c.skill >= 6) {
            acted.erase("step ends at the parry");
            EXPECT_TRUE(acted.empty()) << names;
        }
    }
    // The bouts moved apart: distances at a half step of 16 either way,
    // where the step count rounds, were compared.
    std::string seen;
    for (int16_t g : gaps) {
        seen += std::to_string(g) + " ";
    }
    int halves = 0;
    for (int16_t g : gaps) {
        halves += (g % 16 == 8 || g % 16 == -8) ? 1 : 0;
    }
    EXPECT_GE(halves, 2) << seen;
    EXPECT_TRUE(gaps.count(8) == 1 || gaps.count(-8) == 1) << seen;
    RecordProperty("passes", passes);
}

TEST_F(DuelFormLive, AWithdrawalEndsBothBoutsAtTheThirtyThirdPassAtTheEdge)
{
    prepare(false, true);
    compare(0, 0, 11, 15);
    // Counted in passes that move, and ended once the count is above 32.
    EXPECT_EQ(get16(DUEL_OUTCOME), DUEL_PLAYER_WITHDREW);
    EXPECT_EQ(get16(DUEL_WITHDRAW_COUNT), 33);
    EXPECT_EQ(duel_fighter_word(DUEL_FIGHTER_Y, 0), 160);
}

TEST_F(DuelFormLive, FighterOneIsOutOfReachFromTwentyFourApartSideways)
{
    // Within reach fighter 1 steers left (frame 11), out of reach right (15).
    prepare(false, false, {clash_tactic(0, 11, 15)});
    // Near in depth (b0 - b1 = 20), so only the sideways gap decides.
    struct Case {
        int16_t gap;
        bool out_of_reach;
    } cases[] = {{-24, true}, {-23, false}, {23, false}, {24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        put16(DUEL_OPPONENT_SKILL, 6);
        put16(DUEL_OPPONENT_PLAN_BIAS, 0);
        put16(RANDOM_SEED, 3);
        put16(RANDOM_SEED + 2, 0);
        DuelBout b;
        duel_bout_start(b);
        place(150, 100, static_cast<int16_t>(150 + c.gap), 80);
        DuelFormRecord r{};
        duel_form_start(&r, 6, 0, false, 3);
        r.a0 = 150;
        r.a1 = static_cast<int16_t>(150 + c.gap);
        r.b0 = 100;
        r.b1 = 80;
        poll = Poll{};
        duel_bout_pass(b);
        duel_form_step(&r, 128, 128, 0, 0);
        int16_t goal = c.out_of_reach ? 15 : 11;
        EXPECT_EQ(duel_fighter_word(DUEL_FIGHTER_GOAL, 1), goal) << "the live bout";
        EXPECT_EQ(r.planned1, goal) << "the form";
        EXPECT_EQ(duel_fighter_word(DUEL_FIGHTER_STATE, 1), goal);
        EXPECT_EQ(field_names(differing(live_state(b), form_state(r))), "");
    }
}

// The whole duel through mod_run_game and its real entry, the form beside
// it: started at the bout's entry from the data segment, skill, bias, seed
// and wound the bout starts with, stepped at each pass report with the
// bytes the pass before read, and compared there and where the bout ends.
constexpr TraceId BOUT_ENTRY = trace_id(0x1000, 0x0594);
constexpr TraceId BOUT_END = trace_id(0x1000, 0x1EBE); // duel_wait_retraces after the last pass

struct WholeBout {
    std::vector<uint8_t> image;
    DuelFormRecord r{};
    Fighters before{};
    int16_t skill = 0;
    uint32_t script = 0;
    bool in_bout = false, done = false, ended = false;
    int passes = 0, polls_before = 0;
    std::set<std::string> acted;
};
WholeBout* whole = nullptr;

// The step's state that the data segment holds (the bout's locals are the
// routine's own), and the part of it the bout's start sets.
constexpr FieldSet VISIBLE = field_set({F_A0, F_A1, F_B0, F_B1, F_FRAME0, F_FRAME1, F_HITS0, F_HITS1,
                                        F_RESULT, F_STRIKE0, F_STRIKE1, F_DISTANCE, F_EDGE, F_SEED});
constexpr FieldSet AT_START = VISIBLE & ~field_set({F_DISTANCE});

StepState live_visible()
{
    DuelBout none;
    StepState s = live_state(none);
    for (int f = 0; f < F_COUNT; ++f) {
        s.v[f] = (VISIBLE >> f & 1) != 0 ? s.v[f] : 0;
    }
    return s;
}

void follow_visible(DuelFormRecord& r, const StepState& live)
{
    int16_t* words[] = {&r.a0,    &r.a1,     &r.b0,      &r.b1,      &r.frame0,   &r.frame1,   &r.hits0,
                        &r.hits1, &r.result, &r.strike0, &r.strike1, &r.planned1, &r.distance, &r.edge_count};
    for (int f = 0; f <= F_EDGE; ++f) {
        if ((VISIBLE >> f & 1) != 0) {
            *words[f] = static_cast<int16_t>(live.v[f]);
        }
    }
    r.seed = static_cast<uint32_t>(live.v[F_SEED]);
}

// The form's step for the pass that ended, compared with the live state:
// a field may differ only where a stated difference acts and can reach;
// the form then follows the live state (and the bout's rule for its
// locals). A difference beyond that ends the comparison as a failure.
void whole_step(WholeBout& w, bool ended)
{
    Fighters now = live_fighters();
    StepState live = live_visible();
    if (w.passes == 0) {
        FieldSet fields = differing(live, form_state(w.r)) & AT_START;
        if (fields != 0) {
            unnamed(w.before, now, w.r, w.r);
            ADD_FAILURE() << "at the start: " << field_names(fields) << " differ";
            w.done = true;
            return;
        }
    } else {
        EXPECT_EQ(poll.polls, w.polls_before + 1) << "the bout read its input once a pass";
        DuelFormRecord previous = w.r;
        duel_form_step(&w.r, poll.read[0], poll.read[1], poll.read[2], poll.read[3]);
        // Fighter 1's turn always draws: a step that drew nothing ended at
        // fighter 0's parry (the bout's flag is one of its locals).
        std::string cause = acting(w.skill, w.before, now, previous, w.r, w.r.seed == previous.seed);
        const Reach* reach = reach_of(cause);
        FieldSet fields = differing(live, form_state(w.r)) & VISIBLE;
        FieldSet unexplained = fields & ~(reach != nullptr ? reach->step : 0);
        if (unexplained != 0) {
            unnamed(w.before, now, previous, w.r);
            ADD_FAILURE() << "pass " << w.passes << ": " << field_names(unexplained) << " differ"
                          << (cause.empty() ? "" : ", beyond the reach of the " + cause);
            w.done = true;
            return;
        }
        if (!cause.empty()) {
            w.acted.insert(cause);
            follow_bout_rule(cause, w.skill, now.frame[1], w.r);
        }
        follow_visible(w.r, live);
    }
    if (ended) {
        w.ended = w.done = true;
        return;
    }
    if (w.passes >= PASSES) {
        ADD_FAILURE() << "the bout did not end in " << PASSES << " passes";
        w.done = true;
        return;
    }
    if (w.passes % 6 == 0) {
        next_inputs(w.script, poll.deliver);
    }
    w.before = now;
    w.polls_before = poll.polls;
    ++w.passes;
}

struct WholeCase {
    int16_t difficulty, swordsmanship; // the opponent's skill: 2 * difficulty, +1 with 16 more swordsmanship
    int16_t person;                    // the opponent's plan bias: person + skill / 2 - 1, in -1..0
    bool attacking;
    uint64_t seed;
    uint32_t script;
};

class DuelFormWholeRun : public DuelRun, public testing::WithParamInterface<WholeCase> {
  protected:
    DuelFormWholeRun()
    {
        poll = Poll{};
        whole = &bout;
        mod_duel_poll_hook = [](uint16_t) {
            if (whole == nullptr || !whole->in_bout) {
                return;
            }
            for (uint16_t k = 0; k < 4; ++k) {
                pc_write8(DUEL_DATA_SEGMENT, static_cast<uint16_t>(DUEL_KEY_HORIZONTAL + k), poll.deliver[k]);
                poll.read[k] = poll.deliver[k];
            }
            ++poll.polls;
        };
    }
    ~DuelFormWholeRun() override
    {
        runtime_hooks.duel_trace_hook = nullptr;
        mod_duel_poll_hook = nullptr;
        whole = nullptr;
    }
    // The run resets the machine's hooks: the trace is set before the duel.
    void prepare_traced()
    {
        prepare();
        programs.before_fight = [this, set_inputs = programs.before_fight](int kind) {
            set_inputs(kind);
            runtime_hooks.duel_trace_hook = trace;
        };
    }
    static void trace(TraceId id)
    {
        WholeBout& w = *whole;
        if (id == BOUT_ENTRY) {
            w.image.assign(pc_mem(DUEL_DATA_SEGMENT, 0), pc_mem(DUEL_DATA_SEGMENT, 0) + 0x10000);
            duel_form_set_tables(w.image.data());
            w.skill = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_OPPONENT_SKILL));
            auto bias = static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, DUEL_OPPONENT_PLAN_BIAS));
            uint32_t seed = pc_read16(DUEL_DATA_SEGMENT, RANDOM_SEED) |
                            static_cast<uint32_t>(pc_read16(DUEL_DATA_SEGMENT, RANDOM_SEED + 2)) << 16;
            duel_form_start(&w.r, w.skill, bias, duel_fighter_word(DUEL_FIGHTER_WOUNDS, 0) != 0, seed);
            w.in_bout = true;
        } else if (w.in_bout && !w.done && (id == PASS_REPORT || id == BOUT_END)) {
            whole_step(w, id == BOUT_END);
        } else if (w.in_bout && id == PASS_REPORT) {
            // A failed comparison ends the bout with this pass, as a withdrawal.
            pc_write16(DUEL_DATA_SEGMENT, DUEL_OUTCOME, DUEL_PLAYER_WITHDREW);
        }
        if (id == BOUT_END) {
            w.in_bout = false;
        }
    }
    WholeBout bout;
};

TEST_P(DuelFormWholeRun, BoutsAgreeToTheirEndButWhereAStatedDifferenceActs)
{
    const WholeCase& c = GetParam();
    clash_form_fight(clash);
    if (c.attacking) {
        clash_attacking_tactics(clash);
    }
    inputs = {{hand_over::DIFFICULTY, static_cast<uint16_t>(c.difficulty)},
              {hand_over::OPPONENT_SWORDSMANSHIP, static_cast<uint16_t>(c.swordsmanship)},
              {hand_over::PLAYER_SWORDSMANSHIP, 0},
              {hand_over::OPPONENT_PERSON_WORD, static_cast<uint16_t>(c.person)}};
    bout.script = c.script;
    prepare_traced();
    host.host()->random_seed = c.seed;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(results.resumed);
    ASSERT_TRUE(bout.done) << "the bout was reached and ended; passes " << bout.passes << " in bout "
                           << bout.in_bout << " polls " << poll.polls;
    EXPECT_TRUE(bout.ended) << "compared to the bout's end";
    int16_t skill = bout.skill;
    EXPECT_EQ(skill, std::min(7, c.difficulty * 2 + (c.swordsmanship >= 16 ? 1 : 0)));
    std::string names;
    for (const std::string& a : bout.acted) {
        names += (names.empty() ? "" : ", ") + a;
    }
    RecordProperty("skill_" + std::to_string(skill), names.empty() ? "whole bout" : names);
    RecordProperty("passes", bout.passes);
    EXPECT_GT(bout.passes, 1);
    EXPECT_NE(bout.r.result, DUEL_RUNNING) << "the bout ended with an outcome";
    if (skill >= 6) {
        // No extra wind-up, and the skill mask 0 takes every guard at once.
        bout.acted.erase("step ends at the parry");
        EXPECT_TRUE(bout.acted.empty()) << names;
    }
}

INSTANTIATE_TEST_SUITE_P(Skills, DuelFormWholeRun,
                         testing::Values(WholeCase{0, 0, 0, false, 0x0123456789ABCDEFull, 5},
                                         WholeCase{0, 16, 0, true, 0x1111111111111111ull, 6},
                                         WholeCase{1, 0, 0, true, 0x2222222222222222ull, 7},
                                         WholeCase{1, 16, 0, false, 0x3333333333333333ull, 8},
                                         WholeCase{2, 0, -5, true, 0x4444444444444444ull, 9},
                                         WholeCase{2, 16, 0, false, 0x5555555555555555ull, 10},
                                         WholeCase{3, 0, 0, true, 0x6666666666666666ull, 11},
                                         WholeCase{3, 0, -5, false, 0x7777777777777777ull, 12},
                                         WholeCase{3, 16, 0, true, 0x8888888888888888ull, 13},
                                         WholeCase{3, 16, -5, false, 0x9999999999999999ull, 14}),
                         [](const testing::TestParamInfo<WholeCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

} // namespace
