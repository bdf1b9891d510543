// The synthetic strategic tables.
#include "tests/support/realm_tables.h"

#include "game/realm/core/realm_data.h"

// Writes a small, regular set of game tables through the caller's two setters, so the target
// memory is the caller's choice. write_realm_tables lays down the class, nature, modifier, honor,
// name and neighbour tables, then calls this function for each of 24 decision entries. An entry is
// spread over five places: four words side by side in the main table, a word among the weights,
// and one byte in each of three byte tables, all indexed by i. Negative values are stored as their
// two's complement bits.
void write_decision_entry(const RealmTableWriter& w, int i, const RealmDecisionEntryFixture& e)
{
    auto at = static_cast<uint16_t>(REALM_DECISION_TABLE + REALM_DECISION_ENTRY_SIZE * i);
    w.put16(at, e.code);
    w.put16(static_cast<uint16_t>(at + 2), e.mode);
    w.put16(static_cast<uint16_t>(at + 4), e.place);
    w.put16(static_cast<uint16_t>(at + 6), e.wait);
    w.put16(static_cast<uint16_t>(REALM_DECISION_WEIGHTS + 2 * i), static_cast<uint16_t>(e.weight));
    w.put8(static_cast<uint16_t>(REALM_DECISION_BASES + i), static_cast<uint8_t>(e.base));
    w.put8(static_cast<uint16_t>(REALM_DECISION_HONOR_FACTORS + i), static_cast<uint8_t>(e.honor_factor));
    w.put8(static_cast<uint16_t>(REALM_DECISION_ALT_HONOR_FACTORS + i), static_cast<uint8_t>(e.alt_factor));
}

// Rows of the class tables start at 1, so row 0 is left unwritten. Natures repeat -1, 0, 1 along a
// row, and modifiers climb by 5 from -20 to 75.
void write_realm_tables(const RealmTableWriter& w)
{
    const uint16_t bases[] = {20, 30, 40, 50, 40};
    for (int c = 1; c <= 5; ++c) {
        w.put16(static_cast<uint16_t>(REALM_CLASS_BASE_TABLE + 2 * c), bases[c - 1]);
        for (int r = 0; r < 20; ++r) {
            w.put8(static_cast<uint16_t>(REALM_NATURE_TABLE + 20 * c + r), static_cast<uint8_t>(r % 3 - 1));
        }
    }
    for (int r = 0; r < 20; ++r) {
        w.put16(static_cast<uint16_t>(REALM_MODIFIER_TABLE + 2 * r), static_cast<uint16_t>(-20 + 5 * r));
    }
    for (int k = 0; k < 8; ++k) {
        w.put16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * k), static_cast<uint16_t>(k));
    }
    // Name n begins with letter n mod 26; every text is two characters.
    for (int n = 0; n <= 104; ++n) {
        // Each text takes three bytes with its closing zero: name 27 lies at 12700 + 81 = 12781
        // and reads Bb. The last one ends at 13014.
        auto text = static_cast<uint16_t>(REALM_TABLES_NAME_TEXTS + 3 * n);
        w.put16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * n), text);
        w.put8(text, static_cast<uint8_t>('A' + n % 26));
        w.put8(static_cast<uint16_t>(text + 1), static_cast<uint8_t>('a' + n % 26));
        w.put8(static_cast<uint16_t>(text + 2), 0);
    }
    // Each province's neighbours: the next four and the four before, in a
    // ring of 48.
    for (int p = 1; p <= 48; ++p) {
        const int steps[] = {1, 2, 3, 4, -1, -2, -3, -4};
        for (int d = 0; d < 8; ++d) {
            // Counts from 0 inside the ring and adds 48 so that the remainder is never taken of a
            // negative number. Province 1 with step -4 gives 44 + 1 = 45; province 47 with step 3
            // gives 1 + 1 = 2.
            int q = (p - 1 + steps[d] + 48) % 48 + 1;
            w.put8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * p + d), static_cast<uint8_t>(q));
        }
    }
    // The player's decisions at his seat; code 22 for the rest, which the
    // rivals' bases make their choice.
    const uint16_t codes[] = {1, 8, 20, 13, 14, 21, 12, 24, 23};
    for (int i = 0; i < 24; ++i) {
        // The first nine entries take the listed codes, entry 16 takes 18, and the others take 22.
        uint16_t code = i < 9 ? codes[i] : i == 16 ? 18 : 22;
        bool nothing = code == 22;
        write_decision_entry(w, i,
                             {code, static_cast<uint16_t>(nothing ? 0 : 1),
                              static_cast<uint16_t>(nothing ? 4 : 0), 0, 0,
                              static_cast<int8_t>(nothing ? 127 : -128), 0, 0});
    }
}
