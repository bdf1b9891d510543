// The whole battle through mod_run_game and the battle's real entry: the
// kit's folder, fixed seed and scripted keys; the results the strategic
// program reads on its resume; the pictures of the opening, of a battle
// frame and of the disk prompt; and the pacing on the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "game/battle/battle_calls.h"
#include "game/battle/battle_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "os/os.h"
#include "tests/game/battle/battle_run.h"
#include "tests/support/reference_image.h"
#include "tests/support/wait_record.h"

namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_UP = 0x4800, KEY_ALT_Q = 0x1000, KEY_R = 0x1352;

class BattleWholeRun : public BattleRun {
  protected:
    void armies(uint16_t kind, uint16_t player, uint16_t enemy)
    {
        inputs = {{hand_over::DIFFICULTY, 1},          {hand_over::GAME_STAGE, 1},
                  {hand_over::BATTLE_KIND, kind},      {hand_over::PLAYER_TROOPS, player},
                  {hand_over::ENEMY_TROOPS, enemy},    {hand_over::PLAYER_COMBAT_VALUE, 64},
                  {hand_over::ENEMY_COMBAT_VALUE, 64}, {hand_over::JOYSTICK_PRESENT, 0},
                  {hand_over::SOUND_EFFECTS_MODE, 0}};
    }
    // Frames shown by the battle (entry 27) in its battle phase, and a
    // callback at each.
    void on_battle_frame(std::function<void(int pass)> f)
    {
        on_graphics = [this, f](int entry, uint16_t) {
            if (entry == 27 && battle16(BATTLE_PHASE) == 1 && !results.resumed) {
                f(++passes);
            }
        };
    }
    int sounds(int entry, uint16_t argument) const
    {
        return static_cast<int>(
            std::count_if(recorder.sound.begin(), recorder.sound.end(),
                          [&](const SoundCall& c) { return c.entry == entry && c.argument == argument; }));
    }
    int passes = 0;
};

struct Outcome {
    uint16_t won, lost, withdrew;
    // The losses the fixed seed gives (+86 the enemy's, +88 the player's).
    uint16_t enemy_lost, player_lost;
};

// The five words the results rule gives for the battle's data segment as
// it stands when the results are handed over: the men left on each side
// (the men word of every unit 1..n whose side bit is the side's, whatever
// its state) turned back into troops (men * 128 / the men factor of the
// side's scale and column, truncated), the losses the troops handed in
// less those, the withdrawal as it stands, and won and lost only without
// a withdrawal and by which side still has units.
struct RuleResults {
    uint16_t enemy_lost = 0, player_lost = 0, withdrew = 0, won = 0, lost = 0;
    int32_t player_men = 0, enemy_men = 0;
};

RuleResults results_by_the_rule()
{
    auto word = [](uint16_t offset) { return pc_read16(BATTLE_DATA_SEGMENT, offset); };
    RuleResults r;
    auto n = static_cast<int16_t>(word(BATTLE_UNIT_COUNT));
    for (int16_t i = 1; i <= n; ++i) {
        auto unit = static_cast<uint16_t>(BATTLE_UNITS + 64 * i);
        int32_t men = static_cast<int16_t>(word(static_cast<uint16_t>(unit + UNIT_MEN)));
        ((word(static_cast<uint16_t>(unit + UNIT_KIND)) & 8) != 0 ? r.enemy_men : r.player_men) += men;
    }
    auto troops_left = [&](int32_t men, uint16_t scale, uint16_t column) {
        auto factor =
            static_cast<int16_t>(word(static_cast<uint16_t>(BATTLE_MEN_FACTORS + 4 * scale + 2 * column)));
        return static_cast<uint16_t>(static_cast<int16_t>(men) * 128 / factor);
    };
    r.enemy_lost =
        static_cast<uint16_t>(word(BATTLE_ENEMY_TROOPS) -
                              troops_left(r.enemy_men, word(BATTLE_ENEMY_SCALE), word(BATTLE_ENEMY_COLUMN)));
    r.player_lost = static_cast<uint16_t>(
        word(BATTLE_PLAYER_TROOPS) -
        troops_left(r.player_men, word(BATTLE_PLAYER_SCALE), word(BATTLE_PLAYER_COLUMN)));
    r.withdrew = word(BATTLE_WITHDREW);
    r.won = r.withdrew == 0 && word(BATTLE_PLAYER_REMAINS) != 0 ? 1 : 0;
    r.lost = r.withdrew == 0 && word(BATTLE_ENEMY_REMAINS) != 0 ? 1 : 0;
    return r;
}

