// The reset of the programs' process layer, the state the machine's own
// reset does not know: after pc_machine_reset (machine/pc/machine_reset.h),
// in this order: the module shells (links, running flags, the title's jump
// slots, the DOS contexts' folders), the strategic program's layer (link,
// park segment, hand-over), its files (handles closed, unfinished writes
// abandoned), the module sequence (exit codes, the folder it gave out).
#pragma once

void mod_programs_reset();
