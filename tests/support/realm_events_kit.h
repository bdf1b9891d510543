// Direct mode for the strategic program's events: the persons' rig with
// stand-ins in every slot of the links but the events' own routines, keys
// answering every waiting box, each realm_random_below's n logged, and a
// search for the generator's seed that makes the next draws fall as a
// case wants them.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/realm_person_kit.h"
#include "tests/support/realm_stand_ins.h"

// A message box or menu as the stand-ins saw it: its slot, style and the
// words after the style (p, b, c; the options box also option word 0).
struct EventMessage {
    std::string slot;
    uint16_t style;
    std::vector<uint16_t> words;
    bool operator==(const EventMessage&) const = default;
};
void PrintTo(const EventMessage& m, std::ostream* os);

class RealmEventsRig : public RealmPersonRig {
  protected:
    RealmEventsRig();
    ~RealmEventsRig() override;

    // The boxes and menus shown.
    std::vector<EventMessage> shown() const;
    std::vector<uint16_t> styles() const { return stand_ins.messages(); }
    // The names of the stand-ins called, in order.
    std::vector<std::string> called() const { return stand_ins.names(); }

    // Sets the generator's seed (DS:13564).
    void seed(uint32_t s);
    // The first seed from which draws below the given n's (in order) make
    // `wanted` true; the case fails when none is found.
    static uint32_t seed_where(const std::vector<uint16_t>& ns,
                               const std::function<bool(const std::vector<uint16_t>& d)>& wanted);
    // What realm_random_below(n) draws from the seed, in turn.
    static std::vector<uint16_t> draws_from(uint32_t s, const std::vector<uint16_t>& ns);

    void set_threat(uint16_t strength, uint16_t kind);
    // Six persons, each at the location of its number, arrived and on the
    // road, with troops 40, swordsmanship 30, generalship 20 and the honor
    // and land given.
    void six_on_the_road(int16_t honor = 40, int16_t land = 60);
    // A fight through the hand-over ends with these words (won, lost,
    // withdrew, the own losses).
    void fight_ends(uint16_t won, uint16_t lost, uint16_t withdrew, uint16_t losses);
    uint16_t hand_over_word(uint16_t field) const;
    void set_hand_over_word(uint16_t field, uint16_t value);
    // A family slot: name, tie, kind bits (400h, 800h, 1000h) and age count.
    static uint32_t member(uint32_t name, uint32_t tie, uint32_t kind_bits, uint32_t age_count);

    RealmStandIns stand_ins;
    // The digit keys that answer the menus in turn (a box takes Enter).
    std::vector<uint16_t> menu_answers;

  public:
    // The n of every realm_random_below, in order.
    std::vector<uint16_t> draws;

    static RealmEventsRig* current;
};