constexpr TraceId HAND_OVER_RESULTS = trace_id(0x1000, 0x0446), SHUT_DOWN = trace_id(0x1000, 0x0192);

// The rule's results taken at the hand-over, and the battle's timer ticks
// counted from there to its shut-down (the counter is reset between, so
// each rise of it is added).
struct ResultsWatch {
    bool handed_over = false, shut_down = false;
    RuleResults rule;
    uint16_t last_count = 0;
    int ticks = 0;
    void count()
    {
        uint16_t c = pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER);
        ticks += c >= last_count ? c - last_count : c;
        last_count = c;
    }
};
ResultsWatch* watch = nullptr;

class BattleResultRun : public BattleWholeRun {
  protected:
    BattleResultRun() { watch = &seen; }
    ~BattleResultRun() override
    {
        watch = nullptr;
        runtime_hooks.battle_trace_hook = nullptr;
    }
    // The run resets the machine's hooks: the watch is set before the
    // battle.
    void prepare_watched()
    {
        prepare();
        programs.before_fight = [set_inputs = programs.before_fight](int kind) {
            set_inputs(kind);
            runtime_hooks.battle_trace_hook = [](TraceId id) {
                if (id == HAND_OVER_RESULTS) {
                    watch->handed_over = true;
                    watch->rule = results_by_the_rule();
                    watch->last_count = pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER);
                } else if (id == SHUT_DOWN && watch->handed_over && !watch->shut_down) {
                    watch->count();
                    watch->shut_down = true;
                }
            };
        };
        host.on_frame = [](uint64_t) {
            if (watch->handed_over && !watch->shut_down) {
                watch->count();
            }
        };
    }
    // The five words against the rule on the final unit table, and the
    // exit a second after them.
    void expect_results_by_the_rule()
    {
        ASSERT_TRUE(seen.handed_over);
        ASSERT_TRUE(seen.shut_down);
        const RuleResults& r = seen.rule;
        EXPECT_EQ((std::vector<uint16_t>{results.enemy_lost, results.player_lost, results.withdrew,
                                         results.won, results.lost}),
                  (std::vector<uint16_t>{r.enemy_lost, r.player_lost, r.withdrew, r.won, r.lost}));
        EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_PLAYER_MEN), static_cast<uint16_t>(r.player_men));
        EXPECT_EQ(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_ENEMY_MEN), static_cast<uint16_t>(r.enemy_men));
        EXPECT_GE(seen.ticks, 70) << "the exit waits 70 ticks after the results";
        EXPECT_LT(seen.ticks, 70 + 17) << "and not a pass longer";
    }
    // Kind 4: the player holds, the computer advances. Enter at the
    // opening; 'R' at the battle's frame `withdraw_at`.
    void play(uint16_t kind, uint16_t player, uint16_t enemy, int withdraw_at, Outcome expected)
    {
        armies(kind, player, enemy);
        host.push_key(KEY_ENTER);
        on_battle_frame([this, withdraw_at](int pass) {
            if (pass == withdraw_at) {
                host.push_key(KEY_R);
            }
        });
        prepare_watched();
        frame_budget = 20000;
        int code = run();
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(results.resumed);
        expect_results_by_the_rule();
        EXPECT_EQ(results.won, expected.won);
        EXPECT_EQ(results.lost, expected.lost);
        EXPECT_EQ(results.withdrew, expected.withdrew);
        EXPECT_EQ(results.enemy_lost, expected.enemy_lost);
        EXPECT_EQ(results.player_lost, expected.player_lost);
        EXPECT_LE(results.player_lost, player);
        EXPECT_LE(results.enemy_lost, enemy);
        EXPECT_EQ(sounds(1, 80), 1) << "the music at the start";
        std::vector<uint16_t> modes;
        for (const SoundCall& c : recorder.sound) {
            if (c.entry == 4) {
                modes.push_back(c.argument);
            }
        }
        ASSERT_FALSE(modes.empty());
        EXPECT_TRUE(modes.back() == 5 || modes.back() == 0) << "the ending's music: " << modes.back();
    }
    ResultsWatch seen;
};

