// Mode 13h, the DAC palettes, screen off and on, the dissolve onto the
// display (and its paced form for a run), and the flicker and shake
// effects.
#include "drivers/gfx_internal.h"
#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"

namespace {

// Runs the VGA in mode 13h: it sets the mode, loads colours through the BIOS or straight through
// the DAC ports, blanks the screen and copies a page onto page 0 in scattered order. The palette
// functions share one RGB table in GFX_DS; a page palette holds indexes into it, which become RGB
// bytes only when it is applied. Both dissolves take their pixel order from advance and share
// DISSOLVE_DELAY, where 0 means that the first-time wait is still due.
void bios_video()
{
    pc_soft_interrupt(0x10);
}

// Loads count DAC registers from ES:DX = GFX_DS:table through the BIOS.
void load_dac_block(uint16_t table, uint16_t count)
{
    uint16_t saved_es = cpu.es;
    cpu.ax = 0x1012;
    cpu.bx = 0;
    cpu.cx = count;
    cpu.es = GFX_DS;
    cpu.dx = table;
    bios_video();
    cpu.es = saved_es;
}

// One step of a 16-bit Galois shift register: 1 gives 0xB400, which gives 0x5A00. With this mask a
// nonzero start runs through all 65535 nonzero values before repeating, while 0 would stay 0.
uint16_t advance(uint16_t s)
{
    bool out = (s & 1) != 0;
    s = static_cast<uint16_t>(s >> 1);
    return out ? static_cast<uint16_t>(s ^ 0xB400) : s;
}

// Measures the per-pixel delay: the smallest one with which a retrace
// period holds at most 533 steps of the dissolve.
uint16_t measure_delay(const GfxSegment& from, const GfxSegment& to)
{
    // The search starts at 1 so that the answer is never 0, the mark for a delay not yet measured.
    for (uint16_t d = 1;; d = static_cast<uint16_t>(d + 1)) {
        gfx_wait_retrace();
        // Waits for the retrace bit to drop, so that the count covers one whole stretch up to the
        // next retrace.
        while ((pc_port_in(0x3DA) & 0x08) != 0) {
        }
        uint32_t count = 0;
        uint16_t s = 0xB400;
        for (;;) {
            // Offset 0xFFFF lies beyond the 64000 visible bytes, so the trial copies do not show.
            to.set(0xFFFF, from.get(static_cast<uint16_t>(s - 1)));
            // The delay of d turns takes no emulated time.
            ++count;
            if ((pc_port_in(0x3DA) & 0x08) != 0) {
                break;
            }
            s = advance(s);
        }
        if (count <= 533 || d == 0xFFFF) {
            return d;
        }
    }
}

} // namespace

void gfx_screen_off()
{
    gfx_wait_retrace();
    pc_port_out(0x3D8, 0x02);
    pc_port_out(0x3C4, 0x01);
    // Bit 5 of sequencer register 1 turns the display off; the other bits are read back and kept.
    pc_port_out(0x3C5, static_cast<uint8_t>(pc_port_in(0x3C5) | 0x20));
}

void gfx_screen_on()
{
    gfx_wait_retrace();
    pc_port_out(0x3D8, 0x0A);
    pc_port_out(0x3C4, 0x01);
    pc_port_out(0x3C5, static_cast<uint8_t>(pc_port_in(0x3C5) & 0xDF));
}

void gfx_set_mode_13h()
{
    // Bit 7 of the argument asks the BIOS to keep video memory: 0x80 makes mode 0x93.
    uint8_t mode = static_cast<uint8_t>(0x13 | (gfx_arg(0) & 0x80));
    cpu.ax = mode;
    bios_video();
    cpu.ax = 0x0F00;
    bios_video();
    // The mode is read back because setting it reports no error. On a mismatch the program returns
    // to text mode, prints a message and exits.
    if (pc_lo(cpu.ax) != mode) {
        cpu.ax = 0x0003;
        bios_video();
        uint16_t saved_ds = cpu.ds;
        cpu.ds = GFX_DS;
        cpu.dx = gfx_var::MODE_ERROR_TEXT_DS;
        gfx_dos(0x09);
        cpu.ds = saved_ds;
        cpu.ax = 0x4C00;
        pc_soft_interrupt(0x21);
        return;
    }
    load_dac_block(gfx_var::RGB_TABLE_DS, 256);
    gfx_screen_on();
}

