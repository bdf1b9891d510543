// The melee's second form fed arbitrary tables: the test kit's BRAWL.EXE
// data image (building, character and scene tables), then the input's
// bytes laid over its rule tables, the mission and room tables, the room
// grid and records, the seven characters' fields, the floor and ending
// words and the TickTimers pointer; what is left of the input feeds the
// hero's polled input. Then 50 frames of headless_melee_run, one to four
// ticks each. Every frame must end within a report budget; every access
// stays in the image by the form's accessor (ASan catches one that does
// not), and no division may trap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/melee/melee_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "tests/support/brawl_builder.h"
#include "tests/support/brawl_building_tables.h"
#include "tests/support/brawl_character_tables.h"
#include "tests/support/brawl_room_tables.h"
#include "tests/support/brawl_scene_tables.h"
#include "unwired/headless_melee.h"

namespace {

constexpr int FRAMES = 50;
// Routine entries a frame may report: far above what seven characters,
// the route builds and the arrivals of one frame do.
constexpr uint64_t REPORT_BUDGET = 2000000;

uint64_t reports = 0;

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// The ranges the input covers, in this order (first, bytes).
struct Range {
    uint16_t first, bytes;
};
constexpr Range RANGES[] = {
    {85, 2},                       // TickTimers pointer
    {13352, 14},                   // redraw pause to the alarm flash
    {MELEE_BUILDING_KIND, 1},      //
    {13392, 1},                    // mission kind
    {13482, 4},                    //
    {13486, 140},                  // the mission tables
    {MELEE_STAIRS_UP_ROOM, 12},    // stairs rooms by floor
    {MELEE_CURRENT_FLOOR, 1},      //
    {MELEE_LEVEL, 1},              //
    {MELEE_WALKING_STEP, 1},       //
    {13682, 24},                   // cell and room steps
    {9008, 200},                   // rule tables
    {14722, 9},                    //
    {14784, 2},                    //
    {MELEE_ROOM_INDEX_TABLE, 154}, // the room grid
    {MELEE_ROOM_RECORDS, 540},     // three floors of room records
    {MELEE_ACTIVE, 7},             // the characters
    {MELEE_CELL, 14},              //
    {MELEE_COLUMN, 7},             //
    {MELEE_ROW, 7},                //
    {MELEE_ROOM, 7},               //
    {MELEE_FACING, 7},             //
    {MELEE_SUB_STEP, 7},           //
    {MELEE_ALERT_STATE, 7},        //
    {MELEE_MODE, 7},               //
    {MELEE_CHARACTER_LEVEL, 7},    //
    {MELEE_WOUNDS, 7},             //
    {MELEE_FIGHT_STATE, 7},        //
    {MELEE_IN_FIGHT, 7},           //
    {MELEE_ACTION_PHASE, 7},       //
    {MELEE_NOTICED_HERO, 7},       //
    {MELEE_ROUTE_SLOT, 7},         //
    {MELEE_ITEM, 7},               //
    {MELEE_HIDER, 7},              //
    {MELEE_ENDING_COUNTER, 1},     //
    {88, 154},                     // the TickTimers
    {MELEE_BUILDING_MAP, 256},     // the map's first rows
};

const std::vector<uint8_t>& builder_image()
{
    static const std::vector<uint8_t> image = [] {
        BrawlBuilder brawl;
        brawl_step_tables(brawl);
        brawl_uniform_templates(brawl);
        auto open = [](int, int, int) { return uint8_t{255}; };
        brawl_hall_patterns(brawl, open);
        brawl_room_patterns(brawl, open);
        brawl_building_figures(brawl);
        brawl_character_tables(brawl);
        brawl_scene_tables(brawl);
        std::vector<uint8_t> bytes(HEADLESS_MELEE_IMAGE_BYTES, 0);
        for (uint16_t o = 0; o < BrawlBuilder::DATA_BYTES; ++o) {
            bytes[o] = brawl.get8(o);
        }
        return bytes;
    }();
    return image;
}

Reader* input = nullptr;

uint32_t poll(uint64_t)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        v |= static_cast<uint32_t>(input->next()) << (8 * k);
    }
    return v;
}

void count_report(uint32_t)
{
    if (++reports > REPORT_BUDGET) {
        std::abort(); // a frame that does not end
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) {
        return 0;
    }
    std::vector<uint8_t> image = builder_image();
    Reader in{data, size};
    input = &in;
    for (const Range& r : RANGES) {
        for (uint16_t k = 0; k < r.bytes && in.at < in.size; ++k) {
            image[static_cast<uint16_t>(r.first + k)] = in.next();
        }
    }
    uint8_t* saved = data_segment_image;
    HeadlessMeleeOps ops{poll, poll, nullptr, nullptr, 0};
    headless_melee_init(image.data(), &ops);
    runtime_hooks.headless_trace_hook = count_report;
    for (int f = 0; f < FRAMES; ++f) {
        reports = 0;
        if (headless_melee_run(static_cast<uint16_t>(1 + f % 4)) != 0) {
            break;
        }
    }
    runtime_hooks.headless_trace_hook = nullptr;
    data_segment_image = saved;
    input = nullptr;
    return 0;
}
