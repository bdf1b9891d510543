// The arithmetic the clans' turns need about wars and provinces: the odds
// of a war and the troops the attacker keeps, the winner taking the
// loser's provinces (a beaten rival leaves the game), a free province
// next to a person's lands, whether two persons' lands touch, and the
// chance that a lord gives in to the player. Nothing here is shown.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"

using namespace realm_events;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x1B28, offset);
}

constexpr int NEIGHBOURS = 8;
constexpr uint16_t LIST_ROW_BYTES = 96; // 48 province words per person

// The province in direction d of province p; 0 when the byte names none
// (0, or beyond the 48 provinces the owners' table holds).
uint8_t neighbour(uint16_t p, int d)
{
    uint8_t q = realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + NEIGHBOURS * p + d));
    return q <= REALM_PROVINCES ? q : 0;
}

// Province i of person k's row in the caller's list table.
uint16_t listed(uint16_t lists, uint16_t k, int i)
{
    return realm_ds16(static_cast<uint16_t>(lists + LIST_ROW_BYTES * k + 2 * i));
}

// The first neighbour of a province in k's row whose owner is `wanted`;
// 0 when none. Rows exist for the six persons only.
uint8_t first_neighbour_owned_by(uint16_t lists, uint16_t k, int16_t count, uint8_t wanted)
{
    if (k >= REALM_PERSON_SLOTS) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        uint16_t v = listed(lists, k, i);
        for (int d = 0; d < NEIGHBOURS; ++d) {
            uint8_t q = neighbour(v, d);
            if (q != 0 && owner(q) == wanted) {
                return q;
            }
        }
    }
    return 0;
}

struct OddsRow {
    int16_t up_to, percent, chance;
};
constexpr OddsRow ODDS[] = {{2, 50, 15}, {4, 60, 35},  {5, 70, 40},  {6, 75, 50},        {7, 80, 60},
                            {8, 85, 70}, {12, 90, 80}, {16, 95, 85}, {INT16_MAX, 95, 90}};

} // namespace

void realm_war_odds()
{
    realm_enter(id(0x1A94));
    RealmFrame f(2);
    uint16_t a = f.arg(0), b = f.arg(1);
    int16_t r = idiv(mul16(4, troops(a)), troops(b), 0x1AB2);
    for (const OddsRow& row : ODDS) {
        if (r <= row.up_to) {
            realm_set_ds16(REALM_CAMPAIGN_TROOP_PERCENT, static_cast<uint16_t>(row.percent));
            cpu.ax = static_cast<uint16_t>(row.chance);
            break;
        }
    }
    f.leave();
    realm_return();
}

void realm_apply_war_percent()
{
    realm_enter(id(0x1716));
    RealmFrame f;
    uint16_t k = f.arg(0);
    auto product =
        static_cast<uint16_t>(live(k, REALM_PERSON_TROOPS) * realm_ds16(REALM_CAMPAIGN_TROOP_PERCENT));
    set_live(k, REALM_PERSON_TROOPS, clamp(static_cast<uint16_t>(product / 100u), 1, 128, 0x1736));
    f.leave();
    realm_return();
}

void realm_clan_provinces_step()
{
    realm_enter(id(0x189E));
    RealmFrame f(6);
    uint16_t a = f.arg(0), b = f.arg(1);
    // Slot 5 (a province's lord met on a march) is never put out of the game.
    if (static_cast<int16_t>(b) < 5) {
        if (b == realm_ds16(REALM_CANDIDATE_HOUSE) && realm_ds16(REALM_CANDIDATE_NAME) != 0) {
            realm_set_ds16(REALM_CANDIDATE_NAME, 0);
        }
        set_active_flag(b, 0);
        realm_set_ds16(REALM_NEW_RIVAL_DELAY, random_below(2, 0x18DA));
        int count = persons_counted();
        for (int j = 0; j < count; ++j) {
            auto n = static_cast<int16_t>(rule(realm_count_family, 0x18F4, static_cast<uint16_t>(j)));
            for (int i = 0; i < n && i < 4; ++i) {
                uint32_t slot = family_slot(j, i);
                if (tie_of(slot) == b) {
                    set_family_slot(j, i, (slot & ~0x380u) | static_cast<uint32_t>(j) << 7);
                }
            }
            uint16_t plan = plan_entry(j);
            if (realm_ds8(plan) != NO_ACTION && realm_ds8(static_cast<uint16_t>(plan + 2)) == b) {
                realm_set_ds8(plan, NO_ACTION);
            }
            set_live(b, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * j), 0);
            set_live(b, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j), 0);
            set_live(j, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * b), 0);
            set_live(j, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * b), 0);
        }
        for (int j = 1; j < count; ++j) {
            if ((live(j, REALM_PERSON_PENDING_CODE) & 0x80) != 0 &&
                live(j, REALM_PERSON_PENDING_TARGET) == b) {
                set_live(j, REALM_PERSON_PENDING_CODE, NO_ACTION);
            }
        }
    }
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        if (owner(p) == b) {
            rule(realm_change_land, 0x1A0C, a, 4);
            set_owner(p, static_cast<uint8_t>(a));
        }
    }
    f.leave();
    realm_return();
}

void realm_find_free_neighbour()
{
    realm_enter(id(0x1A26));
    RealmFrame f(4);
    uint8_t q = first_neighbour_owned_by(f.arg(1), f.arg(0), f.sarg(2), PROVINCE_UNOWNED);
    cpu.ax = q != 0 ? q : 0xFFFF;
    f.leave();
    realm_return();
}

void realm_lands_touch()
{
    realm_enter(id(0x1B68));
    RealmFrame f(6);
    uint16_t a = f.arg(0), b = f.arg(1), lists = f.arg(2);
    bool touch = first_neighbour_owned_by(lists, a, f.sarg(3), static_cast<uint8_t>(b)) != 0 ||
                 first_neighbour_owned_by(lists, b, f.sarg(4), static_cast<uint8_t>(a)) != 0;
    cpu.ax = touch ? 1 : 0;
    f.leave();
    realm_return();
}

void realm_submission_chance()
{
    realm_enter(id(0x174A));
    RealmFrame f(6);
    uint16_t k = f.arg(0);
    int16_t c = k == 5 ? 10 : 25;
    int16_t h = live_s(k, REALM_PERSON_HONOR);
    if (h == 0) {
        c += 35;
    } else if (h >= 1 && h <= 48) {
        c = static_cast<int16_t>(c + 25 - 10 * ((h - 1) / 16));
    } else if (h >= 65 && h <= 128) {
        c = static_cast<int16_t>(c - 5 - 10 * ((h - 65) / 16));
    }
    int16_t q = idiv(troops(0), troops(k), 0x17D6);
    if (q >= 5) {
        c += 70;
    } else if (q == 4) {
        c += 50;
    } else if (q == 3) {
        c += 30;
    } else if (q == 2) {
        c += 10;
    } else if (q == 0) {
        int16_t q2 = idiv(mul16(2, troops(k)), troops(0), 0x1834);
        if (q2 >= 8) {
            c -= 50;
        } else if (q2 >= 6) {
            c -= 40;
        } else if (q2 >= 4) {
            c -= 30;
        } else if (q2 == 3) {
            c -= 20;
        }
    }
    cpu.ax = clamp(static_cast<uint16_t>(c), 0, 100, 0x1888);
    f.leave();
    realm_return();
}
