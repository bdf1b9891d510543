// Small synthetic game tables for the strategic core's creation, stages and
// turns: class bases, a spread of modifiers wide enough for a rival to beat
// the player, natures, province bonuses, given names with 26 first letters,
// a neighbour ring, and a decision table whose rivals prefer code 22
// (nothing) so that whole runs stay quiet. Written through the given
// setters, so the same tables serve the direct mode and REALM.EXE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct RealmTableWriter {
    std::function<void(uint16_t, uint16_t)> put16;
    std::function<void(uint16_t, uint8_t)> put8;
};

// Where the given-name texts are laid out: clear of the program's own
// texts (the save dialog's end near DS:10103) and of the builder's map texts
// (DS:12400-12649).
constexpr uint16_t REALM_TABLES_NAME_TEXTS = 12700;

struct RealmDecisionEntryFixture {
    uint16_t code, mode, place, wait;
    int16_t weight;
    int8_t base, honor_factor, alt_factor;
};

void write_realm_tables(const RealmTableWriter& w);
// One entry of the decision table and its four parallel tables.
void write_decision_entry(const RealmTableWriter& w, int i, const RealmDecisionEntryFixture& e);
