// The one keyboard reader of the strategic game and its global hot keys.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/fatal.h"

void realm_read_key()
{
    realm_enter(realm_trace_id(0x1CEC, 0x1246));
    pc_fatal("recode: realm_read_key (1CEC:1246) is not native yet\n");
}
