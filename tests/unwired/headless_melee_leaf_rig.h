// Two ways of checking the melee form's small routines: alone on a zeroed
// 64 KB image with the reports recorded, and against the live routine on
// the melee's rig, both started from the same data segment.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/melee/melee_rig.h"
#include "unwired/headless_melee.h"

// A zeroed image the form works on, with its reports as bare offsets. The
// machine's image pointer and the trace hook are restored afterwards.
class HeadlessMeleeImage : public testing::Test {
  protected:
    HeadlessMeleeImage();
    ~HeadlessMeleeImage() override;
    void put8(int offset, uint8_t v) { image[static_cast<uint16_t>(offset)] = v; }
    void put16(int offset, uint16_t v)
    {
        put8(offset, static_cast<uint8_t>(v));
        put8(offset + 1, static_cast<uint8_t>(v >> 8));
    }
    uint8_t get8(int offset) const { return image[static_cast<uint16_t>(offset)]; }
    uint16_t get16(int offset) const { return static_cast<uint16_t>(get8(offset) | get8(offset + 1) << 8); }
    // The reports since the last call, then cleared.
    std::vector<uint16_t> take_reports();

    std::vector<uint8_t> image = std::vector<uint8_t>(HEADLESS_MELEE_IMAGE_BYTES, 0);
    std::vector<uint16_t> reports;

  private:
    uint8_t* saved_image_ = nullptr;
    void (*saved_hook_)(uint32_t) = nullptr;
};

// What a routine left: the data segment, the routines entered (segment
// 1000 offsets, in order) and its answer.
struct LeafOutcome {
    std::vector<uint8_t> image;
    std::vector<uint16_t> reports;
    uint16_t answer = 0;
};

// The live melee's routines on its rig with no stand-ins, beside the form.
class HeadlessMeleeLeafLive : public MeleeRig {
  protected:
    HeadlessMeleeLeafLive();
    // The live data segment now (the rig's stack lies at its top).
    std::vector<uint8_t> segment();
    void set_segment(const std::vector<uint8_t>& bytes);
    // The live routine from `start`.
    LeafOutcome live(const std::vector<uint8_t>& start, void (*routine)(),
                     std::initializer_list<uint16_t> args);
    // The form's routine from `start`, on its own copy.
    static LeafOutcome form(const std::vector<uint8_t>& start, const std::function<int()>& routine);
    // Both from `start`: the same segment outside the stack and the form's
    // copy count (DS:35636), the same reports and (when `answers`) the
    // same answer.
    void expect_same(const std::vector<uint8_t>& start, void (*routine)(),
                     std::initializer_list<uint16_t> args, const std::function<int()>& form_routine,
                     bool answers = true);
};

// The melee's step tables, room tables and index table as the live melee
// lays them out, for images the tests fill.
void headless_melee_put_grid_tables(std::vector<uint8_t>& image);
