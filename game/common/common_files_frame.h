// The file family's own words and stack frame, shared by its two sources.
#pragma once

#include <cstdint>

#include "game/common/common_files.h"
#include "machine/pc/cpu.h"
#include "machine/pc/flags.h"
#include "machine/pc/memory.h"

namespace common_files_detail {

inline uint16_t word(const FileFamily& m, uint16_t offset)
{
    return pc_mem_read16(m.data_segment, offset);
}
inline void set_word(const FileFamily& m, uint16_t offset, uint16_t value)
{
    pc_mem_write16(m.data_segment, offset, value);
}
inline uint16_t ss_word(uint16_t offset)
{
    return pc_mem_read16(cpu.ss, offset);
}
inline void set_ss_word(uint16_t offset, uint16_t value)
{
    pc_mem_write16(cpu.ss, offset, value);
}

// push bp; mov bp, sp; sub sp, locals. The arguments lie above a near or
// a far return.
struct FileFrame {
    FileFrame(uint16_t locals, bool far_routine) : args_at(far_routine ? 6 : 4), far(far_routine)
    {
        pc_push(cpu.bp);
        cpu.bp = cpu.sp;
        cpu.sp = static_cast<uint16_t>(cpu.sp - locals);
    }
    uint16_t arg(int i) const { return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + args_at + 2 * i)); }
    uint16_t local_offset(uint16_t n) const { return static_cast<uint16_t>(cpu.bp - n); }
    void leave() const
    {
        cpu.sp = cpu.bp;
        cpu.bp = pc_pop();
    }
    // leave, then the near or far return.
    void leave_and_return() const
    {
        leave();
        pc_pop();
        if (far) {
            pc_pop();
        }
    }
    int args_at;
    bool far;
};

} // namespace common_files_detail
