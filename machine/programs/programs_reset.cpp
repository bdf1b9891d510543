// The programs' reset in its stated order (machine/programs/programs_reset.h).
#include "machine/programs/programs_reset.h"

#include "machine/programs/modules.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/sequence.h"

void mod_programs_reset()
{
    mod_modules_reset();
    mod_realm_module_reset();
    mod_realm_files_reset();
    mod_sequence_reset();
}
