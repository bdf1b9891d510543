// A small emulated machine for the run-time's members: the data segment
// also holds the stack, a fake int 21h answers from host buffers, and calls
// are made as the DOS program made them (arguments, return offset).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "rtl/rtl_module.h"

struct ProgramExit {
    int status;
};

struct FakeFile {
    std::string bytes;
    uint32_t position = 0;
};

struct FakeDos {
    std::map<int, std::string> written; // by handle
    std::map<int, FakeFile> files;      // by handle
    std::vector<uint16_t> calls;        // AX of every int 21h
    std::vector<uint8_t> interrupts;    // every interrupt number
    std::vector<uint16_t> write_sizes;  // CX of every write
    int write_limit = -1;               // bytes a write accepts; -1 all
    uint16_t write_error = 0;           // a DOS error for every write
    bool refuse_resize = false;
    uint16_t next_block = 0x6000;
    uint16_t date_year = 1990, date_month = 1, date_day = 1;
    uint16_t second_year = 0, second_month = 0, second_day = 0; // the second date read (0: same)
    uint8_t hour = 0, minute = 0, second = 0;
    uint8_t key = 'k';
    uint8_t key_ready = 0;
    uint16_t dos_version = 0x0005;
    uint16_t device_info_handles = 0x1F; // handles 0-4 that are devices (bit per handle)
    int date_reads = 0;
    // Time and strings.
    uint8_t hundredths = 0;
};

extern FakeDos* fake_dos;

int fake_interrupt(uint8_t number);

// The melee's and the title's program exits are their module exits: links
// them so that the exit throws ProgramExit with the status.
void link_module_exit(const RtlModule& m);

// One module's copy of a member, for the tables run over all modules.
struct Member {
    const char* name;
    const RtlModule* module;
    void (*fn)();
};
inline void PrintTo(const Member& member, std::ostream* os)
{
    *os << member.name;
}
inline std::string member_name(const ::testing::TestParamInfo<Member>& info)
{
    return info.param.name;
}

class RtlMachine : public ::testing::Test {
  protected:
    FakeDos dos;
    uint16_t ds = 0;

    void use(const RtlModule& m, uint16_t stack = 0xF000);

    // Near call with the arguments (first nearest the top); checks that
    // the member popped its return offset (and `popped` bytes more).
    void call(void (*member)(), std::initializer_list<uint16_t> args, uint16_t popped = 0);

    void put_text(uint16_t offset, const std::string& text);
    std::string text_at(uint16_t offset, uint16_t segment = 0);
    void put16(uint16_t offset, uint16_t value) { pc_write16(ds, offset, value); }
    uint16_t get16(uint16_t offset) { return pc_read16(ds, offset); }
    uint8_t get8(uint16_t offset) { return pc_read8(ds, offset); }
    void put8(uint16_t offset, uint8_t value) { pc_write8(ds, offset, value); }
    uint32_t dx_ax() const { return (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax; }
};
