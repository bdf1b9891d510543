// New rivals in the empty person slots: a rebel rising in the player's
// lands, a lord over the lands of owner 6 or 7 where they border an active
// person, or a lord in a free province next to an active person's lands.
// Also the owners' province lists the campaigns share.
#include "game/realm/core/realm_steps.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

// Fills empty person slots with new rivals. realm_raise_new_rivals builds a list of provinces per
// owner in its stack frame and passes its offset, rows, down to the helpers. For each empty slot
// it tries an uprising against person 0, then a lord over owner 6 or 7, then a lord in a free
// province. The uprising changes owners as it goes, so it rebuilds the lists before each search
// for a further province.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x133F, offset);
}

// A neighbour byte names a province only from 1 to 48.
bool province(uint16_t p)
{
    return p >= 1 && p <= REALM_PROVINCES;
}

// Each province has 8 neighbour bytes, and its row starts at 8 * q, so province 1 starts at byte
// 8.
uint8_t neighbour(uint16_t q, int d)
{
    return realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * q + d));
}

void show_new_emblem(uint16_t k, uint16_t file, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_open_data_file, ret, {file});
    call(realm_show_emblem, static_cast<uint16_t>(ret + 8),
         {live(k, REALM_PERSON_EMBLEM), k, realm_ds16(REALM_GAME_STAGE)});
    realm_link_call(&RealmLinks::realm_close_data_file, static_cast<uint16_t>(ret + 0x10));
}

// Each call gets its own return offset, counted up from ret: with 0x0FA0 the five calls carry
// 0x0FA0, 0x0FA8, 0x0FB0, 0x0FB8 and 0x0FC0. A caller's next offset must lie beyond these.
void create(uint16_t k, uint16_t file, uint16_t ret)
{
    call(realm_create_person, ret, {k, 1, 3});
    call(realm_pick_emblem, static_cast<uint16_t>(ret + 8), {k});
    show_new_emblem(k, file, static_cast<uint16_t>(ret + 0x10));
}

uint16_t owned(uint16_t o, uint16_t ret)
{
    return call(provinces_owned, ret, {o});
}

bool uprising(uint16_t k, uint16_t rows)
{
    // Needs the enabling word at 1, more than 8 provinces held by person 0 and an even turn
    // counter.
    if (realm_ds16(REALM_UPRISINGS_ENABLED) != 1 || s16(owned(0, 0x0F40)) <= 8 ||
        (realm_ds16(REALM_TURN_COUNTER) & 1) != 0) {
        return false;
    }
    auto strength =
        static_cast<int16_t>(2 * live(0, REALM_PERSON_GENERALSHIP) + live(0, REALM_PERSON_TROOPS));
    // The stronger person 0 is, the rarer the uprising: a strength of 100 stops it on rolls of 0
    // to 100, and 399 or more stops it on any roll.
    if (strength >= s16(random_below(400, 0x0F60))) {
        return false;
    }
    uint16_t seat = live(0, REALM_PERSON_PROVINCE);
    uint16_t p = 0;
    // Draws until it hits a province of person 0 other than the seat. The loop can end because
    // more than 8 provinces were counted above.
    do {
        p = static_cast<uint16_t>(random_below(48, 0x0F80) + 1);
    } while (owner(p) != 0 || p == seat);
    set_live(k, REALM_PERSON_PROVINCE, p);
    set_owner(p, static_cast<uint8_t>(k));
    create(k, REALM_REBEL_FILE, 0x0FA0);
    call(realm_change_relation3, 0x0FD0, {0, k, 30});
    uint16_t n = owned(0, 0x0FE0);
    auto share = static_cast<uint16_t>(5 * random_below(8, 0x0FF0) + 15);
    // The share is 15 to 50 percent in steps of 5, taken of what person 0 holds after losing the
    // first province: 30 percent of 20 is 600 / 100 = 6.
    auto m = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(share * n)) / 100);
    if (m == 0) {
        m = 1;
    }
    for (int16_t c = 1; c <= m; ++c) {
        // The lists are rebuilt on each pass so that the province won in the last pass counts as
        // the rebel's and its neighbours can be reached. A search that finds nothing takes nothing
        // and is not repeated.
        build_owner_lists(rows);
        uint16_t q = call(realm_find_player_border_province, 0x1020, {k, rows, static_cast<uint16_t>(c)});
        if (!is_none(q)) {
            set_owner(q, static_cast<uint8_t>(k));
        }
    }
    call(roll_attributes, 0x1040, {k, 3, live(k, REALM_PERSON_PROVINCE), static_cast<uint16_t>(m), 1});
    tell(0x1050, {271, k});
    return true;
}

void raise_lord_over(uint16_t k, uint16_t j)
{
    set_live(k, REALM_PERSON_PROVINCE, realm_ds16(j == 6 ? REALM_OWNER6_SEAT : REALM_OWNER7_SEAT));
    create(k, REALM_LORD_FILE, 0x1100);
    call(roll_attributes, 0x1130, {k, 3, live(k, REALM_PERSON_PROVINCE), owned(j, 0x1128), 0});
    // Land is raised to at least 64 first, and the troops are then worked out again for the new
    // lord.
    if (live_s(k, REALM_PERSON_LAND) < 64) {
        set_live(k, REALM_PERSON_LAND, 64);
        set_live(k, REALM_PERSON_TROOPS, call(realm_supported_troops, 0x1150, {k}));
    }
    auto steps = static_cast<int16_t>(4 * owned(k, 0x1160) - 4);
    change_by(realm_change_generalship, k, steps, 0x1170);
    realm_link_call(&RealmLinks::realm_clan_provinces_step, 0x1180, {k, j});
}

