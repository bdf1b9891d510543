// The pacing of every waiting state: each program run whole on the test
// kit's synthetic data, once on the real clock with real sleeps (about
// three seconds a stage: frames presented and the share of a processor the
// process takes) and once on the fast mode's clock (20 us a clock reading,
// sleeps and idles that jump; frames a wall second, over at most a second
// and 1,500 frames, or as long as the stage lasts). One line a stage:
// "pacing: PROGRAM STAGE F frames/s, P% of a processor" and
// "pacing: fast PROGRAM STAGE F frames/s".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double REAL_SECONDS = 3.0, FAST_SECONDS = 1.0;
// A fast window also closes after this many frames, so that a stage the
// game ends by itself (the melee's play) is left while it lasts.
constexpr uint64_t FAST_FRAMES = 1500;
// The host's fast clock: each reading advances it this far, and the
// melee's calibration reading (072Bh) this far instead.
constexpr uint64_t FAST_STEP_US = 20, FAST_CALIBRATION_STEP_US = 10;

bool fast = false;

constexpr uint16_t ENTER = 0x1C0D;

// One stage's window: opened at the first frame the stage is on, closed
// once its time (or on the fast clock its frames) is up or, when the stage
// ends sooner (the fast clock runs through the title's show in well under
// a second), at its end.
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
        if (done || (!on && !open)) {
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
        bool time_left =
            fast ? wall < FAST_SECONDS && frame_number - frames < FAST_FRAMES : wall < REAL_SECONDS;
        if (on && time_left) {
            return false;
        }
        done = true;
        double rate = static_cast<double>(frame_number - frames) / wall;
        if (fast) {
            std::printf("pacing: fast %s %s %.0f frames/s\n", program, stage, rate);
        } else {
            double share = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / wall;
            std::printf("pacing: %s %s %.1f frames/s, %.0f%% of a processor\n", program, stage, rate,
                        100 * share);
        }
        std::fflush(stdout);
        return true;
    }
};

// The windows of one run, in the order its stages come: `on` says whether
// the stage of window i is on at this frame; `leave` is called when a
// window's time is up while its stage still runs. Once the last window
// closes the run ends through the budget's exception.
struct Stages {
    std::vector<Window> windows;
    size_t at = 0;

    // A window still open when the run ends closes with it.
    void finish(uint64_t frame_number)
    {
        if (at < windows.size()) {
            windows[at].frame(frame_number, false);
        }
    }

    void frame(uint64_t frame_number, const std::function<bool(size_t)>& on,
               const std::function<void(size_t)>& leave)
    {
        if (at >= windows.size()) {
            return;
        }
        bool stage_on = on(at);
        if (!windows[at].frame(frame_number, stage_on)) {
            return;
        }
        if (++at == windows.size()) {
            throw FrameBudgetSpent{};
        }
        if (stage_on) {
            leave(at - 1);
        }
    }
};

void set_clock(FakeHost& host)
{
    host.real_clock = !fast;
    host.now_step = FAST_STEP_US;
    host.calibration_step = fast ? FAST_CALIBRATION_STEP_US : 0;
    if (fast) {
        host.enable_fast_poll_hint();
    }
    host.set_frame_budget(0);
}

// Runs the game until the stages are done (the last stage's end throws
// the host's budget exception to leave the run) or the game ends.
void run_game(FakeHost& host, Stages& stages)
{
    try {
        mod_run_game(host.host());
    } catch (const FrameBudgetSpent&) {
    }
    stages.finish(host.frames);
}

struct TitleStages : TitleRun {
    void TestBody() override {}

    enum Part { SHOW, PAGE, MENU };
    static Part part;

    // The show from its first frame; or, with the show skipped, the text
    // page once it waits and, after a key ends it, the start menu.
    void run_stages(bool show)
    {
        part = SHOW;
        host.host()->no_title = show ? 0 : 1;
        prepare();
        recorder.on_call = [](int) {
            if (runtime_hooks.title_trace_hook == nullptr) {
                runtime_hooks.title_trace_hook = [](TraceId id) {
                    if (id == trace_id(0x1000, 0x1269)) {
                        part = PAGE;
                    } else if (id == trace_id(0x1000, 0x2C50)) {
                        part = MENU;
                    }
                };
            }
        };
        Stages stages;
        std::vector<Part> parts;
        if (show) {
            stages.windows = {{"title", "show"}};
            parts = {SHOW};
        } else {
            stages.windows = {{"title", "text_page"}, {"title", "start_menu"}};
            parts = {PAGE, MENU};
        }
        set_clock(host);
        // A key ends the text page.
        host.on_frame = [&](uint64_t frame) {
            stages.frame(
                frame, [&](size_t i) { return part == parts[i]; }, [&](size_t) { host.push_key(ENTER); });
        };
        run_game(host, stages);
        recorder.uninstall();
    }
};

TitleStages::Part TitleStages::part = TitleStages::SHOW;

// The strategic game waiting: the practice box for its key, or the home
// menu of a new game (the boxes before it answered with Enter).
struct RealmStages : RealmBench {
    void TestBody() override {}

    static constexpr TraceId WAIT_IDLE = 0x100005CA;
    static constexpr uint16_t HOME_MENU = 0x1001;
    static bool waiting;
    static size_t answered;
    static TraceHook bench_trace;

