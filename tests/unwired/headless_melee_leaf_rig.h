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
// machine's image pointer, the trace hook, the hand-over block and the
// pass count are restored afterwards.
class HeadlessMeleeImage : public testing::Test {
  protected:
    HeadlessMeleeImage();
    ~HeadlessMeleeImage() override;
    // The step tables and the room grid, as the live melee lays them out.
    void lay_out_grid();
    void put8(int offset, uint8_t v) { image[static_cast<uint16_t>(offset)] = v; }
    void put16(int offset, uint16_t v)
    {
        put8(offset, static_cast<uint8_t>(v));
        put8(offset + 1, static_cast<uint8_t>(v >> 8));
    }
    void put32(int offset, uint32_t v)
    {
        put16(offset, static_cast<uint16_t>(v));
        put16(offset + 2, static_cast<uint16_t>(v >> 16));
    }
    uint8_t get8(int offset) const { return image[static_cast<uint16_t>(offset)]; }
    uint16_t get16(int offset) const { return static_cast<uint16_t>(get8(offset) | get8(offset + 1) << 8); }
    uint32_t get32(int offset) const
    {
        return get16(offset) | static_cast<uint32_t>(get16(offset + 2)) << 16;
    }
    uint8_t u8(int offset) const { return get8(offset); }
    uint16_t u16(int offset) const { return get16(offset); }
    uint32_t u32(int offset) const { return get32(offset); }
    // RoomRecord byte +field of room k on floor f.
    void set_record(int f, int k, int field, uint8_t v) { put8(40700 + 7 * (180 * f + k) + field, v); }
    uint8_t record_of(int f, int k, int field) const { return get8(40700 + 7 * (180 * f + k) + field); }
    // The reports since the last call, then cleared.
    std::vector<uint16_t> take_reports();
    // Forgets the reports so far.
    void trace() { reports.clear(); }
    // How often offset was reported since the last clear.
    int count_of(uint16_t offset) const;

    std::vector<uint8_t> image = std::vector<uint8_t>(HEADLESS_MELEE_IMAGE_BYTES, 0);
    std::vector<uint16_t> reports;

  private:
    uint8_t* saved_image_ = nullptr;
    void (*saved_hook_)(uint32_t) = nullptr;
    std::vector<uint8_t> saved_block_;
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

// Character i active on (row, column): its cell, room, alert state, facing
// and step direction, and its pixel place.
void headless_melee_put_character(std::vector<uint8_t>& image, int i, int row, int column, uint8_t alert,
                                  uint8_t facing);

// A scene laid out as a table row: the characters put, then bytes (or,
// with `word`, words) set in order.
struct ScenePlace {
    int i, row, column;
    uint8_t alert, facing;
};
struct ScenePoke {
    int at, v;
    bool word = false;
};
inline ScenePoke scene_word(int at, int v)
{
    return {at, v, true};
}
// The pokes of each list, one list after the other.
std::vector<ScenePoke> scene_pokes(std::initializer_list<std::vector<ScenePoke>> lists);
void headless_melee_lay_out(std::vector<uint8_t>& image, const std::vector<ScenePlace>& places,
                            const std::vector<ScenePoke>& pokes);
