// A small title machine for the drawing and file routines: the title's
// data segment with its stack, the real DOS on a temporary game folder,
// the real picture decoder, and a recorder in place of the graphics driver
// that keeps every call's stack words and registers and answers from a
// script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/title/title_data.h"
#include "tests/support/game_folder.h"
#include "tests/support/module_rig.h"

struct GfxCall {
    int entry;
    std::vector<uint16_t> args; // the eight words above the return address
    uint16_t ax, bx, cx, dx;
};

class TitleDrawRig : public ModuleRig {
    friend struct TitleDrawRigAccess;

  protected:
    static constexpr uint16_t MAIN_RECORD = 300, SECOND_RECORD = 330, SEQUENCE_RECORD = 360;

    TitleDrawRig();
    ~TitleDrawRig() override;

    // The graphics calls so far, and those of one entry.
    std::vector<GfxCall> calls;
    std::vector<GfxCall> calls_of(int entry) const;
    // AX of a graphics call (0 when it answers nothing).
    std::function<uint16_t(const GfxCall&)> answer;
    // The link's key calls (90: 0 when a key waits, FFFFh when none; 91:
    // the key word); none set: no key ever waits.
    std::function<uint32_t(int)> key;
    // The link's wait callback; none set: the four timer counters go on by
    // one, a display frame's tick.
    std::function<void()> wait;
    // Rows that entry 17 copied, by page: 320 x 200 bytes each.
    std::vector<uint8_t> page_rows[4];

    // A window record (page, origin, largest x and y, colour, font).
    void window(uint16_t record, uint16_t page, uint16_t x, uint16_t y, uint16_t max_x, uint16_t max_y,
                uint16_t font = 1);
    // A far call from segment 1000.
    void call_far(void (*routine)(), std::initializer_list<uint16_t> args);
    // Runs the routine until the module's exit; answers the status (-1
    // when it returned).
    int exit_status(const std::function<void()>& body);

    GameFolder folder;
};

// A DataArchive: the count word, the 24-byte entries, the items' bytes.
std::vector<uint8_t> archive_bytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items,
                                   int count = -1);
