// Direct mode for the persons' rules: the rig with the live persons written
// and read as records, the realm's shared words set by name, the next value
// of the run-time's generator chosen, and fakes in the links' slots that
// record each call with its words (the message scroll, the number text,
// the data files and pictures, the person event).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/realm/core/realm_links.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_rig.h"

struct LinkCall {
    std::string name;
    std::vector<uint16_t> words; // the first six words above the far return
    std::string text;            // the name at the first word (files and pictures)
};

// The calls of the recording fakes in order. Each answers 0 in AX, the
// data file and the picture 1; the message scroll's fake draws
// realm_random_below(27), then (103), as the scroll does.
extern std::vector<LinkCall> link_calls;

// The run-time generator's seed whose next value is `value` (0-32767), and
// the first value for which realm_random_below(n) gives `draw`.
uint32_t realm_seed_before_value(uint16_t value);
uint16_t realm_generator_value_for(uint16_t n, uint16_t draw);

class RealmPersonRig : public RealmRig {
  protected:
    // Stage 1, four persons counted, every slot inactive, simulation.
    RealmPersonRig();

    // Person k in the live area, active or not.
    void put_person(int k, const PersonRecord& person, bool active = true);
    PersonRecord person(int k) { return read_person(PersonAreaKind::live, k); }
    // Person k's live record changed in place, active.
    void edit(int k, const std::function<void(PersonRecord&)>& change)
    {
        PersonRecord p = person(k);
        change(p);
        put_person(k, p);
    }
    void set_active(int k, uint16_t flag);
    void set_person_count(uint16_t count);
    void set_stage(uint16_t stage);
    void set_dispatch_mode(uint16_t mode);
    // The live area's period word, the multiplier of the ranking margins.
    void set_period_counter(uint16_t w);
    // The seed such that the generator's next value is `value` (0-32767).
    void next_generator_value(uint16_t value);
    // The first generator value for which realm_random_below(n) gives `draw`.
    static uint16_t generator_value_for(uint16_t n, uint16_t draw);
    // The seed such that the next realm_random_below(n) gives `draw`.
    void next_draw(uint16_t n, uint16_t draw) { next_generator_value(generator_value_for(n, draw)); }

    // Puts the recording fake into every slot the persons' rules call.
    void link_recorders();
    // The message numbers of the realm_message_wait calls, in order.
    std::vector<uint16_t> messages() const;
    int random_draws() const;
};
