// Runs fake game programs as modules: their start-ups (and the strategic
// main) are registered in the entry-point table and follow scripts of exit
// codes, so the whole module sequence can be driven by fakes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// One step of the fake strategic program: ask for a fight of the kind, or
// exit with the code.
struct RealmStep {
    enum Kind { EXIT, FIGHT } kind;
    int value;
};

class FakePrograms {
  public:
    FakePrograms();
    ~FakePrograms();
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    // Exit codes, one popped per run; an empty script exits with 0.
    std::deque<int> title_codes, duel_codes, battle_codes, melee_codes;
    std::deque<RealmStep> realm_steps;

    // Module names in the order they started; "resume" when the strategic
    // program came back from a fight.
    std::vector<std::string> log;

    // Runs inside each fake start-up before it exits, with the module name.
    std::function<void(const std::string& module)> on_start;

    // The strategic main's callbacks around each fight (the fight's number
    // from 1): before it hands over (set the fight's inputs), and after it
    // resumes (read the results).
    std::function<void(int fight)> before_fight, after_resume;

    int fights = 0;
    // Address of a local of the fake duel at its first and latest run: equal
    // when the native stack does not grow across fights.
    uintptr_t first_duel_frame = 0, last_duel_frame = 0;

    static FakePrograms* current;
};

// The command tail of the program segment prefix, as the program sees it.
std::string fake_program_command_tail();