void gfx_set_palette()
{
    uint16_t reg = gfx_arg(0);
    // Three bytes per colour, so index 5 starts 15 bytes into the table.
    uint16_t entry = static_cast<uint16_t>(gfx_var::RGB_TABLE_DS + 3 * (gfx_arg(1) & 0xFF));
    cpu.ax = 0x1010;
    cpu.bx = reg;
    pc_set_hi(cpu.dx, gfx_ds8(entry));
    pc_set_hi(cpu.cx, gfx_ds8(static_cast<uint16_t>(entry + 1)));
    pc_set_lo(cpu.cx, gfx_ds8(static_cast<uint16_t>(entry + 2)));
    bios_video();
}

void gfx_set_page_palette()
{
    uint16_t record = gfx_ds16(static_cast<uint16_t>(gfx_var::PAGE_PALETTE_PTR_DS + 2 * gfx_arg(0)));
    uint16_t source = gfx_arg(1);
    // Sixteen colour indexes and the border's index; the DAC is untouched until
    // gfx_apply_page_palette.
    for (uint16_t i = 0; i < 17; ++i) {
        gfx_set_ds8(static_cast<uint16_t>(record + i), pc_read8(cpu.ds, static_cast<uint16_t>(source + i)));
    }
}

void gfx_apply_page_palette()
{
    uint16_t record = gfx_ds16(static_cast<uint16_t>(gfx_var::PAGE_PALETTE_PTR_DS + 2 * gfx_arg(0)));
    uint8_t border = gfx_ds8(static_cast<uint16_t>(record + 16));
    // The border register takes a register number, not a colour, so the highest register showing
    // the border's colour is looked up. Without a match the border stays as it was.
    for (int i = 15; i >= 0; --i) {
        if (gfx_ds8(static_cast<uint16_t>(record + i)) == border) {
            cpu.ax = 0x1001;
            pc_set_hi(cpu.bx, static_cast<uint8_t>(i));
            bios_video();
            break;
        }
    }
    for (uint16_t i = 0; i < 16; ++i) {
        uint16_t colour = gfx_ds8(static_cast<uint16_t>(record + i));
        for (uint16_t k = 0; k < 3; ++k) {
            gfx_set_ds8(static_cast<uint16_t>(gfx_var::DAC_BLOCK_DS + 3 * i + k),
                        gfx_ds8(static_cast<uint16_t>(gfx_var::RGB_TABLE_DS + 3 * colour + k)));
        }
    }
    load_dac_block(gfx_var::DAC_BLOCK_DS, 16);
    gfx_screen_on();
}

void gfx_picture_palette() {}

void gfx_dissolve_page()
{
    uint16_t page = gfx_arg(0);
    if (page == 0) {
        return;
    }
    GfxSegment from(gfx_page_segment(page));
    GfxSegment to(gfx_page_segment(0));
    if (gfx_cs16(gfx_var::DISSOLVE_DELAY) == 0) {
        gfx_set_cs16(gfx_var::DISSOLVE_DELAY, measure_delay(from, to));
    }
    uint16_t s = 1;
    for (uint32_t i = 0; i < GFX_PAGE_BYTES; ++i) {
        do {
            // Values beyond the page are skipped, so every byte is copied exactly once. From 1 the
            // first value is 0xB400, offset 46079; the start value 1 itself comes last.
            s = advance(s);
        } while (s > GFX_PAGE_BYTES);
        uint16_t at = static_cast<uint16_t>(s - 1);
        to.set(at, from.get(at));
    }
}

