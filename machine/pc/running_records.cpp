// The running module's records, none between modules.
#include "machine/pc/running_records.h"

const ModuleTimerRecord* timer_record = nullptr;
const ModuleKeyboardRecord* keyboard_record = nullptr;
uint16_t keyboard_data_segment = 0;

void pc_running_records_reset()
{
    timer_record = nullptr;
    keyboard_record = nullptr;
    keyboard_data_segment = 0;
}
