// The presentation's machine.
#include "tests/game/battle/presentation_rig.h"

#include "game/battle/battle.h"
#include "game/battle/battle_calls.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/programs/modules.h"

namespace {

// Layers a second set of hooks over the scenery machine to record what the battle's presentation
// draws. The constructor saves the graphics entry and trace hook that the base rig installed; its
// own hooks note each call first and then hand it on to the saved ones. The hooks are plain
// function pointers, so they find their rig through the file-wide pointer, and one rig can be live
// at a time.
PresentationRig* current = nullptr;
void (*scenery_graphics)(int entry) = nullptr;
void (*scenery_trace)(TraceId id) = nullptr;

std::vector<uint8_t> font_set()
{
    GlyphFont font = glyphs_pattern_font(0x20, 0x7E, 1, 4, 7, 2, 1);
    return glyphs_font_set({font, font, font, font});
}

} // namespace

struct PresentationRigAccess {
    static void graphics(int entry)
    {
        PresentationRig& r = *current;
        if (entry == 19) {
            // Argument words start at SP + 4, above the four bytes of a far return address.
            auto word = [](int i) { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)); };
            uint16_t window = word(0);
            r.texts.push_back({window, word(1), word(2),
                               pc_read16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(window + 16)),
                               r.text_at(word(3), BATTLE_DATA_SEGMENT)});
        }
        scenery_graphics(entry);
    }
    static void trace(TraceId id)
    {
        if (id == trace_id(0x1883, 0x08AB)) {
            // Copies the running count of waits, so the delay between two pixels is the difference
            // of their entries.
            current->waits_at_pixel.push_back(current->waits);
        }
        if (id == trace_id(0x1883, 0x0462)) {
            std::vector<int16_t> box;
            for (int i = 0; i < 6; ++i) {
                // The cast to signed keeps a box off the left or top edge readable: 0xFFFF becomes
                // -1.
                box.push_back(
                    static_cast<int16_t>(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i))));
            }
            current->boxes.push_back(box);
        }
        // The scenery hook goes first, so on_entry already finds this call among the blits.
        scenery_trace(id);
        if (current->on_entry) {
            current->on_entry(id);
        }
    }
    static int interrupt(uint8_t number)
    {
        current->interrupts.emplace_back(number, cpu.ax);
        // The run-time's key read takes the rig's next key.
        if (number == 0x21 && (cpu.ax >> 8) == 0x08 && !current->keys.empty()) {
            // AH stays 08 and only the key's low byte reaches AL: a key of 0x41 gives AX 0x0841.
            cpu.ax = static_cast<uint16_t>(0x0800 | (current->keys.front() & 0xFF));
            current->keys.pop_front();
            return 1;
        }
        return mod_battle_interrupt_hook(number);
    }
};

PresentationRig::PresentationRig()
{
    current = this;
    install_driver(PixelDriverTables{});
    // Saved before the entry is replaced; the other way round, the recorder would call itself
    // without end.
    scenery_graphics = entry_points.gfx_entry;
    entry_points.gfx_entry = PresentationRigAccess::graphics;
    scenery_trace = runtime_hooks.battle_trace_hook;
    runtime_hooks.battle_trace_hook = PresentationRigAccess::trace;
    runtime_hooks.interrupt_hook = PresentationRigAccess::interrupt;
    battle_gate(GFX_ALLOC_WORK_BUFFER, 0x0110);
    image = battle_gate(GFX_GRAB_IMAGE, 0x0118, {1, 0, 0, 8, 8});
    for (uint16_t i = 0; i < 120; ++i) {
        put16(static_cast<uint16_t>(BATTLE_FIGURE_IMAGES + 2 * i), image);
    }
    gates.clear();
    graphics.clear();
}

PresentationRig::~PresentationRig()
{
    current = nullptr;
}

void PresentationRig::install_driver(const PixelDriverTables& tables)
{
    pixeldrv_install(font_set(), tables);
    for (uint16_t page = 0; page < 3; ++page) {
        // A page segment of zero means the page was not allocated; the others are told to the
        // fresh driver again.
        if (page_segment[page] != 0) {
            battle_gate(GFX_SET_PAGE_SEGMENT, 0x0108, {page, page_segment[page]});
        }
    }
    gates.clear();
    graphics.clear();
}

std::vector<BlitCall> PresentationRig::pixels() const
{
    std::vector<BlitCall> out;
    for (const BlitCall& b : blits) {
        if (!b.line) {
            out.push_back(b);
        }
    }
    return out;
}

std::vector<BlitCall> PresentationRig::lines() const
{
    std::vector<BlitCall> out;
    for (const BlitCall& b : blits) {
        if (b.line) {
            out.push_back(b);
        }
    }
    return out;
}

std::vector<BattleGfxCall> PresentationRig::images_to(uint16_t window) const
{
    std::vector<BattleGfxCall> out;
    for (const BattleGfxCall& c : graphics_of(7)) {
        if (c.args[0] == window) {
            out.push_back(c);
        }
    }
    return out;
}

uint16_t PresentationRig::occupancy(int column, int row) const
{
    // Rows are 84 bytes apart: column 3 of row 2 is byte 171.
    return pc_read8(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(BATTLE_OCCUPANCY_GRID + 84 * row + column));
}
