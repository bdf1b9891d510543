// Software interrupts: the module's hook, then int 21h's vector and memory
// functions and the video BIOS services the programs use; anything else is
// reported and the run goes on with the registers as they were.
#include "machine/pc/interrupts.h"

#include <cstdio>

#include "machine/pc/arena.h"
#include "machine/pc/cpu.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"

// Serves software interrupts on the global cpu registers. pc_soft_interrupt offers each one to the
// module's hook, then to the DOS and video handlers, which take their arguments from cpu and leave
// their answers there. The video handler passes modes and colours on to the VGA state, and the two
// variables here remember the last mode so that it can be asked back. pc_int86_regs wraps the same
// path for C callers, filling cpu from a register block and restoring it afterwards.
uint8_t video_mode = 0x03;
uint8_t video_mode_keep = 0;

namespace {

constexpr uint8_t ATTRIBUTE_OVERSCAN = 0x11;
constexpr int ATTRIBUTE_PALETTE_SIZE = 16;
constexpr int DEFAULT_COLOURS = 64;

bool planar(uint8_t mode)
{
    return mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12;
}

// Components keep their low six bits, the DAC's range of 0 to 63; 7Fh is stored as 3Fh.
void set_dac(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue)
{
    vga_dac[entry][0] = static_cast<uint8_t>(red & 0x3F);
    vga_dac[entry][1] = static_cast<uint8_t>(green & 0x3F);
    vga_dac[entry][2] = static_cast<uint8_t>(blue & 0x3F);
}

uint8_t bit(int value, int number)
{
    return static_cast<uint8_t>((value >> number) & 1);
}

// The first 64 DAC entries as the BIOS loads them for the planar modes:
// the CGA colours for 0Dh and 0Eh (bits 3 and 5 ignored, dark yellow as
// brown), the EGA's six-bit colours for 10h and 12h.
void load_default_colours(uint8_t mode)
{
    for (int i = 0; i < DEFAULT_COLOURS; ++i) {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        if (mode == 0x0D || mode == 0x0E) {
            // Each colour bit gives 42 and bit 4 adds 21 to all three components: entry 14h
            // becomes 63, 21, 21.
            uint8_t bright = bit(i, 4) != 0 ? 21 : 0;
            red = static_cast<uint8_t>(42 * bit(i, 2) + bright);
            green = static_cast<uint8_t>(42 * bit(i, 1) + bright);
            blue = static_cast<uint8_t>(42 * bit(i, 0) + bright);
            // The mask drops bits 3 and 5, so 06h, 0Eh, 26h and 2Eh all turn brown (42, 21, 0).
            // Bit 4 is kept in the test, so bright yellow 16h stays 63, 63, 21.
            if ((i & 0x17) == 0x06) {
                green = 21;
            }
        } else {
            // Bits 0 to 2 weigh 42 and bits 3 to 5 weigh 21: entry 14h gives 42, 21, 0 and entry
            // 38h gives 21, 21, 21.
            red = static_cast<uint8_t>(42 * bit(i, 2) + 21 * bit(i, 5));
            green = static_cast<uint8_t>(42 * bit(i, 1) + 21 * bit(i, 4));
            blue = static_cast<uint8_t>(42 * bit(i, 0) + 21 * bit(i, 3));
        }
        set_dac(static_cast<uint8_t>(i), red, green, blue);
    }
}

// A vector is four bytes in segment 0, offset word first: int 21h lies at 0084h with its segment
// at 0086h.
void set_vector(uint8_t number, uint16_t segment, uint16_t offset)
{
    pc_write16(0, static_cast<uint16_t>(number * 4), offset);
    pc_write16(0, static_cast<uint16_t>(number * 4 + 2), segment);
}

// int 21h 25h, 35h, 48h-4Ah; false for anything else.
bool dos_vector_and_memory()
{
    uint8_t function = pc_hi(cpu.ax);
    if (function == 0x25) {
        set_vector(pc_lo(cpu.ax), cpu.ds, cpu.dx);
        return true;
    }
    if (function == 0x35) {
        uint16_t at = static_cast<uint16_t>(pc_lo(cpu.ax) * 4);
        cpu.bx = pc_read16(0, at);
        cpu.es = pc_read16(0, static_cast<uint16_t>(at + 2));
        return true;
    }
    return dos_int21_memory();
}

// Requests the video BIOS takes without a visible effect on this adapter
// (CGA palette, teletype and the rest) fall through as served.
void video_bios()
{
    if (pc_hi(cpu.ax) == 0x00) {
        // Bit 7 is split off before the mode is used, so AL=8Dh sets mode 0Dh, still counts as
        // planar, and leaves 80h in video_mode_keep.
        uint8_t mode = static_cast<uint8_t>(pc_lo(cpu.ax) & 0x7F);
        video_mode = mode;
        video_mode_keep = static_cast<uint8_t>(pc_lo(cpu.ax) & 0x80);
        vga_set_mode(mode);
        if (planar(mode)) {
            load_default_colours(mode);
        }
        return;
    }
    if (pc_hi(cpu.ax) == 0x0F) {
        // AH answers 28h (40 columns) and AL the mode with its keep bit: 280Dh after AL=0Dh, 288Dh
        // after AL=8Dh. BH, the active page, is 0.
        cpu.ax = static_cast<uint16_t>(0x2800 | video_mode | video_mode_keep);
        pc_set_hi(cpu.bx, 0);
        return;
    }
    switch (cpu.ax) {
    case 0x1000:
        vga_set_palette_register(pc_lo(cpu.bx), pc_hi(cpu.bx));
        break;
    case 0x1001:
        vga_set_palette_register(ATTRIBUTE_OVERSCAN, pc_hi(cpu.bx));
        break;
    case 0x1002:
        // The table at ES:DX is 17 bytes long: 16 palette registers, then the overscan colour at
        // offset 16.
        for (int i = 0; i < ATTRIBUTE_PALETTE_SIZE; ++i) {
            vga_set_palette_register(static_cast<uint8_t>(i),
                                     pc_read8(cpu.es, static_cast<uint16_t>(cpu.dx + i)));
        }
        vga_set_palette_register(ATTRIBUTE_OVERSCAN,
                                 pc_read8(cpu.es, static_cast<uint16_t>(cpu.dx + ATTRIBUTE_PALETTE_SIZE)));
        break;
    case 0x1007: {
        uint8_t index = pc_lo(cpu.bx);
        // An index past the attribute registers answers 0 instead of reading beyond the array.
        pc_set_hi(cpu.bx, index < sizeof vga_registers.attribute ? vga_registers.attribute[index] : 0);
        break;
    }
    case 0x1010:
        set_dac(pc_lo(cpu.bx), pc_hi(cpu.dx), pc_hi(cpu.cx), pc_lo(cpu.cx));
        break;
    case 0x1012: {
        uint16_t source = cpu.dx;
        for (uint16_t i = 0; i < cpu.cx; ++i) {
            // The entry number wraps at 256: BX=00FEh with CX=4 loads FEh, FFh, 00h and 01h. The
            // source offset likewise wraps within ES.
            uint8_t entry = static_cast<uint8_t>(cpu.bx + i);
            set_dac(entry, pc_read8(cpu.es, source), pc_read8(cpu.es, static_cast<uint16_t>(source + 1)),
                    pc_read8(cpu.es, static_cast<uint16_t>(source + 2)));
            source = static_cast<uint16_t>(source + 3);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void pc_soft_interrupt(uint8_t interrupt_number)
{
    // A nonzero answer means the hook served the interrupt, and the built-in services are skipped.
    if (runtime_hooks.interrupt_hook != nullptr && runtime_hooks.interrupt_hook(interrupt_number) != 0) {
        return;
    }
    // An int 21h function that is refused here goes on to the report line at the end.
    if (interrupt_number == 0x21 && dos_vector_and_memory()) {
        return;
    }
    // Accepted without a report, leaving the registers as they were.
    if (interrupt_number == 0x1A && pc_hi(cpu.ax) == 0x81) {
        return;
    }
    if (interrupt_number == 0x10) {
        video_bios();
        return;
    }
    std::fprintf(stderr, "recode: int %02X AX=%04X\n", interrupt_number, cpu.ax);
}

uint16_t pc_int86_regs(uint8_t interrupt_number, uint16_t input_block, uint16_t output_block,
                       const Int86ErrorVariables& error_variables)
{
    CpuState saved = cpu;
    // The caller's DS is kept apart because the handler may change cpu.ds; the output block and
    // the error variables belong to the caller's segment.
    uint16_t ds = cpu.ds;
    cpu.ax = pc_read16(ds, input_block);
    cpu.bx = pc_read16(ds, static_cast<uint16_t>(input_block + 2));
    cpu.cx = pc_read16(ds, static_cast<uint16_t>(input_block + 4));
    cpu.dx = pc_read16(ds, static_cast<uint16_t>(input_block + 6));
    cpu.si = pc_read16(ds, static_cast<uint16_t>(input_block + 8));
    cpu.di = pc_read16(ds, static_cast<uint16_t>(input_block + 10));
    // The flag state the library's int86 leaves before its INT.
    cpu.cf = interrupt_number <= 0x24 ? 1 : 0;
    pc_soft_interrupt(interrupt_number);
    // The results must be taken before cpu is restored, which overwrites them. As the input block
    // was read in full earlier, both blocks may be the same.
    const uint16_t results[6] = {cpu.ax, cpu.bx, cpu.cx, cpu.dx, cpu.si, cpu.di};
    uint8_t carry = cpu.cf;
    cpu = saved;
    for (int i = 0; i < 6; ++i) {
        pc_write16(ds, static_cast<uint16_t>(output_block + 2 * i), results[i]);
    }
    pc_write16(ds, static_cast<uint16_t>(output_block + 12), carry);
    // Without a carry, the error byte and error number keep their earlier values.
    if (carry != 0) {
        uint8_t error = pc_lo(results[0]);
        pc_write8(ds, error_variables.dos_error, error);
        // Errors of 19 and above share the map's entry 19. From DOS 3 on, 20h and 21h use entry 5
        // instead; under DOS 2 they stay at 19.
        uint8_t index = error < 19 ? error : 19;
        if (pc_read8(ds, error_variables.dos_major) > 2 && (error == 0x20 || error == 0x21)) {
            index = 5;
        }
        // Map entries are signed bytes, so FFh is stored as the word FFFFh.
        int8_t mapped =
            static_cast<int8_t>(pc_read8(ds, static_cast<uint16_t>(error_variables.error_map + index)));
        pc_write16(ds, error_variables.error_number, static_cast<uint16_t>(static_cast<int16_t>(mapped)));
    }
    return results[0];
}

void pc_unknown_far_call(uint16_t segment, uint16_t offset)
{
    pc_fatal_unknown_call(segment, offset);
}

void pc_jump_table_range_error()
{
    pc_fatal("recode: a jump table index out of range\n");
}
