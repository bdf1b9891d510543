// The pacing of every waiting state: each program run whole on the test
// kit's synthetic data, once on the real clock with real sleeps (about
// three seconds a stage: frames presented and the share of a processor the
// process takes). One line a stage:
// "pacing: PROGRAM STAGE F frames/s, P% of a processor".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "drivers/drivers.h"
#include "game/battle/battle_data.h"
#include "game/duel/duel_calls.h"
#include "game/title/title_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "tests/game/battle/battle_run.h"
#include "tests/game/duel/duel_run.h"
#include "tests/game/title/title_run.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/realm_bench.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double REAL_SECONDS = 3.0;

// One stage's window: opened at the first frame the stage is on, closed
// once its time is up; then `end` leaves the stage.
struct Window {
    const char* program;
    const char* stage;
    bool open = false, done = false;
    Clock::time_point start{};
    std::clock_t cpu = 0;
    uint64_t frames = 0;

    // True once the window closes at this frame.
    bool frame(uint64_t frame_number, bool on)
    {
        if (done || !on) {
            return false;
        }
        Clock::time_point now = Clock::now();
        if (!open) {
            open = true;
            start = now;
            cpu = std::clock();
            frames = frame_number;
            return false;
        }
        double wall = std::chrono::duration<double>(now - start).count();
        if (wall < REAL_SECONDS) {
            return false;
        }
        done = true;
        double rate = static_cast<double>(frame_number - frames) / wall;
        double share = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / wall;
        std::printf("pacing: %s %s %.1f frames/s, %.0f%% of a processor\n", program, stage, rate,
                    100 * share);
        std::fflush(stdout);
        return true;
    }
};

void set_clock(FakeHost& host)
{
    host.real_clock = true;
    host.set_frame_budget(0);
}

// Runs the game until the stages are done (a stage's end may throw the
// host's budget exception to leave the run).
void run_game(FakeHost& host)
{
    try {
        mod_run_game(host.host());
    } catch (const FrameBudgetSpent&) {
    }
}

struct TitleStages : TitleRun {
    void TestBody() override {}

    // The show from its first frame; or, with the show skipped, the text
    // page once it waits.
    void run_stage(bool text_page)
    {
        static bool on_page = false;
        on_page = false;
        host.host()->no_title = text_page ? 1 : 0;
        prepare();
        recorder.on_call = [](int) {
            if (runtime_hooks.title_trace_hook == nullptr) {
                runtime_hooks.title_trace_hook = [](TraceId id) {
                    if (id == trace_id(0x1000, 0x1269)) {
                        on_page = true;
                    }
                };
            }
        };
        Window w{"title", text_page ? "text_page" : "show"};
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            if (w.frame(frame, text_page == on_page)) {
                throw FrameBudgetSpent{};
            }
        };
        run_game(host);
        recorder.uninstall();
    }
};

// The strategic game's practice box waiting for its key.
struct RealmStages : RealmBench {
    void TestBody() override {}

    void run_stage()
    {
        static bool waiting = false;
        waiting = false;
        real_screens = true;
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_WITH_DUEL, 1}}};
        prepare();
        resident_drivers();
        auto title_start = programs.on_start;
        programs.on_start = [title_start](const std::string& module) {
            title_start(module);
            if (module == "title") {
                runtime_hooks.realm_trace_hook = [](TraceId id) {
                    if (id == 0x100005CA) {
                        waiting = true;
                    }
                };
            }
        };
        Window w{"realm", "box_waiting"};
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            if (w.frame(frame, waiting)) {
                throw FrameBudgetSpent{};
            }
        };
        run_game(host);
    }
};

// The opening's paths, the battle and the disk prompt.
struct BattleStages : BattleRun {
    void TestBody() override {}

    void run_stages()
    {
        inputs = {{hand_over::DIFFICULTY, 1},          {hand_over::GAME_STAGE, 1},
                  {hand_over::BATTLE_KIND, 0},         {hand_over::PLAYER_TROOPS, 64},
                  {hand_over::ENEMY_TROOPS, 64},       {hand_over::PLAYER_COMBAT_VALUE, 64},
                  {hand_over::ENEMY_COMBAT_VALUE, 64}, {hand_over::JOYSTICK_PRESENT, 0},
                  {hand_over::SOUND_EFFECTS_MODE, 0}};
        host.push_key(0x4800);
        int passes = 0, prompt_texts = 0;
        bool prompt_up = false;
        on_graphics = [&](int entry, uint16_t first) {
            if (entry == 19 && first == BATTLE_PROMPT_WINDOW && ++prompt_texts == 2) {
                prompt_up = true;
            }
            if (entry == 27 && battle16(BATTLE_PHASE) == 1 && passes++ == 0) {
                folder.remove("REALM.EXE");
            }
        };
        Window windows[3] = {{"battle", "paths"}, {"battle", "battle"}, {"battle", "prompt"}};
        const uint16_t ends[3] = {0x1C0D, 0x1352, 0x1000};
        int stage = 0;
        prepare();
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            bool on = stage == 0   ? battle16(BATTLE_PHASE) == 0 && battle16(BATTLE_CHOSEN_FORMATION) == 4
                      : stage == 1 ? battle16(BATTLE_PHASE) == 1 && passes > 0
                                   : stage == 2 && prompt_up;
            if (stage < 3 && windows[stage].frame(frame, on)) {
                host.push_key(ends[stage++]);
            }
        };
        run_game(host);
    }
};

// The duel's disk prompt after a withdrawal.
struct DuelStages : DuelRun {
    void TestBody() override {}

    void run_stage()
    {
        host.script_scan(1, 0x50, true);
        prepare({-1, true});
        int screen_ons = 0;
        on_graphics = [&](int gate, uint16_t) {
            if (gate == GFX_SCREEN_ON && ++screen_ons == 2) {
                screen_ons = 100;
            }
        };
        Window w{"duel", "disk_prompt"};
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            if (w.frame(frame, screen_ons >= 100)) {
                throw FrameBudgetSpent{};
            }
        };
        run_game(host);
    }
};

// The melee's play, then its pause.
void melee_stages()
{
    MeleeWholeRunKit kit;
    kit.prepare();
    Window windows[2] = {{"melee", "play"}, {"melee", "pause"}};
    int stage = 0;
    set_clock(kit.host);
    kit.host.on_frame = [&](uint64_t frame) {
        if (stage < 2 && windows[stage].frame(frame, frame > 10)) {
            // A key only ends the pause: the budget's exception leaves the run.
            if (stage++ == 1) {
                throw FrameBudgetSpent{};
            }
            kit.host.push_key(0x3920);
        }
    };
    kit.host.set_frame_budget(0);
    run_game(kit.host);
}

void all_stages()
{
    {
        TitleStages t;
        t.run_stage(false);
    }
    {
        TitleStages t;
        t.run_stage(true);
    }
    {
        RealmStages r;
        r.run_stage();
    }
    {
        BattleStages b;
        b.run_stages();
    }
    {
        DuelStages d;
        d.run_stage();
    }
    melee_stages();
}

} // namespace

int main()
{
    all_stages();
    return 0;
}
