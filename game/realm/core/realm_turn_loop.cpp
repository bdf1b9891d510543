// The turn loop: pass after pass the participant is chosen (at stages 1 and
// 2 every odd pass is the player's), the two powers act on their
// countdowns at stage 3, the ageing runs, the rank is announced and the
// participant's turn and the season's event follow; it ends when the
// player's house holds every province. Also the rank announcement before
// each turn, with its box that shows a number.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/fatal.h"

using namespace realm_words;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x106A, offset);
}

constexpr uint16_t NONE = 0xFFFF;
constexpr uint16_t PERIOD_LIMIT = 24;
constexpr int16_t ALL_PROVINCES = 48;
constexpr uint16_t MESSAGE_RANK_FIRST = 230, MESSAGE_RANK_LAST = 232, MESSAGE_RANK_DOWN = 231,
                   MESSAGE_RANK_UP = 229;

uint16_t whim(int k)
{
    return static_cast<uint16_t>(REALM_WHIM_COUNTDOWNS + 2 * k);
}

// The waiting box that also shows its second word as a number: the
// screens' box body, with its own TraceId.
void message_box_number(uint16_t style, uint16_t n, uint16_t w3, uint16_t w4)
{
    realm_link_call(&RealmLinks::realm_message_box_number, 0x0196, {style, n, w3, w4});
}

// The stage-3 step; true when the player holds every province.
bool stage3_step()
{
    bool raise = true;
    if (realm_ds16s(REALM_NEW_RIVAL_DELAY) > 0) {
        realm_set_ds16(REALM_NEW_RIVAL_DELAY, static_cast<uint16_t>(realm_ds16(REALM_NEW_RIVAL_DELAY) - 1));
        int active = 0;
        for (uint16_t j = 0; j < person_count(); ++j) {
            if (active_flag(j) == 1) {
                ++active;
            }
        }
        raise = active == 1;
    }
    if (raise) {
        realm_call_far(realm_copy_person_area, 0x00C0, {REALM_KEPT_PERSONS, REALM_PERSONS});
        realm_call_far(realm_raise_new_rivals, 0x00C8);
        realm_call_far(realm_copy_person_area, 0x00D2, {REALM_PERSONS, REALM_KEPT_PERSONS});
    }
    if (static_cast<int16_t>(realm_call_far(provinces_owned, 0x00E0, {0})) == ALL_PROVINCES) {
        return true;
    }
    for (uint16_t i = 6; i <= 7; ++i) {
        uint16_t at = static_cast<uint16_t>(REALM_CLAN_COUNTDOWNS + 2 * i);
        auto v = realm_ds16s(at);
        realm_set_ds16(at, static_cast<uint16_t>(v - 1));
        if (v <= 0) {
            realm_set_ds16(REALM_DISPATCH_MODE, 1);
            realm_call_far(clan_turn, 0x0110, {i});
            realm_set_ds16(REALM_DISPATCH_MODE, 0);
        }
    }
    return false;
}

// The next active slot of the rotation, looking at each slot once.
uint16_t rotate()
{
    uint16_t count = person_count();
    for (uint16_t looked = 0; looked < count; ++looked) {
        uint16_t p = static_cast<uint16_t>((realm_ds16(REALM_PARTICIPANT) + 1) % count);
        realm_set_ds16(REALM_PARTICIPANT, p);
        if (active_flag(p) != 0) {
            return p;
        }
    }
    pc_fatal("recode: the turn loop found no active person among %u slots\n", static_cast<unsigned>(count));
}

} // namespace

void realm_turn_loop()
{
    realm_enter(id(0x0000));
    RealmFrame f(6);
    for (int i = 0; i < REALM_PERSON_SLOTS; ++i) {
        realm_set_ds16(whim(i), random_below(6, 0x0016));
    }
    realm_set_ds16(REALM_PERIOD_LIMIT, PERIOD_LIMIT);
    realm_set_ds16(REALM_BSS_START, 0);
    for (;;) {
        if (runtime_hooks.realm_turn_hook != nullptr) {
            runtime_hooks.realm_turn_hook();
        }
        uint16_t counter = static_cast<uint16_t>(realm_ds16(REALM_TURN_COUNTER) + 1);
        realm_set_ds16(REALM_TURN_COUNTER, counter);
        uint16_t p = 0;
        bool early = static_cast<int16_t>(stage()) <= 2;
        if ((counter & 1) == 0 || !early) {
            p = rotate();
            if (p == 0 && stage() == 3 && stage3_step()) {
                break;
            }
            if (p == 0 && early) {
                // Slot 0 is the player's own odd passes; slot 1 follows.
                realm_set_ds16(REALM_PARTICIPANT, static_cast<uint16_t>(realm_ds16(REALM_PARTICIPANT) + 1));
                p = 1;
            }
        }
        realm_call_far(yearly_ageing, 0x0080);
        if (p != 0 || realm_ds16(REALM_NEWS_FLAG) == 1) {
            realm_call_far(realm_rank_announcement, 0x0090);
            realm_call_far(player_turn, 0x0098, {p});
        }
        realm_call_far(season_event, 0x00A0);
        realm_set_ds16(REALM_BSS_START, 0);
    }
    realm_call_far(realm_copy_person_area, 0x0140, {REALM_KEPT_PERSONS, REALM_PERSONS});
    realm_set_ds16(REALM_UPRISINGS_ENABLED, 0);
    pc_push(cpu.cs);
    pc_push(0x014C);
    final_screens();
}

void realm_rank_announcement()
{
    realm_enter(realm_trace_id(0x1568, 0x0C3A));
    // r at [BP - 2], d at [BP - 4]: a message called with its number alone
    // finds d and then r as its next words.
    RealmFrame f(4);
    realm_call_far(realm_strongest_army, 0x0C46);
    uint16_t r = live(0, REALM_PERSON_ARMY_RANK);
    f.set_local(2, r);
    uint16_t last = realm_ds16(REALM_LAST_RANK);
    if (last != NONE) {
        auto d = static_cast<int16_t>(last - r);
        f.set_local(4, static_cast<uint16_t>(d));
        auto n = static_cast<uint16_t>(
            static_cast<int8_t>(realm_ds8(static_cast<uint16_t>(REALM_RANK_NUMBERS + r))));
        bool early = static_cast<int16_t>(stage()) <= 2;
        if (d == 0) {
        } else if (r == 1) {
            realm_link_call(&RealmLinks::realm_message_wait, 0x0C70, {MESSAGE_RANK_FIRST});
        } else if (d < 0 && r == person_count()) {
            realm_link_call(&RealmLinks::realm_message_wait, 0x0C86, {MESSAGE_RANK_LAST});
        } else if (d < 0 && early) {
            message_box_number(MESSAGE_RANK_DOWN, n, static_cast<uint16_t>(d), r);
        } else if (d > 0 && early) {
            message_box_number(MESSAGE_RANK_UP, n, static_cast<uint16_t>(d), r);
        }
    }
    realm_set_ds16(REALM_LAST_RANK, r);
    f.leave();
    realm_return();
}
