// The run-time records' side of the module rig.
#include "tests/rtl/rtl_rig.h"

#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"

// Links the throwing module exit for the melee and title records, doing nothing for others, and
// fills the image words start-up reads.
void link_module_exit(const RtlModule& m)
{
    if (&m == &melee_rtl) {
        link_exit_throwing(RigProgram::melee);
    } else if (&m == &title_rtl) {
        link_exit_throwing(RigProgram::title);
    }
}

void prepare_image(const RtlModule& m)
{
    pc_write16(m.data_segment, m.handle_count, 20);
    pc_write16(m.data_segment, m.message_table, 0xFFFF);
}
