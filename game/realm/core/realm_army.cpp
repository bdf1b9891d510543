// How the strategic game weighs the persons against each other: a person's
// army strength, the ranking by it, the effective strength once the claims
// between the persons are counted, the ranking by that, and the scaling by
// 128ths. Every value is a signed word; products keep their low 16 bits
// unless the step is a 32-bit one through the run-time's long arithmetic.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x133F, offset);
}

constexpr uint16_t INACTIVE_RANK = 5;
constexpr int16_t INACTIVE_MARGIN = -9999;

int16_t person(int k, uint16_t field)
{
    return static_cast<int16_t>(realm_ds16(realm_person_field(k, field)));
}
void set_person(int k, uint16_t field, int16_t value)
{
    realm_set_ds16(realm_person_field(k, field), static_cast<uint16_t>(value));
}

bool active(int k)
{
    return realm_ds16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)) == 1;
}
int person_count()
{
    return static_cast<int16_t>(realm_ds16(REALM_PERSON_COUNT));
}

int16_t word(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}
// Signed division toward zero, as the program divides.
int16_t divide(int16_t value, int16_t by)
{
    return static_cast<int16_t>(value / by);
}
int16_t product(int16_t a, int16_t b)
{
    return word(static_cast<int32_t>(a) * b);
}

// The 32-bit step: a times b through the long multiply, divided by 128
// through the long divide; the low word of the quotient.
int16_t long_scaled(int16_t a, int16_t b, uint16_t multiply_return, uint16_t divide_return)
{
    auto high = [](int16_t v) { return static_cast<uint16_t>(v < 0 ? 0xFFFF : 0); };
    realm_call_far_pascal(rtl_realm_long_multiply, multiply_return,
                          {static_cast<uint16_t>(a), high(a), static_cast<uint16_t>(b), high(b)});
    uint16_t low = cpu.ax, high_word = cpu.dx;
    realm_call_far_pascal(rtl_realm_long_divide, divide_return, {low, high_word, 128, 0});
    return static_cast<int16_t>(cpu.ax);
}

// The margin term against a person ranked above: the shortfall times the
// period word, in eighths.
int16_t ranking_term(int16_t own, int16_t other)
{
    int16_t w =
        static_cast<int16_t>(realm_ds16(static_cast<uint16_t>(REALM_PERSONS + REALM_AREA_PERIOD_COUNTER)));
    return divide(product(word(own - other), w), 8);
}

bool ranked_above(int16_t other, int j, int16_t own, int i)
{
    return other > own || (other == own && j < i);
}

void store_army_strengths(uint16_t ret)
{
    for (int i = 0; i < person_count(); ++i) {
        if (active(i)) {
            set_person(i, REALM_PERSON_ARMY_STRENGTH,
                       static_cast<int16_t>(realm_call_far(army_strength, ret, {static_cast<uint16_t>(i)})));
        }
    }
}

} // namespace

void army_strength()
{
    realm_enter(id(0x0D3C));
    RealmFrame f(4);
    int k = f.arg(0);
    int16_t h = person(k, REALM_PERSON_HONOR), t = person(k, REALM_PERSON_TROOPS);
    int16_t s = person(k, REALM_PERSON_SWORDSMANSHIP), g = person(k, REALM_PERSON_GENERALSHIP);
    int16_t l = person(k, REALM_PERSON_LAND);
    int16_t weighted_troops = realm_ds16(REALM_GAME_STAGE) == 3 ? word(2 * t) : t;
    // The land counts in full up to the plain troops plus 16, whatever the stage.
    int16_t clamped_land = static_cast<int16_t>(
        realm_call_far(realm_clamp, 0x0D70,
                       {static_cast<uint16_t>(l), 0, static_cast<uint16_t>(static_cast<uint16_t>(t) + 16u)}));
    int16_t a = word(divide(l, 4) + divide(clamped_land, 3) + h + weighted_troops);
    int16_t b = word(divide(product(a, 24), 16) + divide(g, 4) + divide(s, 4));
    if (h < 16) {
        b = word(b - 2 * (16 - h));
    }
    cpu.ax = static_cast<uint16_t>(b);
    f.leave();
    realm_return();
}

