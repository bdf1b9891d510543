// The choice list with its sliding pointer.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/fatal.h"

void realm_choice_list()
{
    realm_enter(realm_trace_id(0x1CEC, 0x0846));
    pc_fatal("recode: realm_choice_list (1CEC:0846) is not native yet\n");
}

void realm_move_pointer()
{
    realm_enter(realm_trace_id(0x1CEC, 0x11CA));
    pc_fatal("recode: realm_move_pointer (1CEC:11CA) is not native yet\n");
}

void realm_show_pointed_person()
{
    realm_enter(realm_trace_id(0x1CEC, 0x107E));
    pc_fatal("recode: realm_show_pointed_person (1CEC:107E) is not native yet\n");
}
