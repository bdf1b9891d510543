// The one routine that carries out a handler's row for the AdLib or the
// MT-32 driver.
#include "sound/sdrv_handlers.h"

#include "sound/sdrv_frame.h"

namespace {

// Carries out one table row by writing the driver's variables and calling its start and restart
// routines through the function pointers in SdrvHandlerDriver. The tune guard comes first because
// it can end the handler before another step has touched anything.
constexpr uint8_t TOGGLE_HELD = 41;
constexpr uint8_t TOGGLE_OTHER = 36;
constexpr int LAST_RECORD = 5;

uint16_t record_field(const SdrvHandlerDriver& d, int record, uint16_t field)
{
    // With records at 100 and a size of 20, field 4 of record 2 lies at 144.
    return static_cast<uint16_t>(d.records + d.record_size * record + field);
}

const SdrvHandler* find_handler(const SdrvHandlerDriver& d, uint16_t offset)
{
    for (size_t k = 0; k < d.handler_count; ++k) {
        if (d.handlers[k].offset == offset) {
            return &d.handlers[k];
        }
    }
    return nullptr;
}

} // namespace

void sdrv_run_handler(const SdrvHandlerDriver& d, uint16_t offset)
{
    const SdrvHandler* h = find_handler(d, offset);
    if (h == nullptr) {
        // This call does not return, so h is a valid row from here on.
        sdrv_unknown_offset(offset);
    }
    if (h->tune != 0) {
        if (d.read16(d.tune_word) == h->tune) {
            return;
        }
        d.write16(d.tune_word, h->tune);
        for (int r = 0; h->parks && r < SDRV_LOOP_B_RECORDS; ++r) {
            d.write16(record_field(d, r, d.position_field), d.park_sequence);
        }
    }
    if (h->toggle != 0) {
        d.write8(h->toggle, d.read8(h->toggle) == TOGGLE_HELD ? TOGGLE_OTHER : TOGGLE_HELD);
    }
    for (const SdrvStart& s : h->starts) {
        // The first zero sequence ends the list; entries behind it are not looked at.
        if (s.sequence == 0) {
            break;
        }
        d.start(s.record, s.sequence, s.on_end);
    }
    if (h->mode_table != 0) {
        d.write16(d.mode_table_word, h->mode_table);
        d.write16(d.mode_asked_word, 0);
        d.write16(d.mode_in_force_word, 0);
    }
    // Only the first entry is tested: a row that sets loop returns needs a non-zero value for
    // record 0.
    if (h->loop_b[0] != 0) {
        for (int r = 0; r < SDRV_LOOP_B_RECORDS; ++r) {
            d.write16(record_field(d, r, d.loop_b_field), h->loop_b[r]);
        }
    }
    if (h->last_on_end != 0) {
        d.write16(record_field(d, LAST_RECORD, d.on_end_field), h->last_on_end);
    }
    // Record 0 can be restarted, which is why "none" is a negative number.
    if (h->restart >= 0) {
        d.restart(h->restart);
    }
}
