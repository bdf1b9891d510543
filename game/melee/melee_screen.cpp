// The melee's screen: back to text mode, the border colour and the CGA
// palette the alarm flashes, and the view that follows the hero up and
// down a 400-row page by moving the display start address.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"

namespace {

constexpr uint16_t HERO_ROW_IN_VIEW = 100;
constexpr uint16_t FLOORS_EXTRA = 6;

void video_bios(uint16_t ax, uint16_t bx)
{
    uint16_t keep_ax = cpu.ax, keep_bx = cpu.bx;
    cpu.ax = ax;
    cpu.bx = bx;
    pc_soft_interrupt(0x10);
    cpu.ax = keep_ax;
    cpu.bx = keep_bx;
}

void push_display_registers()
{
    pc_push(cpu.ax);
    pc_push(cpu.bx);
    pc_push(cpu.dx);
    pc_push(cpu.ds);
}
void pop_display_registers()
{
    cpu.ds = pc_pop();
    cpu.dx = pc_pop();
    cpu.bx = pc_pop();
    cpu.ax = pc_pop();
}

// The CRT step: start address high then low, each as index and value in
// one 16-bit port write.
void crt_start(uint16_t address)
{
    cpu.bx = address;
    pc_port_out16(0x3D4, static_cast<uint16_t>(0x0C | (address & 0xFF00u)));
    pc_port_out16(0x3D4, static_cast<uint16_t>(0x0D | (address & 0x00FFu) << 8));
}

// Entry 0776h's work with AX the start address.
void display_start_step()
{
    if (melee_enter(melee_id(0x0776))) {
        return;
    }
    crt_start(cpu.ax);
}

void display_start_for_row_step()
{
    if (melee_enter(melee_id(0x078E))) {
        return;
    }
    cpu.ax = melee_ds16(static_cast<uint16_t>(MELEE_START_TABLE_KIND2 + 2 * cpu.ax));
    display_start_step();
}

} // namespace

void melee_set_text_mode()
{
    if (melee_enter(melee_id(0x07BA))) {
        return;
    }
    video_bios(0x0003, cpu.bx);
    melee_return();
}

void melee_set_border_colour()
{
    if (melee_enter(melee_id(0x0808))) {
        return;
    }
    MeleeFrame f;
    video_bios(0x1001, static_cast<uint16_t>((f.arg(0) & 0xFFu) << 8 | (cpu.bx & 0xFFu)));
    f.leave();
    melee_return();
}

void melee_set_cga_palette_0()
{
    if (melee_enter(melee_id(0x081A))) {
        return;
    }
    video_bios(static_cast<uint16_t>(0x0B00 | (cpu.ax & 0xFFu)), 0x0100);
    melee_return();
}

void melee_set_cga_palette_1()
{
    if (melee_enter(melee_id(0x0827))) {
        return;
    }
    video_bios(static_cast<uint16_t>(0x0B00 | (cpu.ax & 0xFFu)), 0x0101);
    melee_return();
}

void melee_set_view_start()
{
    if (melee_enter(melee_id(0x075A))) {
        return;
    }
    push_display_registers();
    cpu.ds = MELEE_DATA_SEGMENT;
    uint16_t top = melee_ds16(MELEE_VIEW_TOP);
    switch (melee_ds8(MELEE_GRAPHICS_KIND)) {
    case 0:
        cpu.ax = static_cast<uint16_t>(
            melee_ds16(static_cast<uint16_t>(MELEE_START_TABLE_KIND0 + 2 * (top & 0xFFFEu))) >> 1);
        display_start_step();
        break;
    case 1:
        cpu.ax = static_cast<uint16_t>(
            melee_ds16(static_cast<uint16_t>(MELEE_START_TABLE_KIND1 + 2 * (top & 0xFFFCu))) >> 1);
        display_start_step();
        break;
    case 2:
        cpu.ax = top;
        display_start_for_row_step();
        break;
    default:
        break;
    }
    pop_display_registers();
    melee_return();
}

// The second entries: the caller pushed AX, BX, DX and DS before its call;
// they come back off the stack under the return offset.
void melee_set_display_start()
{
    display_start_step();
    uint16_t ret = pc_pop();
    pop_display_registers();
    pc_push(ret);
    melee_return();
}

void melee_set_display_start_for_row()
{
    display_start_for_row_step();
    uint16_t ret = pc_pop();
    pop_display_registers();
    pc_push(ret);
    melee_return();
}

void melee_view_top_extra()
{
    if (melee_enter(melee_id(0x08B4))) {
        return;
    }
    cpu.ax = melee_call(melee_building_has_floors, 0x08B7) != 0 ? FLOORS_EXTRA : 0;
    melee_return();
}

// The view top 192 (198 with floors) is the program's own limit.
void melee_view_top_for_y()
{
    if (melee_enter(melee_id(0x0870))) {
        return;
    }
    MeleeFrame f;
    uint16_t y = f.arg(0);
    uint16_t t = y <= HERO_ROW_IN_VIEW ? 0 : static_cast<uint16_t>(y - HERO_ROW_IN_VIEW);
    auto limit = static_cast<uint16_t>(MELEE_VIEW_TOP_LIMIT + melee_call(melee_view_top_extra, 0x0889));
    if (limit <= t) {
        t = static_cast<uint16_t>(MELEE_VIEW_TOP_LIMIT + melee_call(melee_view_top_extra, 0x0897));
    }
    cpu.ax = static_cast<uint16_t>(
        t & melee_ds8(static_cast<uint16_t>(MELEE_VIEW_TOP_MASKS + melee_ds8(MELEE_GRAPHICS_KIND))));
    f.leave();
    melee_return();
}

void melee_scroll_view_to_hero()
{
    if (melee_enter(melee_id(0x0834))) {
        return;
    }
    auto old = static_cast<int16_t>(melee_ds16(MELEE_VIEW_TOP));
    melee_set_ds16(MELEE_VIEW_TOP, melee_call(melee_view_top_for_y, 0x0841, {melee_ds16(MELEE_PIXEL_Y)}));
    auto now = static_cast<int16_t>(melee_ds16(MELEE_VIEW_TOP));
    if (old > now) {
        melee_call(melee_view_line_top, 0x0856);
        melee_call(melee_set_view_start, 0x0859);
    } else if (old < now) {
        melee_call(melee_set_view_start, 0x0861);
        melee_call(melee_view_line_bottom, 0x0864);
    }
    melee_return();
}
