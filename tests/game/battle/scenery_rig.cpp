// The scenery's machine.
#include "tests/game/battle/scenery_rig.h"

#include "drivers/gfx_driver.h"
#include "game/battle/battle.h"
#include "game/battle/battle_calls.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/warfield_scenery.h"

namespace {

// Runs the battle on the real graphics driver and notes what passes through it. The constructor
// installs the driver and the recording graphics entry, resets the DOS arena, allocates the pages,
// fills page 1 and then empties the records. From there the graphics hook notes driver calls, and
// the trace hook sorts routine entries into pieces, random draws, entered calls and blits. The
// remaining methods read or write grids, pens and pixels straight in the machine's memory.
SceneryRig* current = nullptr;

} // namespace

struct SceneryRigAccess {
    // Notes the call as the BattleRig does, then lets the real driver run it.
    static void graphics(int entry)
    {
        SceneryRig& r = *current;
        // These six entries still run on the driver but leave no record, so tests that count calls
        // do not see them.
        if (entry != 34 && entry != 36 && entry != 37 && entry != 38 && entry != 44 && entry != 45) {
            r.gates.push_back(entry);
            r.graphics.push_back(rig_gfx_call(entry));
        }
        gfx_entry(entry);
    }
    static void trace(TraceId id)
    {
        SceneryRig& r = *current;
        if (r.record_pieces && id == trace_id(0x1000, 0x5706)) {
            // A near return address lies at SP, so the argument at SP + 2 is the pen's offset in
            // the stack segment. The return address itself, 0x5530, marks a call made by the walk.
            uint16_t pen = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
            r.pieces.push_back({pc_read16(cpu.ss, static_cast<uint16_t>(pen + 4)),
                                pc_read16(cpu.ss, static_cast<uint16_t>(pen + 6)),
                                pc_read16(cpu.ss, cpu.sp) == 0x5530});
        }
        if (id == trace_id(0x1000, 0x51B8)) {
            ++r.randoms;
            // Leaving here keeps random draws out of the entered list even when record_entries is
            // on.
            return;
        }
        // The segment is the high half of a trace id, so this takes in the whole of segment 1000,
        // the piece routine included.
        if (r.record_entries && (id >> 16) == 0x1000) {
            r.entered.push_back({id, pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2)),
                                 pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4))});
        }
        bool line = id == trace_id(0x1883, 0x0866);
        if (!r.record_blits || (!line && id != trace_id(0x1883, 0x08AB))) {
            return;
        }
        auto word = [](int i) {
            return static_cast<int16_t>(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
        };
        // A pixel leaves x2 and y2 at zero, which keeps the defaulted comparison of two pixel
        // calls exact.
        BlitCall c{line, static_cast<uint16_t>(word(0)), word(1), word(2), 0, 0, 0};
        if (line) {
            c.x2 = word(3), c.y2 = word(4), c.colour = static_cast<uint16_t>(word(5));
        } else {
            c.colour = static_cast<uint16_t>(word(3));
        }
        r.blits.push_back(c);
    }
};

SceneryRig::SceneryRig()
{
    current = this;
    GlyphFont font = glyphs_pattern_font(0x20, 0x5A, 1, 6, 7, 2, 1);
    pixeldrv_install(glyphs_font_set({font, font, font}));
    entry_points.gfx_entry = SceneryRigAccess::graphics;
    // The machine's own DOS keeps the arena for the pages and the work
    // buffer.
    runtime_hooks.interrupt_hook = nullptr;
    // The arena has to be reset before the loop below allocates pages from it.
    dos_arena_reset(0x4200, 0x9FFF);
    for (uint16_t page = 0; page < 3; ++page) {
        page_segment[page] = battle_gate(GFX_ALLOC_PAGE, 0x0100, {page});
        battle_gate(GFX_SET_PAGE_SEGMENT, 0x0108, {page, page_segment[page]});
    }
    std::vector<uint8_t> sigils = warfield_sigils_pixels();
    for (uint32_t i = 0; i < sigils.size(); ++i) {
        pc_write8(page_segment[1], static_cast<uint16_t>(i), sigils[i]);
    }
    gates.clear();
    graphics.clear();
    // Hooked last, so that nothing entered during set-up reaches the records.
    runtime_hooks.battle_trace_hook = SceneryRigAccess::trace;
}

SceneryRig::~SceneryRig()
{
    current = nullptr;
}

void SceneryRig::seed(uint32_t value)
{
    // Low word first: 0x00012345 is stored as 0x2345, then 0x0001.
    put16(BATTLE_SCENERY_SEED, static_cast<uint16_t>(value));
    put16(BATTLE_SCENERY_SEED + 2, static_cast<uint16_t>(value >> 16));
}

uint32_t SceneryRig::seed() const
{
    return pc_read16(BATTLE_DATA_SEGMENT, BATTLE_SCENERY_SEED) |
           static_cast<uint32_t>(pc_read16(BATTLE_DATA_SEGMENT, BATTLE_SCENERY_SEED + 2)) << 16;
}

std::vector<uint8_t> SceneryRig::grid() const
{
    std::vector<uint8_t> bytes(BATTLE_GRID_BYTES);
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        bytes[i] = pc_read8(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(BATTLE_TERRAIN_GRID + i));
    }
    return bytes;
}

uint8_t SceneryRig::cell(int column, int row) const
{
    // Rows are 84 bytes apart: column 10 of row 2 is byte 178.
    return pc_read8(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(BATTLE_TERRAIN_GRID + 84 * row + column));
}

void SceneryRig::put_pen(uint16_t at, int16_t x, int16_t y, uint16_t heading, uint16_t base)
{
    put16(at, static_cast<uint16_t>(x));
    put16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(y));
    put16(static_cast<uint16_t>(at + 4), heading);
    put16(static_cast<uint16_t>(at + 6), base);
}

std::vector<uint16_t> SceneryRig::pen_at(uint16_t at)
{
    return {get16(at), get16(static_cast<uint16_t>(at + 2)), get16(static_cast<uint16_t>(at + 4)),
            get16(static_cast<uint16_t>(at + 6))};
}

std::vector<EnteredCall> SceneryRig::entered_of(uint16_t offset) const
{
    std::vector<EnteredCall> out;
    for (const EnteredCall& c : entered) {
        if (c.id == trace_id(0x1000, offset)) {
            out.push_back(c);
        }
    }
    return out;
}

uint8_t SceneryRig::page_pixel(int page, int x, int y) const
{
    // The last pixel of a 200-row page, 319 across and 199 down, is byte 63999, which still fits
    // the 16-bit offset.
    return pc_read8(page_segment[page], static_cast<uint16_t>(320 * y + x));
}

std::vector<int> terrain_counts(const std::vector<uint8_t>& grid)
{
    // One counter for each value a byte can hold, so no code in a grid can index past the table.
    std::vector<int> counts(256, 0);
    for (uint8_t b : grid) {
        ++counts[b];
    }
    return counts;
}
