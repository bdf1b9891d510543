// The message boxes, the menu and the fight-result report.
#include "game/realm/core/realm_entry.h"
#include "game/realm/screens/realm_input.h"
#include "machine/pc/fatal.h"

void realm_message_wait()
{
    realm_enter(realm_trace_id(0x1CEC, 0x0002));
    pc_fatal("recode: realm_message_wait (1CEC:0002) is not native yet\n");
}

void realm_message_wait_no_hotkeys()
{
    realm_enter(realm_trace_id(0x1CEC, 0x00AA));
    pc_fatal("recode: realm_message_wait_no_hotkeys (1CEC:00AA) is not native yet\n");
}

void realm_message_box_number()
{
    realm_enter(realm_trace_id(0x1CEC, 0x014E));
    pc_fatal("recode: realm_message_box_number (1CEC:014E) is not native yet\n");
}

void realm_message_wait_options()
{
    realm_enter(realm_trace_id(0x1CEC, 0x01F6));
    pc_fatal("recode: realm_message_wait_options (1CEC:01F6) is not native yet\n");
}

void realm_menu_choice()
{
    realm_enter(realm_trace_id(0x1CEC, 0x02B8));
    pc_fatal("recode: realm_menu_choice (1CEC:02B8) is not native yet\n");
}

void realm_report_fight_result()
{
    realm_enter(realm_trace_id(0x1000, 0x0602));
    pc_fatal("recode: realm_report_fight_result (1000:0602) is not native yet\n");
}
