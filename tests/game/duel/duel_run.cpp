// The duel's whole-run fixture.
#include "tests/game/duel/duel_run.h"

#include "game/duel/duel_data.h"
#include "game/duel/duel_registration.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_duel.h"

void DuelRun::prepare(const ClashKitOptions& options)
{
    clash_kit_write(folder, clash, options);
    prepare_fight(
        1, results,
        [] {
            // The registration comes first, so nothing it sets can replace the two entries
            // assigned after it.
            duel_register_entry_points();
            // The duel's own start-up and refill; the other programs stay fakes.
            entry_points.rtl_duel_startup = rtl_duel_startup;
            entry_points.duel_picture_refill = duel_picture_refill;
        },
        [this] {
            // Both words start as FFFFh in DuelResults, so a run that never reaches this callback
            // can be told from one that handed back 0.
            results.wounded = pc_read16(HAND_OVER_SEGMENT, hand_over::PLAYER_WOUNDED);
            results.sound = pc_read16(HAND_OVER_SEGMENT, hand_over::SOUND_EFFECTS_MODE);
        });
}

uint16_t DuelRun::duel16(uint16_t offset) const
{
    return pc_read16(DUEL_DATA_SEGMENT, offset);
}
