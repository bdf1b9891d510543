// The text entry field.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/fatal.h"

void realm_edit_text()
{
    realm_enter(realm_trace_id(0x1CEC, 0x0476));
    pc_fatal("recode: realm_edit_text (1CEC:0476) is not native yet\n");
}

void realm_insert_char()
{
    realm_enter(realm_trace_id(0x1CEC, 0x06DC));
    pc_fatal("recode: realm_insert_char (1CEC:06DC) is not native yet\n");
}

void realm_delete_char()
{
    realm_enter(realm_trace_id(0x1CEC, 0x06B4));
    pc_fatal("recode: realm_delete_char (1CEC:06B4) is not native yet\n");
}