TEST_F(BattleResultRun, TheStrongerArmyWins)
{
    play(4, 128, 90, 0, {1, 0, 0, 74, 37});
}

TEST_F(BattleResultRun, TheWeakerArmyLoses)
{
    play(4, 10, 128, 0, {0, 1, 0, 3, 9});
}

TEST_F(BattleResultRun, RAtTheFifthPassWithdraws)
{
    play(4, 64, 64, 5, {0, 0, 1, 0, 0});
}

// The pause (Space, Space), the music toggled (Alt+V), the cursor moved
// and a '+' order on the way: the battle still ends, with its own values.
TEST_F(BattleResultRun, ThePauseTheMusicAndAnOrderOnTheWay)
{
    armies(4, 128, 90);
    host.push_key(KEY_ENTER);
    on_battle_frame([this](int pass) {
        // The pause draws no frame: both spaces come at once.
        const std::pair<int, uint16_t> script[] = {{3, 0x3920}, {3, 0x3920},  {7, 0x2F00},
                                                   {9, 0x4B00}, {10, 0x4800}, {12, 0x4E2B}};
        for (const auto& [at, key] : script) {
            if (pass == at) {
                host.push_key(key);
            }
        }
    });
    prepare_watched();
    frame_budget = 20000;
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    expect_results_by_the_rule();
    EXPECT_EQ((std::vector<uint16_t>{results.won, results.lost, results.withdrew, results.enemy_lost,
                                     results.player_lost}),
              (std::vector<uint16_t>{1, 0, 0, 74, 37}));
}

TEST_F(BattleWholeRun, AltQMidBattleEndsTheGame)
{
    armies(4, 64, 64);
    host.push_key(KEY_ENTER);
    on_battle_frame([this](int pass) {
        if (pass == 3) {
            host.push_key(KEY_ALT_Q);
        }
    });
    prepare();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(results.resumed);
    ASSERT_FALSE(recorder.sound.empty());
    EXPECT_EQ(recorder.sound.back().entry, 6) << "the sound stopped";
}

// Formation 4 chosen by keys: its paths show until Enter cuts them; the
// battle ends by withdrawal with the strategic program's file gone, so the
// disk prompt comes up.
class BattleFormationRun : public BattleWholeRun {
  protected:
    // With a delay, the prompt's answer comes that many frames after it
    // is up.
    void script(bool give_up, uint64_t prompt_delay = 0)
    {
        armies(0, 64, 64);
        host.push_key(KEY_UP);
        on_graphics = [this, give_up, prompt_delay](int entry, uint16_t first) {
            if (capture != nullptr) {
                *capture = screen_ppm();
                capture = nullptr;
            }
            uint16_t phase = battle16(BATTLE_PHASE);
            if (phase == 0 && entry == 27 && opening.empty() && battle16(BATTLE_CHOSEN_FORMATION) == 4) {
                capture = &opening;
            }
            if (phase == 0 && entry == 34 && ++dots == 40) {
                host.push_key(KEY_ENTER);
            }
            if (phase == 1 && entry == 27 && !results.resumed) {
                if (++passes == 1) {
                    folder.remove("REALM.EXE");
                } else if (passes == 10) {
                    capture = &battle;
                } else if (passes == 12) {
                    host.push_key(KEY_R);
                }
            }
            if (entry == 19 && first == BATTLE_PROMPT_WINDOW && ++prompt_texts == 2) {
                prompt_up = true;
            }
            if (entry == 22 && prompt_up && prompt.empty()) {
                prompt = screen_ppm(); // drawn on page 0, the screen
                answer_at = host.frames + prompt_delay;
                if (prompt_delay == 0) {
                    answer(give_up);
                }
            }
        };
        host.on_frame = [this, give_up](uint64_t frame) {
            if (answer_at != 0 && frame == answer_at) {
                answer(give_up);
            }
        };
        prepare();
    }
    void answer(bool give_up)
    {
        if (give_up) {
            host.push_key(KEY_ALT_Q);
        } else {
            folder.write("REALM.EXE", GameFolder::small_program(4, 2));
            host.push_key(0x3920);
        }
    }
    std::vector<uint8_t> opening, battle, prompt;
    std::vector<uint8_t>* capture = nullptr;
    int dots = 0, prompt_texts = 0;
    bool prompt_up = false;
    uint64_t answer_at = 0;
};

