// The fall of a person. An heir (a member of kind bit 400h) succeeds: the
// record becomes the heir's, with a new family and attributes cut by the
// heir's age; the player's succession renames the player and, for a child
// heir, lets the years pass until the heir is 15. Without an heir a trial
// only takes a share of the five attributes (refilled from the province's
// baselines when asked); for real a new person takes the slot, or at stage
// 3 the clan leaves the game.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_realm.h"

using namespace realm_events;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x133F, offset);
}

constexpr uint16_t NONE = 0xFFFF;
constexpr uint16_t WHOLE = 128;
constexpr int FAMILY_SLOTS = 4;
constexpr int16_t GROWN = 15;
constexpr uint32_t ONE_YEAR_OF_AGE = 81920; // 10 in bits 13-27
constexpr uint16_t MESSAGE_NEW_PERSON = 199, MESSAGE_SUCCESSOR = 19, MESSAGE_CHILD_SUCCESSOR = 240,
                   MESSAGE_PLAYER_SUCCEEDS = 16, MESSAGE_YEARS_PASS = 239;
// The heir's name reaches player_name with its zero in 30 bytes: a local
// at [BP - 32].
constexpr uint16_t NAME_LOCAL = 32;
constexpr size_t PLAYER_NAME_MAX = 29;

struct Bracket {
    int16_t from_years, factor, wife, son, daughter;
};
constexpr Bracket BRACKETS[] = {{71, 128, 2, -4, 0}, {51, 115, -4, -4, 0}, {31, 102, -4, 2, 4},
                                {21, 90, 2, 4, 4},   {15, 77, 4, 10, 10},  {INT16_MIN, 64, 0, 0, 0}};

// The attributes in the order the cuts and the replacement take them.
constexpr uint16_t LOSS_ORDER[] = {REALM_PERSON_TROOPS, REALM_PERSON_HONOR, REALM_PERSON_SWORDSMANSHIP,
                                   REALM_PERSON_GENERALSHIP, REALM_PERSON_LAND};
constexpr uint16_t HEIR_ORDER[] = {REALM_PERSON_HONOR, REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_GENERALSHIP,
                                   REALM_PERSON_LAND, REALM_PERSON_TROOPS};

uint16_t scale(uint16_t v, uint16_t f, uint16_t ret)
{
    return realm_call_far(realm_scale_by_128ths, ret, {v, f});
}

uint8_t baseline(uint16_t table, uint16_t k)
{
    return realm_ds8(static_cast<uint16_t>(table + live(k, REALM_PERSON_PROVINCE)));
}

void add_to(uint16_t k, uint16_t field, uint16_t delta)
{
    set_live(k, field, static_cast<uint16_t>(live(k, field) + delta));
}

uint16_t heir_of(uint16_t k, uint16_t ret)
{
    return rule(realm_find_family_flag400, ret, k);
}

// A trial takes the share `loss` of each attribute; the baselines refill it.
void lose_share(uint16_t k, uint16_t loss, bool refill)
{
    uint16_t kept = static_cast<uint16_t>(WHOLE - loss);
    for (uint16_t field : LOSS_ORDER) {
        set_live(k, field, scale(live(k, field), kept, 0x14AA));
    }
    if (!refill) {
        return;
    }
    uint16_t honor = baseline(REALM_PROVINCE_HONOR_BONUS, k);
    add_to(k, REALM_PERSON_TROOPS, scale(static_cast<uint16_t>((honor * honor) >> 7), loss, 0x1522));
    add_to(k, REALM_PERSON_GENERALSHIP, scale(baseline(REALM_PROVINCE_GENERAL_BONUS, k), loss, 0x154C));
    add_to(k, REALM_PERSON_HONOR, scale(honor, loss, 0x1576));
    add_to(k, REALM_PERSON_LAND, scale(baseline(REALM_PROVINCE_LAND_BONUS, k), loss, 0x15A0));
    add_to(k, REALM_PERSON_SWORDSMANSHIP, scale(baseline(REALM_PROVINCE_SWORD_BONUS, k), loss, 0x15CA));
}

