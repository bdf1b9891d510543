// The module rig on a program's C run-time record: the record's words a
// running program has set, the member tables run over all programs.
#pragma once

#include <ostream>
#include <string>

#include "rtl/rtl_module.h"
#include "tests/support/module_rig.h"

class RtlMachine : public ModuleRig {
  protected:
    // On the program's data segment, with 20 handles and DOS 5 in its words.
    void use(const RtlModule& m, uint16_t stack = 0xF000)
    {
        ModuleRig::use(m.data_segment, stack);
        if (m.handle_count != 0) {
            put16(m.handle_count, 20);
        }
        if (m.dos_major != 0) {
            put8(m.dos_major, 5);
        }
    }
};

// The melee's and the title's program exits are their module exits: links
// them so that the exit throws ProgramExit with the status.
void link_module_exit(const RtlModule& m);

// The image words a program's start-up expects: 20 handles, no messages.
void prepare_image(const RtlModule& m);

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
