// Direct mode for the strategic core's creation, stages, turns and
// dispatcher: the persons' rig with stand-ins in every slot of the links,
// the synthetic tables, the generator's seed and a count of its draws.
#pragma once

#include <cstdint>

#include "tests/support/realm_person_kit.h"
#include "tests/support/realm_stand_ins.h"
#include "tests/support/realm_tables.h"

class RealmCoreRig : public RealmPersonRig {
  protected:
    RealmStandIns stand_ins;

    RealmTableWriter writer()
    {
        return {[this](uint16_t at, uint16_t v) { put16(at, v); },
                [this](uint16_t at, uint8_t v) { put8(at, v); }};
    }
    void tables() { write_realm_tables(writer()); }
    void seed(uint32_t s)
    {
        put16(REALM_RANDOM_STATE_WORD, static_cast<uint16_t>(s));
        put16(REALM_RANDOM_STATE_WORD + 2, static_cast<uint16_t>(s >> 16));
    }
    void hand_over(uint16_t field, uint16_t value) { pc_write16(0x1942, field, value); }
    uint16_t hand_over(uint16_t field) { return pc_read16(0x1942, field); }
    PersonRecord kept_person(int k) { return read_person(PersonAreaKind::kept, k); }

  private:
    static constexpr uint16_t REALM_RANDOM_STATE_WORD = 13564;
};