void show_new_portrait(uint16_t k, uint16_t file, uint16_t ret)
{
    rule(realm_pick_emblem, ret, k);
    realm_link_call(&RealmLinks::realm_open_data_file, static_cast<uint16_t>(ret + 0x0A), {file});
    realm_call_far(realm_show_emblem, static_cast<uint16_t>(ret + 0x1E),
                   {live(k, REALM_PERSON_EMBLEM), k, stage()});
    realm_link_call(&RealmLinks::realm_close_data_file, static_cast<uint16_t>(ret + 0x24));
}

bool messages_shown()
{
    return realm_ds16(REALM_FIGHT_SETUP_FLAG) == 0;
}

void replace_person(uint16_t k)
{
    realm_call_far(realm_create_person, 0x1600, {k, 1, stage()});
    show_new_portrait(k, REALM_NEW_PERSON_PORTRAIT_FILE, 0x1610);
    bool nested = realm_ds16(REALM_SUCCESSION_NESTED) != 0;
    uint16_t s = stage();
    if ((s == 1 || s == 2) && !nested && messages_shown()) {
        tell(0x166E, MESSAGE_NEW_PERSON, k);
    }
    if (s == 3 && !nested) {
        set_active_flag(k, 0);
        realm_set_ds16(REALM_NEW_RIVAL_DELAY, random_below(2, 0x16A0));
        for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
            if (owner(p) == k) {
                set_owner(p, PROVINCE_UNOWNED);
            }
        }
    }
}

// The heir's name (at most 29 characters) becomes the player's name.
void rename_player(uint16_t heir, const RealmFrame& f)
{
    uint16_t from = realm_ds16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * heir));
    uint16_t name = f.local_offset(NAME_LOCAL);
    size_t n = 0;
    for (uint8_t c; n < PLAYER_NAME_MAX && (c = realm_ds8(static_cast<uint16_t>(from + n))) != 0; ++n) {
        pc_realm_mem_write8(cpu.ss, static_cast<uint16_t>(name + n), c);
    }
    pc_realm_mem_write8(cpu.ss, static_cast<uint16_t>(name + n), 0);
    realm_link_call(&RealmLinks::realm_copy_string_to_far, 0x1866,
                    {static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME),
                     realm_ds16(REALM_HANDOVER_PTR + 2), name});
    for (int i = 0; i < FAMILY_SLOTS; ++i) {
        realm_call_far(
            rtl_realm_string_copy, 0x1896,
            {realm_ds16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * i)), REALM_EMPTY_MEMBER_NAME});
    }
}

// The player's child heir: every other active person and member ages
// until the heir is 15, and the others grow stronger meanwhile.
void years_pass(int16_t years)
{
    set_live(0, REALM_PERSON_AGE, static_cast<uint16_t>(10 * GROWN));
    int count = persons_counted();
    for (int i = 1; i < count; ++i) {
        if (active_flag(i) != 1) {
            continue;
        }
        auto who = static_cast<uint16_t>(i);
        add_to(who, REALM_PERSON_AGE, static_cast<uint16_t>(10 * years));
        for (int s = 0; s < FAMILY_SLOTS; ++s) {
            uint32_t slot = family_slot(i, s);
            if ((slot & 0x7F) != 0) {
                set_family_slot(i, s,
                                slot + static_cast<uint32_t>(static_cast<int32_t>(years)) * ONE_YEAR_OF_AGE);
            }
        }
        rule(realm_change_honor, 0x1A3C, who, 16);
        rule(realm_change_swordsmanship, 0x1A4A, who, 16);
        rule(realm_change_troops, 0x1A58, who, 16);
        rule(realm_change_land, 0x1A66, who, 16);
        rule(realm_change_generalship, 0x1A74, who, 16);
    }
    tell(0x1A8E, MESSAGE_YEARS_PASS);
}