bool lord_over_powers(uint16_t k, uint16_t rows)
{
    for (uint16_t j = 6; j <= 7; ++j) {
        // An owner without provinces has no border to test.
        if (s16(owner_count(rows, j)) < 1) {
            continue;
        }
        for (uint16_t i = 0; i < person_count(); ++i) {
            if (active_flag(i) == 1 &&
                realm_link_call(&RealmLinks::realm_lands_touch, 0x1200,
                                {i, j, rows, owner_count(rows, i), owner_count(rows, j)}) == 1) {
                raise_lord_over(k, j);
                return true;
            }
        }
    }
    return false;
}

bool lord_in_free_province(uint16_t k, uint16_t rows)
{
    // The lists have rows only for owners below OWNER_ROWS, so higher persons are not looked up.
    for (uint16_t i = 0; i < person_count() && i < OWNER_ROWS; ++i) {
        if (active_flag(i) != 1) {
            continue;
        }
        for (int n = 0; n < s16(owner_count(rows, i)) && n < REALM_PROVINCES; ++n) {
            uint16_t q = owner_province(rows, i, n);
            for (int d = 0; d < 8; ++d) {
                uint8_t nb = neighbour(q, d);
                // The range test must come first, as owner() would otherwise be asked about a byte
                // that names no province.
                if (province(nb) && owner(nb) == PROVINCE_UNOWNED) {
                    set_live(k, REALM_PERSON_PROVINCE, nb);
                    create(k, REALM_FREE_LORD_FILE, 0x1300);
                    set_owner(nb, static_cast<uint8_t>(k));
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

// The counts are words just before rows, one per owner, and the rows follow at rows. Provinces are
// visited from 1 up, so each row is in ascending order.
void realm_steps::build_owner_lists(uint16_t rows)
{
    auto count_at = [rows](int o) { return static_cast<uint16_t>(rows - 2 * OWNER_ROWS + 2 * o); };
    for (int o = 0; o < OWNER_ROWS; ++o) {
        realm_set_ds16(count_at(o), 0);
    }
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        uint8_t o = owner(p);
        if (o >= OWNER_ROWS) {
            continue;
        }
        uint16_t n = realm_ds16(count_at(o));
        // The count before this province is its index: an owner's third province finds n = 2 and
        // goes 4 bytes into the row.
        realm_set_ds16(static_cast<uint16_t>(rows + OWNER_ROW_BYTES * o + 2 * n), p);
        realm_set_ds16(count_at(o), static_cast<uint16_t>(n + 1));
    }
}

void realm_raise_new_rivals()
{
    realm_enter(id(0x0EBA));
    RealmFrame f(OWNER_LISTS_BYTES + 4);
    // The lists live in this frame, so the offset is good only until f.leave().
    uint16_t rows = f.local_offset(OWNER_ROWS * OWNER_ROW_BYTES);
    if (owned(0, 0x0ED0) == REALM_PROVINCES) {
        realm_set_ds16(REALM_UPRISINGS_ENABLED, 0);
    }
    build_owner_lists(rows);
    bool raised = false;
    for (uint16_t k = 0; k < person_count() && k < REALM_PERSON_SLOTS && !raised; ++k) {
        if (active_flag(k) != 0) {
            continue;
        }
        if (uprising(k, rows)) {
            // An uprising does not set raised, so later empty slots are still tried; a new lord
            // ends the loop.
            continue;
        }
        raised = lord_over_powers(k, rows) || lord_in_free_province(k, rows);
    }
    // The delay is drawn anew, 0 or 1, only if a slot is still empty.
    for (uint16_t k = 0; k < person_count(); ++k) {
        if (active_flag(k) == 0) {
            realm_set_ds16(REALM_NEW_RIVAL_DELAY, random_below(2, 0x1380));
            break;
        }
    }
    f.leave();
    realm_return();
}

// Searches the first c provinces of k's row and answers in AX the first neighbour that belongs to
// person 0, or NONE. The seat of person 0 is passed over, so an uprising cannot take it.
void realm_find_player_border_province()
{
    realm_enter(id(0x13E4));
    RealmFrame f(4);
    uint16_t k = f.arg(0), rows = f.arg(1);
    int16_t c = f.sarg(2);
    uint16_t seat = live(0, REALM_PERSON_PROVINCE);
    uint16_t result = NONE;
    // A person without a row counts as holding nothing, which gives NONE.
    int16_t held = k < OWNER_ROWS ? s16(owner_count(rows, k)) : 0;
    for (int16_t n = 0; n < c && n < held && n < REALM_PROVINCES && is_none(result); ++n) {
        uint16_t q = owner_province(rows, k, n);
        for (int d = 0; d < 8; ++d) {
            uint8_t nb = neighbour(q, d);
            if (province(nb) && owner(nb) == 0 && nb != seat) {
                result = nb;
                break;
            }
        }
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}