TEST_F(BattleFormationRun, TheOpeningTheBattleAndThePromptLookAsTheyShould)
{
    script(true);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(results.resumed) << "Alt+Q at the prompt ends the game";
    EXPECT_GE(dots, 40) << "the paths showed";
    EXPECT_EQ(battle16(BATTLE_CHOSEN_FORMATION), 4);
    ASSERT_FALSE(opening.empty());
    ASSERT_FALSE(battle.empty());
    ASSERT_FALSE(prompt.empty());
    expect_reference_image("tests/game/battle/reference/opening_kakuyoku.ppm", opening);
    expect_reference_image("tests/game/battle/reference/battle_frame.ppm", battle);
    expect_reference_image("tests/game/battle/reference/disk_prompt.ppm", prompt);
}

// The paths, the battle and a prompt that waits 150 frames, against the
// record of every frame's picture, the key reads and the results.
TEST_F(BattleFormationRun, ThePathsTheBattleAndAWaitingPromptKeepTheirRecord)
{
    script(false, 150);
    host.record_pictures = true;
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    char line[160];
    std::snprintf(line, sizeof line,
                  "won %u lost %u withdrew %u enemy lost %u player lost %u\nhand-over %016llx\n", results.won,
                  results.lost, results.withdrew, results.enemy_lost, results.player_lost,
                  static_cast<unsigned long long>(hand_over_hash()));
    expect_wait_record(host, "tests/game/battle/waits/paths_battle_prompt.txt", line);
}

TEST_F(BattleFormationRun, AKeyOnceTheDiskIsBackResumesTheStrategicGame)
{
    script(false);
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(results.resumed);
    EXPECT_EQ(results.withdrew, 1);
    EXPECT_EQ(programs.log.back(), "resume");
}