namespace {
// The driver's delay measurement stands for about two seconds of retraces.
constexpr int DISSOLVE_FIRST_WAIT_FRAMES = 140;
// 64000 / 552 is about 116, so the copy spreads over some 116 frames.
constexpr uint32_t DISSOLVE_BYTES_PER_FRAME = 552;
} // namespace

// Answers 0 for an entry it does not handle and 1 once it has done the dissolve in its place.
int gfx_dissolve_override(int entry)
{
    if (entry != GFX_DISSOLVE_PAGE) {
        return 0;
    }
    uint16_t page = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    if (page != 0) {
        // Stands in for the driver's own delay measurement, once per run.
        if (gfx_cs16(gfx_var::DISSOLVE_DELAY) == 0) {
            for (int i = 0; i < DISSOLVE_FIRST_WAIT_FRAMES; ++i) {
                pc_wait_next_frame();
            }
            gfx_set_cs16(gfx_var::DISSOLVE_DELAY, 1);
        }
        uint16_t source = gfx_page_segment(page);
        uint16_t target = gfx_page_segment(0);
        uint16_t x = 1;
        for (uint32_t i = 1; i <= GFX_PAGE_BYTES; ++i) {
            x = advance(x);
            // One more step is enough: a value above 64000 halves to 0x7D00 to 0x7FFF, or 0xC900
            // to 0xCBFF with the mask, both inside the page.
            if (x > GFX_PAGE_BYTES) {
                x = advance(x);
            }
            uint16_t at = static_cast<uint16_t>(x - 1);
            pc_write8(target, at, pc_read8(source, at));
            if (i % DISSOLVE_BYTES_PER_FRAME == 0) {
                pc_wait_next_frame();
            }
        }
    }
    // Drops the four bytes below the page argument, as a far return would, and leaves the argument
    // to the caller.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

void gfx_set_shake()
{
    gfx_set_cs8(gfx_var::SHAKE_COUNT, static_cast<uint8_t>(gfx_arg(0)));
}

void gfx_flicker_step()
{
    // The low two bits of 5 * seed + 1 count up by one each time, so the four picks are used in
    // turn: seeds 0, 1, 6, 31 pick 0, 1, 2, 3.
    uint16_t seed = static_cast<uint16_t>(5u * gfx_cs16(gfx_var::FLICKER_SEED) + 1u);
    gfx_set_cs16(gfx_var::FLICKER_SEED, seed);
    uint8_t k = gfx_cs8(static_cast<uint16_t>(gfx_var::FLICKER_PICK + (seed & 3)));
    uint16_t colour = static_cast<uint16_t>(gfx_var::FLICKER_COLOURS + 3 * k);
    static const uint8_t REGISTERS[] = {0x8D, 0x9D, 0xAD, 0xBD, 0xCD, 0xDD, 0xED, 0xFD, 0x0D};
    for (uint8_t reg : REGISTERS) {
        // Writing the register number to 0x3C8 first lets the next three writes to 0x3C9 go in as
        // red, green and blue.
        pc_port_out(0x3C8, reg);
        for (uint16_t i = 0; i < 3; ++i) {
            pc_port_out(0x3C9, gfx_cs8(static_cast<uint16_t>(colour + i)));
        }
    }
    uint8_t shake = gfx_cs8(gfx_var::SHAKE_COUNT);
    if (shake != 0) {
        shake = static_cast<uint8_t>(shake - 1);
        gfx_set_cs8(gfx_var::SHAKE_COUNT, shake);
        pc_port_out(0x3D4, 0x0D);
        // Moves the low byte of the display start by 0 to 3. The step that brings the count to 0
        // writes 0, so the picture comes to rest in place.
        pc_port_out(0x3D5, shake != 0 ? static_cast<uint8_t>((seed >> 8) & 3) : 0);
    }
}