void succeed(uint16_t k, const RealmFrame& f)
{
    int count = persons_counted();
    for (int i = 0; i < count; ++i) {
        realm_call_far(realm_recall_all_family_members, 0x1714, {k, static_cast<uint16_t>(i)});
    }
    uint16_t heir = heir_of(k, 0x1726);
    uint32_t age = (family_slot(k, heir) >> 13) & 0x7FFF;
    realm_call_far_pascal(rtl_realm_ulong_divide, 0x1750,
                          {static_cast<uint16_t>(age), static_cast<uint16_t>(age >> 16), 10, 0});
    auto years = static_cast<int16_t>(cpu.ax);
    set_live(k, REALM_PERSON_AGE, static_cast<uint16_t>(mul16(years, 10)));
    realm_set_ds16(REALM_CHOSEN_NAME_WORD, live(k, REALM_PERSON_NAME_INDEX));
    heir = heir_of(k, 0x1784);
    set_live(k, REALM_PERSON_NAME_INDEX, static_cast<uint16_t>(family_slot(k, heir) & 0x7F));
    if (dispatching() && k == 0) {
        rename_player(heir_of(k, 0x17F0), f);
    }
    const Bracket* bracket = BRACKETS;
    while (years < bracket->from_years) {
        ++bracket;
    }
    realm_call_far(realm_fill_family, 0x18E0,
                   {k, 0, 0, static_cast<uint16_t>(bracket->wife), static_cast<uint16_t>(bracket->son),
                    static_cast<uint16_t>(bracket->daughter)});
    for (uint16_t field : HEIR_ORDER) {
        int16_t cut = static_cast<int16_t>(mul16(live_s(k, field), bracket->factor) / 128);
        set_live(k, field, clamp(static_cast<uint16_t>(cut), 1, 128, 0x1910));
    }
    if (stage() == 3) {
        uint16_t rating = rule(realm_supported_troops, 0x1948, k);
        if (troops(k) > static_cast<int16_t>(rating)) {
            set_live(k, REALM_PERSON_TROOPS, rule(realm_supported_troops, 0x1962, k));
        }
    }
    if (!dispatching()) {
        return;
    }
    realm_set_ds8(plan_entry(k), NO_ACTION);
    rule(realm_send_person_home, 0x1994, k);
    if (k == 0) {
        realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
        realm_set_hand_over16(hand_over::WORD_116, 0);
        realm_set_ds16(REALM_CHALLENGE_REFUSED, 0);
        realm_set_ds16(REALM_PLAYER_SENT_HOME, 0);
        realm_set_ds16(REALM_PLAYER_OLD_AGE, 0);
        int16_t a = static_cast<int16_t>(live_s(0, REALM_PERSON_AGE) / 10);
        if (a >= GROWN) {
            tell(0x19F0, MESSAGE_PLAYER_SUCCEEDS);
        } else {
            years_pass(static_cast<int16_t>(GROWN - a));
        }
        return;
    }
    if (live_s(k, REALM_PERSON_AGE) / 10 >= GROWN) {
        show_new_portrait(k, REALM_SUCCESSOR_PORTRAIT_FILE, 0x1AB4);
        if (messages_shown()) {
            tell(0x1AF2, MESSAGE_SUCCESSOR, k);
        }
        return;
    }
    // A child heir falls at once: its own heir succeeds in turn, or a new
    // person takes the slot without a word.
    realm_set_ds16(REALM_CHOSEN_NAME_WORD, live(k, REALM_PERSON_NAME_INDEX));
    realm_set_ds16(REALM_SUCCESSION_NESTED, 1);
    realm_call_far(realm_person_event, 0x1B24, {k, WHOLE, 1});
    rule(realm_send_person_home, 0x1B30, k);
    realm_set_ds16(REALM_SUCCESSION_NESTED, 0);
    if (messages_shown()) {
        tell(0x1B52, MESSAGE_CHILD_SUCCESSOR, 0, k);
    }
}

} // namespace

void realm_person_event()
{
    realm_enter(id(0x1456));
    RealmFrame f(NAME_LOCAL + 4);
    uint16_t k = f.arg(0), loss = f.arg(1), no_baseline = f.arg(2);
    if (heir_of(k, 0x146A) != NONE) {
        succeed(k, f);
    } else if (!dispatching()) {
        lose_share(k, loss, no_baseline == 0);
    } else {
        replace_person(k);
    }
    f.leave();
    realm_return();
}