// One second each of the opening's paths, the battle and the disk prompt
// on the real clock: the frames presented and the share of a processor
// the run takes, however loaded the machine; a wait that spins takes more
// than half a processor.
TEST_F(BattleWholeRun, OnTheRealClockThePathsTheBattleAndThePromptPresentTheirFrames)
{
    armies(0, 64, 64);
    host.push_key(KEY_UP);
    host.real_clock = true;
    RealClockWindow w;
    double frames[3] = {0, 0, 0}, share[3] = {0, 0, 0};
    int stage = 0; // 0 paths, 1 battle, 2 prompt, 3 done
    bool prompt_up = false;
    int prompt_texts = 0;
    on_graphics = [&](int entry, uint16_t first) {
        if (entry == 19 && first == BATTLE_PROMPT_WINDOW && ++prompt_texts == 2) {
            prompt_up = true;
        }
        if (entry == 27 && battle16(BATTLE_PHASE) == 1 && passes++ == 0) {
            folder.remove("REALM.EXE");
        }
    };
    auto in_stage = [&] {
        switch (stage) {
        case 0:
            return battle16(BATTLE_PHASE) == 0 && battle16(BATTLE_CHOSEN_FORMATION) == 4;
        case 1:
            return battle16(BATTLE_PHASE) == 1 && passes > 0;
        case 2:
            return prompt_up;
        default:
            return false;
        }
    };
    const uint16_t ends[3] = {KEY_ENTER, KEY_R, KEY_ALT_Q};
    host.on_wait = [&](uint64_t deadline) {
        uint64_t now = RealClockWindow::ahead(deadline);
        if (stage > 2 || now == 0 || !in_stage()) {
            return;
        }
        if (!w.open) {
            w.start(now, host.frames);
        } else if (w.close_after(1.0, now, host.frames)) {
            frames[stage] = w.rate;
            share[stage] = w.share;
            host.push_key(ends[stage]);
            ++stage;
        }
    };
    prepare();
    frame_budget = 0;
    host.set_frame_budget(0);
    EXPECT_EQ(mod_run_game(host.host()), 0);
    const char* names[3] = {"paths", "battle", "prompt"};
    for (int i = 0; i < 3; ++i) {
        std::printf("real clock: %s %.1f frames/s, %.0f%% of a processor\n", names[i], frames[i],
                    100 * share[i]);
        EXPECT_GT(frames[i], 30.0) << names[i];
        EXPECT_LT(frames[i], 90.0) << names[i];
        // A wait that spins takes the whole processor; one that sleeps, a
        // small share even on a loaded machine.
        EXPECT_LT(share[i], 0.5) << names[i];
    }
}

// A stick held right through one second of the battle on the real clock:
// in the battle phase every poll gives its key, so the cursor steps as
// often as the pass wait polls, a few times a frame.
TEST_F(BattleWholeRun, OnTheRealClockAHeldStickStepsTheCursorAFewTimesAFrame)
{
    static int polls = 0;
    polls = 0;
    armies(0, 64, 64);
    for (auto& word : inputs) {
        if (word.first == hand_over::JOYSTICK_PRESENT) {
            word.second = 1;
        }
    }
    host.set_joystick({{0, 0, 0}});
    host.push_key(KEY_ENTER);
    host.real_clock = true;
    uint64_t first = 0, last = 0;
    int polls_at_first = 0, polls_at_last = 0;
    on_graphics = [&](int entry, uint16_t) {
        if (runtime_hooks.battle_trace_hook == nullptr) {
            runtime_hooks.battle_trace_hook = [](TraceId id) {
                if (id == 0x10001F3E && pc_read16(BATTLE_DATA_SEGMENT, BATTLE_PHASE) == 1) {
                    ++polls;
                }
            };
        }
        if (entry == 27 && battle16(BATTLE_PHASE) == 1 && !results.resumed && first == 0) {
            host.joystick_script[0].x = 32767;
            first = host.frames;
            polls_at_first = polls;
        }
    };
    host.on_frame = [&](uint64_t frame) {
        if (first != 0 && last == 0 && frame >= first + 70) {
            last = frame;
            polls_at_last = polls;
            host.joystick_script[0].x = 0;
            host.push_key(KEY_R);
        }
    };
    prepare();
    frame_budget = 0;
    host.set_frame_budget(0);
    // The rate counts the idle's wakes: a sleep that wakes before its
    // deadline (std::this_thread::sleep_until with MinGW's threads cuts
    // to whole milliseconds) would look again at once, more reads a frame
    // than the real host gives, which sleeps whole milliseconds rounded up.
    static void (*fake_idle)(void*, uint64_t) = nullptr;
    fake_idle = host.host()->idle_until;
    host.host()->idle_until = [](void* user_data, uint64_t deadline) {
        do {
            fake_idle(user_data, deadline);
        } while (static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count()) < deadline);
    };
    EXPECT_EQ(mod_run_game(host.host()), 0);
    ASSERT_NE(last, 0u);
    double rate = static_cast<double>(polls_at_last - polls_at_first) / static_cast<double>(last - first);
    std::printf("real clock: a held stick steps the battle's cursor %.2f times a frame\n", rate);
    EXPECT_GE(rate, 1.0);
    EXPECT_LE(rate, 4.0);
}

} // namespace