void realm_strongest_army()
{
    realm_enter(id(0x09CA));
    RealmFrame f(6);
    store_army_strengths(0x09EA);
    uint16_t strongest = 0;
    for (int i = 0; i < person_count(); ++i) {
        if (!active(i)) {
            set_person(i, REALM_PERSON_ARMY_RANK, INACTIVE_RANK);
            set_person(i, REALM_PERSON_STRENGTH_MARGIN, INACTIVE_MARGIN);
            continue;
        }
        int16_t own = person(i, REALM_PERSON_ARMY_STRENGTH);
        int16_t rank = 1, margin = 0;
        for (int j = 0; j < person_count(); ++j) {
            int16_t other = person(j, REALM_PERSON_ARMY_STRENGTH);
            if (active(j) && ranked_above(other, j, own, i)) {
                margin = word(margin + ranking_term(own, other));
                ++rank;
            }
        }
        set_person(i, REALM_PERSON_ARMY_RANK, rank);
        set_person(i, REALM_PERSON_STRENGTH_MARGIN, margin);
        if (rank == 1) {
            strongest = static_cast<uint16_t>(i);
        }
    }
    // The callers that rank the persons take the strongest slot from AX.
    cpu.ax = strongest;
    f.leave();
    realm_return();
}

void realm_effective_strength()
{
    realm_enter(id(0x0C8A));
    RealmFrame f(6);
    int k = f.arg(0);
    int16_t own = 0, others = 0;
    for (int j = 0; j < person_count(); ++j) {
        if (!active(j) || j == k) {
            continue;
        }
        int16_t claim = word(person(k, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * j)) +
                             person(k, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j)));
        own = word(own + divide(product(claim, person(j, REALM_PERSON_ARMY_STRENGTH)), 128));
        others = word(others + person(j, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * k)) +
                      person(j, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k)));
    }
    int16_t kept = long_scaled(word(128 - others), person(k, REALM_PERSON_ARMY_STRENGTH), 0x0D1A, 0x0D2A);
    cpu.ax = static_cast<uint16_t>(word(kept + own));
    f.leave();
    realm_return();
}

void rivals_evaluation()
{
    realm_enter(id(0x0AF2));
    RealmFrame f(6);
    store_army_strengths(0x0B12);
    for (int i = 0; i < person_count(); ++i) {
        if (active(i)) {
            set_person(i, REALM_PERSON_EFFECTIVE_STRENGTH,
                       static_cast<int16_t>(
                           realm_call_far(realm_effective_strength, 0x0B5C, {static_cast<uint16_t>(i)})));
        }
    }
    for (int i = 0; i < person_count(); ++i) {
        if (!active(i)) {
            set_person(i, REALM_PERSON_ARMY_RANK, INACTIVE_RANK);
            set_person(i, REALM_PERSON_STRENGTH_MARGIN, INACTIVE_MARGIN);
            continue;
        }
        int16_t own = person(i, REALM_PERSON_EFFECTIVE_STRENGTH);
        int16_t rank = 1, margin = 0;
        for (int j = 0; j < person_count(); ++j) {
            if (!active(j)) {
                continue;
            }
            int16_t other = person(j, REALM_PERSON_EFFECTIVE_STRENGTH);
            int16_t weight = word(2 * person(i, static_cast<uint16_t>(REALM_PERSON_RELATION3 + 2 * j)) + 128);
            margin = word(margin + long_scaled(word(own - other), weight, 0x0BE4, 0x0BF4));
            if (ranked_above(other, j, own, i)) {
                margin = word(margin + ranking_term(own, other));
                ++rank;
            }
        }
        set_person(i, REALM_PERSON_ARMY_RANK, rank);
        set_person(i, REALM_PERSON_STRENGTH_MARGIN, margin);
    }
    f.leave();
    realm_return();
}

void realm_scale_by_128ths()
{
    realm_enter(id(0x2280));
    RealmFrame f;
    cpu.ax = static_cast<uint16_t>(divide(product(f.sarg(0), f.sarg(1)), 128));
    f.leave();
    realm_return();
}
