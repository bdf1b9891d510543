// The shared file search. A critical error during a search counts as not
// found; the machine raises none.
#include "game/common/common_disk.h"

#include "machine/pc/flags.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"

namespace {

void dos(uint16_t ax)
{
    cpu.ax = ax;
    pc_soft_interrupt(0x21);
}

uint8_t low(uint16_t value)
{
    return static_cast<uint8_t>(value);
}

} // namespace

void common_find_file(const DiskFamily& m)
{
    if (m.enter(m.id_find_file)) {
        return;
    }
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.es);
    uint16_t name = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 6));
    auto drive = static_cast<uint8_t>(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 8)));
    // The handler reports through this word, so it is zeroed before each search to keep an earlier
    // error from counting against a later one.
    auto clear_flag = [&m] { pc_mem_write16(m.asm_segment, m.critical_flag, 0); };
    auto flag = [&m] { return pc_mem_read16(m.asm_segment, m.critical_flag); };
    auto search = [&m] {
        cpu.dx = m.fcb;
        dos(0x1100);
        return low(cpu.ax) == 0;
    };
    // DOS returns the old vector in ES:BX and takes the new one in DS:DX, hence the short change
    // of DS. DS must be back before the name is parsed from DS:SI.
    dos(0x3524);
    pc_mem_write16(m.data_segment, m.saved_segment, cpu.es);
    pc_mem_write16(m.data_segment, m.saved_offset, cpu.bx);
    uint16_t ds = cpu.ds;
    cpu.ds = m.asm_segment;
    cpu.dx = m.critical_handler;
    dos(0x2524);
    cpu.ds = ds;

    cpu.si = name;
    cpu.es = cpu.ds;
    cpu.di = m.fcb;
    dos(0x2900);
    uint16_t result = 0xFFFF;
    clear_flag();
    if (search()) {
        result = 0;
    } else {
        // A name without a drive letter follows the current drive, so selecting another drive is
        // enough and the name isn't parsed again. The drive selected last stays current on return.
        cpu.dx = drive;
        dos(0x0E00);
        clear_flag();
        if (search() && flag() == 0) {
            result = 0;
        } else {
            // Bits 6 and 7 of the equipment word hold the number of floppy drives less one, so
            // zero means there is no second drive to try.
            pc_soft_interrupt(0x11);
            if ((cpu.ax & 0x00C0) != 0) {
                clear_flag();
                dos(0x1900);
                // Drives count from 0, so the exclusive or swaps A and B.
                cpu.dx = static_cast<uint16_t>(low(cpu.ax) ^ 1);
                dos(0x0E00);
                bool found = search();
                result = flag() != 0 || !found ? 0xFFFF : 0;
            }
        }
    }

    ds = cpu.ds;
    cpu.ds = pc_mem_read16(m.data_segment, m.saved_segment);
    cpu.dx = pc_mem_read16(m.data_segment, m.saved_offset);
    dos(0x2524);
    cpu.ds = ds;
    cpu.ax = result;
    cpu.es = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.sp = cpu.bp;
    cpu.bp = pc_pop();
    // Drops the far return address; the caller removes the arguments.
    pc_pop();
    pc_pop();
}