    void run_box_stage()
    {
        real_screens = true;
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_WITH_DUEL, 1}}};
        prepare();
        resident_drivers();
        run_stage("box_waiting", [](TraceId id) {
            if (id == WAIT_IDLE) {
                waiting = true;
            }
        });
    }

    void run_home_stage()
    {
        write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                            [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
        real_screens = true;
        prepare();
        resident_drivers();
        std::vector<std::pair<uint16_t, std::string>> texts{{HOME_MENU, "WHAT WILL YOU DO?"}};
        for (uint16_t i = 0; i < 9; ++i) {
            texts.push_back({static_cast<uint16_t>(0x1000 | (100 + i)), "CHOICE " + std::to_string(i)});
        }
        stand_ins.items[RealmBuilder::STAGE_STYLE_ITEM] = style_item({realm_kit_box_style(HOME_MENU, 1, 9)});
        stand_ins.items[RealmBuilder::STAGE_TEXT_ITEM] = stage_text_item(texts);
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_KIND, 0}, {hand_over::DIFFICULTY, 0}}};
        run_stage("home_menu", [](TraceId id) {
            bench_trace(id);
            RealmBench* self = current;
            if (id != WAIT_IDLE || self->told.size() == answered) {
                return;
            }
            answered = self->told.size();
            const Told& t = self->told.back();
            if (t.menu && t.message == (HOME_MENU & 0xFFF)) {
                waiting = true;
            } else if (!waiting) {
                self->host.push_key(ENTER);
            }
        });
    }

  private:
    void run_stage(const char* name, TraceHook trace)
    {
        waiting = false;
        answered = 0;
        auto title_start = programs.on_start;
        programs.on_start = [title_start, trace](const std::string& module) {
            title_start(module);
            if (module == "title") {
                bench_trace = runtime_hooks.realm_trace_hook;
                runtime_hooks.realm_trace_hook = trace;
            }
        };
        Stages stages;
        stages.windows = {{"realm", name}};
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            stages.frame(
                frame, [](size_t) { return waiting; }, [](size_t) {});
        };
        run_game(host, stages);
    }
};

bool RealmStages::waiting = false;
size_t RealmStages::answered = 0;
TraceHook RealmStages::bench_trace = nullptr;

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
        Stages stages;
        stages.windows = {{"battle", "paths"}, {"battle", "battle"}, {"battle", "prompt"}};
        // Enter ends the paths, Alt+R the battle.
        const uint16_t ends[2] = {ENTER, 0x1352};
        prepare();
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            stages.frame(
                frame,
                [&](size_t i) {
                    return i == 0   ? battle16(BATTLE_PHASE) == 0 && battle16(BATTLE_CHOSEN_FORMATION) == 4
                           : i == 1 ? battle16(BATTLE_PHASE) == 1 && passes > 0
                                    : prompt_up;
                },
                [&](size_t i) { host.push_key(ends[i]); });
        };
        run_game(host, stages);
    }
};

// The duel's bout with nobody moving, then, with Down held to withdraw,
// the disk prompt.
struct DuelStages : DuelRun {
    void TestBody() override {}

    void run_stages()
    {
        prepare({-1, true});
        // The bout shows its pages; the prompt comes with the second
        // screen on. Down held from the next frame withdraws.
        int shows = 0, screen_ons = 0;
        on_graphics = [&](int gate, uint16_t) {
            shows += gate == GFX_SHOW_PAGE ? 1 : 0;
            screen_ons += gate == GFX_SCREEN_ON ? 1 : 0;
        };
        Stages stages;
        stages.windows = {{"duel", "bout"}, {"duel", "disk_prompt"}};
        set_clock(host);
        host.on_frame = [&](uint64_t frame) {
            stages.frame(
                frame, [&](size_t i) { return i == 0 ? shows > 0 && screen_ons < 2 : screen_ons >= 2; },
                [&](size_t) { host.script_scan(frame + 1, 0x50, true); });
        };
        run_game(host, stages);
    }
};

// The melee's play, then its pause.
void melee_stages()
{
    MeleeWholeRunKit kit;
    kit.prepare();
    Stages stages;
    stages.windows = {{"melee", "play"}, {"melee", "pause"}};
    set_clock(kit.host);
    // The play from the main loop's first pass, after the start-up's speed
    // calibration, which spins on the clock as it counts its reads. Space
    // pauses; the pause lasts until the run ends.
    kit.host.on_frame = [&](uint64_t frame) {
        stages.frame(
            frame, [&](size_t) { return kit.passes > 0; }, [&](size_t) { kit.host.push_key(0x3920); });
    };
    run_game(kit.host, stages);
}

void all_stages()
{
    {
        TitleStages t;
        t.run_stages(true);
    }
    {
        TitleStages t;
        t.run_stages(false);
    }
    {
        RealmStages r;
        r.run_box_stage();
    }
    {
        RealmStages r;
        r.run_home_stage();
    }
    {
        BattleStages b;
        b.run_stages();
    }
    {
        DuelStages d;
        d.run_stages();
    }
    melee_stages();
}

} // namespace

int main()
{
    fast = false;
    all_stages();
    fast = true;
    all_stages();
    return 0;
}
