// The duel machine for the bout's routines and steps: the DuelRig with the
// kit's small fight, the graphics recorder answering entry 14 (pages
// alternate unless `flips` is 0), and stand-ins through the override hook
// for the routines of the duel's other parts that the bout calls (sound,
// pages, text, boxes, waits, joystick buttons, the keyboard and timer
// hooks, the archive): each is noted with its arguments and skipped, so a
// bout test sees exactly what the bout asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "game/duel/duel_bout_steps.h"
#include "tests/game/duel/duel_rig.h"

struct StandInCall {
    TraceId id;
    std::vector<uint16_t> args; // the first six words above the return
};

class BoutRig : public DuelRig {
    friend struct BoutRigAccess;

  protected:
    BoutRig();
    ~BoutRig() override;

    // What graphics entry 14 answers.
    uint16_t flips = 1;
    // What a stand-in answers in AX, by TraceId (default 0).
    std::map<TraceId, std::function<uint16_t()>> stand_in_answer;
    std::vector<StandInCall> stand_ins;
    // Stand-ins left to run as they are (drawing tests draw for real).
    std::set<TraceId> passed_through;
    // The characters getch answers, in turn (a space when none is left).
    std::deque<uint16_t> typed;
    // The arguments of each call of one stand-in, in turn.
    std::vector<uint16_t> stand_in_args(TraceId id, int arg = 0) const;
    // The words of the first call of a stand-in (empty when none).
    std::vector<uint16_t> first_call(TraceId id, size_t words) const;
    // The sounds duel_play_sound was asked for, and the modes sound entry 4
    // got.
    std::vector<uint16_t> played() const;
    std::vector<uint16_t> modes() const;
    // Every TraceId entered, stand-ins included.
    std::vector<TraceId> entered;

    // The fighters' words.
    int16_t fighter(uint16_t first, int i) const;
    void set_fighter(uint16_t first, int i, int16_t value);
    // A state row of the loaded image: branch byte and next bytes, hold.
    void state_row(uint16_t state, uint8_t branch, const std::vector<uint8_t>& next, uint16_t hold = 0);

    // The player at (px, py), the opponent at (ox, oy).
    void place(int16_t px, int16_t py, int16_t ox, int16_t oy);
};

// TraceIds of the stand-ins.
constexpr TraceId PLAY_SOUND = trace_id(0x1000, 0x02A0);
constexpr TraceId TOGGLE_SOUND = trace_id(0x1000, 0x02CC);
constexpr TraceId SHOW_PAGE = trace_id(0x1000, 0x0338);
constexpr TraceId DRAW_TEXT = trace_id(0x1000, 0x1E90);
constexpr TraceId READ_BUTTON = trace_id(0x1000, 0x1E40);
constexpr TraceId WAIT_RETRACES = trace_id(0x1000, 0x1EBE);
constexpr TraceId CLOSE_ARCHIVE = trace_id(0x1000, 0x2548);
constexpr TraceId FILL_BOX = trace_id(0x1533, 0x045C);
constexpr TraceId STOP_TIMER = trace_id(0x1533, 0x01AE);
constexpr TraceId UNHOOK_KEYBOARD = trace_id(0x15E6, 0x0066);
constexpr TraceId READ_KEY = trace_id(0x1000, 0x48BA);
