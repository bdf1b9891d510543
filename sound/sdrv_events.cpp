// The AdLib's and the MT-32's end and loop events.
#include "sound/sdrv_events.h"

// Decides where a record goes after its sequence's last event: FDh runs the completion routine as
// a handler row, or rewinds the position when that word is zero, and the loop events go to the
// driver's own routine.
void sdrv_end_or_loop_event(const SdrvSequenceDriver& driver, uint16_t record, uint8_t b, uint8_t k)
{
    const SdrvHandlerDriver& d = *driver.handlers;
    auto field = [record](uint16_t offset) { return static_cast<uint16_t>(record + offset); };
    switch (b) {
    case 0xFD: {
        uint16_t on_end = d.read16(field(d.on_end_field));
        if (on_end == 0) {
            d.write16(field(d.position_field), d.read16(field(driver.start_field)));
        } else {
            sdrv_run_handler(d, on_end);
        }
        break;
    }
    case 0xFE:
        driver.loop_event(record, true, k);
        break;
    // FFh lands here, and so does whatever other byte reaches the switch.
    default:
        driver.loop_event(record, false, k);
        break;
    }
}
